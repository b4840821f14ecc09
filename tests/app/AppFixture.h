// Shared fixture of the program's window tests: the loopback sound card, a
// fresh working folder for "temp.wav", message boxes caught instead of shown,
// and waits that keep the user-interface thread's messages moving.
#pragma once

#include "audio/AudioManager.h"
#include "platform/core/Messages.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"
#include "platform/wnd/MessageBox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        LoopbackCard::Use();
        LoopbackCard::Reset();
        LoopbackCard::SetSpeed(4.0);
        m_oldDir = std::filesystem::current_path();
        char tmpl[] = "/tmp/soundlab-app-XXXXXX";
        m_dir = mkdtemp(tmpl);
        std::filesystem::current_path(m_dir);
        SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }

    void TearDown() override
    {
        PumpMessagesFor(std::chrono::milliseconds(5));
        SetMessageBoxHook(nullptr);
        std::filesystem::current_path(m_oldDir);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        LoopbackCard::Reset();
        EXPECT_EQ(g_pAudioManager, nullptr);
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    }

    // Pumps messages until pred() holds or the time is up.
    static bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            PumpMessagesFor(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::uintmax_t ScratchSize() const
    {
        std::error_code ec;
        const auto n = std::filesystem::file_size(m_dir / "temp.wav", ec);
        return ec ? 0 : n;
    }

    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
    std::vector<std::string> m_boxes;
};
