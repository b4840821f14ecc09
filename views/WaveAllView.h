// SPDX-License-Identifier: GPL-3.0-or-later
// The caption strip under a view's ruler: the view's read-out on the left and
// the unit of the horizontal axis on the right, on blue. It has no logic of
// its own: the owning view (CWaveShow, CReflect) writes both texts and
// invalidates it, or hands it a new read-out (SetReadout), which repaints
// only the part of the strip the old and the new read-out cover.
#pragma once

#include "platform/core/CString.h"
#include "platform/gdi/CBrush.h"
#include "platform/wnd/CStatic.h"

class CWaveAllView : public CStatic {
  public:
    CWaveAllView() = default;
    ~CWaveAllView() override = default;

    // Creates the strip in the default window class with the given style,
    // rectangle, parent and id; returns the creation's result.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

    // A new read-out: the same one repaints nothing, another one the strip
    // from its left edge to past the longer of the two.
    void SetReadout(const CString& str);

    CString m_strReadout;
    CString m_strUnit = "单位：1Hz";
    CBrush m_brBack;
    RECT m_rcClient{};

  private:
    int m_nReadoutWidth = -1; // pixels of the read-out last painted; −1: none yet

  protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnPaint();
};
