// SPDX-License-Identifier: GPL-3.0-or-later
// The log's file: every row is there, whole, as soon as Append returns (read
// back while the log goes on); a full disk is said once, cuts off the half
// row and stops the log with every whole row kept; a path that is no log
// file is refused before anything is measured and left as it was; a log
// already there is continued, never overwritten.
#include "app/common/LogFile.h"

#include "tests/app/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ','))
        fields.push_back(field);
    if (!line.empty() && line.back() == ',')
        fields.push_back("");
    return fields;
}

LogRow RowAt(int k)
{
    LogRow row;
    row.elapsedSeconds = 0.25 * k;
    row.wallClockMs = 1798849289000 + 250 * k;
    row.frequencyHz = 1000 + 0.001 * k;
    row.frequencyPpm = k;
    row.rmsDbfs[0] = -6 - k;
    row.rmsDbfs[1] = -std::numeric_limits<double>::infinity();
    row.vrms[0] = row.vrms[1] = std::numeric_limits<double>::quiet_NaN();
    row.thdnDb = -80;
    row.thdDb = -90;
    row.status = LogStatus::Ok;
    return row;
}

class LogFileTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    static std::string Contents(const std::string& path) { return ScratchFolder::Contents(path); }

    ScratchFolder m_scratch{"log"};
};

TEST_F(LogFileTest, EveryRowIsInTheFileWholeAsSoonAsItIsAppended)
{
    LogFile log;
    std::string error;
    ASSERT_TRUE(log.Open(Path("log.csv"), &error)) << error;
    EXPECT_EQ(Contents(Path("log.csv")), std::string(LogFile::kHeader) + "\n");
    const size_t columns = Fields(LogFile::kHeader).size();
    for (int k = 1; k <= 5; ++k) {
        ASSERT_TRUE(log.Append(RowAt(k))) << log.Error();
        // Read by another reader while the log is still open.
        const std::vector<std::string> lines = Lines(Contents(Path("log.csv")));
        ASSERT_EQ(lines.size(), static_cast<size_t>(k + 1));
        EXPECT_EQ(lines.back() + "\n", LogFile::Line(RowAt(k)));
        const std::vector<std::string> fields = Fields(lines.back());
        ASSERT_EQ(fields.size(), columns) << lines.back();
        EXPECT_DOUBLE_EQ(std::stod(fields[0]), 0.25 * k);
        EXPECT_NEAR(std::stod(fields[2]), 1000 + 0.001 * k, 1e-9);
        EXPECT_EQ(fields[5], "-inf"); // silence
        EXPECT_EQ(fields[6], "");     // not calibrated
        EXPECT_EQ(fields.back(), "ok");
    }
    EXPECT_EQ(log.Rows(), 5);
}

TEST_F(LogFileTest, TheFieldsSayTheTimeInUtcAndLeaveWhatDoesNotHoldEmpty)
{
    // 365 days after 1970 and 1.234 s.
    EXPECT_EQ(LogFile::WallClock(365LL * 86400 * 1000 + 1234), "1971-01-01T00:00:01.234Z");
    LogRow row;
    row.elapsedSeconds = 1.5;
    row.wallClockMs = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    row.frequencyHz = row.frequencyPpm = row.thdnDb = row.thdDb = nan;
    row.rmsDbfs[0] = -93.456;
    row.rmsDbfs[1] = -20;
    row.vrms[0] = 0.000123456789;
    row.vrms[1] = 1.5;
    row.status = LogStatus::NoSignal;
    EXPECT_EQ(LogFile::Line(row), "1.500,1970-01-01T00:00:00.000Z,,,-93.46,-20.00,0.000123457,1.5,,,no_signal\n");
    row.status = LogStatus::Overload;
    EXPECT_EQ(Fields(LogFile::Line(row)).back(), "overload\n");
}

TEST_F(LogFileTest, AFullDiskIsSaidOnceAndKeepsEveryWholeRow)
{
    LogFile log;
    std::string error;
    ASSERT_TRUE(log.Open(Path("log.csv"), &error)) << error;
    const size_t header = std::string(LogFile::kHeader).size() + 1;
    const size_t row = LogFile::Line(RowAt(1)).size();
    {
        // Room for two rows and half of the third.
        const FileSizeLimit full(header + 2 * row + row / 2);
        ASSERT_TRUE(full.Set());
        EXPECT_TRUE(log.Append(RowAt(1)));
        EXPECT_TRUE(log.Append(RowAt(2)));
        EXPECT_FALSE(log.Append(RowAt(3)));
    }
    EXPECT_TRUE(log.Failed());
    EXPECT_EQ(log.Error(), std::strerror(EFBIG));
    EXPECT_FALSE(log.IsOpen());
    // Room again: the log stays stopped, its file as the failure left it.
    EXPECT_FALSE(log.Append(RowAt(4)));
    EXPECT_EQ(log.Error(), std::strerror(EFBIG));
    EXPECT_EQ(Contents(Path("log.csv")),
              std::string(LogFile::kHeader) + "\n" + LogFile::Line(RowAt(1)) + LogFile::Line(RowAt(2)));
    EXPECT_EQ(log.Rows(), 2);
}

TEST_F(LogFileTest, APathThatIsNoLogIsRefusedAndLeftAsItWas)
{
    // Longer than the header, so that only its words tell it apart.
    const std::string notes = "my notes: " + std::string(200, 'x') + "\n";
    std::ofstream(Path("notes.txt")) << notes;
    std::filesystem::create_directory(Path("folder"));
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {Path("no-such-folder/log.csv"), std::strerror(ENOENT)},
        {Path("folder"), std::strerror(EISDIR)},
        {"/dev/full", "not a regular file"},
        {Path("notes.txt"), "it holds something else than a log of these columns (choose a new file)"},
    };
    for (const Case& c : cases) {
        LogFile log;
        std::string error;
        EXPECT_FALSE(log.Open(c.path, &error)) << c.path;
        EXPECT_EQ(error, c.reason) << c.path;
        EXPECT_FALSE(log.IsOpen());
    }
    EXPECT_EQ(Contents(Path("notes.txt")), notes);
}

TEST_F(LogFileTest, ALogAlreadyThereIsContinuedItsBrokenLastLineEnded)
{
    const std::string before = std::string(LogFile::kHeader) + "\n" + LogFile::Line(RowAt(1)) + "2.000,2027-01";
    std::ofstream(Path("log.csv")) << before;
    LogFile log;
    std::string error;
    ASSERT_TRUE(log.Open(Path("log.csv"), &error)) << error;
    ASSERT_TRUE(log.Append(RowAt(2)));
    EXPECT_EQ(Contents(Path("log.csv")), before + "\n" + LogFile::Line(RowAt(2)));
}

} // namespace
