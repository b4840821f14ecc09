// SPDX-License-Identifier: GPL-3.0-or-later
// CDialog, first part: making the window and its controls from a template,
// data exchange on start and OK, and the default handling of its messages.
#include "platform/wnd/CDialog.h"

#include "platform/wnd/CButton.h"
#include "platform/wnd/CComboBox.h"
#include "platform/wnd/CDialogKeys.h"
#include "platform/wnd/CEdit.h"
#include "platform/wnd/CScrollBar.h"
#include "platform/wnd/CSliderCtrl.h"
#include "platform/wnd/CStatic.h"
#include "platform/wnd/CStaticText.h"
#include "platform/wnd/CTabCtrl.h"
#include "platform/wnd/DialogLabels.h"
#include "platform/wnd/DialogUnits.h"
#include "platform/wnd/Resources.h"
#include "platform/wnd/WindowWidget.h"

#include <cstdio>

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_lpszTemplateName(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog()
{
    // Runs while m_font and the owned controls still exist. The derived part of the object is
    // already gone, so virtual calls made from here reach the versions of CDialog, not those of a
    // derived class.
    DestroyWindow();
}

SIZE CDialog::GetDialogBaseUnits(LPCSTR lpszFontName, int nPointSize)
{
    return DialogUnits::BaseUnits(lpszFontName, nPointSize);
}

// The base units are zero until CreateFromTemplate sets them, so a conversion means something only
// from then on.
void CDialog::MapDialogRect(LPRECT lpRect) const
{
    if (lpRect != nullptr)
        DialogUnits::ToPixels(lpRect, m_baseUnits);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    // An object holds one window at a time; a second call fails and leaves the existing window as
    // it is.
    if (m_hWnd != nullptr)
        return FALSE;
    m_lpszTemplateName = nIDTemplate;
    const DialogTemplate* pTemplate = FindDialogTemplate(nIDTemplate);
    if (pTemplate == nullptr) {
        std::fprintf(stderr, "dialog template %u is not registered\n", nIDTemplate);
        return FALSE;
    }
    // The parent given to the constructor is only a fallback for a null argument.
    if (pParentWnd == nullptr)
        pParentWnd = m_pParentWnd;
    return CreateFromTemplate(*pTemplate, pParentWnd, false);
}

// Shared by Create and DoModal. The order matters: the base units come before any conversion to
// pixels, the controls before WM_INITDIALOG so that its handler finds them, and showing the window
// comes last.
BOOL CDialog::CreateFromTemplate(const DialogTemplate& dlg, CWnd* pParentWnd, bool bModal)
{
    const char* face = dlg.lpszFontName != nullptr && dlg.lpszFontName[0] != '\0' ? dlg.lpszFontName : "MS Shell Dlg";
    const int points = dlg.nPointSize > 0 ? dlg.nPointSize : 8;
    m_baseUnits = GetDialogBaseUnits(face, points);
    m_font.DeleteObject();
    // CreatePointFont takes tenths of a point, so 8 points are passed as 80.
    m_font.CreatePointFont(points * 10, face);

    DWORD style = dlg.dwStyle;
    // A WS_CHILD template becomes a child window only when modeless and given a parent; otherwise
    // the style is removed and the dialog is top-level.
    const bool bChild = !bModal && (style & WS_CHILD) != 0 && pParentWnd != nullptr;
    if (!bChild)
        style &= ~WS_CHILD;
    // The wish to be shown is remembered and WS_VISIBLE taken out, so that the window does not
    // appear before its controls are made and filled.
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
        // For an owner spanning 100 to 900 and a dialog 300 wide, left is 100 + (800 - 300) / 2 =
        // 350. A dialog wider than its owner sticks out equally on both sides.
        rc.left = owner.left + (owner.right - owner.left - w) / 2;
        rc.top = owner.top + (owner.bottom - owner.top - h) / 2;
        rc.right = rc.left + w;
        rc.bottom = rc.top + h;
    }
    m_bEnded = false;
    if (!CWnd::CreateEx(dlg.dwExStyle, "#32770", dlg.lpszCaption, style, rc, bChild ? pParentWnd : nullptr, 0))
        return FALSE;
    // A top-level dialog was created with a null parent, so its owner is recorded separately.
    if (!bChild)
        SetOwner(pParentWnd);
    SetFont(&m_font, FALSE);
    CreateControls(dlg);
    if (!bChild && m_pWidget != nullptr) {
        CDialogKeys::Install(m_pWidget, m_hWnd);
        if (bModal)
            MakeModalTo(pParentWnd);
    }

    // The handler may destroy the window, which is why the handle is copied first. The test below
    // compares the looked-up pointer with this and reads no member.
    const HWND hWnd = m_hWnd;
    const BOOL bFocus = static_cast<BOOL>(HandleMessage(WM_INITDIALOG, 0, 0));
    if (FromHandle(hWnd) != this)
        return FALSE; // ended during its initialisation
    // EndDialog called from OnInitDialog leaves the window in place but sets m_bEnded. The dialog
    // is then never shown, and DoModal skips its loop and returns the code given.
    if (bShow && !m_bEnded)
        ShowWindow(SW_SHOW);
    // A FALSE result means the handler has placed the focus itself.
    if (bFocus)
        SetFocusToFirstTabStop();
    return TRUE;
}

void CDialog::CreateControls(const DialogTemplate& dlg)
{
    CDialogLabels labels(dlg);
    for (const DialogItemTemplate& item : dlg.items) {
        std::unique_ptr<CWnd> pCtl;
        // A static with text becomes a CStaticText and any other static a CStatic, so the
        // IsTextStatic test has to come before the general one.
        const bool bStatic = item.IsClass("Static");
        if (item.IsClass("Button"))
            pCtl = std::make_unique<CButton>();
        else if (item.IsClass("Edit"))
            pCtl = std::make_unique<CEdit>();
        else if (item.IsClass("ComboBox"))
            pCtl = std::make_unique<CComboBox>();
        else if (item.IsClass("ScrollBar"))
            pCtl = std::make_unique<CScrollBar>();
        else if (item.IsClass("msctls_trackbar32"))
            pCtl = std::make_unique<CSliderCtrl>();
        else if (item.IsClass("SysTabControl32"))
            pCtl = std::make_unique<CTabCtrl>();
        else if (item.IsTextStatic())
            pCtl = std::make_unique<CStaticText>();
        else if (bStatic)
            pCtl = std::make_unique<CStatic>(); // frames and rectangles, drawn
        // An unknown class costs only that one control; the rest of the template is still made.
        if (!pCtl) {
            std::fprintf(stderr, "dialog %u: control class \"%s\" is not supported\n", dlg.nID,
                         item.lpszClass != nullptr ? item.lpszClass : "");
            continue;
        }
        RECT rc{item.x, item.y, item.x + item.cx, item.y + item.cy};
        MapDialogRect(&rc);
        // A negative id such as -1 becomes 0xFFFF, its 16-bit form.
        const UINT nID = item.nID < 0 ? 0xFFFF : static_cast<UINT>(item.nID);
        if (!pCtl->CreateEx(item.dwExStyle, item.lpszClass, item.lpszText, item.dwStyle | WS_CHILD | WS_VISIBLE, rc,
                            this, nID))
            continue;
        // Screen readers name a control without a text of its own after the
        // static text that labels it (DialogLabels.h).
        labels.ControlMade(item);
        const bool bHasText = item.lpszText != nullptr && item.lpszText[0] != '\0';
        auto* pHosted = dynamic_cast<CHostedControl*>(pCtl.get());
        if (pHosted != nullptr && !bHasText && !bStatic) {
            if (const CString label = labels.LabelFor(item); !label.IsEmpty())
                pHosted->SetAccessibleName(label);
        }
        // The dialog owns the control from here on. One whose creation failed never gets this far
        // and is deleted at the end of its pass.
        m_ownedControls.push_back(std::move(pCtl));
    }
}

void CDialog::SetFocusToFirstTabStop()
{
    for (CWnd* w = GetWindow(GW_CHILD); w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
        // The cast passes over children that are not hosted controls, such as a nested dialog. If
        // no child qualifies, the focus stays where it is.
        if ((w->GetStyle() & WS_TABSTOP) && w->IsWindowVisible() && w->IsWindowEnabled() &&
            dynamic_cast<CHostedControl*>(w) != nullptr) {
            w->SetFocus();
            return;
        }
    }
}

BOOL CDialog::OnInitDialog()
{
    // This also binds the members named in DDX_Control, so an override should call the base
    // version before using them.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When validation fails the dialog stays open, so the user can correct the entry.
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

const CMessageMap* CDialog::GetThisMessageMap()
{
    // The map has no entries of its own and only links to that of CWnd, where the search
    // continues.
    static const CMessageMap map{&CWnd::GetThisMessageMap, nullptr, 0};
    return &map;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog();
    // Sent as a command rather than calling OnCancel directly, so a message map entry for IDCANCEL
    // sees it too. The base handling of WM_CLOSE is not run.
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
    // Other notifications stop here, so an EN_CHANGE from a control whose id equals IDOK does not
    // close the dialog.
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
