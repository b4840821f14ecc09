// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the tests of the loopback card's devices: the card in use and
// reset around each test (which must leave nothing open), devices and format
// records made to order, and a tone player and a recorder that drive the
// waveform-audio services as the program's devices do, with buffers queued
// again from their callbacks.
#pragma once

#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class LoopbackDevicesTest : public ::testing::Test {
  public:
    static constexpr DWORD kAllKinds = WAVE_SAMPLES_S16 | WAVE_SAMPLES_S24 | WAVE_SAMPLES_F32;

    // Plays a stereo tone at 0.7 of full scale (997 Hz left, 1499 Hz right,
    // started off zero so that its first frame is not silence) on one output
    // device from three buffers. A buffer holds an odd number of samples, so
    // that the stream is handed frames cut in two.
    struct TonePlayer {
        static constexpr size_t kSamples = 2049;
        HWAVEOUT h = nullptr;
        WaveStreamFormat format;
        std::array<std::vector<char>, 3> data;
        std::array<WAVEHDR, 3> hdr{};
        std::atomic<bool> playing{true};
        std::atomic<int> done{0}; // buffers come back
        std::mutex mu;
        size_t next = 0; // samples made so far

        MMRESULT Open(UINT device, WaveSampleKind kind, DWORD rate);
        // The bytes of the tone's first samples, as they were played.
        std::vector<char> Played(size_t samples) const;
        void Close();

      private:
        void Queue(size_t i);
        static void Proc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR);
    };

    // Gathers what one capture device hears, from three buffers.
    struct Recorder {
        static constexpr DWORD kBufferBytes = 8192; // not whole frames of 24-bit stereo
        HWAVEIN h = nullptr;
        size_t block = 4;
        std::array<std::vector<char>, 3> data;
        std::array<WAVEHDR, 3> hdr{};
        std::atomic<bool> recording{true};
        std::atomic<int> returned{0}; // buffers come back
        std::mutex mu;
        std::vector<char> heard;

        // Opens and starts.
        MMRESULT Open(UINT device, WaveSampleKind kind, DWORD rate);
        size_t Bytes();
        // What was heard from the first frame that is not silence on.
        std::vector<char> FromFirstSound();
        void Close();

      private:
        static void Proc(HWAVEIN hwi, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR);
    };

    static LoopbackDevice Device(const std::string& name, const std::string& description, DWORD kinds = kAllKinds,
                                 std::vector<DWORD> rates = WaveStandardRates(), const std::string& wiredTo = "");
    // Two pairs: "in.a" hears "out.a" (the defaults, 16 bits at 44100 and
    // 48000 Hz), "in.b" hears "out.b" (every kind at every standard rate).
    static void TwoPairs();
    // The record for a stereo stream of that kind: the plain one for 16
    // bits, the extensible one otherwise.
    static WAVEFORMATEXTENSIBLE Format(WaveSampleKind kind, DWORD rate);
    // Sample i (interleaved) of the player's tone, in format f's bytes.
    static void PutToneSample(char* p, size_t i, const WaveStreamFormat& f);
    // A sample of that kind as a fraction of full scale.
    static double SampleValue(const char* p, WaveSampleKind kind);
    // What a capture of that kind gets of x: rounded to its steps and
    // clipped at full scale.
    static double Captured(double x, WaveSampleKind kind);
    // Polls pred until it holds or the time is up.
    static bool WaitFor(const std::function<bool()>& pred,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

  protected:
    void SetUp() override;
    void TearDown() override;

  private:
    IWaveBackend* m_oldBackend = nullptr;
};
