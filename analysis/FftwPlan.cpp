// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/FftwPlan.h"

#include <mutex>

namespace {

// Wraps one FFTW real transform and its two buffers. Planner calls share this mutex, while both
// execute calls run without it.
std::mutex g_plannerMutex;

} // namespace

FftwPlan::FftwPlan(int n, Direction direction) : m_n(n), m_direction(direction)
{
    m_pReal = fftw_alloc_real(static_cast<size_t>(n));
    // Real input has a mirrored spectrum, so n/2 + 1 bins hold it all: 2048 points need 1025.
    m_pBins = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    std::lock_guard<std::mutex> lock(g_plannerMutex);
    m_plan = direction == Direction::Forward ? fftw_plan_dft_r2c_1d(n, m_pReal, m_pBins, FFTW_ESTIMATE)
                                             : fftw_plan_dft_c2r_1d(n, m_pBins, m_pReal, FFTW_ESTIMATE);
}

FftwPlan::~FftwPlan()
{
    {
        std::lock_guard<std::mutex> lock(g_plannerMutex);
        fftw_destroy_plan(m_plan);
    }
    fftw_free(m_pReal);
    fftw_free(m_pBins);
}

void FftwPlan::Execute()
{
    // An inverse run overwrites Bins(), as FFTW's c2r does by default.
    fftw_execute(m_plan);
}

void FftwPlan::ExecuteOn(double* pReal, fftw_complex* pBins)
{
    if (m_direction == Direction::Forward)
        fftw_execute_dft_r2c(m_plan, pReal, pBins);
    else
        fftw_execute_dft_c2r(m_plan, pBins, pReal);
}
