// SPDX-License-Identifier: GPL-3.0-or-later
// What the spectrum window costs per buffer: one update of the dB spectrum
// (windowing, transform, averaging, the strongest peak) at the window's
// default 8192 points and at its longest, 65536; and one redraw of the view at
// 800 × 500 with putting it on the screen. A buffer lasts 42.7 ms at 48000 Hz
// and the window analyses every one.
#include "analysis/DbSpectrum.h"
#include "platform/wnd/testing/GuiSession.h"
#include "platform/wnd/testing/ScreenCapture.h"
#include "views/DbSpectrumView.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A 1 kHz tone with some noise at 48000 Hz, long enough for any size.
std::vector<float> Signal(int n)
{
    std::vector<float> x(static_cast<size_t>(n));
    uint32_t seed = 1;
    for (int i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<int16_t>(seed >> 16) / 32768.0 * 1e-3;
        x[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000.0) + noise);
    }
    return x;
}

void BM_DbSpectrumUpdate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    DbSpectrum spectrum;
    DbSpectrum::Settings s;
    s.size = n;
    s.averaging = DbSpectrum::Averaging::Exponential;
    s.peakHold = true;
    spectrum.SetSettings(s);
    const std::vector<float> x = Signal(n);
    for (auto _ : state) {
        spectrum.Update(x.data(), 48000.0);
        benchmark::DoNotOptimize(spectrum.StrongestPeak());
    }
}
BENCHMARK(BM_DbSpectrumUpdate)->Arg(8192)->Arg(65536)->Unit(benchmark::kMicrosecond);

// The view redrawn for a new spectrum of 8192 points and shown.
void BM_DbSpectrumViewRedraw(benchmark::State& state)
{
    static CGuiSession* session = new CGuiSession; // lives to the end, as Qt wants
    (void)session;
    CWnd host;
    host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr, 0);
    CDbSpectrumView view;
    view.Create(RECT{0, 0, 800, 500}, &host, 1000);
    view.SetScale(0, 120);
    view.SetAxis(state.range(0) != 0, state.range(0) != 0 ? 10.0 : 0.0, 24000.0);
    DbSpectrum spectrum;
    DbSpectrum::Settings s;
    s.size = 8192;
    s.peakHold = true;
    spectrum.SetSettings(s);
    const std::vector<float> x = Signal(8192);
    spectrum.Update(x.data(), 48000.0);
    PaintPendingWindows();
    for (auto _ : state) {
        view.ShowSpectrum(spectrum);
        PaintPendingWindows();
        ShowOnScreenNow(&host);
    }
}
BENCHMARK(BM_DbSpectrumViewRedraw)->Arg(0)->Arg(1)->ArgName("log")->Unit(benchmark::kMicrosecond);

// The waterfall: a new row, its time axis redrawn, and shown; the plot
// full of rows, 21 a second.
void BM_DbSpectrumViewWaterfall(benchmark::State& state)
{
    static CGuiSession* session = new CGuiSession; // lives to the end, as Qt wants
    (void)session;
    CWnd host;
    host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 800, 500, nullptr, 0);
    CDbSpectrumView view;
    view.Create(RECT{0, 0, 800, 500}, &host, 1000);
    view.SetScale(0, 120);
    view.SetAxis(false, 0.0, 24000.0);
    view.SetWaterfall(true);
    DbSpectrum spectrum;
    DbSpectrum::Settings s;
    s.size = 8192;
    spectrum.SetSettings(s);
    const std::vector<float> x = Signal(8192);
    spectrum.Update(x.data(), 48000.0);
    double dSeconds = 0;
    for (int i = 0; i < 500; ++i)
        view.ShowSpectrum(spectrum, dSeconds += 1.0 / 21);
    PaintPendingWindows();
    for (auto _ : state) {
        view.ShowSpectrum(spectrum, dSeconds += 1.0 / 21);
        PaintPendingWindows();
        ShowOnScreenNow(&host);
    }
}
BENCHMARK(BM_DbSpectrumViewWaterfall)->Unit(benchmark::kMicrosecond);

} // namespace
