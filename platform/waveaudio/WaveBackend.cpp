// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/WaveBackend.h"

#include "platform/waveaudio/pulse/PulseBackend.h"

#include <atomic>
#include <mutex>

namespace {

// Keeps the process-wide choice of sound back end and the two names shown to the sound server. The
// back end is a bare pointer that is not owned here, so it must outlive its use; the names have a
// mutex of their own and are handed out as copies.
std::atomic<IWaveBackend*> g_pBackend{nullptr};

std::mutex g_clientMutex;
std::string g_clientName = "SoundLab";
std::string g_clientIcon;

} // namespace

void SetWaveBackend(IWaveBackend* pBackend)
{
    g_pBackend.store(pBackend);
}

IWaveBackend* GetWaveBackend()
{
    return g_pBackend.load();
}

IWaveBackend& ActiveWaveBackend()
{
    // Loaded once into a local, so the null test and the dereference see the same pointer even if
    // another thread switches back ends in between.
    IWaveBackend* p = g_pBackend.load();
    return p != nullptr ? *p : PulseBackend();
}

void SetWaveClientName(const char* pszName, const char* pszIconName)
{
    std::lock_guard<std::mutex> lk(g_clientMutex);
    g_clientName = pszName != nullptr && *pszName != 0 ? pszName : "SoundLab";
    g_clientIcon = pszIconName != nullptr ? pszIconName : "";
}

std::string WaveClientName()
{
    std::lock_guard<std::mutex> lk(g_clientMutex);
    return g_clientName;
}

std::string WaveClientIconName()
{
    std::lock_guard<std::mutex> lk(g_clientMutex);
    return g_clientIcon;
}
