// SPDX-License-Identifier: GPL-3.0-or-later
// Fixture of the spectrum window's octave analyser and microphone tests: the
// window opened from the page, its lists chosen as a user does, a fresh
// average of what the loopback card now carries, and a stream of the test's
// own on the card's output.
#pragma once

#include "tests/app/MeasureFixture.h"

#include "app/instruments/SpectrumWnd.h"
#include "audio/PlayStream.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

class OctaveWndTest : public MeasureTest {
  protected:
    void TearDown() override
    {
        m_play.Stop();
        MeasureTest::TearDown();
    }
    CSpectrumWnd* OpenSpectrum()
    {
        OpenPage();
        EXPECT_TRUE(UiDriver::Click(Page().GetDlgItem(IDC_M_SPECTRUM)));
        return Page().SpectrumWindow();
    }
    // Entry n of a list, reached by keyboard as a user does.
    static void Choose(CComboBox& cb, int n)
    {
        for (int i = 0; i < 20 && cb.GetCurSel() > n; ++i)
            UiDriver::PressKey(&cb, VK_UP);
        for (int i = 0; i < 20 && cb.GetCurSel() < n; ++i)
            UiDriver::PressKey(&cb, VK_DOWN);
        ASSERT_EQ(cb.GetCurSel(), n);
    }
    // Once the transform holds only what plays now, 复位 and a full Leq.
    void MeasureAgain(CSpectrumWnd& wnd, std::chrono::seconds timeout)
    {
        const double dTransform = wnd.Spectrum().GetSettings().size / 48000.0;
        PumpMessagesFor(std::chrono::milliseconds(static_cast<int>(dTransform * 1000) + 500));
        ASSERT_TRUE(UiDriver::Click(wnd.GetDlgItem(IDC_S_LEQ_RESET)));
        ASSERT_TRUE(WaitFor([&] { return wnd.Octave().Meter().Complete(); }, timeout))
            << wnd.Octave().Meter().Elapsed();
    }
    // The band of the meter's bands that holds dHz.
    static size_t BandOf(const OctaveMeter& meter, double dHz)
    {
        const auto& bands = meter.Bands()->Bands();
        for (size_t i = 0; i < bands.size(); ++i)
            if (bands[i].lowHz <= dHz && dHz < bands[i].highHz)
                return i;
        return bands.size();
    }
    static std::string Text(double d)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", d);
        return text;
    }
    // A file of the test's own in the settings' folder.
    std::string WriteFile(const char* pszName, const std::string& text)
    {
        const std::string path = m_config + "/" + pszName;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    CPlayStream m_play;
};
