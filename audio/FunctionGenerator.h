// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator's signal engine: two channels of sine, square,
// triangle, sawtooth, pulse, white, pink and periodic noise or silence
// (GeneratorSettings says what each setting means), band-limited, with
// bursts and sweeps, as interleaved stereo frames of floats or in the
// instruments' stream formats. The generator's window and `soundlab
// --generate` make one per stream and fill a CPlayStream from FillBytes.
//
// Threads:
// - Apply and Settings on the user-interface thread (one thread, the one
//   that made the generator). Apply checks, makes the periodic noise's
//   period (an FFT: the only work that allocates), and publishes the
//   settings through a lock-free handover; it never waits for the audio
//   thread.
// - Fill, FillBytes, Restart and Jump on the audio thread (the device's
//   worker), one at a time; before the stream starts any thread may call
//   them. They take the newest settings at the start of each call, never
//   lock and never allocate.
//
// Changes while playing, from the next buffer on:
// - A frequency carries on from the phase reached (no step in the waveform).
// - Level and DC offset move in a straight line over kRampSeconds.
// - Everything else (shape, duty, edge, the right channel's phase or
//   frequency link, burst, sweep, seed, period) fades both channels out over
//   kRampSeconds, changes while silent and fades back in; a burst then
//   starts at each channel's next phase 0 once the fade is open again.
//
// Noise: the two channels' random noises are independent (the right draws
// from a seed of its own); a periodic noise on both channels is the same
// period at the same point, so either channel can be the reference.
//
// Phase: one accumulator in double precision (cycles, within one), the
// left channel's; the right channel is the same accumulator plus its phase,
// sample for sample, so the difference is exact however long it runs. A
// Restart puts phase 0 (of the sine: a rising zero crossing) on the first
// sample. The output lags the drawn waveform by BandLimitedStep::kHalf
// samples; the first kHalf are drawn ahead at the Restart.
//
// Samples: floats are fractions of full scale. 16-bit samples are the value
// times 32767 plus the triangular dither of one step that SineSource adds
// (the same draw on both channels, one a frame, from the same start), rounded
// half up and clipped; 24-bit ones the same in 24-bit steps; float ones
// without dither. Starts at -20 dBFS (the default settings).
#pragma once

#include "audio/ChannelOscillator.h"
#include "audio/FrequencySweep.h"
#include "audio/GeneratorSettings.h"
#include "audio/PeriodicNoise.h"
#include "audio/SampleFormat.h"
#include "audio/SettingsHandover.h"
#include "audio/TriangularDither.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class FunctionGenerator {
  public:
    static constexpr double kRampSeconds = 0.005;

    // dRate: samples a second, 44100 to 192000 (one outside 8000..384000
    // is taken as 48000).
    explicit FunctionGenerator(double dRate = 48000);
    ~FunctionGenerator();
    FunctionGenerator(const FunctionGenerator&) = delete;
    FunctionGenerator& operator=(const FunctionGenerator&) = delete;

    double Rate() const { return m_dRate; }

    // User-interface thread: takes the settings (frequencies rounded to
    // 0.01 Hz, the phase to 0.01 degree), or keeps the last ones and says
    // what is wrong.
    GeneratorCheck Apply(const GeneratorSettings& settings);
    const GeneratorSettings& Settings() const { return m_settings; }

    // Audio thread: the next nFrames interleaved stereo frames (left first),
    // fractions of full scale.
    void Fill(float* pFrames, size_t nFrames);
    // The same as the format's bytes (CPlayStream::FillBytes).
    void FillBytes(void* pFrames, int nFrames, SampleFormat format);
    // Back to phase 0, the sweep's and the burst's start, the dither's and
    // the noises' start, with the newest settings at once (no fade).
    void Restart();
    // On by nFrames samples' phase at once, as if they had been made, without
    // making them (the frequency held; a sweep is left where it is). The
    // kHalf samples already drawn are given out first as they are, so the
    // jump itself is a step in the waveform: for long-run checks, not for
    // playing.
    void Jump(uint64_t nFrames);

  private:
    struct Snapshot {
        GeneratorSettings settings;
        const PeriodicNoise* tables[2] = {};
        uint64_t version = 0;
    };
    // A level or offset on its way to a new value.
    struct Ramp {
        double value = 0, target = 0, step = 0;
        int left = 0; // samples
        void To(double newTarget, int samples);
        void Set(double v) { value = target = v, left = 0; }
        double Next();
    };
    enum class Fade { Open, Closing, Closed, Opening };

    // Audio side.
    void TakeSettings();
    void Switch(const Snapshot& snap);
    void SetTargets(const GeneratorSettings& s, bool bAtOnce);
    void Render(double* pLeft, double* pRight, int n);
    void MakeSample(int i);
    double NextFade();
    void DrawAhead();
    bool Gate(int64_t cycle) const;

    // User-interface side.
    const PeriodicNoise* Table(const GeneratorSettings& s, int channel);
    void FreeUnused();

    double m_dRate;
    GeneratorSettings m_settings; // last taken (user-interface thread)
    uint64_t m_nVersion = 0;
    struct Kept {
        std::unique_ptr<PeriodicNoise> table;
        uint64_t lastVersion = 0; // of the newest settings that use it
    };
    std::vector<Kept> m_tables;
    std::atomic<uint64_t> m_nActiveVersion{0};
    SettingsHandover<Snapshot> m_handover;

    // Audio thread from here on.
    Snapshot m_active;
    Snapshot m_pending;
    bool m_bPending = false;
    ChannelOscillator m_osc[2];
    FrequencySweep m_sweep;
    double m_dStep = 0;                 // left cycles a sample, unswept
    double m_dRightStep = 0;            // right's own
    double m_dRightPhase = 0;           // cycles ahead of the left
    double m_dPhase = 0, m_dPhaseR = 0; // of the last sample made, 0 to 1
    int64_t m_nCycle = 0, m_nCycleR = 0;
    int64_t m_nRightCarry = 0; // makes the following right channel's cycle count start with its own phase 0
    int64_t m_nDrawn = 0;      // samples made since the restart, minus kHalf
    Ramp m_gain[2], m_offset[2];
    Fade m_fade = Fade::Open;
    double m_dFade = 1;
    int m_nClosedLeft = 0;
    int m_nRampSamples;
    TriangularDither m_dither;
    double m_left[ChannelOscillator::kBlock] = {};
    double m_right[ChannelOscillator::kBlock] = {};
};
