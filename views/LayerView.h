// SPDX-License-Identifier: GPL-3.0-or-later
// A view that draws its whole picture on a layer the size of its client
// area: the spectrum, the oscilloscope and the frequency-response views.
// The layer is the view's own pixels (no other window draws on them), so
// what is drawn stays there between paints and painting copies nothing; it
// only shows the area asked for. Tests read the picture back from the layer.
#pragma once

#include "platform/gdi/CDC.h"
#include "platform/wnd/CWnd.h"

class CLayerView : public CWnd {
  public:
    // A child window of pParent over rect; the layer is made at once.
    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
    // Makes the layer anew for a new client size and redraws.
    void Relayout();
    // Draws the whole picture on the layer and asks for a repaint.
    virtual void Redraw() = 0;

    // A context on a view's client area that the view keeps for its life.
    class CLayerDC : public CDC {
      public:
        BOOL AttachTo(CWnd* pWnd) { return AttachToWindow(pWnd, false); }
    };
    // The drawn picture, the client area's size.
    CLayerDC m_dcLayer;

    static const CMessageMap* GetThisMessageMap();
    const CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

  protected:
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    // A new layer has been made (Relayout), before it is drawn: pictures
    // kept at the old size go.
    virtual void OnLayerMade() {}

    int m_nWidth = 0;  // of the layer, pixels
    int m_nHeight = 0; // of the layer, pixels
};
