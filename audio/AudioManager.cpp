#include "audio/AudioManager.h"

#include "audio/ToneGenerator.h"
#include "devices/RecordIn.h"
#include "devices/SoundOut.h"
#include "platform/wnd/MessageBox.h"

#include <memory>
#include <vector>

CAudioManager* g_pAudioManager = nullptr;

namespace {

const char kScratchFileName[] = "temp.wav";
const char kScratchOpenFailed[] =
    "无法打开临时文件 temp.wav（文件夹不可写，或另一个本程序正在使用它）。录音到文件和回放录音不可用，"
    "其他功能照常工作。";
const char kScratchWriteFailed[] = "写入临时文件 temp.wav 失败（磁盘可能已满），录音到文件已停止。已录下的内容保留。";

// Captured buffers announced to the window but not handled yet; past this the
// window is hopelessly behind and further announcements are dropped.
constexpr int kMaxPendingRecordCopies = 64;
std::atomic<int> g_nPendingRecordCopies{0};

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

}  // namespace

CAudioManager::CAudioManager(HWND hNotifyWnd) : m_hNotifyWnd(hNotifyWnd)
{
    m_nShowSource = AUDIO_DIR_RECORD;
    m_dwState = 0;
    Init();
}

CAudioManager::~CAudioManager()
{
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
    if (!m_fileTemp.Open(kScratchFileName, CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate |
                                               CFile::typeBinary))
        ReportScratchProblem(kScratchOpenFailed);
    SetFormat(AUDIO_DIR_BOTH, 0);
    SetState(AUDIO_RECORD);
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
            m_nRecordMode = nMode;
            m_wfxRecord = wfx;
            if (wasRunning)
                m_pRecordIn->Start();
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
        break;
    case AUDIO_PLAY_TEMP:
        m_fileTemp.Seek(0, CFile::begin);
        result = m_pSoundOut->Start();
        break;
    case AUDIO_PLAY_TONE:
    case AUDIO_PLAY_FILE:
        result = m_pSoundOut->Start();
        break;
    case AUDIO_RECORD:
        result = m_pRecordIn->Start();
        break;
    case AUDIO_RECORD_TEMP:
        m_bWriteNoticeShown = false;
        m_fileTemp.SetLength(0);
        m_fileTemp.Seek(0, CFile::begin);
        break;
    case AUDIO_STOP_PLAY:
        result = m_pSoundOut->Stop();
        break;
    case AUDIO_STOP_RECORD:
        result = m_pRecordIn->Stop();
        break;
    default:
        break;
    }
    return result != 0 ? 1 : 0;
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
    if ((m_dwState.load() & 0x300000) != 0) {
        if (!m_fileTemp.Write(buf, AUDIO_BUFFER_BYTES)) {
            // Disk full or file unusable: stop recording to the file, keep what
            // was written, and go on capturing.
            m_dwState.fetch_and(~static_cast<DWORD>(0x300000));
            if (!m_fileTemp.IsOpen())
                ReportScratchProblem(kScratchOpenFailed);  // said once, when opening failed
            else if (!m_bWriteNoticeShown.exchange(true))
                ReportScratchProblem(kScratchWriteFailed);
        }
    }
    // The window draws the buffer later, while the device is already refilling
    // it, so it is shown a copy that stays put until the message is handled.
    const HWND hWnd = m_hNotifyWnd;
    if (!IsWindowHandle(hWnd))
        return 0;
    if (g_nPendingRecordCopies.fetch_add(1) >= kMaxPendingRecordCopies) {
        g_nPendingRecordCopies.fetch_sub(1);
        return 0;
    }
    auto copy = std::make_shared<std::vector<BYTE>>(buf, buf + AUDIO_BUFFER_BYTES);
    PostToUiThread([hWnd, copy] {
        ::SendMessage(hWnd, WM_RECORD_DATA, reinterpret_cast<WPARAM>(copy->data()), AUDIO_BUFFER_BYTES);
        g_nPendingRecordCopies.fetch_sub(1);
    });
    return 1;
}

void CAudioManager::ReportScratchProblem(const char* text)
{
    if (text == kScratchOpenFailed && m_bScratchNoticeShown.exchange(true))
        return;
    ::MessageBox(nullptr, text, nullptr, MB_OK | MB_ICONWARNING);
}
