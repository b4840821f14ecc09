// SPDX-License-Identifier: GPL-3.0-or-later
// The function generator window on the loopback card, opened directly
// beside the "测量" page, what it plays read back from the page's input:
// the quiet first start, a change taken only once it is typed out, entries
// it refuses naming the field and its range, the settings kept for next
// time, levels in volts on a calibrated output, the burst and the sweep,
// and the stream gone when the window closes, the output is pulled out or
// the sound server goes away.
#include "tests/app/GeneratorFixture.h"

#include "analysis/SineFit.h"
#include "app/common/CalibrationStore.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace {

using namespace UiDriver;

// Both channels at -20 dBFS with nothing kept, not before 开始; the level
// read back is the one the field shows.
TEST_F(GeneratorWndTest, FirstStartPlaysMinus20DbfsOnBothChannels)
{
    EXPECT_EQ(Text(IDC_G_LEVEL_L), "-20.0");
    EXPECT_EQ(Text(IDC_G_LEVEL_R), "-20.0");
    EXPECT_EQ(Text(IDC_G_FREQUENCY_L), "1000.00");
    EXPECT_FALSE(m_pWnd->IsPlaying());
    EXPECT_EQ(LoopbackCard::OpenOutputs(), m_nOutputs) << "opened, it plays nothing";
    Start();
    EXPECT_EQ(LoopbackCard::OpenOutputs(), m_nOutputs + 1);
    ASSERT_TRUE(Capture(24000));
    for (const std::vector<float>* ch : {&m_rec.left, &m_rec.right}) {
        const SineFit::Result fit = SineFit::Fit(ch->data(), 24000, m_rec.rate, 1000);
        ASSERT_TRUE(fit.ok);
        EXPECT_NEAR(fit.frequencyHz, 1000, 0.01);
        EXPECT_NEAR(Db(fit.amplitude), -20, 0.05);
    }
    EXPECT_NE(Readout().find("左：正弦 1000.00 Hz -20.0 dBFS；右：正弦 1000.00 Hz -20.0 dBFS"), std::string::npos)
        << Readout();
}

// Typing 1500 plays no 1, 15 or 150 Hz on the way: the frequency changes
// when Enter ends the input, or when the field is left.
TEST_F(GeneratorWndTest, ATypedChangeTakesEffectOnlyWhenTypedOut)
{
    Start();
    CWnd* pFrequency = Item(IDC_G_FREQUENCY_L);
    for (const char* typed : {"1", "15", "150", "1500"})
        ASSERT_TRUE(TypeText(pFrequency, typed));
    EXPECT_NEAR(CapturedHz(), 1000, 3) << "typed, not yet taken";
    EXPECT_EQ(m_pWnd->Settings().left.frequencyHz, 1000);
    ASSERT_TRUE(PressKey(pFrequency, VK_RETURN));
    EXPECT_NEAR(CapturedHz(), 1500, 3);
    EXPECT_TRUE(m_pWnd->IsPlaying());

    ASSERT_TRUE(TypeText(pFrequency, "2500"));
    EXPECT_NEAR(CapturedHz(), 1500, 3);
    ASSERT_TRUE(PressKey(pFrequency, VK_TAB)); // on to the next field
    EXPECT_NEAR(CapturedHz(), 2500, 3);
    EXPECT_EQ(Text(IDC_G_FREQUENCY_L), "2500.00");
}

// An entry that is no number or out of range is refused, naming the field
// and its range; the field shows the last good value again and what plays
// stays as it was.
TEST_F(GeneratorWndTest, ABadEntryIsRefusedSayingWhyAndThePreviousValueKept)
{
    Start();
    const struct {
        UINT nID;
        const char* typed;
        const char* said;
        const char* kept;
    } cases[] = {
        {IDC_G_FREQUENCY_L, "abc", "左声道频率不是数字：应在 1.00 Hz 到 ", "1000.00"},
        {IDC_G_FREQUENCY_L, "0.5", "左声道频率超出范围：应在 1.00 Hz 到 ", "1000.00"},
        {IDC_G_FREQUENCY_L, "30000", "左声道频率超出范围：应在 1.00 Hz 到 ", "1000.00"},
        {IDC_G_LEVEL_R, "3", "右声道电平超出范围：应在 -120.0 dBFS 到 0.0 dBFS 之间", "-20.0"},
        {IDC_G_LEVEL_L, "-20dB", "左声道电平不是数字", "-20.0"},
        {IDC_G_PHASE, "400", "相位超出范围：应在 -360.00 度 到 360.00 度 之间", "0.00"},
        {IDC_G_OFFSET_L, "150", "左声道直流偏置超出范围", "0.0"},
        // In range by itself, but the offset would take the sine past full
        // scale: the engine's own check, and nothing plays clipped.
        {IDC_G_OFFSET_L, "95", "左声道：电平加直流偏置会超过满幅；此电平下直流偏置应在 ±90.0% 之内。仍按原设置播放",
         "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(c.nID, c.typed);
        EXPECT_NE(Status().find(c.said), std::string::npos) << Status();
        EXPECT_EQ(Text(c.nID), c.kept);
    }
    EXPECT_TRUE(m_pWnd->IsPlaying());
    ASSERT_TRUE(Capture(24000));
    const SineFit::Result fit = SineFit::Fit(m_rec.left.data(), 24000, m_rec.rate, 1000);
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.frequencyHz, 1000, 0.01);
    EXPECT_NEAR(Db(fit.amplitude), -20, 0.05);
    EXPECT_NEAR(fit.dc, 0, 1e-4);
    // The profile has only good values.
    EXPECT_EQ(GetProfileDouble("generator", "left_hz", 1000), 1000);
    EXPECT_EQ(GetProfileDouble("generator", "right_dbfs", -20), -20);
}

// What is taken is kept in the "generator" section and comes back in the
// next window, which does not start by itself; a kept level that would be
// too loud is not played, the quiet start is.
TEST_F(GeneratorWndTest, KeepsItsSettingsForNextTime)
{
    ASSERT_TRUE(PressKey(&m_pWnd->m_cbShape[1], VK_DOWN));
    Enter(IDC_G_LEVEL_R, "-12.5");
    Enter(IDC_G_FREQUENCY_L, "440");
    Enter(IDC_G_PHASE, "45.25");
    ASSERT_TRUE(Click(&m_pWnd->m_chkBurst));
    Enter(IDC_G_BURST_ON, "3");
    Reopen();
    EXPECT_FALSE(m_pWnd->IsPlaying());
    EXPECT_EQ(m_pWnd->m_cbShape[1].GetCurSel(), 1);
    EXPECT_EQ(Text(IDC_G_LEVEL_R), "-12.5");
    EXPECT_EQ(Text(IDC_G_LEVEL_L), "-20.0");
    EXPECT_EQ(Text(IDC_G_FREQUENCY_L), "440.00");
    EXPECT_EQ(Text(IDC_G_PHASE), "45.25");
    EXPECT_EQ(m_pWnd->m_chkBurst.GetCheck(), BST_CHECKED);
    EXPECT_EQ(Text(IDC_G_BURST_ON), "3");
    EXPECT_EQ(LoopbackCard::OpenOutputs(), m_nOutputs);

    ASSERT_TRUE(WriteProfileDouble("generator", "left_dbfs", 3.0));
    Reopen();
    EXPECT_EQ(Text(IDC_G_LEVEL_L), "-20.0");
    EXPECT_EQ(Text(IDC_G_LEVEL_R), "-20.0");
    EXPECT_EQ(Text(IDC_G_FREQUENCY_L), "1000.00");
}

// On a calibrated output (2 Vrms at full scale) a level is typed and shown
// in Vrms or Vpp, and plays the dBFS it stands for.
TEST_F(GeneratorWndTest, LevelsInVoltsOnACalibratedOutput)
{
    EXPECT_EQ(m_pWnd->m_cbUnit.GetCount(), 1) << "volts only once calibrated";
    ASSERT_TRUE(CalibrationStore::WriteOutput(static_cast<unsigned>(m_rec.rate), 2.0));
    Reopen();
    ASSERT_EQ(m_pWnd->m_cbUnit.GetCount(), 3);
    const struct {
        int nUnit;
        const char* shown; // -20 dBFS
        const char* typed;
        double dbfs;
    } cases[] = {
        {1, "0.2", "0.5", Db(0.25)},
        {2, "0.5657", "2", Db(1 / (2 * std::sqrt(2.0)))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(IDC_G_LEVEL_L, "-20");
        m_pWnd->m_cbUnit.SetFocus();
        while (m_pWnd->m_cbUnit.GetCurSel() < c.nUnit)
            ASSERT_TRUE(PressKey(&m_pWnd->m_cbUnit, VK_DOWN));
        EXPECT_EQ(Text(IDC_G_LEVEL_L), c.shown);
        Enter(IDC_G_LEVEL_L, c.typed);
        EXPECT_NEAR(m_pWnd->Settings().left.levelDbfs, c.dbfs, 1e-9);
        EXPECT_EQ(Text(IDC_G_LEVEL_L), c.typed);
        ASSERT_TRUE(PressKey(&m_pWnd->m_cbUnit, VK_UP));
        ASSERT_TRUE(PressKey(&m_pWnd->m_cbUnit, VK_UP));
        ASSERT_EQ(m_pWnd->m_cbUnit.GetCurSel(), 0);
    }
    Start();
    ASSERT_TRUE(Capture(24000));
    const SineFit::Result fit = SineFit::Fit(m_rec.left.data(), 24000, m_rec.rate, 1000);
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(Db(fit.amplitude), Db(1 / (2 * std::sqrt(2.0))), 0.05);
}

// Closed while playing: its stream is closed too; destroyed while playing,
// the same.
TEST_F(GeneratorWndTest, StopsWhenTheWindowCloses)
{
    Start();
    ASSERT_TRUE(RequestClose(m_pWnd.get()));
    ASSERT_TRUE(WaitFor([&] { return !m_pWnd->IsOpen(); }));
    EXPECT_FALSE(m_pWnd->IsPlaying());
    EXPECT_EQ(LoopbackCard::OpenOutputs(), m_nOutputs);
    ASSERT_TRUE(m_pWnd->Open());
    EXPECT_FALSE(m_pWnd->IsPlaying()) << "opened again, it does not start by itself";
    Start();
    m_pWnd.reset();
    EXPECT_EQ(LoopbackCard::OpenOutputs(), m_nOutputs);
}

// The output pulled out, or the sound server gone, under the playing
// stream: it stops, says so once in the status line, leaves no stream open
// and does not start again when the device or the server is back.
TEST_F(GeneratorWndTest, StopsOnALostOutputOrServer)
{
    struct Loss {
        const char* what;
        const char* output; // chosen; empty: the default
        void (*lose)();
        void (*restore)();
        const char* said;
    };
    const Loss losses[] = {
        {"the default output pulled out", "", [] { ASSERT_TRUE(LoopbackCard::Unplug("loopback.playback")); },
         [] { ASSERT_TRUE(LoopbackCard::Replug("loopback.playback")); }, "已停止：声音服务器已断开或没有输出设备了"},
        {"server gone", "",
         [] {
             LoopbackFaults f = LoopbackCard::Faults();
             f.serverGone = true;
             LoopbackCard::SetFaults(f);
         },
         [] { LoopbackCard::SetFaults(LoopbackFaults{}); }, "已停止：声音服务器已断开或没有输出设备了"},
        {"a chosen output pulled out, another left", "loopback.playback",
         [] { ASSERT_TRUE(LoopbackCard::Unplug("loopback.playback")); },
         [] { ASSERT_TRUE(LoopbackCard::Replug("loopback.playback")); }, "已停止：输出设备已断开"},
    };
    // A second output beside the one the input hears.
    const auto device = [](const char* name, const char* wiredTo) {
        LoopbackDevice d;
        d.name = name;
        d.description = name;
        d.wiredTo = wiredTo;
        return d;
    };
    const LoopbackDevice capture = device("loopback.capture", "loopback.playback");
    const LoopbackDevice played = device("loopback.playback", ""), spare = device("spare", "");
    for (const Loss& l : losses) {
        SCOPED_TRACE(l.what);
        if (*l.output != 0)
            LoopbackCard::SetDevices({capture}, {played, spare});
        m_pWnd->SetOutput(l.output, SampleFormat::S16);
        Start();
        const auto before = std::chrono::steady_clock::now();
        l.lose();
        ASSERT_TRUE(WaitFor([&] { return !m_pWnd->IsPlaying(); }, std::chrono::seconds(5))) << Status();
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
        const std::string said = Status();
        const size_t at = said.find(l.said);
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_EQ(said.find(l.said, at + 1), std::string::npos) << "said once: " << said;
        EXPECT_EQ(LoopbackCard::OpenOutputs(), m_nOutputs);
        l.restore();
        PumpMessagesFor(std::chrono::milliseconds(1500));
        EXPECT_FALSE(m_pWnd->IsPlaying());
        EXPECT_EQ(LoopbackCard::OpenOutputs(), m_nOutputs);
        EXPECT_NE(Status().find(l.said), std::string::npos) << Status();
    }
}

// The burst and the sweep chosen in the window reach the stream: 5 cycles
// of 1 kHz on and 5 off leave half of what is captured silent; a sweep once
// from 200 Hz to 2 kHz in a second stays at 2 kHz.
TEST_F(GeneratorWndTest, BurstAndSweepReachTheStream)
{
    ASSERT_TRUE(Click(&m_pWnd->m_chkBurst));
    Enter(IDC_G_BURST_ON, "5");
    Enter(IDC_G_BURST_OFF, "5");
    Start();
    ASSERT_TRUE(Capture(48000));
    // Silent: a sample with three either side all within 0.1 % of full
    // scale, which the sine at 1 kHz, moving 1.3 % a sample, never is.
    const std::vector<float>& x = m_rec.left;
    size_t nSilent = 0, nCounted = 0;
    for (size_t i = 3; i + 3 < x.size(); ++i, ++nCounted) {
        bool bQuiet = true;
        for (size_t j = i - 3; j <= i + 3 && bQuiet; ++j)
            bQuiet = std::fabs(x[j]) < 1e-3;
        nSilent += bQuiet ? 1 : 0;
    }
    // Off for half of each 10 ms, less the three samples at each end.
    EXPECT_NEAR(static_cast<double>(nSilent) / nCounted, 0.5 - 6.0 / (m_rec.rate / 100.0), 0.02)
        << nSilent << " of " << nCounted;
    EXPECT_NE(Readout().find("猝发：开 5 个周期，关 5 个周期"), std::string::npos) << Readout();

    ASSERT_TRUE(Click(&m_pWnd->m_chkBurst));
    ASSERT_TRUE(Click(&m_pWnd->m_chkSweep));
    Enter(IDC_G_SWEEP_FROM, "200");
    Enter(IDC_G_SWEEP_TO, "2000");
    Enter(IDC_G_SWEEP_TIME, "1");
    ASSERT_TRUE(m_pWnd->Settings().sweep.enabled);
    PumpMessagesFor(std::chrono::milliseconds(1200));
    EXPECT_NEAR(CapturedHz(), 2000, 3);
    EXPECT_NE(Readout().find("扫频（对数）200.00 Hz 到 2000.00 Hz，1.00 秒，一次"), std::string::npos) << Readout();
}

} // namespace
