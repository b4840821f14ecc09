// SPDX-License-Identifier: GPL-3.0-or-later
// Shared fixture of the audio tests: on top of the loopback sandbox, a
// notification window that records what the audio manager tells it, and the
// audio manager under test.
#pragma once

#include "audio/AudioManager.h"
#include "platform/core/Messages.h"
#include "tests/support/LoopbackSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// Stands in for the program's window and audio setup in tests. The manager gets the window's
// handle and sends its messages there; HandleMessage counts or stores them under mu, and its
// answer steers playback. The fixture creates the manager on request, publishes it through
// g_pAudioManager, and stops and deletes it before the sandbox is torn down.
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
                // lParam is a byte count, so 8192 bytes append 4096 samples, left and right
                // interleaved.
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
    // Returned for each play buffer; with 0 the window refuses it, and starting the tone fails.
    LRESULT playAnswer = 1;
    bool keepPlayed = false;
    bool keepRecorded = false;
    bool releaseCopies = true;
    // These pointers dangle once the manager is deleted, because its pool owns the memory.
    std::vector<const void*> heldCopies; // copies not given back
    // Called for each WM_PLAY_DATA, with mu held.
    std::function<void()> onPlayData;
    // A killed and restarted server leaves 0 then 1, a stall that ends leaves 2 then 1.
    std::vector<int> serverNotices;
    std::vector<int16_t> played;
    std::vector<int16_t> recorded;
    // Holds wParam and lParam as sent; SetFormat(AUDIO_DIR_BOTH, 3) arrives as {65537, 3}.
    std::vector<std::pair<int, int>> formats;
};

class AudioTest : public LoopbackSandbox {
  protected:
    void TearDown() override
    {
        // Null when the test made no manager or already deleted it.
        if (m_pManager != nullptr) {
            m_pManager->SetState(AUDIO_STOP_ALL);
            DeleteManager();
        }
        LoopbackSandbox::TearDown();
    }

    CAudioManager* MakeManager()
    {
        m_pManager = new CAudioManager(m_window.m_hWnd);
        g_pAudioManager = m_pManager;
        return m_pManager;
    }

    // The global is cleared after the destructor has run; from then on a late WM_RECORD_DATA is
    // answered without its pointer being used.
    void DeleteManager()
    {
        delete m_pManager;
        m_pManager = nullptr;
        g_pAudioManager = nullptr;
    }

    // Takes mu, which is not recursive, so calling this from onPlayData would deadlock.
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

    CTestWindow m_window;
    CAudioManager* m_pManager = nullptr;
};
