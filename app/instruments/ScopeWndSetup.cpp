// SPDX-License-Identifier: GPL-3.0-or-later
// CScopeWnd, second part: its lists filled and its settings restored when it
// opens, its controls named for screen readers, its view made.
#include "app/instruments/ScopeWnd.h"

#include "app/instruments/ScopeChoices.h"
#include "platform/core/Profile.h"
#include "res/ResourceIds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Opens the oscilloscope window in a fixed order: lists and saved settings first, then the control
// names, the view, the size and layout, and last the typed values and the acquisition's settings.
// What the profile held is checked before it reaches a member, so a damaged entry falls back to a
// usable value. The view's callbacks set here carry a changed trigger level or cursor back into
// the window.
const char kSection[] = "scope";

} // namespace

BOOL CScopeWnd::OnInitDialog()
{
    CDialog::OnInitDialog();
    RestoreChoices();
    NameControls();
    MakeView();
    // The size is restored before the client area is measured, so that LayOut places the controls
    // for the size the window really opens with.
    RestoreSize();
    RECT rc;
    GetClientRect(&rc);
    LayOut(rc.right, rc.bottom);
    ShowTypedValues();
    SetRunning(true);
    ApplySettings();
    return FALSE;
}

void CScopeWnd::RestoreChoices()
{
    for (double d : ScopeChoices::kTimebases)
        m_cbTimebase.AddString(CScopeReadout::TimebaseText(d));
    for (int ch = 0; ch < 2; ++ch)
        m_cbTriggerChannel.AddString(CScopeReadout::ChannelName(ch));
    for (bool bFalling : {false, true})
        m_cbSlope.AddString(CScopeReadout::SlopeName(bFalling));
    for (int n = 0; n < 3; ++n)
        m_cbMode.AddString(CScopeReadout::ModeName(n));
    const int nTimebases = static_cast<int>(std::size(ScopeChoices::kTimebases));
    // What is saved is a position in the list, so the list is filled first and its length goes
    // along as the bound.
    m_cbTimebase.SetCurSel(SavedChoice("timebase", ScopeChoices::kDefaultTimebase, nTimebases));
    m_cbTriggerChannel.SetCurSel(SavedChoice("trigger_channel", 0, 2));
    m_cbSlope.SetCurSel(SavedChoice("slope", 0, 2));
    m_cbMode.SetCurSel(SavedChoice("mode", 0, 3));
    for (int ch = 0; ch < 2; ++ch) {
        m_chkShow[ch].SetCheck(SavedCheck(ch == 0 ? "show_left" : "show_right", true));
        const double d = GetProfileDouble(kSection, ch == 0 ? "offset_left" : "offset_right", 0.0);
        // Offsets stay within -4 to 4 divisions: a saved 9 becomes 4. NaN is caught first because
        // clamp would let it through.
        m_dOffset[ch] = std::isfinite(d) ? std::clamp(d, -4.0, 4.0) : 0.0;
    }
    m_chkXY.SetCheck(SavedCheck("xy", false));
    for (int nGain : CScopeResidual::kGains) {
        CString gain;
        gain.Format("×%d", nGain);
        m_cbResidualGain.AddString(gain);
    }
    m_chkResidual.SetCheck(SavedCheck("show_residual", false));
    m_cbResidualGain.SetCurSel(SavedChoice("residual_gain", ScopeChoices::kDefaultResidualGain,
                                           static_cast<int>(std::size(CScopeResidual::kGains))));
    const double dLevel = GetProfileDouble(kSection, "level", 0.0);
    m_dLevel = std::isfinite(dLevel) ? std::clamp(dLevel, -1.0, 1.0) : 0.0;
    const double dPosition = GetProfileDouble(kSection, "position", 50.0);
    // The profile keeps the position in percent, the member as a fraction: 25 becomes 0.25, and
    // 130 is cut to 100 and becomes 1.0.
    m_dPosition = std::isfinite(dPosition) ? std::clamp(dPosition, 0.0, 100.0) / 100.0 : 0.5;
    FillScales();
}

void CScopeWnd::NameControls()
{
    static const struct {
        UINT nID;
        const char* pszName;
    } names[] = {
        {IDC_O_TIMEBASE, "时基"},          {IDC_O_TRIGGER_CHANNEL, "触发声道"},
        {IDC_O_SLOPE, "触发沿"},           {IDC_O_LEVEL, "触发电平"},
        {IDC_O_MODE, "触发模式"},          {IDC_O_POSITION, "触发位置 (%)"},
        {IDC_O_SCALE_LEFT, "左声道刻度"},  {IDC_O_OFFSET_LEFT, "左声道偏移 (格)"},
        {IDC_O_SCALE_RIGHT, "右声道刻度"}, {IDC_O_OFFSET_RIGHT, "右声道偏移 (格)"},
        {IDC_O_MEASURE, "自动测量"},       {IDC_O_CURSORS, "光标读数"},
        {IDC_O_RESIDUAL_GAIN, "残差增益"},
    };
    // The cast gives null for an ID with no control or with one of another class, and that entry
    // is skipped.
    for (const auto& n : names)
        if (auto* pCtl = dynamic_cast<CHostedControl*>(GetDlgItem(static_cast<int>(n.nID))))
            pCtl->SetReadoutName(n.pszName);
}

void CScopeWnd::MakeView()
{
    // These heights are in dialog units, which MapDialogRect turns into pixels by the dialog's
    // font. With a base height of 16 pixels the 36 units of control rows become 72 and the 24
    // units of read-outs 48.
    RECT rows{0, 0, 4, 36}, readouts{0, 0, 4, 24};
    MapDialogRect(&rows);
    MapDialogRect(&readouts);
    m_nRowsHeight = rows.bottom;
    m_nReadoutHeight = readouts.bottom;
    RECT rc;
    GetClientRect(&rc);
    // The view gets what the rows and read-outs leave, but at least 40 pixels. With 72 and 48
    // taken from a client height of 130, the bottom would be 82, so 112 is used instead.
    m_view.Create(RECT{0, m_nRowsHeight, rc.right, std::max<int>(m_nRowsHeight + 40, rc.bottom - m_nReadoutHeight)},
                  this, IDC_O_VIEW);
    // A level set in the view is stored in full scale, saved, shown in the edit and handed to the
    // trigger, so that all four agree.
    m_view.onTriggerLevel = [this](double dLevel) {
        m_dLevel = dLevel;
        WriteProfileDouble(kSection, "level", m_dLevel);
        ShowLevelText();
        ApplyTrigger();
    };
    // A moved cursor refreshes the read-outs at once, without the wait that applies to new sweeps.
    m_view.onCursors = [this] { ShowReadouts(); };
}

// The trigger's position and the offsets as typed, without their edits'
// change handlers taking them for the user's typing.
void CScopeWnd::ShowTypedValues()
{
    m_bSettingText = true;
    CString text;
    text.Format("%g", m_dPosition * 100.0);
    SetDlgItemText(IDC_O_POSITION, text);
    for (int ch = 0; ch < 2; ++ch) {
        text.Format("%g", m_dOffset[ch]);
        SetDlgItemText(ch == 0 ? IDC_O_OFFSET_LEFT : IDC_O_OFFSET_RIGHT, text);
    }
    m_bSettingText = false;
    ShowLevelText();
}

void CScopeWnd::FillScales()
{
    for (int ch = 0; ch < 2; ++ch) {
        CComboBox& cb = m_cbScale[ch];
        // Emptied first, so that filling again after a change of unit replaces the entries instead
        // of adding to them.
        cb.ResetContent();
        const double* p = m_bVolts ? ScopeChoices::kVoltScales : ScopeChoices::kFsScales;
        const int n = m_bVolts ? static_cast<int>(std::size(ScopeChoices::kVoltScales))
                               : static_cast<int>(std::size(ScopeChoices::kFsScales));
        for (int i = 0; i < n; ++i)
            cb.AddString(CScopeReadout::ScaleText(p[i], m_bVolts));
        // A scale for each unit: volts' and full scale's are kept apart.
        CString entry;
        // Gives for instance "scale_left_v". The same list position means a different scale in
        // each unit, so one shared entry would restore the wrong one.
        entry.Format("scale_%s_%s", ch == 0 ? "left" : "right", m_bVolts ? "v" : "fs");
        const int nDefault = m_bVolts ? ScopeChoices::kDefaultVoltScale : ScopeChoices::kDefaultFsScale;
        cb.SetCurSel(SavedChoice(entry, nDefault, n));
    }
}
