// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum view, a spectrum analyser: a waveform view whose plot shows
// the power spectrum of the last analysed buffer as bars in 100 columns, from
// 0 Hz at the left to half the sample rate at the right, each buffer scaled
// to its own strongest non-DC bin. The audio manager window feeds it the same
// buffers as the waveform view (ShowSpectrum) and sets its scale from the
// displayed side's sample rate.
#pragma once

#include "analysis/SpectrumAnalysis.h"
#include "views/WaveShow.h"

class CReflect : public CWaveShow {
  public:
    CReflect() = default;
    ~CReflect() override = default;

    // Analyses the buffer's left channel and draws its spectrum. A byte count
    // the analysis cannot take draws nothing.
    void ShowSpectrum(const short* samples, int byteCount);
    // Draws the bars of a power spectrum, asks for a repaint and puts the
    // read-out into the caption.
    void DrawSpectrum(const double* power, int binCount, int peakBin);

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // Real parts of the transform, overwritten by the power spectrum.
    double m_dReal[FFT_MAX_POINTS];
    double m_dImag[FFT_MAX_POINTS];

  protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
};
