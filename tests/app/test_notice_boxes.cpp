// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's notices reach the user as message boxes once the program has
// installed them, as the application object does at start-up.
#include "tests/app/AppFixture.h"

#include "platform/wnd/NoticeBoxes.h"

TEST_F(AppTest, EngineNoticesBecomeMessageBoxes)
{
    // Not the fixture's own catcher: a notice that is not shown as a box is lost.
    SetNoticeFunction(nullptr);
    InstallNoticeBoxes();
    // A real failure of the engine: no capture device when it starts.
    LoopbackFaults f;
    f.noCaptureDevice = true;
    LoopbackCard::SetFaults(f);
    auto* pManager = new CAudioManager(nullptr);
    pManager->SetState(AUDIO_STOP_ALL);
    delete pManager;
    ShowNotice("磁盘已满", nullptr, NoticeKind::Warning);
    ShowNotice("没找到声卡", "NumDevs");

    // Each came through the message box, which the fixture catches and which
    // gives the warning its icon.
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "不能打开录音设备");
    EXPECT_EQ(boxes[0].kind, NoticeKind::Plain);
    EXPECT_EQ(boxes[1].text, "磁盘已满");
    EXPECT_EQ(boxes[1].kind, NoticeKind::Warning);
    EXPECT_EQ(boxes[2].caption, "NumDevs");
    EXPECT_EQ(boxes[2].kind, NoticeKind::Plain);
}
