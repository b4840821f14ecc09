// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CPaintDC.h"

#include "platform/wnd/CWnd.h"

// Takes over the window's pending paint, then attaches and clips to it; without a window handle,
// m_ps stays zeroed.
CPaintDC::CPaintDC(CWnd* pWnd)
{
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
        return;
    pWnd->PrepareToPaint(&m_ps);
    AttachToWindow(pWnd, false);
    pWnd->ClipToUpdate(*this);
    m_ps.hdc = m_hDC;
}
