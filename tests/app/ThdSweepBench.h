// SPDX-License-Identifier: GPL-3.0-or-later
// A distortion sweep run in-process: the sweep's own source feeds a device
// under test of the test's own (a function of the sample, which may keep a
// state), whose output comes back after a simulated latency into the sweep's
// capture side, buffer by buffer as a sound loop hands them over. The engine
// tests and the command line's tests drive the real engine through it.
#pragma once

#include "analysis/ThdSweepCapture.h"
#include "app/bench/ThdSweepSource.h"
#include "audio/SampleFormat.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

struct ThdSweepBench {
    // Samples as fractions of full scale in and out.
    using Device = std::function<double(double)>;

    size_t latency = 1234; // frames of silence before the device's output comes back
    // Frames of a tone (700 Hz at -6 dBFS) before that silence: what the path
    // still held of a signal played before.
    size_t leftover = 0;
    size_t bufferFrames = 2048;
    SampleFormat format = SampleFormat::F32;
    double playedPeak = 0;     // largest |sample| the source played
    size_t playedAfterEnd = 0; // frames the source played after the capture had ended
    double peakAfterEnd = 0;   // largest |sample| among them

    struct Outcome {
        ThdSweepResult result;
        ThdSweepCapture::State state = ThdSweepCapture::State::WaitingForOnset;
        std::optional<size_t> latency;
    };

    Outcome Run(const ThdSweepPlan& plan, const Device& device)
    {
        ThdSweepSource source(plan);
        ThdSweepCapture capture(plan, 0);
        std::vector<float> pending; // the path's queue, 16-bit steps
        for (size_t i = 0; i < leftover; ++i)
            pending.insert(pending.end(), 2,
                           static_cast<float>(
                               16384.0 * std::sin(2 * std::numbers::pi * 700.0 * static_cast<double>(i) / 48000.0)));
        pending.resize(2 * (leftover + latency), 0.0f);
        std::vector<char> bytes(bufferFrames * 2 * BytesPerSample(format));
        std::vector<float> played(bufferFrames * 2);
        // Bounded: the signal's length, the latency and the onset's wait.
        const size_t limit = plan.TotalFrames() + leftover + latency +
                             static_cast<size_t>((ThdSweepCapture::kMaxOnsetSeconds + 1) * plan.SampleRate());
        // Half a second on past the end shows what the source plays then.
        const size_t after = static_cast<size_t>(plan.SampleRate() / 2);
        for (size_t done = 0; done < limit && playedAfterEnd < after; done += bufferFrames) {
            source.Fill(bytes.data(), bufferFrames, format);
            DecodeSamples(bytes.data(), format, 2 * bufferFrames, played.data());
            for (size_t i = 0; i < 2 * bufferFrames; i += 2) {
                const double in = played[i] / 32768.0;
                playedPeak = std::max(playedPeak, std::fabs(in));
                if (capture.Finished()) {
                    ++playedAfterEnd;
                    peakAfterEnd = std::max(peakAfterEnd, std::fabs(in));
                }
                const double out = std::clamp(device(in), -1.0, 1.0) * 32768.0;
                pending.push_back(static_cast<float>(out));
                pending.push_back(static_cast<float>(out));
            }
            const size_t ready = pending.size() / 2 - latency - leftover;
            if (!capture.Finished() && !capture.Add(pending.data(), ready) &&
                capture.GetState() == ThdSweepCapture::State::Overload)
                source.Stop();
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(2 * ready));
        }
        return {capture.Result(), capture.GetState(), capture.Latency()};
    }
};
