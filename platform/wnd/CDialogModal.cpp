// SPDX-License-Identifier: GPL-3.0-or-later
// CDialog, second part: running a dialog modally (DoModal, EndDialog, the
// nested loop and its end when the window goes).
#include "platform/wnd/CDialog.h"

#include "platform/wnd/CWinApp.h"
#include "platform/wnd/MessageLoop.h"
#include "platform/wnd/Resources.h"
#include "platform/wnd/WindowWidget.h"

#include <QEventLoop>
#include <QWindow>

#include <cstdio>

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

void CDialog::MakeModalTo(CWnd* pOwner)
{
    if (pOwner == nullptr || pOwner->m_pWidget == nullptr)
        return;
    // Modal to its owner, and kept above it by the window manager.
    m_pWidget->setWindowModality(Qt::ApplicationModal);
    m_pWidget->winId();
    pOwner->m_pWidget->winId();
    if (m_pWidget->windowHandle() != nullptr)
        m_pWidget->windowHandle()->setTransientParent(pOwner->m_pWidget->windowHandle());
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
