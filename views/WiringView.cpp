// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/WiringView.h"

#include "platform/gdi/CFont.h"
#include "platform/gdi/CPen.h"

#include <algorithm>

// Before the layer exists Redraw returns at once; the text is kept and shows with the next Redraw
// that finds one.
void CWiringView::SetReference(const CString& text)
{
    m_strReference = text;
    Redraw();
}

// Draws with the pen, font and text colour Redraw has selected, and must come after the wire,
// which the box's fill covers.
void CWiringView::DrawComponent(int x0, int x1, int y, const CString& label)
{
    // Half the box's height: a layer 120 rows high gives 12, so a box of 24; never less than 3.
    const int h = std::max(3, m_nHeight / 10);
    m_dcLayer.FillSolidRect(x0, y - h, x1 - x0, 2 * h, kBackColor);
    m_dcLayer.MoveTo(x0, y - h);
    m_dcLayer.LineTo(x1, y - h);
    m_dcLayer.LineTo(x1, y + h);
    m_dcLayer.LineTo(x0, y + h);
    m_dcLayer.LineTo(x0, y - h);
    const SIZE size = m_dcLayer.GetTextExtent(label);
    // Centred over the box, and held at row 0 when the layer is too low for a label above it.
    m_dcLayer.TextOut((x0 + x1 - size.cx) / 2, std::max<int>(0, y - h - size.cy - 1), label);
}

void CWiringView::Redraw()
{
    if (m_dcLayer.GetSafeHdc() == nullptr)
        return;
    m_dcLayer.FillSolidRect(0, 0, m_nWidth, m_nHeight, kBackColor);
    CFont font;
    font.CreatePointFont(80, "Arial");
    CFont* pOldFont = m_dcLayer.SelectObject(&font);
    m_dcLayer.SetBkMode(TRANSPARENT);
    m_dcLayer.SetTextColor(kWireColor);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, kWireColor);
    CPen* pOldPen = m_dcLayer.SelectObject(&pen);
    // Columns in fractions of the width: the output, the resistor, the node
    // where the device hangs, the device, ground.
    const int w = m_nWidth, yWire = m_nHeight * 2 / 5, yIn = m_nHeight * 4 / 5;
    // A width of 400 puts the output at 20, the resistor from 100 to 160, the node at 200, the
    // device from 240 to 300 and ground at 360.
    const int xOut = w / 20, xR0 = w * 5 / 20, xR1 = w * 8 / 20, xNode = w * 10 / 20, xD0 = w * 12 / 20,
              xD1 = w * 15 / 20, xGnd = w * 18 / 20;
    m_dcLayer.MoveTo(xOut, yWire);
    m_dcLayer.LineTo(xGnd, yWire);
    m_dcLayer.LineTo(xGnd, yWire + m_nHeight / 6);
    m_dcLayer.MoveTo(xGnd - 6, yWire + m_nHeight / 6);
    // LineTo leaves out its end point, so 7 here matches the 6 on the left.
    m_dcLayer.LineTo(xGnd + 7, yWire + m_nHeight / 6);
    m_dcLayer.TextOut(xOut, std::max(0, yWire - 14), "左输出");
    m_dcLayer.TextOut(std::min(xGnd - 4, w - 14), yWire + m_nHeight / 6 + 2, "地");
    // The inputs: the left at the output's side of the resistor, the right
    // across the device (its node against ground).
    const int xLeftIn = (xOut + xR0) / 2;
    m_dcLayer.MoveTo(xLeftIn, yWire);
    m_dcLayer.LineTo(xLeftIn, yIn);
    m_dcLayer.TextOut(std::max(0, xLeftIn - 10), std::min(yIn + 1, m_nHeight - 12), "左输入");
    m_dcLayer.MoveTo(xNode, yWire);
    m_dcLayer.LineTo(xNode, yIn);
    m_dcLayer.TextOut(std::max(0, xNode - 10), std::min(yIn + 1, m_nHeight - 12), "右输入");
    // Puts the first pen back, so the next SelectObject returns that one again and not the wire's
    // pen.
    m_dcLayer.SelectObject(pOldPen);
    CPen component;
    component.CreatePen(PS_SOLID, 1, kComponentColor);
    pOldPen = m_dcLayer.SelectObject(&component);
    m_dcLayer.SetTextColor(kComponentColor);
    DrawComponent(xR0, xR1, yWire, m_strReference);
    DrawComponent(xD0, xD1, yWire, "被测器件");
    m_dcLayer.SelectObject(pOldPen);
    m_dcLayer.SelectObject(pOldFont);
    // No erase is needed, as the layer is filled afresh and has the client area's size.
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}
