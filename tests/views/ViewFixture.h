// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixture of the view tests: an audio manager on the loopback sound
// card (capture stopped, so nothing moves behind the tests' backs), a visible
// top-level host window for the views, and helpers that read pixels and
// render reference text.
#pragma once

#include "audio/AudioManager.h"
#include "platform/core/Notice.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageBox.h"
#include "platform/wnd/testing/ScreenCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class ViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        s_outputDir = std::filesystem::current_path();
        char tmpl[] = "/tmp/soundlab-views-XXXXXX";
        s_workDir = mkdtemp(tmpl);
        std::filesystem::current_path(s_workDir); // "temp.wav" goes here
        SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        SetNoticeFunction([](const std::string&, const std::string&, NoticeKind) {});
        LoopbackCard::Use();
        LoopbackCard::Reset();
        g_pAudioManager = new CAudioManager(nullptr);
        g_pAudioManager->SetState(AUDIO_STOP_ALL);
    }
    static void TearDownTestSuite()
    {
        delete g_pAudioManager;
        g_pAudioManager = nullptr;
        SetMessageBoxHook(nullptr);
        SetNoticeFunction(nullptr);
        std::filesystem::current_path(s_outputDir);
        std::error_code ec;
        std::filesystem::remove_all(s_workDir, ec);
    }

    void SetUp() override
    {
        g_pAudioManager->m_nShowSource = AUDIO_DIR_RECORD;
        g_pAudioManager->SetFormat(AUDIO_DIR_BOTH, 0);
        MakeHost(700, 450);
    }

    void MakeHost(int w, int h)
    {
        m_pHost = std::make_unique<CWnd>();
        ASSERT_TRUE(m_pHost->CreateEx(0, nullptr, "views", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, 0));
    }

    static void Pump() { PumpMessagesFor(std::chrono::milliseconds(5)); }

    // A whole buffer: 2048 frames, left channel from left(f), right from right(f).
    static std::vector<short> Buffer(const std::function<int(int)>& left, const std::function<int(int)>& right)
    {
        std::vector<short> b(AUDIO_BUFFER_BYTES / 2);
        for (int f = 0; f < AUDIO_BUFFER_BYTES / 4; ++f) {
            b[2 * f] = static_cast<short>(left(f));
            b[2 * f + 1] = static_cast<short>(right(f));
        }
        return b;
    }
    static std::vector<short> Constant(int v)
    {
        return Buffer([v](int) { return v; }, [v](int) { return v; });
    }
    // A sine on the left channel at exactly bin k of a 2048-frame transform.
    static std::vector<short> ToneAtBin(int k, double amplitude = 10000.0)
    {
        return Buffer(
            [=](int f) { return static_cast<int>(std::lround(amplitude * std::sin(2 * M_PI * k * f / 2048.0))); },
            [](int) { return 0; });
    }

    // Renders text the way a context with these settings does, into a
    // surface of the given fill.
    struct Reference {
        Reference(int w, int h, COLORREF fill)
        {
            dc.CreateCompatibleDC(nullptr);
            bmp.CreateCompatibleBitmap(&dc, w, h);
            dc.SelectObject(&bmp);
            dc.FillSolidRect(0, 0, w, h, fill);
        }
        CDC dc;
        CBitmap bmp;
    };

    // Counts the pixels of a block of a context that have this colour.
    static int Count(CDC& dc, COLORREF color, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += dc.GetPixel(x, y) == color;
        return n;
    }

    // Whether a text of this colour shows in the block [x0, x1) × [y0, y1)
    // of what pixel(x, y) reads. Glyphs are smoothed: a pixel of a text
    // shows its colour at 75 % or more of its strength, little else mixed in.
    static bool GlyphColourShown(const std::function<COLORREF(int, int)>& pixel, COLORREF color, int x0, int y0, int x1,
                                 int y1)
    {
        const double c[3] = {double(GetRValue(color)), double(GetGValue(color)), double(GetBValue(color))};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const COLORREF p = pixel(x, y);
                const double q[3] = {double(GetRValue(p)), double(GetGValue(p)), double(GetBValue(p))};
                const double k = (q[0] * c[0] + q[1] * c[1] + q[2] * c[2]) / (c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                double off = 0;
                for (int i = 0; i < 3; ++i)
                    off += (q[i] - k * c[i]) * (q[i] - k * c[i]);
                if (k > 0.75 && k < 1.05 && off < 400)
                    return true;
            }
        return false;
    }

    static inline std::filesystem::path s_outputDir;
    static inline std::filesystem::path s_workDir;
    std::unique_ptr<CWnd> m_pHost;
};
