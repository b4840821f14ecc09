// SPDX-License-Identifier: GPL-3.0-or-later
// What the instruments measure from and play on, as the user chose it in the
// "测量" tab and keeps in the "input" section of the settings: the input
// device by the sound server's name, or none to follow the side the main
// window's views show (the default); the channel measured; the rate and
// resolution a chosen device is captured at; and the output device the test
// tone and the sweep play on, none for the default.
#pragma once

#include "audio/SampleFormat.h"

#include <string>

struct InputChoice {
    std::string device; // a capture device's server name; empty: follow the main window
    int channel = 0;    // measured: 0 left, 1 right; the other is the reference
    int rate = 48000;   // Hz, for a chosen device
    SampleFormat format = SampleFormat::S24;
    std::string output; // a playback device's server name; empty: the default

    bool FollowsMainWindow() const { return device.empty(); }
    bool operator==(const InputChoice&) const = default;

    // The rates a chosen device may be captured at.
    static constexpr int kRates[] = {44100, 48000, 88200, 96000, 176400, 192000};

    // What the settings hold, with the defaults for what they do not or for
    // what is no choice there is (a rate not in kRates, a format unknown).
    static InputChoice Load();
    void Save() const;
};
