// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/measure/CalibrateDlg.h"

#include "app/common/CalibrationStore.h"
#include "app/measure/MeasurePage.h"
#include "platform/core/NumberText.h"
#include "platform/wnd/MessageBox.h"
#include "res/ResourceIds.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// Below this the input is mostly noise, and the factor would be too.
constexpr double kMinInputDbfs = -50.0;
constexpr double kMaxVolts = 1000.0;

// A voltage typed by the user: a positive number of volts, or nothing.
// Returns 1 for a value, 0 for an empty field, -1 for anything else.
int ReadVolts(const CString& text, double& rVolts)
{
    std::string s = text.Str();
    while (!s.empty() && (s.back() == ' ' || s.back() == 'V' || s.back() == 'v'))
        s.pop_back();
    if (s.find_first_not_of(' ') == std::string::npos)
        return 0;
    double d = 0;
    if (!ParseNumber(s, d) || d <= 0 || d > kMaxVolts)
        return -1;
    rVolts = d;
    return 1;
}

// The factor a reading gives is within what CalibrationStore keeps; else
// says so (which side, and what full scale the reading would mean) and
// returns false.
bool PlausibleFactor(double dVrmsAtFullScale, const char* pszSide)
{
    if (CalibrationStore::Plausible(dVrmsAtFullScale))
        return true;
    CString text;
    text.Format(
        "%s校准值不合理：按这个读数，满刻度正弦为 %.3g Vrms，应在 1 mV 到 1 kV 之间。请检查万用表的读数、量程和接线。",
        pszSide, dVrmsAtFullScale);
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
    return false;
}

} // namespace

CCalibrateDlg::CCalibrateDlg(CMeasurePage* pPage) : CDialog(IDD_CALIBRATE, pPage), m_pPage(pPage) {}

const CMessageMap* CCalibrateDlg::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapCommand<IDC_CAL_CLEAR, &CCalibrateDlg::OnClear, BN_CLICKED>(),
    };
    static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

BOOL CCalibrateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nInputRate = m_pPage->CalibrationRate(true);
    m_nOutputRate = m_pPage->CalibrationRate(false);
    SetDlgItemText(IDC_CAL_INPUT_GROUP, m_pPage->MeasuredChannel() == 1 ? "输入（右声道）" : "输入（左声道）");

    CString text;
    const ChannelLevels& l = m_pPage->LastLevels(m_pPage->MeasuredChannel());
    if (m_pPage->MeasuredRate() > 0 && std::isfinite(l.rmsDbfs))
        text.Format("输入现在：%.2f dBFS（录音 %u Hz）。接上信号，填入万用表测得的电压：", l.rmsDbfs, m_nInputRate);
    else
        text.Format("输入现在没有信号（录音 %u Hz）。先接上信号再校准输入。", m_nInputRate);
    SetDlgItemText(IDC_CAL_INPUT_NOW, text);
    text.Format("测试音：%.1f dBFS，%.0f Hz（播放 %u Hz）。播放测试音，填入输出端电压：",
                m_pPage->m_testTone.GetLevel(), m_pPage->m_testTone.GetFrequency(), m_nOutputRate);
    SetDlgItemText(IDC_CAL_OUTPUT_NOW, text);
    return TRUE;
}

void CCalibrateDlg::OnOK()
{
    CString text;
    double dIn = 0;
    double dOut = 0;
    GetDlgItemText(IDC_CAL_INPUT_VOLTS, text);
    const int nIn = ReadVolts(text, dIn);
    GetDlgItemText(IDC_CAL_OUTPUT_VOLTS, text);
    const int nOut = ReadVolts(text, dOut);
    if (nIn < 0 || nOut < 0) {
        AfxMessageBox("请输入大于 0 的电压值（伏特，交流有效值），或留空。", MB_OK | MB_ICONWARNING);
        return;
    }
    // Both factors are checked before either is kept, so that a refused one
    // leaves the settings as they were.
    double dInAtFullScale = 0;
    if (nIn > 0) {
        const ChannelLevels& l = m_pPage->LastLevels(m_pPage->MeasuredChannel());
        if (m_pPage->MeasuredRate() == 0 || !std::isfinite(l.rmsDbfs) || l.rmsDbfs < kMinInputDbfs) {
            AfxMessageBox("输入信号太弱，无法校准输入：请接上一个 -50 dBFS 以上的信号。", MB_OK | MB_ICONWARNING);
            return;
        }
        if (l.overload) {
            AfxMessageBox("输入过载，无法校准输入：请减小信号。", MB_OK | MB_ICONWARNING);
            return;
        }
        // The meter reads RMS; a full-scale sine is rms sqrt(1/2) of full
        // scale.
        dInAtFullScale = dIn / (l.rms * std::sqrt(2.0));
        if (!PlausibleFactor(dInAtFullScale, "输入"))
            return;
    }
    double dOutAtFullScale = 0;
    if (nOut > 0) {
        dOutAtFullScale = dOut / std::pow(10.0, m_pPage->m_testTone.GetLevel() / 20.0);
        if (!PlausibleFactor(dOutAtFullScale, "输出"))
            return;
    }
    if ((nIn > 0 && !CalibrationStore::WriteInput(m_nInputRate, dInAtFullScale)) ||
        (nOut > 0 && !CalibrationStore::WriteOutput(m_nOutputRate, dOutAtFullScale))) {
        AfxMessageBox("无法保存校准：设置文件不可写。", MB_OK | MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}

void CCalibrateDlg::OnClear()
{
    if (!CalibrationStore::Clear(m_nInputRate, m_nOutputRate)) {
        AfxMessageBox("无法保存校准：设置文件不可写。", MB_OK | MB_ICONWARNING);
        return;
    }
    EndDialog(IDOK);
}
