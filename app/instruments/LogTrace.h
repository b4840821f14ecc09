// SPDX-License-Identifier: GPL-3.0-or-later
// The points the log window plots, kept for a log of any length in bounded
// memory: every row is taken until kMaxPoints are held, then every other
// point is dropped and from then on only every second row is taken (every
// fourth after the next time, and so on), so that the points always span
// the whole log, evenly, at most kMaxPoints of them (about 100 kB), and the
// newest row is always drawn. CLogWnd feeds it its rows; CLogView draws it.
#pragma once

#include "analysis/LogRow.h"

#include <cstddef>
#include <vector>

class LogTrace {
  public:
    static constexpr size_t kMaxPoints = 2048;

    struct Point {
        double seconds; // elapsed, from the start of the log
        double ppm;     // frequency in ppm of the first; NaN without a tone
        double hz;      // frequency; NaN without a tone
        double dbfs[2]; // rms of each channel, AES17 dBFS; -inf for silence
    };

    void Clear();
    void Add(const LogRow& row);

    // The points kept, oldest first, then the newest row when it fell
    // between the points kept.
    std::vector<Point> Points() const;
    size_t Size() const { return m_points.size(); }
    // Rows taken per point kept now: 1, 2, 4...
    size_t Stride() const { return m_nStride; }

  private:
    std::vector<Point> m_points; // reserved to kMaxPoints at the first row
    Point m_newest{};
    bool m_bNewestKept = true; // the newest row is the last point kept
    size_t m_nStride = 1;
    size_t m_nRows = 0;
};
