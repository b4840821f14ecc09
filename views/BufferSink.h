// SPDX-License-Identifier: GPL-3.0-or-later
// Something beside the views that takes every buffer of the side the views
// show: the measurement page. The audio manager window hands each buffer to
// its one sink on the user-interface thread, captured ones all of them (the
// views draw one in four), played ones as they are drawn.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

class CBufferSink {
  public:
    virtual ~CBufferSink() = default;
    // pSamples: nBytes of interleaved 16-bit stereo frames in format wfx;
    // nSide AUDIO_DIR_RECORD or AUDIO_DIR_PLAY. Valid during the call only.
    virtual void OnShownBuffer(const short* pSamples, int nBytes, const WAVEFORMATEX& wfx, int nSide) = 0;
    // The sound server went away (no buffers until it is back).
    virtual void OnSourceLost() = 0;
};
