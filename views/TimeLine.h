// SPDX-License-Identifier: GPL-3.0-or-later
// The ruler under a waveform or spectrum view: 101 ticks across its width, a
// longer tick with a label at every tenth. The view that owns it sets the
// value of one tick and the tick spacing in its SetScale and invalidates it
// with erasing; the ruler draws its picture off screen and copies it to the
// window while its background is erased, and only then.
#pragma once

#include "platform/gdi/CBitmap.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/CFont.h"
#include "platform/wnd/CStatic.h"

class CTimeLine : public CStatic {
  public:
    CTimeLine() = default;
    ~CTimeLine() override = default;

    // Creates the ruler with a static edge, its own window class (no
    // background brush) and the given style, rectangle, parent and id.
    // Returns TRUE whatever the creation gave.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Draws the ruler into the off-screen surface and copies it to pDC.
    void DrawRuler(CDC* pDC);

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // Value of one tick; the label at tick i reads i × m_fTickValue / 10.
    float m_fTickValue = 1.0f;
    // The client rectangle as it was at creation; the ruler keeps that size.
    RECT m_rcClient{};
    // Pixels between neighbouring ticks; the client width / 100 until the
    // owner sets it.
    int m_nTickSpacing = 0;

  protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();

    CDC m_dcMem;
    CBitmap m_bmpMem;
    CBrush m_brBack;
    CFont m_fontLabel;
};
