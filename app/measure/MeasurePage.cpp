// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/measure/MeasurePage.h"

#include "analysis/MeasureExport.h"
#include "analysis/ResidualBurstWatch.h"
#include "analysis/VoltLevels.h"
#include "app/common/CalibrationStore.h"
#include "app/common/wnd/WindowExport.h"
#include "app/instruments/GeneratorWnd.h"
#include "app/instruments/ImdWnd.h"
#include "app/instruments/ImpedanceWnd.h"
#include "app/instruments/LogWnd.h"
#include "app/instruments/ResponseWnd.h"
#include "app/instruments/ScopeWnd.h"
#include "app/instruments/SpectrumWnd.h"
#include "app/instruments/ThdSweepWnd.h"
#include "app/measure/CalibrateDlg.h"
#include "app/measure/InputDlg.h"
#include "app/measure/ReadoutText.h"
#include "audio/AudioManager.h"
#include "audio/SoundDevices.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"
#include "views/AudioManagerWnd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <string>

namespace {

// Settings of the page that survive a restart.
const char kSection[] = "measure";
const char kToneLevelEntry[] = "tone_level_dbfs";
const char kToneFrequencyEntry[] = "tone_frequency_hz";
// Used when nothing is kept yet, and in place of a kept value that is out of range.
constexpr double kDefaultToneLevel = -6.0;
constexpr double kDefaultToneFrequency = 1000.0;
// The lower limit both for the kept level in OnInitDialog and for a typed one in ReadToneLevel.
// The message in OnTone spells out the same -120, so the two change together.
constexpr double kMinToneLevel = -120.0;

const char kToneOnText[] = "开始测试音";
const char kToneOffText[] = "停止测试音";

struct ExportKind {
    const char* pszName;     // in the combo box
    const char* pszFileName; // suggested
    const char* pszDefExt;
    const char* pszFilter;
};
// The order is fixed: the index here is the combo box index and the nKind of OnExport and
// ExportTo, where 3 is the picture and 0 to 2 need samples. A new kind needs its own branch in
// ExportTo.
const ExportKind kExportKinds[] = {
    {"频谱 (CSV)", "spectrum.csv", "csv", "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||"},
    {"波形 (CSV)", "waveform.csv", "csv", "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||"},
    {"波形 (WAV)", "waveform.wav", "wav", "WAV 文件 (*.wav)|*.wav|所有文件 (*.*)|*.*||"},
    {"图像 (PNG)", "views.png", "png", "PNG 图像 (*.png)|*.png|所有文件 (*.*)|*.*||"},
};

// The largest power of two from the analysis' shortest window up to n.
int WindowWithin(size_t n)
{
    // Doubles as long as the next size still fits. With 50000 samples held it ends at 32768, since
    // 65536 would be more than there are.
    int w = ToneAnalyzer::kMinWindow;
    while (static_cast<size_t>(w) * 2 <= n && w * 2 <= CMeasurePage::kWindow)
        w *= 2;
    // 0 when even the shortest window does not fit; callers take that as too little signal to
    // analyze.
    return static_cast<size_t>(w) <= n ? w : 0;
}

} // namespace

// m_window gets its full size once, here. WindowWithin gives no window longer than kWindow, so
// Update can fill it without resizing.
CMeasurePage::CMeasurePage(CAudioManager* pManager, CAudioManagerWnd* pAudioWnd)
    : CDialog(IDD_MEASURE, pAudioWnd), m_pManager(pManager), m_pAudioWnd(pAudioWnd),
      m_input(pAudioWnd, [this](const CString& notice) { OnInputNotice(notice); }),
      m_window(static_cast<size_t>(kWindow))
{
}

// The instrument windows go first: they take their buffers from m_input, and the response window
// also has a pointer to m_testTone. They have to leave both while these members still exist, so a
// new window has to be reset here too.
CMeasurePage::~CMeasurePage()
{
    m_pSpectrum.reset(); // closes it
    m_pScope.reset();
    m_pResponse.reset();
    m_pLog.reset();
    m_pImd.reset();
    m_pSweep.reset();
    m_pGenerator.reset();
    m_pImpedance.reset();
    m_input.RemoveBufferSink(this);
    m_testTone.Stop();
}

const CMessageMap* CMeasurePage::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapCommand<IDC_M_TONE, &CMeasurePage::OnTone, BN_CLICKED>(),
        MapCommand<IDC_M_CALIBRATE, &CMeasurePage::OnCalibrate, BN_CLICKED>(),
        MapCommand<IDC_M_EXPORT, &CMeasurePage::OnExport, BN_CLICKED>(),
        MapCommand<IDC_M_SPECTRUM, &CMeasurePage::OnSpectrum, BN_CLICKED>(),
        MapCommand<IDC_M_SCOPE, &CMeasurePage::OnScope, BN_CLICKED>(),
        MapCommand<IDC_M_RESPONSE, &CMeasurePage::OnResponse, BN_CLICKED>(),
        MapCommand<IDC_M_INPUT, &CMeasurePage::OnInput, BN_CLICKED>(),
        MapCommand<IDC_M_LOG, &CMeasurePage::OnLog, BN_CLICKED>(),
        MapCommand<IDC_M_IMD, &CMeasurePage::OnImd, BN_CLICKED>(),
        MapCommand<IDC_M_SWEEP, &CMeasurePage::OnSweep, BN_CLICKED>(),
        MapCommand<IDC_M_GENERATOR, &CMeasurePage::OnGenerator, BN_CLICKED>(),
        MapCommand<IDC_M_IMPEDANCE, &CMeasurePage::OnImpedance, BN_CLICKED>(),
        // Taken when typed out (Enter, or leaving the field), not at every
        // keystroke: typing 1500 would play 1, 15 and 150 Hz on the way.
        MapCommand<IDC_M_TONE_LEVEL, &CMeasurePage::OnChangeToneLevel, EN_KILLFOCUS>(),
        MapCommand<IDC_M_TONE_FREQUENCY, &CMeasurePage::OnChangeToneFrequency, EN_KILLFOCUS>(),
    };
    static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CMeasurePage::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_M_EXPORT_KIND, m_cbExportKind);
}

BOOL CMeasurePage::OnInitDialog()
{
    CDialog::OnInitDialog();

    // Inside the tab, below its row of tabs, where the control panel is.
    RECT rc;
    CWnd* pHolder = GetParent();
    pHolder->GetClientRect(&rc);
    // The 20 pixels at the top leave room for the row of tabs, the 4 are a margin on the other
    // sides. In a holder of 400 by 300 the page is placed at (4, 20) with 392 by 276.
    const int left = rc.left + 4;
    const int top = rc.top + 20;
    MoveWindow(left, top, rc.right - 4 - left, rc.bottom - 4 - top, TRUE);

    // Screen readers read each read-out under a fixed name, its text as the
    // value.
    static const struct {
        UINT nID;
        const char* pszName;
    } readouts[] = {
        {IDC_M_FREQUENCY, "频率"},
        {IDC_M_LEVEL_LEFT, "左声道电平"},
        {IDC_M_LEVEL_RIGHT, "右声道电平"},
        {IDC_M_THD, "THD"},
        {IDC_M_THDN, "THD+N"},
        {IDC_M_SNR, "SNR、SNR (A) 与 SINAD"},
        {IDC_M_HARMONICS, "谐波"},
        {IDC_M_STATUS, "测量状态"},
        {IDC_M_TONE_VOLTS, "测试音电压"},
        {IDC_M_TONE_FREQUENCY, "测试音频率 (Hz)"},
        {IDC_M_TONE_LEVEL, "测试音电平 (dBFS)"},
        {IDC_M_EXPORT_KIND, "导出内容"},
    };
    for (const auto& r : readouts) {
        // The cast also covers an ID without a control: GetDlgItem's null stays null and the entry
        // is skipped.
        if (auto* pCtl = dynamic_cast<CHostedControl*>(GetDlgItem(static_cast<int>(r.nID))))
            pCtl->SetReadoutName(r.pszName);
    }

    for (const ExportKind& k : kExportKinds)
        m_cbExportKind.AddString(k.pszName);
    m_cbExportKind.SetCurSel(0);

    // Kept values pass the same limits as typed ones in ReadToneLevel and ReadToneFrequency, as
    // the settings may hold anything. One out of range falls back to the default instead of being
    // cut to the limit.
    double dLevel = GetProfileDouble(kSection, kToneLevelEntry, kDefaultToneLevel);
    if (dLevel > 0 || dLevel < kMinToneLevel)
        dLevel = kDefaultToneLevel;
    double dFrequency = GetProfileDouble(kSection, kToneFrequencyEntry, kDefaultToneFrequency);
    if (dFrequency < 1 || dFrequency > 24000)
        dFrequency = kDefaultToneFrequency;
    m_testTone.SetLevel(dLevel);
    m_testTone.SetFrequency(dFrequency);
    CString text;
    text.Format("%g", dFrequency);
    SetDlgItemText(IDC_M_TONE_FREQUENCY, text);
    text.Format("%g", dLevel);
    SetDlgItemText(IDC_M_TONE_LEVEL, text);
    SetDlgItemText(IDC_M_TONE, kToneOnText);

    // The page joins before an input is chosen, so that it misses none of the buffers that follow.
    // ChooseInput also fills the read-outs for the first time.
    m_input.AddBufferSink(this);
    ChooseInput(InputChoice::Load());
    return TRUE;
}

// Looked up for the present rates at each call, with no copy kept in the page, so that a new
// calibration or another rate shows at the next refresh.
Calibration CMeasurePage::CurrentCalibration() const
{
    if (m_pManager == nullptr)
        return Calibration{};
    return CalibrationStore::Read(CalibrationRate(true), CalibrationRate(false));
}

unsigned CMeasurePage::CalibrationRate(bool bInput) const
{
    // A chosen device is calibrated at the rate it runs at, the default ones
    // at the main window's.
    const InputChoice& c = m_input.Choice();
    // Input and output are decided separately. With the input following a main window that records
    // at 44100 Hz and a named output set to 96000 Hz, the input rate is 44100 and the output rate
    // 96000.
    if (bInput ? !c.FollowsMainWindow() : !c.output.empty())
        return static_cast<unsigned>(c.rate);
    if (m_pManager == nullptr)
        return 48000;
    return bInput ? m_pManager->m_wfxRecord.nSamplesPerSec : m_pManager->m_wfxPlay.nSamplesPerSec;
}

// Takes interleaved stereo frames from m_input: drops what no longer belongs to the signal, adds
// the buffer to the history, keeps it for export, and runs Update when enough new signal has come.
void CMeasurePage::OnInputBuffer(const InputBuffer& buffer)
{
    if (buffer.pFrames == nullptr || buffer.nFrames < 1)
        return;
    // Another side, rate or resolution: what the history holds is another
    // signal.
    if (!m_history.Continues(buffer.nRate, buffer.nSide) || buffer.format != m_format) {
        // The mark of the last update goes back together with the history. The difference taken
        // below is unsigned and would wrap to a huge number if the mark were ahead of the total.
        m_history.Clear();
        m_nFramesAtUpdate = 0;
        m_bHaveReport = false;
    }
    m_format = buffer.format;
    // The history holds both channels, so it stays valid when the measured one changes; just the
    // report, made from one channel, has to go.
    if (buffer.nChannel != m_nChannel) {
        m_nChannel = buffer.nChannel;
        m_bHaveReport = false;
        ShowChannel();
    }
    const auto nFrames = static_cast<size_t>(buffer.nFrames);
    m_history.Push(buffer.pFrames, buffer.nFrames);
    // Two samples a frame: 1024 frames are 2048 floats. OnExport and ExportTo read this copy.
    m_lastBuffer.assign(buffer.pFrames, buffer.pFrames + nFrames * 2);
    // About four times a second of the signal's own time, while the page
    // shows: hidden, it only keeps the history, so that it reads at once
    // when its tab is chosen.
    if (IsWindowVisible() &&
        m_history.Samples().Total() - m_nFramesAtUpdate >= static_cast<uint64_t>(m_history.Rate() / 4)) {
        // At 48000 Hz an update is due after 12000 frames; with buffers of 1024 frames that is the
        // twelfth, at 12288.
        m_nFramesAtUpdate = m_history.Samples().Total();
        Update();
    }
}

// The text passed in is not used here: the status line takes it from m_strInputNotice, which
// OnInputNotice sets.
void CMeasurePage::OnInputLost(const CString&)
{
    m_history.Forget();
    m_nFramesAtUpdate = 0;
    m_bHaveReport = false;
    ShowReadouts();
}

// Skips the wait and the visibility test of OnInputBuffer. The mark moves as well, so that the
// next regular update comes a full quarter second later.
void CMeasurePage::UpdateNow()
{
    if (m_history.Rate() > 0 && m_history.Samples().Size() > 0) {
        m_nFramesAtUpdate = m_history.Samples().Total();
        Update();
    }
}

// Levels are taken from both channels, the tone figures from m_nChannel alone. The long analysis
// has to come before BreaksInWindow and FrequencyNear, which work from its frequency and
// fundamental.
void CMeasurePage::Update()
{
    // Levels over the last quarter second.
    const size_t nLevelFrames =
        std::min(m_history.Samples().Size(), static_cast<size_t>(std::max(m_history.Rate() / 4, 1)));
    std::vector<float> frames(nLevelFrames * 2);
    if (nLevelFrames > 0 && m_history.Samples().LatestFrames(nLevelFrames, frames.data())) {
        m_levels[0] = MeasureLevels(frames.data(), nLevelFrames, 0);
        m_levels[1] = MeasureLevels(frames.data(), nLevelFrames, 1);
    }

    // The frequency from a window of at most three quarters of a second, so
    // that a new tone reads right within a second; the distortion from the
    // longest window held.
    const int nLong = WindowWithin(m_history.Samples().Size());
    // With too little signal for an analysis the levels are still shown.
    if (nLong == 0) {
        ShowReadouts();
        return;
    }
    m_history.Samples().Latest(m_nChannel, static_cast<size_t>(nLong), m_window.data());
    m_report = m_analyzer.Analyze(m_window.data(), nLong, m_history.Rate());
    m_nWindowUsed = nLong;
    // Cleared here because BreaksInWindow, which sets it, is not called when the report has no
    // tone; an old true would go on withholding the figures.
    m_bStarting = false;
    m_nBreaks = m_report.tone ? BreaksInWindow(nLong) : 0;
    m_dFrequency = m_report.frequencyHz;
    // At 48000 Hz three quarters of a second are 36000 samples, which gives a window of 32768,
    // about 0.68 s.
    const int nShort = std::min(nLong, WindowWithin(static_cast<size_t>(m_history.Rate()) * 3 / 4));
    if (nShort > 0 && nShort < nLong) {
        // The newest samples are at the end of the window: with 65536 and 32768 the short one
        // starts at index 32768.
        const float* pNewest = m_window.data() + (nLong - nShort);
        // A tone the whole window holds is read in the newest samples at its
        // own bin; only a new tone or a change needs their whole analysis.
        const std::optional<double> near = m_report.tone
                                               ? m_analyzer.FrequencyNear(pNewest, nShort, m_history.Rate(),
                                                                          m_report.frequencyHz, m_report.fundamentalRms)
                                               : std::nullopt;
        if (near) {
            m_dFrequency = *near;
        } else {
            // This second analysis supplies the frequency alone; m_report, and with it the
            // distortion, stays that of the long window. If it finds no signal, the long window's
            // frequency stands.
            const ToneReport quick = m_analyzer.Analyze(pNewest, nShort, m_history.Rate());
            if (quick.status != ToneStatus::NoSignal)
                m_dFrequency = quick.frequencyHz;
        }
    }
    m_bHaveReport = true;
    ++m_nUpdates;
    ShowReadouts();
}

// Returns how many breaks the newest nSamples hold, and sets m_bStarting when the signal began
// inside them. Needs the m_report of the same window.
int CMeasurePage::BreaksInWindow(int nSamples)
{
    // The window in 16-bit steps, as it came.
    m_windowSamples.resize(static_cast<size_t>(nSamples));
    if (!m_history.Samples().LatestSamples(m_nChannel, m_windowSamples.size(), m_windowSamples.data()))
        return 0;
    // A signal that began inside the window, after more than a period of
    // near silence (under a tenth of the tone's peak over the window, which
    // the tone passes every half period once it is on), is a start and not
    // a break: the window is not whole yet, and only what follows the start
    // can hold a break.
    const double quiet = m_report.fundamentalRms * std::sqrt(2.0) * 32768.0 / 10.0;
    // For a tone whose peak is half of full scale the limit is 0.5 * 32768 / 10, about 1638 steps;
    // nStart becomes the first sample above it.
    size_t nStart = 0;
    while (nStart < m_windowSamples.size() && std::fabs(m_windowSamples[nStart]) <= quiet)
        ++nStart;
    // In samples: 1000 Hz at 48000 Hz is 48. Without a frequency it is 0, and kMinBlock alone
    // decides below.
    const double period = m_report.frequencyHz > 0 ? m_history.Rate() / m_report.frequencyHz : 0.0;
    m_bStarting = static_cast<double>(nStart) > std::max(period, static_cast<double>(ResidualBursts::kMinBlock));
    // A short quiet stretch is just the tone near a zero crossing, so the whole window is
    // searched.
    if (!m_bStarting)
        nStart = 0;
    // Counted as the history counts frames, so that the blocks seen the
    // time before keep their fits.
    const uint64_t nFirst = m_history.Samples().Total() - m_windowSamples.size() + nStart;
    // With 100000 frames counted, a window of 65536 and a start at 5000, the first sample handed
    // over is number 39464. A window that is quiet throughout gives an empty span.
    return m_breaks.Bursts(std::span<const float>(m_windowSamples).subspan(nStart), nFirst, m_report.frequencyHz,
                           m_history.Rate());
}

// Shows one of three states: no signal, with dashes throughout; levels alone, while there is no
// report or its figures are withheld; or everything. It reads members and measures nothing, so it
// can be called whenever one of them has changed.
void CMeasurePage::ShowReadouts()
{
    const Calibration cal = CurrentCalibration();
    // The input factor holds for what comes in at the input; when the history is of the playback
    // side, levels stay without volts.
    const bool bInputVolts = cal.InputCalibrated() && m_history.Side() == AUDIO_DIR_RECORD;
    if (m_history.Rate() == 0 || m_history.Samples().Size() == 0) {
        SetDlgItemText(IDC_M_FREQUENCY, "—");
        SetDlgItemText(IDC_M_LEVEL_LEFT, "—");
        SetDlgItemText(IDC_M_LEVEL_RIGHT, "—");
        ShowDistortion(nullptr);
        // A chosen device that is gone says so in place of the signal.
        SetDlgItemText(IDC_M_STATUS, m_strInputNotice.IsEmpty() ? CString("无信号") : m_strInputNotice);
        ShowToneVolts();
        return;
    }
    SetDlgItemText(IDC_M_LEVEL_LEFT, ReadoutText::Level(m_levels[0], cal, bInputVolts));
    SetDlgItemText(IDC_M_LEVEL_RIGHT, ReadoutText::Level(m_levels[1], cal, bInputVolts));
    // A window that a gap, lost samples or a click broke into gives no
    // figures: they would be the break's, not the circuit's. The next
    // windows, once the break has passed out of them, read again.
    const bool bTone = m_bHaveReport && m_report.status != ToneStatus::NoSignal && m_nBreaks == 0 && !m_bStarting;
    CString frequency = "—";
    if (bTone)
        frequency.Format("%.2f Hz", m_dFrequency);
    SetDlgItemText(IDC_M_FREQUENCY, frequency);
    ShowDistortion(bTone ? &m_report : nullptr);
    // A break outranks a start when both are found. Null means that nothing is withheld.
    const char* pszWithheld = m_nBreaks > 0 ? "输入有间断（缺样、断续或爆音）：这段信号不给读数，等它过去"
                              : m_bStarting ? "测量中…：信号刚开始，等它填满分析窗口"
                                            : nullptr;
    SetDlgItemText(IDC_M_STATUS,
                   m_bHaveReport ? ReadoutText::Status(m_report, m_history.Side(), m_history.Rate(), cal, pszWithheld)
                                 : CString("测量中…"));
    ShowToneVolts();
}

// Null puts dashes in all four fields, so that no figure of an earlier tone is left standing.
void CMeasurePage::ShowDistortion(const ToneReport* pReport)
{
    if (pReport == nullptr) {
        SetDlgItemText(IDC_M_THD, "THD：—");
        SetDlgItemText(IDC_M_THDN, "THD+N：—");
        SetDlgItemText(IDC_M_SNR, "SNR：—");
        SetDlgItemText(IDC_M_HARMONICS, "谐波：—");
        return;
    }
    const ToneReport& r = *pReport;
    SetDlgItemText(IDC_M_THD, ReadoutText::Thd(r));
    SetDlgItemText(IDC_M_THDN, ReadoutText::Thdn(r));
    SetDlgItemText(IDC_M_SNR, ReadoutText::Snr(r));
    SetDlgItemText(IDC_M_HARMONICS, ReadoutText::Harmonics(r));
}

// Takes dBFS, or volts with a V at the end. On false rDbfs is unchanged, so callers can keep the
// level they have.
bool CMeasurePage::ReadToneLevel(double& rDbfs) const
{
    CString text;
    GetDlgItemText(IDC_M_TONE_LEVEL, text);
    std::string s = text.Str();
    // Blanks at the end go first, or the V would not be found as the last character.
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    const bool bVolts = !s.empty() && (s.back() == 'V' || s.back() == 'v');
    if (bVolts)
        s.pop_back();
    double d = 0;
    if (!ParseNumber(s, d))
        return false;
    if (bVolts) {
        const Calibration cal = CurrentCalibration();
        // Volts mean nothing without an output factor, and zero or less has no logarithm.
        if (!cal.OutputCalibrated() || d <= 0)
            return false;
        // With 1 Vrms at full scale, 0.5V becomes 20 * log10(0.5), about -6.02 dBFS.
        d = 20.0 * std::log10(d / cal.outputVrmsAtFullScale);
    }
    // Tested after the conversion, so that it also refuses volts above full scale: 2V in the same
    // example would be +6.02 dBFS.
    if (d > 0 || d < kMinToneLevel)
        return false;
    rDbfs = d;
    return true;
}

bool CMeasurePage::ReadToneFrequency(double& rHz) const
{
    CString text;
    GetDlgItemText(IDC_M_TONE_FREQUENCY, text);
    double d = 0;
    if (!ParseNumber(text.Str(), d) || d < 1 || d > 24000)
        return false;
    rHz = d;
    return true;
}

void CMeasurePage::ShowToneVolts()
{
    const Calibration cal = CurrentCalibration();
    CString text;
    if (m_testTone.IsServerGone()) {
        // Started, and playing again by itself once the server is back.
        text = "测试音没有声音：声音服务器已断开，正在重新连接…";
    } else if (cal.OutputCalibrated()) {
        // The way back from ReadToneLevel: -6 dBFS is a factor of about 0.501, which with 2 Vrms
        // at full scale shows about 1 Vrms.
        text = "＝ " +
               ReadoutText::Volts(std::pow(10.0, m_testTone.GetLevel() / 20.0) * cal.outputVrmsAtFullScale, "Vrms") +
               "（可输入伏特，如 0.5V）";
    } else {
        text = "输出未校准";
    }
    // ShowReadouts calls this at each refresh, several times a second, while the text seldom
    // changes; the control is written to just when it differs.
    CString old;
    GetDlgItemText(IDC_M_TONE_VOLTS, old);
    if (!(old == text))
        SetDlgItemText(IDC_M_TONE_VOLTS, text);
}

void CMeasurePage::OnChangeToneLevel()
{
    double d = 0;
    if (!ReadToneLevel(d))
        return; // half typed: the tone keeps its level until the text is one
    m_testTone.SetLevel(d);
    // Kept in dBFS even when typed in volts, so a later calibration changes the volts shown and
    // not the level played.
    WriteProfileDouble(kSection, kToneLevelEntry, d);
    ShowToneVolts();
}

void CMeasurePage::OnChangeToneFrequency()
{
    double d = 0;
    // As with the level, an unusable text is passed over in silence here; OnTone is where the user
    // is told.
    if (!ReadToneFrequency(d))
        return;
    m_testTone.SetFrequency(d);
    WriteProfileDouble(kSection, kToneFrequencyEntry, d);
}

// One button starts and stops. The fields are read again at the start, because the focus handlers
// drop invalid text without a word and the tone would otherwise play something other than what the
// field says.
void CMeasurePage::OnTone()
{
    if (m_testTone.IsPlaying()) {
        m_testTone.Stop();
        SetDlgItemText(IDC_M_TONE, kToneOnText);
        return;
    }
    double dLevel = 0;
    double dFrequency = 0;
    if (!ReadToneLevel(dLevel)) {
        AfxMessageBox("测试音电平无效：请输入 -120 到 0 之间的 dBFS 值（输出校准后也可输入伏特，如 0.5V）。",
                      MB_OK | MB_ICONWARNING);
        return;
    }
    if (!ReadToneFrequency(dFrequency)) {
        AfxMessageBox("测试音频率无效：请输入 1 到 24000 之间的 Hz 值。", MB_OK | MB_ICONWARNING);
        return;
    }
    // Set before Start, so that the tone begins with the values in the fields.
    m_testTone.SetLevel(dLevel);
    m_testTone.SetFrequency(dFrequency);
    // On the output chosen under "输入…", at the rate and resolution chosen
    // there; else on the default one, as the main window plays.
    const InputChoice& choice = m_input.Choice();
    MMRESULT r;
    if (choice.output.empty()) {
        const int nRate = m_pManager != nullptr ? static_cast<int>(m_pManager->m_wfxPlay.nSamplesPerSec) : 48000;
        r = m_testTone.Start(nRate);
    } else {
        r = m_testTone.Start(choice.rate, choice.output, choice.format);
    }
    if (r != MMSYSERR_NOERROR) {
        CString text = "没找到声卡";
        // A named output that is not there is told apart from one that refuses the rate or format;
        // with the default output any failure reads as no sound card.
        if (r == MMSYSERR_BADDEVICEID && !choice.output.empty())
            text = CString("输出设备已断开：") + choice.output.c_str();
        else if (!choice.output.empty())
            text.Format("输出设备无法以所选格式打开：%s（%d Hz，%s）", choice.output.c_str(), choice.rate,
                        SampleFormatLabel(choice.format));
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        return;
    }
    // Changed after a successful start; the error paths above leave the button offering to start.
    SetDlgItemText(IDC_M_TONE, kToneOffText);
}

// Null both before the first opening and after the window was closed. The object outlives its
// window and is opened again by OnSpectrum; the other instruments work the same way.
CSpectrumWnd* CMeasurePage::SpectrumWindow() const
{
    return m_pSpectrum && m_pSpectrum->IsOpen() ? m_pSpectrum.get() : nullptr;
}

void CMeasurePage::OnSpectrum()
{
    // Owned by the main dialog, like the calibration dialog, so that it
    // stays above it.
    if (!m_pSpectrum)
        m_pSpectrum = std::make_unique<CSpectrumWnd>(TopWindow(), &m_input, this);
    // Open on a window that is already open brings it to the front, so a second click makes no
    // second window.
    if (!m_pSpectrum->Open())
        AfxMessageBox("无法打开频谱窗口。", MB_OK | MB_ICONWARNING);
}

CScopeWnd* CMeasurePage::ScopeWindow() const
{
    return m_pScope && m_pScope->IsOpen() ? m_pScope.get() : nullptr;
}

void CMeasurePage::OnScope()
{
    if (!m_pScope)
        m_pScope = std::make_unique<CScopeWnd>(TopWindow(), &m_input, this);
    if (!m_pScope->Open())
        AfxMessageBox("无法打开示波器窗口。", MB_OK | MB_ICONWARNING);
}

CResponseWnd* CMeasurePage::ResponseWindow() const
{
    return m_pResponse && m_pResponse->IsOpen() ? m_pResponse.get() : nullptr;
}

void CMeasurePage::OnResponse()
{
    if (!m_pResponse) {
        m_pResponse = std::make_unique<CResponseWnd>(TopWindow(), &m_input);
        // Handed over once, at creation: the pointer stays good for the page's whole life.
        m_pResponse->SetTestTone(&m_testTone);
    }
    // A window just created does not know the output yet and has to get it before it opens; one
    // that exists was also told of later changes by ChooseInput.
    m_pResponse->SetOutput(m_input.Choice().output, m_input.Choice().format);
    if (!m_pResponse->Open())
        AfxMessageBox("无法打开频率响应窗口。", MB_OK | MB_ICONWARNING);
}

CLogWnd* CMeasurePage::LogWindow() const
{
    return m_pLog && m_pLog->IsOpen() ? m_pLog.get() : nullptr;
}

void CMeasurePage::OnLog()
{
    if (!m_pLog)
        m_pLog = std::make_unique<CLogWnd>(TopWindow(), &m_input, this);
    if (!m_pLog->Open())
        AfxMessageBox("无法打开记录窗口。", MB_OK | MB_ICONWARNING);
}

CImdWnd* CMeasurePage::ImdWindow() const
{
    return m_pImd && m_pImd->IsOpen() ? m_pImd.get() : nullptr;
}

void CMeasurePage::OnImd()
{
    if (!m_pImd)
        m_pImd = std::make_unique<CImdWnd>(TopWindow(), &m_input);
    m_pImd->SetOutput(m_input.Choice().output, m_input.Choice().format);
    if (!m_pImd->Open())
        AfxMessageBox("无法打开互调窗口。", MB_OK | MB_ICONWARNING);
}

CThdSweepWnd* CMeasurePage::SweepWindow() const
{
    return m_pSweep && m_pSweep->IsOpen() ? m_pSweep.get() : nullptr;
}

void CMeasurePage::OnSweep()
{
    if (!m_pSweep)
        m_pSweep = std::make_unique<CThdSweepWnd>(TopWindow(), &m_input);
    m_pSweep->SetOutput(m_input.Choice().output, m_input.Choice().format);
    if (!m_pSweep->Open())
        AfxMessageBox("无法打开失真扫描窗口。", MB_OK | MB_ICONWARNING);
}

CGeneratorWnd* CMeasurePage::GeneratorWindow() const
{
    return m_pGenerator && m_pGenerator->IsOpen() ? m_pGenerator.get() : nullptr;
}

// As with the response window, the output is set before opening, since a window made here has not
// been through ChooseInput.
void CMeasurePage::OnGenerator()
{
    if (!m_pGenerator)
        m_pGenerator = std::make_unique<CGeneratorWnd>(TopWindow(), &m_input);
    m_pGenerator->SetOutput(m_input.Choice().output, m_input.Choice().format);
    if (!m_pGenerator->Open())
        AfxMessageBox("无法打开信号发生器窗口。", MB_OK | MB_ICONWARNING);
}

CImpedanceWnd* CMeasurePage::ImpedanceWindow() const
{
    return m_pImpedance && m_pImpedance->IsOpen() ? m_pImpedance.get() : nullptr;
}

// An instrument that plays needs three places kept in step: the output set here, the same in
// ChooseInput, and the reset in the destructor.
void CMeasurePage::OnImpedance()
{
    if (!m_pImpedance)
        m_pImpedance = std::make_unique<CImpedanceWnd>(TopWindow(), &m_input);
    m_pImpedance->SetOutput(m_input.Choice().output, m_input.Choice().format);
    if (!m_pImpedance->Open())
        AfxMessageBox("无法打开阻抗窗口。", MB_OK | MB_ICONWARNING);
}

void CMeasurePage::OnInput()
{
    // The dialog gets a copy of the choice and the devices present now; cancelling leaves input
    // and settings as they are.
    CInputDlg dlg(this, m_input.Choice(), SoundDevices::List(true), SoundDevices::List(false));
    if (dlg.DoModal() != IDOK)
        return;
    dlg.Choice().Save();
    ChooseInput(dlg.Choice());
}

// Used at the start with the kept choice and after the input dialog with a new one. It does not
// save; OnInput does that.
void CMeasurePage::ChooseInput(const InputChoice& choice)
{
    // Set at once and not left to the first buffer, since a chosen device that is disconnected
    // sends none and the heading would go on naming the other channel.
    m_nChannel = choice.channel;
    ShowChannel();
    m_input.Choose(choice);
    // Also reaches windows that are closed at the moment, as their objects remain; null means one
    // was never opened.
    if (m_pResponse)
        m_pResponse->SetOutput(choice.output, choice.format);
    if (m_pImd)
        m_pImd->SetOutput(choice.output, choice.format);
    if (m_pSweep)
        m_pSweep->SetOutput(choice.output, choice.format);
    if (m_pGenerator)
        m_pGenerator->SetOutput(choice.output, choice.format);
    if (m_pImpedance)
        m_pImpedance->SetOutput(choice.output, choice.format);
    ShowReadouts();
}

void CMeasurePage::ShowChannel()
{
    SetDlgItemText(IDC_M_DISTORTION, m_nChannel == 1 ? "失真（右声道）" : "失真（左声道）");
}

// Kept even when there is no window to show it in; the next ShowReadouts picks it up. An empty
// notice puts the plain no-signal text back.
void CMeasurePage::OnInputNotice(const CString& notice)
{
    m_strInputNotice = notice;
    if (m_hWnd != nullptr)
        ShowReadouts();
}

// Climbs from the page through its holder to the window without a parent, which then owns the
// instrument windows.
CWnd* CMeasurePage::TopWindow()
{
    CWnd* pTop = this;
    while (pTop->GetParent() != nullptr)
        pTop = pTop->GetParent();
    return pTop;
}

void CMeasurePage::OnCalibrate()
{
    CCalibrateDlg dlg(this);
    // The dialog writes to CalibrationStore itself, so its result is not needed; ShowReadouts
    // reads the factors again either way.
    dlg.DoModal();
    ShowReadouts();
}

void CMeasurePage::OnExport()
{
    const int nKind = m_cbExportKind.GetCurSel();
    // Also catches the -1 of a box without a selection, before it is used as an index.
    if (nKind < 0 || nKind >= static_cast<int>(std::size(kExportKinds)))
        return;
    const ExportKind& k = kExportKinds[nKind];
    // A picture is made of the views on screen and needs no samples.
    if (nKind != 3 && m_lastBuffer.empty()) {
        AfxMessageBox("还没有可导出的数据：没有收到声音。", MB_OK | MB_ICONWARNING);
        return;
    }
    CFileDialog dlg(FALSE, k.pszDefExt, k.pszFileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, k.pszFilter, this);
    if (dlg.DoModal() != IDOK || dlg.GetPathName().IsEmpty())
        return;
    // The samples are read now, after the dialog has closed, so the file holds the latest buffer
    // at this moment and not the one at the click.
    ExportTo(nKind, dlg.GetPathName());
}

// Checks kind and data itself and does not rely on OnExport having done so. FALSE means that
// nothing was written or that writing failed.
BOOL CMeasurePage::ExportTo(int nKind, LPCSTR lpszPath)
{
    const size_t nFrames = m_lastBuffer.size() / 2;
    const int nRate = m_history.Rate() > 0 ? m_history.Rate() : 48000;
    if (nKind == 3) {
        if (m_pAudioWnd == nullptr)
            return FALSE;
        return WindowExport::SavePicture({&m_pAudioWnd->m_waveShow, &m_pAudioWnd->m_reflect}, lpszPath);
    }
    if (nKind < 0 || nKind > 2)
        return FALSE;
    if (nFrames == 0) {
        AfxMessageBox("还没有可导出的数据：没有收到声音。", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    if (nKind == 0)
        return WindowExport::Save(lpszPath, SpectrumCsv(m_lastBuffer.data(), nFrames, nRate));
    if (nKind == 1) {
        // In volts once the input is calibrated and measured, as the levels
        // read: a full-scale sample is the calibrated sine's peak.
        const Calibration cal = CurrentCalibration();
        const bool bVolts = cal.InputCalibrated() && m_history.Side() == AUDIO_DIR_RECORD;
        // 2 Vrms at full scale give a peak of about 2.83 V for a sample of 1.0; without a
        // calibrated input it is 0.
        const double dPeakVolts = bVolts ? cal.inputVrmsAtFullScale * std::sqrt(2.0) : 0.0;
        return WindowExport::Save(lpszPath,
                                  WaveformCsv(m_lastBuffer.data(), nFrames, nRate, SampleBits(m_format), dPeakVolts));
    }
    // What the distortion analysis reads: the longest window the history
    // holds (65536 frames, 1.37 s at 48000 Hz), not one shown buffer.
    const size_t nWindow = static_cast<size_t>(WindowWithin(m_history.Samples().Size()));
    std::vector<float> frames(nWindow * 2);
    // With too short a history the last buffer is written instead. frames may then have another
    // size than nWindow, which is why the frame count below comes from frames itself.
    if (nWindow == 0 || !m_history.Samples().LatestFrames(nWindow, frames.data()))
        frames = m_lastBuffer;
    // At the resolution it came in: 24-bit or float input stays so.
    const std::vector<uint8_t> wav = WavFileBytes(frames.data(), frames.size() / 2, nRate, SampleBits(m_format));
    // The string just carries bytes; built from iterators, it keeps the zero bytes in them.
    return WindowExport::Save(lpszPath, std::string(wav.begin(), wav.end()));
}
