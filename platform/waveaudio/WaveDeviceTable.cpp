// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waveaudio/WaveDeviceTable.h"

#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/WaveDevice.h"

#include <map>
#include <mutex>

namespace {

// Maps numeric handles to shared device pointers under one mutex. A lookup returns its own
// reference, so a device removed by another thread meanwhile stays valid for the caller. Handles
// are only compared as numbers and never dereferenced, so a null or stale one simply finds
// nothing.
std::mutex g_tableMutex;
std::map<uintptr_t, std::shared_ptr<WaveDevice>> g_devices;
uintptr_t g_nextHandle = 0x100;

} // namespace

namespace WaveDeviceTable {

uintptr_t Add(const std::shared_ptr<WaveDevice>& pDevice)
{
    std::lock_guard<std::mutex> lk(g_tableMutex);
    pDevice->handle = g_nextHandle;
    // Handles run 0x100, 0x110, 0x120 and so on; a closed device's number is not given out again.
    g_nextHandle += 0x10;
    g_devices[pDevice->handle] = pDevice;
    return pDevice->handle;
}

std::shared_ptr<WaveDevice> Find(const void* hDevice, bool bInput)
{
    std::shared_ptr<WaveDevice> d = FindAny(hDevice);
    return d && d->input == bInput ? d : nullptr;
}

std::shared_ptr<WaveDevice> FindAny(const void* hDevice)
{
    std::lock_guard<std::mutex> lk(g_tableMutex);
    auto it = g_devices.find(reinterpret_cast<uintptr_t>(hDevice));
    return it == g_devices.end() ? nullptr : it->second;
}

void Remove(uintptr_t handle)
{
    std::lock_guard<std::mutex> lk(g_tableMutex);
    // Erasing an absent handle does nothing, so a repeated removal is harmless.
    g_devices.erase(handle);
}

} // namespace WaveDeviceTable

int WaveQueuedBuffers(const void* hDevice)
{
    std::shared_ptr<WaveDevice> d = WaveDeviceTable::FindAny(hDevice);
    if (!d)
        return -1;
    // The table's lock is already released here, so the two mutexes are never held together. The
    // count includes the front buffer while it is partly filled or played.
    std::lock_guard<std::mutex> lk(d->mu);
    return static_cast<int>(d->queue.size());
}
