// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/loopback/LoopbackCable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Carries sound from playback to capture as a queue of stereo frames held as fractions of full
// scale. Put reads samples in the player's format, sends them through ThroughCircuit unless the
// circuit is a plain wire, and appends them; Take removes the oldest and writes them in the
// capture's format. The two sides may thus differ in sample kind and channels, but rates are not
// converted. Filter, delay and gap state lives on between writes until Restart clears it. Nothing
// here locks, so callers must keep the calls apart.
bool IsWire(const LoopbackCircuit& k)
{
    const LoopbackBiquad wire;
    for (int ch = 0; ch < 2; ++ch) {
        const LoopbackBiquad& f = k.filter[ch];
        if (f.b0 != wire.b0 || f.b1 != wire.b1 || f.b2 != wire.b2 || f.a1 != wire.a1 || f.a2 != wire.a2 ||
            k.delayFrames[ch] > 0)
            return false;
    }
    // gapFrames needs no test, as it has no effect while gapEveryFrames is not positive.
    return k.gain == 1.0 && k.a2 == 0.0 && k.a3 == 0.0 && k.noiseRms == 0.0 && k.gapEveryFrames <= 0;
}

// One sample as a fraction of full scale. A float that is no number plays
// as silence.
double ReadSample(const char* p, WaveSampleKind kind)
{
    switch (kind) {
    case WaveSampleKind::S16: {
        int16_t s;
        std::memcpy(&s, p, 2);
        // -32768 becomes exactly -1.0 and 32767 a little less than 1.0.
        return s / 32768.0;
    }
    case WaveSampleKind::S24: {
        const auto u = static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
                       static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8 |
                       static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16;
        return (static_cast<int32_t>(u << 8) >> 8) / 8388608.0;
    }
    case WaveSampleKind::F32: {
        float s;
        std::memcpy(&s, p, 4);
        return std::isnan(s) ? 0.0 : s;
    }
    }
    return 0.0;
}

// The converters end at full scale, float ones too: a float capture gets
// -1.0 to +1.0 and nothing beyond.
void WriteSample(char* p, double y, WaveSampleKind kind)
{
    switch (kind) {
    case WaveSampleKind::S16: {
        // Limited before the cast: 1.0 gives 32768, which is held at 32767 and would not fit 16
        // bits otherwise.
        const auto s = static_cast<int16_t>(std::clamp(std::lround(y * 32768.0), -32768L, 32767L));
        std::memcpy(p, &s, 2);
        return;
    }
    case WaveSampleKind::S24: {
        const long v = std::clamp(std::lround(y * 8388608.0), -8388608L, 8388607L);
        p[0] = static_cast<char>(v & 0xFF);
        p[1] = static_cast<char>((v >> 8) & 0xFF);
        p[2] = static_cast<char>((v >> 16) & 0xFF);
        return;
    }
    case WaveSampleKind::F32: {
        const auto s = static_cast<float>(std::clamp(y, -1.0, 1.0));
        std::memcpy(p, &s, 4);
        return;
    }
    }
}

} // namespace

void LoopbackCable::Restart(const LoopbackCircuit& circuit)
{
    for (int ch = 0; ch < 2; ++ch) {
        m_channels[ch] = ChannelState{};
        // The line is filled with as many zeros as the delay has frames, and its length stays
        // fixed from then on. A changed delay therefore takes effect only through Restart; a
        // negative one counts as none.
        m_channels[ch].delayLine.assign(static_cast<size_t>(std::max(circuit.delayFrames[ch], 0)), 0.0);
    }
}

double LoopbackCable::ThroughCircuit(double x, int ch, const LoopbackCircuit& k, Noise& noise)
{
    // The curve comes before the filter: with gain 1, a2 0.1 and a3 0, an input of 0.5 gives
    // 0.525.
    double y = k.gain * x + k.a2 * x * x + k.a3 * x * x * x;
    const LoopbackBiquad& f = k.filter[ch];
    ChannelState& st = m_channels[ch];
    // The state holds the last two inputs, taken after the curve, and the last two outputs, taken
    // before delay, gap and noise. It must be shifted oldest first, as below.
    const double filtered = f.b0 * y + f.b1 * st.x1 + f.b2 * st.x2 - f.a1 * st.y1 - f.a2 * st.y2;
    st.x2 = st.x1;
    st.x1 = y;
    st.y2 = st.y1;
    st.y1 = filtered;
    y = filtered;
    if (!st.delayLine.empty()) {
        // One in, one out: with a delay of 3 the first three calls give 0 and the fourth gives the
        // first sample.
        st.delayLine.push_back(y);
        y = st.delayLine.front();
        st.delayLine.pop_front();
    }
    // With gapEveryFrames 100 and gapFrames 10, the first 10 of every 100 frames since Restart are
    // silent. Filter and delay have already run, so they carry on through a gap.
    if (k.gapEveryFrames > 0 &&
        st.frames++ % static_cast<uint64_t>(k.gapEveryFrames) < static_cast<uint64_t>(std::max(k.gapFrames, 0)))
        y = 0;
    // Added after the gap, so the noise is heard in the silence too.
    if (k.noiseRms > 0)
        y += noise.gauss(noise.engine);
    return y;
}

void LoopbackCable::Put(const char* bytes, size_t frames, const WaveStreamFormat& f, const LoopbackCircuit& circuit,
                        std::mt19937& noise)
{
    const bool wire = IsWire(circuit);
    // One distribution a write, as its draws come in pairs.
    Noise n{noise, std::normal_distribution<double>(0.0, circuit.noiseRms > 0 ? circuit.noiseRms : 1.0)};
    for (size_t i = 0; i < frames; ++i) {
        Frame fr{};
        for (int ch = 0; ch < f.channels; ++ch) {
            const double x = ReadSample(bytes + (i * f.channels + ch) * f.bytesPerSample, f.kind);
            fr.s[ch] = wire ? x : ThroughCircuit(x, ch, circuit, n);
        }
        // A mono player is heard on both sides, so a stereo capture gets the same sample twice.
        if (f.channels == 1)
            fr.s[1] = fr.s[0];
        m_frames.push_back(fr);
    }
}

void LoopbackCable::Take(char* out, size_t frames, const WaveStreamFormat& f)
{
    // When too few frames are waiting the rest is silence: of 480 wanted with 100 stored, 380 are
    // zero. A mono capture gets the left side only.
    const size_t have = std::min(frames, m_frames.size());
    for (size_t i = 0; i < frames; ++i) {
        const Frame fr = i < have ? m_frames[i] : Frame{};
        for (int ch = 0; ch < f.channels; ++ch)
            WriteSample(out + (i * f.channels + ch) * f.bytesPerSample, fr.s[ch], f.kind);
    }
    // Removes just the frames that were really there, so silence filled in does not eat into later
    // sound.
    m_frames.erase(m_frames.begin(), m_frames.begin() + static_cast<long>(have));
}
