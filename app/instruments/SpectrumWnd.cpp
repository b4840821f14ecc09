// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/SpectrumWnd.h"

#include "app/common/wnd/WindowExport.h"
#include "app/instruments/MicrophoneDlg.h"
#include "audio/AudioTypes.h"
#include "platform/core/CFile.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// The same name goes to CToolWindow in the constructor and to each profile call below that names a
// section.
const char kSection[] = "spectrum";
// The profile keeps the index of the choice, not the size itself, so an entry inserted or moved
// here changes what a saved index means. The same holds for the window and averaging tables.
const int kSizes[] = {1024, 2048, 4096, 8192, 16384, 32768, 65536};
// Must keep the same order and length as kWindows: the index picked from these names selects the
// entry there.
const char* const kWindowNames[] = {"Hann", "Blackman-Harris", "平顶"};
const DbSpectrum::Window kWindows[] = {DbSpectrum::Window::Hann, DbSpectrum::Window::BlackmanHarris7,
                                       DbSpectrum::Window::FlatTop};
// Averaging choices: none, exponential with a factor, linear over a count.
struct AveragingChoice {
    const char* pszName;
    DbSpectrum::Averaging kind;
    // Differs from 1.0 only in the exponential rows, as count differs from 1 only in the linear
    // ones.
    double factor;
    int count;
};
const AveragingChoice kAveraging[] = {
    {"不平均", DbSpectrum::Averaging::None, 1.0, 1},
    {"指数 1/4", DbSpectrum::Averaging::Exponential, 0.25, 1},
    {"指数 1/16", DbSpectrum::Averaging::Exponential, 1.0 / 16, 1},
    {"线性 8 次", DbSpectrum::Averaging::Linear, 1.0, 8},
    {"线性 64 次", DbSpectrum::Averaging::Linear, 1.0, 64},
};
constexpr int kDefaultSizeIndex = 3; // 8192
// OnInitDialog pulls a saved value outside these limits to the nearest one, while OnScaleChanged
// ignores a typed one.
constexpr double kMinRange = 10, kMaxRange = 200;
constexpr double kMaxTop = 60, kMinTop = -200;
// Seconds of signal per picture: 21 pictures a second at most.
constexpr double kPictureSeconds = 1.0 / 21;
// The buffers the audio manager window hands on are 16-bit.
constexpr int kInputBits = 16;

} // namespace

// m_octave keeps references to m_spectrum and m_view. The header declares both before it, so they
// are constructed earlier and destroyed later than m_octave.
CSpectrumWnd::CSpectrumWnd(CWnd* pOwner, CBufferSource* pSource, const CCalibrationSource* pCalibration)
    : CToolWindow(IDD_SPECTRUM, kSection, pOwner, pSource), m_octave(m_spectrum, m_view), m_pCalibration(pCalibration)
{
    m_view.SetFloor(FloorDbfs());
}

double CSpectrumWnd::FloorDbfs()
{
    return DbSpectrum::FloorDbfs(kInputBits);
}

// The window has to go while this object is still a CSpectrumWnd. In a base class destructor the
// virtual GetMessageMap would no longer resolve to this class, and OnDestroy would not be reached.
CSpectrumWnd::~CSpectrumWnd()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
}

const CMessageMap* CSpectrumWnd::GetThisMessageMap()
{
    // The choices share one handler, which reads all of them again. Only the two scale fields,
    // whose text can be half typed, have their own.
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_SIZE, &CSpectrumWnd::OnSize>(),
        MapMessage<WM_DESTROY, &CSpectrumWnd::OnDestroy>(),
        MapCommand<IDC_S_SIZE, &CSpectrumWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_S_WINDOW, &CSpectrumWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_S_AVERAGING, &CSpectrumWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_S_PEAK_HOLD, &CSpectrumWnd::OnSettingsChanged, BN_CLICKED>(),
        MapCommand<IDC_S_LOG_AXIS, &CSpectrumWnd::OnSettingsChanged, BN_CLICKED>(),
        MapCommand<IDC_S_WATERFALL, &CSpectrumWnd::OnSettingsChanged, BN_CLICKED>(),
        MapCommand<IDC_S_TOP, &CSpectrumWnd::OnScaleChanged, EN_CHANGE>(),
        MapCommand<IDC_S_RANGE, &CSpectrumWnd::OnScaleChanged, EN_CHANGE>(),
        MapCommand<IDC_S_EXPORT_CSV, &CSpectrumWnd::OnExportCsv, BN_CLICKED>(),
        MapCommand<IDC_S_EXPORT_PNG, &CSpectrumWnd::OnExportPng, BN_CLICKED>(),
        MapCommand<IDC_S_BANDS, &CSpectrumWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_S_WEIGHTING, &CSpectrumWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_S_LEQ, &CSpectrumWnd::OnSettingsChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_S_LEQ_RESET, &CSpectrumWnd::OnLeqReset, BN_CLICKED>(),
        MapCommand<IDC_S_MICROPHONE, &CSpectrumWnd::OnMicrophone, BN_CLICKED>(),
    };
    // Links to CToolWindow's map, where messages without an entry above are looked up.
    static const CMessageMap map{&CToolWindow::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

// Attaches the combo and check box members to their controls. The top and range fields have no
// member and are read and written as text by their ids.
void CSpectrumWnd::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_S_SIZE, m_cbSize);
    DDX_Control(pDX, IDC_S_WINDOW, m_cbWindow);
    DDX_Control(pDX, IDC_S_AVERAGING, m_cbAveraging);
    DDX_Control(pDX, IDC_S_PEAK_HOLD, m_chkPeakHold);
    DDX_Control(pDX, IDC_S_LOG_AXIS, m_chkLogAxis);
    DDX_Control(pDX, IDC_S_WATERFALL, m_chkWaterfall);
    DDX_Control(pDX, IDC_S_BANDS, m_cbBands);
    DDX_Control(pDX, IDC_S_WEIGHTING, m_cbWeighting);
    DDX_Control(pDX, IDC_S_LEQ, m_cbLeq);
}

BOOL CSpectrumWnd::OnInitDialog()
{
    // Has to come first: it runs the data exchange that attaches the members used below.
    CDialog::OnInitDialog();
    for (int n : kSizes) {
        CString s;
        s.Format("%d", n);
        m_cbSize.AddString(s);
    }
    for (const char* p : kWindowNames)
        m_cbWindow.AddString(p);
    for (const AveragingChoice& a : kAveraging)
        m_cbAveraging.AddString(a.pszName);
    CSpectrumOctave::FillChoices(m_cbBands, m_cbWeighting, m_cbLeq);

    // The lists must be filled by now, since a selection needs an existing entry. The second
    // argument is the choice used when none is saved (window 1 is Blackman-Harris, leq 1 is 10 s),
    // the third the number of entries.
    m_cbSize.SetCurSel(SavedChoice("size_index", kDefaultSizeIndex, static_cast<int>(std::size(kSizes))));
    m_cbWindow.SetCurSel(SavedChoice("window", 1, static_cast<int>(std::size(kWindowNames))));
    m_cbAveraging.SetCurSel(SavedChoice("averaging", 0, static_cast<int>(std::size(kAveraging))));
    m_chkPeakHold.SetCheck(SavedCheck("peak_hold", false));
    m_chkLogAxis.SetCheck(SavedCheck("log_axis", false));
    m_chkWaterfall.SetCheck(SavedCheck("waterfall", false));
    m_cbBands.SetCurSel(SavedChoice("bands", 0, CSpectrumOctave::kShowChoices));
    m_cbWeighting.SetCurSel(SavedChoice("weighting", 0, CSpectrumOctave::kWeightingChoices));
    m_cbLeq.SetCurSel(SavedChoice("leq", 1, CSpectrumOctave::kLeqChoices));
    // A saved range of 250 becomes 200, so the scale never starts outside what OnScaleChanged
    // would accept.
    m_dTopDb = std::clamp(GetProfileDouble(kSection, "top_db", 0.0), kMinTop, kMaxTop);
    m_dRangeDb = std::clamp(GetProfileDouble(kSection, "range_db", 120.0), kMinRange, kMaxRange);

    // The view under the two rows of controls, 36 dialog units high.
    RECT row{0, 0, 4, 36};
    // Turns dialog units into pixels by the dialog's font: with a base height of 16 pixels, 36
    // units give 36 * 16 / 8 = 72.
    MapDialogRect(&row);
    m_nRowHeight = row.bottom;
    RECT rc;
    GetClientRect(&rc);
    const RECT rcView{0, m_nRowHeight, rc.right, std::max<int>(m_nRowHeight + 40, rc.bottom)};
    // Both views get the same rectangle; ApplyOctave, reached through ApplySettings below, shows
    // one and hides the other.
    m_view.Create(rcView, this, IDC_S_VIEW);
    m_octave.m_view.Create(rcView, this, IDC_S_OCTAVE_VIEW);

    // The size it had last time, within reason.
    RestoreSize();

    CString text;
    text.Format("%g", m_dTopDb);
    SetDlgItemText(IDC_S_TOP, text);
    text.Format("%g", m_dRangeDb);
    SetDlgItemText(IDC_S_RANGE, text);
    // Comes last because it reads the selections made above and sets up both views, which must
    // have been created.
    ApplySettings();
    // FALSE tells the dialog manager not to set the focus to its default control.
    return FALSE;
}

void CSpectrumWnd::OnSize(UINT /*nType*/, int cx, int cy)
{
    LayOutView(cx, cy);
}

// A size message can arrive before OnInitDialog has created the views, hence the null checks. The
// hidden view is moved too, so switching pictures needs no new layout. Neither side goes below 40
// pixels: a height of 100 under a 72 pixel row gives 40, not 28.
void CSpectrumWnd::LayOutView(int cx, int cy)
{
    if (m_view.m_hWnd != nullptr)
        m_view.MoveWindow(0, m_nRowHeight, std::max(cx, 40), std::max(cy - m_nRowHeight, 40), TRUE);
    if (m_octave.m_view.m_hWnd != nullptr)
        m_octave.m_view.MoveWindow(0, m_nRowHeight, std::max(cx, 40), std::max(cy - m_nRowHeight, 40), TRUE);
}

void CSpectrumWnd::OnDestroy()
{
    Closing();
    CWnd::OnDestroy();
}

// Whichever control changed, all choices are saved and applied again, so even ticking the
// waterfall box restarts the octave average through ApplyOctave.
void CSpectrumWnd::OnSettingsChanged()
{
    WriteProfileInt(kSection, "size_index", m_cbSize.GetCurSel());
    WriteProfileInt(kSection, "window", m_cbWindow.GetCurSel());
    WriteProfileInt(kSection, "averaging", m_cbAveraging.GetCurSel());
    WriteProfileInt(kSection, "peak_hold", m_chkPeakHold.GetCheck() == BST_CHECKED);
    WriteProfileInt(kSection, "log_axis", m_chkLogAxis.GetCheck() == BST_CHECKED);
    WriteProfileInt(kSection, "waterfall", m_chkWaterfall.GetCheck() == BST_CHECKED);
    WriteProfileInt(kSection, "bands", m_cbBands.GetCurSel());
    WriteProfileInt(kSection, "weighting", m_cbWeighting.GetCurSel());
    WriteProfileInt(kSection, "leq", m_cbLeq.GetCurSel());
    ApplySettings();
}

// Runs at each change of either text, and both must be valid before anything is stored. Typing 150
// as the range passes through 1, which is below 10 and ignored, then 15, which is applied, then
// 150.
void CSpectrumWnd::OnScaleChanged()
{
    CString top, range;
    GetDlgItemText(IDC_S_TOP, top);
    GetDlgItemText(IDC_S_RANGE, range);
    double dTop = 0, dRange = 0;
    // Half typed: the scale stays until the texts are numbers in range.
    if (!ParseNumber(top.Str(), dTop) || !ParseNumber(range.Str(), dRange) || dTop < kMinTop || dTop > kMaxTop ||
        dRange < kMinRange || dRange > kMaxRange)
        return;
    m_dTopDb = dTop;
    m_dRangeDb = dRange;
    WriteProfileDouble(kSection, "top_db", dTop);
    WriteProfileDouble(kSection, "range_db", dRange);
    ApplyScale();
}

void CSpectrumWnd::ApplySettings()
{
    DbSpectrum::Settings s;
    // GetCurSel gives -1 when nothing is selected; the clamp makes that the first entry instead of
    // an index before the table.
    s.size = kSizes[std::clamp(m_cbSize.GetCurSel(), 0, static_cast<int>(std::size(kSizes)) - 1)];
    s.window = kWindows[std::clamp(m_cbWindow.GetCurSel(), 0, static_cast<int>(std::size(kWindows)) - 1)];
    const AveragingChoice& a =
        kAveraging[std::clamp(m_cbAveraging.GetCurSel(), 0, static_cast<int>(std::size(kAveraging)) - 1)];
    s.averaging = a.kind;
    s.factor = a.factor;
    s.count = a.count;
    s.peakHold = m_chkPeakHold.GetCheck() == BST_CHECKED;
    m_spectrum.SetSettings(s);
    // Feed takes the transform length from the size of this buffer, so it must change together
    // with s.size.
    m_samples.assign(static_cast<size_t>(s.size), 0.0f);
    m_view.SetWaterfall(m_chkWaterfall.GetCheck() == BST_CHECKED);
    ApplyAxis();
    ApplyScale();
    ApplyOctave();
}

// Index 0 is the plain spectrum. No selection (-1) counts as the spectrum too.
bool CSpectrumWnd::OctaveShown() const
{
    return m_cbBands.GetCurSel() > 0;
}

void CSpectrumWnd::ApplyOctave()
{
    m_octave.SetSettings(
        CSpectrumOctave::SettingsOf(m_cbBands.GetCurSel(), m_cbWeighting.GetCurSel(), m_cbLeq.GetCurSel()));
    // Levels averaged under the previous bands or weighting must not run on into the new average.
    m_octave.Reset();
    // One picture at a time, in the same place.
    m_view.ShowWindow(OctaveShown() ? SW_HIDE : SW_SHOW);
    m_octave.m_view.ShowWindow(OctaveShown() ? SW_SHOW : SW_HIDE);
}

// Restarts the bands' average only; the spectrum's own averaging and peak hold go on.
void CSpectrumWnd::OnLeqReset()
{
    m_octave.Reset();
}

void CSpectrumWnd::OnMicrophone()
{
    CMicrophoneDlg dlg(this);
    dlg.DoModal();
}

void CSpectrumWnd::ApplyAxis()
{
    // The axis ends at half the sample rate, 22050 Hz for 44100. Until a buffer has set a rate,
    // 48000 is assumed, giving 24000 Hz.
    const double dHigh = (m_history.Rate() > 0 ? m_history.Rate() : 48000) / 2.0;
    const bool bLog = m_chkLogAxis.GetCheck() == BST_CHECKED;
    // A logarithmic axis cannot start at 0, so it starts at 10 Hz.
    m_view.SetAxis(bLog, bLog ? 10.0 : 0.0, dHigh);
}

// m_dTopDb is a number in whichever unit is shown and is not converted when the unit changes: a
// top of 0 dBFS becomes 0 dBV. With 2 V RMS at full scale the offset is 6.02 dB, so a top of 0 dBV
// reaches the bands as -6.02 dBFS.
void CSpectrumWnd::ApplyScale()
{
    m_view.SetScale(m_dTopDb, m_dRangeDb, m_bVolts ? "dBV" : "dBFS", m_bVolts ? m_dVoltsOffsetDb : 0.0);
    // The bands' top in dBFS: the spectrum's is in its unit.
    m_octave.SetScale(m_dTopDb - (m_bVolts ? m_dVoltsOffsetDb : 0.0), m_dRangeDb);
}

void CSpectrumWnd::OnInputBuffer(const InputBuffer& buffer)
{
    // Asked for with each buffer, so a changed calibration takes effect at the next one.
    const Calibration cal = m_pCalibration != nullptr ? m_pCalibration->CurrentCalibration() : Calibration{};
    // Another channel measured is another signal.
    if (buffer.nChannel != m_nChannel) {
        // Must be set before Feed, which takes this channel's samples from the history.
        m_nChannel = buffer.nChannel;
        m_history.Clear();
        m_spectrum.Reset();
        m_octave.Reset();
        m_bSignalBroken = true;
    }
    Feed(buffer.pFrames, buffer.nFrames, buffer.nRate, buffer.nSide == AUDIO_DIR_RECORD, cal);
}

// Takes one buffer through the history, the transform and the picture. Each stage can end the call
// early, leaving the time counted so far in place for the next buffer.
void CSpectrumWnd::Feed(const float* pFrames, int nFrames, int nRate, bool bInput, const Calibration& cal)
{
    // nRate is a divisor below, and the views exist only while the window does.
    if (m_hWnd == nullptr || pFrames == nullptr || nFrames < 1 || nRate <= 0)
        return;
    // When the history does not go on at this rate the axis is set again, as its upper end comes
    // from m_history.Rate().
    if (!m_history.Continues(nRate))
        ApplyAxis();
    const bool bVolts = bInput && cal.InputCalibrated();
    // Full scale at 1 V RMS gives 0 dB, at 0.5 V RMS -6.02 dB. A played signal stays in dBFS even
    // when the input is calibrated.
    const double dOffset = bVolts ? 20.0 * std::log10(cal.inputVrmsAtFullScale) : 0.0;
    // An unchanged calibration gives exactly the same offset, so the scale is applied only on a
    // real change and not with each buffer.
    if (bVolts != m_bVolts || dOffset != m_dVoltsOffsetDb) {
        m_bVolts = bVolts;
        m_dVoltsOffsetDb = dOffset;
        ApplyScale();
    }
    m_history.Push(pFrames, nFrames);
    // Counted before the early returns below, so the waterfall's clock also covers buffers that
    // yield no transform.
    m_dSignalSeconds += static_cast<double>(nFrames) / nRate;
    // Once per buffer over the newest transform-length samples: transforms
    // overlap at long sizes rather than wait for a whole new window.
    const size_t n = m_samples.size();
    if (!m_history.Samples().Latest(m_nChannel, n, m_samples.data()))
        return;
    // Every transform goes into the averages; pictures come at most 21 a
    // second of signal, however short the buffers.
    m_dPictureCredit = std::min(m_dPictureCredit + static_cast<double>(nFrames) / nRate, 2 * kPictureSeconds);
    if (!m_spectrum.Update(m_samples.data(), nRate))
        return;
    const bool bPicture = m_dPictureCredit >= kPictureSeconds;
    // Add is called for each transform, with or without a picture, so the Leq covers all the
    // signal and only the drawing is thinned out.
    if (OctaveShown()) {
        // Each transform stands for the buffer's time: transforms overlap.
        m_octave.Add(static_cast<double>(nFrames) / nRate, bVolts ? cal : Calibration{}, bInput, bPicture);
        if (bPicture) {
            m_dPictureCredit -= kPictureSeconds;
            ++m_nRedraws;
        }
        // m_bSignalBroken is left as it is: a break that falls while the bands are shown still
        // restarts the waterfall at the next spectrum picture.
        return;
    }
    if (bPicture) {
        m_dPictureCredit -= kPictureSeconds;
        // The waterfall's time axis counts seconds of signal: pictures come
        // a buffer or two apart, not a transform apart. Rows from before a
        // break would read as nearer than they are: they go.
        if (m_bSignalBroken)
            m_view.RestartWaterfall();
        // Cleared only once a picture is due, so a break noted between pictures is not forgotten.
        m_bSignalBroken = false;
        m_view.ShowSpectrum(m_spectrum, m_dSignalSeconds);
        ++m_nRedraws;
    }
}

// Samples from before and after the gap must not meet in one transform or one average, so the
// history and both analysers start again. m_dSignalSeconds runs on.
void CSpectrumWnd::OnInputLost(const CString&)
{
    m_history.Clear();
    m_spectrum.Reset();
    m_octave.Reset();
    m_bSignalBroken = true;
}

void CSpectrumWnd::ShowSourceNotice(const CString& notice)
{
    // An empty notice only takes the text away again and does not mark a break.
    if (!notice.IsEmpty())
        m_bSignalBroken = true;
    // The plain title is read once, before the first notice is written over it. Later notices are
    // joined to this copy, so they replace each other instead of piling up.
    if (m_strTitle.IsEmpty())
        GetWindowText(m_strTitle);
    SetWindowText(notice.IsEmpty() ? m_strTitle : m_strTitle + "　—　" + notice);
}

CString CSpectrumWnd::Title() const
{
    CString text;
    GetWindowText(text);
    return text;
}

// Levels are written in dBFS even while the window shows dBV, as the column's name says.
std::string CSpectrumWnd::SpectrumCsv() const
{
    std::string out = "frequency_hz,dbfs,below_floor\n";
    const std::vector<double>& levels = m_spectrum.Levels();
    const double dBinHz = m_spectrum.BinHz();
    const double dFloor = FloorDbfs();
    // A line such as "12000.0000,-100.000,0" takes 22 characters with its line end, so 26 per bin
    // normally avoids regrowth. It is no limit: a longer line still fits.
    out.reserve(out.size() + levels.size() * 26);
    // The negated comparison in the loop also catches NaN, which a plain "less than" would let
    // through as a level.
    for (size_t k = 0; k < levels.size(); ++k) {
        // -inf (silence) is below too: no file gets a level that is not a number.
        const bool bBelow = !(levels[k] >= dFloor);
        // Bin k lies at k times the bin width: at 48000 Hz and 8192 points that is 5.859375 Hz, so
        // the second row starts with 5.8594.
        AppendFixed(out, static_cast<double>(k) * dBinHz, 4);
        out += ',';
        AppendFixed(out, bBelow ? dFloor : levels[k], 3);
        out += bBelow ? ",1\n" : ",0\n";
    }
    return out;
}

// A picture follows what is shown and needs no spectrum; the CSV holds the spectrum's bins even
// while the bands are on screen.
BOOL CSpectrumWnd::ExportTo(bool bPng, LPCSTR lpszPath)
{
    // The picture shown: the spectrum's or the bands'.
    if (bPng)
        return WindowExport::SavePicture({OctaveShown() ? static_cast<CWnd*>(&m_octave.m_view) : &m_view}, lpszPath);
    // Checked here as well as in OnExportCsv, because this method is public and can be called
    // without the file dialog.
    if (m_spectrum.Levels().empty()) {
        AfxMessageBox("还没有可导出的频谱：没有收到声音。", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    return WindowExport::Save(lpszPath, SpectrumCsv());
}

void CSpectrumWnd::OnExportCsv()
{
    // Asked before the dialog, so nobody picks a file name for an export that cannot be made.
    if (m_spectrum.Levels().empty()) {
        AfxMessageBox("还没有可导出的频谱：没有收到声音。", MB_OK | MB_ICONWARNING);
        return;
    }
    // FALSE makes it a save dialog. In the filter, names and patterns alternate between bars, and
    // a double bar ends the list.
    CFileDialog dlg(FALSE, "csv", "db-spectrum.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(false, dlg.GetPathName());
}

// Has no check for an empty spectrum: the view can be saved as it stands before any sound has
// arrived.
void CSpectrumWnd::OnExportPng()
{
    CFileDialog dlg(FALSE, "png", "db-spectrum.png", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "PNG 图像 (*.png)|*.png|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(true, dlg.GetPathName());
}
