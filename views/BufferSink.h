// SPDX-License-Identifier: GPL-3.0-or-later
// A user of the buffers of the side the views show: the measurement page,
// each open tool window, any instrument to come. Each registers with the
// audio manager window (CAudioManagerWnd::AddBufferSink) when it opens and
// leaves when it closes; the audio manager window hands every sink each
// buffer on the user-interface thread, captured ones all of them (the views
// draw one in four), played ones as they are drawn. Nobody forwards them.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

class CBufferSink {
  public:
    virtual ~CBufferSink() = default;
    // pSamples: nBytes of interleaved 16-bit stereo frames in format wfx;
    // nSide AUDIO_DIR_RECORD or AUDIO_DIR_PLAY. Valid during the call only.
    // The sink may leave, or make another join, from inside.
    virtual void OnShownBuffer(const short* pSamples, int nBytes, const WAVEFORMATEX& wfx, int nSide) = 0;
    // The sound server went away (no buffers until it is back).
    virtual void OnSourceLost() = 0;
};
