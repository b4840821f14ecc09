// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/loopback/LoopbackState.h"

#include <algorithm>

namespace {

bool Named(const std::vector<LoopbackDevice>& list, const std::string& name)
{
    return std::any_of(list.begin(), list.end(), [&](const LoopbackDevice& d) { return d.name == name; });
}

} // namespace

LoopbackState& LoopbackState::The()
{
    static auto* s = new LoopbackState;
    return *s;
}

LoopbackDevice LoopbackState::DefaultInput()
{
    LoopbackDevice d;
    d.name = "loopback.capture";
    d.description = "Loopback";
    d.wiredTo = "loopback.playback";
    return d;
}

LoopbackDevice LoopbackState::DefaultOutput()
{
    LoopbackDevice d;
    d.name = "loopback.playback";
    d.description = "Loopback";
    return d;
}

// The pointers lead into inputs and outputs, so they hold only until SetLists replaces those
// vectors; use them while mu is held.
std::vector<const LoopbackDevice*> LoopbackState::Listed(bool input) const
{
    std::vector<const LoopbackDevice*> listed;
    if (faults.serverGone || (input ? faults.noCaptureDevice : faults.noOutputDevice))
        return listed;
    for (const LoopbackDevice& d : input ? inputs : outputs)
        if (unplugged.count(d.name) == 0)
            listed.push_back(&d);
    return listed;
}

const LoopbackDevice* LoopbackState::Find(bool input, UINT id) const
{
    const std::vector<const LoopbackDevice*> listed = Listed(input);
    if (id == WAVE_MAPPER)
        id = 0;
    // Ids count listed devices: with the first of two unplugged, id 0 is the second and id 1 gives
    // null. An empty list gives null for WAVE_MAPPER too.
    return id < listed.size() ? listed[id] : nullptr;
}

LoopbackCable& LoopbackState::CableOf(const std::string& output)
{
    // A cable is made on first use, with the circuit set at that time. Entries are not erased and
    // a map keeps its nodes in place, so the reference stays valid.
    auto [it, made] = m_cables.try_emplace(output);
    if (made)
        it->second.Restart(circuit);
    return it->second;
}

void LoopbackState::RestartCables(bool clear)
{
    for (auto& [name, cable] : m_cables) {
        cable.Restart(circuit);
        if (clear)
            cable.Clear();
    }
}

uint64_t LoopbackState::Unplugs(const std::string& name) const
{
    const auto it = m_unplugs.find(name);
    return it == m_unplugs.end() ? 0 : it->second;
}

void LoopbackState::SetLists(std::vector<LoopbackDevice> in, std::vector<LoopbackDevice> out)
{
    // Must run while the old lists are still in place, since Unplug looks names up in them. A name
    // found in either new list is passed over, so its open streams live on.
    for (const auto* list : {&inputs, &outputs})
        for (const LoopbackDevice& d : *list)
            if (!Named(in, d.name) && !Named(out, d.name))
                Unplug(d.name);
    inputs = std::move(in);
    outputs = std::move(out);
    unplugged.clear();
}

bool LoopbackState::Unplug(const std::string& name)
{
    if ((!Named(inputs, name) && !Named(outputs, name)) || unplugged.count(name) != 0)
        return false;
    unplugged.insert(name);
    // Replug takes the name out of the set again, but this count never goes down: a stream that
    // noted 0 when it opened stays dead once the count is 1.
    ++m_unplugs[name];
    if (const auto it = m_cables.find(name); it != m_cables.end())
        it->second.Clear();
    return true;
}

void LoopbackState::AddReader(const void* stream, const std::string& cable, const std::string& device, uint64_t unplugs)
{
    m_readers.push_back({stream, cable, device, unplugs});
}

void LoopbackState::RemoveReader(const void* stream)
{
    std::erase_if(m_readers, [&](const Reader& r) { return r.stream == stream; });
}

bool LoopbackState::Heard(const std::string& cable) const
{
    // A reader whose device was unplugged since its open no longer counts, even before it is
    // removed, so the output does not wait for a capture that takes nothing.
    return std::any_of(m_readers.begin(), m_readers.end(),
                       [&](const Reader& r) { return r.cable == cable && Unplugs(r.device) == r.unplugs; });
}

void LoopbackState::Watch(std::function<void()> onChange)
{
    std::lock_guard<std::mutex> lk(m_watchMu);
    m_watcher = std::move(onChange);
}

void LoopbackState::TellWatcher()
{
    // Held during the call, so that stopping the watch waits for it.
    std::lock_guard<std::mutex> lk(m_watchMu);
    // m_watchMu is not recursive, so a watcher that calls Watch or changes the lists from here
    // would lock it twice.
    if (m_watcher)
        m_watcher();
}
