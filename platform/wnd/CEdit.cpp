// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CEdit.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CreateControl("Edit", "", dwStyle, 0, rect, pParentWnd, nID);
}

QWidget* CEdit::CreateWidget(QWidget* pHost)
{
    auto* edit = new QLineEdit(pHost);
    const DWORD style = GetStyle();
    edit->setFrame((style & WS_BORDER) != 0 || (GetExStyle() & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) != 0);
    edit->setReadOnly((style & ES_READONLY) != 0);
    if (style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    const HWND hWnd = m_hWnd;
    // Every change of the text, typed or set, is EN_CHANGE, as on the
    // original platform.
    QObject::connect(edit, &QLineEdit::textChanged, Context(), [hWnd](const QString& text) {
        if (auto* self = dynamic_cast<CEdit*>(FromHandle(hWnd))) {
            self->SetTextFromControl(CString(text.toStdString()));
            self->NotifyCommand(EN_CHANGE);
        }
    });
    // The end of an input, Enter or the focus leaving the edit after a
    // change, is EN_KILLFOCUS: a value that acts at once (a tone's
    // frequency) is taken then, not at every keystroke.
    QObject::connect(edit, &QLineEdit::editingFinished, Context(), [hWnd] {
        if (auto* self = dynamic_cast<CEdit*>(FromHandle(hWnd)))
            self->NotifyCommand(EN_KILLFOCUS);
    });
    return edit;
}

void CEdit::ShowText(const CString& str)
{
    auto* edit = qobject_cast<QLineEdit*>(GetControlWidget());
    const QString text = QString::fromUtf8(str.GetString());
    // An equal text is left alone, because setText would move the cursor to the end and drop the
    // selection.
    if (edit != nullptr && edit->text() != text)
        edit->setText(text);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL /*bNoScroll*/)
{
    auto* edit = qobject_cast<QLineEdit*>(GetControlWidget());
    if (edit == nullptr)
        return;
    // A negative start removes the selection, whatever the end is.
    if (nStartChar < 0) {
        edit->deselect();
        return;
    }
    // Qt wants a length, not an end: (0, -1) on "1234" gives end 4 and length 4, the whole text.
    const int end = nEndChar < 0 ? static_cast<int>(edit->text().size()) : nEndChar;
    edit->setSelection(nStartChar, end - nStartChar);
}
