// SPDX-License-Identifier: GPL-3.0-or-later
// The waveform-audio services: capture (waveIn*), playback (waveOut*), the
// format and buffer records and the output volume word.
//
// Each open device has a worker thread of its own. It moves the queued buffers
// through the sound back end and calls the device's callback there (WIM_DATA,
// WOM_DONE, the open and close messages). A reset hands back every queued
// buffer as done, a capture buffer with the bytes recorded so far. A reset or
// close called from inside the device's own callback does not wait for itself;
// called on the user-interface thread, the wait keeps handling sent messages.
//
// The back end is PulseAudio by default (capture from the server's default
// source, playback to its default sink); tests select the in-process loopback
// sound card with SetWaveBackend.
#pragma once

#include "platform/core/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

typedef UINT MMRESULT;

struct HWAVEIN__;
typedef HWAVEIN__* HWAVEIN;
typedef HWAVEIN* LPHWAVEIN;
struct HWAVEOUT__;
typedef HWAVEOUT__* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;

#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "format record is 18 bytes");
typedef WAVEFORMATEX* LPWAVEFORMATEX;

// The buffer header. The services accept sizeof(WAVEHDR) or the 32 bytes of the
// platform the program was written for as its record size.
struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
typedef WAVEHDR* LPWAVEHDR;
constexpr UINT WAVEHDR_PLATFORM_SIZE = 32;

struct WAVEINCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
};
static_assert(sizeof(WAVEINCAPSA) == 48, "capability record is 48 bytes");
typedef WAVEINCAPSA* LPWAVEINCAPSA;

struct WAVEOUTCAPSA {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[32];
    DWORD dwFormats;
    WORD wChannels;
    WORD wReserved1;
    DWORD dwSupport;
};
static_assert(sizeof(WAVEOUTCAPSA) == 52, "output capability record is 52 bytes");
typedef WAVEOUTCAPSA* LPWAVEOUTCAPSA;

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
// The sample kinds of an extensible format record.
inline constexpr GUID KSDATAFORMAT_SUBTYPE_PCM = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
inline constexpr GUID KSDATAFORMAT_SUBTYPE_IEEE_FLOAT = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
constexpr DWORD SPEAKER_FRONT_LEFT = 0x1;
constexpr DWORD SPEAKER_FRONT_RIGHT = 0x2;

// The format record for samples the plain record cannot name (24-bit PCM in
// three bytes, 32-bit float): Format.wFormatTag is WAVE_FORMAT_EXTENSIBLE,
// Format.cbSize 22, and SubFormat says PCM or float.
#pragma pack(push, 1)
struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40, "extensible format record is 40 bytes");
constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;
// This program's own open flag: the stream stays on the device it opened on,
// never moved to another one (the sound server's default) when that device
// goes away; it is then lost, as when the server goes away, but told to the
// device listeners (AddWaveDeviceListener), not the loss listeners: a card
// pulled out is no server gone. For a device the user chose by name.
// Without it a stream may follow the server's choice.
constexpr DWORD WAVE_OPEN_PINNED = 0x00100000;

constexpr DWORD WHDR_DONE = 0x00000001;
constexpr DWORD WHDR_PREPARED = 0x00000002;
constexpr DWORD WHDR_INQUEUE = 0x00000010;

// Standard formats of the capability record (the 16-bit ones).
constexpr DWORD WAVE_FORMAT_1M16 = 0x00000004;
constexpr DWORD WAVE_FORMAT_1S16 = 0x00000008;
constexpr DWORD WAVE_FORMAT_2M16 = 0x00000040;
constexpr DWORD WAVE_FORMAT_2S16 = 0x00000080;
constexpr DWORD WAVE_FORMAT_4M16 = 0x00000400;
constexpr DWORD WAVE_FORMAT_4S16 = 0x00000800;
constexpr DWORD WAVE_FORMAT_48M16 = 0x00004000;
constexpr DWORD WAVE_FORMAT_48S16 = 0x00008000;

// What an output device's capability record says it supports.
constexpr DWORD WAVECAPS_VOLUME = 0x0004;
constexpr DWORD WAVECAPS_LRVOLUME = 0x0008;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr UINT MM_WOM_OPEN = 0x3BB;
constexpr UINT MM_WOM_CLOSE = 0x3BC;
constexpr UINT MM_WOM_DONE = 0x3BD;
constexpr UINT MM_WIM_OPEN = 0x3BE;
constexpr UINT MM_WIM_CLOSE = 0x3BF;
constexpr UINT MM_WIM_DATA = 0x3C0;
constexpr UINT WOM_OPEN = MM_WOM_OPEN;
constexpr UINT WOM_CLOSE = MM_WOM_CLOSE;
constexpr UINT WOM_DONE = MM_WOM_DONE;
constexpr UINT WIM_OPEN = MM_WIM_OPEN;
constexpr UINT WIM_CLOSE = MM_WIM_CLOSE;
constexpr UINT WIM_DATA = MM_WIM_DATA;

typedef void (*WAVEINPROC)(HWAVEIN hwi, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);
typedef void (*WAVEOUTPROC)(HWAVEOUT hwo, UINT uMsg, DWORD_PTR dwInstance, DWORD_PTR dwParam1, DWORD_PTR dwParam2);

UINT waveInGetNumDevs();
MMRESULT waveInGetDevCapsA(UINT_PTR uDeviceID, LPWAVEINCAPSA pwic, UINT cbwic);
MMRESULT waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                    DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveInStart(HWAVEIN hwi);
MMRESULT waveInStop(HWAVEIN hwi);
MMRESULT waveInReset(HWAVEIN hwi);
MMRESULT waveInClose(HWAVEIN hwi);

UINT waveOutGetNumDevs();
MMRESULT waveOutGetDevCapsA(UINT_PTR uDeviceID, LPWAVEOUTCAPSA pwoc, UINT cbwoc);
MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh);
MMRESULT waveOutPause(HWAVEOUT hwo);
MMRESULT waveOutRestart(HWAVEOUT hwo);
MMRESULT waveOutReset(HWAVEOUT hwo);
MMRESULT waveOutClose(HWAVEOUT hwo);
// The volume word of output device 0 (a null handle) or of an open device:
// left channel in the low 16 bits, right in the high 16 bits, 0xFFFF loudest.
MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* pdwVolume);
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);

// The sound server can go away under an open device (a restart, a crash).
// The device then counts as stopped: waveInStop, waveInReset and waveOutReset
// succeed without it, waveIn*/waveOut*Close closes it, and playback buffers
// keep coming back at the pace they would play, without sound. Listeners
// hear of each device so lost, once, on that device's worker thread; they
// must not wait there for anything. Returns an id for RemoveWaveLossListener,
// which returns only when no call of that listener is under way.
int AddWaveLossListener(std::function<void()> fn);
// How the sound server names this program's streams in the desktop's sound
// settings: the program's name and the name of its icon in the desktop's icon
// theme. Takes effect for connections made from now on; call it at start.
void SetWaveClientName(const char* pszName, const char* pszIconName);
void RemoveWaveLossListener(int id);

// What the capability records cannot hold, for choosing a device by name
// (this program's own addition to the services). The samples a device takes,
// as bits of WaveDeviceDetails::sampleKinds.
constexpr DWORD WAVE_SAMPLES_S16 = 0x1; // 16-bit PCM
constexpr DWORD WAVE_SAMPLES_S24 = 0x2; // 24-bit PCM in three bytes (extensible record)
constexpr DWORD WAVE_SAMPLES_F32 = 0x4; // 32-bit float, full scale +-1.0
struct WaveDeviceDetails {
    std::string name;         // the sound server's own name for it, unique and stable
    std::string description;  // what the desktop shows the user, whole
    WORD channels = 0;        // the device's own channel count
    DWORD nativeRate = 0;     // the rate the device itself runs at (0: unknown)
    DWORD nativeSamples = 0;  // its own sample kind (one WAVE_SAMPLES_ bit, 0: unknown)
    DWORD sampleKinds = 0;    // the kinds a stream on it may take
    std::vector<DWORD> rates; // the standard rates a stream on it may take, rising
};
// Device uDeviceID of the present list (0 is the default, as for the caps).
// MMSYSERR_BADDEVICEID beyond the list, MMSYSERR_NODRIVER with no server.
MMRESULT waveInGetDeviceDetails(UINT uDeviceID, WaveDeviceDetails* pDetails);
MMRESULT waveOutGetDeviceDetails(UINT uDeviceID, WaveDeviceDetails* pDetails);
// Listeners hear when the lists of devices may have changed (a card plugged
// in or pulled out, the server gone or back, another default), on a thread
// of the services; they must not wait there, nor call back into the
// services: they note it and look at the lists later. Returns an id for
// RemoveWaveDeviceListener, which returns only when no call of that listener
// is under way.
int AddWaveDeviceListener(std::function<void()> fn);
void RemoveWaveDeviceListener(int id);
