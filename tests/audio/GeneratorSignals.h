// SPDX-License-Identifier: GPL-3.0-or-later
// What the function generator's tests read from its output: a channel of a
// stretch of frames, its windowed spectrum (7-term Blackman-Harris, side lobes
// at -180 dB, by FFTW), the amplitude of a tone summed over its main lobe
// (right wherever it falls between bins), a least-squares fit of a sine's
// phase, and the times of rising zero crossings.
#pragma once

#include "analysis/FftwPlan.h"
#include "audio/FunctionGenerator.h"

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace gen_test {

// nFrames frames of the generator after `skip` frames, one channel.
inline std::vector<double> Channel(FunctionGenerator& g, size_t nFrames, int channel, size_t skip = 0)
{
    std::vector<float> frames(2 * (nFrames + skip));
    g.Fill(frames.data(), nFrames + skip);
    std::vector<double> out(nFrames);
    for (size_t i = 0; i < nFrames; ++i)
        out[i] = frames[2 * (i + skip) + static_cast<size_t>(channel)];
    return out;
}

// The spectrum of x (its length a power of two) as amplitudes: a sine of
// amplitude a on a bin reads a there.
class Spectrum {
  public:
    // Half the main lobe of the window, in bins (its first zero is at 7).
    static constexpr int kLobe = 8;

    explicit Spectrum(const std::vector<double>& x) : m_n(static_cast<int>(x.size()))
    {
        static constexpr double c[] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                       0.01081174209837, 0.00077658482522, 0.00001388721735};
        FftwPlan plan(m_n, FftwPlan::Direction::Forward);
        double sum = 0, sumSq = 0;
        for (int i = 0; i < m_n; ++i) {
            double w = 0;
            for (int k = 0; k < 7; ++k)
                w += (k % 2 ? -1 : 1) * c[k] * std::cos(2 * std::numbers::pi * k * i / m_n);
            plan.Real()[i] = x[static_cast<size_t>(i)] * w;
            sum += w;
            sumSq += w * w;
        }
        plan.Execute();
        m_power.resize(static_cast<size_t>(m_n / 2 + 1));
        for (int k = 0; k <= m_n / 2; ++k) {
            const double re = plan.Bins()[k][0], im = plan.Bins()[k][1];
            m_power[static_cast<size_t>(k)] = re * re + im * im;
        }
        m_dCoherent = sum;
        m_dEnergy = sumSq;
    }

    int Bins() const { return m_n / 2 + 1; }
    int Size() const { return m_n; }
    // The amplitude a tone on bin k would have.
    double BinAmplitude(int k) const { return 2 * std::sqrt(m_power[static_cast<size_t>(k)]) / m_dCoherent; }
    // The amplitude of a lone tone at `bin` (fractional), from the power of
    // its main lobe.
    double ToneAmplitude(double bin) const
    {
        double p = 0;
        const int centre = static_cast<int>(std::lround(bin));
        for (int k = std::max(1, centre - kLobe); k <= std::min(m_n / 2 - 1, centre + kLobe); ++k)
            p += m_power[static_cast<size_t>(k)];
        return 2 * std::sqrt(p / (m_n * m_dEnergy));
    }
    // Mean power density of bins lo..hi (inclusive), for noise.
    double MeanPower(int lo, int hi) const
    {
        double p = 0;
        for (int k = lo; k <= hi; ++k)
            p += m_power[static_cast<size_t>(k)];
        return p / (hi - lo + 1);
    }

  private:
    int m_n;
    std::vector<double> m_power;
    double m_dCoherent = 1, m_dEnergy = 1;
};

// Phase in degrees (0 to 360) of the sine at hz in x, by least squares on
// sine and cosine: x ~ a sin(w n) + b cos(w n) gives atan2(b, a).
inline double FitPhaseDegrees(const std::vector<double>& x, double hz, double rate)
{
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const double w = 2 * std::numbers::pi * hz * static_cast<double>(n) / rate;
        const double s = std::sin(w), c = std::cos(w);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        xs += x[n] * s;
        xc += x[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    const double deg = std::atan2(b, a) * 180 / std::numbers::pi;
    return deg < 0 ? deg + 360 : deg;
}

// Times (in samples) where x rises through `level`, between samples on the
// cubic through the four samples around the crossing (a sine of 7 samples a
// cycle is then timed to 1e-4 of a sample).
inline std::vector<double> RisingCrossings(const std::vector<double>& x, double level = 0)
{
    std::vector<double> t;
    for (size_t i = 2; i + 1 < x.size(); ++i) {
        if (!(x[i - 1] < level && x[i] >= level))
            continue;
        const double y0 = x[i - 2] - level, y1 = x[i - 1] - level, y2 = x[i] - level, y3 = x[i + 1] - level;
        // Lagrange cubic at u in [0, 1] between y1 and y2, found by Newton from the straight line.
        const auto f = [&](double u) {
            return -y0 * u * (u - 1) * (u - 2) / 6 + y1 * (u + 1) * (u - 1) * (u - 2) / 2 -
                   y2 * (u + 1) * u * (u - 2) / 2 + y3 * (u + 1) * u * (u - 1) / 6;
        };
        double u = -y1 / (y2 - y1);
        for (int k = 0; k < 8; ++k) {
            const double d = (f(u + 1e-6) - f(u - 1e-6)) / 2e-6;
            if (d == 0)
                break;
            u -= f(u) / d;
        }
        t.push_back(static_cast<double>(i - 1) + u);
    }
    return t;
}

} // namespace gen_test
