// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance window's wiring, drawn: the left output through the
// reference resistor to the device and the device to ground, the left input
// taken at the output's side of the resistor and the right input across the
// device. CImpedanceWnd creates it beside its settings; the reference's
// value is written on the resistor (SetReference). Drawn on a layer of the
// client area's size, in pixels of that layer.
#pragma once

#include "platform/core/CString.h"
#include "views/LayerView.h"

class CWiringView : public CLayerView {
  public:
    static constexpr COLORREF kBackColor = RGB(0, 0, 0);
    static constexpr COLORREF kWireColor = RGB(220, 220, 220);
    static constexpr COLORREF kComponentColor = RGB(75, 230, 20);

    // The text on the resistor, e.g. "10 Ω".
    void SetReference(const CString& text);
    const CString& Reference() const { return m_strReference; }
    void Redraw() override;

  private:
    // A component drawn as a box on the wire from (x0, y) to (x1, y),
    // labelled above.
    void DrawComponent(int x0, int x1, int y, const CString& label);

    CString m_strReference = "R";
};
