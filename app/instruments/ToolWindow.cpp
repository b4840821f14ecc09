// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ToolWindow.h"

#include "platform/core/Profile.h"
#include "platform/wnd/CHostedControl.h"
#include "platform/wnd/ControlTypes.h"
#include "platform/wnd/SystemParameters.h"
#include "views/AudioManagerWnd.h"

#include <algorithm>
#include <iterator>

namespace {

// Dialog units of plot kept between the controls at the top and those at
// the bottom when the window is made as small as it goes.
constexpr int kMinPlotDlu = 60;

} // namespace

CToolWindow::CToolWindow(UINT nIDTemplate, const char* pszSection, CWnd* pOwner, CBufferSource* pSource)
    : CDialog(nIDTemplate, pOwner), m_pszSection(pszSection), m_nTemplate(nIDTemplate), m_pSource(pSource),
      m_sourceWatch(this, [this](const CString& notice) {
          if (m_hWnd != nullptr)
              ShowSourceNotice(notice);
      })
{
}

const CMessageMap* CToolWindow::GetThisMessageMap()
{
    static const CMessageMapEntry entries[] = {
        MapMessage<WM_GETMINMAXINFO, &CToolWindow::OnGetMinMaxInfo>(),
    };
    static const CMessageMap map{&CDialog::GetThisMessageMap, entries, std::size(entries)};
    return &map;
}

LRESULT CToolWindow::OnGetMinMaxInfo(WPARAM /*wParam*/, LPARAM lParam)
{
    auto* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
    if (pInfo != nullptr && m_sizeMin.cx > 0) {
        pInfo->ptMinTrackSize.x = m_sizeMin.cx;
        pInfo->ptMinTrackSize.y = m_sizeMin.cy;
    }
    return 0;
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
        m_sourceWatch.Begin(CSourceWatch::NowMs(), m_pSource->LostText());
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
    m_sizeMin = SmallestSize();
    RECT rcWnd;
    GetWindowRect(&rcWnd);
    int w = rcWnd.right - rcWnd.left;
    int h = rcWnd.bottom - rcWnd.top;
    const int nSavedW = static_cast<int>(GetProfileInt(m_pszSection, "width", 0));
    const int nSavedH = static_cast<int>(GetProfileInt(m_pszSection, "height", 0));
    if (nSavedW >= 300 && nSavedH >= 200 && nSavedW <= 8000 && nSavedH <= 8000) {
        w = nSavedW;
        h = nSavedH;
    }
    // Never smaller than the controls need; the size kept is the user's
    // choice otherwise, and KeepOnScreen brings as much of it as fits into
    // the work area.
    w = std::max(w, static_cast<int>(m_sizeMin.cx));
    h = std::max(h, static_cast<int>(m_sizeMin.cy));
    // Also when the size stays: the frame learns the smallest size.
    MoveWindow(rcWnd.left, rcWnd.top, w, h, TRUE);
    KeepOnScreen();
}

SIZE CToolWindow::SmallestSize()
{
    RECT rcClient;
    GetClientRect(&rcClient);
    const int nHalf = rcClient.bottom / 2;
    int nRight = 0;
    int nLeftMargin = rcClient.right;
    int nTopRows = 0;    // bottom of the controls in the upper half
    int nBottomRows = 0; // height from the top of the lowest controls
    for (CWnd* pChild = GetWindow(GW_CHILD); pChild != nullptr; pChild = pChild->GetWindow(GW_HWNDNEXT)) {
        if (dynamic_cast<CHostedControl*>(pChild) == nullptr)
            continue; // the plot, which takes whatever room there is
        RECT rc;
        pChild->GetWindowRect(&rc);
        ScreenToClient(&rc);
        nRight = std::max(nRight, static_cast<int>(rc.right));
        nLeftMargin = std::min(nLeftMargin, static_cast<int>(rc.left));
        if (rc.top < nHalf)
            nTopRows = std::max(nTopRows, static_cast<int>(rc.bottom));
        else
            nBottomRows = std::max(nBottomRows, static_cast<int>(rcClient.bottom - rc.top));
    }
    RECT rcPlot{0, 0, 0, kMinPlotDlu};
    MapDialogRect(&rcPlot);
    RECT rcWnd;
    GetWindowRect(&rcWnd);
    // The window's frame around the client area, if the platform adds one.
    const int nFrameW = (rcWnd.right - rcWnd.left) - rcClient.right;
    const int nFrameH = (rcWnd.bottom - rcWnd.top) - rcClient.bottom;
    return SIZE{nRight + std::max(nLeftMargin, 0) + nFrameW, nTopRows + rcPlot.bottom + nBottomRows + nFrameH};
}

void CToolWindow::KeepOnScreen()
{
    RECT rcArea;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0);
    RECT rc;
    GetWindowRect(&rc);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    // Past the right or bottom edge first, so that a window larger than the
    // area keeps its top left corner (its caption and first controls) in it.
    int x = std::min(static_cast<int>(rc.left), static_cast<int>(rcArea.right) - w);
    int y = std::min(static_cast<int>(rc.top), static_cast<int>(rcArea.bottom) - h);
    x = std::max(x, static_cast<int>(rcArea.left));
    y = std::max(y, static_cast<int>(rcArea.top));
    if (x != rc.left || y != rc.top)
        MoveWindow(x, y, w, h, TRUE);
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
