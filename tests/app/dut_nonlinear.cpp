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
// the tone's level. With DUT_RATE and DUT_FORMAT=float32 it runs at that rate
// in 32-bit float, which it neither rounds nor clips: a device under test
// whose own noise and distortion lie far below what it is told to add.
// With DUT_DIVIDER set to a resistance R in ohms, the right channel gets the
// left channel's signal through the divider of R in series with a woofer's
// electrical model, Z / (R + Z) with
//   Z(s) = Re + s Le + Res (s w0 / Qms) / (s^2 + s w0 / Qms + w0^2),
// Re 3.2 ohm, Le 0.27 mH, fs 42.7 Hz, Qms 5.11, Res 39.4 ohm, made digital
// by the bilinear transform at the stream's rate: at a frequency f it reads
// as the model does at rate / pi * tan(pi f / rate). The left channel goes
// on as it is. With R 0 the right channel is the left: two inputs joined.
// Runs until it is ended (SIGTERM) or the server goes away.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The divider's third-order filter: b and a (a[0] = 1) of the bilinear
// transform of N(s) / D(s), coefficients from s^0 up.
struct Divider {
    double b[4] = {}, a[4] = {};
    double z[3] = {};

    Divider(double referenceOhms, double rate)
    {
        const double re = 3.2, le = 0.27e-3, fs = 42.7, qms = 5.11, res = 39.4;
        const double w0 = 2 * 3.14159265358979323846 * fs, al = w0 / qms, w2 = w0 * w0;
        // Z's numerator over D(s) = s^2 + al s + w2; H = Nz / (Nz + R D).
        const double nz[4] = {re * w2, re * al + le * w2 + res * al, re + le * al, le};
        const double d[4] = {w2, al, 1, 0};
        double den[4];
        for (int k = 0; k < 4; ++k)
            den[k] = nz[k] + referenceOhms * d[k];
        Bilinear(nz, rate, b);
        Bilinear(den, rate, a);
        const double a0 = a[0];
        for (int k = 0; k < 4; ++k) {
            b[k] /= a0;
            a[k] /= a0;
        }
    }

    // sum c[k] s^k with s = K (1 - 1/z) / (1 + 1/z), times (1 + 1/z)^3.
    static void Bilinear(const double* c, double rate, double* out)
    {
        const double kk = 2 * rate;
        for (int i = 0; i < 4; ++i)
            out[i] = 0;
        for (int k = 0; k < 4; ++k) {
            // (1 - x)^k (1 + x)^(3 - k), x = 1/z
            double poly[4] = {1, 0, 0, 0};
            for (int m = 0; m < 3; ++m) {
                const double sign = m < k ? -1.0 : 1.0;
                for (int i = 3; i > 0; --i)
                    poly[i] += sign * poly[i - 1];
            }
            const double scale = c[k] * std::pow(kk, k);
            for (int i = 0; i < 4; ++i)
                out[i] += scale * poly[i];
        }
    }

    double Step(double x)
    {
        const double y = b[0] * x + z[0];
        z[0] = b[1] * x - a[1] * y + z[1];
        z[1] = b[2] * x - a[2] * y + z[2];
        z[2] = b[3] * x - a[3] * y;
        return y;
    }
};

} // namespace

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
    const char* rateText = std::getenv("DUT_RATE");
    const char* formatText = std::getenv("DUT_FORMAT");
    const uint32_t rate = rateText != nullptr ? static_cast<uint32_t>(std::atoi(rateText)) : 48000;
    const bool isFloat = formatText != nullptr && std::string(formatText) == "float32";
    const char* dividerText = std::getenv("DUT_DIVIDER");
    const bool divide = dividerText != nullptr;
    Divider divider(divide ? std::atof(dividerText) : 1.0, rate);
    const pa_sample_spec spec{isFloat ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_S16LE, rate, 2};
    const size_t sampleBytes = isFloat ? 4 : 2;
    const uint32_t bytesPerMs = rate / 1000 * 2 * static_cast<uint32_t>(sampleBytes);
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
    const auto gapFrames = static_cast<unsigned long long>(gapSeconds * rate);
    constexpr unsigned long long kGapLength = 125;
    unsigned long long frames = 0;         // written so far
    const size_t pieceFrames = rate / 100; // 10 ms
    std::vector<double> buf(pieceFrames * 2);
    std::vector<char> bytes(buf.size() * sampleBytes);
    // A backlog is longer than the delivery's own jitter; what is left of it
    // once dropped is shorter.
    constexpr pa_usec_t kBacklogUsec = 300 * 1000;
    constexpr pa_usec_t kBacklogLeftUsec = 30 * 1000;
    bool dropping = false;
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        if (pa_simple_read(rec, bytes.data(), bytes.size(), &error) < 0)
            break;
        // What piled up on the way in while the sink would not take audio (a
        // new stream into a null sink may wait a while) is dropped at once,
        // so that the device's delay stays short, as a circuit's would.
        // It says so on its standard error, for the tests: a signal that was
        // under way then came out cut.
        // Only while the chain starts: later a slow machine's backlog comes
        // and goes, and dropping it would cut the signal again and again.
        // With a filter only: the distortion cases never needed it.
        const bool starting =
            (filter || divide) && std::chrono::steady_clock::now() - started < std::chrono::seconds(5);
        const pa_usec_t backlog = pa_simple_get_latency(rec, &error);
        if (starting && backlog > kBacklogUsec && !dropping) {
            dropping = true;
            std::fprintf(stderr, "dut_nonlinear: dropped a backlog of %llu ms\n",
                         static_cast<unsigned long long>(backlog / 1000));
        }
        if (dropping && starting && backlog > kBacklogLeftUsec)
            continue;
        dropping = false;
        for (size_t i = 0; i < buf.size(); ++i) {
            double x;
            if (isFloat) {
                float f;
                std::memcpy(&f, bytes.data() + 4 * i, 4);
                x = f;
            } else {
                int16_t s;
                std::memcpy(&s, bytes.data() + 2 * i, 2);
                x = s / 32768.0;
            }
            double y = x + a * x * x + b * x * x * x;
            if (filter && i % 2 == 0) {
                const double v = k[0] * y + z1;
                z1 = k[1] * y - k[3] * v + z2;
                z2 = k[2] * y - k[4] * v;
                y = v;
            }
            buf[i] = y;
            if (divide && i % 2 == 1)
                buf[i] = divider.Step(buf[i - 1]);
        }
        for (size_t f = 0; gapFrames > 0 && f < pieceFrames; ++f) {
            if ((frames + f) % gapFrames < kGapLength)
                buf[2 * f] = buf[2 * f + 1] = 0;
        }
        frames += pieceFrames;
        for (size_t i = 0; i < buf.size(); ++i) {
            if (isFloat) {
                const auto f = static_cast<float>(buf[i]);
                std::memcpy(bytes.data() + 4 * i, &f, 4);
            } else {
                const auto s =
                    static_cast<int16_t>(std::lround(std::fmax(-32768.0, std::fmin(32767.0, buf[i] * 32768.0))));
                std::memcpy(bytes.data() + 2 * i, &s, 2);
            }
        }
        if (pa_simple_write(play, bytes.data(), bytes.size(), &error) < 0)
            break;
    }
    std::fprintf(stderr, "dut_nonlinear: %s\n", pa_strerror(error));
    pa_simple_free(play);
    pa_simple_free(rec);
    return 1;
}
