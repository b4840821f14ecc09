// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog made from a template of the resource registry (Resources.h): its
// window laid out in dialog units of the template's font, its controls real
// Qt widgets in template order (which is the tab order). Modal dialogs
// (DoModal) are top-level windows; modeless child dialogs (Create with a
// WS_CHILD template) sit inside another window, like the control panel on
// the main dialog's tab.
//
// Dialog units are those of the template's font (DialogUnits.h); controls
// without a text of their own are named for screen readers after the static
// text that labels them (DialogLabels.h).
//
// Keys: Enter runs OnOK (or the default push button), Esc runs OnCancel
// (CDialogKeys.h); the close box is IDCANCEL. The system menu (GetSystemMenu)
// is the dialog's context menu on Linux.
//
// The class lives in two files: CDialog.cpp (the window and its controls from
// the template, the default handling) and CDialogModal.cpp (DoModal and its
// loop).
#pragma once

#include "platform/gdi/CFont.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageBox.h"

#include <memory>
#include <vector>

struct DialogTemplate;
class QEventLoop;

class CDialog : public CWnd {
  public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog modally: a top-level window laid out from the
    // template, application-modal to its owner if it has one, in a nested
    // message loop until EndDialog; then destroys the window (OnDestroy
    // runs) and returns the code given to EndDialog. −1 when the template is
    // missing or the window cannot be made.
    virtual INT_PTR DoModal();
    // Creates a modeless dialog from a template; a WS_CHILD template makes a
    // child window of pParentWnd. WM_INITDIALOG has run when it returns.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    using CWnd::Create;
    // Ends a modal dialog with the code DoModal returns; hides a modeless
    // one.
    void EndDialog(int nResult);

    // Runs UpdateData(FALSE); TRUE asks the framework to put the focus on the
    // first control with WS_TABSTOP.
    virtual BOOL OnInitDialog();
    // UpdateData(TRUE), then EndDialog(IDOK) when it validated.
    virtual void OnOK();
    // EndDialog(IDCANCEL).
    virtual void OnCancel();

    // Converts a rectangle from this dialog's units to pixels.
    void MapDialogRect(LPRECT lpRect) const;
    // The pixel size of a dialog unit's base: average character width and
    // character height of the font (for MapDialogRect's 4 and 8).
    static SIZE GetDialogBaseUnits(LPCSTR lpszFontName, int nPointSize);

    UINT m_nIDHelp = 0;
    UINT m_lpszTemplateName = 0; // the template id
    CWnd* m_pParentWnd = nullptr;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    // Closing (close box, WM_CLOSE) is IDCANCEL.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_INITDIALOG runs OnInitDialog; WM_CLOSE is IDCANCEL.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // IDOK and IDCANCEL run OnOK and OnCancel unless the map takes them.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  private:
    BOOL CreateFromTemplate(const DialogTemplate& dlg, CWnd* pParentWnd, bool bModal);
    void CreateControls(const DialogTemplate& dlg);
    void SetFocusToFirstTabStop();
    // Makes the top-level dialog modal to its owner's window and transient
    // for it.
    void MakeModalTo(CWnd* pOwner);

    CFont m_font;
    SIZE m_baseUnits{0, 0};
    std::vector<std::unique_ptr<CWnd>> m_ownedControls; // made from the template
    QEventLoop* m_pLoop = nullptr;
    int m_nModalResult = -1;
    bool m_bModal = false;
    bool m_bEnded = false;
};
