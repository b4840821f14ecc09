// SPDX-License-Identifier: GPL-3.0-or-later
// One FFTW transform of a fixed length with its own aligned buffers: a real
// forward transform (n real points to n/2 + 1 bins) or its inverse. FFTW's
// planner keeps global state, so every plan in the process is made and
// destroyed under one lock here; executing plans is safe in parallel. Used by
// the analysers in analysis/ (DbSpectrum, ToneAnalyzer, SweepResponse), which
// make a plan once per length and keep it.
#pragma once

#include <fftw3.h>

#include <cstddef>

class FftwPlan {
  public:
    enum class Direction {
        Forward, // Real() to Bins(), unscaled: X[k] = sum x[t] e^(-2 pi i kt/n)
        Inverse, // Bins() to Real(), unscaled: n times the inverse transform
    };

    // Plans a transform of n points (n >= 2; FFTW_ESTIMATE, so planning
    // never measures and never touches the buffers' contents).
    FftwPlan(int n, Direction direction);
    ~FftwPlan();
    FftwPlan(const FftwPlan&) = delete;
    FftwPlan& operator=(const FftwPlan&) = delete;

    int Size() const { return m_n; }
    double* Real() { return m_pReal; }
    fftw_complex* Bins() { return m_pBins; }

    // Runs the transform on the plan's own buffers.
    void Execute();
    // Runs a forward plan on other buffers from fftw_alloc_real and
    // fftw_alloc_complex of the same sizes (FFTW's alignment).
    void ExecuteOn(double* pReal, fftw_complex* pBins);

  private:
    int m_n;
    Direction m_direction;
    double* m_pReal = nullptr;
    fftw_complex* m_pBins = nullptr;
    fftw_plan m_plan = nullptr;
};
