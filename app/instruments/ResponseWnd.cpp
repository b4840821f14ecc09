// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ResponseWnd.h"

#include "app/instruments/ResponsePicture.h"
#include "app/instruments/ResponseReadout.h"

#include "analysis/MeasureExport.h"
#include "app/common/MicrophoneStore.h"
#include "app/common/wnd/WindowExport.h"
#include "audio/AudioManager.h"
#include "audio/AudioTypes.h"
#include "platform/core/CFile.h"
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

const char kSection[] = "response";
constexpr UINT WM_RESPONSE_JOB = WM_USER + 0x52;
constexpr double kDefaultLevel = -12.0;
constexpr double kMinLevel = -60.0;
// The recording may be complete this much later than the signal lasts.
constexpr double kGraceSeconds = 2.0;

// The second is the other channel's name, "右声道" while the left is measured.
const char* const kReferenceNames[] = {"扫频信号", "右声道"};
const char* const kSmoothingNames[] = {"无", "1/3 倍频程", "1/6 倍频程", "1/12 倍频程"};
const SweepResponse::Smoothing kSmoothings[] = {SweepResponse::Smoothing::None, SweepResponse::Smoothing::Third,
                                                SweepResponse::Smoothing::Sixth, SweepResponse::Smoothing::Twelfth};

// A measurement is given up when its recording is not in this long after
// "测量": the signal's length and a grace for the latency.
double GiveUpSeconds()
{
    const LogSweep::Settings s;
    return s.leadSeconds + s.sweepSeconds + s.tailSeconds + kGraceSeconds;
}

} // namespace

CResponseWnd::CResponseWnd(CWnd* pOwner, CBufferSource* pSource)
    : CToolWindow(IDD_RESPONSE, kSection, pOwner, pSource), m_worker([this](unsigned nJob) {
          // On the worker's thread: the handle is read there only while the
          // window is open, for the worker is stopped before it closes.
          ::PostMessage(m_hWnd, WM_RESPONSE_JOB, nJob, 0);
      }),
      m_reference(kSection)
{
}

CResponseWnd::~CResponseWnd()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
    StopAll();
}

const CMessageMap* CResponseWnd::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_SIZE, &CResponseWnd::OnSize>(),
        MapMessage<WM_DESTROY, &CResponseWnd::OnDestroy>(),
        MapMessage<WM_RESPONSE_JOB, &CResponseWnd::OnJobDone>(),
        MapCommand<IDC_R_MEASURE, &CResponseWnd::OnMeasure, BN_CLICKED>(),
        MapCommand<IDC_R_REFERENCE, &CResponseWnd::OnAnalysisChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_R_SMOOTHING, &CResponseWnd::OnAnalysisChanged, CBN_SELCHANGE>(),
        MapCommand<IDC_R_SHOW_PHASE, &CResponseWnd::OnTracesChanged, BN_CLICKED>(),
        MapCommand<IDC_R_SHOW_DISTORTION, &CResponseWnd::OnTracesChanged, BN_CLICKED>(),
        MapCommand<IDC_R_SET_REFERENCE, &CResponseWnd::OnSetReference, BN_CLICKED>(),
        MapCommand<IDC_R_CLEAR_REFERENCE, &CResponseWnd::OnClearReference, BN_CLICKED>(),
        MapCommand<IDC_R_EXPORT_CSV, &CResponseWnd::OnExportCsv, BN_CLICKED>(),
        MapCommand<IDC_R_EXPORT_PNG, &CResponseWnd::OnExportPng, BN_CLICKED>(),
    };
    static const CMessageMap map{&CToolWindow::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CResponseWnd::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_R_REFERENCE, m_cbReference);
    DDX_Control(pDX, IDC_R_SMOOTHING, m_cbSmoothing);
    DDX_Control(pDX, IDC_R_SHOW_PHASE, m_chkPhase);
    DDX_Control(pDX, IDC_R_SHOW_DISTORTION, m_chkDistortion);
}

BOOL CResponseWnd::Open()
{
    const bool bNew = !IsOpen();
    if (!CToolWindow::Open())
        return FALSE;
    // A window just made measures at once.
    if (bNew)
        Measure();
    return TRUE;
}

void CResponseWnd::ShowReferenceNames()
{
    if (m_hWnd == nullptr)
        return;
    // The other channel by its name: "右声道" while the left is measured.
    const int nSel = m_cbReference.GetCurSel();
    m_cbReference.ResetContent();
    m_cbReference.AddString(kReferenceNames[0]);
    m_cbReference.AddString(CResponseReadout::ChannelName(1 - m_nChannel));
    m_cbReference.SetCurSel(nSel);
}

BOOL CResponseWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_cbReference.AddString(kReferenceNames[0]);
    m_cbReference.AddString(CResponseReadout::ChannelName(1 - m_nChannel));
    for (const char* p : kSmoothingNames)
        m_cbSmoothing.AddString(p);
    m_cbReference.SetCurSel(SavedChoice("reference", 0, static_cast<int>(std::size(kReferenceNames))));
    m_cbSmoothing.SetCurSel(SavedChoice("smoothing", 0, static_cast<int>(std::size(kSmoothingNames))));
    m_chkPhase.SetCheck(SavedCheck("show_phase", true));
    m_chkDistortion.SetCheck(SavedCheck("show_distortion", false));
    double dLevel = GetProfileDouble(kSection, "level_dbfs", kDefaultLevel);
    if (!(dLevel <= 0 && dLevel >= kMinLevel))
        dLevel = kDefaultLevel;
    CString text;
    text.Format("%g", dLevel);
    SetDlgItemText(IDC_R_LEVEL, text);
    static const struct {
        UINT nID;
        const char* pszName;
    } names[] = {{IDC_R_STATUS, "测量结果"}, {IDC_R_LEVEL, "电平 (dBFS)"}};
    for (const auto& n : names)
        if (auto* pCtl = dynamic_cast<CHostedControl*>(GetDlgItem(static_cast<int>(n.nID))))
            pCtl->SetReadoutName(n.pszName);

    RECT row{0, 0, 4, 20}, status{0, 0, 4, 24};
    MapDialogRect(&row);
    MapDialogRect(&status);
    m_nRowHeight = row.bottom;
    m_nStatusHeight = status.bottom;
    RECT rc;
    GetClientRect(&rc);
    m_view.Create(RECT{0, m_nRowHeight, rc.right, std::max<int>(m_nRowHeight + 40, rc.bottom - m_nStatusHeight)}, this,
                  IDC_R_VIEW);
    RestoreSize();
    OnTracesChanged();
    // The last result, from before the window was closed, with the
    // reference the settings hold now.
    if (m_bHaveRecord) {
        LoadReference();
        ShowResult();
    } else
        ShowStatus("按“测量”开始。");
    return FALSE;
}

void CResponseWnd::OnSize(UINT /*nType*/, int cx, int cy)
{
    LayOut(cx, cy);
}

void CResponseWnd::LayOut(int cx, int cy)
{
    if (m_view.m_hWnd == nullptr)
        return;
    const int nViewHeight = std::max(cy - m_nRowHeight - m_nStatusHeight, 40);
    m_view.MoveWindow(0, m_nRowHeight, std::max(cx, 40), nViewHeight, TRUE);
    if (CWnd* pStatus = GetDlgItem(IDC_R_STATUS)) {
        RECT margin{0, 0, 4, 2};
        MapDialogRect(&margin);
        pStatus->MoveWindow(margin.right, m_nRowHeight + nViewHeight + margin.bottom,
                            std::max(cx - 2 * margin.right, 40), m_nStatusHeight - 2 * margin.bottom, TRUE);
    }
}

void CResponseWnd::OnDestroy()
{
    // Closed during a sweep or an analysis: the stream stops and the worker
    // ends; what it would have posted is dropped with the handle.
    StopAll();
    m_state = State::Idle;
    Closing();
    CWnd::OnDestroy();
}

void CResponseWnd::StopAll()
{
    CloseStream();
    StopJob();
}

void CResponseWnd::CloseStream()
{
    m_output.Close();
    m_anchor.NewStream();
}

void CResponseWnd::StopJob()
{
    m_worker.Stop();
    m_left.clear();
    m_right.clear();
}

bool CResponseWnd::ReadLevel(double& rDbfs) const
{
    CString text;
    GetDlgItemText(IDC_R_LEVEL, text);
    double d = 0;
    if (!ParseNumber(text.Str(), d) || !(d <= 0 && d >= kMinLevel))
        return false;
    rDbfs = d;
    return true;
}

SweepResponse::Reference CResponseWnd::ChosenReference() const
{
    return m_cbReference.GetCurSel() == 1 ? SweepResponse::Reference::Right : SweepResponse::Reference::Sweep;
}

SweepResponse::Smoothing CResponseWnd::ChosenSmoothing() const
{
    const int n = m_cbSmoothing.GetCurSel();
    return n >= 0 && n < static_cast<int>(std::size(kSmoothings)) ? kSmoothings[n] : SweepResponse::Smoothing::None;
}

void CResponseWnd::OnMeasure()
{
    Measure();
}

void CResponseWnd::Measure()
{
    if (m_hWnd == nullptr)
        return;
    if (!m_bRetrying)
        m_nRetries = 0;
    // A sweep broken off is silenced; its sound still on the way must pass
    // before the next recording starts.
    if (m_state == State::Sweeping)
        m_output.Disarm();
    if (m_state == State::Sweeping)
        m_nSettleFrames = -1;
    StopJob();
    double dLevel = 0;
    if (!ReadLevel(dLevel)) {
        m_state = State::Idle;
        ShowStatus("扫频电平无效：请输入 -60 到 0 之间的 dBFS 值。");
        return;
    }
    WriteProfileDouble(kSection, "level_dbfs", dLevel);
    // The side and the rate come with the next buffer the page hands on.
    m_state = State::Waiting;
    m_worker.Await(++m_nJob, std::chrono::steady_clock::now() +
                                 std::chrono::milliseconds(static_cast<long>(GiveUpSeconds() * 1000)));
    ShowStatus("等待录音…");
}

void CResponseWnd::OnInputBuffer(const InputBuffer& buffer)
{
    const int nRate = buffer.nRate;
    if (m_hWnd == nullptr || buffer.pFrames == nullptr || buffer.nFrames < 1 || nRate <= 0)
        return;
    const bool bInput = buffer.nSide == AUDIO_DIR_RECORD;
    const auto nFrames = static_cast<uint64_t>(buffer.nFrames);
    if (buffer.nChannel != m_nChannel) {
        // Another channel measured: a sweep under way is of the one before.
        if (m_state == State::Sweeping) {
            GiveUp("测量的声道在扫频时改变了，测量已放弃。");
            return;
        }
        m_nChannel = buffer.nChannel;
        ShowReferenceNames();
    }
    const Place place = PlaceBuffer(buffer.pCaptured, nRate, bInput);
    if (m_state == State::Waiting)
        OnWaitingBuffer(nFrames, nRate, bInput);
    else if (m_state == State::Sweeping)
        OnSweepBuffer(buffer.pFrames, nFrames, nRate, bInput, place);
}

CResponseWnd::Place CResponseWnd::PlaceBuffer(const short* pSamples, int nRate, bool bInput)
{
    Place place;
    if (!bInput || pSamples == nullptr)
        return place;
    unsigned nStart = 0;
    place.placed = g_pAudioManager != nullptr && g_pAudioManager->CapturePosition(pSamples, &nStart, &place.index);
    m_anchor.NoteCapture(place.placed, nStart, nRate);
    return place;
}

void CResponseWnd::OnWaitingBuffer(uint64_t nFrames, int nRate, bool bInput)
{
    if (!bInput) {
        GiveUp("视图显示的是播放端，没有录音可测：请切换到录音端（停止播放并开始录音或监听）后再按“测量”。");
        return;
    }
    if (m_nSettleFrames < 0)
        m_nSettleFrames = static_cast<int64_t>(std::ceil(SweepResponse::kMaxLatencySeconds * nRate));
    if (m_nSettleFrames > 0) {
        m_nSettleFrames = std::max<int64_t>(0, m_nSettleFrames - static_cast<int64_t>(nFrames));
        return;
    }
    double dLevel = kDefaultLevel;
    ReadLevel(dLevel);
    if (!StartSweep(nRate, dLevel))
        return;
    m_state = State::Sweeping;
    CString text;
    text.Format("正在扫频（%.0f dBFS，%d Hz）…", dLevel, nRate);
    ShowStatus(text);
    // The recording starts with the next buffer: this one came before the
    // sweep was played.
}

bool CResponseWnd::StartSweep(int nRate, double dLevel)
{
    LogSweep::Settings settings;
    settings.sampleRate = nRate;
    settings.levelDbfs = dLevel;
    // The audio band up to 48000 Hz; above, as far as the rate carries.
    if (nRate > 48000)
        settings.toHz = LogSweep::kMaxFraction * nRate;
    m_pSweep = std::make_shared<const LogSweep>(settings);
    m_nRate = nRate;
    m_nWanted = m_pSweep->Samples().size() +
                static_cast<size_t>(std::ceil(SweepResponse::kMaxLatencySeconds * static_cast<double>(nRate)));
    m_left.clear();
    m_right.clear();
    m_left.reserve(m_nWanted);
    m_right.reserve(m_nWanted);
    if (m_output.PlaysAt(nRate, m_strOutput, m_outputFormat)) {
        m_output.Arm(m_pSweep); // from the stream's next buffer
        return true;
    }
    if (m_output.ServerGone()) {
        GiveUp("声音服务器已断开，扫频信号无法播放：等它回来后再按“测量”。");
        return false;
    }
    // A new stream, or one opened again on a server that came back, begins a
    // new stretch; the sweep plays from its first frame.
    CloseStream();
    const MMRESULT r = m_output.Start(nRate, m_pSweep, m_strOutput, m_outputFormat);
    if (r == MMSYSERR_BADDEVICEID && !m_strOutput.empty()) {
        GiveUp(CString("输出设备已断开：") + m_strOutput.c_str() + "，扫频信号没有播放。");
        return false;
    }
    if (r != MMSYSERR_NOERROR) {
        GiveUp("无法打开播放设备，扫频信号没有播放。");
        return false;
    }
    return true;
}

void CResponseWnd::OnSweepBuffer(const float* pFrames, uint64_t nFrames, int nRate, bool bInput, const Place& place)
{
    if (!bInput || nRate != m_nRate) {
        GiveUp("录音端或采样率在扫频时改变了，测量已放弃。");
        return;
    }
    // A recording takes buffers that follow on from one another, or none.
    if (!m_left.empty() && m_nRecordSpan != 0 &&
        (!place.placed || m_nRecordSpan != m_anchor.Span() || place.index != m_nRecordNext)) {
        // A buffer missed while this thread was busy: measured again, a few
        // times; capture started anew or a new rate: given up.
        if (place.placed && m_nRecordSpan == m_anchor.Span() && m_nRetries < kRetries) {
            ++m_nRetries;
            m_bRetrying = true;
            Measure();
            m_bRetrying = false;
            return;
        }
        GiveUp("录音中断了，测量已放弃。");
        return;
    }
    if (m_left.empty()) {
        m_nRecordFrom = place.index * nFrames;
        m_nRecordSpan = place.placed ? m_anchor.Span() : 0;
    }
    m_nRecordNext = place.index + 1;
    // The channel measured first, the other as the reference.
    const size_t m = static_cast<size_t>(m_nChannel), o = 1 - m;
    for (size_t i = 0; i < nFrames && m_left.size() < m_nWanted; ++i) {
        m_left.push_back(pFrames[2 * i + m] / 32768.0f);
        m_right.push_back(pFrames[2 * i + o] / 32768.0f);
    }
    if (m_left.size() >= m_nWanted)
        Deliver();
}

void CResponseWnd::Deliver()
{
    // The sweep and its tail are in: silence again until the next one.
    const int64_t nSweepFrame = m_output.Disarm();
    m_toneDuringSweep = PlayingTone();
    m_timeDuringSweep = std::chrono::system_clock::now();
    CSweepWorker::Recording r;
    r.fresh = true;
    r.span = m_nRecordSpan;
    if (nSweepFrame >= 0 && m_nRecordSpan != 0)
        r.distance = static_cast<double>(m_nRecordFrom) - static_cast<double>(nSweepFrame);
    r.left = std::move(m_left);
    r.right = std::move(m_right);
    r.sweep = m_pSweep;
    r.reference = ChosenReference();
    r.smoothing = ChosenSmoothing();
    if (!m_worker.Deliver(std::move(r)))
        return;
    m_state = State::Analysing;
    ShowStatus("分析中…");
}

void CResponseWnd::OnInputLost(const CString&)
{
    if (m_state == State::Waiting || m_state == State::Sweeping)
        GiveUp("录音中断了，测量已放弃。");
}

void CResponseWnd::GiveUp(const CString& why)
{
    if (m_state == State::Sweeping)
        m_nSettleFrames = -1;
    StopAll();
    m_state = State::Idle;
    ShowStatus(why);
}

LRESULT CResponseWnd::OnJobDone(WPARAM wParam, LPARAM /*lParam*/)
{
    std::optional<CSweepWorker::Outcome> outcome = m_worker.Finish(static_cast<unsigned>(wParam));
    if (!outcome)
        return 0; // a late result of a job given up
    if (outcome->timedOut) {
        CString text;
        text.Format("超时：%.1f 秒后仍未录到完整的扫频信号，测量已放弃。请检查录音是否在运行。", GiveUpSeconds());
        GiveUp(text);
        return 0;
    }
    CSweepWorker::Recording& rec = outcome->recording;
    ResponseResult& result = outcome->result;
    m_state = State::Idle;
    m_bHaveRecord = true;
    m_pRecSweep = rec.sweep;
    m_nRecRate = static_cast<int>(rec.sweep->GetSettings().sampleRate);
    if (rec.fresh) {
        m_recTone = m_toneDuringSweep;
        m_recTime = m_timeDuringSweep;
        m_nRecChannel = m_nChannel;
        m_dRecShift = m_anchor.Shift(rec.distance, rec.span, result.status == ResponseResult::Status::Ok);
    }
    result.latencySamples += m_dRecShift;
    result.latencyMs = result.latencySamples * 1000.0 / m_nRecRate;
    m_rawReference = rec.reference;
    LoadReference();
    m_recLeft = std::move(rec.left);
    m_recRight = std::move(rec.right);
    m_raw = std::move(result);
    ShowResult();
    return 0;
}

void CResponseWnd::LoadReference()
{
    m_reference.Load(m_nRecRate, m_rawReference);
}

void CResponseWnd::ShowResult()
{
    m_shown = m_raw;
    // The reference divided out where its points are the result's.
    const bool bDivided = m_reference.DivideOut(m_shown);
    // The measurement microphone's deviation comes off what is shown; a
    // reference measured through it has already divided it out.
    const MicCalibration mic = bDivided ? MicCalibration{} : MicrophoneStore::Read().calibration;
    mic.ApplyToResponse(m_shown.points);
    ++m_nResults;
    FitScale();
    m_view.ShowResponse(m_shown.points);
    m_strReadout = CResponseReadout::ResultText(m_shown, ChosenReference() == SweepResponse::Reference::Right, bDivided,
                                                m_nRecRate, m_recTone, m_nRecChannel);
    if (!mic.Empty())
        m_strReadout += "\n已应用麦克风校准";
    ShowStatus(m_strReadout);
}

void CResponseWnd::FitScale()
{
    double dTop = 0, dRange = 0;
    if (CResponseReadout::Scale(m_shown.points, m_chkDistortion.GetCheck() == BST_CHECKED, dTop, dRange))
        m_view.SetScale(dTop, dRange);
}

void CResponseWnd::ShowStatus(const CString& text)
{
    m_strStatus = text;
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_R_STATUS, StatusText());
}

void CResponseWnd::ShowSourceNotice(const CString& notice)
{
    m_strSourceNotice = notice;
    ShowStatus(m_strStatus);
}

CString CResponseWnd::StatusText() const
{
    if (m_strSourceNotice.IsEmpty())
        return m_strStatus;
    return m_strStatus.IsEmpty() ? m_strSourceNotice : m_strSourceNotice + "\n" + m_strStatus;
}

CResponseReadout::OtherTone CResponseWnd::PlayingTone() const
{
    if (m_pTestTone != nullptr && m_pTestTone->IsPlaying())
        return CResponseReadout::OtherTone::TestTone;
    if (g_pAudioManager != nullptr && g_pAudioManager->IsState(AUDIO_PLAY_TONE))
        return CResponseReadout::OtherTone::PanelTone;
    return CResponseReadout::OtherTone::None;
}

void CResponseWnd::OnAnalysisChanged()
{
    WriteProfileInt(kSection, "reference", m_cbReference.GetCurSel());
    WriteProfileInt(kSection, "smoothing", m_cbSmoothing.GetCurSel());
    // The recording held is analysed anew; a sweep under way takes the new
    // choice when it is in.
    if (m_state != State::Idle || !m_bHaveRecord || !m_pRecSweep)
        return;
    StopJob();
    CSweepWorker::Recording r;
    r.left = m_recLeft;
    r.right = m_recRight;
    r.sweep = m_pRecSweep;
    r.reference = ChosenReference();
    r.smoothing = ChosenSmoothing();
    m_worker.Analyse(++m_nJob, std::move(r));
    m_state = State::Analysing;
    ShowStatus("分析中…");
}

void CResponseWnd::OnTracesChanged()
{
    const bool bPhase = m_chkPhase.GetCheck() == BST_CHECKED;
    const bool bDistortion = m_chkDistortion.GetCheck() == BST_CHECKED;
    WriteProfileInt(kSection, "show_phase", bPhase);
    WriteProfileInt(kSection, "show_distortion", bDistortion);
    m_view.SetTraces(true, bPhase, bDistortion);
    // The harmonics lie far below: the scale makes room for them.
    if (m_bHaveRecord)
        FitScale();
}

void CResponseWnd::OnSetReference()
{
    if (!m_bHaveRecord || m_raw.points.empty()) {
        AfxMessageBox("还没有可作参考的测量结果。", MB_OK | MB_ICONWARNING);
        return;
    }
    m_reference.Store(m_nRecRate, m_rawReference, m_raw.points);
    ShowResult();
}

void CResponseWnd::OnClearReference()
{
    m_reference.Clear(m_nRecRate, m_rawReference);
    if (m_bHaveRecord)
        ShowResult();
}

BOOL CResponseWnd::ExportTo(bool bPng, LPCSTR lpszPath)
{
    if (!m_bHaveRecord || m_shown.points.empty()) {
        AfxMessageBox("还没有可导出的频率响应：请先测量。", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    if (!bPng)
        return WindowExport::Save(lpszPath, ResponseCsv(m_shown));
    // The picture says what it shows: the read-out, the sweep's level and
    // the time, in a caption and in its text chunks.
    CResponsePicture::Facts facts{m_strReadout, m_shown, m_nRecRate,
                                  m_pRecSweep ? m_pRecSweep->GetSettings().levelDbfs : 0.0, m_recTime};
    std::string png;
    if (!CResponsePicture::Render(m_view, facts, &png)) {
        AfxMessageBox("无法导出图像：窗口现在没有显示在屏幕上。", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    return WindowExport::Save(lpszPath, png);
}

void CResponseWnd::OnExportCsv()
{
    if (!m_bHaveRecord || m_shown.points.empty()) {
        AfxMessageBox("还没有可导出的频率响应：请先测量。", MB_OK | MB_ICONWARNING);
        return;
    }
    CFileDialog dlg(FALSE, "csv", "response.csv", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(false, dlg.GetPathName());
}

void CResponseWnd::OnExportPng()
{
    CFileDialog dlg(FALSE, "png", "response.png", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "PNG 图像 (*.png)|*.png|所有文件 (*.*)|*.*||", this);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        ExportTo(true, dlg.GetPathName());
}
