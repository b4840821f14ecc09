// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator window's number fields (CGeneratorWnd): what each
// shows of the settings and how a typed text goes into them, with the
// field's range, so that the window can refuse a text naming the field and
// that range, and show the last good value again. Plain code, no window.
//
// Units as shown: frequencies in Hz to 0.01 Hz, from 1 Hz to 0.45 of the
// rate; levels in dBFS to 0.1 dB (-120 to 0 dBFS), or, on a calibrated
// output, in volts to 4 significant digits, Vrms being that of a sine of the
// level (the level's own convention, see GeneratorSettings: exact for a
// sine and the noises, a sine's equivalent for the other shapes) and Vpp
// twice the ideal waveform's peak; DC offsets and duty cycles in percent of
// full scale and of the period; the right channel's phase in degrees to
// 0.01 degree; bursts in whole cycles; a sweep's time in seconds.
#pragma once

#include "audio/GeneratorSettings.h"

#include <span>
#include <string>
#include <string_view>

enum class LevelUnit { Dbfs, Vrms, Vpp };

class GeneratorFields {
  public:
    struct Context {
        double rate = 48000; // Hz the generator plays at
        LevelUnit unit = LevelUnit::Dbfs;
        double vrmsAtFullScale = 0; // the output's calibration; 0: none (levels in dBFS)
    };

    // The number fields' control ids, each once.
    static std::span<const unsigned> Ids();
    // The text edit nID shows of s.
    static std::string Text(unsigned nID, const GeneratorSettings& s, const Context& c);
    // Takes the text typed into nID into s; false, s as it was, with why
    // (the channel, the field and its range, in Chinese) when it is no
    // number or out of range.
    static bool Take(unsigned nID, std::string_view text, const Context& c, GeneratorSettings& s, std::string& why);
    // The level in the unit (dBFS with no calibration) as the read-out and
    // the fields write it, the unit's name included ("-20.0 dBFS").
    static std::string LevelText(double dLevelDbfs, const Context& c);

    static constexpr double kMinLevelDbfs = -120;
};
