// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixture of the program's window tests: the loopback sandbox, whose
// caught boxes take in the windows' own message boxes too, and a check at
// the end that the windows took the audio manager with them.
#pragma once

#include "audio/AudioManager.h"
#include "platform/wnd/MessageBox.h"
#include "tests/support/LoopbackSandbox.h"

#include <cstdint>
#include <filesystem>

class AppTest : public LoopbackSandbox {
  protected:
    void SetUp() override
    {
        LoopbackSandbox::SetUp();
        SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT type) {
            CatchBox({text, caption, (type & 0xF0) == MB_ICONWARNING ? NoticeKind::Warning : NoticeKind::Plain});
            return IDOK;
        });
    }
    void TearDown() override
    {
        PumpMessagesFor(std::chrono::milliseconds(5));
        SetMessageBoxHook(nullptr);
        LoopbackSandbox::TearDown();
        EXPECT_EQ(g_pAudioManager, nullptr);
    }

    std::uintmax_t ScratchSize() const
    {
        std::error_code ec;
        const auto n = std::filesystem::file_size(m_dir / "temp.wav", ec);
        return ec ? 0 : n;
    }
};
