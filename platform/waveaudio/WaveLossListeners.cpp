// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/WaveLossListeners.h"

#include "platform/waveaudio/WaveAudio.h"

#include <map>
#include <mutex>

namespace {

// Called under the lock, so that removing a listener waits for a call under
// way.
std::mutex g_lossMutex;
std::map<int, std::function<void()>> g_lossListeners;
int g_nextLossListener = 1;

} // namespace

void TellWaveDeviceLost()
{
    std::lock_guard<std::mutex> lk(g_lossMutex);
    for (auto& [id, fn] : g_lossListeners)
        fn();
}

int AddWaveLossListener(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lk(g_lossMutex);
    const int id = g_nextLossListener++;
    g_lossListeners[id] = std::move(fn);
    return id;
}

void RemoveWaveLossListener(int id)
{
    std::lock_guard<std::mutex> lk(g_lossMutex);
    g_lossListeners.erase(id);
}
