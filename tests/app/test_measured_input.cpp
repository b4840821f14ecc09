// SPDX-License-Identifier: GPL-3.0-or-later
// The "测量" tab measuring from a device the user chose beside the default
// one: the loopback card with a second card whose input hears its output at
// every resolution and rate. A tone played on that card's output in float
// reaches the tab, its windows and its WAV export at the chosen rate,
// resolution and channel, while the main window goes on with the default
// device; pulling the card out is said once, and measuring resumes when it
// is back.
#include "tests/app/MeasureFixture.h"

#include "analysis/ToneAnalyzer.h"
#include "app/common/CalibrationStore.h"
#include "app/instruments/ResponseWnd.h"
#include "app/instruments/SpectrumWnd.h"
#include "app/measure/CalibrateDlg.h"
#include "app/measure/InputDlg.h"
#include "audio/SoundDevices.h"
#include "platform/waveaudio/WaveBackend.h"
#include "tests/support/PrivatePulseTest.h"
#include "tests/support/PumpUntil.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using namespace UiDriver;

constexpr DWORD kAllKinds = WAVE_SAMPLES_S16 | WAVE_SAMPLES_S24 | WAVE_SAMPLES_F32;
constexpr int kRate = 96000;
constexpr double kLeftHz = 997.0, kRightHz = 1499.0;
constexpr double kAmplitude = 0.5, kRightAmplitude = 0.25;

// A float tone on one output device (997 Hz at half of full scale left, 1499 Hz at a quarter right), its
// buffers filled again on the device's thread as they come back.
class FloatTone {
  public:
    bool Open(const std::string& device)
    {
        const std::optional<UINT> id = SoundDevices::Find(false, device);
        if (!id)
            return false;
        const WAVEFORMATEXTENSIBLE fmt = MakeWaveFormat(SampleFormat::F32, kRate, 2);
        if (waveOutOpen(&m_h, *id, &fmt.Format, reinterpret_cast<DWORD_PTR>(&Proc), reinterpret_cast<DWORD_PTR>(this),
                        CALLBACK_FUNCTION | WAVE_OPEN_PINNED) != MMSYSERR_NOERROR)
            return false;
        for (size_t i = 0; i < m_data.size(); ++i) {
            m_data[i].resize(2 * kFrames);
            m_hdr[i] = WAVEHDR{};
            m_hdr[i].lpData = reinterpret_cast<LPSTR>(m_data[i].data());
            m_hdr[i].dwBufferLength = static_cast<DWORD>(m_data[i].size() * sizeof(float));
            waveOutPrepareHeader(m_h, &m_hdr[i], sizeof(WAVEHDR));
            Fill(m_hdr[i]);
            waveOutWrite(m_h, &m_hdr[i], sizeof(WAVEHDR));
        }
        return true;
    }
    ~FloatTone()
    {
        if (m_h == nullptr)
            return;
        m_bPlaying = false;
        waveOutReset(m_h);
        for (WAVEHDR& h : m_hdr)
            waveOutUnprepareHeader(m_h, &h, sizeof(WAVEHDR));
        waveOutClose(m_h);
    }

  private:
    static constexpr size_t kFrames = 4096;
    void Fill(WAVEHDR& h)
    {
        auto* p = reinterpret_cast<float*>(h.lpData);
        for (size_t f = 0; f < kFrames; ++f, ++m_nNext) {
            const double t = static_cast<double>(m_nNext) / kRate;
            p[2 * f] = static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * kLeftHz * t));
            p[2 * f + 1] = static_cast<float>(kRightAmplitude * std::sin(2 * std::numbers::pi * kRightHz * t));
        }
    }
    static void Proc(HWAVEOUT hwo, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
    {
        auto* self = reinterpret_cast<FloatTone*>(instance);
        if (msg != WOM_DONE || !self->m_bPlaying)
            return;
        auto* h = reinterpret_cast<WAVEHDR*>(param1);
        self->Fill(*h);
        waveOutWrite(hwo, h, sizeof(WAVEHDR));
    }

    HWAVEOUT m_h = nullptr;
    std::array<std::vector<float>, 3> m_data;
    std::array<WAVEHDR, 3> m_hdr{};
    std::atomic<bool> m_bPlaying{true};
    uint64_t m_nNext = 0;
};

LoopbackDevice Device(const std::string& name, const std::string& description, DWORD kinds, const std::string& wiredTo)
{
    LoopbackDevice d;
    d.name = name;
    d.description = description;
    d.sampleKinds = kinds;
    // The second card does not say its own rate, as some servers do not.
    d.nativeRate = name.rfind("card.", 0) == 0 ? 0 : 48000;
    d.wiredTo = wiredTo;
    return d;
}

class MeasuredInputTest : public MeasureTest {
  protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        if (HasFatalFailure())
            return;
        // The defaults keep their names, so that the main window's streams
        // stay as they are; the second card takes every kind.
        LoopbackCard::SetDevices({Device("loopback.capture", "Loopback", WAVE_SAMPLES_S16, "loopback.playback"),
                                  Device("card.in", "USB Card Analog", kAllKinds, "card.out")},
                                 {Device("loopback.playback", "Loopback", WAVE_SAMPLES_S16, ""),
                                  Device("card.out", "USB Card Analog", kAllKinds, "")});
    }
    void TearDown() override
    {
        m_tone.reset();
        MeasureTest::TearDown();
    }
    static InputChoice CardIn(int channel, SampleFormat format)
    {
        InputChoice c;
        c.device = "card.in";
        c.channel = channel;
        c.rate = kRate;
        c.format = format;
        return c;
    }
    // The page has measured a tone at about hz from a whole window.
    bool ReadsTone(double hz)
    {
        return WaitFor(
            [&] {
                const ToneReport& r = Page().LastReport();
                return Page().MeasuredRate() == kRate && r.tone && std::fabs(r.frequencyHz - hz) < 0.5;
            },
            std::chrono::seconds(15));
    }
    std::unique_ptr<FloatTone> m_tone;
};

} // namespace

TEST_F(MeasuredInputTest, TheTabMeasuresTheChosenChannelOfTheChosenDeviceAtItsResolution)
{
    OpenPage();
    m_tone = std::make_unique<FloatTone>();
    ASSERT_TRUE(m_tone->Open("card.out"));
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SPECTRUM)));
    CSpectrumWnd* pSpectrum = Page().SpectrumWindow();
    ASSERT_NE(pSpectrum, nullptr);
    for (const int channel : {1, 0}) {
        SCOPED_TRACE(channel);
        Page().ChooseInput(CardIn(channel, SampleFormat::F32));
        EXPECT_TRUE(Page().Input().Capturing());
        const double hz = channel == 1 ? kRightHz : kLeftHz;
        ASSERT_TRUE(ReadsTone(hz)) << PageText(IDC_M_STATUS);
        EXPECT_EQ(PageText(IDC_M_DISTORTION), channel == 1 ? "失真（右声道）" : "失真（左声道）");
        // A float loop carries the tone far below what 16 bits resolve, and
        // reads as whole over the window (no break).
        EXPECT_LT(Page().LastReport().thdnDb, -130.0) << PageText(IDC_M_THDN);
        EXPECT_TRUE(WaitFor([&] {
            return Page().UpdateCount() > 8 && PageText(IDC_M_FREQUENCY) != "—" &&
                   PageText(IDC_M_STATUS).find("间断") == std::string::npos;
        })) << PageText(IDC_M_STATUS);
        // The spectrum window shows the same channel: its peak is that tone.
        EXPECT_TRUE(WaitFor([&] { return std::fabs(pSpectrum->Spectrum().StrongestPeak().frequencyHz - hz) < 20.0; }))
            << pSpectrum->Spectrum().StrongestPeak().frequencyHz;
    }
    // The main window goes on with the default device, at its own rate.
    ASSERT_NE(g_pAudioManager, nullptr);
    EXPECT_EQ(g_pAudioManager->m_wfxRecord.nSamplesPerSec, 48000u);

    // The WAV export holds float samples as they came: the extensible
    // record, 32 bits, the float sub-format, and values between 16-bit steps.
    const std::string path = m_config + "/tone.wav";
    ASSERT_TRUE(Page().ExportTo(2, path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(wav.size(), 100u);
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(wav[at + static_cast<size_t>(i)]);
        return v;
    };
    EXPECT_EQ(le(20, 2), 0xFFFEu);
    EXPECT_EQ(le(24, 4), static_cast<uint32_t>(kRate));
    EXPECT_EQ(le(34, 2), 32u);
    EXPECT_EQ(le(44, 4), 3u); // float
    ASSERT_EQ(std::string(wav.data() + 60, 4), "fact");
    ASSERT_EQ(std::string(wav.data() + 72, 4), "data");
    const size_t nSamples = le(76, 4) / 4;
    ASSERT_GT(nSamples, 1000u);
    int nFiner = 0;
    double dPeak = 0;
    for (size_t i = 0; i < nSamples; i += 2) {
        float v;
        std::memcpy(&v, wav.data() + 80 + 4 * i, 4);
        dPeak = std::max(dPeak, std::fabs(static_cast<double>(v)));
        const double steps = static_cast<double>(v) * 32768.0;
        nFiner += std::fabs(steps - std::round(steps)) > 1e-3;
    }
    EXPECT_NEAR(dPeak, kAmplitude, 1e-3);
    EXPECT_GT(nFiner, static_cast<int>(nSamples / 4));
}

TEST_F(MeasuredInputTest, ADeviceMissingOrPulledOutIsSaidOnceAndMeasuringResumesWhenItIsBack)
{
    OpenPage();
    m_tone = std::make_unique<FloatTone>();
    ASSERT_TRUE(m_tone->Open("card.out"));
    // Missing when chosen: said by its name, nothing falls back.
    InputChoice missing = CardIn(0, SampleFormat::S24);
    missing.device = "card.gone";
    Page().ChooseInput(missing);
    EXPECT_FALSE(Page().Input().Capturing());
    EXPECT_EQ(PageText(IDC_M_STATUS), "输入设备已断开：card.gone");
    PumpMessagesFor(std::chrono::milliseconds(600));
    EXPECT_EQ(Page().MeasuredRate(), 0);
    // A resolution the device does not take: said, with what was asked.
    InputChoice refused = CardIn(0, SampleFormat::F32);
    refused.device = "loopback.capture";
    Page().ChooseInput(refused);
    EXPECT_FALSE(Page().Input().Capturing());
    EXPECT_EQ(PageText(IDC_M_STATUS), "输入设备无法以所选格式打开：Loopback（96000 Hz，32-bit float）");

    // A tool window hears the same, and what the tab chose.
    Page().ChooseInput(CardIn(0, SampleFormat::S24));
    ASSERT_TRUE(ReadsTone(kLeftHz));
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_SPECTRUM)));
    ASSERT_NE(Page().SpectrumWindow(), nullptr);
    EXPECT_EQ(Page().Input().BufferSinkCount(), 2);

    // Pulled out while measuring: said by its description, the read-outs
    // stop, the stream is closed.
    std::atomic<int> nServerLosses{0};
    const int nLossListener = AddWaveLossListener([&] { ++nServerLosses; });
    ASSERT_TRUE(LoopbackCard::Unplug("card.in"));
    ASSERT_TRUE(WaitFor([&] { return PageText(IDC_M_STATUS) == "输入设备已断开：USB Card Analog"; }))
        << PageText(IDC_M_STATUS);
    EXPECT_FALSE(Page().Input().Capturing());
    EXPECT_EQ(Page().MeasuredRate(), 0);
    EXPECT_EQ(PageText(IDC_M_FREQUENCY), "—");
    // A card pulled out is no sound server gone: the main window goes on.
    const int nRecordData = g_nRecordDataCount;
    PumpMessagesFor(std::chrono::milliseconds(300));
    RemoveWaveLossListener(nLossListener);
    EXPECT_EQ(nServerLosses.load(), 0);
    EXPECT_FALSE(m_pDlg->m_pAudioWnd->ServerLost());
    EXPECT_GT(g_nRecordDataCount, nRecordData);
    EXPECT_NE(std::string(Page().SpectrumWindow()->Title().GetString()).find("输入设备已断开：USB Card Analog"),
              std::string::npos);

    // Back: measured again without a word from the user.
    ASSERT_TRUE(LoopbackCard::Replug("card.in"));
    EXPECT_TRUE(ReadsTone(kLeftHz)) << PageText(IDC_M_STATUS);
    EXPECT_TRUE(Page().Input().Capturing());
    EXPECT_EQ(Page().Input().LostText(), CString());

    // Pulled out and back before the input looked: the stream that died
    // with it is replaced once it has been silent for long.
    const uint64_t nBefore = Page().Input().DeviceBuffers();
    ASSERT_TRUE(LoopbackCard::Unplug("card.in"));
    ASSERT_TRUE(LoopbackCard::Replug("card.in"));
    EXPECT_TRUE(WaitFor([&] { return Page().Input().DeviceBuffers() > nBefore + 30; })) << PageText(IDC_M_STATUS);
}

// The tab's test tone on the chosen output, at the chosen rate and in float:
// what the chosen input hears of it is free of the 16-bit floor.
TEST_F(MeasuredInputTest, TheTestTonePlaysOnTheChosenOutputAtItsResolution)
{
    OpenPage();
    InputChoice c = CardIn(0, SampleFormat::F32);
    c.output = "card.out";
    Page().ChooseInput(c);
    StartTone("1000", "-6");
    ASSERT_TRUE(ReadsTone(1000.0)) << PageText(IDC_M_STATUS);
    EXPECT_NEAR(Page().LastReport().fundamentalDbfs, -6.0, 0.05);
    EXPECT_LT(Page().LastReport().thdnDb, -130.0) << PageText(IDC_M_THDN);
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
    EXPECT_FALSE(Page().m_testTone.IsPlaying());

    // An output that is not there: said, and nothing plays.
    c.output = "card.gone";
    Page().ChooseInput(c);
    Page().SetDlgItemText(IDC_M_TONE_FREQUENCY, "1000");
    Page().SetDlgItemText(IDC_M_TONE_LEVEL, "-6");
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_TONE)));
    EXPECT_FALSE(Page().m_testTone.IsPlaying());
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"输出设备已断开：card.gone"}));
}

// The frequency response through the second card at 96000 Hz in float: the
// sweep plays on the chosen output, and the response reaches 0.45 of the
// rate, flat as the card's cable is, on the channel measured: the right one
// here comes back at half the level, against the sweep and against the left.
TEST_F(MeasuredInputTest, TheResponseSweepsTheChosenDevicesToNearHalfTheRate)
{
    LoopbackCircuit circuit;
    circuit.filter[1].b0 = 0.5;
    LoopbackCard::SetCircuit(circuit);
    OpenPage();
    ASSERT_TRUE(Click(Page().GetDlgItem(IDC_M_RESPONSE)));
    CResponseWnd* pWnd = Page().ResponseWindow();
    ASSERT_NE(pWnd, nullptr);
    const double halfDb = 20 * std::log10(0.5);
    struct Case {
        int channel;
        bool againstOther;
        double db;
        const char* readout; // in the status line, or null
    };
    for (const Case& k : {Case{0, false, 0.0, nullptr}, Case{1, false, halfDb, nullptr},
                          Case{1, true, halfDb, "（右声道 / 左声道）"}}) {
        SCOPED_TRACE(k.channel * 2 + k.againstOther);
        InputChoice c = CardIn(k.channel, SampleFormat::F32);
        c.output = "card.out";
        Page().ChooseInput(c);
        ASSERT_TRUE(WaitFor([&] { return pWnd->GetState() == CResponseWnd::State::Idle; }, std::chrono::seconds(20)));
        // The other channel named as the reference, from the first buffer
        // of the new input on.
        const std::string other = k.channel == 1 ? "左声道" : "右声道";
        EXPECT_TRUE(WaitFor([&] {
            CString s;
            pWnd->m_cbReference.GetLBText(1, s);
            return other == s.GetString();
        }));
        pWnd->m_cbReference.SetCurSel(k.againstOther ? 1 : 0);
        const int nBefore = pWnd->Results();
        ASSERT_TRUE(Click(pWnd->GetDlgItem(IDC_R_MEASURE)));
        ASSERT_TRUE(WaitFor([&] { return pWnd->Results() > nBefore && pWnd->GetState() == CResponseWnd::State::Idle; },
                            std::chrono::seconds(20)));
        ASSERT_EQ(pWnd->Shown().status, ResponseResult::Status::Ok);
        const std::vector<ResponsePoint>& points = pWnd->Shown().points;
        ASSERT_FALSE(points.empty());
        EXPECT_NEAR(points.back().frequencyHz, 0.45 * kRate, 1.0);
        // Against the left, the right's half is what is left of it.
        const double expected = k.againstOther ? halfDb : k.db;
        double dWorst = 0;
        for (const ResponsePoint& p : points)
            dWorst = std::max(dWorst, std::fabs(p.magnitudeDb - expected));
        EXPECT_LT(dWorst, 0.05);
        CString status;
        pWnd->GetDlgItemText(IDC_R_STATUS, status);
        if (k.readout != nullptr) {
            EXPECT_NE(std::string(status.GetString()).find(k.readout), std::string::npos) << status.GetString();
        }
    }
}

// Calibrating what the tab measures: the chosen device's channel and rate.
TEST_F(MeasuredInputTest, CalibrationTakesTheChannelMeasuredAtTheChosenRate)
{
    OpenPage();
    m_tone = std::make_unique<FloatTone>();
    ASSERT_TRUE(m_tone->Open("card.out"));
    Page().ChooseInput(CardIn(1, SampleFormat::S24));
    ASSERT_TRUE(ReadsTone(kRightHz));
    const double dbfs = 20 * std::log10(kRightAmplitude); // AES17: the sine's peak against full scale
    ASSERT_TRUE(WaitFor([&] { return std::fabs(Page().LastLevels(1).rmsDbfs - dbfs) < 0.05; }));
    CCalibrateDlg dlg(&Page());
    std::string group, now;
    PostUntilDone([&] {
        if (dlg.GetSafeHwnd() == nullptr)
            return false;
        CString s;
        dlg.GetDlgItemText(IDC_CAL_INPUT_GROUP, s);
        group = s.GetString();
        dlg.GetDlgItemText(IDC_CAL_INPUT_NOW, s);
        now = s.GetString();
        dlg.SetDlgItemText(IDC_CAL_INPUT_VOLTS, "0.25");
        Click(dlg.GetDlgItem(IDOK));
        return true;
    });
    dlg.DoModal();
    EXPECT_EQ(group, "输入（右声道）");
    EXPECT_NE(now.find("96000 Hz"), std::string::npos) << now;
    // 0.25 V for a quarter of full scale: a full-scale sine is 1 V, at 96000 Hz.
    EXPECT_NEAR(CalibrationStore::Read(kRate, kRate).inputVrmsAtFullScale, 1.0, 0.01);
    EXPECT_FALSE(CalibrationStore::Read(48000, 48000).InputCalibrated());
}

TEST_F(MeasuredInputTest, TheInputDialogListsTheDevicesAndKeepsAChosenOneThatIsGone)
{
    InputChoice gone = CardIn(1, SampleFormat::F32);
    gone.device = "card.gone";
    CInputDlg dlg(&Page(), gone, SoundDevices::List(true), SoundDevices::List(false));
    ASSERT_TRUE(dlg.Create(IDD_INPUT, &Page()));
    std::vector<std::string> entries;
    for (int i = 0; i < dlg.m_cbDevice.GetCount(); ++i) {
        CString s;
        dlg.m_cbDevice.GetLBText(i, s);
        entries.emplace_back(s.GetString());
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"跟随主窗口", "Loopback", "USB Card Analog", "card.gone（已断开）"}));
    EXPECT_EQ(dlg.m_cbDevice.GetCurSel(), 3);
    EXPECT_EQ(dlg.m_cbChannel.GetCurSel(), 1);
    // What the selected device runs at and takes; a rate the server does
    // not say is said to be unknown.
    auto note = [&] {
        CString s;
        dlg.GetDlgItemText(IDC_IN_NOTE, s);
        return std::string(s.GetString());
    };
    EXPECT_EQ(note(), "这个设备现在不在：接上后自动开始测量。");
    dlg.m_cbDevice.SetCurSel(2);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_IN_DEVICE, CBN_SELCHANGE), 0);
    EXPECT_EQ(note(), "设备本身：未知；可用：16 bit、24 bit、32-bit float，8000 到 192000 Hz。");
    dlg.m_cbDevice.SetCurSel(3);
    EXPECT_EQ(dlg.m_cbOutput.GetCount(), 3); // the default, then both outputs
    EXPECT_EQ(dlg.m_cbOutput.GetCurSel(), 0);
    // The lists follow the server while the dialog is open; what is
    // selected stays.
    ASSERT_TRUE(LoopbackCard::Unplug("card.out"));
    EXPECT_TRUE(WaitFor([&] { return dlg.m_cbOutput.GetCount() == 2; }));
    ASSERT_TRUE(LoopbackCard::Replug("card.out"));
    EXPECT_TRUE(WaitFor([&] { return dlg.m_cbOutput.GetCount() == 3; }));
    EXPECT_EQ(dlg.m_cbDevice.GetCurSel(), 3);
    // Chosen, and kept for the next start.
    dlg.m_cbDevice.SetCurSel(2);
    dlg.m_cbOutput.SetCurSel(2);
    dlg.m_cbRate.SetCurSel(5);
    dlg.m_cbFormat.SetCurSel(1);
    ASSERT_TRUE(Click(dlg.GetDlgItem(IDOK)));
    const InputChoice& c = dlg.Choice();
    EXPECT_EQ(c.device, "card.in");
    EXPECT_EQ(c.output, "card.out");
    EXPECT_EQ(c.channel, 1);
    EXPECT_EQ(c.rate, 192000);
    EXPECT_EQ(c.format, SampleFormat::S24);
    c.Save();
    EXPECT_EQ(InputChoice::Load(), c);
    dlg.DestroyWindow();
}

namespace {

// The measured input on a private sound server (PulseAudio, and PipeWire in
// the binary's second run), without windows: a float null sink at 96000 Hz
// that the test tone plays on by name, and its monitor chosen as the input.
class MeasuredInputOnServer : public PrivatePulseTest {
  protected:
    void SetUp() override
    {
        SetWaveBackend(nullptr);
        PrivatePulseTest::SetUp();
    }
    void TearDown() override
    {
        PumpMessagesFor(std::chrono::milliseconds(5));
        PrivatePulseTest::TearDown();
        LoopbackCard::Use();
    }
    static std::optional<std::string> LoadCard()
    {
        return Pactl("load-module module-null-sink sink_name=lab_card format=float32le rate=96000 channels=2 "
                     "sink_properties=device.description=LabCard");
    }
    // What a sink of the input hears: the left channel in 16-bit steps, and
    // the losses.
    struct Heard : CBufferSink {
        std::vector<float> left;
        int rate = 0;
        SampleFormat format = SampleFormat::S16;
        std::string lost;
        void OnInputBuffer(const InputBuffer& b) override
        {
            rate = b.nRate;
            format = b.format;
            for (int i = 0; i < b.nFrames; ++i)
                left.push_back(b.pFrames[2 * i]);
        }
        void OnInputLost(const CString& why) override { lost = why.GetString(); }
    };
};

} // namespace

TEST_F(MeasuredInputOnServer, AChosenFloatSourceIsMeasuredUntilItIsUnloadedAndAgainOnceItIsBack)
{
    std::optional<std::string> module = LoadCard();
    ASSERT_TRUE(module);
    CTestTone tone;
    tone.SetFrequency(997);
    tone.SetLevel(-6);
    ASSERT_EQ(tone.Start(kRate, "lab_card", SampleFormat::F32), MMSYSERR_NOERROR);
    Heard heard;
    CMeasuredInput input(nullptr);
    input.AddBufferSink(&heard);
    InputChoice c;
    c.device = "lab_card.monitor";
    c.rate = kRate;
    c.format = SampleFormat::F32;
    input.Choose(c);
    EXPECT_TRUE(input.Capturing());
    // Half a second to settle, then a whole analysis window.
    constexpr size_t kWindow = 65536;
    ASSERT_TRUE(PumpUntil([&] { return heard.left.size() > kWindow + kRate / 2; }, std::chrono::seconds(15)));
    EXPECT_EQ(heard.rate, kRate);
    EXPECT_EQ(heard.format, SampleFormat::F32);
    std::vector<float> window(heard.left.end() - kWindow, heard.left.end());
    for (float& v : window)
        v /= 32768.0f;
    ToneAnalyzer analyzer;
    const ToneReport r = analyzer.Analyze(window.data(), static_cast<int>(kWindow), kRate);
    ASSERT_TRUE(r.tone);
    EXPECT_NEAR(r.frequencyHz, 997.0, 0.01);
    EXPECT_NEAR(r.fundamentalDbfs, -6.0, 0.05);
    // Played and captured in float: far below the 16-bit floor.
    EXPECT_LT(r.thdnDb, -130.0);

    // Unloaded: said by the monitor's description, the stream closed.
    ASSERT_TRUE(Pactl("unload-module " + *module));
    EXPECT_TRUE(PumpUntil([&] { return heard.lost == "输入设备已断开：Monitor of LabCard"; }, std::chrono::seconds(5)))
        << heard.lost;
    EXPECT_FALSE(input.Capturing());
    // Back: captured again, and the tone plays on it again by itself.
    module = LoadCard();
    ASSERT_TRUE(module);
    const size_t nBefore = heard.left.size();
    EXPECT_TRUE(
        PumpUntil([&] { return input.Capturing() && heard.left.size() > nBefore + kRate; }, std::chrono::seconds(10)));
    EXPECT_TRUE(PumpUntil(
        [&] {
            return heard.left.size() > nBefore + kRate &&
                   std::any_of(heard.left.end() - 4800, heard.left.end(), [](float v) { return std::fabs(v) > 8000; });
        },
        std::chrono::seconds(10)))
        << "the tone came back";
    EXPECT_EQ(input.LostText(), CString());
    tone.Stop();
    input.RemoveBufferSink(&heard);
}
