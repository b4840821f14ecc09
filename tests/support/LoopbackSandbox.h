// SPDX-License-Identifier: GPL-3.0-or-later
// Base of the in-process tests that run the engine on the loopback sound
// card: the card at four times real speed, a fresh working folder for
// "temp.wav" (removed afterwards), notices caught instead of shown, and
// waits that keep the user-interface thread's messages moving. Each test ends
// with every loopback device closed.
#pragma once

#include "platform/core/Messages.h"
#include "platform/core/Notice.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"
#include "tests/support/PumpUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class LoopbackSandbox : public ::testing::Test {
  public:
    struct Box {
        std::string text;
        std::string caption;
        NoticeKind kind;
    };

  protected:
    void SetUp() override
    {
        LoopbackCard::Use();
        LoopbackCard::Reset();
        LoopbackCard::SetSpeed(4.0);
        m_oldDir = std::filesystem::current_path();
        char tmpl[] = "/tmp/soundlab-test-XXXXXX";
        m_dir = mkdtemp(tmpl);
        std::filesystem::current_path(m_dir);
        SetNoticeFunction([this](const std::string& text, const std::string& caption, NoticeKind kind) {
            CatchBox({text, caption, kind});
        });
    }

    void TearDown() override
    {
        PumpMessagesFor(std::chrono::milliseconds(5));
        SetNoticeFunction(nullptr);
        std::filesystem::current_path(m_oldDir);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        LoopbackCard::Reset();
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    }

    // Pumps messages until pred() holds or the time is up.
    static bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return PumpUntil(pred, timeout);
    }

    // Keeps a box as shown (any thread may show one).
    void CatchBox(Box box)
    {
        std::lock_guard<std::mutex> lk(m_boxMutex);
        m_boxes.push_back(std::move(box));
    }
    // The boxes shown so far.
    std::vector<Box> Boxes()
    {
        std::lock_guard<std::mutex> lk(m_boxMutex);
        return m_boxes;
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const Box& b : Boxes())
            texts.push_back(b.text);
        return texts;
    }
    void ClearBoxes()
    {
        std::lock_guard<std::mutex> lk(m_boxMutex);
        m_boxes.clear();
    }

    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;

  private:
    std::mutex m_boxMutex;
    std::vector<Box> m_boxes;
};
