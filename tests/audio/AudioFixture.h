// Shared fixture of the audio tests: the loopback sound card, a notification
// window that records what the audio manager tells it, a fresh working folder
// for "temp.wav", and message boxes caught instead of shown.
#pragma once

#include "audio/AudioManager.h"
#include "platform/core/Messages.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"
#include "platform/wnd/MessageBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CTestWindow : public CMessageTarget {
  public:
    CTestWindow() { m_hWnd = AllocWindowHandle(this); }
    ~CTestWindow() override { FreeWindowHandle(m_hWnd); }

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard<std::mutex> lk(mu);
        if (message == WM_PLAY_DATA) {
            ++playData;
            if (onPlayData)
                onPlayData();
            if (keepPlayed) {
                const auto* p = reinterpret_cast<const int16_t*>(wParam);
                played.insert(played.end(), p, p + lParam / 2);
            }
            return playAnswer;
        }
        if (message == WM_RECORD_DATA) {
            // The copy lives in the audio manager's pool: gone with it.
            if (g_pAudioManager == nullptr)
                return 1;
            ++recordData;
            if (keepRecorded) {
                const auto* p = reinterpret_cast<const int16_t*>(wParam);
                recorded.insert(recorded.end(), p, p + lParam / 2);
            }
            if (releaseCopies)
                g_pAudioManager->ReleaseRecordCopy(reinterpret_cast<const void*>(wParam));
            else
                heldCopies.push_back(reinterpret_cast<const void*>(wParam));
            return 1;
        }
        if (message == WM_AUDIO_SERVER) {
            serverNotices.push_back(static_cast<int>(wParam));
            return 1;
        }
        if (message == WM_AUDIO_FORMAT) {
            formats.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
            return 1;
        }
        return 0;
    }

    HWND m_hWnd;
    std::mutex mu;
    int playData = 0;
    int recordData = 0;
    LRESULT playAnswer = 1;
    bool keepPlayed = false;
    bool keepRecorded = false;
    bool releaseCopies = true;
    std::vector<const void*> heldCopies; // copies not given back
    // Called for each WM_PLAY_DATA, with mu held.
    std::function<void()> onPlayData;
    std::vector<int> serverNotices;
    std::vector<int16_t> played;
    std::vector<int16_t> recorded;
    std::vector<std::pair<int, int>> formats;
};

class AudioTest : public ::testing::Test {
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
        SetMessageBoxHook([this](HWND, const std::string& text, const std::string& caption, UINT type) {
            std::lock_guard<std::mutex> lk(m_boxMutex);
            m_boxes.push_back({text, caption, type});
            return IDOK;
        });
    }

    void TearDown() override
    {
        if (m_pManager != nullptr) {
            m_pManager->SetState(AUDIO_STOP_ALL);
            DeleteManager();
        }
        PumpMessagesFor(std::chrono::milliseconds(5));
        SetMessageBoxHook(nullptr);
        std::filesystem::current_path(m_oldDir);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        LoopbackCard::Reset();
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    }

    CAudioManager* MakeManager()
    {
        m_pManager = new CAudioManager(m_window.m_hWnd);
        g_pAudioManager = m_pManager;
        return m_pManager;
    }

    void DeleteManager()
    {
        delete m_pManager;
        m_pManager = nullptr;
        g_pAudioManager = nullptr;
    }

    // Pumps messages until pred() holds or the time is up.
    bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            PumpMessagesFor(std::chrono::milliseconds(2));
        }
        return true;
    }

    int RecordCount()
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        return m_window.recordData;
    }
    int PlayCount()
    {
        std::lock_guard<std::mutex> lk(m_window.mu);
        return m_window.playData;
    }

    struct Box {
        std::string text;
        std::string caption;
        UINT type;
    };
    std::vector<Box> Boxes()
    {
        std::lock_guard<std::mutex> lk(m_boxMutex);
        return m_boxes;
    }

    CTestWindow m_window;
    CAudioManager* m_pManager = nullptr;
    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
    std::mutex m_boxMutex;
    std::vector<Box> m_boxes;
};
