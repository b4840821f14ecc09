// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ToolWindow.h"

#include "platform/core/Profile.h"
#include "platform/wnd/ControlTypes.h"
#include "views/AudioManagerWnd.h"

CToolWindow::CToolWindow(UINT nIDTemplate, const char* pszSection, CWnd* pOwner, CAudioManagerWnd* pSource)
    : CDialog(nIDTemplate, pOwner), m_pszSection(pszSection), m_nTemplate(nIDTemplate), m_pSource(pSource),
      m_sourceWatch(this, [this](const CString& notice) {
          if (m_hWnd != nullptr)
              ShowSourceNotice(notice);
      })
{
}

BOOL CToolWindow::Open()
{
    if (m_hWnd != nullptr) {
        ShowWindow(SW_SHOW);
        BringWindowToTop();
        return TRUE;
    }
    if (!Create(m_nTemplate, m_pParentWnd))
        return FALSE;
    if (m_pSource != nullptr) {
        // Through the watch, which clears a notice before the window shows
        // the buffer.
        m_pSource->AddBufferSink(&m_sourceWatch);
        m_sourceWatch.Begin(CSourceWatch::NowMs(), m_pSource->ServerLost());
        m_stallTimer.Start(kStallCheckMs, [this] { m_sourceWatch.Check(CSourceWatch::NowMs()); });
    }
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CToolWindow::OnCancel()
{
    DestroyWindow();
}

void CToolWindow::RestoreSize()
{
    const int w = static_cast<int>(GetProfileInt(m_pszSection, "width", 0));
    const int h = static_cast<int>(GetProfileInt(m_pszSection, "height", 0));
    if (w >= 300 && h >= 200 && w <= 8000 && h <= 8000) {
        RECT rcWnd;
        GetWindowRect(&rcWnd);
        MoveWindow(rcWnd.left, rcWnd.top, w, h, TRUE);
    }
}

void CToolWindow::Closing()
{
    m_stallTimer.Stop();
    if (m_pSource != nullptr)
        m_pSource->RemoveBufferSink(&m_sourceWatch);
    RECT rc;
    GetWindowRect(&rc);
    WriteProfileInt(m_pszSection, "width", rc.right - rc.left);
    WriteProfileInt(m_pszSection, "height", rc.bottom - rc.top);
}

int CToolWindow::SavedChoice(const char* pszEntry, int nDefault, int nCount) const
{
    const int n = static_cast<int>(GetProfileInt(m_pszSection, pszEntry, nDefault));
    return n >= 0 && n < nCount ? n : nDefault;
}

int CToolWindow::SavedCheck(const char* pszEntry, bool bDefault) const
{
    return GetProfileInt(m_pszSection, pszEntry, bDefault ? 1 : 0) != 0 ? BST_CHECKED : BST_UNCHECKED;
}
