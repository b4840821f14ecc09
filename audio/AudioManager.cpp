// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioManager.h"

#include "audio/ToneGenerator.h"
#include "devices/RecordIn.h"
#include "devices/SoundOut.h"
#include "platform/core/Notice.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

CAudioManager* g_pAudioManager = nullptr;

namespace {

const char kScratchFileName[] = "temp.wav";
const char kScratchOpenFailed[] =
    "无法打开临时文件 temp.wav（文件夹不可写，或另一个本程序正在使用它）。录音到文件和回放录音不可用，"
    "其他功能照常工作。";
const char kScratchWriteFailed[] = "写入临时文件 temp.wav 失败（磁盘可能已满），录音到文件已停止。已录下的内容保留。";

// How often the watch thread looks for a sound server that went away.
constexpr auto kServerRetry = std::chrono::seconds(1);
// How often the watch thread looks at when a captured buffer last came, and
// how long capture may go without one before the server counts as stalled
// (the longest buffer, at 8000 Hz, lasts 256 ms).
constexpr auto kFlowCheck = std::chrono::milliseconds(250);
constexpr std::int64_t kStallMs = 1000;

// Milliseconds of the steady clock, never 0 in practice.
std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// How long the destructor waits for the watch thread to end; a thread still
// asking a stalled server is left to finish on its own.
constexpr auto kWatchEndWait = std::chrono::milliseconds(300);

WAVEFORMATEX MakeFormat(int nMode)
{
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.wBitsPerSample = 16;
    wfx.nSamplesPerSec = g_dwAudioModeRates[nMode];
    wfx.nBlockAlign = static_cast<WORD>(wfx.nChannels * wfx.wBitsPerSample / 8);
    wfx.nAvgBytesPerSec = wfx.nChannels * wfx.wBitsPerSample * wfx.nSamplesPerSec / 8;
    wfx.cbSize = 18;
    return wfx;
}

} // namespace

// What the watch thread shares with the audio manager, the device-loss
// listener and itself; it outlives the manager when the thread does.
struct CAudioManager::ServerWatch {
    std::mutex mu;
    std::condition_variable cv;
    bool bQuit = false;
    bool bLost = false;    // a device's stream was dropped by the server
    bool bLooking = false; // look for the server about every second
    bool bEnded = false;
    // When the last captured buffer came (SteadyMs), or when capture started;
    // 0 while capture does not run. Written by the capture thread and the
    // user-interface thread, read by the watch thread.
    std::atomic<std::int64_t> captureStamp{0};
    bool bSilent = false; // watch thread only: the stall it last posted
};

CAudioManager::CAudioManager(HWND hNotifyWnd) : m_hNotifyWnd(hNotifyWnd)
{
    m_nShowSource = AUDIO_DIR_RECORD;
    m_dwState = 0;
    Init();
}

CAudioManager::~CAudioManager()
{
    StopServerWatch();
    delete m_pRecordIn;
    m_pRecordIn = nullptr;
    delete m_pSoundOut;
    m_pSoundOut = nullptr;
    for (int i = 0; i < AUDIO_BUFFER_COUNT; ++i) {
        delete[] m_pPlayBuf[i];
        m_pPlayBuf[i] = nullptr;
        delete[] m_pRecordBuf[i];
        m_pRecordBuf[i] = nullptr;
    }
    for (BYTE*& p : m_pRecordCopy) {
        delete[] p;
        p = nullptr;
    }
    m_filePlay.Close();
    m_fileTemp.Close();
}

int CAudioManager::Init()
{
    m_pRecordIn = new CRecordIn(this);
    m_pSoundOut = new CSoundOut(this);
    for (int i = 0; i < AUDIO_BUFFER_COUNT; ++i) {
        m_pPlayBuf[i] = new BYTE[AUDIO_BUFFER_BYTES];
        m_pRecordBuf[i] = new BYTE[AUDIO_BUFFER_BYTES];
    }
    for (BYTE*& p : m_pRecordCopy)
        p = new BYTE[AUDIO_BUFFER_BYTES];
    if (!m_fileTemp.Open(kScratchFileName,
                         CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::typeBinary))
        ReportScratchProblem(kScratchOpenFailed);
    SetFormat(AUDIO_DIR_BOTH, 0);
    StartServerWatch();
    SetState(AUDIO_RECORD);
    // No server to capture from: the device has said so; capture starts by
    // itself once one appears.
    if (m_pRecordIn->m_bRecording.load() == 0 && m_pRecordIn->NoDevice()) {
        m_bServerGone = true;
        ::PostMessage(m_hNotifyWnd, WM_AUDIO_SERVER, 0, 0);
        LookForServer();
    }
    return 1;
}

WAVEFORMATEX* CAudioManager::GetFormat(int nDir)
{
    if (nDir == AUDIO_DIR_PLAY)
        return &m_wfxPlay;
    if (nDir == AUDIO_DIR_RECORD)
        return &m_wfxRecord;
    return nullptr;
}

const WAVEFORMATEX& CAudioManager::ShownFormat() const
{
    return m_nShowSource.load() == AUDIO_DIR_RECORD ? m_wfxRecord : m_wfxPlay;
}

void CAudioManager::SetFormat(int nDir, int nMode)
{
    // A mode outside the table changes nothing; the call is still announced.
    if (nMode >= 0 && nMode < AUDIO_MODE_COUNT) {
        const WAVEFORMATEX wfx = MakeFormat(nMode);
        if (nDir == AUDIO_DIR_PLAY || nDir == AUDIO_DIR_BOTH) {
            const int wasRunning = m_pSoundOut->Stop();
            m_nPlayMode = nMode;
            m_wfxPlay = wfx;
            if (wasRunning)
                m_pSoundOut->Start();
        }
        if (nDir == AUDIO_DIR_RECORD || nDir == AUDIO_DIR_BOTH) {
            const int wasRunning = m_pRecordIn->Stop();
            NoteCaptureRunning(); // the restart's first buffer gets its full grace
            m_nRecordMode = nMode;
            m_wfxRecord = wfx;
            if (wasRunning)
                m_pRecordIn->Start();
            NoteCaptureRunning();
        }
    }
    ::SendMessage(m_hNotifyWnd, WM_AUDIO_FORMAT, static_cast<WPARAM>(nDir), nMode);
}

int CAudioManager::IsState(int nState) const
{
    const DWORD word = m_dwState.load();
    const auto n = static_cast<DWORD>(nState);
    if (nState < 0)
        return (word & ~n) == 0 ? 1 : 0;
    if (nState > AUDIO_STATE_MAX)
        return 0;
    return (word & ~g_stateClearMask[nState]) == g_stateSetBits[nState] ? 1 : 0;
}

int CAudioManager::SetState(int nState)
{
    if (nState > AUDIO_STATE_MAX)
        return 0;
    const auto n = static_cast<DWORD>(nState);
    // One atomic read-modify-write; the device action runs outside of it.
    if (nState > 0) {
        DWORD word = m_dwState.load();
        while (!m_dwState.compare_exchange_weak(word, (word & g_stateClearMask[nState]) | g_stateSetBits[nState])) {
        }
    } else {
        m_dwState.fetch_and(n);
    }

    int result = 0;
    switch (nState) {
    case AUDIO_STOP_ALL:
        m_pSoundOut->Stop();
        result = m_pRecordIn->Stop();
        NoteCaptureRunning();
        break;
    case AUDIO_PLAY_TEMP:
        m_fileTemp.Seek(0, CFile::begin);
        result = StartPlayback();
        break;
    case AUDIO_PLAY_TONE:
    case AUDIO_PLAY_FILE:
        result = StartPlayback();
        break;
    case AUDIO_RECORD:
        result = m_pRecordIn->Start();
        NoteCaptureRunning();
        break;
    case AUDIO_RECORD_TEMP:
        m_bWriteNoticeShown = false;
        // One step, so that a capture write cannot land between emptying
        // and rewinding and leave a hole.
        m_fileTemp.Empty();
        break;
    case AUDIO_STOP_PLAY:
        result = m_pSoundOut->Stop();
        break;
    case AUDIO_STOP_RECORD:
        result = m_pRecordIn->Stop();
        NoteCaptureRunning();
        break;
    default:
        break;
    }
    return result != 0 ? 1 : 0;
}

int CAudioManager::StartPlayback()
{
    const int result = m_pSoundOut->Start();
    // A refused start is not remembered: the word would otherwise say that
    // playback runs, the tone button would offer to stop what never started,
    // and the restart after a lost server would start it by itself. Playback
    // that already runs (a change of source) or that an outer start on this
    // thread is still setting up keeps its bits.
    if (result == 0 && m_pSoundOut->m_bPlaying.load() == 0 && !m_pSoundOut->Starting())
        m_dwState.fetch_and(static_cast<DWORD>(AUDIO_STOP_PLAY));
    return result;
}

int CAudioManager::ReadSourceBlock(CFile& file, BYTE* buf)
{
    // A read error ends the source like the end of the file.
    return static_cast<int>(file.Read(buf, AUDIO_BUFFER_BYTES));
}

BYTE* CAudioManager::FillPlayBuffer(int nIndex)
{
    if (nIndex < 0 || nIndex >= AUDIO_BUFFER_COUNT)
        return nullptr;
    BYTE* buf = m_pPlayBuf[nIndex];
    if (IsState(AUDIO_PLAY_TEMP)) {
        if (ReadSourceBlock(m_fileTemp, buf) < AUDIO_BUFFER_BYTES) {
            SetState(AUDIO_STOP_PLAY);
            return nullptr;
        }
    } else if (IsState(AUDIO_PLAY_TONE)) {
        GenerateSine(reinterpret_cast<int16_t*>(buf), AUDIO_BUFFER_BYTES / 2, m_nToneFreq.load(),
                     static_cast<int>(m_wfxPlay.nSamplesPerSec));
    } else if (IsState(AUDIO_PLAY_FILE)) {
        if (ReadSourceBlock(m_filePlay, buf) < AUDIO_BUFFER_BYTES) {
            SetState(AUDIO_STOP_PLAY);
            return nullptr;
        }
    }
    const LRESULT r = ::SendMessage(m_hNotifyWnd, WM_PLAY_DATA, reinterpret_cast<WPARAM>(buf), AUDIO_BUFFER_BYTES);
    return r != 0 ? buf : nullptr;
}

int CAudioManager::OnRecordBuffer(int nIndex)
{
    if (nIndex < 0 || nIndex >= AUDIO_BUFFER_COUNT)
        return 0;
    const BYTE* buf = m_pRecordBuf[nIndex];
    // The buffer's number within its start of capture.
    const unsigned nStart = m_pRecordIn->Starts();
    if (m_nCountedStart.exchange(nStart) != nStart)
        m_nCaptured = 0;
    const uint64_t nNumber = m_nCaptured++;
    // A sign of life for the watch thread; left at 0 when capture has just
    // been stopped.
    std::int64_t stamp = m_pWatch->captureStamp.load(std::memory_order_relaxed);
    while (stamp != 0 && !m_pWatch->captureStamp.compare_exchange_weak(stamp, SteadyMs(), std::memory_order_relaxed)) {
    }
    if ((m_dwState.load() & AUDIO_RECORD_FILE_BITS) != 0) {
        if (!m_fileTemp.Write(buf, AUDIO_BUFFER_BYTES)) {
            // Disk full or file unusable: stop recording to the file, keep what
            // was written, and go on capturing. The window shows the change.
            m_dwState.fetch_and(~AUDIO_RECORD_FILE_BITS);
            ::PostMessage(m_hNotifyWnd, WM_AUDIO_STATE, 0, 0);
            if (!m_fileTemp.IsOpen())
                ReportScratchProblem(kScratchOpenFailed); // said once, when opening failed
            else if (!m_bWriteNoticeShown.exchange(true))
                ReportScratchProblem(kScratchWriteFailed);
        }
    }
    // The window draws the buffer later, while the device is already refilling
    // it, so it is shown a copy that stays put until the window gives it back.
    // A window hopelessly behind has every copy: the buffer goes unannounced.
    for (int i = 0; i < RECORD_COPY_COUNT; ++i) {
        if (m_bRecordCopyBusy[i].exchange(true))
            continue;
        std::memcpy(m_pRecordCopy[i], buf, AUDIO_BUFFER_BYTES);
        m_nCopyStart[i] = nStart;
        m_nCopyIndex[i] = nNumber;
        if (::PostMessage(m_hNotifyWnd, WM_RECORD_DATA, reinterpret_cast<WPARAM>(m_pRecordCopy[i]), AUDIO_BUFFER_BYTES))
            return 1;
        m_bRecordCopyBusy[i] = false;
        return 0;
    }
    return 0;
}

bool CAudioManager::CapturePosition(const void* pCopy, unsigned* pStart, uint64_t* pIndex) const
{
    for (int i = 0; i < RECORD_COPY_COUNT; ++i) {
        if (m_pRecordCopy[i] == pCopy && m_bRecordCopyBusy[i].load()) {
            *pStart = m_nCopyStart[i];
            *pIndex = m_nCopyIndex[i];
            return true;
        }
    }
    return false;
}

void CAudioManager::ReleaseRecordCopy(const void* pCopy)
{
    for (int i = 0; i < RECORD_COPY_COUNT; ++i) {
        if (m_pRecordCopy[i] == pCopy) {
            m_bRecordCopyBusy[i] = false;
            return;
        }
    }
}

void CAudioManager::ReportScratchProblem(const char* text)
{
    if (text == kScratchOpenFailed && m_bScratchNoticeShown.exchange(true))
        return;
    ShowNotice(text, nullptr, NoticeKind::Warning);
}

void CAudioManager::StartServerWatch()
{
    m_pSelf = std::make_shared<CAudioManager*>(this);
    m_pWatch = std::make_shared<ServerWatch>();
    std::shared_ptr<ServerWatch> watch = m_pWatch;
    m_nLossListener = AddWaveLossListener([watch] {
        {
            std::lock_guard<std::mutex> lk(watch->mu);
            watch->bLost = true;
        }
        watch->cv.notify_all();
    });
    // The thread never waits for the user-interface thread: what it finds is
    // posted there, and done there only if this manager still exists.
    std::weak_ptr<CAudioManager*> self = m_pSelf;
    m_watchThread = std::thread([watch, self] {
        pthread_setname_np(pthread_self(), "audio-watch");
        auto post = [self](void (CAudioManager::*fn)()) {
            PostToUiThread([self, fn] {
                if (auto p = self.lock())
                    ((*p)->*fn)();
            });
        };
        std::unique_lock<std::mutex> lk(watch->mu);
        for (;;) {
            if (watch->bLooking && !watch->bLost)
                watch->cv.wait_for(lk, kServerRetry, [&] { return watch->bQuit || watch->bLost; });
            else
                watch->cv.wait_for(lk, kFlowCheck, [&] { return watch->bQuit || watch->bLost || watch->bLooking; });
            if (watch->bQuit)
                break;
            if (watch->bLost) {
                watch->bLost = false;
                lk.unlock();
                post(&CAudioManager::OnServerLost);
                lk.lock();
                continue;
            }
            if (!watch->bLooking) {
                // The server is there: does capture still bring buffers?
                const std::int64_t stamp = watch->captureStamp.load();
                const bool silent = stamp != 0 && SteadyMs() - stamp > kStallMs;
                if (silent != watch->bSilent) {
                    watch->bSilent = silent;
                    lk.unlock();
                    post(silent ? &CAudioManager::OnCaptureStalled : &CAudioManager::OnCaptureFlows);
                    lk.lock();
                }
                continue;
            }
            lk.unlock();
            const bool present = waveInGetNumDevs() > 0;
            lk.lock();
            if (present && watch->bLooking && !watch->bQuit) {
                watch->bLooking = false;
                lk.unlock();
                post(&CAudioManager::OnServerBack);
                lk.lock();
            }
        }
        watch->bEnded = true;
        lk.unlock();
        NotifyWaiters();
    });
}

void CAudioManager::StopServerWatch()
{
    if (!m_pWatch || !m_watchThread.joinable())
        return;
    RemoveWaveLossListener(m_nLossListener);
    m_pSelf.reset();
    {
        std::lock_guard<std::mutex> lk(m_pWatch->mu);
        m_pWatch->bQuit = true;
    }
    m_pWatch->cv.notify_all();
    std::shared_ptr<ServerWatch> watch = m_pWatch;
    const bool ended = UiWaitUntil(
        [watch] {
            std::lock_guard<std::mutex> lk(watch->mu);
            return watch->bEnded;
        },
        kWatchEndWait);
    if (ended)
        m_watchThread.join();
    else
        m_watchThread.detach(); // still asking a stalled server; it ends by itself
    // m_pWatch stays until this manager goes: capture may still stamp it.
}

void CAudioManager::LookForServer()
{
    {
        std::lock_guard<std::mutex> lk(m_pWatch->mu);
        m_pWatch->bLooking = true;
    }
    m_pWatch->cv.notify_all();
}

void CAudioManager::OnServerLost()
{
    if (m_bServerGone)
        return;
    m_bServerGone = true;
    // The devices count as stopped: stopping a device whose stream the server
    // dropped succeeds without a word. The state word keeps what was running,
    // so that it runs again when the server is back.
    m_pSoundOut->Stop();
    m_pRecordIn->Stop();
    NoteCaptureRunning();
    // The loss notice takes the place of a stall notice.
    m_bStallShown = false;
    ::PostMessage(m_hNotifyWnd, WM_AUDIO_SERVER, 0, 0);
    LookForServer();
}

void CAudioManager::OnCaptureStalled()
{
    if (m_bServerGone || m_bStallShown)
        return;
    m_bStallShown = true;
    ::PostMessage(m_hNotifyWnd, WM_AUDIO_SERVER, 2, 0);
}

void CAudioManager::OnCaptureFlows()
{
    if (!m_bStallShown)
        return;
    m_bStallShown = false;
    if (!m_bServerGone)
        ::PostMessage(m_hNotifyWnd, WM_AUDIO_SERVER, 1, 0);
}

void CAudioManager::NoteCaptureRunning()
{
    if (!m_pWatch)
        return; // the format set in Init, before the watch starts
    std::atomic<std::int64_t>& stamp = m_pWatch->captureStamp;
    if (m_pRecordIn->m_bRecording.load() == 0)
        stamp.store(0);
    else if (stamp.load() == 0)
        stamp.store(SteadyMs()); // just started: a second's grace for the first buffer
}

void CAudioManager::OnServerBack()
{
    const DWORD word = m_dwState.load();
    bool noDevice = false;
    if ((word & AUDIO_RECORD_RUNNING_BIT) != 0 && m_pRecordIn->m_bRecording.load() == 0 && !m_pRecordIn->StartQuietly())
        noDevice = m_pRecordIn->NoDevice();
    if ((word & AUDIO_PLAY_RUNNING_BIT) != 0 && m_pSoundOut->m_bPlaying.load() == 0 && !m_pSoundOut->StartQuietly() &&
        waveOutGetNumDevs() == 0)
        noDevice = true;
    NoteCaptureRunning();
    if (noDevice) {
        // Gone again before we got to it: keep looking.
        LookForServer();
        return;
    }
    if (m_bServerGone) {
        m_bServerGone = false;
        ::PostMessage(m_hNotifyWnd, WM_AUDIO_SERVER, 1, 0);
    }
}
