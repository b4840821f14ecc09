// SPDX-License-Identifier: GPL-3.0-or-later
// The spectrum window opened from the "测量" page on the loopback card: the
// test tone's peak read off its marker, one window however often it is
// asked for, closing, its size and settings kept, and export.
#include "tests/app/MeasureFixture.h"

#include "tests/app/FileSizeLimit.h"

#include "app/instruments/SpectrumWnd.h"
#include "platform/core/Profile.h"

#include <QWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

namespace {

using namespace UiDriver;

class SpectrumWndTest : public MeasureTest {
  protected:
    // An export over an existing file on a full disk: the old file stays
    // whole, nothing is left beside it, and one box says so.
    void ExpectFullDiskKeepsTheOldFile(const std::function<BOOL(const std::string&)>& exportTo, const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        const std::string before((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(before.size(), 64u);
        const auto names = [&] { return std::distance(std::filesystem::directory_iterator(m_config), {}); };
        const auto nNames = names();
        ClearBoxes();
        BOOL bOk = TRUE;
        {
            const FileSizeLimit full(32);
            ASSERT_TRUE(full.Set());
            bOk = exportTo(path);
        }
        EXPECT_FALSE(bOk) << path;
        ASSERT_EQ(BoxTexts().size(), 1u) << path;
        EXPECT_NE(BoxTexts()[0].find("无法写入文件"), std::string::npos);
        std::ifstream after(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), before) << path;
        EXPECT_EQ(names(), nNames) << path;
    }
    CSpectrumWnd* OpenSpectrum()
    {
        OpenPage();
        EXPECT_TRUE(Click(Page().GetDlgItem(IDC_M_SPECTRUM)));
        return Page().SpectrumWindow();
    }
    // The frequency and level the peak marker's read-out prints.
    static bool ReadPeak(const CSpectrumWnd& wnd, double& rHz, double& rDb)
    {
        const std::string text = wnd.m_view.PeakText().GetString();
        std::smatch m;
        if (!std::regex_search(text, m, std::regex("峰值 ([0-9.]+) Hz  (-?[0-9.]+) dBFS")))
            return false;
        rHz = std::stod(m[1]);
        rDb = std::stod(m[2]);
        return true;
    }
};

TEST_F(SpectrumWndTest, ShowsTheTestTonesPeakFromThePagesBuffers)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_TRUE(pWnd->IsWindowVisible());
    EXPECT_EQ(std::string(AccessibleName(&pWnd->m_cbSize)), "点数");
    EXPECT_EQ(std::string(AccessibleName(pWnd->GetDlgItem(IDC_S_RANGE))), "范围");

    StartTone("1234.5", "-12");
    // The default transform of 8192 points, then a few more buffers: every
    // one analysed holds tone only.
    double dHz = 0, dDb = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            return pWnd->Redraws() > 8 && ReadPeak(*pWnd, dHz, dDb) && std::fabs(dHz - 1234.5) < 0.05 &&
                   std::fabs(dDb + 12) < 1.0;
        },
        std::chrono::seconds(20)))
        << pWnd->m_view.PeakText().GetString();
    EXPECT_NEAR(dHz, 1234.5, 0.05);
    // Blackman-Harris between bins reads up to 0.83 dB low.
    EXPECT_NEAR(dDb, -12.0, 0.9);

    // A second click brings the same window forward rather than a new one.
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SPECTRUM)));
    EXPECT_EQ(Page().SpectrumWindow(), pWnd);

    // Closed with its close box: gone, and the buffers flow on without it.
    ASSERT_TRUE(RequestClose(pWnd));
    ASSERT_TRUE(WaitFor([&] { return Page().SpectrumWindow() == nullptr; }));
    const int nUpdates = Page().UpdateCount();
    ASSERT_TRUE(WaitFor([&] { return Page().UpdateCount() > nUpdates + 1; }));
    ASSERT_NE(OpenSpectrum(), nullptr);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}

TEST_F(SpectrumWndTest, KeepsItsSizeAndScaleAndFollowsTheFrame)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    pWnd->SetDlgItemText(IDC_S_TOP, "-10");
    pWnd->SetDlgItemText(IDC_S_RANGE, "80");
    EXPECT_EQ(pWnd->m_view.TopDb(), -10.0);
    EXPECT_EQ(pWnd->m_view.RangeDb(), 80.0);
    pWnd->SetDlgItemText(IDC_S_RANGE, "8"); // out of range: the scale stays
    EXPECT_EQ(pWnd->m_view.RangeDb(), 80.0);
    pWnd->SetDlgItemText(IDC_S_RANGE, "80");
    // The flat-top window (one below Blackman-Harris) and the log axis, as a
    // user picks them.
    ASSERT_TRUE(PressKey(&pWnd->m_cbWindow, VK_DOWN));
    EXPECT_EQ(pWnd->Spectrum().GetSettings().window, DbSpectrum::Window::FlatTop);
    ASSERT_TRUE(Click(&pWnd->m_chkLogAxis));
    EXPECT_TRUE(pWnd->m_view.LogAxis());
    ASSERT_TRUE(Click(&pWnd->m_chkWaterfall));
    EXPECT_TRUE(pWnd->m_view.Waterfall());

    // Dragged larger by the window manager: the window and its view follow.
    QWidget* pHost = pWnd->GetHostWidget();
    ASSERT_NE(pHost, nullptr);
    pHost->resize(1000, 560);
    RECT rc;
    pWnd->GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 1000);
    EXPECT_EQ(rc.bottom - rc.top, 560);
    RECT rcView;
    pWnd->m_view.GetClientRect(&rcView);
    RECT rcClient;
    pWnd->GetClientRect(&rcClient);
    EXPECT_EQ(rcView.right, rcClient.right);

    ASSERT_TRUE(RequestClose(pWnd));
    ASSERT_TRUE(WaitFor([&] { return Page().SpectrumWindow() == nullptr; }));
    pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    pWnd->GetWindowRect(&rc);
    EXPECT_EQ(rc.right - rc.left, 1000);
    EXPECT_EQ(rc.bottom - rc.top, 560);
    EXPECT_EQ(pWnd->m_view.TopDb(), -10.0);
    EXPECT_EQ(pWnd->m_view.RangeDb(), 80.0);
    EXPECT_EQ(pWnd->Spectrum().GetSettings().window, DbSpectrum::Window::FlatTop);
    EXPECT_TRUE(pWnd->m_view.LogAxis());
    EXPECT_TRUE(pWnd->m_view.Waterfall());
}

TEST_F(SpectrumWndTest, ExportsTheSpectrumAsCsvAndSaysWhyWhenItCannot)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    const std::string path = m_config + "/spectrum.csv";
    // Nothing heard yet: a message, no file.
    ClearBoxes();
    EXPECT_FALSE(pWnd->ExportTo(false, path.c_str()));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));

    StartTone("3000", "-6");
    ASSERT_TRUE(WaitFor([&] { return pWnd->Redraws() > 8; }, std::chrono::seconds(20)));
    ASSERT_TRUE(pWnd->ExportTo(false, path.c_str()));
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "frequency_hz,dbfs");
    int nLines = 0;
    double dBestHz = 0, dBest = -1e9;
    while (std::getline(in, line)) {
        ++nLines;
        const size_t comma = line.find(',');
        ASSERT_NE(comma, std::string::npos) << line;
        const double dHz = std::stod(line.substr(0, comma));
        const std::string level = line.substr(comma + 1);
        if (level != "-inf" && std::stod(level) > dBest) {
            dBest = std::stod(level);
            dBestHz = dHz;
        }
    }
    EXPECT_EQ(nLines, 8192 / 2 + 1);
    EXPECT_NEAR(dBestHz, 3000.0, 48000.0 / 8192);
    EXPECT_NEAR(dBest, -6.0, 1.0);

    ClearBoxes();
    EXPECT_FALSE(pWnd->ExportTo(true, (m_config + "/no/such/folder/spectrum.png").c_str()));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("无法写入文件"), std::string::npos);
    ASSERT_TRUE(pWnd->ExportTo(true, (m_config + "/spectrum.png").c_str()));
    EXPECT_GT(std::filesystem::file_size(m_config + "/spectrum.png"), 100u);
    ExpectFullDiskKeepsTheOldFile([&](const std::string& p) { return pWnd->ExportTo(true, p.c_str()); },
                                  m_config + "/spectrum.png");
    ExpectFullDiskKeepsTheOldFile([&](const std::string& p) { return pWnd->ExportTo(false, p.c_str()); },
                                  m_config + "/spectrum.csv");
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
}

} // namespace
