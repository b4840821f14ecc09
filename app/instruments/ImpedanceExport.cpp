// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ImpedanceExport.h"

#include "analysis/ImpedanceCurve.h"
#include "app/common/wnd/WindowExport.h"
#include "platform/wnd/CFileDialog.h"
#include "platform/wnd/MessageBox.h"

namespace {

// Writes a measured impedance curve, or a picture of its plot, to a file. Ask gets the path from a
// dialog and hands it to Write, which can also be called with a path directly. Both refuse an
// empty curve with a message, Ask before its dialog opens, so that no file name is asked for in
// vain.
bool Missing(const std::vector<ThieleSmall::Point>& curve)
{
    if (!curve.empty())
        return false;
    AfxMessageBox("还没有可导出的阻抗曲线：请先测量。", MB_OK | MB_ICONWARNING);
    return true;
}

} // namespace

BOOL CImpedanceExport::Write(Kind kind, const std::vector<ThieleSmall::Point>& curve, CWnd* pView, LPCSTR lpszPath)
{
    if (Missing(curve))
        return FALSE;
    if (kind == Kind::Png)
        return WindowExport::SavePicture({pView}, lpszPath);
    // Png has returned above, so what is not Zma here is Csv.
    return WindowExport::Save(lpszPath, kind == Kind::Zma ? ImpedanceCurve::Zma(curve) : ImpedanceCurve::Csv(curve));
}

void CImpedanceExport::Ask(Kind kind, const std::vector<ThieleSmall::Point>& curve, CWnd* pView, CWnd* pParent)
{
    if (Missing(curve))
        return;
    static const struct {
        const char* pszExt;
        const char* pszName;
        const char* pszFilter;
    } kFiles[] = {{"csv", "impedance.csv", "CSV 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*||"},
                  {"zma", "impedance.zma", "ZMA 文件 (*.zma)|*.zma|所有文件 (*.*)|*.*||"},
                  {"png", "impedance.png", "PNG 图像 (*.png)|*.png|所有文件 (*.*)|*.*||"}};
    // The kind's value is the row number, so the rows must follow the order of Kind: Zma is 1 and
    // gets "impedance.zma".
    const auto& f = kFiles[static_cast<int>(kind)];
    CFileDialog dlg(FALSE, f.pszExt, f.pszName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, f.pszFilter, pParent);
    if (dlg.DoModal() == IDOK && !dlg.GetPathName().IsEmpty())
        Write(kind, curve, pView, dlg.GetPathName());
}
