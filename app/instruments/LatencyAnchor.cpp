// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/LatencyAnchor.h"

#include <cmath>

// Measures distances from the first good one of a capture span. NoteCapture starts a new span when
// a buffer cannot be placed or its start or rate changes; Shift then anchors afresh.
void CLatencyAnchor::NoteCapture(bool bPlaced, unsigned nStart, int nRate)
{
    if (!bPlaced || nStart != m_nCaptureStart || nRate != m_nCountRate) {
        m_nCaptureStart = nStart;
        m_nCountRate = nRate;
        ++m_nSpan;
    }
}

double CLatencyAnchor::Shift(double dDistance, unsigned nSpan, bool bGood)
{
    if (!std::isfinite(dDistance) || !bGood)
        return 0;
    // The first good distance of a span gives 0: 100 and then 103 yield 0 and 3.
    if (!m_bAnchored || m_nAnchorSpan != nSpan) {
        m_bAnchored = true;
        m_nAnchorSpan = nSpan;
        m_dAnchor = dDistance;
    }
    return dDistance - m_dAnchor;
}
