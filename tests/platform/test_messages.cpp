// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/CFile.h"
#include "platform/core/Messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

class CCounter : public CMessageTarget {
  public:
    CCounter() : hWnd(AllocWindowHandle(this)) {}
    ~CCounter() override { FreeWindowHandle(hWnd); }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM) override
    {
        handledOnUi = handledOnUi && IsUiThread();
        ++count;
        last = message;
        return static_cast<LRESULT>(wParam) + 1;
    }
    HWND hWnd;
    std::atomic<int> count{0};
    std::atomic<UINT> last{0};
    std::atomic<bool> handledOnUi{true};
};

} // namespace

// A send from another thread waits for the user-interface thread, which
// handles it even while it sleeps.
TEST(Messages, SendFromAnotherThreadIsHandledWhileTheUiThreadSleeps)
{
    CCounter target;
    std::atomic<LRESULT> result{0};
    std::thread sender([&] { result = SendMessage(target.hWnd, WM_USER + 1, 41, 0); });
    const auto t0 = std::chrono::steady_clock::now();
    Sleep(60);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(60));
    sender.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(target.count.load(), 1);
    EXPECT_TRUE(target.handledOnUi.load());
    // On the user-interface thread a send is a direct call.
    EXPECT_EQ(SendMessage(target.hWnd, WM_USER + 2, 9, 0), 10);
}

TEST(Messages, PostsArriveInOrderAndNotAfterTheWindowIsGone)
{
    auto target = std::make_unique<CCounter>();
    const HWND h = target->hWnd;
    EXPECT_TRUE(PostMessage(h, WM_USER + 1, 0, 0));
    EXPECT_TRUE(PostMessage(h, WM_USER + 2, 0, 0));
    EXPECT_EQ(target->count.load(), 0); // posted, not yet handled
    PumpMessages();
    EXPECT_EQ(target->count.load(), 2);
    EXPECT_EQ(target->last.load(), WM_USER + 2u);

    EXPECT_TRUE(PostMessage(h, WM_USER + 3, 0, 0));
    target.reset(); // the window goes away with a message queued
    PumpMessages();
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    LRESULT fromThread = -1;
    std::thread([&] { fromThread = SendMessage(h, WM_USER, 5, 0); }).join();
    EXPECT_EQ(fromThread, 0);
}

// A sender waiting on a window that is destroyed meanwhile gets 0 and goes on.
TEST(Messages, WaitingSenderIsReleasedWhenTheWindowIsDestroyed)
{
    auto target = std::make_unique<CCounter>();
    std::atomic<LRESULT> result{-1};
    std::thread sender([&, h = target->hWnd] { result = SendMessage(h, WM_USER, 1, 0); });
    // The user-interface thread does not pump, so the send stays queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    target.reset();
    sender.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(CFileTest, ExclusiveWritersAndBasicCalls)
{
    const auto dir = std::filesystem::temp_directory_path() / "soundlab-cfile-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "a.raw").string();
    std::filesystem::remove(path);
    CFile a;
    ASSERT_TRUE(a.Open(path.c_str(), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate));
    CFile b;
    EXPECT_FALSE(b.Open(path.c_str(), CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate));
    CFile reader; // reading is not shut out
    EXPECT_TRUE(reader.Open(path.c_str(), CFile::modeRead));
    const char data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(a.Write(data, 10));
    EXPECT_EQ(a.GetLength(), 10);
    EXPECT_EQ(a.Seek(2, CFile::begin), 2);
    char buf[16] = {};
    EXPECT_EQ(a.Read(buf, 16), 8u);
    EXPECT_EQ(buf[0], 3);
    EXPECT_FALSE(a.ReadFailed());
    EXPECT_TRUE(a.SetLength(0));
    EXPECT_EQ(a.GetLength(), 0);
    a.Close();
    EXPECT_FALSE(a.Write(data, 1));
    EXPECT_EQ(a.Read(buf, 1), 0u);
    EXPECT_TRUE(a.ReadFailed());
    EXPECT_EQ(a.Seek(0, CFile::begin), -1);
    EXPECT_TRUE(b.Open(path.c_str(), CFile::modeReadWrite));           // free again once closed
    EXPECT_FALSE(CFile().Open(dir.string().c_str(), CFile::modeRead)); // a folder is no file
    std::filesystem::remove_all(dir);
}
