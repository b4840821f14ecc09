// SPDX-License-Identifier: GPL-3.0-or-later
// What the capture and the playback device share: the device check that both
// run before opening, and the set-up of the header of one of the audio
// manager's buffers before it is queued. Used by CRecordIn and CSoundOut.
#pragma once

#include "platform/waveaudio/WaveAudio.h"

// The device check: the number of the first capture device that takes the
// format, -1 when none does, -2 when there is no capture device at all.
int FindCaptureDevice(WORD wFormatTag);

// Sets up the header of one of the manager's buffers before it is queued:
// the whole buffer, nothing recorded, the buffer's index as user data.
void InitBufferHeader(WAVEHDR& h, BYTE* pBuffer, int nIndex);
