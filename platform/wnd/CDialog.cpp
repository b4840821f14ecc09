#include "platform/wnd/CDialog.h"

#include "platform/gdi/CDC.h"
#include "platform/wnd/CButton.h"
#include "platform/wnd/CComboBox.h"
#include "platform/wnd/CEdit.h"
#include "platform/wnd/CMenu.h"
#include "platform/wnd/CScrollBar.h"
#include "platform/wnd/CSliderCtrl.h"
#include "platform/wnd/CStatic.h"
#include "platform/wnd/CStaticText.h"
#include "platform/wnd/CTabCtrl.h"
#include "platform/wnd/CWinApp.h"
#include "platform/wnd/MessageLoop.h"
#include "platform/wnd/Resources.h"
#include "platform/wnd/WindowWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

// MulDiv for a positive divisor: a × b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    if (c <= 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

bool SameClass(LPCSTR a, const char* b)
{
    if (a == nullptr)
        return false;
    return strcasecmp(a, b) == 0;
}

bool IsTextStatic(DWORD dwStyle)
{
    switch (dwStyle & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_ICON:
    case 0x0B: // SS_SIMPLE
    case 0x0C: // SS_LEFTNOWORDWRAP
        return true;
    default:
        return false;
    }
}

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

} // namespace

// The top-level dialog's keys (Enter, Esc) and its context menu: an event
// filter on its window's widget, which sees the keys its controls leave.
class CDialogKeys : public QObject {
  public:
    CDialogKeys(QWidget* pHost, HWND hDlg) : QObject(pHost), m_hDlg(hDlg) {}

  protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::KeyPress)
            return QObject::eventFilter(pWatched, pEvent);
        auto* key = static_cast<QKeyEvent*>(pEvent);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        auto* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandle(m_hDlg));
        if (pDlg == nullptr || mods != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            pDlg->OnEnterKey();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return true;
        }
        return false;
    }

  private:
    HWND m_hDlg;
};

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_lpszTemplateName(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    DestroyWindow();
}

SIZE CDialog::GetDialogBaseUnits(LPCSTR lpszFontName, int nPointSize)
{
    CFont font;
    font.CreatePointFont(nPointSize * 10, lpszFontName != nullptr ? lpszFontName : "MS Shell Dlg");
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* pOld = dc.SelectObject(&font);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const SIZE ext = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52);
    dc.SelectObject(pOld);
    // The average width of the 52 letters, rounded to the nearest pixel as
    // the original platform works it out.
    return SIZE{(ext.cx / 26 + 1) / 2, tm.tmHeight};
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    if (lpRect == nullptr)
        return;
    lpRect->left = MulDiv(lpRect->left, m_baseUnits.cx, 4);
    lpRect->right = MulDiv(lpRect->right, m_baseUnits.cx, 4);
    lpRect->top = MulDiv(lpRect->top, m_baseUnits.cy, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, m_baseUnits.cy, 8);
}

INT_PTR CDialog::DoModal()
{
    if (m_hWnd != nullptr)
        return -1;
    const DialogTemplate* pTemplate = FindDialogTemplate(m_lpszTemplateName);
    if (pTemplate == nullptr) {
        std::fprintf(stderr, "dialog template %u is not registered\n", m_lpszTemplateName);
        return -1;
    }
    CWnd* pOwner = m_pParentWnd;
    if (pOwner == nullptr && AfxGetApp() != nullptr && AfxGetApp()->m_pMainWnd != this)
        pOwner = AfxGetApp()->m_pMainWnd;
    while (pOwner != nullptr && pOwner->GetParent() != nullptr)
        pOwner = pOwner->GetParent();
    if (pOwner != nullptr && pOwner->m_hWnd == nullptr)
        pOwner = nullptr;

    m_bModal = true;
    m_bEnded = false;
    m_nModalResult = -1;
    if (!CreateFromTemplate(*pTemplate, pOwner, true)) {
        m_bModal = false;
        return -1;
    }
    if (!m_bEnded && m_hWnd != nullptr) {
        QEventLoop loop;
        m_pLoop = &loop;
        if (!RunModalLoop(loop) && !m_bEnded)
            m_nModalResult = IDCANCEL; // the program is ending
        m_pLoop = nullptr;
    }
    if (m_hWnd != nullptr) {
        ShowWindow(SW_HIDE);
        DestroyWindow();
    }
    m_bModal = false;
    if (pOwner != nullptr && pOwner->m_pWidget != nullptr && IsWindow(pOwner->m_hWnd))
        pOwner->m_pWidget->activateWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    if (m_hWnd != nullptr)
        return FALSE;
    m_lpszTemplateName = nIDTemplate;
    const DialogTemplate* pTemplate = FindDialogTemplate(nIDTemplate);
    if (pTemplate == nullptr) {
        std::fprintf(stderr, "dialog template %u is not registered\n", nIDTemplate);
        return FALSE;
    }
    if (pParentWnd == nullptr)
        pParentWnd = m_pParentWnd;
    return CreateFromTemplate(*pTemplate, pParentWnd, false);
}

BOOL CDialog::CreateFromTemplate(const DialogTemplate& dlg, CWnd* pParentWnd, bool bModal)
{
    const char* face = dlg.lpszFontName != nullptr && dlg.lpszFontName[0] != '\0' ? dlg.lpszFontName : "MS Shell Dlg";
    const int points = dlg.nPointSize > 0 ? dlg.nPointSize : 8;
    m_baseUnits = GetDialogBaseUnits(face, points);
    m_font.DeleteObject();
    m_font.CreatePointFont(points * 10, face);

    DWORD style = dlg.dwStyle;
    const bool bChild = !bModal && (style & WS_CHILD) != 0 && pParentWnd != nullptr;
    if (!bChild)
        style &= ~WS_CHILD;
    const bool bShow = bModal || (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;

    RECT rc{dlg.x, dlg.y, dlg.x + dlg.cx, dlg.y + dlg.cy};
    MapDialogRect(&rc);
    if (!bChild && pParentWnd != nullptr) {
        // Over the middle of the owner.
        RECT owner;
        pParentWnd->GetWindowRect(&owner);
        const int w = rc.right - rc.left;
        const int h = rc.bottom - rc.top;
        rc.left = owner.left + (owner.right - owner.left - w) / 2;
        rc.top = owner.top + (owner.bottom - owner.top - h) / 2;
        rc.right = rc.left + w;
        rc.bottom = rc.top + h;
    }
    m_bEnded = false;
    if (!CWnd::CreateEx(dlg.dwExStyle, "#32770", dlg.lpszCaption, style, rc, bChild ? pParentWnd : nullptr, 0))
        return FALSE;
    if (!bChild)
        SetOwner(pParentWnd);
    SetFont(&m_font, FALSE);
    CreateControls(dlg);
    if (!bChild && m_pWidget != nullptr)
        InstallTopLevelHandling(bModal ? pParentWnd : nullptr);

    const HWND hWnd = m_hWnd;
    const BOOL bFocus = static_cast<BOOL>(HandleMessage(WM_INITDIALOG, 0, 0));
    if (FromHandle(hWnd) != this)
        return FALSE; // ended during its initialisation
    if (bShow && !m_bEnded)
        ShowWindow(SW_SHOW);
    if (bFocus)
        SetFocusToFirstTabStop();
    return TRUE;
}

namespace {

// The text of the static that labels a control on screen (dialog units): the
// nearest that ends left of the control on an overlapping row, or above it in
// an overlapping column (a few units of overlap allowed). Empty when none does.
CString LabelBeside(const DialogTemplate& dlg, const DialogItemTemplate& ctl)
{
    constexpr int kSlack = 3;
    long best = -1;
    CString label;
    for (const DialogItemTemplate& s : dlg.items) {
        if (!SameClass(s.lpszClass, "Static") || !IsTextStatic(s.dwStyle) || (s.dwStyle & SS_TYPEMASK) == SS_ICON ||
            s.lpszText == nullptr || s.lpszText[0] == '\0')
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
    return label;
}

} // namespace

void CDialog::CreateControls(const DialogTemplate& dlg)
{
    CString lastLabel;
    for (const DialogItemTemplate& item : dlg.items) {
        std::unique_ptr<CWnd> pCtl;
        const bool bStatic = SameClass(item.lpszClass, "Static");
        if (SameClass(item.lpszClass, "Button"))
            pCtl = std::make_unique<CButton>();
        else if (SameClass(item.lpszClass, "Edit"))
            pCtl = std::make_unique<CEdit>();
        else if (SameClass(item.lpszClass, "ComboBox"))
            pCtl = std::make_unique<CComboBox>();
        else if (SameClass(item.lpszClass, "ScrollBar"))
            pCtl = std::make_unique<CScrollBar>();
        else if (SameClass(item.lpszClass, "msctls_trackbar32"))
            pCtl = std::make_unique<CSliderCtrl>();
        else if (SameClass(item.lpszClass, "SysTabControl32"))
            pCtl = std::make_unique<CTabCtrl>();
        else if (bStatic && IsTextStatic(item.dwStyle))
            pCtl = std::make_unique<CStaticText>();
        else if (bStatic)
            pCtl = std::make_unique<CStatic>(); // frames and rectangles, drawn
        if (!pCtl) {
            std::fprintf(stderr, "dialog %u: control class \"%s\" is not supported\n", dlg.nID,
                         item.lpszClass != nullptr ? item.lpszClass : "");
            continue;
        }
        RECT rc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&rc);
        const UINT nID = item.nID < 0 ? 0xFFFF : static_cast<UINT>(item.nID);
        if (!pCtl->CreateEx(item.dwExStyle, item.lpszClass, item.lpszText, item.dwStyle | WS_CHILD | WS_VISIBLE, rc,
                            this, nID))
            continue;
        // Screen readers name a control without a text of its own after the
        // static text that labels it on screen: the nearest one to its left
        // on its row or above it in its column; failing that, the nearest
        // static text before it in the template.
        const bool bHasText = item.lpszText != nullptr && item.lpszText[0] != '\0';
        if (bStatic && IsTextStatic(item.dwStyle) && (item.dwStyle & SS_TYPEMASK) != SS_ICON && bHasText)
            lastLabel = WithoutMnemonics(item.lpszText);
        auto* pHosted = dynamic_cast<CHostedControl*>(pCtl.get());
        if (pHosted != nullptr && !bHasText && !bStatic) {
            const CString label = LabelBeside(dlg, item);
            if (!label.IsEmpty())
                pHosted->SetAccessibleName(label);
            else if (!lastLabel.IsEmpty())
                pHosted->SetAccessibleName(lastLabel);
        }
        m_ownedControls.push_back(std::move(pCtl));
    }
}

void CDialog::SetFocusToFirstTabStop()
{
    for (CWnd* w = GetWindow(GW_CHILD); w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
        if ((w->GetStyle() & WS_TABSTOP) && w->IsWindowVisible() && w->IsWindowEnabled() &&
            dynamic_cast<CHostedControl*>(w) != nullptr) {
            w->SetFocus();
            return;
        }
    }
}

void CDialog::InstallTopLevelHandling(CWnd* pOwner)
{
    auto* keys = new CDialogKeys(m_pWidget, m_hWnd);
    m_pWidget->installEventFilter(keys);
    m_pWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    const HWND hWnd = m_hWnd;
    QObject::connect(m_pWidget, &QWidget::customContextMenuRequested, keys, [hWnd](const QPoint& pos) {
        if (auto* pDlg = dynamic_cast<CDialog*>(FromHandle(hWnd)))
            pDlg->ShowContextMenu(pos.x(), pos.y());
    });
    if (pOwner != nullptr && pOwner->m_pWidget != nullptr) {
        // Modal to its owner, and kept above it by the window manager.
        m_pWidget->setWindowModality(Qt::ApplicationModal);
        m_pWidget->winId();
        pOwner->m_pWidget->winId();
        if (m_pWidget->windowHandle() != nullptr)
            m_pWidget->windowHandle()->setTransientParent(pOwner->m_pWidget->windowHandle());
    }
}

void CDialog::ShowContextMenu(int x, int y)
{
    if (m_pWidget == nullptr)
        return;
    // A control that takes input keeps its own right click.
    if (QWidget* pAt = m_pWidget->childAt(x, y); pAt != nullptr && pAt->focusPolicy() != Qt::NoFocus)
        return;
    CMenu* pMenu = GetSystemMenu(FALSE);
    if (pMenu == nullptr || pMenu->GetMenuItemCount() == 0)
        return;
    auto* menu = new QMenu(m_pWidget);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const HWND hWnd = m_hWnd;
    for (const CMenu::Item& item : pMenu->Items()) {
        if (item.nFlags & MF_SEPARATOR) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.strText.GetString()));
        action->setEnabled(!(item.nFlags & (MF_GRAYED | MF_DISABLED)));
        const UINT nID = item.nID;
        // Posted, as the menu is still closing when the item is chosen.
        QObject::connect(action, &QAction::triggered, [hWnd, nID] { ::PostMessage(hWnd, WM_SYSCOMMAND, nID, 0); });
    }
    menu->popup(m_pWidget->mapToGlobal(QPoint(x, y)));
}

void CDialog::OnEnterKey()
{
    // A focused push button is pressed; otherwise the default push button,
    // or IDOK when there is none.
    if (CWnd* pFocus = GetFocus()) {
        auto* pButton = dynamic_cast<CButton*>(pFocus);
        if (pButton != nullptr && ((pButton->GetStyle() & BS_TYPEMASK) == BS_PUSHBUTTON ||
                                   (pButton->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON)) {
            SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(pButton->GetDlgCtrlID()), BN_CLICKED),
                        reinterpret_cast<LPARAM>(pButton->m_hWnd));
            return;
        }
        // A control of a dialog nested in this one (a panel on a tab) takes
        // Enter as the end of its input: typing a value and pressing Enter
        // must not close the whole window under the user.
        if (pFocus->GetParent() != this && pFocus != this)
            return;
    }
    for (CWnd* w = GetWindow(GW_CHILD); w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
        if (dynamic_cast<CButton*>(w) != nullptr && (w->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            w->IsWindowEnabled()) {
            SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->GetDlgCtrlID()), BN_CLICKED),
                        reinterpret_cast<LPARAM>(w->m_hWnd));
            return;
        }
    }
    SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = true;
    if (m_bModal) {
        // The boxes and dialogs its handlers show end too, so that the
        // handlers return and DoModal destroys the window after them.
        if (m_pLoop != nullptr)
            EndModalLoop(*m_pLoop);
    } else if (m_hWnd != nullptr) {
        ShowWindow(SW_HIDE);
    }
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

const CMessageMap* CDialog::GetThisMessageMap()
{
    static const CMessageMap map{&CWnd::GetThisMessageMap, nullptr, 0};
    return &map;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    // A modal dialog destroyed while its loop runs ends the loop.
    if (message == WM_NCDESTROY && m_pLoop != nullptr) {
        if (!m_bEnded)
            m_nModalResult = IDCANCEL;
        m_bEnded = true;
        EndModalLoop(*m_pLoop);
    }
    return result;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_CLOSE:
        // The close box is Cancel.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    const UINT nCode = HIWORD(static_cast<DWORD>(wParam));
    if (nCode != BN_CLICKED)
        return FALSE;
    switch (LOWORD(static_cast<DWORD>(wParam))) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}
