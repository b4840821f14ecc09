// SPDX-License-Identifier: GPL-3.0-or-later
// The control panel on the main dialog's tab: the tone frequency by edit and
// scroll bar, the mode lists, the volume trackbar and playing a chosen file.
#include "tests/app/MainDialogFixture.h"

#include "devices/SoundOut.h"
#include "platform/wnd/CComboBox.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/CScrollBar.h"
#include "platform/wnd/CSliderCtrl.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QStyle>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

using ActionTest = MainDialogTest;

// How this process holds the file at path open: O_RDONLY, O_WRONLY or O_RDWR;
// -1 when it does not hold it.
int OpenAccessMode(const std::filesystem::path& path)
{
    // Each entry in /proc/self/fd is a symbolic link from a descriptor number to the file it has
    // open, so the search compares link targets with path. The comparison is by text: path must be
    // absolute and free of symbolic links to match.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The overload with an error code does not throw. The listing includes the iterator's own
        // descriptor, and a link that cannot be read gives an empty path, which is passed over
        // like any other file.
        if (std::filesystem::read_symlink(e.path(), ec) != path)
            continue;
        std::ifstream info("/proc/self/fdinfo/" + e.path().filename().string());
        std::string key;
        // fdinfo holds lines of a key and a value; reading word by word is enough, because the
        // value wanted is the word right after "flags:".
        while (info >> key)
            if (key == "flags:") {
                std::string octal;
                info >> octal;
                // The kernel writes the flags in octal, hence base 8. The mask drops all but the
                // access mode: 0100002 gives 2, O_RDWR, and 0100000 gives 0, O_RDONLY.
                return static_cast<int>(std::stoul(octal, nullptr, 8)) & O_ACCMODE;
            }
    }
    // O_RDONLY is 0, so "not open" needs a value of its own outside the three modes.
    return -1;
}

TEST_F(ActionTest, EveryControlTakesTheClicksAtItsCentre)
{
    // Nothing that lies over a control (a group box framing it) takes the
    // mouse from it.
    for (UINT id : {IDC_RECORD_MODE, IDC_FREQUENCY, IDC_FREQUENCY_BAR, IDC_SIMULATE, IDC_PLAY_MODE, IDC_SHOW_RECORD,
                    IDC_SHOW_PLAY, IDC_VOLUME, IDC_PLAY_FILE}) {
        // The checked cast gives null for an item that is missing or has no Qt widget behind it,
        // so the test stops with the id instead of crashing below.
        auto* pCtrl = dynamic_cast<CHostedControl*>(Item(id));
        ASSERT_NE(pCtrl, nullptr) << id;
        QWidget* w = pCtrl->GetControlWidget();
        ASSERT_NE(w, nullptr) << id;
        // geometry() and childAt() both work in the parent's coordinates, so the centre needs no
        // mapping. childAt() returns the topmost visible widget there, the one a real click would
        // reach.
        QWidget* hit = w->parentWidget()->childAt(w->geometry().center());
        // A control may be made of several widgets, so a hit on one of its own children counts
        // too. If nothing is hit, both halves are false and the check fails.
        EXPECT_TRUE(hit == w || w->isAncestorOf(hit)) << "control " << id;
    }
}

// Works on a picture of each radio button: it computes how many lines the text must take, then
// sorts the dark pixels into circle and text and compares the text's extent with that count.
TEST_F(ActionTest, ShowRadiosShowTheirWholeTextWrappedBesideTheCircle)
{
    // Narrow, tall boxes: the text breaks into lines beside the circle, which
    // is at the right for the left-text radio.
    const struct {
        UINT id;
        bool circleRight;
    } cases[] = {{IDC_SHOW_RECORD, true}, {IDC_SHOW_PLAY, false}};
    for (const auto& c : cases) {
        QWidget* w = static_cast<CHostedControl*>(Item(c.id))->GetControlWidget();
        const QImage shot = w->grab().toImage();
        const QRgb background = w->palette().color(QPalette::Window).rgb();
        const int width = shot.width(), height = shot.height();
        // The circle's width and its distance from the text come from the widget's style, so the
        // measurements follow whatever style the test runs under.
        const int circle = w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
        const int gap = w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
        // The lines the text needs in the width beside the circle.
        const QFontMetrics fm = w->fontMetrics();
        int lines = 1, used = 0, widest = 0;
        for (const QChar ch : static_cast<QAbstractButton*>(w)->text()) {
            const int advance = fm.horizontalAdvance(ch);
            // The text may break between any two characters. With 40 pixels of room and characters
            // 15 wide, two fit (30) and the third starts a new line. The test for used > 0 keeps a
            // character wider than the room from leaving an empty line before it.
            if (used > 0 && used + advance > width - circle - gap) {
                ++lines;
                used = 0;
            }
            used += advance;
            widest = std::max(widest, used);
        }
        // With one line the lower height limit further down would be 0 and would prove nothing
        // about wrapping.
        ASSERT_GT(lines, 1) << "control " << c.id;
        // The ink of the circle's strip and of the rest, the text.
        QRect text;
        int circleInk = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Only pixels clearly darker than the background are ink: on a background of grey
                // 240 those below 200. Faint edges of smoothed letters are left out.
                if (qGray(shot.pixel(x, y)) >= qGray(background) - 40)
                    continue;
                // The strip is one column wider than the circle on either side. With a circle of
                // 13 in a width of 60 it is columns 46 to 59 on the right, or 0 to 13 on the left.
                const bool inCircle = c.circleRight ? x >= width - circle - 1 : x <= circle;
                if (inCircle)
                    ++circleInk;
                else
                    text |= QRect(x, y, 1, 1);
            }
        EXPECT_GT(circleInk, circle) << "no circle on its side, control " << c.id;
        // Whole: as wide as its widest line, all the lines there, nothing
        // cut at the top or the bottom.
        ASSERT_FALSE(text.isEmpty()) << "control " << c.id;
        // Character advances include the blank space around the letters, so the ink is narrower
        // than the computed line; three quarters leaves room for that.
        EXPECT_GT(text.width(), widest * 3 / 4) << "control " << c.id;
        EXPECT_GT(text.top(), 0) << "control " << c.id;
        EXPECT_LT(text.bottom(), height - 1) << "control " << c.id;
        // Together with the next check this pins the number of lines: three lines spaced 15 apart
        // must cover more than 30 rows and at most 45, which two lines or four would not.
        EXPECT_GT(text.height(), (lines - 1) * fm.lineSpacing()) << "control " << c.id;
        EXPECT_LE(text.height(), lines * fm.lineSpacing()) << "control " << c.id;
    }
}

TEST_F(ActionTest, ControlsWithoutTextAreNamedAfterTheLabelBesideThem)
{
    // A screen reader announces them by the text the eye reads next to them.
    const struct {
        UINT id;
        const char* name;
    } cases[] = {{IDC_RECORD_MODE, "音频模式"},
                 {IDC_PLAY_MODE, "音频模式"},
                 {IDC_FREQUENCY, "模拟频率："},
                 {IDC_FREQUENCY_BAR, "模拟频率："},
                 {IDC_VOLUME, "音量控制"}};
    // The edit and the scroll bar of the frequency share one label, and so one name; the label's
    // full-width colon is part of it.
    for (const auto& c : cases)
        EXPECT_EQ(std::string(UiDriver::AccessibleName(Item(c.id)).GetString()), c.name) << "control " << c.id;
}

// The value lives in four places: the edit's text, the scroll bar's position, the panel's
// m_nFrequency and the manager's m_nToneFreq, which is atomic and so read with load(). A
// correction must reach all of them.
TEST_F(ActionTest, FrequencyOutOfRangeIsReportedAndLimitedEverywhere)
{
    auto* pBar = static_cast<CScrollBar*>(Item(IDC_FREQUENCY_BAR));
    EXPECT_EQ(Text(IDC_FREQUENCY), "2300");
    EXPECT_EQ(g_pAudioManager->m_nToneFreq.load(), 2300);

    ASSERT_TRUE(UiDriver::TypeText(Item(IDC_FREQUENCY), "30000"));
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "请输入一个介于 1 和 24000 之间的整数。");
    EXPECT_EQ(Text(IDC_FREQUENCY), "24000");
    EXPECT_EQ(pBar->GetScrollPos(), 24000);
    EXPECT_EQ(Panel().m_nFrequency, 24000);
    EXPECT_EQ(g_pAudioManager->m_nToneFreq.load(), 24000);

    // An empty edit is no number: the message, and the last value stays.
    ASSERT_TRUE(UiDriver::TypeText(Item(IDC_FREQUENCY), ""));
    // The boxes are not cleared in between, so the count goes on from the first message and the
    // new one is at index 1.
    ASSERT_EQ(BoxTexts().size(), 2u);
    EXPECT_EQ(BoxTexts()[1], "请输入一个整数。");
    EXPECT_EQ(Text(IDC_FREQUENCY), "24000");
    EXPECT_EQ(g_pAudioManager->m_nToneFreq.load(), 24000);
}

TEST_F(ActionTest, ScrollBarStepsStopAtOneAndTwentyFourThousand)
{
    auto* pBar = static_cast<CScrollBar*>(Item(IDC_FREQUENCY_BAR));
    struct Step {
        UINT code;
        int expected;
    };
    // The rows run in order, each starting where the one before left the bar, so they cannot be
    // rearranged. A line is 10 and a page 100: 1, 11, 111, back to 11; from 24000 a line left
    // gives 23990.
    const Step steps[] = {
        {SB_LEFT, 1},      {SB_LINELEFT, 1},      {SB_LINERIGHT, 11},    {SB_PAGERIGHT, 111},  {SB_PAGELEFT, 11},
        {SB_RIGHT, 24000}, {SB_LINERIGHT, 24000}, {SB_PAGERIGHT, 24000}, {SB_LINELEFT, 23990}, {SB_ENDSCROLL, 23990},
    };
    for (const Step& s : steps) {
        // Sent to the panel as a scroll bar notifies its parent: the code in the low word of
        // wParam, the bar's handle in lParam. The panel itself has to move the bar, which the
        // position check below confirms.
        Panel().SendMessage(WM_HSCROLL, MAKEWPARAM(static_cast<WORD>(s.code), 0),
                            reinterpret_cast<LPARAM>(pBar->GetSafeHwnd()));
        EXPECT_EQ(Panel().m_nFrequency, s.expected) << "code " << s.code;
        EXPECT_EQ(pBar->GetScrollPos(), s.expected) << "code " << s.code;
        EXPECT_EQ(Text(IDC_FREQUENCY), std::to_string(s.expected)) << "code " << s.code;
        EXPECT_EQ(g_pAudioManager->m_nToneFreq.load(), s.expected) << "code " << s.code;
    }
    // Stepping against a limit stays silent, unlike typing a number beyond it.
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(ActionTest, ScrollBarIsReachedByTabAndByClickAndThenTakesItsKeys)
{
    CWnd* pBar = Item(IDC_FREQUENCY_BAR);
    const std::vector<CWnd*> chain = UiDriver::FocusChain(&Panel());
    const auto edit = std::find(chain.begin(), chain.end(), Item(IDC_FREQUENCY));
    ASSERT_NE(edit, chain.end());
    // The edit could be the last in the chain; this must hold before edit + 1 is read.
    ASSERT_NE(edit + 1, chain.end());
    EXPECT_EQ(*(edit + 1), pBar) << "Tab from the frequency edit goes to its scroll bar";

    QWidget* w = static_cast<CHostedControl*>(pBar)->GetControlWidget();
    ASSERT_TRUE(UiDriver::Click(pBar));
    ASSERT_EQ(QApplication::focusWidget(), w) << "a click on the scroll bar gives it the focus";
    // Keys go where the focus is, as the desktop sends them.
    const struct {
        int key;
        int expected;
    } keys[] = {{Qt::Key_Home, 1},       {Qt::Key_End, 24000},   {Qt::Key_Left, 23990},
                {Qt::Key_PageUp, 23890}, {Qt::Key_Right, 23900}, {Qt::Key_PageDown, 24000}};
    // Again each key starts from the last result: 24000, a line back 23990, a page back 23890, a
    // line on 23900, and a page on lands exactly on 24000.
    for (const auto& k : keys) {
        // sendEvent() delivers at once and does not take the event over, so events on the stack
        // will do.
        QKeyEvent press(QEvent::KeyPress, k.key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
        EXPECT_EQ(Panel().m_nFrequency, k.expected) << "key " << k.key;
        EXPECT_EQ(Text(IDC_FREQUENCY), std::to_string(k.expected)) << "key " << k.key;
    }
}

TEST_F(ActionTest, ModeListsHoldSixModesAndTheFourthSelectsTwentyFourKilohertzPlayback)
{
    auto* pRecord = static_cast<CComboBox*>(Item(IDC_RECORD_MODE));
    auto* pPlay = static_cast<CComboBox*>(Item(IDC_PLAY_MODE));
    const char* names[] = {"PCM48_16_2", "PCM44_16_2", "PCM32_16_2", "PCM24_16_2", "PCM16_16_2", "PCM8_16_2"};
    for (CComboBox* pBox : {pRecord, pPlay}) {
        ASSERT_EQ(pBox->GetCount(), 6);
        for (int i = 0; i < 6; ++i) {
            CString s;
            pBox->GetLBText(i, s);
            EXPECT_EQ(std::string(s), names[i]);
        }
        EXPECT_EQ(pBox->GetCurSel(), 0);
    }
    // Each Down moves the selection by one, from 0 to 3, the fourth entry. A list's index is the
    // mode number the manager gets.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(UiDriver::PressKey(pPlay, VK_DOWN));
    EXPECT_EQ(pPlay->GetCurSel(), 3);
    EXPECT_EQ(g_pAudioManager->m_nPlayMode, 3);
    EXPECT_EQ(g_pAudioManager->m_wfxPlay.nSamplesPerSec, 24000u);
    // The two lists must not be mixed up: the recording mode stays where it was.
    EXPECT_EQ(g_pAudioManager->m_nRecordMode, 0);
}

TEST_F(ActionTest, HomeSilencesAndEndGivesTheLoudestVolumeOnBothChannels)
{
    CWnd* pSlider = Item(IDC_VOLUME);
    CSoundOut* pOut = g_pAudioManager->m_pSoundOut;
    auto deviceVolume = [] {
        // A start value that no row expects, so a read that fails without writing cannot pass for
        // a right volume.
        DWORD v = 0x12345678;
        waveOutGetVolume(nullptr, &v);
        return v;
    };
    struct Key {
        UINT key;
        LRESULT pos;
        DWORD volume;
    };
    // Positions run from 0, silent, down to -65535, loudest. The volume is the position without
    // its sign in both 16-bit halves, one per channel: 65535 is 0xFFFF, which gives 0xFFFFFFFF.
    const Key keys[] = {
        {VK_HOME, 0, 0x00000000},     // bottom end
        {VK_DOWN, 0, 0x00000000},     // a step past the end stays there
        {VK_END, -65535, 0xFFFFFFFF}, // top end
        {VK_UP, -65535, 0xFFFFFFFF},
    };
    for (const Key& k : keys) {
        ASSERT_TRUE(UiDriver::PressKey(pSlider, k.key));
        EXPECT_EQ(pSlider->SendMessage(TBM_GETPOS, 0, 0), k.pos) << "key " << k.key;
        EXPECT_EQ(pOut->m_dwVolume, k.volume) << "key " << k.key;
        EXPECT_EQ(deviceVolume(), k.volume) << "key " << k.key;
    }
}

TEST_F(ActionTest, ScreenReadersGetAndSetTheVolumeInPercent)
{
    CWnd* pSlider = Item(IDC_VOLUME);
    // Qt keeps the interface and owns it; the test must not delete it.
    QAccessibleInterface* acc =
        QAccessible::queryAccessibleInterface(static_cast<CHostedControl*>(pSlider)->GetControlWidget());
    ASSERT_NE(acc, nullptr);
    QAccessibleValueInterface* value = acc->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 100.0);
    // The top (loudest) is 100 %, whatever the range the panel works in.
    const struct {
        int pos;
        double percent;
        const char* text;
    } cases[] = {{-65535, 100, "100%"}, {0, 0, "0%"}, {-13107, 20, "20%"}};
    // The percentage is the negated position over 65535: 13107 / 65535 is exactly 20 %.
    for (const auto& c : cases) {
        pSlider->SendMessage(TBM_SETPOS, TRUE, c.pos);
        EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.percent) << c.pos;
        EXPECT_EQ(acc->text(QAccessible::Value), QString::fromUtf8(c.text)) << c.pos;
    }
    // Set by the reader: the knob moves and the volume follows.
    value->setCurrentValue(25.0);
    // A quarter of 65535 is 16383.75, rounded to 16384, or 0x4000, which then stands in both
    // halves of the volume.
    EXPECT_EQ(pSlider->SendMessage(TBM_GETPOS, 0, 0), -16384);
    EXPECT_EQ(g_pAudioManager->m_pSoundOut->m_dwVolume, 0x40004000u);
}

TEST_F(ActionTest, VolumeKnobAtTheTopStaysBelowItsGroupFrame)
{
    CWnd* pSlider = Item(IDC_VOLUME);
    // At the loudest position the knob is drawn highest, where it would first run over the frame.
    pSlider->SendMessage(TBM_SETPOS, TRUE, -65535);
    QWidget* track = static_cast<CHostedControl*>(pSlider)->GetControlWidget();
    QWidget* host = track->parentWidget();
    QGroupBox* group = nullptr;
    for (QGroupBox* g : host->findChildren<QGroupBox*>())
        if (g->title() == QStringLiteral("播放设置"))
            group = g;
    ASSERT_NE(group, nullptr);
    const QImage shot = host->grab().toImage();
    const QRect t = track->geometry();
    // The frame's top line: the first thing drawn, from the group's top down,
    // just left of the trackbar (where nothing else lies that high).
    const int x = t.left() - 2;
    const QRgb background = shot.pixel(x, group->geometry().top());
    int frame = group->geometry().top();
    // Bounded by the trackbar's bottom, so a missing frame line ends the search and fails the next
    // check instead of reading outside the picture.
    while (frame < t.bottom() && shot.pixel(x, frame) == background)
        ++frame;
    ASSERT_LT(frame, t.center().y()) << "no frame line found";
    for (int y = group->geometry().top(); y < frame; ++y)
        for (int xx = t.left(); xx <= t.right(); ++xx)
            ASSERT_EQ(shot.pixel(xx, y), background)
                << "the trackbar shows at " << xx << "," << y << ", above the frame at " << frame << " (its top "
                << t.top() << ")";
}

TEST_F(ActionTest, VolumeOfTheTrackbarIsWhatComesBackFromTheCard)
{
    CWnd* pSlider = Item(IDC_VOLUME);
    // The loudest sample of a few buffers recorded from the card now.
    auto recordedPeak = [&] {
        PumpMessagesFor(std::chrono::milliseconds(150)); // buffers of the old volume pass
        g_pAudioManager->SetState(AUDIO_RECORD_TEMP);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns
        // the peak.
        EXPECT_TRUE(WaitFor([&] { return ScratchSize() >= 4 * AUDIO_BUFFER_BYTES; }));
        g_pAudioManager->SetState(AUDIO_STOP_RECORD_TEMP);
        std::ifstream f(m_dir / "temp.wav", std::ios::binary);
        int peak = 0;
        short v = 0;
        // Every 16-bit word from the first byte on counts as a sample, so the silent case also
        // requires that the file holds bare samples. Widening to int before abs() keeps -32768
        // representable as 32768.
        while (f.read(reinterpret_cast<char*>(&v), 2))
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        return peak;
    };
    ASSERT_TRUE(UiDriver::Click(Item(IDC_SIMULATE)));
    ASSERT_EQ(Text(IDC_SIMULATE), "关闭模拟");
    ASSERT_TRUE(UiDriver::PressKey(pSlider, VK_HOME));
    EXPECT_EQ(recordedPeak(), 0);
    ASSERT_TRUE(UiDriver::PressKey(pSlider, VK_END));
    // Full scale is 32767; the margin allows for samples that miss the crest of the wave.
    EXPECT_GT(recordedPeak(), 30000);
    ASSERT_TRUE(UiDriver::Click(Item(IDC_SIMULATE)));
    EXPECT_EQ(Text(IDC_SIMULATE), "开始模拟");
}

TEST_F(ActionTest, WithoutAnOutputDeviceTheTrackbarShowsTheLoudest)
{
    // The fixture's dialog has to go first, so that the new one is created with the fault already
    // in place.
    m_pDlg.reset();
    LoopbackFaults faults;
    faults.noOutputDevice = true;
    LoopbackCard::SetFaults(faults);
    m_pDlg = std::make_unique<CZelkDlg>();
    ASSERT_TRUE(m_pDlg->Create(IDD_ZELK_DIALOG));
    EXPECT_EQ(Item(IDC_VOLUME)->SendMessage(TBM_GETPOS, 0, 0), -65535);
    EXPECT_EQ(g_pAudioManager->m_pSoundOut->m_dwVolume, 0xFFFFFFFFu);
}

TEST_F(ActionTest, ChosenFilePlaysToItsEndAndTheButtonWaitsForTheNextClick)
{
    // Three buffers of a recognisable pattern.
    const auto path = m_dir / "chosen.raw";
    {
        // The inner block closes the stream, so the whole pattern is on disk before playback opens
        // the file.
        std::ofstream f(path, std::ios::binary);
        for (int i = 0; i < 3 * AUDIO_BUFFER_BYTES / 2; ++i) {
            // Values run from 1000 to 1499 and repeat, so the loudest sample is 1499, the number
            // the waveform's caption must show later.
            const short v = static_cast<short>(1000 + i % 500);
            f.write(reinterpret_cast<const char*>(&v), 2);
        }
    }
    std::optional<CFileDialog::Request> asked;
    // The hook answers in place of a real dialog and keeps the request for checking. It refers to
    // local variables, so it is taken out again at the end.
    SetFileDialogHook([&](const CFileDialog::Request& r) -> std::optional<std::string> {
        asked = r;
        return path.string();
    });
    // The played side is shown, so the file's buffers reach the waveform view.
    ASSERT_TRUE(UiDriver::Click(Item(IDC_SHOW_PLAY)));
    ASSERT_EQ(g_pAudioManager->m_nShowSource.load(), AUDIO_DIR_PLAY);
    ASSERT_TRUE(UiDriver::Click(Item(IDC_PLAY_FILE)));
    ASSERT_TRUE(asked.has_value());
    EXPECT_TRUE(asked->bOpen);
    EXPECT_EQ(Text(IDC_PLAY_FILE), "停止播放文件");
    EXPECT_EQ(std::string(g_pAudioManager->m_strPlayFile), path.string());

    // Played to its end, playback stops by itself; the button keeps its text
    // and the file stays open until the next click.
    ASSERT_TRUE(WaitFor([] { return g_pAudioManager->IsState(AUDIO_STOP_PLAY) != 0; }));
    // The output may close later than the state changes, so it is waited for separately.
    ASSERT_TRUE(WaitFor([] { return LoopbackCard::OpenOutputs() == 0; }));
    EXPECT_EQ(Text(IDC_PLAY_FILE), "停止播放文件");
    EXPECT_TRUE(g_pAudioManager->m_filePlay.IsOpen());
    EXPECT_EQ(OpenAccessMode(path), O_RDONLY);
    EXPECT_EQ(std::string(m_pDlg->m_pAudioWnd->m_waveShow.m_wndCaption.m_strReadout), "最大值为：1499    ");

    ASSERT_TRUE(UiDriver::Click(Item(IDC_PLAY_FILE)));
    EXPECT_EQ(Text(IDC_PLAY_FILE), "播放指定文件");
    EXPECT_FALSE(g_pAudioManager->m_filePlay.IsOpen());
    EXPECT_TRUE(BoxTexts().empty());
    SetFileDialogHook(nullptr);
}

TEST_F(ActionTest, CancelledOrUnplayableChoiceChangesNothing)
{
    // A pipe would hold the window until someone writes into it.
    const auto fifo = m_dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::optional<std::string> chosen;
        const char* message; // null: none
    };
    // No value stands for a cancelled dialog, which must stay silent. A pipe and a directory both
    // exist but are no regular files, so they share a message; a missing file has its own.
    const Case cases[] = {
        {std::nullopt, nullptr},
        {fifo.string(), "无法播放所选文件：它不是普通文件。"},
        {(m_dir / "missing.raw").string(), "无法打开所选文件。"},
        {m_dir.string(), "无法播放所选文件：它不是普通文件。"},
    };
    for (const Case& c : cases) {
        SetFileDialogHook([&](const CFileDialog::Request&) { return c.chosen; });
        // Boxes of the case before would otherwise count in this one.
        ClearBoxes();
        // Taken before the click, so that a refused choice can be shown to leave every state bit
        // alone, whatever was running.
        const DWORD state = g_pAudioManager->m_dwState.load();
        ASSERT_TRUE(UiDriver::Click(Item(IDC_PLAY_FILE)));
        EXPECT_EQ(Text(IDC_PLAY_FILE), "播放指定文件");
        EXPECT_FALSE(g_pAudioManager->m_filePlay.IsOpen());
        EXPECT_EQ(g_pAudioManager->m_dwState.load(), state);
        if (c.message == nullptr)
            EXPECT_TRUE(BoxTexts().empty());
        else
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    }
    SetFileDialogHook(nullptr);
}

} // namespace
