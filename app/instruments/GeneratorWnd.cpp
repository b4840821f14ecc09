// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/GeneratorWnd.h"

#include "app/common/CalibrationStore.h"
#include "app/instruments/GeneratorProfile.h"
#include "app/instruments/GeneratorReadout.h"
#include "platform/wnd/CDataExchange.h"
#include "platform/wnd/CHostedControl.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

// Edits, lists and check boxes all lead to OnChange, which changes a copy of m_settings, has it
// checked and applied to the playing engine, and only then keeps, saves and shows it; a refusal
// puts the old values back on the controls. OnStart makes a generator at the input's rate and lets
// m_output draw frames from it, while a timer watches for the output going away. The fill callback
// holds a bare pointer to the generator, so the stream must be stopped before the generator is
// freed. StopPlaying keeps that order for each way of ending.
const char* const kUnitNames[] = {"dBFS", "Vrms", "Vpp"};

// Tells the edits, whose text must be parsed, from the lists and check boxes.
bool IsNumberField(UINT nID)
{
    const auto ids = GeneratorFields::Ids();
    return std::find(ids.begin(), ids.end(), nID) != ids.end();
}

bool HasFrequency(GeneratorShape shape)
{
    return shape == GeneratorShape::Sine || shape == GeneratorShape::Square || shape == GeneratorShape::Triangle ||
           shape == GeneratorShape::Sawtooth || shape == GeneratorShape::Pulse;
}

bool HasDuty(GeneratorShape shape)
{
    return shape == GeneratorShape::Square || shape == GeneratorShape::Pulse;
}

// How far the setting changed may go when a level and an offset together
// would pass full scale; empty for any other problem.
std::string FullScaleRoom(UINT nID, const GeneratorSettings& s, const GeneratorCheck& check)
{
    // Without a channel there is no level or offset to work the room out from.
    if (check.problem != GeneratorProblem::LevelOverFullScale || check.channel < 0)
        return std::string();
    const GeneratorChannel& ch = check.channel == 0 ? s.left : s.right;
    const double dPeak = PeakFactor(ch.shape);
    char text[96];
    if (nID == IDC_G_OFFSET_L || nID == IDC_G_OFFSET_R) {
        // Peak and offset together may reach 1. At -6 dBFS with a peak factor of 1 the peak is
        // 0.5012, leaving 49.88 %. It is rounded down to 49.8, since 49.9 would be refused again.
        const double dRoom = std::max(0.0, 1 - std::pow(10.0, ch.levelDbfs / 20) * dPeak) * 100;
        std::snprintf(text, sizeof text, "；此电平下直流偏置应在 ±%.1f%% 之内", std::floor(dRoom * 10) / 10);
    } else {
        // The 1e-6 keeps the logarithm finite at an offset of ±100 %. With 50 % and a peak factor
        // of 1 the limit is -6.02 dBFS, and floor makes it -6.1, the quieter side.
        const double dMax = 20 * std::log10(std::max(1e-6, 1 - std::fabs(ch.dcOffset)) / dPeak);
        std::snprintf(text, sizeof text, "；此波形和偏置下电平最高 %.1f dBFS", std::floor(dMax * 10) / 10);
    }
    return text;
}

} // namespace

CGeneratorWnd::CGeneratorWnd(CWnd* pOwner, CBufferSource* pSource)
    : CToolWindow(IDD_GENERATOR, GeneratorProfile::kSection, pOwner, pSource)
{
}

CGeneratorWnd::~CGeneratorWnd()
{
    // The window is destroyed here, while the object is still a CGeneratorWnd; in a base
    // destructor the virtual GetMessageMap would no longer lead to OnDestroy.
    if (m_hWnd != nullptr)
        DestroyWindow();
    // Covers a window that was never made or is already gone. The empty text leaves the status as
    // it is.
    StopPlaying(CString());
}

const CMessageMap* CGeneratorWnd::GetThisMessageMap()
{
    // One handler for every setting, whichever way it is changed.
    constexpr auto settings = [](UINT nCode) {
        return CMessageMapEntry{WM_COMMAND, nCode, IDC_G_FIRST, IDC_G_LAST,
                                &MessageMapDetail::CommandThunk<&CGeneratorWnd::OnChange>::Call};
    };
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_DESTROY, &CGeneratorWnd::OnDestroy>(),
        MapCommand<IDC_G_START, &CGeneratorWnd::OnStart, BN_CLICKED>(),
        MapCommand<IDC_G_STOP, &CGeneratorWnd::OnStop, BN_CLICKED>(),
        // Typed out (Enter, or the field left), not at every keystroke:
        // typing 1500 would play 1, 15 and 150 Hz on the way.
        settings(EN_KILLFOCUS),
        settings(CBN_SELCHANGE),
        settings(BN_CLICKED),
    };
    // Static, as the pointer returned outlives the call; it is chained to CToolWindow's map for
    // messages not listed here.
    static const CMessageMap map{&CToolWindow::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

void CGeneratorWnd::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_G_UNIT, m_cbUnit);
    DDX_Control(pDX, IDC_G_SHAPE_L, m_cbShape[0]);
    DDX_Control(pDX, IDC_G_SHAPE_R, m_cbShape[1]);
    DDX_Control(pDX, IDC_G_SWEEP_SCALE, m_cbScale);
    DDX_Control(pDX, IDC_G_LINK, m_chkLink);
    DDX_Control(pDX, IDC_G_BURST, m_chkBurst);
    DDX_Control(pDX, IDC_G_SWEEP, m_chkSweep);
    DDX_Control(pDX, IDC_G_SWEEP_REPEAT, m_chkRepeat);
}

BOOL CGeneratorWnd::OnInitDialog()
{
    // Comes first because the combo boxes must be bound to their controls before they are filled.
    CDialog::OnInitDialog();
    for (CComboBox& cb : m_cbShape)
        for (GeneratorShape shape : GeneratorReadout::Shapes())
            cb.AddString(GeneratorReadout::ShapeName(shape));
    // Linear is position 0 and logarithmic 1; ShowAll and ReadChoices count on that order.
    m_cbScale.AddString("线性");
    m_cbScale.AddString("对数");
    m_unit = GeneratorProfile::LoadUnit();
    m_settings = GeneratorProfile::Load(m_nInputRate);
    static const struct {
        UINT nID;
        const char* pszName;
    } names[] = {{IDC_G_READOUT, "正在播放"}, {IDC_G_STATUS, "状态"}};
    // A control that is absent or of another class is passed over.
    for (const auto& n : names)
        if (auto* pCtl = dynamic_cast<CHostedControl*>(GetDlgItem(static_cast<int>(n.nID))))
            pCtl->SetReadoutName(n.pszName);
    ShowAll();
    RestoreSize();
    ShowStatus("按“开始”播放。");
    return FALSE;
}

void CGeneratorWnd::OnDestroy()
{
    // The sound stops before the window goes, with no status text to show.
    StopPlaying(CString());
    Closing();
    CWnd::OnDestroy();
}

GeneratorFields::Context CGeneratorWnd::Context() const
{
    GeneratorFields::Context c;
    c.rate = Rate();
    c.unit = m_unit;
    const unsigned nRate = static_cast<unsigned>(c.rate);
    // Read again at each call and for the rate in use, so the volts follow a change of either.
    c.vrmsAtFullScale = CalibrationStore::Read(nRate, nRate).outputVrmsAtFullScale;
    return c;
}

void CGeneratorWnd::ShowAll()
{
    const GeneratorFields::Context c = Context();
    // Volts only once the output is calibrated.
    const int nUnits = c.vrmsAtFullScale > 0 ? static_cast<int>(std::size(kUnitNames)) : 1;
    // The list has one entry or three, so its count tells whether it must be refilled.
    if (m_cbUnit.GetCount() != nUnits) {
        m_cbUnit.ResetContent();
        for (int i = 0; i < nUnits; ++i)
            m_cbUnit.AddString(kUnitNames[i]);
    }
    // With Vpp chosen (2) but no calibration, min(2, 0) selects dBFS. m_unit itself keeps the
    // choice, which shows again once volts are possible.
    m_cbUnit.SetCurSel(std::min(static_cast<int>(m_unit), nUnits - 1));
    const GeneratorSettings& s = m_settings;
    for (UINT nID : GeneratorFields::Ids())
        SetDlgItemText(static_cast<int>(nID), CString(GeneratorFields::Text(nID, s, c).c_str()));
    const GeneratorChannel* channels[2] = {&s.left, &s.right};
    for (int ch = 0; ch < 2; ++ch)
        m_cbShape[ch].SetCurSel(GeneratorReadout::ShapeIndex(channels[ch]->shape));
    m_cbScale.SetCurSel(s.sweep.scale == SweepScale::Linear ? 0 : 1);
    m_chkLink.SetCheck(s.rightFollowsLeft ? BST_CHECKED : BST_UNCHECKED);
    m_chkBurst.SetCheck(s.burst.enabled ? BST_CHECKED : BST_UNCHECKED);
    m_chkSweep.SetCheck(s.sweep.enabled ? BST_CHECKED : BST_UNCHECKED);
    m_chkRepeat.SetCheck(s.sweep.repeat ? BST_CHECKED : BST_UNCHECKED);
    // What does not count for the choices made is greyed.
    const struct {
        UINT nID;
        bool bOn;
    } enables[] = {
        {IDC_G_FREQUENCY_L, HasFrequency(s.left.shape)},
        {IDC_G_DUTY_L, HasDuty(s.left.shape)},
        {IDC_G_FREQUENCY_R, HasFrequency(s.right.shape) && !s.rightFollowsLeft},
        {IDC_G_DUTY_R, HasDuty(s.right.shape)},
        {IDC_G_PHASE, s.rightFollowsLeft},
        {IDC_G_BURST_ON, s.burst.enabled},
        {IDC_G_BURST_OFF, s.burst.enabled},
        {IDC_G_SWEEP_SCALE, s.sweep.enabled},
        {IDC_G_SWEEP_FROM, s.sweep.enabled},
        {IDC_G_SWEEP_TO, s.sweep.enabled},
        {IDC_G_SWEEP_TIME, s.sweep.enabled},
        {IDC_G_SWEEP_REPEAT, s.sweep.enabled},
    };
    for (const auto& e : enables)
        if (CWnd* p = GetDlgItem(static_cast<int>(e.nID)))
            p->EnableWindow(e.bOn ? TRUE : FALSE);
    SetDlgItemText(IDC_G_READOUT, CString(GeneratorReadout::Text(s, c).c_str()));
}

void CGeneratorWnd::ReadChoices(GeneratorSettings& s) const
{
    const auto shapes = GeneratorReadout::Shapes();
    GeneratorChannel* channels[2] = {&s.left, &s.right};
    for (int ch = 0; ch < 2; ++ch) {
        // An empty selection is negative; the shape already in s then stays.
        const int nSel = m_cbShape[ch].GetCurSel();
        if (nSel >= 0 && nSel < static_cast<int>(shapes.size()))
            channels[ch]->shape = shapes[static_cast<size_t>(nSel)];
    }
    s.sweep.scale = m_cbScale.GetCurSel() == 0 ? SweepScale::Linear : SweepScale::Logarithmic;
    s.rightFollowsLeft = m_chkLink.GetCheck() == BST_CHECKED;
    s.burst.enabled = m_chkBurst.GetCheck() == BST_CHECKED;
    s.sweep.enabled = m_chkSweep.GetCheck() == BST_CHECKED;
    s.sweep.repeat = m_chkRepeat.GetCheck() == BST_CHECKED;
}

void CGeneratorWnd::OnChange(UINT nID)
{
    // Filling the controls can send the same notifications as the user does. Taking those would
    // read controls that are only half updated.
    if (m_hWnd == nullptr || m_bShowing)
        return;
    // The unit changes only how levels are written, so neither the settings nor the sound is
    // touched.
    if (nID == IDC_G_UNIT) {
        const int nSel = m_cbUnit.GetCurSel();
        m_unit = nSel == 1 ? LevelUnit::Vrms : nSel == 2 ? LevelUnit::Vpp : LevelUnit::Dbfs;
        GeneratorProfile::SaveUnit(m_unit);
        Show();
        return;
    }
    // All changes go into a copy, so a refusal at any step leaves m_settings whole.
    GeneratorSettings s = m_settings;
    const double dRate = Rate();
    // Only the edited field is read back. Parsing the others too would store their levels again
    // from volts cut to four digits.
    if (IsNumberField(nID)) {
        CString text;
        GetDlgItemText(static_cast<int>(nID), text);
        std::string why;
        if (!GeneratorFields::Take(nID, text.GetString(), Context(), s, why)) {
            Show(); // the last good value again
            ShowStatus(CString(why.c_str()));
            return;
        }
    } else {
        ReadChoices(s);
    }
    // While stopped only this check runs; the engine's own comes in OnStart, which can therefore
    // still refuse.
    GeneratorCheck check = CheckGeneratorSettings(s, dRate);
    if (check.problem == GeneratorProblem::None && m_pGenerator)
        check = m_pGenerator->Apply(s); // the periodic noises' own peak too
    if (check.problem != GeneratorProblem::None) {
        Show();
        const std::string why = GeneratorProblemTextZh(check, dRate) + FullScaleRoom(nID, s, check);
        ShowStatus(CString((why + (IsPlaying() ? "。仍按原设置播放。" : "。原设置不变。")).c_str()));
        return;
    }
    // Set before Show, which draws from m_settings.
    m_settings = s;
    GeneratorProfile::Save(s);
    Show();
    ShowStatus(IsPlaying() ? CString("正在播放，已按新设置改变。") : CString("已记下，按“开始”播放。"));
}

void CGeneratorWnd::Show()
{
    m_bShowing = true;
    ShowAll();
    m_bShowing = false;
}

void CGeneratorWnd::OnStart()
{
    // A second start would replace the generator while the stream still draws from it.
    if (IsPlaying())
        return;
    // Held in a local so that the generator, the stream and m_nPlayRate all get the same rate.
    const int nRate = m_nInputRate;
    m_pGenerator = std::make_unique<FunctionGenerator>(nRate);
    // Applied before the stream opens, so the first frames asked for already have their settings.
    if (const GeneratorCheck check = m_pGenerator->Apply(m_settings); check.problem != GeneratorProblem::None) {
        m_pGenerator.reset();
        ShowStatus(CString(("无法播放：" + GeneratorProblemTextZh(check, nRate) + "。").c_str()));
        return;
    }
    // The callback borrows the generator and m_pGenerator owns it, so it must live until m_output
    // has stopped.
    FunctionGenerator* pGenerator = m_pGenerator.get();
    const MMRESULT r = m_output.Start(nRate, m_strOutput, m_outputFormat,
                                      [pGenerator](void* pFrames, int nFrames, SampleFormat format) {
                                          pGenerator->FillBytes(pFrames, nFrames, format);
                                      });
    if (r != MMSYSERR_NOERROR) {
        // Stopped even though the start failed, so that no fill can reach the generator freed
        // next.
        m_output.Stop();
        m_pGenerator.reset();
        ShowStatus(r == MMSYSERR_BADDEVICEID ? "无法播放：找不到所选的输出设备。" : "无法播放：无法打开输出设备。");
        return;
    }
    // Set only on success. From here Rate() gives this rate and no longer the input's, so Show
    // comes after it to draw with the matching calibration.
    m_nPlayRate = nRate;
    m_outputTimer.Start(kOutputCheckMs, [this] { CheckOutput(); });
    Show();
    CString status;
    status.Format("正在播放（%d Hz）。", nRate);
    ShowStatus(status);
}

void CGeneratorWnd::OnStop()
{
    // With nothing playing, the status line keeps what it says.
    if (IsPlaying())
        StopPlaying("已停止。");
}

void CGeneratorWnd::StopPlaying(const CString& status)
{
    m_outputTimer.Stop();
    m_output.Stop(); // fill is called no more: the engine can go
    m_pGenerator.reset();
    // At 0, Rate() goes back to the input's rate.
    m_nPlayRate = 0;
    if (!status.IsEmpty())
        ShowStatus(status);
}

void CGeneratorWnd::CheckOutput()
{
    if (!m_output.IsServerGone())
        return;
    // Said once: the stream stops, and so does this look at it.
    StopPlaying(waveOutGetNumDevs() == 0 ? "已停止：声音服务器已断开或没有输出设备了。" : "已停止：输出设备已断开。");
}

void CGeneratorWnd::OnInputBuffer(const InputBuffer& buffer)
{
    // A rate outside this range, 0 included, is ignored and the last good one stays. A playing
    // stream keeps its own rate, so a new one counts from the next start.
    if (buffer.nRate >= 8000 && buffer.nRate <= 384000)
        m_nInputRate = buffer.nRate;
}

CString CGeneratorWnd::ReadoutText() const
{
    CString text;
    GetDlgItemText(IDC_G_READOUT, text);
    return text;
}

void CGeneratorWnd::ShowStatus(const CString& text)
{
    // Kept apart from the source's notice and even without a window, so either can change and the
    // line can be put together again.
    m_strStatus = text;
    if (m_hWnd != nullptr)
        SetDlgItemText(IDC_G_STATUS, StatusText());
}

void CGeneratorWnd::ShowSourceNotice(const CString& notice)
{
    m_strSourceNotice = notice;
    // The status is unchanged; this only redraws the line with the new notice.
    ShowStatus(m_strStatus);
}

CString CGeneratorWnd::StatusText() const
{
    if (m_strSourceNotice.IsEmpty())
        return m_strStatus;
    // The notice comes first and the status below it; the line break is there only when both have
    // text.
    return m_strStatus.IsEmpty() ? m_strSourceNotice : m_strSourceNotice + "\n" + m_strStatus;
}
