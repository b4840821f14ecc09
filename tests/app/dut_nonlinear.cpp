// SPDX-License-Identifier: GPL-3.0-or-later
// A device under test with a known nonlinearity and, on request, a known
// filter on its left channel, for the command line's measurement tests:
// records a source of the sound server (a null sink's monitor) in 16-bit
// stereo at 48000 Hz, applies y = x + a x^2 + b x^3 (x and y fractions of
// full scale), then on the left channel the biquad
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
// when its five coefficients are given, clips to 16 bits and plays the result
// into a sink, as it comes, where a circuit would stand between output and
// input. A sine of peak A comes out with its second harmonic at a A^2 / 2 and
// its third at b A^3 / 4, against a fundamental of A + 3 b A^3 / 4.
//   dut_nonlinear SOURCE SINK A B [B0 B1 B2 A1 A2]
// With the filter, what piles up on its way in while it starts (more than
// 300 ms in its first 5 s, while its sink does not yet take audio) is
// dropped, and said so on standard error. With DUT_GAP_EVERY set to a number
// of seconds, the output falls silent for 2.6 ms (125 frames) that often, as
// an output that ran dry would: too short for the measurement's watch on
// the tone's level. Runs until it is ended (SIGTERM) or the server goes away.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 10) {
        std::fprintf(stderr, "usage: %s SOURCE SINK A B [B0 B1 B2 A1 A2]\n", argv[0]);
        return 2;
    }
    const double a = std::atof(argv[3]);
    const double b = std::atof(argv[4]);
    const bool filter = argc == 10;
    double k[5] = {1, 0, 0, 0, 0}; // b0 b1 b2 a1 a2
    for (int i = 0; filter && i < 5; ++i)
        k[i] = std::atof(argv[5 + i]);
    double z1 = 0, z2 = 0; // the left channel's filter state (transposed direct form II)
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 2};
    const uint32_t bytesPerMs = 48 * 4;
    // Small pieces on the way in; on the way out 150 ms queued, and playing
    // again as soon as 10 ms are there after running dry, so that a moment
    // without the processor on a busy machine costs a short gap at most.
    pa_buffer_attr in{};
    in.maxlength = static_cast<uint32_t>(-1);
    in.fragsize = 10 * bytesPerMs;
    pa_buffer_attr out{};
    out.maxlength = static_cast<uint32_t>(-1);
    out.tlength = 150 * bytesPerMs;
    out.prebuf = 10 * bytesPerMs;
    out.minreq = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* rec =
        pa_simple_new(nullptr, "dut_nonlinear", PA_STREAM_RECORD, argv[1], "in", &spec, nullptr, &in, &error);
    if (rec == nullptr) {
        std::fprintf(stderr, "dut_nonlinear: recording %s: %s\n", argv[1], pa_strerror(error));
        return 1;
    }
    pa_simple* play =
        pa_simple_new(nullptr, "dut_nonlinear", PA_STREAM_PLAYBACK, argv[2], "out", &spec, nullptr, &out, &error);
    if (play == nullptr) {
        std::fprintf(stderr, "dut_nonlinear: playing into %s: %s\n", argv[2], pa_strerror(error));
        pa_simple_free(rec);
        return 1;
    }
    const char* gapEvery = std::getenv("DUT_GAP_EVERY");
    const double gapSeconds = gapEvery != nullptr ? std::atof(gapEvery) : 0.0;
    const auto gapFrames = static_cast<unsigned long long>(gapSeconds * 48000);
    constexpr unsigned long long kGapLength = 125;
    unsigned long long frames = 0; // written so far
    int16_t buf[480 * 2];          // 10 ms
    // A backlog is longer than the delivery's own jitter; what is left of it
    // once dropped is shorter.
    constexpr pa_usec_t kBacklogUsec = 300 * 1000;
    constexpr pa_usec_t kBacklogLeftUsec = 30 * 1000;
    bool dropping = false;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        if (pa_simple_read(rec, buf, sizeof buf, &error) < 0)
            break;
        // What piled up on the way in while the sink would not take audio (a
        // new stream into a null sink may wait a while) is dropped at once,
        // so that the device's delay stays short, as a circuit's would.
        // It says so on its standard error, for the tests: a signal that was
        // under way then came out cut.
        // Only while the chain starts: later a slow machine's backlog comes
        // and goes, and dropping it would cut the signal again and again.
        // With the filter only: the distortion cases never needed it.
        const bool starting = filter && std::chrono::steady_clock::now() - started < std::chrono::seconds(5);
        const pa_usec_t backlog = pa_simple_get_latency(rec, &error);
        if (starting && backlog > kBacklogUsec && !dropping) {
            dropping = true;
            std::fprintf(stderr, "dut_nonlinear: dropped a backlog of %llu ms\n",
                         static_cast<unsigned long long>(backlog / 1000));
        }
        if (dropping && starting && backlog > kBacklogLeftUsec)
            continue;
        dropping = false;
        for (size_t i = 0; i < sizeof buf / sizeof buf[0]; ++i) {
            const double x = buf[i] / 32768.0;
            double y = x + a * x * x + b * x * x * x;
            if (filter && i % 2 == 0) {
                const double v = k[0] * y + z1;
                z1 = k[1] * y - k[3] * v + z2;
                z2 = k[2] * y - k[4] * v;
                y = v;
            }
            buf[i] = static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, y * 32768.0))));
        }
        for (size_t f = 0; gapFrames > 0 && f < 480; ++f) {
            if ((frames + f) % gapFrames < kGapLength)
                buf[2 * f] = buf[2 * f + 1] = 0;
        }
        frames += 480;
        if (pa_simple_write(play, buf, sizeof buf, &error) < 0)
            break;
    }
    std::fprintf(stderr, "dut_nonlinear: %s\n", pa_strerror(error));
    pa_simple_free(play);
    pa_simple_free(rec);
    return 1;
}
