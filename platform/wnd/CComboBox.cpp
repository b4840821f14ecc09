// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CComboBox.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

// Yields null when the hosted widget is null or not a QComboBox, so callers test the result before
// using it.
QComboBox* Box(const CComboBox* p)
{
    return qobject_cast<QComboBox*>(p->GetControlWidget());
}

} // namespace

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl("ComboBox", "", dwStyle, 0, rect, pParentWnd, nID);
}

QWidget* CComboBox::CreateWidget(QWidget* pHost)
{
    auto* box = new QComboBox(pHost);
    // The low two bits are compared as a whole: CBS_DROPDOWNLIST (3) contains the CBS_DROPDOWN bit
    // (2), so a plain bit test would make it editable too.
    box->setEditable((GetStyle() & 0x3) == CBS_DROPDOWN);
    RECT rc;
    GetWindowRect(&rc);
    // Kept on the widget because OnFontChanged shrinks the window to its closed height, after
    // which the window no longer tells this one.
    box->setProperty("dropHeight", static_cast<int>(rc.bottom - rc.top));
    // The handler captures the handle, not this, and looks the object up at each signal; if the
    // lookup fails, nothing is sent.
    const HWND hWnd = m_hWnd;
    // Only the user's changes notify: programmatic ones block the signal.
    QObject::connect(box, &QComboBox::currentIndexChanged, Context(), [hWnd](int) {
        if (auto* self = dynamic_cast<CComboBox*>(FromHandle(hWnd)))
            self->NotifyCommand(CBN_SELCHANGE);
    });
    return box;
}

void CComboBox::OnFontChanged()
{
    CHostedControl::OnFontChanged();
    QComboBox* box = Box(this);
    if (box == nullptr)
        return;
    // The height given at creation is the open list's; the closed box takes
    // its usual height for the font and the list shows as many items as fit
    // below it.
    const int dropHeight = box->property("dropHeight").toInt();
    const int closed = box->sizeHint().height();
    const int item = std::max(1, box->fontMetrics().height() + 2);
    // With a dropHeight of 200, a closed height of 24 and items of 18, (200 - 24) / 18 gives 9
    // items; a height below the closed one still gives 1.
    box->setMaxVisibleItems(std::max(1, (dropHeight - closed) / item));
    RECT rc;
    GetWindowRect(&rc);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rc);
    if (rc.bottom - rc.top != closed)
        MoveWindow(rc.left, rc.top, rc.right - rc.left, closed, FALSE);
}

int CComboBox::AddString(LPCTSTR lpszString)
{
    return InsertString(-1, lpszString);
}

int CComboBox::InsertString(int nIndex, LPCTSTR lpszString)
{
    QComboBox* box = Box(this);
    if (box == nullptr)
        return CB_ERR;
    const QSignalBlocker block(box);
    // Remembered because the insertion can move it: with item 2 selected, inserting at 1 makes it
    // 3, inserting at 3 leaves it 2.
    const int sel = box->currentIndex();
    // A negative index, as AddString passes, or one past the end appends.
    const int at = nIndex < 0 || nIndex > box->count() ? box->count() : nIndex;
    box->insertItem(at, QString::fromUtf8(lpszString != nullptr ? lpszString : ""));
    // Adding an item selects nothing, as on the original platform.
    box->setCurrentIndex(sel < 0 ? -1 : (at <= sel ? sel + 1 : sel));
    return at;
}

void CComboBox::ResetContent()
{
    QComboBox* box = Box(this);
    if (box == nullptr)
        return;
    // Clearing changes the current index, which would otherwise send CBN_SELCHANGE.
    const QSignalBlocker block(box);
    box->clear();
}

int CComboBox::GetCount() const
{
    QComboBox* box = Box(this);
    return box != nullptr ? box->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    QComboBox* box = Box(this);
    return box != nullptr && box->currentIndex() >= 0 ? box->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect)
{
    QComboBox* box = Box(this);
    if (box == nullptr)
        return CB_ERR;
    const QSignalBlocker block(box);
    // Passing -1 to clear the selection also ends here, so CB_ERR is returned although the
    // clearing worked.
    if (nSelect < 0 || nSelect >= box->count()) {
        box->setCurrentIndex(-1);
        return CB_ERR;
    }
    box->setCurrentIndex(nSelect);
    return nSelect;
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    QComboBox* box = Box(this);
    if (box == nullptr || nIndex < 0 || nIndex >= box->count()) {
        rString.Empty();
        return;
    }
    // UTF-8 again, matching the conversion in InsertString.
    rString = box->itemText(nIndex).toStdString();
}
