// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/ChannelOscillator.h"

#include <algorithm>
#include <cstring>

ChannelOscillator::ChannelOscillator(double dRate, uint64_t seed)
    : m_blep(BandLimitedStep::Instance()), m_noise(dRate, seed)
{
}

// Keeps the samples in the works, so the old shape's tail still comes out of Final after this
// call; FunctionGenerator holds its fade closed for kTaps samples to hide it. pTable must stay
// alive for as long as it is set here.
void ChannelOscillator::Configure(const GeneratorChannel& channel, const PeriodicNoise* pTable, uint64_t seed)
{
    m_shape = channel.shape;
    m_wave = ShapeWaveform(channel.shape, channel.duty, channel.edgeWidth);
    m_noise.Reseed(seed);
    m_pTable = pTable;
    m_nTableAt = 0;
}

void ChannelOscillator::Clear()
{
    m_acc.fill(0);
    m_nTableAt = 0;
}

void ChannelOscillator::Corner(int i, double late, double step, double slope, double tickStep)
{
    // The slope is per cycle and tickStep is cycles a sample, so their product is the change of
    // slope per sample.
    if (step != 0 || slope != 0)
        m_blep.Add(&m_acc[static_cast<size_t>(i)], late, step, slope * tickStep);
}

void ChannelOscillator::Make(int i, const Tick& t)
{
    double value = 0;
    switch (m_shape) {
    case GeneratorShape::WhiteNoise:
        value = m_noise.NextWhite();
        break;
    case GeneratorShape::PinkNoise:
        value = m_noise.NextPink();
        break;
    case GeneratorShape::PeriodicWhiteNoise:
    case GeneratorShape::PeriodicPinkNoise:
        if (m_pTable) {
            value = m_pTable->At(m_nTableAt);
            m_nTableAt = (m_nTableAt + 1) % m_pTable->Length();
        }
        break;
    case GeneratorShape::Silence:
        break;
    default: {
        const double inverse = 1.0 / t.step;
        // Corners passed in the last cycle, then phase 0, then corners of
        // the new one; `late` is how long ago each was, in samples.
        for (int c = 0; c < m_wave.CornerCount(); ++c) {
            const ShapeWaveform::Corner& k = m_wave.CornerAt(c);
            // With prev 0.9, cur 0.1 and step 0.2, a corner at 0.95 was passed (1.1 - 0.95) / 0.2
            // = 0.75 samples ago, and phase 0 was passed 0.5 samples ago.
            if (t.wrapped ? k.phase > t.prev : (k.phase > t.prev && k.phase <= t.cur)) {
                if (t.wrapped ? t.gateBefore : t.gateAfter)
                    Corner(i, ((t.wrapped ? t.cur + 1 : t.cur) - k.phase) * inverse, k.step, k.slope, t.step);
            }
        }
        if (t.wrapped) {
            const double before = t.gateBefore ? m_wave.EndValue() : 0.0;
            const double beforeSlope = t.gateBefore ? m_wave.EndSlope() : 0.0;
            const double after = t.gateAfter ? m_wave.StartValue() : 0.0;
            const double afterSlope = t.gateAfter ? m_wave.StartSlope() : 0.0;
            Corner(i, t.cur * inverse, after - before, afterSlope - beforeSlope, t.step);
            if (t.gateAfter)
                for (int c = 0; c < m_wave.CornerCount(); ++c) {
                    const ShapeWaveform::Corner& k = m_wave.CornerAt(c);
                    if (k.phase <= t.cur)
                        Corner(i, (t.cur - k.phase) * inverse, k.step, k.slope, t.step);
                }
        }
        value = t.gateAfter ? m_wave.Value(t.cur) : 0.0;
        m_acc[static_cast<size_t>(i + BandLimitedStep::kHalf)] += value;
        return;
    }
    }
    // The noise is drawn before the gate mutes it, so its sequence and the table position run on
    // through a burst's silent cycles.
    if (!t.gateAfter)
        value = 0;
    m_acc[static_cast<size_t>(i + BandLimitedStep::kHalf)] += value;
}

void ChannelOscillator::Shift(int n)
{
    // Corrections reach past the samples given out, so kTaps values move to the front; the ranges
    // overlap when n is below kTaps, hence memmove. The places behind them are zeroed because Make
    // and Corner add to what is there.
    const size_t keep = static_cast<size_t>(BandLimitedStep::kTaps);
    std::memmove(m_acc.data(), m_acc.data() + n, keep * sizeof(double));
    std::fill(m_acc.begin() + static_cast<long>(keep), m_acc.begin() + static_cast<long>(keep) + n, 0.0);
}
