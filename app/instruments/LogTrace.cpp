// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/LogTrace.h"

void LogTrace::Clear()
{
    m_points.clear();
    m_bNewestKept = true;
    m_nStride = 1;
    m_nRows = 0;
}

void LogTrace::Add(const LogRow& row)
{
    if (m_points.capacity() < kMaxPoints)
        m_points.reserve(kMaxPoints);
    m_newest = Point{row.elapsedSeconds, row.frequencyPpm, row.frequencyHz, {row.rmsDbfs[0], row.rmsDbfs[1]}};
    m_bNewestKept = m_nRows % m_nStride == 0;
    ++m_nRows;
    if (!m_bNewestKept)
        return;
    if (m_points.size() == kMaxPoints) {
        // Every other point goes: those left are rows 0, 2s, 4s... apart.
        size_t kept = 0;
        for (size_t i = 0; i < m_points.size(); i += 2)
            m_points[kept++] = m_points[i];
        m_points.resize(kept);
        m_nStride *= 2;
        // Row m_nRows - 1 is on the new stride only when it is a multiple.
        m_bNewestKept = (m_nRows - 1) % m_nStride == 0;
        if (!m_bNewestKept)
            return;
    }
    m_points.push_back(m_newest);
}

std::vector<LogTrace::Point> LogTrace::Points() const
{
    std::vector<Point> points = m_points;
    if (!m_bNewestKept)
        points.push_back(m_newest);
    return points;
}
