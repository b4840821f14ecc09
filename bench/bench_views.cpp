// SPDX-License-Identifier: GPL-3.0-or-later
// What one shown buffer costs the display: the trace, the spectrum (analysis
// and bars), their captions' read-outs and putting both views on the screen
// (by hand, or through the event loop as in the program), at the sizes the host lays
// them out in its 700 × 450 area (views 606 × 149 and 606 × 266, plots
// 600 × 110 and 600 × 227), on Qt's offscreen platform unless a display is
// named.
#include "audio/AudioManager.h"
#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"
#include "platform/wnd/testing/GuiSession.h"
#include "platform/wnd/testing/ScreenCapture.h"
#include "views/Reflect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The views in a host window, made once for all the benchmarks. The audio
// manager runs on the loopback card with capture stopped; its scratch file
// goes to a folder of its own.
struct Display {
    Display()
    {
        char tmpl[] = "/tmp/soundlab-bench-XXXXXX";
        if (mkdtemp(tmpl) != nullptr)
            std::filesystem::current_path(tmpl);
        LoopbackCard::Use();
        g_pAudioManager = new CAudioManager(nullptr);
        g_pAudioManager->SetState(AUDIO_STOP_ALL);
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 700, 450, nullptr, 0);
        wave.Create(WS_CHILD | WS_VISIBLE, RECT{47, 6, 653, 150}, &host, 1000);
        spectrum.Create(WS_CHILD | WS_VISIBLE, RECT{47, 155, 653, 416}, &host, 1000);
        spectrum.SetScale(0.0f, static_cast<float>(48000 * 0.5 / 100.0));
        // A 1 kHz tone on the left at 48000 Hz with some noise, silence on
        // the right: a busy trace and a full spectrum. Buffers of different
        // loudness, so that every shown buffer brings new read-out texts.
        buffers.resize(kBuffers);
        uint32_t seed = 1;
        for (int b = 0; b < kBuffers; ++b) {
            std::vector<short>& buffer = buffers[b];
            buffer.resize(AUDIO_BUFFER_BYTES / 2);
            const double amplitude = 12000.0 + 97.0 * b;
            for (int f = 0; f < AUDIO_BUFFER_BYTES / 4; ++f) {
                seed = seed * 1664525u + 1013904223u;
                const double noise = static_cast<int16_t>(seed >> 16) / 64.0;
                buffer[2 * f] =
                    static_cast<short>(std::lround(amplitude * std::sin(2 * M_PI * 1000.0 * f / 48000.0) + noise));
                buffer[2 * f + 1] = 0;
            }
        }
        PaintPendingWindows();
        ShowOnScreenNow(&host);
    }

    CGuiSession session;
    CWnd host;
    CWaveShow wave;
    CReflect spectrum;
    static constexpr int kBuffers = 64;
    std::vector<std::vector<short>> buffers;
    int next = 0;
    const short* NextBuffer()
    {
        next = (next + 1) % kBuffers;
        return buffers[next].data();
    }
};

Display& TheDisplay()
{
    static Display* d = new Display; // lives to the end: Qt and the audio threads tear down at exit
    return *d;
}

void BM_DrawTrace(benchmark::State& state)
{
    Display& d = TheDisplay();
    for (auto _ : state)
        d.wave.DrawTrace(d.NextBuffer(), AUDIO_BUFFER_BYTES);
    PaintPendingWindows();
}
BENCHMARK(BM_DrawTrace)->Unit(benchmark::kMicrosecond);

void BM_ShowSpectrum(benchmark::State& state)
{
    Display& d = TheDisplay();
    for (auto _ : state)
        d.spectrum.ShowSpectrum(d.NextBuffer(), AUDIO_BUFFER_BYTES);
    PaintPendingWindows();
}
BENCHMARK(BM_ShowSpectrum)->Unit(benchmark::kMicrosecond);

// The painting one buffer asks for: both views and both captions (texts
// already laid out), then the host's widget repainted from its screen image.
void BM_ViewsOnScreen(benchmark::State& state)
{
    Display& d = TheDisplay();
    for (auto _ : state) {
        d.wave.Invalidate();
        d.wave.m_wndCaption.Invalidate();
        d.spectrum.Invalidate();
        d.spectrum.m_wndCaption.Invalidate();
        PaintPendingWindows();
        ShowOnScreenNow(&d.host);
    }
}
BENCHMARK(BM_ViewsOnScreen)->Unit(benchmark::kMicrosecond);

// Everything one shown buffer costs the display.
void BM_OneShownBuffer(benchmark::State& state)
{
    Display& d = TheDisplay();
    for (auto _ : state) {
        const short* buffer = d.NextBuffer();
        d.wave.DrawTrace(buffer, AUDIO_BUFFER_BYTES);
        d.spectrum.ShowSpectrum(buffer, AUDIO_BUFFER_BYTES);
        PaintPendingWindows();
        ShowOnScreenNow(&d.host);
    }
}
BENCHMARK(BM_OneShownBuffer)->Unit(benchmark::kMicrosecond);

// One shown buffer as the program shows it: the trace, the spectrum and
// their read-outs drawn, then the turn of the event loop that runs the paint
// pass, copies to the screen image and lets Qt repaint and flush the widget.
void BM_OneShownBufferThroughTheEventLoop(benchmark::State& state)
{
    Display& d = TheDisplay();
    RunPendingEventsNow();
    for (auto _ : state) {
        const short* buffer = d.NextBuffer();
        d.wave.DrawTrace(buffer, AUDIO_BUFFER_BYTES);
        d.spectrum.ShowSpectrum(buffer, AUDIO_BUFFER_BYTES);
        RunPendingEventsNow();
    }
}
BENCHMARK(BM_OneShownBufferThroughTheEventLoop)->Unit(benchmark::kMicrosecond);

} // namespace
