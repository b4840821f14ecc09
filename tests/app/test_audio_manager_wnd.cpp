// SPDX-License-Identifier: GPL-3.0-or-later
// The audio manager window: layout of the views, which buffers are drawn,
// rescaling of the spectrum view, the toolbar's commands and the notice when
// the sound server goes away.
#include "tests/app/AppFixture.h"

#include "platform/wnd/testing/UiDriver.h"
#include "res/ProgramResources.h"
#include "views/AudioManagerWnd.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT kAudioServerMessage = 1257;

class AudioManagerWndTest : public AppTest {
  protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterProgramResources();
        m_pHost = std::make_unique<CWnd>();
        ASSERT_TRUE(m_pHost->CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 700, 450, nullptr, 0));
        m_pWnd = std::make_unique<CAudioManagerWnd>();
        RECT rc{0, 0, 700, 450};
        ASSERT_TRUE(m_pWnd->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, m_pHost.get(), 101));
        ASSERT_TRUE(m_pWnd->CreateContents(&rc));
        ASSERT_NE(g_pAudioManager, nullptr);
    }
    void TearDown() override
    {
        m_pWnd.reset();
        m_pHost.reset();
        AppTest::TearDown();
    }

    // Capture stopped and its announcements drained, so that only the
    // test's own buffers arrive.
    void QuietCapture()
    {
        g_pAudioManager->SetState(AUDIO_STOP_RECORD);
        PumpMessagesFor(std::chrono::milliseconds(20));
    }

    // A buffer whose largest sample is peak; the waveform view's read-out
    // names it when the buffer is drawn.
    static std::vector<short> BufferWithPeak(int peak)
    {
        std::vector<short> b(AUDIO_BUFFER_BYTES / 2, 0);
        for (size_t i = 0; i < b.size(); i += 2)
            b[i] = static_cast<short>((i / 2) % 7 == 0 ? peak : peak / 2);
        return b;
    }
    std::string Readout() const { return std::string(m_pWnd->m_waveShow.m_wndCaption.m_strReadout); }
    static std::string PeakText(int peak) { return "最大值为：" + std::to_string(peak) + "    "; }

    RECT ChildRect(CWnd& child) const
    {
        RECT rc;
        child.GetWindowRect(&rc);
        m_pWnd->ScreenToClient(&rc);
        return rc;
    }

    std::unique_ptr<CWnd> m_pHost;
    std::unique_ptr<CAudioManagerWnd> m_pWnd;
};

TEST_F(AudioManagerWndTest, ViewsAreLaidOutInTheGivenRectangle)
{
    // Waveform view (47, 6, 653, 150) and spectrum view (47, 155, 653, 416);
    // each view window reaches five rows further down, over its strips.
    const RECT wave = ChildRect(m_pWnd->m_waveShow);
    const RECT spectrum = ChildRect(m_pWnd->m_reflect);
    EXPECT_EQ(wave.left, 47);
    EXPECT_EQ(wave.top, 6);
    EXPECT_EQ(wave.right, 653);
    EXPECT_EQ(wave.bottom, 150 + 5);
    EXPECT_EQ(spectrum.left, 47);
    EXPECT_EQ(spectrum.top, 155);
    EXPECT_EQ(spectrum.right, 653);
    EXPECT_EQ(spectrum.bottom, 416 + 5);
    // The spectrum view starts on the capture side's 48000 Hz.
    EXPECT_FLOAT_EQ(m_pWnd->m_reflect.m_wndTimeLine.m_fTickValue, 240.0f);
}

TEST_F(AudioManagerWndTest, OneCapturedBufferInFourIsDrawnAndTheCountSurvivesDisplaySwitches)
{
    QuietCapture();
    g_nRecordDataCount = 0;
    auto post = [&](int peak) {
        auto b = BufferWithPeak(peak);
        m_pWnd->SendMessage(WM_RECORD_DATA, reinterpret_cast<WPARAM>(b.data()), AUDIO_BUFFER_BYTES);
        return Readout();
    };
    // Buffers 1 to 9: the 1st, 5th and 9th are drawn.
    std::vector<int> drawn;
    for (int i = 1; i <= 9; ++i)
        if (post(100 * i) == PeakText(100 * i))
            drawn.push_back(i);
    EXPECT_EQ(drawn, (std::vector<int>{1, 5, 9}));
    EXPECT_EQ(g_nRecordDataCount, 9);

    // Two more counted (10, 11), then the playback side is shown: captured
    // buffers are neither drawn nor counted, played ones are all drawn.
    post(1000);
    post(1100);
    g_pAudioManager->m_nShowSource = AUDIO_DIR_PLAY;
    EXPECT_NE(post(1200), PeakText(1200));
    EXPECT_EQ(g_nRecordDataCount, 11);
    for (int peak : {1300, 1400}) {
        auto b = BufferWithPeak(peak);
        EXPECT_EQ(m_pWnd->SendMessage(WM_PLAY_DATA, reinterpret_cast<WPARAM>(b.data()), AUDIO_BUFFER_BYTES), 1);
        EXPECT_EQ(Readout(), PeakText(peak));
    }

    // Back on capture the count goes on: the 12th is not drawn, the 13th is.
    g_pAudioManager->m_nShowSource = AUDIO_DIR_RECORD;
    EXPECT_NE(post(1500), PeakText(1500));
    EXPECT_EQ(post(1600), PeakText(1600));
    // A played buffer is answered but not drawn while capture is shown.
    auto b = BufferWithPeak(1700);
    EXPECT_EQ(m_pWnd->SendMessage(WM_PLAY_DATA, reinterpret_cast<WPARAM>(b.data()), AUDIO_BUFFER_BYTES), 1);
    EXPECT_EQ(Readout(), PeakText(1600));
}

TEST_F(AudioManagerWndTest, FormatMessagesRescaleTheSpectrumViewOnlyForTheShownSide)
{
    const float& tick = m_pWnd->m_reflect.m_wndTimeLine.m_fTickValue;
    struct Case {
        int showSource;
        WPARAM dir;
        LPARAM mode;
        float expected;
    };
    // The playback side runs in mode 5 (8000 Hz), capture in mode 0 (48000 Hz).
    // The playback side runs in mode 5 (8000 Hz), capture in mode 0 (48000 Hz);
    // each message that must change nothing comes when it would show.
    const Case cases[] = {
        {AUDIO_DIR_PLAY, AUDIO_DIR_PLAY, 5, 40.0f},      // shown side changed
        {AUDIO_DIR_PLAY, AUDIO_DIR_RECORD, 0, 40.0f},    // other side: nothing
        {AUDIO_DIR_PLAY, AUDIO_DIR_BOTH, 0, 40.0f},      // both: nothing
        {AUDIO_DIR_RECORD, AUDIO_DIR_RECORD, 0, 240.0f}, // shown side changed
        {AUDIO_DIR_RECORD, AUDIO_DIR_PLAY, 5, 240.0f},   // other side: nothing
        {AUDIO_DIR_RECORD, AUDIO_DIR_BOTH, 0, 240.0f},   // both: nothing
    };
    g_pAudioManager->SetFormat(AUDIO_DIR_PLAY, 5);
    for (const Case& c : cases) {
        g_pAudioManager->m_nShowSource = c.showSource;
        EXPECT_EQ(m_pWnd->SendMessage(WM_AUDIO_FORMAT, c.dir, c.mode), 1);
        EXPECT_FLOAT_EQ(tick, c.expected)
            << "source " << c.showSource << ", message (" << c.dir << ", " << c.mode << ")";
    }
}

TEST_F(AudioManagerWndTest, LostSoundServerIsSaidInTheCaptionAndTheViewsGoBlank)
{
    QuietCapture();
    g_nRecordDataCount = 0;
    auto b = BufferWithPeak(9000);
    m_pWnd->SendMessage(WM_RECORD_DATA, reinterpret_cast<WPARAM>(b.data()), AUDIO_BUFFER_BYTES);
    ASSERT_EQ(Readout(), PeakText(9000));
    CWaveShow& wave = m_pWnd->m_waveShow;
    CReflect& spectrum = m_pWnd->m_reflect;
    ASSERT_FALSE(spectrum.m_wndCaption.m_strReadout.IsEmpty());
    const COLORREF trace = RGB(75, 230, 20);
    auto tracePixels = [&](CWaveShow& v) {
        int n = 0;
        const int rows = v.m_rcPlot.bottom - v.m_rcPlot.top - 4;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < v.m_nPlotWidth; ++x)
                n += v.m_dcTrace.GetPixel(x, y) == trace;
        return n;
    };
    ASSERT_GT(tracePixels(wave), 0);
    ASSERT_GT(tracePixels(spectrum), 0);

    EXPECT_EQ(m_pWnd->SendMessage(kAudioServerMessage, 0, 0), 1);
    EXPECT_EQ(Readout(), "声音服务器已断开，正在重新连接…");
    EXPECT_TRUE(spectrum.m_wndCaption.m_strReadout.IsEmpty());
    EXPECT_EQ(tracePixels(wave), 0);
    EXPECT_EQ(tracePixels(spectrum), 0);
    EXPECT_TRUE(BoxTexts().empty());
    // An old buffer still in the queue does not cover the notice.
    for (int i = 0; i < 4; ++i)
        m_pWnd->SendMessage(WM_RECORD_DATA, reinterpret_cast<WPARAM>(b.data()), AUDIO_BUFFER_BYTES);
    EXPECT_EQ(Readout(), "声音服务器已断开，正在重新连接…");

    EXPECT_EQ(m_pWnd->SendMessage(kAudioServerMessage, 1, 0), 1);
    EXPECT_TRUE(m_pWnd->m_waveShow.m_wndCaption.m_strReadout.IsEmpty());
    g_nRecordDataCount = 0;
    m_pWnd->SendMessage(WM_RECORD_DATA, reinterpret_cast<WPARAM>(b.data()), AUDIO_BUFFER_BYTES);
    EXPECT_EQ(Readout(), PeakText(9000));
}

// A stalled server: the caption says the picture is not live, and the notice
// goes when buffers come again, unless a buffer drawn meanwhile replaced it.
TEST_F(AudioManagerWndTest, StalledSoundServerIsSaidInTheCaptionUntilBuffersComeAgain)
{
    const std::string stalled = "声音服务器没有送来声音，画面停在最后收到的一段…";
    QuietCapture();
    g_nRecordDataCount = 0;
    auto b = BufferWithPeak(9000);
    m_pWnd->SendMessage(WM_RECORD_DATA, reinterpret_cast<WPARAM>(b.data()), AUDIO_BUFFER_BYTES);
    ASSERT_EQ(Readout(), PeakText(9000));

    EXPECT_EQ(m_pWnd->SendMessage(kAudioServerMessage, 2, 0), 1);
    EXPECT_EQ(Readout(), stalled);
    EXPECT_FALSE(m_pWnd->m_reflect.m_wndCaption.m_strReadout.IsEmpty()); // the last picture stays
    EXPECT_EQ(m_pWnd->SendMessage(kAudioServerMessage, 1, 0), 1);
    EXPECT_TRUE(m_pWnd->m_waveShow.m_wndCaption.m_strReadout.IsEmpty());

    EXPECT_EQ(m_pWnd->SendMessage(kAudioServerMessage, 2, 0), 1);
    g_nRecordDataCount = 0;
    m_pWnd->SendMessage(WM_RECORD_DATA, reinterpret_cast<WPARAM>(b.data()), AUDIO_BUFFER_BYTES);
    EXPECT_EQ(m_pWnd->SendMessage(kAudioServerMessage, 1, 0), 1);
    EXPECT_EQ(Readout(), PeakText(9000));
}

TEST_F(AudioManagerWndTest, GoingWithItsParentWhileTheTonePlaysAndIsRecordedStopsEverything)
{
    CAudioManager* pManager = g_pAudioManager;
    pManager->m_nShowSource = AUDIO_DIR_PLAY;
    pManager->m_nToneFreq = 1000;
    pManager->SetState(AUDIO_RECORD_TEMP);
    ASSERT_TRUE(pManager->SetState(AUDIO_PLAY_TONE));
    // Played buffers are being drawn and captured ones written.
    ASSERT_TRUE(
        WaitFor([&] { return Readout().rfind("最大值为：", 0) == 0 && ScratchSize() >= 4 * AUDIO_BUFFER_BYTES; }));

    const auto recorded = ScratchSize();
    const auto start = std::chrono::steady_clock::now();
    m_pHost->DestroyWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(g_pAudioManager, nullptr);
    EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    // Announcements still queued find no window and harm nothing.
    PumpMessagesFor(std::chrono::milliseconds(100));
    EXPECT_GE(ScratchSize(), recorded);
    EXPECT_EQ(ScratchSize() % AUDIO_BUFFER_BYTES, 0u);
}

TEST_F(AudioManagerWndTest, ToolbarPlaysStopsAndRecordsTheScratchFile)
{
    CToolBar& bar = m_pWnd->m_toolBar;
    ASSERT_EQ(bar.GetCount(), 6);
    EXPECT_EQ(bar.GetButtonStyle(2) & TBBS_SEPARATOR, TBBS_SEPARATOR);
    EXPECT_EQ(bar.GetButtonStyle(3) & TBBS_SEPARATOR, TBBS_SEPARATOR);
    EXPECT_EQ(bar.GetButtonStyle(4) & TBBS_SEPARATOR, TBBS_SEPARATOR);
    auto recordLooksPressed = [&] { return (bar.GetButtonStyle(5) & TBBS_CHECKED) != 0; };
    CAudioManager* pManager = g_pAudioManager;

    // Record: the scratch file is emptied and written; the button stays down.
    ASSERT_TRUE(UiDriver::ClickToolbarButton(&bar, 5));
    EXPECT_TRUE(pManager->IsState(AUDIO_RECORD_TEMP));
    EXPECT_TRUE(recordLooksPressed());
    ASSERT_TRUE(WaitFor([&] { return ScratchSize() >= 4 * AUDIO_BUFFER_BYTES; }));
    ASSERT_TRUE(UiDriver::ClickToolbarButton(&bar, 5));
    EXPECT_FALSE(pManager->IsState(AUDIO_RECORD_TEMP));
    EXPECT_FALSE(recordLooksPressed());
    const auto recorded = ScratchSize();
    PumpMessagesFor(std::chrono::milliseconds(100));
    EXPECT_EQ(ScratchSize(), recorded);

    // Play twice: the recording plays from its start, then stops.
    ASSERT_TRUE(UiDriver::ClickToolbarButton(&bar, 0));
    EXPECT_EQ(pManager->m_dwState.load() & 0xF, 0x1u);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 1);
    ASSERT_TRUE(UiDriver::ClickToolbarButton(&bar, 0));
    EXPECT_EQ(pManager->m_dwState.load() & 0xF, 0x0u);
    EXPECT_TRUE(WaitFor([] { return LoopbackCard::OpenOutputs() == 0; }));

    // Stop ends whatever plays, here the tone.
    pManager->m_nToneFreq = 1000;
    pManager->SetState(AUDIO_PLAY_TONE);
    ASSERT_EQ(LoopbackCard::OpenOutputs(), 1);
    ASSERT_TRUE(UiDriver::ClickToolbarButton(&bar, 1));
    EXPECT_TRUE(pManager->IsState(AUDIO_STOP_PLAY));
    EXPECT_TRUE(WaitFor([] { return LoopbackCard::OpenOutputs() == 0; }));
    // Capture ran all along.
    EXPECT_TRUE(pManager->IsState(AUDIO_RECORD));
    EXPECT_EQ(UiDriver::ToolTip(&bar, 5), "录音");
}

// A full disk under "temp.wav": recording stops at the first write, and the
// record button comes up with it; a click then starts recording again, as
// the button says.
TEST_F(AudioManagerWndTest, RecordButtonFollowsRecordingStoppedByAFullDisk)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    // The window again, over a scratch file on a full disk.
    m_pWnd.reset();
    std::filesystem::remove("temp.wav");
    std::filesystem::create_symlink("/dev/full", "temp.wav");
    m_pWnd = std::make_unique<CAudioManagerWnd>();
    RECT rc{0, 0, 700, 450};
    ASSERT_TRUE(m_pWnd->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, m_pHost.get(), 101));
    ASSERT_TRUE(m_pWnd->CreateContents(&rc));
    CToolBar& bar = m_pWnd->m_toolBar;
    auto recordLooksPressed = [&] { return (bar.GetButtonStyle(5) & TBBS_CHECKED) != 0; };

    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        ASSERT_TRUE(UiDriver::ClickToolbarButton(&bar, 5));
        ASSERT_TRUE(WaitFor([] { return !g_pAudioManager->IsState(AUDIO_RECORD_TEMP); }));
        EXPECT_TRUE(WaitFor([&] { return !recordLooksPressed(); }, std::chrono::seconds(2)));
    }
    // Each failed recording was told once: both told (on a busy machine the
    // second notice may still be on its way), and no more after a while.
    EXPECT_TRUE(WaitFor([&] { return BoxTexts().size() >= 2; }, std::chrono::seconds(2)));
    PumpMessagesFor(std::chrono::milliseconds(100));
    EXPECT_EQ(BoxTexts().size(), 2u);
}

// A user of the buffers that notes each buffer (by its first sample and
// side) and each loss under its name, and does something from inside its
// next call when asked to.
struct NotingSink : CBufferSink {
    NotingSink(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void OnInputBuffer(const InputBuffer& b) override
    {
        m_log.push_back(m_name + ":" + std::to_string(static_cast<int>(b.pFrames[0])) +
                        (b.nSide == AUDIO_DIR_PLAY ? "p" : "r"));
        Act();
    }
    void OnInputLost(const CString&) override
    {
        m_log.push_back(m_name + ":lost");
        Act();
    }
    void Act()
    {
        if (std::function<void()> f = std::move(m_next)) {
            m_next = nullptr;
            f();
        }
    }
    std::string m_name;
    std::vector<std::string>& m_log;
    std::function<void()> m_next; // run once, from inside the next call
};

TEST_F(AudioManagerWndTest, EverySinkGetsTheShownSideAndTheLossInTheOrderItJoined)
{
    QuietCapture();
    std::vector<std::string> log;
    NotingSink a("a", log), b("b", log);
    m_pWnd->AddBufferSink(&a);
    m_pWnd->AddBufferSink(&b);
    m_pWnd->AddBufferSink(&a); // once is enough
    EXPECT_EQ(m_pWnd->BufferSinkCount(), 2);
    auto send = [&](UINT nMsg, int peak) {
        auto buf = BufferWithPeak(peak);
        m_pWnd->SendMessage(nMsg, reinterpret_cast<WPARAM>(buf.data()), AUDIO_BUFFER_BYTES);
    };
    // Every captured buffer, drawn or not; a played one only while shown.
    send(WM_RECORD_DATA, 100);
    send(WM_RECORD_DATA, 200);
    send(WM_PLAY_DATA, 300);
    g_pAudioManager->m_nShowSource = AUDIO_DIR_PLAY;
    send(WM_PLAY_DATA, 400);
    send(WM_RECORD_DATA, 500);
    g_pAudioManager->m_nShowSource = AUDIO_DIR_RECORD;
    // The loss reaches each; what is still queued from before it, none.
    m_pWnd->SendMessage(kAudioServerMessage, 0, 0);
    send(WM_RECORD_DATA, 600);
    m_pWnd->SendMessage(kAudioServerMessage, 1, 0);
    // One that left gets nothing more.
    m_pWnd->RemoveBufferSink(&a);
    m_pWnd->RemoveBufferSink(&a);
    send(WM_RECORD_DATA, 700);
    EXPECT_EQ(log, (std::vector<std::string>{"a:100r", "b:100r", "a:200r", "b:200r", "a:400p", "b:400p", "a:lost",
                                             "b:lost", "b:700r"}));
    m_pWnd->RemoveBufferSink(&b);
    EXPECT_EQ(m_pWnd->BufferSinkCount(), 0);
}

// What a window does when it closes or opens another while it is handed a
// buffer: the one that leaves, or is gone, gets nothing more, not even the
// rest of that hand-out; one that joins starts with the next buffer.
TEST_F(AudioManagerWndTest, SinksLeaveGoAndJoinFromInsideAHandOut)
{
    QuietCapture();
    std::vector<std::string> log;
    NotingSink a("a", log), c("c", log), d("d", log);
    auto pGone = std::make_unique<NotingSink>("gone", log);
    // a makes c leave before its turn and d join; "gone" leaves and is
    // deleted inside its own call; c then joins again at the end.
    m_pWnd->AddBufferSink(&a);
    m_pWnd->AddBufferSink(pGone.get());
    m_pWnd->AddBufferSink(&c);
    a.m_next = [&] {
        m_pWnd->RemoveBufferSink(&c);
        m_pWnd->AddBufferSink(&d);
    };
    pGone->m_next = [&] {
        m_pWnd->RemoveBufferSink(pGone.get());
        pGone.reset();
        m_pWnd->AddBufferSink(&c);
    };
    auto send = [&](int peak) {
        auto buf = BufferWithPeak(peak);
        m_pWnd->SendMessage(WM_RECORD_DATA, reinterpret_cast<WPARAM>(buf.data()), AUDIO_BUFFER_BYTES);
    };
    send(100);
    EXPECT_EQ(log, (std::vector<std::string>{"a:100r", "gone:100r"}));
    log.clear();
    send(200);
    EXPECT_EQ(log, (std::vector<std::string>{"a:200r", "d:200r", "c:200r"}));
    EXPECT_EQ(m_pWnd->BufferSinkCount(), 3);

    // The same inside the loss: d leaves itself and a with it.
    log.clear();
    d.m_next = [&] {
        m_pWnd->RemoveBufferSink(&d);
        m_pWnd->RemoveBufferSink(&a);
    };
    m_pWnd->SendMessage(kAudioServerMessage, 0, 0);
    m_pWnd->SendMessage(kAudioServerMessage, 1, 0);
    send(300);
    EXPECT_EQ(log, (std::vector<std::string>{"a:lost", "d:lost", "c:lost", "c:300r"}));
    m_pWnd->RemoveBufferSink(&c);
}

} // namespace
