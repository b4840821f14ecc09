// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response window opened from the "测量" page on the loopback
// card: a low-pass on the left channel measured against the right one and
// checked against the filter's analytic response, a stored reference divided
// out, CSV export, and closing the window while the sweep plays or the
// analysis runs, and the picture export that says what was measured.
#include "tests/app/MeasureFixture.h"

#include "app/instruments/ResponsePicture.h"
#include "app/instruments/ResponseWnd.h"
#include "platform/core/Profile.h"
#include "platform/gdi/PixelSurface.h"

#include <QImage>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace UiDriver;

constexpr double kRate = 48000;
constexpr double kCornerHz = 1000;

// A second-order Butterworth low-pass by the bilinear transform: -3.01 dB at
// its corner.
LoopbackBiquad LowPass()
{
    const double w = 2 * M_PI * kCornerHz / kRate;
    const double alpha = std::sin(w) / (2 * M_SQRT1_2);
    const double a0 = 1 + alpha;
    LoopbackBiquad f;
    f.b0 = (1 - std::cos(w)) / 2 / a0;
    f.b1 = (1 - std::cos(w)) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * std::cos(w) / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

std::complex<double> Analytic(const LoopbackBiquad& f, double hz)
{
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * hz / kRate);
    return (f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1);
}

double WrapDeg(double d)
{
    return std::remainder(d, 360.0);
}

class ResponseWndTest : public MeasureTest {
  protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        // The low-pass on the left only; both channels held back alike, as a
        // card's own latency would.
        LoopbackCircuit circuit;
        circuit.filter[0] = LowPass();
        circuit.delayFrames[0] = 37;
        circuit.delayFrames[1] = 37;
        LoopbackCard::SetCircuit(circuit);
    }
    CResponseWnd* OpenResponse()
    {
        OpenPage();
        EXPECT_TRUE(Click(Page().GetDlgItem(IDC_M_RESPONSE)));
        return Page().ResponseWindow();
    }
    bool WaitForResult(CResponseWnd* pWnd, int nAfter)
    {
        return WaitFor([&] { return pWnd->Results() > nAfter && pWnd->GetState() == CResponseWnd::State::Idle; },
                       std::chrono::seconds(20));
    }
    static std::string Status(CResponseWnd* pWnd)
    {
        CString s;
        pWnd->GetDlgItemText(IDC_R_STATUS, s);
        return s.GetString();
    }
};

TEST_F(ResponseWndTest, MeasuresALowPassAgainstTheRightChannelAndDividesOutAReference)
{
    CResponseWnd* pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(std::string(AccessibleName(pWnd->GetDlgItem(IDC_R_STATUS))), "测量结果");
    // "右声道" as a user picks it while the first sweep plays.
    ASSERT_TRUE(PressKey(&pWnd->m_cbReference, VK_DOWN));
    ASSERT_TRUE(WaitForResult(pWnd, 0)) << Status(pWnd);
    EXPECT_NE(Status(pWnd).find("延迟"), std::string::npos) << Status(pWnd);
    ASSERT_EQ(pWnd->Shown().status, ResponseResult::Status::Ok);

    const LoopbackBiquad f = LowPass();
    const std::vector<ResponsePoint>& points = pWnd->Shown().points;
    ASSERT_EQ(points.size(), SweepResponse::FrequencyPoints(20, 20000).size());
    // The point nearest the corner, and the -3 dB crossing between points.
    size_t nCorner = 0;
    double dCrossHz = 0, dAnalyticCrossHz = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const ResponsePoint& p = points[i];
        if (std::fabs(std::log(p.frequencyHz / kCornerHz)) <
            std::fabs(std::log(points[nCorner].frequencyHz / kCornerHz)))
            nCorner = i;
        if (i > 0 && dCrossHz == 0 && p.magnitudeDb < -3.0103) {
            const ResponsePoint& q = points[i - 1];
            dCrossHz = q.frequencyHz * std::pow(p.frequencyHz / q.frequencyHz,
                                                (q.magnitudeDb + 3.0103) / (q.magnitudeDb - p.magnitudeDb));
        }
    }
    const ResponsePoint& c = points[nCorner];
    const std::complex<double> h = Analytic(f, c.frequencyHz);
    EXPECT_NEAR(c.magnitudeDb, 20 * std::log10(std::abs(h)), 0.1);
    EXPECT_NEAR(WrapDeg(c.phaseDeg - std::arg(h) * 180 / M_PI), 0.0, 1.0);
    // The analytic crossing by bisection.
    double lo = 500, hi = 2000;
    for (int i = 0; i < 60; ++i) {
        const double mid = std::sqrt(lo * hi);
        (20 * std::log10(std::abs(Analytic(f, mid))) > -3.0103 ? lo : hi) = mid;
    }
    dAnalyticCrossHz = lo;
    EXPECT_NEAR(dCrossHz / dAnalyticCrossHz, 1.0, 0.01) << dCrossHz << " vs " << dAnalyticCrossHz;

    // Stored as the reference: this result and the next read flat.
    int n = pWnd->Results();
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_R_SET_REFERENCE)));
    EXPECT_TRUE(pWnd->ReferenceActive());
    // Kept in the settings for this rate and way of referencing, a point
    // each.
    const std::string stored = GetProfileString("response", "reference_right_48000", "").Str();
    EXPECT_TRUE(GetProfileString("response", "reference_48000", "").IsEmpty());
    EXPECT_EQ(static_cast<size_t>(std::count(stored.begin(), stored.end(), ';')), points.size());
    EXPECT_EQ(stored.rfind("20 ", 0), 0u) << stored.substr(0, 40);
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_R_MEASURE)));
    ASSERT_TRUE(WaitForResult(pWnd, n + 1)) << Status(pWnd);
    EXPECT_NE(Status(pWnd).find("已除去参考"), std::string::npos) << Status(pWnd);
    for (const ResponsePoint& p : pWnd->Shown().points) {
        if (p.frequencyHz > 10000)
            break;
        ASSERT_NEAR(p.magnitudeDb, 0.0, 0.1) << p.frequencyHz;
        ASSERT_NEAR(p.phaseDeg, 0.0, 1.0) << p.frequencyHz;
    }

    // CSV of what is shown: the command line's header, a row per point.
    const std::string path = m_config + "/response.csv";
    ASSERT_TRUE(pWnd->ExportTo(false, path.c_str()));
    std::ifstream in(path);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "frequency_hz,magnitude_db,phase_deg,h2_db,h3_db");
    size_t nRows = 0;
    while (std::getline(in, line))
        ++nRows;
    EXPECT_EQ(nRows, points.size());

    // Closed and opened again: the last result shows at once, the reference
    // read back from the settings divided out of it.
    n = pWnd->Results();
    ASSERT_TRUE(RequestClose(pWnd));
    ASSERT_TRUE(WaitFor([&] { return Page().ResponseWindow() == nullptr; }));
    pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    EXPECT_EQ(pWnd->m_cbReference.GetCurSel(), 1);
    EXPECT_TRUE(pWnd->ReferenceActive());
    EXPECT_NEAR(pWnd->Shown().points[nCorner].magnitudeDb, 0.0, 0.1);
    ASSERT_TRUE(WaitForResult(pWnd, n + 1)) << Status(pWnd);

    // The reference belongs to its way of referencing: measured against the
    // sweep, the same recording is the filter's own response again.
    n = pWnd->Results();
    ASSERT_TRUE(PressKey(&pWnd->m_cbReference, VK_UP));
    ASSERT_TRUE(WaitForResult(pWnd, n)) << Status(pWnd);
    EXPECT_FALSE(pWnd->ReferenceActive());
    EXPECT_NEAR(pWnd->Shown().points[nCorner].magnitudeDb, 20 * std::log10(std::abs(h)), 0.1);
    n = pWnd->Results();
    ASSERT_TRUE(PressKey(&pWnd->m_cbReference, VK_DOWN));
    ASSERT_TRUE(WaitForResult(pWnd, n)) << Status(pWnd);
    EXPECT_TRUE(pWnd->ReferenceActive());

    // Cleared: the filter's own response again.
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_R_CLEAR_REFERENCE)));
    EXPECT_FALSE(pWnd->ReferenceActive());
    EXPECT_NEAR(pWnd->Shown().points[nCorner].magnitudeDb, 20 * std::log10(std::abs(h)), 0.1);
    EXPECT_TRUE(GetProfileString("response", "reference_right_48000", "").IsEmpty());

    // Another smoothing analyses the recording held anew, without a sweep;
    // the filter's smooth curve reads much the same under 1/3 octave.
    const int nOutputs = LoopbackCard::OpenOutputs();
    n = pWnd->Results();
    ASSERT_TRUE(PressKey(&pWnd->m_cbSmoothing, VK_DOWN));
    EXPECT_EQ(pWnd->GetState(), CResponseWnd::State::Analysing);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs);
    ASSERT_TRUE(WaitForResult(pWnd, n)) << Status(pWnd);
    EXPECT_NEAR(pWnd->Shown().points[nCorner].magnitudeDb, 20 * std::log10(std::abs(h)), 0.3);
}

// The time a text chunk gives in ISO 8601 with its offset; 0 when it does
// not read as one.
std::time_t IsoTime(const std::string& text)
{
    std::tm tm{};
    const char* pEnd = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S%z", &tm);
    if (pEnd == nullptr || *pEnd != '\0')
        return 0;
    return timegm(&tm) - tm.tm_gmtoff;
}

// Where the text-coloured pixels of a picture's caption strip (below its
// plot and the rule under it) lie.
struct Ink {
    int pixels = 0;
    int top = 1 << 30, bottom = -1, right = -1;
};
Ink StripInk(const QImage& rgb, int nPlotHeight)
{
    Ink ink;
    for (int y = nPlotHeight + 1; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(rgb.pixel(x, y)) > 128) {
                ++ink.pixels;
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.right = std::max(ink.right, x);
            }
    return ink;
}

// A picture saved on its own says what was measured: under the plot a
// caption strip with the read-out's figures, the sweep's level and the time;
// the same in the PNG's text chunks, for programs.
TEST_F(ResponseWndTest, ThePictureSaysWhatWasMeasured)
{
    const std::string path = m_config + "/response.png";
    const std::time_t tBefore = std::time(nullptr);
    CResponseWnd* pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    // Before a result there is nothing to say: a box, and no file.
    ClearBoxes();
    EXPECT_FALSE(pWnd->ExportTo(true, path.c_str()));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("请先测量"), std::string::npos) << BoxTexts()[0];
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(WaitForResult(pWnd, 0)) << Status(pWnd);
    // Measured again at another level, which the picture must name.
    const int n = pWnd->Results();
    ASSERT_TRUE(TypeText(pWnd->GetDlgItem(IDC_R_LEVEL), "-18.5"));
    ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_R_MEASURE)));
    ASSERT_TRUE(WaitForResult(pWnd, n)) << Status(pWnd);
    ASSERT_EQ(pWnd->Shown().status, ResponseResult::Status::Ok) << Status(pWnd);
    const std::time_t tAfter = std::time(nullptr);
    ASSERT_TRUE(pWnd->ExportTo(true, path.c_str()));

    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(path), "PNG"));
    const std::string status = Status(pWnd);
    const auto text = [&](const char* pszKey) { return picture.text(pszKey).toStdString(); };
    // The figures as the read-out shows them.
    const std::string latency = text("Latency ms");
    ASSERT_FALSE(latency.empty());
    EXPECT_NEAR(std::stod(latency), pWnd->Shown().latencyMs, 0.0005);
    EXPECT_NE(status.find("延迟 " + latency + " ms"), std::string::npos) << latency << " / " << status;
    EXPECT_NEAR(std::stod(text("Latency samples")), pWnd->Shown().latencySamples, 0.005);
    const std::string snr = text("SNR dB");
    ASSERT_FALSE(snr.empty());
    EXPECT_NE(status.find("信噪比 " + (snr == "inf" ? std::string("∞") : snr + " dB")), std::string::npos)
        << snr << " / " << status;
    EXPECT_EQ(text("Sample rate Hz"), "48000");
    EXPECT_EQ(text("Sweep level dBFS"), "-18.5");
    const std::time_t tMeasured = IsoTime(text("Measured at"));
    EXPECT_GE(tMeasured, tBefore) << text("Measured at");
    EXPECT_LE(tMeasured, tAfter) << text("Measured at");
    const std::string description = text("Description");
    EXPECT_NE(description.find(status.substr(0, status.find('\n'))), std::string::npos) << description;
    EXPECT_NE(description.find("扫频电平 -18.5 dBFS"), std::string::npos) << description;

    // The plot as the window draws it, the caption strip under it in the
    // read-out's text colour, a line of text and more.
    RECT rc{};
    pWnd->m_view.GetClientRect(&rc);
    ASSERT_EQ(picture.width(), rc.right);
    ASSERT_GT(picture.height(), rc.bottom);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int nDiffer = 0;
    for (int y = 0; y < rc.bottom; ++y)
        for (int x = 0; x < rc.right; ++x)
            nDiffer +=
                (rgb.pixel(x, y) & 0xFFFFFF) != CPixelSurface::FromColorRef(pWnd->m_view.m_dcLayer.GetPixel(x, y));
    EXPECT_EQ(nDiffer, 0);
    const Ink wide = StripInk(rgb, rc.bottom);
    EXPECT_GT(wide.pixels, 200);
    // Two lines at least: the read-out's and the level's with the time.
    EXPECT_GT(wide.bottom - wide.top, 12);

    // A read-out wider than the picture (a large font, a long remark)
    // breaks between its figures onto more lines rather than running off
    // the picture's edge.
    CResponsePicture::Facts facts{"", pWnd->Shown(), 48000, -18.5, std::chrono::system_clock::now()};
    for (int i = 0; i < 16; ++i)
        facts.readout += CString(i > 0 ? "　" : "") + "信噪比 81.4 dB";
    std::string png;
    ASSERT_TRUE(CResponsePicture::Render(pWnd->m_view, facts, &png));
    QImage longer;
    ASSERT_TRUE(longer.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    ASSERT_EQ(longer.width(), rc.right);
    const Ink broken = StripInk(longer.convertToFormat(QImage::Format_RGB32), rc.bottom);
    EXPECT_LT(broken.right, rc.right - 2);
    EXPECT_GT(broken.bottom - broken.top, wide.bottom - wide.top + 8);
}

TEST_F(ResponseWndTest, ClosingWhileTheSweepPlaysOrTheAnalysisRunsEndsCleanly)
{
    const int nOutputs = LoopbackCard::OpenOutputs();
    CResponseWnd* pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    // Well into the sweep: its stream open and buffers played.
    ASSERT_TRUE(WaitFor([&] { return pWnd->GetState() == CResponseWnd::State::Sweeping; }));
    EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs + 1);
    const int nResets = LoopbackCard::OutputResets();
    PumpMessagesFor(std::chrono::milliseconds(500));
    ASSERT_EQ(pWnd->GetState(), CResponseWnd::State::Sweeping);
    ASSERT_TRUE(RequestClose(pWnd));
    ASSERT_TRUE(WaitFor([&] { return Page().ResponseWindow() == nullptr; }));
    EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs);
    EXPECT_GT(LoopbackCard::OutputResets(), nResets);
    EXPECT_EQ(pWnd->GetState(), CResponseWnd::State::Idle);
    EXPECT_EQ(pWnd->Results(), 0);

    // Opened again it measures afresh; closed as soon as the analysis runs,
    // its result never shows.
    pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    ASSERT_TRUE(WaitFor([&] { return pWnd->GetState() == CResponseWnd::State::Analysing; }, std::chrono::seconds(20)));
    ASSERT_TRUE(RequestClose(pWnd));
    ASSERT_TRUE(WaitFor([&] { return Page().ResponseWindow() == nullptr; }));
    PumpMessagesFor(std::chrono::milliseconds(500));
    EXPECT_EQ(pWnd->Results(), 0);
    EXPECT_FALSE(pWnd->HasResult());
}

TEST_F(ResponseWndTest, GivesUpWhenTheRecordingStopsAndSaysSo)
{
    const int nOutputs = LoopbackCard::OpenOutputs();
    CResponseWnd* pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    // No more buffers reach the page: the sweep can never be recorded.
    g_pAudioManager->SetState(AUDIO_STOP_RECORD);
    ASSERT_TRUE(WaitFor([&] { return Status(pWnd).find("超时") != std::string::npos; }, std::chrono::seconds(15)))
        << Status(pWnd);
    EXPECT_EQ(pWnd->GetState(), CResponseWnd::State::Idle);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), nOutputs);
    EXPECT_EQ(pWnd->Results(), 0);
}

// Measured five times over in one window, the latency between output and
// input repeats to a sample, though each stream's start falls anywhere in
// the capture's buffers: the sweep's stream stays open between the runs.
TEST_F(ResponseWndTest, LatencyRepeatsOverFiveRuns)
{
    CResponseWnd* pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    std::vector<double> latencies;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            // Somewhere else in the capture's buffer each time.
            PumpMessagesFor(std::chrono::milliseconds(7 * i));
            ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_R_MEASURE)));
        }
        ASSERT_TRUE(WaitForResult(pWnd, i)) << Status(pWnd);
        ASSERT_EQ(pWnd->Shown().status, ResponseResult::Status::Ok);
        latencies.push_back(pWnd->Shown().latencySamples);
    }
    const auto [lo, hi] = std::minmax_element(latencies.begin(), latencies.end());
    EXPECT_LE(*hi - *lo, 1.0) << ::testing::PrintToString(latencies);
    // No longer than the card's own delay and the queued buffers.
    EXPECT_GT(*lo, 36.0);
}

// Capture started again while the sweep is recorded leaves a hole in the
// recording: the sweep is given up and said so, not analysed as if whole.
TEST_F(ResponseWndTest, CaptureStartedAgainDuringTheSweepGivesItUp)
{
    CResponseWnd* pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    ASSERT_TRUE(WaitFor([&] { return pWnd->GetState() == CResponseWnd::State::Sweeping; }));
    PumpMessagesFor(std::chrono::milliseconds(500));
    ASSERT_EQ(pWnd->GetState(), CResponseWnd::State::Sweeping);
    ASSERT_EQ(g_pAudioManager->SetState(AUDIO_STOP_RECORD), 1);
    ASSERT_EQ(g_pAudioManager->SetState(AUDIO_RECORD), 1);
    ASSERT_TRUE(WaitFor([&] { return Status(pWnd).find("录音中断了") != std::string::npos; })) << Status(pWnd);
    EXPECT_EQ(pWnd->GetState(), CResponseWnd::State::Idle);
    PumpMessagesFor(std::chrono::milliseconds(3000));
    EXPECT_EQ(pWnd->Results(), 0);
}

// The user-interface thread busy for longer than the captured buffers it
// holds while the sweep is recorded: a buffer goes unannounced, and the sweep
// is measured again by itself instead of being analysed with a hole.
TEST_F(ResponseWndTest, ABufferMissedWhileBusyMeasuresAgain)
{
    CResponseWnd* pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    ASSERT_TRUE(WaitFor([&] { return pWnd->GetState() == CResponseWnd::State::Sweeping; }));
    PumpMessagesFor(std::chrono::milliseconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(WaitForResult(pWnd, 0)) << Status(pWnd);
    EXPECT_EQ(pWnd->Shown().status, ResponseResult::Status::Ok) << Status(pWnd);
    EXPECT_EQ(pWnd->Results(), 1);
}

} // namespace
