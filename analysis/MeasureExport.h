// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement page's exports as text or bytes: the present spectrum and
// waveform as CSV, the waveform as a WAV file and the distortion figures as
// CSV, and a frequency response as CSV. Pure formatting: the callers (the measurement page's export buttons
// and the command line) write the results to files. Numbers are written in
// the C locale (decimal point) whatever the process' locale.
#pragma once

#include "analysis/Calibration.h"
#include "analysis/SweepResponse.h"
#include "analysis/ToneAnalyzer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The spectrum of the left channel of interleaved 16-bit stereo frames: the
// latest power-of-two number of frames (2048 for a shown buffer) under a Hann
// window scaled to a mean of 1. Header `frequency_hz,power,dbfs`, then one row
// per bin from 0 to half the rate:
// - power: |X(k)|^2 in 16-bit sample units, the spectrum view's own measure
//   (a sine centred on a bin gives the same peak power as the unwindowed view);
// - dbfs: the level, AES17 dBFS, of a sine centred on that bin giving this
//   power (a full-scale sine on a bin reads 0); empty for a bin of no power.
// Fewer than 2 frames, a null pointer or a rate that is not positive give the
// header alone.
std::string SpectrumCsv(const int16_t* pFrames, size_t nFrames, int nSampleRate);
// The same of frames in 16-bit steps as floats, of any resolution.
std::string SpectrumCsv(const float* pFrames, size_t nFrames, int nSampleRate);

// Header `time_s,left,right`, then one row per frame: seconds from the first
// frame and both samples as fractions of full scale (s / 32768). With
// dPeakVoltsAtFullScale > 0 (a calibrated input: volts of a full-scale
// sample) the samples are in volts, header `time_s,left_v,right_v`. A null
// pointer or a rate that is not positive give the header alone.
std::string WaveformCsv(const int16_t* pFrames, size_t nFrames, int nSampleRate, double dPeakVoltsAtFullScale = 0);
// The same of frames in 16-bit steps as floats that came at nBits (16, 24,
// or 32 for float): as many more decimals as resolve a step of them.
std::string WaveformCsv(const float* pFrames, size_t nFrames, int nSampleRate, int nBits,
                        double dPeakVoltsAtFullScale = 0);

// A WAV file of the frames: 44-byte RIFF/WAVE header (PCM, 16 bits, 2
// channels) and the samples, all little-endian. Empty when the rate is not
// positive, the pointer is null while frames are asked for, or the data would
// not fit a RIFF file (4 GiB).
std::vector<uint8_t> WavFileBytes(const int16_t* pFrames, size_t nFrames, int nSampleRate);
// A WAV file of frames in 16-bit steps as floats, at nBits: 16 (as above),
// 24 (PCM, rounded and clipped) or 32 (float, a fraction of full scale),
// the two in the extensible format record, float with its frame count.
// Empty, as above, and for any other nBits.
std::vector<uint8_t> WavFileBytes(const float* pFrames, size_t nFrames, int nSampleRate, int nBits);

// Header `quantity,value`, then status (ok, no_signal or overload),
// fundamental_hz, fundamental_dbfs, thd_percent, thd_db, thdn_percent,
// thdn_db, snr_db, sinad_db, h2_db to h9_db and floor_dbfs; with a calibrated
// input also fundamental_vrms and floor_vrms. Frequencies to 0.001 Hz, dB to
// 0.01 dB, percent and volts to 6 significant digits. Values that do not hold
// (no tone found, a harmonic above half the rate) are left empty. A harmonic
// under the report's harmonicFloorDb reads "<N", the floor rounded up to a
// whole dB; with every harmonic beyond half the rate thd_percent and thd_db
// read no_harmonic_in_band.
std::string DistortionCsv(const ToneReport& report, const Calibration& calibration);

// Header `frequency_hz,magnitude_db,phase_deg,h2_db,h3_db`, then one row per
// point: frequency to 0.001 Hz, magnitude to 0.0001 dB, phase to 0.001
// degree, harmonics to 0.01 dB; a value that was not measured (NaN, or not
// finite) is left empty. The command line's response measurement and the
// frequency response window write it.
std::string ResponseCsv(const ResponseResult& result);
