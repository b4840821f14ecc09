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
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;

// The format of the buffers the tests hand the window themselves.
WAVEFORMATEX Stereo16At48k()
{
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = 48000;
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = 48000 * 4;
    return wfx;
}

// A captured buffer of those frames, as a source hands it out.
InputBuffer Recorded(const std::vector<float>& frames, const WAVEFORMATEX& wfx)
{
    InputBuffer b;
    b.pFrames = frames.data();
    b.nFrames = static_cast<int>(frames.size() / 2);
    b.nRate = static_cast<int>(wfx.nSamplesPerSec);
    b.nSide = AUDIO_DIR_RECORD;
    return b;
}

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
    EXPECT_EQ(line, "frequency_hz,dbfs,below_floor"); // the first two as they were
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

// A bin the input cannot hold a level in (exact silence, or between the
// harmonics of a tone whose rounding repeats with it) is written as the
// floor, a number, with 1 in the last column; every other bin as its level
// with 0. Never -inf, never a level under the floor.
TEST_F(SpectrumWndTest, CsvWritesBinsUnderTheFloorAsTheFloorMarked)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    const double dFloor = CSpectrumWnd::FloorDbfs();
    EXPECT_NEAR(dFloor, -181.49, 0.01);
    enum class Bin { Level, Floor, Either };
    struct Case {
        const char* name;
        std::function<short(int)> sample; // the left channel, frame by frame
        std::function<Bin(int)> bin;      // what bin k is written as
    };
    const Case cases[] = {
        {"silence", [](int) { return short{0}; }, [](int) { return Bin::Floor; }},
        // 8 samples a period, on bin 1024, its rounding odd like the sine:
        // only its odd harmonics hold anything, over the window's seven
        // terms (6 bins each side, the outer ones faint).
        {"16-bit tone of 6000 Hz",
         [](int f) { return static_cast<short>(std::lround(16384 * std::sin(2 * M_PI * f / 8.0))); },
         [](int k) {
             const int d = std::min(std::abs(k - 1024), std::abs(k - 3072));
             return d <= 4 ? Bin::Level : d <= 6 ? Bin::Either : Bin::Floor;
         }},
        // Rounding that never repeats: noise in every bin, far over the floor.
        {"16-bit tone of 1234.5 Hz",
         [](int f) { return static_cast<short>(std::lround(16384 * std::sin(2 * M_PI * 1234.5 * f / 48000))); },
         [](int) { return Bin::Level; }},
    };
    const WAVEFORMATEX wfx = Stereo16At48k();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default 8192 points from four buffers of the case's own, handed
        // on at once: nothing of the loopback's gets between.
        std::vector<float> buffer(2 * 2048);
        for (int b = 0; b < 4; ++b) {
            for (int f = 0; f < 2048; ++f)
                buffer[static_cast<size_t>(2 * f)] = buffer[static_cast<size_t>(2 * f + 1)] = c.sample(b * 2048 + f);
            pWnd->OnInputBuffer(Recorded(buffer, wfx));
        }
        std::istringstream in(pWnd->SpectrumCsv());
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "frequency_hz,dbfs,below_floor");
        int nLines = 0, nWrong = 0;
        while (std::getline(in, line)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, std::regex("([0-9.]+),(-?[0-9]+\\.[0-9]{3}),([01])"))) << line;
            const double dLevel = std::stod(m[2]);
            ASSERT_GE(dLevel, dFloor - 0.001) << line;
            const bool bFloor = m[3] == "1";
            if (bFloor) {
                EXPECT_NEAR(dLevel, dFloor, 0.001) << line;
            }
            const Bin expected = c.bin(nLines++);
            nWrong += expected != Bin::Either && bFloor != (expected == Bin::Floor);
        }
        EXPECT_EQ(nLines, 4097);
        EXPECT_EQ(nWrong, 0);
    }
}

// The waterfall's rows carry the time of the signal they end at: a buffer
// (2048 frames at 48000 Hz) apart, or two where a picture was skipped, not
// a transform (8192 points) apart, so that its time axis reads seconds; and
// a break in the signal starts them again.
TEST_F(SpectrumWndTest, WaterfallRowsKeepTheSignalsTime)
{
    CSpectrumWnd* pWnd = OpenSpectrum();
    ASSERT_NE(pWnd, nullptr);
    ASSERT_TRUE(Click(&pWnd->m_chkWaterfall));
    ASSERT_TRUE(pWnd->m_view.Waterfall());
    // Without the rows the loopback's buffers made meanwhile.
    pWnd->m_view.SetWaterfall(false);
    pWnd->m_view.SetWaterfall(true);
    const WAVEFORMATEX wfx = Stereo16At48k();
    std::vector<float> buffer(2 * 2048);
    constexpr int kBuffers = 100;
    const auto feed = [&](int b) {
        for (int f = 0; f < 2048; ++f)
            buffer[static_cast<size_t>(2 * f)] =
                static_cast<short>(std::lround(8000 * std::sin(2 * M_PI * 1000.0 * (b * 2048 + f) / 48000)));
        pWnd->OnInputBuffer(Recorded(buffer, wfx));
    };
    for (int b = 0; b < kBuffers; ++b)
        feed(b);
    const CWaterfall& rows = pWnd->m_view.WaterfallRows();
    // 21 pictures a second at most: 9 buffers in 10 make one.
    const double dBuffer = 2048 / 48000.0;
    ASSERT_GE(rows.Rows(), 80);
    EXPECT_LE(rows.Rows(), static_cast<int>(kBuffers * dBuffer * 21) + 1);
    // The oldest row ends at the fifth buffer (the fourth fills the
    // transform, the fifth the pictures' credit) or sooner where the
    // loopback's left samples and credit behind, the newest at the last.
    const double dAge = rows.AgeOf(rows.Rows() - 1);
    EXPECT_GE(dAge, (kBuffers - 6) * dBuffer - 1e-9);
    EXPECT_LE(dAge, (kBuffers - 1) * dBuffer + 1e-9);

    // The source gone and back: the rows from before go with the first
    // picture after, whose time to them the signal no longer tells.
    const int nBefore = rows.Rows();
    pWnd->OnInputLost(CString(kServerGoneText));
    EXPECT_EQ(rows.Rows(), nBefore); // kept while nothing new comes
    // The fourth buffer after fills the transform again, the tenth is the
    // newest.
    for (int b = 0; b < 10; ++b)
        feed(b);
    ASSERT_GE(rows.Rows(), 1);
    EXPECT_LE(rows.Rows(), 7);
    EXPECT_LE(rows.AgeOf(rows.Rows() - 1), 6 * dBuffer + 1e-9);
}

} // namespace
