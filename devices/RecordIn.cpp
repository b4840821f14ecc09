#include "devices/RecordIn.h"

#include "audio/AudioManager.h"
#include "platform/wnd/MessageBox.h"

#include <cstring>

namespace {
const char kCannotOpen[] = "不能打开录音设备";
const char kStopFailed[] = "停止录音失败！";
}  // namespace

CRecordIn::CRecordIn(CAudioManager* pManager) : m_pManager(pManager) {}

CRecordIn::~CRecordIn()
{
    for (WAVEHDR& h : m_waveHdr)
        h.lpData = nullptr;
}

int FindCaptureDevice(WORD wFormatTag)
{
    const UINT count = waveInGetNumDevs();
    if (count == 0)
        return -2;
    for (UINT i = 0; i < count; ++i) {
        WAVEINCAPSA caps;
        std::memset(&caps, 0, sizeof(caps));
        if (waveInGetDevCapsA(i, &caps, sizeof(caps)) != MMSYSERR_NOERROR)
            continue;
        // A device qualifies when it takes PCM with two channels at 16 bits.
        const DWORD stereo16 = WAVE_FORMAT_1S16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48S16;
        if (wFormatTag == WAVE_FORMAT_PCM && caps.wChannels >= 2 && (caps.dwFormats & stereo16) != 0)
            return static_cast<int>(i);
    }
    return -1;
}

void InitBufferHeader(WAVEHDR& h, BYTE* pBuffer, int nIndex)
{
    std::memset(&h, 0, sizeof(h));
    h.lpData = reinterpret_cast<LPSTR>(pBuffer);
    h.dwBufferLength = 8192;
    h.dwBytesRecorded = 0;
    h.dwUser = static_cast<DWORD_PTR>(nIndex);
    h.dwFlags = WHDR_DONE;
    h.dwLoops = 1;
}

int CRecordIn::FindDevice(WORD wFormatTag) { return FindCaptureDevice(wFormatTag); }

int CRecordIn::OpenDevice()
{
    std::memcpy(&m_wfx, m_pManager->GetFormat(6), sizeof(WAVEFORMATEX));
    if (FindDevice(m_wfx.wFormatTag) < 0)
        return 0;
    return waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_wfx, reinterpret_cast<DWORD_PTR>(&CRecordIn::WaveInProc),
                      reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) == MMSYSERR_NOERROR
               ? 1
               : 0;
}

int CRecordIn::Start()
{
    if (m_bRecording.load() == 1)
        return 0;
    if (!OpenDevice()) {
        ::MessageBox(nullptr, kCannotOpen, nullptr, MB_OK);
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        WAVEHDR& h = m_waveHdr[i];
        InitBufferHeader(h, m_pManager->m_pRecordBuf[i], i);
        waveInPrepareHeader(m_hWaveIn, &h, sizeof(WAVEHDR));
        waveInAddBuffer(m_hWaveIn, &h, sizeof(WAVEHDR));
    }
    m_hRunning = m_hWaveIn;
    m_bRecording = 1;
    if (waveInStart(m_hWaveIn) == MMSYSERR_NOERROR)
        return 1;
    // The device stays open and the flag set, so that a later Stop closes it.
    ::MessageBox(nullptr, kCannotOpen, nullptr, MB_OK);
    return 0;
}

int CRecordIn::Stop()
{
    if (m_bRecording.exchange(0) == 0)
        return 0;
    // Buffers that come back from now on are ignored.
    m_hRunning = nullptr;
    Sleep(20);
    if (waveInStop(m_hWaveIn) != MMSYSERR_NOERROR) {
        ::MessageBox(nullptr, kStopFailed, nullptr, MB_ICONWARNING);
        return 0;
    }
    Sleep(100);
    if (waveInReset(m_hWaveIn) != MMSYSERR_NOERROR)
        ::MessageBox(nullptr, kStopFailed, nullptr, MB_ICONWARNING);
    waveInClose(m_hWaveIn);
    return 1;
}

int CRecordIn::ProcessBuffer(int nIndex)
{
    m_pManager->OnRecordBuffer(nIndex);
    waveInAddBuffer(m_hWaveIn, &m_waveHdr[nIndex], sizeof(WAVEHDR));
    return 0;
}

void CRecordIn::WaveInProc(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CRecordIn*>(dwInstance);
    if (uMsg == WIM_DATA) {
        auto* h = reinterpret_cast<WAVEHDR*>(dwParam1);
        if (self->m_bRecording.load() == 0 || self->m_hRunning.load() != hwi)
            return;
        if (h->dwBytesRecorded != 8192)
            return;
        const auto index = static_cast<int>(h->dwUser);
        if (index < 0 || index > 2)
            return;
        self->ProcessBuffer(index);
    } else if (uMsg == WIM_CLOSE) {
        for (WAVEHDR& h : self->m_waveHdr) {
            h.lpData = nullptr;
            waveInUnprepareHeader(hwi, &h, sizeof(WAVEHDR));
        }
    }
}
