// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/DialogLabels.h"

#include "platform/wnd/ControlTypes.h"

#include <algorithm>
#include <string>

namespace {

CString WithoutMnemonics(LPCSTR psz)
{
    std::string out;
    for (const char* p = psz != nullptr ? psz : ""; *p != '\0'; ++p) {
        if (*p == '&' && p[1] != '\0')
            ++p;
        out += *p;
    }
    return CString(out);
}

// A static that shows a text of its own (no icon, not empty).
bool IsLabel(const DialogItemTemplate& s)
{
    return s.IsTextStatic() && (s.dwStyle & SS_TYPEMASK) != SS_ICON && s.lpszText != nullptr && s.lpszText[0] != '\0';
}

} // namespace

void CDialogLabels::ControlMade(const DialogItemTemplate& item)
{
    if (IsLabel(item))
        m_lastLabel = WithoutMnemonics(item.lpszText);
}

CString CDialogLabels::LabelFor(const DialogItemTemplate& ctl) const
{
    // On screen (dialog units): the nearest static that ends left of the
    // control on an overlapping row, or above it in an overlapping column (a
    // few units of overlap allowed).
    constexpr int kSlack = 3;
    long best = -1;
    CString label;
    for (const DialogItemTemplate& s : m_dlg.items) {
        if (!IsLabel(s))
            continue;
        const bool rowsOverlap = s.y < ctl.y + ctl.cy && ctl.y < s.y + s.cy;
        const bool columnsOverlap = s.x < ctl.x + ctl.cx && ctl.x < s.x + s.cx;
        long distance = -1;
        if (rowsOverlap && s.x + s.cx <= ctl.x + kSlack)
            distance = std::max(0, ctl.x - (s.x + s.cx));
        else if (columnsOverlap && s.y + s.cy <= ctl.y + kSlack)
            distance = std::max(0, ctl.y - (s.y + s.cy));
        if (distance >= 0 && (best < 0 || distance < best)) {
            best = distance;
            label = WithoutMnemonics(s.lpszText);
        }
    }
    return label.IsEmpty() ? m_lastLabel : label;
}
