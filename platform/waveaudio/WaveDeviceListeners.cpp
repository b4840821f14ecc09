// SPDX-License-Identifier: GPL-3.0-or-later
// Who hears that the device lists may have changed (AddWaveDeviceListener in
// WaveAudio.h). The active back end watches the server's lists while anyone
// listens; it is asked to start and stop outside the listeners' lock, since
// its own threads take that lock to tell the listeners.
#include "platform/waveaudio/WaveAudio.h"
#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/WaveLossListeners.h"

#include <map>
#include <mutex>

namespace {

// Called under the lock, so that removing a listener waits for a call under
// way.
std::mutex g_mutex;
std::map<int, std::function<void()>> g_listeners;
int g_nextId = 1;

// Serialises the back end's start and stop of its watch; taken without
// g_mutex.
std::mutex g_watchMutex;
IWaveBackend* g_pWatching = nullptr;

void TellListeners()
{
    std::lock_guard<std::mutex> lk(g_mutex);
    for (auto& [id, fn] : g_listeners)
        fn();
}

void UpdateWatch()
{
    std::lock_guard<std::mutex> watch(g_watchMutex);
    bool wanted;
    {
        std::lock_guard<std::mutex> lk(g_mutex);
        wanted = !g_listeners.empty();
    }
    IWaveBackend* pActive = &ActiveWaveBackend();
    if (g_pWatching != nullptr && (!wanted || g_pWatching != pActive)) {
        g_pWatching->WatchDevices(nullptr);
        g_pWatching = nullptr;
    }
    if (wanted && g_pWatching == nullptr) {
        pActive->WatchDevices(TellListeners);
        g_pWatching = pActive;
    }
}

} // namespace

void TellWaveDeviceListeners()
{
    TellListeners();
}

int AddWaveDeviceListener(std::function<void()> fn)
{
    int id;
    {
        std::lock_guard<std::mutex> lk(g_mutex);
        id = g_nextId++;
        g_listeners[id] = std::move(fn);
    }
    UpdateWatch();
    return id;
}

void RemoveWaveDeviceListener(int id)
{
    {
        std::lock_guard<std::mutex> lk(g_mutex);
        g_listeners.erase(id);
    }
    UpdateWatch();
}
