// SPDX-License-Identifier: GPL-3.0-or-later
// The log window's plot points over logs of any length: never more than
// LogTrace::kMaxPoints, always from the first row to the newest, evenly
// spaced, and a row's figures kept as the row had them.
#include "app/instruments/LogTrace.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

LogRow Row(long k)
{
    LogRow row;
    row.elapsedSeconds = static_cast<double>(k);
    row.frequencyHz = 1000 + 0.001 * static_cast<double>(k);
    row.frequencyPpm = static_cast<double>(k);
    row.rmsDbfs[0] = -static_cast<double>(k % 100);
    row.rmsDbfs[1] = -200;
    return row;
}

TEST(LogTrace, PointsStayBoundedAndSpanTheWholeLogEvenly)
{
    const long counts[] = {1, 2, 2047, 2048, 2049, 4097, 10000, 100003};
    for (const long n : counts) {
        SCOPED_TRACE(n);
        LogTrace trace;
        for (long k = 1; k <= n; ++k)
            trace.Add(Row(k));
        const std::vector<LogTrace::Point> points = trace.Points();
        ASSERT_FALSE(points.empty());
        EXPECT_LE(trace.Size(), LogTrace::kMaxPoints);
        EXPECT_LE(points.size(), LogTrace::kMaxPoints + 1);
        // From the first row to the newest.
        EXPECT_EQ(points.front().seconds, 1.0);
        EXPECT_EQ(points.back().seconds, static_cast<double>(n));
        EXPECT_EQ(points.back().ppm, static_cast<double>(n));
        EXPECT_EQ(points.back().dbfs[0], -static_cast<double>(n % 100));
        // Evenly: one stride between all points kept (the newest may come
        // sooner), and no coarser than the bound needs.
        const double stride = static_cast<double>(trace.Stride());
        for (size_t i = 1; i + 1 < points.size(); ++i)
            ASSERT_EQ(points[i].seconds - points[i - 1].seconds, stride) << i;
        if (points.size() > 1) {
            EXPECT_LE(points.back().seconds - points[points.size() - 2].seconds, stride);
        }
        EXPECT_LT(static_cast<double>(n) / stride, 2.0 * LogTrace::kMaxPoints + 1);
    }
}

TEST(LogTrace, ClearStartsAfresh)
{
    LogTrace trace;
    for (long k = 1; k <= 5000; ++k)
        trace.Add(Row(k));
    trace.Clear();
    trace.Add(Row(7));
    ASSERT_EQ(trace.Points().size(), 1u);
    EXPECT_EQ(trace.Points()[0].seconds, 7.0);
    EXPECT_EQ(trace.Stride(), 1u);
}

} // namespace
