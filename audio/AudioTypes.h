// SPDX-License-Identifier: GPL-3.0-or-later
// Constants shared by the audio manager, the views and the control panel:
// mode table, direction codes, state numbers and the window messages of the
// audio manager window (the buffer size and count come from the devices).
#pragma once

#include "devices/DeviceOwner.h" // AUDIO_BUFFER_BYTES, AUDIO_BUFFER_COUNT
#include "platform/core/Messages.h"
#include "platform/waveaudio/WaveAudio.h"

constexpr int AUDIO_MODE_COUNT = 6;
extern const char g_szAudioModeNames[AUDIO_MODE_COUNT][20];
extern const DWORD g_dwAudioModeRates[AUDIO_MODE_COUNT];

// Direction codes; 1 and 6 are also the two values of the display source.
constexpr int AUDIO_DIR_PLAY = 1;
constexpr int AUDIO_DIR_RECORD = 6;
constexpr int AUDIO_DIR_BOTH = 0x10001;

// State numbers of IsState and SetState. Positive numbers index the two state
// tables; zero and negative numbers are masks in their own right.
constexpr int AUDIO_STOP_ALL = 0;
constexpr int AUDIO_PLAY_TEMP = 1;
constexpr int AUDIO_PLAY_TONE = 2;
constexpr int AUDIO_PLAY_FILE = 3;
constexpr int AUDIO_RECORD = 6;
constexpr int AUDIO_RECORD_TEMP = 8;
constexpr int AUDIO_STATE_MAX = 10;
constexpr int AUDIO_STOP_PLAY = static_cast<int>(0xFFFFFFF0u);
constexpr int AUDIO_STOP_RECORD = static_cast<int>(0xFFF0FFFFu);
constexpr int AUDIO_STOP_RECORD_TEMP = static_cast<int>(0xFFCFFFFFu);

// Bits of the state word: playback running, capture running, and the two
// bits that each switch writing captured buffers to the scratch file on.
constexpr DWORD AUDIO_PLAY_RUNNING_BIT = 0x00000001;
constexpr DWORD AUDIO_RECORD_RUNNING_BIT = 0x00010000;
constexpr DWORD AUDIO_RECORD_FILE_BITS = 0x00300000;

extern const DWORD g_stateClearMask[AUDIO_STATE_MAX + 1];
extern const DWORD g_stateSetBits[AUDIO_STATE_MAX + 1];

// Messages to the audio manager window.
constexpr UINT WM_PLAY_DATA = 1254;
constexpr UINT WM_RECORD_DATA = 1255;
constexpr UINT WM_AUDIO_FORMAT = 1256;
// Posted (never sent) by the audio manager when the sound server goes away or
// comes back; lParam is 0.
//   wParam 0: the server is gone (or was not there when the program started).
//     The devices count as stopped; no buffers arrive until it is back. Posted
//     once per loss. The manager looks for the server again in the background
//     about every second.
//   wParam 1: the server is back; capture runs again in the current capture
//     mode and playback that was running (tone, scratch file, chosen file)
//     plays again. Posted only after a wParam 0, or after a wParam 2 once
//     captured buffers come again.
//   wParam 2: the server is there but has delivered no captured buffer for
//     more than a second while capture runs (a stalled server); what the
//     views show is not live. Posted once per stall, never while the server
//     is gone.
// The window's answer is not used.
constexpr UINT WM_AUDIO_SERVER = 1257;
// Posted (never sent) by the audio manager when it changed the state word by
// itself rather than on a command: a failed write to the scratch file switched
// recording to the file off. wParam and lParam are 0; the window shows the
// state again (the record button). The answer is not used.
constexpr UINT WM_AUDIO_STATE = 1258;
