// SPDX-License-Identifier: GPL-3.0-or-later
// The tool windows when their buffers stop: the sound server gone or the
// input stalled is said in each window's status line and taken back when
// buffers come again; the response window's sweep stream plays again after
// its server came back; and a sweep too weak names the tone that played
// beside it.
#include "tests/app/MeasureFixture.h"

#include "app/instruments/ResponseWnd.h"
#include "app/instruments/ScopeWnd.h"
#include "app/instruments/SourceWatch.h"
#include "app/instruments/SpectrumWnd.h"
#include "audio/AudioManager.h"

namespace {

using namespace UiDriver;

// A sink that notes what the watch hands on.
struct CountingSink : CBufferSink {
    int buffers = 0;
    int losses = 0;
    void OnInputBuffer(const InputBuffer&) override { ++buffers; }
    void OnInputLost(const CString&) override { ++losses; }
};

} // namespace

// The watch's states as the events come, each change told once, and every
// event handed on to the window.
TEST(SourceWatch, TellsEachChangeOnceAndHandsEverythingOn)
{
    enum class Event { Buffer, Lost, CheckAt };
    struct Step {
        Event event;
        int64_t atMs;       // for CheckAt, ms after Begin
        const char* notice; // told at this step; null: nothing told
    };
    const float samples[4] = {};
    const std::vector<std::vector<Step>> cases = {
        // A second's grace, then a stall; a buffer ends it.
        {{Event::CheckAt, 1000, nullptr},
         {Event::CheckAt, 1001, CSourceWatch::kStalledText},
         {Event::CheckAt, 5000, nullptr},
         {Event::Buffer, 0, ""}},
        // The server lost: said once, not turned into a stall, ended by a buffer.
        {{Event::Lost, 0, CSourceWatch::kServerGoneText},
         {Event::Lost, 0, nullptr},
         {Event::CheckAt, 9000, nullptr},
         {Event::Buffer, 0, ""},
         {Event::Buffer, 0, nullptr}},
        // A stall, then the server lost: the loss is said.
        {{Event::CheckAt, 2000, CSourceWatch::kStalledText}, {Event::Lost, 0, CSourceWatch::kServerGoneText}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        CountingSink window;
        std::vector<std::string> told;
        CSourceWatch watch(&window, [&](const CString& s) { told.emplace_back(s.GetString()); });
        watch.Begin(0);
        int buffers = 0, losses = 0;
        for (size_t i = 0; i < cases[c].size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = cases[c][i];
            const size_t before = told.size();
            if (step.event == Event::Buffer) {
                InputBuffer b;
                b.pFrames = samples;
                b.nFrames = 1;
                b.nRate = 48000;
                watch.OnInputBuffer(b);
                ++buffers;
            } else if (step.event == Event::Lost) {
                watch.OnInputLost(CString(CSourceWatch::kServerGoneText));
                ++losses;
            } else {
                watch.Check(step.atMs);
            }
            if (step.notice == nullptr) {
                EXPECT_EQ(told.size(), before);
            } else {
                ASSERT_EQ(told.size(), before + 1);
                EXPECT_EQ(told.back(), step.notice);
            }
            EXPECT_EQ(window.buffers, buffers);
            EXPECT_EQ(window.losses, losses);
        }
    }
}

namespace {

void SetServerGone(bool gone)
{
    LoopbackFaults f = LoopbackCard::Faults();
    f.serverGone = gone;
    LoopbackCard::SetFaults(f);
}

class ToolWindowNoticeTest : public MeasureTest {
  protected:
    static std::string Text(CWnd* pWnd, UINT nID)
    {
        CString s;
        pWnd->GetDlgItemText(nID, s);
        return s.GetString();
    }
    static bool Says(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }
    CResponseWnd* OpenResponse()
    {
        EXPECT_TRUE(Click(Page().GetDlgItem(IDC_M_RESPONSE)));
        return Page().ResponseWindow();
    }
    bool WaitForResult(CResponseWnd* pWnd, int nAfter)
    {
        return WaitFor([&] { return pWnd->Results() > nAfter && pWnd->GetState() == CResponseWnd::State::Idle; },
                       std::chrono::seconds(20));
    }
};

} // namespace

// The server lost under the three windows: each says so, the scope in place
// of its stale figures; once the server is back and buffers come, it is
// taken back by itself.
TEST_F(ToolWindowNoticeTest, ServerLossIsSaidInEachWindowAndTakenBackWithTheBuffers)
{
    OpenPage();
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SCOPE)));
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SPECTRUM)));
    CScopeWnd* pScope = Page().ScopeWindow();
    CSpectrumWnd* pSpectrum = Page().SpectrumWindow();
    ASSERT_NE(pScope, nullptr);
    ASSERT_NE(pSpectrum, nullptr);
    const std::string title = pSpectrum->Title().GetString();
    ASSERT_TRUE(WaitFor([&] { return pScope->Sweeps() > 2; }));
    const char* gone = CSourceWatch::kServerGoneText;
    EXPECT_FALSE(Says(Text(pScope, IDC_O_MEASURE), gone));

    SetServerGone(true);
    ASSERT_TRUE(WaitFor([&] { return Says(Text(pScope, IDC_O_MEASURE), gone); }, std::chrono::seconds(5)))
        << Text(pScope, IDC_O_MEASURE);
    EXPECT_TRUE(Says(pSpectrum->Title().GetString(), gone));
    EXPECT_TRUE(Says(pSpectrum->Title().GetString(), title.c_str()));
    // Opened while the server is gone, the response window says so beside
    // its own words.
    CResponseWnd* pResponse = OpenResponse();
    ASSERT_NE(pResponse, nullptr);
    PumpMessagesFor(std::chrono::milliseconds(1500));
    EXPECT_TRUE(Says(Text(pScope, IDC_O_MEASURE), gone)); // not taken for a stall
    EXPECT_TRUE(Says(Text(pResponse, IDC_R_STATUS), gone)) << Text(pResponse, IDC_R_STATUS);

    SetServerGone(false);
    ASSERT_TRUE(WaitFor([&] { return !Says(Text(pScope, IDC_O_MEASURE), gone); }, std::chrono::seconds(10)))
        << Text(pScope, IDC_O_MEASURE);
    EXPECT_EQ(pSpectrum->Title().GetString(), title);
    const int nSweeps = pScope->Sweeps();
    EXPECT_TRUE(WaitFor([&] { return pScope->Sweeps() > nSweeps + 2; }));
    EXPECT_FALSE(Says(Text(pResponse, IDC_R_STATUS), gone)) << Text(pResponse, IDC_R_STATUS);
    pResponse->Measure();
    ASSERT_TRUE(WaitForResult(pResponse, 0)) << Text(pResponse, IDC_R_STATUS);
    EXPECT_FALSE(Says(Text(pResponse, IDC_R_STATUS), gone)) << Text(pResponse, IDC_R_STATUS);
}

// The card's clock stopped: after a second without a buffer the scope says
// the input stalled, and stops saying it when buffers come again.
TEST_F(ToolWindowNoticeTest, StalledInputIsSaidAndTakenBack)
{
    OpenPage();
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SCOPE)));
    CScopeWnd* pScope = Page().ScopeWindow();
    ASSERT_NE(pScope, nullptr);
    ASSERT_TRUE(WaitFor([&] { return pScope->Sweeps() > 2; }));
    const char* stalled = CSourceWatch::kStalledText;
    LoopbackCard::SetSpeed(0.0);
    ASSERT_TRUE(WaitFor([&] { return Says(Text(pScope, IDC_O_MEASURE), stalled); }, std::chrono::seconds(5)));
    LoopbackCard::SetSpeed(1.0);
    ASSERT_TRUE(WaitFor([&] { return !Says(Text(pScope, IDC_O_MEASURE), stalled); }, std::chrono::seconds(5)));
}

// The response window's stream stays open between sweeps; its server lost
// and back, the next sweep is heard again instead of failing as too weak.
TEST_F(ToolWindowNoticeTest, SweepAfterTheServerCameBackIsHeard)
{
    OpenPage();
    CResponseWnd* pWnd = OpenResponse();
    ASSERT_NE(pWnd, nullptr);
    ASSERT_TRUE(WaitForResult(pWnd, 0)) << Text(pWnd, IDC_R_STATUS);
    ASSERT_EQ(pWnd->Shown().status, ResponseResult::Status::Ok) << Text(pWnd, IDC_R_STATUS);

    SetServerGone(true);
    ASSERT_TRUE(WaitFor([&] { return Says(Text(pWnd, IDC_R_STATUS), CSourceWatch::kServerGoneText); },
                        std::chrono::seconds(5)));
    SetServerGone(false);
    ASSERT_TRUE(WaitFor([&] { return !Says(Text(pWnd, IDC_R_STATUS), CSourceWatch::kServerGoneText); },
                        std::chrono::seconds(10)));
    PumpMessagesFor(std::chrono::milliseconds(1500)); // the stream opened again
    pWnd->Measure();
    ASSERT_TRUE(WaitForResult(pWnd, 1)) << Text(pWnd, IDC_R_STATUS);
    EXPECT_EQ(pWnd->Shown().status, ResponseResult::Status::Ok) << Text(pWnd, IDC_R_STATUS);
}

// Nothing comes back through the circuit: the sweep is too weak, and the
// window names the tone that played beside it.
TEST_F(ToolWindowNoticeTest, TooWeakNamesTheToneThatPlays)
{
    LoopbackCircuit open;
    open.gain = 0.0;
    LoopbackCard::SetCircuit(open);
    struct Case {
        bool testTone;
        bool panelTone;
        const char* named;    // in the message
        const char* notNamed; // not in it
    };
    const Case cases[] = {
        {true, false, "测试音", "模拟音"},
        {false, true, "模拟音", "测试音"},
        {false, false, "别的声音", "正在播放"},
    };
    OpenPage();
    int nResults = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        if (c.testTone) {
            ASSERT_NO_FATAL_FAILURE(StartTone("1000", "-20"));
        }
        if (c.panelTone) {
            g_pAudioManager->m_nToneFreq = 1000;
            ASSERT_EQ(g_pAudioManager->SetState(AUDIO_PLAY_TONE), 1);
        }
        CResponseWnd* pWnd = OpenResponse();
        ASSERT_NE(pWnd, nullptr);
        if (nResults > 0)
            pWnd->Measure();
        ASSERT_TRUE(WaitForResult(pWnd, nResults)) << Text(pWnd, IDC_R_STATUS);
        nResults = pWnd->Results();
        const std::string status = Text(pWnd, IDC_R_STATUS);
        EXPECT_EQ(pWnd->Shown().status, ResponseResult::Status::TooWeak) << status;
        EXPECT_TRUE(Says(status, c.named)) << status;
        EXPECT_FALSE(Says(status, c.notNamed)) << status;
        if (c.testTone) {
            ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
        }
        if (c.panelTone) {
            ASSERT_EQ(g_pAudioManager->SetState(AUDIO_STOP_PLAY), 1);
        }
    }
}

// The tab's test tone while its server is gone: the button still offers to
// stop it, the line beside it says why it is not heard, and once the server
// is back the tone reads again in the page's frequency read-out.
TEST_F(ToolWindowNoticeTest, TheTabsTestToneSaysTheServerIsGoneAndComesBack)
{
    OpenPage();
    ASSERT_NO_FATAL_FAILURE(StartTone("1234", "-10"));
    auto readsTheTone = [&] { return Says(Text(&Page(), IDC_M_FREQUENCY), "1234.0"); };
    ASSERT_TRUE(WaitFor(readsTheTone, std::chrono::seconds(5))) << Text(&Page(), IDC_M_FREQUENCY);
    const std::string stopText = Text(&Page(), IDC_M_TONE);

    SetServerGone(true);
    ASSERT_TRUE(
        WaitFor([&] { return Says(Text(&Page(), IDC_M_TONE_VOLTS), "声音服务器已断开"); }, std::chrono::seconds(5)))
        << Text(&Page(), IDC_M_TONE_VOLTS);
    EXPECT_EQ(Text(&Page(), IDC_M_TONE), stopText);
    EXPECT_TRUE(Page().m_testTone.IsPlaying());

    SetServerGone(false);
    ASSERT_TRUE(WaitFor([&] { return !Page().m_testTone.IsServerGone(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(WaitFor(readsTheTone, std::chrono::seconds(5))) << Text(&Page(), IDC_M_FREQUENCY);
    EXPECT_TRUE(
        WaitFor([&] { return !Says(Text(&Page(), IDC_M_TONE_VOLTS), "声音服务器已断开"); }, std::chrono::seconds(5)))
        << Text(&Page(), IDC_M_TONE_VOLTS);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
    EXPECT_FALSE(Page().m_testTone.IsPlaying());
}
