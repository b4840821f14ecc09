// SPDX-License-Identifier: GPL-3.0-or-later
// What the capture and the playback device need of the object that owns them
// (the audio manager): the format to open in, the buffers to keep
// circulating, and where a captured buffer goes and a buffer to play comes
// from. The devices know their owner only through this interface, so they
// build below the audio manager and never include it.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

// Each side circulates this many buffers of this many bytes (2048 frames of
// 16-bit stereo), owned by the owner.
constexpr int AUDIO_BUFFER_BYTES = 8192;
constexpr int AUDIO_BUFFER_COUNT = 3;

class CDeviceOwner {
  public:
    // The formats the devices open in; read on the user-interface thread when
    // a device starts.
    virtual const WAVEFORMATEX& RecordFormat() const = 0;
    virtual const WAVEFORMATEX& PlayFormat() const = 0;
    // Buffer nIndex (0 to AUDIO_BUFFER_COUNT - 1) of each side,
    // AUDIO_BUFFER_BYTES long, valid for the device's whole life.
    virtual BYTE* RecordBuffer(int nIndex) = 0;
    virtual BYTE* PlayBuffer(int nIndex) = 0;
    // Capture buffer nIndex came back full (capture callback thread); the
    // device queues it again once this returns.
    virtual int OnRecordBuffer(int nIndex) = 0;
    // Fills playback buffer nIndex for queueing and returns it, or null when
    // there is nothing more to play (user-interface thread for the first
    // three, playback callback thread after that).
    virtual BYTE* FillPlayBuffer(int nIndex) = 0;

  protected:
    ~CDeviceOwner() = default;
};
