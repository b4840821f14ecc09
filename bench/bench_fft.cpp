// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the 2048-point transform of one shown buffer, beside FFTW's complex
// and real-input transforms of the same length as the yardstick.
#include "analysis/Fft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int FFT_BENCH_POINTS = 2048;

// Sample values of 16-bit range from a fixed linear congruential sequence, so
// every run transforms the same data.
std::vector<double> BenchInput()
{
    std::vector<double> values(FFT_BENCH_POINTS);
    uint32_t state = 12345;
    for (double& v : values) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<double>(static_cast<int16_t>(state >> 16));
    }
    return values;
}

void BM_FftCompute2048(benchmark::State& state)
{
    const std::vector<double> input = BenchInput();
    std::vector<double> re(FFT_BENCH_POINTS), im(FFT_BENCH_POINTS);
    for (auto _ : state) {
        FftCompute(FFT_BENCH_POINTS, false, input.data(), nullptr, re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FftCompute2048);

void BM_FftwComplex2048(benchmark::State& state)
{
    fftw_complex* in = fftw_alloc_complex(FFT_BENCH_POINTS);
    fftw_complex* out = fftw_alloc_complex(FFT_BENCH_POINTS);
    // Planning with FFTW_MEASURE overwrites the arrays: fill them afterwards.
    fftw_plan plan = fftw_plan_dft_1d(FFT_BENCH_POINTS, in, out, FFTW_FORWARD, FFTW_MEASURE);
    const std::vector<double> input = BenchInput();
    for (int i = 0; i < FFT_BENCH_POINTS; ++i) {
        in[i][0] = input[i];
        in[i][1] = 0.0;
    }
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_FftwComplex2048);

void BM_FftwRealToComplex2048(benchmark::State& state)
{
    double* in = fftw_alloc_real(FFT_BENCH_POINTS);
    fftw_complex* out = fftw_alloc_complex(FFT_BENCH_POINTS / 2 + 1);
    fftw_plan plan = fftw_plan_dft_r2c_1d(FFT_BENCH_POINTS, in, out, FFTW_MEASURE);
    const std::vector<double> input = BenchInput();
    for (int i = 0; i < FFT_BENCH_POINTS; ++i)
        in[i] = input[i];
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
}
BENCHMARK(BM_FftwRealToComplex2048);

} // namespace
