// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CToolBar.h"

#include "platform/wnd/Resources.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWidget>

namespace {

constexpr int kBorderX = 4;   // left of the first button
constexpr int kBorderY = 2;   // above and below the buttons
constexpr int kSeparator = 8; // width of a separator's gap
// The index of the button a QToolButton stands for.
constexpr const char* kIndexProperty = "toolbarIndex";

// The bar's widget: its buttons are placed by CToolBar, one QToolButton per
// button. A separator is a bare gap with no widget, so screen readers do not
// list it as a button.
QWidget* Bar(const CToolBar* p)
{
    return p->GetControlWidget();
}

} // namespace

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, RECT{0, 0, 0, 0}, nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT rcBorders, UINT nID)
{
    if (pParentWnd == nullptr)
        return FALSE;
    m_dwCtrlStyle = dwCtrlStyle;
    m_rcBorders = rcBorders;
    // Placed by RepositionBars; until then it lies along the top, its height.
    RECT rc;
    pParentWnd->GetClientRect(&rc);
    const SIZE size = CalcFixedLayout(TRUE, TRUE);
    rc.bottom = rc.top + size.cy;
    return CWnd::CreateEx(0, "ToolbarWindow32", "", dwStyle | WS_CHILD, rc, pParentWnd, nID);
}

QWidget* CToolBar::CreateWidget(QWidget* pHost)
{
    auto* bar = new QWidget(pHost);
    bar->setFocusPolicy(Qt::NoFocus);
    // The bar shows the button face, whatever its parent drew there.
    bar->setAutoFillBackground(true);
    return bar;
}

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    if (!FindBitmapImage(nIDResource, nullptr, nullptr))
        return FALSE;
    m_nBitmapID = nIDResource;
    Rebuild();
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    if (nIDCount < 0)
        return FALSE;
    m_buttons.clear();
    int image = 0;
    for (int i = 0; i < nIDCount; ++i) {
        Button b;
        b.nID = lpIDArray != nullptr ? lpIDArray[i] : 0;
        if (lpIDArray != nullptr && b.nID == ID_SEPARATOR) {
            b.nStyle = TBBS_SEPARATOR;
        } else {
            b.nImage = image++;
        }
        m_buttons.push_back(b);
    }
    Rebuild();
    return TRUE;
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_buttons.size()))
        return;
    Button& b = m_buttons[static_cast<size_t>(nIndex)];
    b.nStyle = nStyle & ~(TBBS_CHECKED | TBBS_PRESSED);
    if (nStyle & TBBS_CHECKED)
        b.bChecked = true;
    else if (!(b.nStyle & TBBS_CHECKBOX))
        b.bChecked = false;
    Rebuild();
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].nID == nIDFind)
            return static_cast<int>(i);
    return -1;
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_buttons.size()))
        return 0;
    const Button& b = m_buttons[static_cast<size_t>(nIndex)];
    return b.nStyle | (b.bChecked ? TBBS_CHECKED : 0);
}

int CToolBar::GetCount() const
{
    return static_cast<int>(m_buttons.size());
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (lpRect == nullptr)
        return;
    *lpRect = RECT{0, 0, 0, 0};
    int x = kBorderX + m_rcBorders.left;
    const int y = kBorderY + m_rcBorders.top;
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const int w = (m_buttons[static_cast<size_t>(i)].nStyle & TBBS_SEPARATOR) ? kSeparator : m_sizeButton.cx;
        if (i == nIndex) {
            *lpRect = RECT{x, y, x + w, y + m_sizeButton.cy};
            return;
        }
        x += w;
    }
}

SIZE CToolBar::CalcFixedLayout(BOOL /*bStretch*/, BOOL bHorz) const
{
    const int across = m_sizeButton.cy + 2 * kBorderY + m_rcBorders.top + m_rcBorders.bottom;
    RECT rc{0, 0, 0, 0};
    if (GetParent() != nullptr)
        GetParent()->GetClientRect(&rc);
    // Stretched along its edge: the parent's full width (or height).
    if (bHorz)
        return SIZE{rc.right - rc.left, across};
    return SIZE{m_sizeButton.cx + 2 * kBorderY, rc.bottom - rc.top};
}

void CToolBar::Rebuild()
{
    QWidget* bar = Bar(this);
    if (bar == nullptr)
        return;
    for (QToolButton* old : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        delete old;

    QImage strip;
    const BYTE* pData = nullptr;
    size_t nBytes = 0;
    if (m_nBitmapID != 0 && FindBitmapImage(m_nBitmapID, &pData, &nBytes))
        strip.loadFromData(pData, static_cast<int>(nBytes));
    if (!strip.isNull()) {
        // The strip's light grey is the button face: let the style's face
        // show through.
        strip = strip.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < strip.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(strip.scanLine(y));
            for (int x = 0; x < strip.width(); ++x)
                if ((row[x] & 0xFFFFFF) == 0xC0C0C0)
                    row[x] = 0;
        }
    }

    const HWND hWnd = m_hWnd;
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (b.nStyle & TBBS_SEPARATOR)
            continue;
        RECT rc;
        GetItemRect(i, &rc);
        auto* button = new QToolButton(bar);
        button->setProperty(kIndexProperty, i);
        button->setGeometry(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(QSize(m_sizeImage.cx, m_sizeImage.cy));
        if (!strip.isNull() && b.nImage >= 0 && (b.nImage + 1) * m_sizeImage.cx <= strip.width())
            button->setIcon(QIcon(QPixmap::fromImage(
                strip.copy(b.nImage * m_sizeImage.cx, 0, m_sizeImage.cx, std::min(m_sizeImage.cy, strip.height())))));
        // The tooltip is the command's string (after its '\n', if any).
        CString tip;
        if (b.nID != 0 && LoadStringResource(b.nID, tip)) {
            std::string text = tip.Str();
            const size_t nl = text.find('\n');
            if (nl != std::string::npos)
                text = text.substr(nl + 1);
            button->setToolTip(QString::fromStdString(text));
            button->setAccessibleName(QString::fromStdString(text));
        }
        button->setCheckable((b.nStyle & TBBS_CHECKBOX) != 0);
        button->setChecked(b.bChecked);
        button->show();
        if (button->isCheckable()) {
            // A check button acts on its change of state, however it comes:
            // a click, the keyboard, or a screen reader's toggle action
            // (which toggles without a click).
            QObject::connect(button, &QToolButton::toggled, Context(), [hWnd, i](bool bOn) {
                auto* self = dynamic_cast<CToolBar*>(FromHandle(hWnd));
                if (self != nullptr && static_cast<size_t>(i) < self->m_buttons.size() &&
                    self->m_buttons[static_cast<size_t>(i)].bChecked != bOn)
                    self->Click(i);
            });
        } else {
            QObject::connect(button, &QToolButton::clicked, Context(), [hWnd, i] {
                if (auto* self = dynamic_cast<CToolBar*>(FromHandle(hWnd)))
                    self->Click(i);
            });
        }
    }
}

void CToolBar::Click(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_buttons.size()))
        return;
    Button& b = m_buttons[static_cast<size_t>(nIndex)];
    if (b.nStyle & TBBS_SEPARATOR)
        return;
    if (b.nStyle & TBBS_CHECKBOX) {
        b.bChecked = !b.bChecked;
        // The button's look follows, also when the click came another way.
        if (QWidget* bar = Bar(this)) {
            for (QToolButton* button : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
                if (button->property(kIndexProperty).toInt() == nIndex && button->isChecked() != b.bChecked) {
                    const QSignalBlocker quiet(button);
                    button->setChecked(b.bChecked);
                }
            }
        }
    }
    // Commands go to the owner, as menu commands do: code 0.
    CWnd* pOwner = GetOwner();
    const UINT nID = b.nID;
    if (pOwner != nullptr)
        pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), 0), reinterpret_cast<LPARAM>(m_hWnd));
}
