// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CDataExchange.h"

#include "platform/wnd/CEdit.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageBox.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace {

// A decimal integer with blanks around it and an optional minus sign.
bool ParseInt(const char* psz, long long lo, long long hi, long long* pValue)
{
    while (*psz == ' ' || *psz == '\t')
        ++psz;
    bool negative = false;
    if (*psz == '-' || *psz == '+') {
        negative = *psz == '-';
        ++psz;
    }
    // At least one digit must follow the sign, so an empty text and a lone "-" fail, and so does
    // "- 5", as no blanks are skipped after the sign.
    if (!std::isdigit(static_cast<unsigned char>(*psz)))
        return false;
    long long v = 0;
    while (std::isdigit(static_cast<unsigned char>(*psz))) {
        v = v * 10 + (*psz - '0');
        // Checked at each digit, so v never grows far enough to overflow. The extra 1 lets the
        // magnitude of INT_MIN through: with hi 2147483647, the digits 2147483648 pass here and,
        // once negated, equal lo.
        if (v > hi + 1)
            return false;
        ++psz;
    }
    while (*psz == ' ' || *psz == '\t')
        ++psz;
    // Anything left after the trailing blanks, as in "12abc", makes the whole text invalid.
    if (*psz != '\0')
        return false;
    v = negative ? -v : v;
    // Tested only after the sign is applied: with lo 0, "-0" passes and "-1" fails.
    if (v < lo || v > hi)
        return false;
    *pValue = v;
    return true;
}

CWnd* Control(CDataExchange* pDX, int nIDC)
{
    return pDX->m_pDlgWnd != nullptr ? pDX->m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
}

// Works in long long so that one routine holds the full range of both int and UINT. When the
// control is missing, *pValue stays as it was and the caller stores its own value back.
void TextInteger(CDataExchange* pDX, int nIDC, long long lo, long long hi, long long* pValue, bool bSigned)
{
    pDX->PrepareEditCtrl(nIDC);
    CWnd* pCtl = Control(pDX, nIDC);
    if (pCtl == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        CString text;
        pCtl->GetWindowText(text);
        long long v = 0;
        if (!ParseInt(text, lo, hi, &v)) {
            AfxMessageBox("请输入一个整数。", MB_ICONEXCLAMATION);
            // Fail throws, so neither the assignment below nor the one in the calling DDX_Text
            // runs.
            pDX->Fail();
        }
        *pValue = v;
    } else {
        CString text;
        if (bSigned)
            text.Format("%lld", *pValue);
        else
            text.Format("%llu", static_cast<unsigned long long>(*pValue));
        pCtl->SetWindowText(text);
    }
}

} // namespace

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    CWnd* pCtl = m_pDlgWnd != nullptr ? m_pDlgWnd->GetDlgItem(nIDC) : nullptr;
    m_hWndLastControl = pCtl != nullptr ? pCtl->GetSafeHwnd() : nullptr;
    m_bEditLastControl = FALSE;
    return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND h = PrepareCtrl(nIDC);
    // Must follow PrepareCtrl, which clears the flag.
    m_bEditLastControl = TRUE;
    return h;
}

void CDataExchange::Fail()
{
    if (m_bSaveAndValidate) {
        if (CWnd* pCtl = CWnd::FromHandle(m_hWndLastControl)) {
            pCtl->SetFocus();
            if (m_bEditLastControl)
                if (auto* pEdit = dynamic_cast<CEdit*>(pCtl))
                    pEdit->SetSel(0, -1);
        }
    }
    // Thrown in both directions; only the focus change above depends on saving.
    throw CUserException{};
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    long long v = value;
    TextInteger(pDX, nIDC, INT_MIN, INT_MAX, &v, true);
    value = static_cast<int>(v);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    long long v = value;
    TextInteger(pDX, nIDC, 0, UINT_MAX, &v, false);
    value = static_cast<UINT>(v);
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    pDX->PrepareEditCtrl(nIDC);
    CWnd* pCtl = Control(pDX, nIDC);
    if (pCtl == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        pCtl->GetWindowText(value);
    else
        pCtl->SetWindowText(value);
}

// Takes no control id: Fail returns the focus to the control prepared last, so this call belongs
// right after the DDX_Text of the same value.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    if (value < minVal || value > maxVal) {
        CString text;
        text.Format("请输入一个介于 %d 和 %d 之间的整数。", minVal, maxVal);
        AfxMessageBox(text, MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.GetSafeHwnd() != nullptr)
        return;
    // A failed binding is only logged, and the exchange goes on with the next control.
    if (!rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd))
        std::fprintf(stderr, "control %d: no control of that kind to bind\n", nIDC);
}
