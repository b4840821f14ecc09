// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/loopback/LoopbackCard.h"

#include "platform/waveaudio/loopback/LoopbackBackend.h"
#include "platform/waveaudio/loopback/LoopbackState.h"

namespace {

// What of the faults the device lists and their details show.
bool ListsDiffer(const LoopbackFaults& a, const LoopbackFaults& b)
{
    // Faults that make an open, a start, a stop or a reset fail are left out: they change no list,
    // so SetFaults does not tell the watcher of them.
    return a.serverGone != b.serverGone || a.noCaptureDevice != b.noCaptureDevice ||
           a.noOutputDevice != b.noOutputDevice || a.monoCapture != b.monoCapture;
}

} // namespace

void LoopbackCard::Use()
{
    SetWaveBackend(&LoopbackBackend::The());
}

void LoopbackCard::SetFaults(const LoopbackFaults& faults)
{
    LoopbackState& c = LoopbackState::The();
    bool changed;
    {
        std::lock_guard<std::mutex> lk(c.mu);
        // Compared before the old faults are overwritten. The watcher is called after mu is
        // released, as one that reads the card through Faults() would otherwise lock mu twice.
        changed = ListsDiffer(c.faults, faults);
        c.faults = faults;
    }
    c.cv.notify_all();
    if (changed)
        c.TellWatcher();
}

LoopbackFaults LoopbackCard::Faults()
{
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    return c.faults;
}

void LoopbackCard::SetCircuit(const LoopbackCircuit& circuit)
{
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    c.circuit = circuit;
    // Needs the new circuit in place, since the cables restart from c.circuit. Frames already in
    // them stay as the old circuit left them.
    c.RestartCables(false);
}

void LoopbackCard::SetSpeed(double factor)
{
    LoopbackState& c = LoopbackState::The();
    {
        std::lock_guard<std::mutex> lk(c.mu);
        // A negative factor or NaN falls back to real time; 0 is kept and stops the clock.
        c.speed = factor >= 0 ? factor : 1.0;
    }
    // A chunk waiting at speed 0 has no deadline, so without this wake it could miss the new
    // speed.
    c.cv.notify_all();
}

void LoopbackCard::SetDevices(std::vector<LoopbackDevice> inputs, std::vector<LoopbackDevice> outputs)
{
    LoopbackState& c = LoopbackState::The();
    {
        std::lock_guard<std::mutex> lk(c.mu);
        c.SetLists(std::move(inputs), std::move(outputs));
    }
    c.cv.notify_all();
    c.TellWatcher();
}

bool LoopbackCard::Unplug(const std::string& name)
{
    LoopbackState& c = LoopbackState::The();
    bool out;
    {
        std::lock_guard<std::mutex> lk(c.mu);
        out = c.Unplug(name);
    }
    if (!out)
        return false;
    // Streams blocked on the device wake to find it gone.
    c.cv.notify_all();
    c.TellWatcher();
    return true;
}

bool LoopbackCard::Replug(const std::string& name)
{
    LoopbackState& c = LoopbackState::The();
    {
        std::lock_guard<std::mutex> lk(c.mu);
        // The unplug count stays as it is, which keeps streams opened before the unplug dead.
        if (c.unplugged.erase(name) == 0)
            return false;
    }
    c.TellWatcher();
    return true;
}

void LoopbackCard::Reset()
{
    LoopbackState& c = LoopbackState::The();
    {
        std::lock_guard<std::mutex> lk(c.mu);
        c.faults = LoopbackFaults{};
        c.speed = 1.0;
        c.circuit = LoopbackCircuit{};
        c.SetLists({LoopbackState::DefaultInput()}, {LoopbackState::DefaultOutput()});
        // Comes after the circuit is back to its default, which the cables restart from.
        c.RestartCables(true);
    }
    c.cv.notify_all();
    c.TellWatcher();
}

int LoopbackCard::OpenInputs()
{
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    // A dead stream still counts until it is destroyed.
    return c.openInputs;
}

int LoopbackCard::OpenOutputs()
{
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    return c.openOutputs;
}

int LoopbackCard::OutputResets()
{
    LoopbackState& c = LoopbackState::The();
    std::lock_guard<std::mutex> lk(c.mu);
    // Reset() leaves this count alone, so compare it with a value read earlier.
    return c.outputResets;
}
