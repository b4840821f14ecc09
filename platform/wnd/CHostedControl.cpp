// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CHostedControl.h"

#include "platform/gdi/CFont.h"
#include "platform/gdi/FontFace.h"

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QWidget>

#include <unordered_map>

namespace {

// Which control each widget stands for, by handle (the handle survives a
// take-over by another control object). Never destroyed, as the window
// registry's books (WindowRegistry.cpp): controls die in exit's teardown.
std::unordered_map<QWidget*, HWND>& Widgets()
{
    static auto& map = *new std::unordered_map<QWidget*, HWND>;
    return map;
}

// Drops each '&' that has a character after it and keeps that character: "&Play" gives "Play" and
// "A && B" gives "A & B". A lone '&' at the end stays.
QString WithoutMnemonics(const CString& text)
{
    QString s = QString::fromUtf8(text.GetString());
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

} // namespace

CHostedControl::~CHostedControl()
{
    // Within a destructor the call resolves to this class's own DestroyWindow, so an override in a
    // derived class does not run here.
    DestroyWindow();
}

CHostedControl* CHostedControl::FromWidget(QWidget* pWidget)
{
    // The map holds a handle, not an object, so the answer is whichever object has the handle now.
    // An unregistered widget gives null, as does a window that is no CHostedControl.
    auto it = Widgets().find(pWidget);
    return it == Widgets().end() ? nullptr : dynamic_cast<CHostedControl*>(FromHandle(it->second));
}

BOOL CHostedControl::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                              int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CWnd* pParent = FromHandle(hWndParent);
    QWidget* pHost = pParent != nullptr ? pParent->GetHostWidget() : nullptr;
    // Checked before anything is made: there must be a host widget, and an object that already has
    // a window is refused.
    if (pHost == nullptr || m_hWnd != nullptr)
        return FALSE;
    // The window comes first because CreateWidget implementations read its handle and style.
    if (!CWnd::CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, x, y, nWidth, nHeight, hWndParent,
                        nIDorHMenu, lpParam))
        return FALSE;
    // The context must exist before CreateWidget, which connects the widget's signals with it as
    // the receiver.
    m_pContext = new QObject;
    m_pWidget = CreateWidget(pHost);
    if (m_pWidget == nullptr) {
        // Undoes the window and the context, so a failed creation leaves neither behind.
        DestroyWindow();
        return FALSE;
    }
    Widgets()[m_pWidget] = m_hWnd;
    // Tab order follows creation order, as the template's order on the
    // original platform; a control without WS_TABSTOP is left out of it.
    if (!(dwStyle & WS_TABSTOP))
        m_pWidget->setFocusPolicy(static_cast<Qt::FocusPolicy>(m_pWidget->focusPolicy() & ~Qt::TabFocus));
    // OnFontChanged does nothing while there is no widget, so a font the control already has must
    // be applied now. A control without one takes its parent's.
    if (GetFont() == nullptr && pParent->GetFont() != nullptr)
        SetFont(pParent->GetFont(), FALSE);
    else
        OnFontChanged();
    if (!m_strText.IsEmpty() && IsNamedByText())
        SetAccessibleName(m_strText);
    // Text and state changes made before the widget existed could not reach it; both are brought
    // up to date here.
    ShowText(m_strText);
    OnWindowStateChanged();
    return TRUE;
}

BOOL CHostedControl::CreateControl(LPCTSTR lpszClassName, LPCTSTR lpszText, DWORD dwStyle, DWORD dwExStyle,
                                   const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::CreateEx(dwExStyle, lpszClassName, lpszText, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CHostedControl::DestroyWindow()
{
    // The widget is released whatever the base class returns. A repeated call finds null pointers
    // and leaves the widget part alone.
    const BOOL bDone = CWnd::DestroyWindow();
    DestroyWidget();
    return bDone;
}

void CHostedControl::DestroyWidget()
{
    // The connections end with their receiver, so nothing reaches the
    // control once it is gone.
    delete m_pContext;
    m_pContext = nullptr;
    if (m_pWidget != nullptr) {
        // The widget lives on until the event loop deletes it, so it is unregistered and hidden at
        // once: FromWidget no longer finds it and the user no longer sees it.
        Widgets().erase(m_pWidget);
        m_pWidget->hide();
        // Later, as the widget may be in the middle of its own signal.
        m_pWidget->deleteLater();
        m_pWidget = nullptr;
    }
}

void CHostedControl::SetAccessibleName(LPCTSTR lpszName)
{
    if (m_pWidget != nullptr)
        m_pWidget->setAccessibleName(WithoutMnemonics(lpszName));
}

void CHostedControl::SetReadoutName(LPCTSTR lpszName)
{
    m_bFixedName = true;
    SetAccessibleName(lpszName);
    // OnWindowTextChanged covers later changes only, so the present text is made the description
    // here.
    if (m_pWidget != nullptr)
        m_pWidget->setAccessibleDescription(QString::fromUtf8(m_strText.GetString()));
}

CString CHostedControl::GetAccessibleName() const
{
    return m_pWidget != nullptr ? CString(m_pWidget->accessibleName().toStdString()) : CString();
}

void CHostedControl::NotifyCommand(UINT nCode)
{
    // The id goes in the low word and the code in the high word, each cut to 16 bits.
    NotifyParent(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), static_cast<WORD>(nCode)),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

// Returns the parent's answer, or 0 when this window or its parent is gone. The lock-out stops
// just WM_COMMAND and WM_NOTIFY here; senders of other messages have to test it themselves.
LRESULT CHostedControl::NotifyParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* pParent = GetParent();
    if (m_hWnd == nullptr || pParent == nullptr || pParent->m_hWnd == nullptr)
        return 0;
    if ((message == WM_COMMAND || message == WM_NOTIFY) && pParent->NotificationsLockedOut())
        return 0;
    return pParent->SendMessage(message, wParam, lParam);
}

void CHostedControl::OnWindowStateChanged()
{
    if (m_pWidget == nullptr || m_hWnd == nullptr)
        return;
    // The Qt parent is the host widget, not the direct parent window, so the place must be in the
    // host's coordinates.
    const RECT rc = GetRectInHost();
    m_pWidget->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    bool bEnabled = true;
    // Qt knows nothing of the windows between the control and its host, so a disabled ancestor has
    // to be looked for along the whole chain.
    for (const CWnd* w = this; w != nullptr; w = w->GetParent())
        if (w->GetStyle() & WS_DISABLED)
            bEnabled = false;
    m_pWidget->setEnabled(bEnabled);
    m_pWidget->setVisible(IsWindowVisible() != FALSE);
}

void CHostedControl::OnWindowTextChanged()
{
    if (m_pWidget == nullptr)
        return;
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty() && IsNamedByText() && !m_bFixedName)
        SetAccessibleName(text);
    // A read-out's value reaches screen readers as its description.
    if (m_bFixedName)
        m_pWidget->setAccessibleDescription(QString::fromUtf8(text.GetString()));
    ShowText(text);
}

void CHostedControl::ShowText(const CString& /*str*/) {}

void CHostedControl::OnFontChanged()
{
    CFont* pFont = GetFont();
    LOGFONT lf{};
    if (m_pWidget == nullptr || pFont == nullptr || !pFont->GetLogFont(&lf))
        return;
    QStringList families;
    // Qt tries the families in order, so the later ones serve as fallbacks.
    for (const std::string& f : CFontFace::FamiliesFor(lf.lfFaceName))
        families << QString::fromStdString(f);
    QFont font = m_pWidget->font();
    font.setFamilies(families);
    // A negative height is the character height and is used as it is: -12 gives 12 pixels. A
    // positive one is the cell height with its leading, taken as four fifths: 20 gives 16. Zero
    // keeps the widget's size.
    if (lf.lfHeight < 0)
        font.setPixelSize(-lf.lfHeight);
    else if (lf.lfHeight > 0)
        font.setPixelSize(lf.lfHeight * 4 / 5);
    m_pWidget->setFont(font);
}

void CHostedControl::TakeOverControl(CWnd* pFrom)
{
    auto* pOther = dynamic_cast<CHostedControl*>(pFrom);
    if (pOther == nullptr)
        return;
    // The pointers change owner, and the other object's are cleared so that its destructor does
    // not delete the widget. The Widgets() entry needs no change, being kept by handle. This
    // object must not have a widget yet, as its own pointers are overwritten.
    m_pWidget = pOther->m_pWidget;
    m_pContext = pOther->m_pContext;
    pOther->m_pWidget = nullptr;
    pOther->m_pContext = nullptr;
}

LRESULT CHostedControl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWnd::DefWindowProc(message, wParam, lParam);
}
