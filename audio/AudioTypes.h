// Constants shared by the audio manager, its devices, the views and the
// control panel: buffer size, mode table, direction codes, state numbers and
// the window messages of the audio manager window.
#pragma once

#include "platform/core/Messages.h"
#include "platform/waveaudio/WaveAudio.h"

constexpr int AUDIO_BUFFER_BYTES = 8192;
constexpr int AUDIO_BUFFER_COUNT = 3;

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

extern const DWORD g_stateClearMask[AUDIO_STATE_MAX + 1];
extern const DWORD g_stateSetBits[AUDIO_STATE_MAX + 1];

// Messages to the audio manager window.
constexpr UINT WM_PLAY_DATA = 1254;
constexpr UINT WM_RECORD_DATA = 1255;
constexpr UINT WM_AUDIO_FORMAT = 1256;
