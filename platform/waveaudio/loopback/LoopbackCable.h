// SPDX-License-Identifier: GPL-3.0-or-later
// One output device's cable on the loopback card: what its streams play, at
// full precision (fractions of full scale, two channels a frame), through the
// card's circuit, until a capture stream wired to it takes it in its own
// sample kind. LoopbackStream puts and takes frames with the card's lock held.
// Internal to the loopback card.
#pragma once

#include "platform/waveaudio/WaveFormat.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <random>

class LoopbackCable {
  public:
    // Starts the circuit's filters and delays afresh.
    void Restart(const LoopbackCircuit& circuit);
    // Drops what the cable holds (nothing was heard of it).
    void Clear() { m_frames.clear(); }
    size_t Frames() const { return m_frames.size(); }
    // Puts `frames` whole frames of format f, read from bytes, through the
    // circuit into the cable. A mono frame fills both channels.
    void Put(const char* bytes, size_t frames, const WaveStreamFormat& f, const LoopbackCircuit& circuit,
             std::mt19937& noise);
    // Takes up to `frames` frames out of the cable into out, in format f,
    // rounded and clipped to its kind; silence where the cable has none.
    void Take(char* out, size_t frames, const WaveStreamFormat& f);

  private:
    // What the circuit keeps of one channel from sample to sample.
    struct ChannelState {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0; // the filter's last inputs and outputs
        std::deque<double> delayLine;          // samples held back, oldest first
        uint64_t frames = 0;                   // samples of the channel passed so far
    };
    struct Frame {
        double s[2];
    };
    struct Noise {
        std::mt19937& engine;
        std::normal_distribution<double> gauss;
    };
    double ThroughCircuit(double x, int ch, const LoopbackCircuit& k, Noise& noise);

    std::deque<Frame> m_frames;
    ChannelState m_channels[2];
};
