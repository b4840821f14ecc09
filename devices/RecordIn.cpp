// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/RecordIn.h"

#include "devices/DeviceHelpers.h"
#include "platform/core/Messages.h"
#include "platform/core/Notice.h"

#include <cstring>

namespace {
const char kCannotOpen[] = "不能打开录音设备";
const char kStopFailed[] = "停止录音失败！";
} // namespace

CRecordIn::CRecordIn(CDeviceOwner* pManager) : m_pManager(pManager) {}

CRecordIn::~CRecordIn()
{
    // The order matters: Stop closes the running device, WaitUntilQuiet then waits for callbacks
    // still inside this object, and only after that are the headers touched.
    Stop();
    m_life.WaitUntilQuiet();
    for (WAVEHDR& h : m_waveHdr)
        h.lpData = nullptr;
}

int CRecordIn::FindDevice(WORD wFormatTag)
{
    return FindCaptureDevice(wFormatTag);
}

int CRecordIn::OpenDevice()
{
    // Copied afresh at each open, so a changed capture format takes effect at the next start.
    std::memcpy(&m_wfx, &m_pManager->RecordFormat(), sizeof(WAVEFORMATEX));
    // Both -1 and -2 count as no device. The number found is otherwise unused, since WAVE_MAPPER
    // picks the device to open.
    if (FindDevice(m_wfx.wFormatTag) < 0) {
        m_bNoDevice = true;
        return 0;
    }
    const MMRESULT r = waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_wfx, reinterpret_cast<DWORD_PTR>(&CRecordIn::WaveInProc),
                                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    // Set anew by each open, so that NoDevice() tells a missing device from other failures, such
    // as a format the device refuses.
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
    return m_life.Start([&] {
        // A start that then fails to open is counted too; one that m_life turns away is not.
        ++m_nStarts; // before any buffer of this start comes back
        if (!OpenDevice()) {
            if (bReport)
                ShowNotice(kCannotOpen);
            return 0;
        }
        const HWAVEIN hwi = m_hWaveIn;
        m_life.TakeHeaders(hwi, [&] {
            for (int i = 0; i < AUDIO_BUFFER_COUNT; ++i) {
                InitBufferHeader(m_waveHdr[i], m_pManager->RecordBuffer(i), i);
                waveInPrepareHeader(hwi, &m_waveHdr[i], sizeof(WAVEHDR));
            }
        });
        for (WAVEHDR& h : m_waveHdr)
            waveInAddBuffer(hwi, &h, sizeof(WAVEHDR));
        // Must come before waveInStart: a buffer that came back while Serves() was still false
        // would not be queued again and would drop out of circulation.
        m_life.MarkRunning(hwi);
        if (waveInStart(hwi) == MMSYSERR_NOERROR)
            return 1;
        // The device stays open and counts as running, so that a later Stop
        // closes it.
        if (bReport)
            ShowNotice(kCannotOpen);
        return 0;
    });
}

int CRecordIn::Stop()
{
    return m_life.Stop(nullptr, [this](HWAVEIN hwi) { return StopDevice(hwi); });
}

int CRecordIn::StopDevice(HWAVEIN hwi)
{
    // The claim has already cleared the running flag, so buffers that fill during these waits are
    // neither handed to the manager nor queued again.
    Sleep(20);
    if (waveInStop(hwi) != MMSYSERR_NOERROR) {
        m_life.LeaveOpen(hwi);
        ShowNotice(kStopFailed, nullptr, NoticeKind::Warning);
        return 0;
    }
    Sleep(100);
    if (waveInReset(hwi) != MMSYSERR_NOERROR)
        ShowNotice(kStopFailed, nullptr, NoticeKind::Warning);
    // A device that will not close is kept for the next start or the destructor to close; the
    // result is still 1, because capture has stopped.
    if (waveInClose(hwi) != MMSYSERR_NOERROR)
        m_life.LeaveOpen(hwi);
    return 1;
}

void CRecordIn::CloseLeftOpen(HWAVEIN hwi)
{
    // Reset hands every queued buffer back, whatever the hardware does, so
    // the close that follows can succeed.
    waveInReset(hwi);
    waveInClose(hwi);
}

int CRecordIn::ProcessBuffer(HWAVEIN hwi, int nIndex)
{
    // The manager must be done with the bytes when this returns, since the next call gives the
    // buffer back to the device to overwrite.
    m_pManager->OnRecordBuffer(nIndex);
    waveInAddBuffer(hwi, &m_waveHdr[nIndex], sizeof(WAVEHDR));
    return 0;
}

void CRecordIn::WaveInProc(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR)
{
    auto* self = reinterpret_cast<CRecordIn*>(dwInstance);
    const CDeviceLife<HWAVEIN>::CallbackScope inCallback(self->m_life);
    if (uMsg == WIM_DATA) {
        const auto* h = reinterpret_cast<const WAVEHDR*>(dwParam1);
        const auto index = static_cast<int>(h->dwUser);
        // Only a full buffer is handed on: one that a reset returns with, say, 3000 of its 8192
        // bytes is dropped.
        if (self->m_life.Serves(hwi) && h->dwBytesRecorded == static_cast<DWORD>(AUDIO_BUFFER_BYTES) && index >= 0 &&
            index < AUDIO_BUFFER_COUNT)
            self->ProcessBuffer(hwi, index);
    } else if (uMsg == WIM_CLOSE) {
        self->m_life.ReleaseHeaders(hwi, [self, hwi] {
            for (WAVEHDR& h : self->m_waveHdr) {
                h.lpData = nullptr;
                waveInUnprepareHeader(hwi, &h, sizeof(WAVEHDR));
            }
        });
    }
}
