// SPDX-License-Identifier: GPL-3.0-or-later
// What the loopback card holds between the tests that set it up
// (LoopbackCard), its back end (LoopbackBackend) and its open streams
// (LoopbackStream): faults, clock, device lists, cables and counters, all
// under one lock; and the watcher of the lists, under a lock of its own that
// is never taken with the first. Internal to the loopback card.
#pragma once

#include "platform/waveaudio/loopback/LoopbackCable.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

struct LoopbackState {
    // The one card; it outlives device threads at exit.
    static LoopbackState& The();
    // The single 16-bit stereo device each way that a reset card has.
    static LoopbackDevice DefaultInput();
    static LoopbackDevice DefaultOutput();

    std::mutex mu;
    std::condition_variable cv;
    LoopbackFaults faults;
    double speed = 1.0;
    std::vector<LoopbackDevice> inputs{DefaultInput()}; // as set, unplugged ones too
    std::vector<LoopbackDevice> outputs{DefaultOutput()};
    std::set<std::string> unplugged;
    LoopbackCircuit circuit;
    std::mt19937 noise{12345};
    int openInputs = 0;
    int openOutputs = 0;
    int outputResets = 0;

    // The rest is called with mu held.
    // The devices listed now, default first: none while the server is gone.
    std::vector<const LoopbackDevice*> Listed(bool input) const;
    // Device id of the list (WAVE_MAPPER: the first); null beyond it.
    const LoopbackDevice* Find(bool input, UINT id) const;
    // The cable of the output device of that name.
    LoopbackCable& CableOf(const std::string& output);
    // Every cable's circuit state starts afresh; with clear, what they hold
    // is dropped too.
    void RestartCables(bool clear);
    // Times the device of that name was unplugged: a stream opened before
    // the last of them is dead.
    uint64_t Unplugs(const std::string& name) const;
    // Takes new lists: devices that leave them count as unplugged, none is
    // unplugged any more.
    void SetLists(std::vector<LoopbackDevice> in, std::vector<LoopbackDevice> out);
    // False when no device has that name or it is unplugged already.
    bool Unplug(const std::string& name);
    // A capture stream on device (opened after `unplugs` unplugs of it)
    // runs, hearing cable, and stops.
    void AddReader(const void* stream, const std::string& cable, const std::string& device, uint64_t unplugs);
    void RemoveReader(const void* stream);
    // True while a capture stream whose device is still there hears the
    // cable: it then sets the pace of the cable's output.
    bool Heard(const std::string& cable) const;

    // Without mu: the back end's watch (null stops it, and when that returns
    // the old watcher is not called any more), and a call of it.
    void Watch(std::function<void()> onChange);
    void TellWatcher();

  private:
    struct Reader {
        const void* stream;
        std::string cable;
        std::string device;
        uint64_t unplugs;
    };
    std::vector<Reader> m_readers;
    std::map<std::string, LoopbackCable> m_cables; // by output device name
    std::map<std::string, uint64_t> m_unplugs;
    std::mutex m_watchMu;
    std::function<void()> m_watcher;
};
