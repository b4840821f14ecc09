#include "devices/RecordIn.h"

#include "audio/AudioManager.h"
#include "devices/DeviceHelpers.h"
#include "platform/core/Messages.h"
#include "platform/wnd/MessageBox.h"

#include <cstring>

namespace {
const char kCannotOpen[] = "不能打开录音设备";
const char kStopFailed[] = "停止录音失败！";
// Longest wait of the destructor for callbacks still under way.
constexpr auto kCallbackWait = std::chrono::seconds(5);
} // namespace

CRecordIn::CRecordIn(CAudioManager* pManager) : m_pManager(pManager) {}

CRecordIn::~CRecordIn()
{
    if (m_bRecording.load() != 0)
        Stop();
    CloseLeftOpen();
    UiWaitUntil([this] { return m_nInCallback.load() == 0; }, kCallbackWait);
    for (WAVEHDR& h : m_waveHdr)
        h.lpData = nullptr;
}

int CRecordIn::FindDevice(WORD wFormatTag)
{
    return FindCaptureDevice(wFormatTag);
}

int CRecordIn::OpenDevice()
{
    std::memcpy(&m_wfx, m_pManager->GetFormat(AUDIO_DIR_RECORD), sizeof(WAVEFORMATEX));
    if (FindDevice(m_wfx.wFormatTag) < 0) {
        m_bNoDevice = true;
        return 0;
    }
    const MMRESULT r = waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_wfx, reinterpret_cast<DWORD_PTR>(&CRecordIn::WaveInProc),
                                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    m_bNoDevice = r == MMSYSERR_NODRIVER || r == MMSYSERR_BADDEVICEID;
    return r == MMSYSERR_NOERROR ? 1 : 0;
}

int CRecordIn::Start()
{
    return StartDevice(true);
}

int CRecordIn::StartQuietly()
{
    return StartDevice(false);
}

int CRecordIn::StartDevice(bool bReport)
{
    if (m_bRecording.load() == 1)
        return 0;
    CloseLeftOpen();
    if (!OpenDevice()) {
        if (bReport)
            ::MessageBox(nullptr, kCannotOpen, nullptr, MB_OK);
        return 0;
    }
    const HWAVEIN hwi = m_hWaveIn;
    {
        std::lock_guard<std::mutex> lk(m_hdrMutex);
        m_hHeaderOwner = hwi;
        for (int i = 0; i < AUDIO_BUFFER_COUNT; ++i) {
            InitBufferHeader(m_waveHdr[i], m_pManager->m_pRecordBuf[i], i);
            waveInPrepareHeader(hwi, &m_waveHdr[i], sizeof(WAVEHDR));
        }
    }
    for (WAVEHDR& h : m_waveHdr)
        waveInAddBuffer(hwi, &h, sizeof(WAVEHDR));
    m_hRunning = hwi;
    m_bRecording = 1;
    if (waveInStart(hwi) == MMSYSERR_NOERROR)
        return 1;
    // The device stays open and the flag set, so that a later Stop closes it.
    if (bReport)
        ::MessageBox(nullptr, kCannotOpen, nullptr, MB_OK);
    return 0;
}

int CRecordIn::Stop()
{
    if (m_bRecording.exchange(0) == 0)
        return 0;
    // Buffers that come back from now on are ignored.
    m_hRunning = nullptr;
    const HWAVEIN hwi = m_hWaveIn;
    Sleep(20);
    if (waveInStop(hwi) != MMSYSERR_NOERROR) {
        m_hLeftOpen = hwi;
        ::MessageBox(nullptr, kStopFailed, nullptr, MB_ICONWARNING);
        return 0;
    }
    Sleep(100);
    if (waveInReset(hwi) != MMSYSERR_NOERROR)
        ::MessageBox(nullptr, kStopFailed, nullptr, MB_ICONWARNING);
    if (waveInClose(hwi) != MMSYSERR_NOERROR)
        m_hLeftOpen = hwi;
    return 1;
}

void CRecordIn::CloseLeftOpen()
{
    if (m_hLeftOpen == nullptr)
        return;
    const HWAVEIN hwi = m_hLeftOpen;
    m_hLeftOpen = nullptr;
    // Reset hands every queued buffer back, whatever the hardware does, so
    // the close that follows can succeed.
    waveInReset(hwi);
    waveInClose(hwi);
}

int CRecordIn::ProcessBuffer(HWAVEIN hwi, int nIndex)
{
    m_pManager->OnRecordBuffer(nIndex);
    waveInAddBuffer(hwi, &m_waveHdr[nIndex], sizeof(WAVEHDR));
    return 0;
}

void CRecordIn::WaveInProc(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CRecordIn*>(dwInstance);
    self->m_nInCallback.fetch_add(1);
    if (uMsg == WIM_DATA) {
        const auto* h = reinterpret_cast<const WAVEHDR*>(dwParam1);
        const auto index = static_cast<int>(h->dwUser);
        if (self->m_bRecording.load() != 0 && self->m_hRunning.load() == hwi &&
            h->dwBytesRecorded == static_cast<DWORD>(AUDIO_BUFFER_BYTES) && index >= 0 && index < AUDIO_BUFFER_COUNT)
            self->ProcessBuffer(hwi, index);
    } else if (uMsg == WIM_CLOSE) {
        std::lock_guard<std::mutex> lk(self->m_hdrMutex);
        if (self->m_hHeaderOwner == hwi) {
            for (WAVEHDR& h : self->m_waveHdr) {
                h.lpData = nullptr;
                waveInUnprepareHeader(hwi, &h, sizeof(WAVEHDR));
            }
            self->m_hHeaderOwner = nullptr;
        }
    }
    // The last touch of the device object: its destructor may go ahead now.
    self->m_nInCallback.fetch_sub(1);
    NotifyWaiters();
}
