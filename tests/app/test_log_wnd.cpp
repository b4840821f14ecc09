// SPDX-License-Identifier: GPL-3.0-or-later
// The log window on the loopback card, opened directly over the "测量" page's
// measured input as the page will open it: the test tone logged for a few
// intervals, each row in the file as soon as the window counts it, the
// frequency and level of the tone, the plot; "停止" and closing leave a
// whole file; a bad interval or file is said in the status line and no log
// starts; a full disk during the log is said once, the rows before kept.
#include "tests/app/MeasureFixture.h"

#include "tests/app/FileSizeLimit.h"

#include "app/common/LogFile.h"
#include "app/instruments/LogWnd.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace UiDriver;

std::vector<std::string> Lines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line + ",");
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// Every line after the header has the header's fields and a status.
bool WholeRows(const std::vector<std::string>& lines)
{
    if (lines.empty() || lines[0] != LogFile::kHeader)
        return false;
    const size_t columns = Fields(LogFile::kHeader).size();
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = Fields(lines[i]);
        if (f.size() != columns || (f.back() != "ok" && f.back() != "no_signal" && f.back() != "overload"))
            return false;
    }
    return true;
}

class LogWndTest : public MeasureTest {
  protected:
    // The window goes before the page whose input it joined.
    void TearDown() override
    {
        m_pWnd.reset();
        MeasureTest::TearDown();
    }
    CLogWnd& OpenLog()
    {
        if (!Page().IsWindowVisible())
            OpenPage();
        m_pWnd = std::make_unique<CLogWnd>(m_pDlg.get(), &Page().Input(), &Page());
        EXPECT_TRUE(m_pWnd->Open());
        return *m_pWnd;
    }
    std::string Path(const char* pszName) const { return m_config + "/" + pszName; }
    static std::string Status(CLogWnd& wnd)
    {
        CString s;
        wnd.GetDlgItemText(IDC_L_STATUS, s);
        return s.GetString();
    }
    static void Start(CLogWnd& wnd, const std::string& interval, const std::string& path)
    {
        wnd.SetDlgItemText(IDC_L_INTERVAL, interval.c_str());
        wnd.SetDlgItemText(IDC_L_FILE, path.c_str());
        ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_L_START)));
    }

    std::unique_ptr<CLogWnd> m_pWnd;
};

TEST_F(LogWndTest, LogsTheToneRowByRowAndStopsWithAWholeFile)
{
    CLogWnd& wnd = OpenLog();
    const std::string path = Path("tone.csv");
    Start(wnd, "0.25", path);
    ASSERT_TRUE(wnd.IsLogging()) << Status(wnd);
    CString button;
    wnd.GetDlgItemText(IDC_L_START, button);
    EXPECT_EQ(std::string(button.GetString()), "停止");
    StartTone("1000", "-12");
    // Each row is in the file as soon as the window has counted it.
    for (long rows = 1; rows <= 12; ++rows) {
        ASSERT_TRUE(WaitFor([&] { return wnd.Rows() >= rows; }, std::chrono::seconds(20))) << Status(wnd);
        const std::vector<std::string> lines = Lines(path);
        EXPECT_EQ(static_cast<long>(lines.size()), wnd.Rows() + 1);
        EXPECT_TRUE(WholeRows(lines));
    }
    EXPECT_NE(Status(wnd).find("正在记录：" + std::to_string(wnd.Rows()) + " 行已写入 " + path), std::string::npos)
        << Status(wnd);
    ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_L_START)));
    EXPECT_FALSE(wnd.IsLogging());
    EXPECT_NE(Status(wnd).find("已停止：" + std::to_string(wnd.Rows()) + " 行已写入"), std::string::npos);
    const std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(static_cast<long>(lines.size()), wnd.Rows() + 1);
    ASSERT_TRUE(WholeRows(lines));
    // The newest rows: the tone, whole windows of it, at its frequency and level.
    const std::vector<std::string> last = Fields(lines.back());
    EXPECT_EQ(last.back(), "ok");
    EXPECT_NEAR(std::stod(last[2]), 1000.0, 0.01);
    EXPECT_NEAR(std::stod(last[4]), -12.0, 0.1);
    EXPECT_NEAR(std::stod(last[0]), 0.25 * wnd.Rows(), 1e-3);
    // The plot holds a point for every row, and draws the frequency.
    EXPECT_EQ(static_cast<long>(wnd.Trace().Size()), wnd.Rows());
    const RECT rc = wnd.m_view.FrequencyRect();
    int nFrequencyPixels = 0;
    for (int y = rc.top; y <= rc.bottom; ++y)
        for (int x = rc.left; x <= rc.right; ++x)
            nFrequencyPixels += wnd.m_view.m_dcLayer.GetPixel(x, y) == CLogView::kFrequencyColor;
    EXPECT_GT(nFrequencyPixels, (rc.right - rc.left) / 2);
    // No more rows once stopped.
    const long nRows = wnd.Rows();
    PumpMessagesFor(std::chrono::milliseconds(600));
    EXPECT_EQ(static_cast<long>(Lines(path).size()), nRows + 1);
}

TEST_F(LogWndTest, ABufferOfAnotherRateEndsTheLogWithItsRowsKept)
{
    CLogWnd& wnd = OpenLog();
    const std::string path = Path("rate.csv");
    StartTone("1000", "-12");
    Start(wnd, "0.25", path);
    ASSERT_TRUE(WaitFor([&] { return wnd.Rows() >= 2; }, std::chrono::seconds(20))) << Status(wnd);
    // A buffer of another rate, as when the chosen device changes.
    std::vector<float> frames(2 * 4096, 0.0f);
    InputBuffer other;
    other.pFrames = frames.data();
    other.nFrames = 4096;
    other.nRate = 96000;
    other.nSide = AUDIO_DIR_RECORD;
    wnd.OnInputBuffer(other);
    EXPECT_FALSE(wnd.IsLogging());
    EXPECT_NE(Status(wnd).find("输入变了（采样率、声道或来源），记录已停止"), std::string::npos) << Status(wnd);
    const std::vector<std::string> lines = Lines(path);
    EXPECT_TRUE(WholeRows(lines));
    EXPECT_EQ(static_cast<long>(lines.size()), wnd.Rows() + 1);
}

TEST_F(LogWndTest, TheIntervalAndFileOfALogStartedAreKeptForNextTime)
{
    CLogWnd& wnd = OpenLog();
    const std::string path = Path("kept.csv");
    Start(wnd, "2.5", path);
    ASSERT_TRUE(wnd.IsLogging()) << Status(wnd);
    ASSERT_TRUE(Click(wnd.GetDlgItem(IDC_L_START)));
    // One refused does not replace them.
    Start(wnd, "0.1", Path("other.csv"));
    ASSERT_FALSE(wnd.IsLogging());
    m_pWnd.reset();
    CLogWnd& again = OpenLog();
    CString interval, file;
    again.GetDlgItemText(IDC_L_INTERVAL, interval);
    again.GetDlgItemText(IDC_L_FILE, file);
    EXPECT_EQ(std::string(interval.GetString()), "2.5");
    EXPECT_EQ(std::string(file.GetString()), path);
    EXPECT_NE(Status(again).find("按“开始”记录"), std::string::npos) << Status(again);
}

TEST_F(LogWndTest, ABadIntervalOrFileIsSaidAndNoLogStarts)
{
    CLogWnd& wnd = OpenLog();
    const std::string notes = Path("notes.txt");
    std::ofstream(notes) << "my notes: " << std::string(200, 'x') << "\n";
    struct Case {
        std::string interval;
        std::string path;
        std::string said;
    };
    const Case cases[] = {
        {"0.1", Path("a.csv"), "间隔须是 0.25 到 60 之间的秒数"},
        {"61", Path("a.csv"), "间隔须是 0.25 到 60 之间的秒数"},
        {"abc", Path("a.csv"), "间隔须是 0.25 到 60 之间的秒数"},
        {"1", "", "请先填写或选择记录文件"},
        {"1", Path("no/such/folder/a.csv"), "无法写入文件“" + Path("no/such/folder/a.csv") + "”"},
        {"1", notes, "里不是本程序的记录，没有改动它"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval + " " + c.path);
        Start(wnd, c.interval, c.path);
        EXPECT_FALSE(wnd.IsLogging());
        EXPECT_NE(Status(wnd).find(c.said), std::string::npos) << Status(wnd);
    }
    EXPECT_FALSE(std::filesystem::exists(Path("a.csv")));
    EXPECT_EQ(Lines(notes).size(), 1u);
    EXPECT_EQ(Lines(notes)[0].size(), 210u);
}

TEST_F(LogWndTest, AFullDiskIsSaidOnceAndClosingKeepsEveryRow)
{
    CLogWnd& wnd = OpenLog();
    const std::string path = Path("full.csv");
    StartTone("1000", "-12");
    Start(wnd, "0.25", path);
    ASSERT_TRUE(WaitFor([&] { return wnd.Rows() >= 2; }, std::chrono::seconds(20))) << Status(wnd);
    {
        // Room for about two rows more.
        const FileSizeLimit full(std::filesystem::file_size(path) + 2 * Lines(path).back().size() + 40);
        ASSERT_TRUE(full.Set());
        ASSERT_TRUE(WaitFor([&] { return !wnd.IsLogging(); }, std::chrono::seconds(20))) << Status(wnd);
    }
    EXPECT_NE(Status(wnd).find("记录文件“" + path + "”写不进去了"), std::string::npos) << Status(wnd);
    EXPECT_NE(Status(wnd).find("之前的 " + std::to_string(wnd.Rows()) + " 行都已保存"), std::string::npos);
    const std::vector<std::string> lines = Lines(path);
    EXPECT_TRUE(WholeRows(lines));
    EXPECT_EQ(static_cast<long>(lines.size()), wnd.Rows() + 1);
    EXPECT_GE(wnd.Rows(), 3);

    // A new log, closed while it runs: the file holds every row counted.
    const std::string closed = Path("closed.csv");
    Start(wnd, "0.25", closed);
    ASSERT_TRUE(WaitFor([&] { return wnd.Rows() >= 3; }, std::chrono::seconds(20))) << Status(wnd);
    ASSERT_TRUE(RequestClose(&wnd));
    ASSERT_TRUE(WaitFor([&] { return !wnd.IsOpen(); }));
    EXPECT_FALSE(wnd.IsLogging());
    EXPECT_NE(wnd.StatusText().Str().find("窗口已关闭，记录已停止"), std::string::npos);
    const std::vector<std::string> kept = Lines(closed);
    EXPECT_TRUE(WholeRows(kept));
    EXPECT_EQ(static_cast<long>(kept.size()), wnd.Rows() + 1);
}

} // namespace
