// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceHelpers.h"

#include "devices/DeviceOwner.h"

#include <cstring>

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
        // A device qualifies when it offers 16-bit stereo PCM. Its own channel
        // count does not matter: the sound server turns a mono microphone
        // into the stereo the program asks for.
        const DWORD stereo16 = WAVE_FORMAT_1S16 | WAVE_FORMAT_2S16 | WAVE_FORMAT_4S16 | WAVE_FORMAT_48S16;
        if (wFormatTag == WAVE_FORMAT_PCM && (caps.dwFormats & stereo16) != 0)
            return static_cast<int>(i);
    }
    return -1;
}

void InitBufferHeader(WAVEHDR& h, BYTE* pBuffer, int nIndex)
{
    std::memset(&h, 0, sizeof(h));
    h.lpData = reinterpret_cast<LPSTR>(pBuffer);
    h.dwBufferLength = AUDIO_BUFFER_BYTES;
    h.dwBytesRecorded = 0;
    h.dwUser = static_cast<DWORD_PTR>(nIndex);
    h.dwFlags = WHDR_DONE;
    h.dwLoops = 1;
}
