// SPDX-License-Identifier: GPL-3.0-or-later
// What a sound back end gives the waveform-audio services: device lists and
// open streams that move bytes. The services add the buffer queues, the worker
// threads and the callbacks on top (WaveAudio.cpp, WaveDevice.h), the same for
// every back end. Which back end serves, and the name the program gives the
// sound server, are kept in WaveBackend.cpp. Internal to platform/.
#pragma once

#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/WaveFormat.h"

#include <memory>
#include <string>

// One open stream to the sound hardware. Read and Write are called only by the
// device's worker thread and move small chunks (about 10 ms), so that a stop
// or reset is acted on quickly. Interrupt, Stop and Reset come from other
// threads. Stop and Reset give up within a fraction of a second on a server
// that does not answer.
class IWaveStream {
  public:
    virtual ~IWaveStream() = default;
    // Capture: fills buf with exactly `bytes` bytes of audio, blocking at the
    // pace of the hardware. Returns bytes; when interrupted, the whole frames
    // it had so far (often 0); -1 when the stream has failed for good.
    virtual int Read(void* buf, int bytes) = 0;
    // How many bytes the worker asks Read for at a time while capturing; 0
    // means small chunks (about 10 ms). A stream whose wake-ups cost more asks
    // for a whole buffer at a time.
    virtual int CaptureChunkBytes() const { return 0; }
    // Playback: hands `bytes` bytes to the hardware, blocking while its buffer
    // is full. Returns bytes, 0 when interrupted, -1 when the stream failed.
    virtual int Write(const void* buf, int bytes) = 0;
    // Capture begins (waveInStart) and pauses (waveInStop).
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    // Drops audio held in the stream's own buffers (waveInReset, waveOutReset).
    virtual bool Reset() = 0;
    // Makes a blocked Read or Write return 0 soon; the next call blocks again.
    virtual void Interrupt() = 0;
    // True once the sound server has dropped the stream or stopped answering
    // it: the stream is dead for good, and stopping or resetting it has
    // nothing left to do.
    virtual bool Lost() { return false; }
};

class IWaveBackend {
  public:
    virtual ~IWaveBackend() = default;
    virtual UINT InputDeviceCount() = 0;
    virtual bool InputDeviceCaps(UINT id, WAVEINCAPSA* caps) = 0;
    virtual UINT OutputDeviceCount() = 0;
    // The details of input (capture) or output device id; false beyond the
    // list or with no server.
    virtual bool DeviceDetails(bool input, UINT id, WaveDeviceDetails* details) = 0;
    // Asked to watch the lists while anyone listens with
    // AddWaveDeviceListener: onChange, called on any thread of the back end's
    // whenever they may have changed; null stops the watch, and when that
    // returns, onChange is not called any more. A back end whose lists never
    // change needs nothing.
    virtual void WatchDevices(std::function<void()> /*onChange*/) {}
    // deviceId is WAVE_MAPPER or a device number. On failure returns null and
    // sets *err.
    virtual std::unique_ptr<IWaveStream> OpenInput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) = 0;
    virtual std::unique_ptr<IWaveStream> OpenOutput(UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err) = 0;
    // The same for a stream that must stay on its device (WAVE_OPEN_PINNED);
    // a back end that never moves a stream needs nothing more.
    virtual std::unique_ptr<IWaveStream> OpenPinned(bool input, UINT deviceId, const WAVEFORMATEX& fmt, MMRESULT* err)
    {
        return input ? OpenInput(deviceId, fmt, err) : OpenOutput(deviceId, fmt, err);
    }
};

// Chooses the back end for devices opened from now on; null means the default,
// the desktop's sound server (PulseAudio). Tests put the loopback card here.
void SetWaveBackend(IWaveBackend* pBackend);
IWaveBackend* GetWaveBackend();
// The back end devices open on now: the chosen one, else PulseAudio.
IWaveBackend& ActiveWaveBackend();

// The program's name and icon name for the sound server (SetWaveClientName);
// "SoundLab" and no icon until the program says otherwise.
std::string WaveClientName();
std::string WaveClientIconName();

// Buffers queued on an open device and not yet handed back (-1 for an unknown
// handle); for tests that check that buffers stay in circulation.
int WaveQueuedBuffers(const void* hDevice);
