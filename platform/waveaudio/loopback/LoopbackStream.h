// SPDX-License-Identifier: GPL-3.0-or-later
// One open stream on the loopback card, made by LoopbackBackend. A playback
// stream puts what it is given into its device's cable while a capture wired
// to it runs (which then sets the pace), else plays it into the air at its
// own pace; a capture stream takes from the cable of the output its device
// is wired to, at its own pace, and silence where there is nothing. Both run
// on the card's clock. The stream dies for good when its device is unplugged,
// and is lost while the server is gone. Internal to the loopback card.
#pragma once

#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/loopback/LoopbackState.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class LoopbackStream : public IWaveStream {
  public:
    // Made with the card's lock held; counts itself among the open streams.
    // cable names the output whose cable the stream plays into or hears
    // ("" for a capture device wired to nothing).
    LoopbackStream(bool input, const WaveStreamFormat& format, std::string device, std::string cable);
    ~LoopbackStream() override;

    int Read(void* buf, int bytes) override;
    int Write(const void* buf, int bytes) override;
    bool Start() override;
    bool Stop() override;
    bool Reset() override;
    bool Lost() override;
    void Interrupt() override;

  private:
    using Clock = std::chrono::steady_clock;
    // Paces a stream: each chunk may complete only when its share of time has passed.
    struct Pacer {
        Clock::time_point next{};
        bool started = false;
        Clock::time_point Due(int bytes, double bytesPerSec, double speed);
    };

    // Lock held: the server is gone or the device was unplugged since the open.
    bool Dead() const;
    // Lock held: the cable heard or played into, null for none.
    LoopbackCable* Cable();
    // Waits until `bytes` of this stream have passed on the card's clock,
    // which may change speed or stop (speed 0) meanwhile: what is left of the
    // chunk then takes as long as the new clock says. False as soon as
    // stop() holds.
    template <class Until> bool PaceChunk(std::unique_lock<std::mutex>& lk, int bytes, Until stop);
    // Lock held: fills out with `bytes` bytes from the cable.
    void Fill(char* out, size_t bytes);
    // Lock held: takes bytes into the stream's whole frames; into the cable
    // when toCable, else into the air.
    void Play(const char* in, size_t bytes, bool toCable);

    LoopbackState& m_card;
    const bool m_input;
    const WaveStreamFormat m_format;
    const std::string m_device;
    const std::string m_cable;
    const uint64_t m_unplugsAtOpen;
    const double m_bytesPerSec;
    bool m_running = false;
    bool m_interrupted = false;
    Pacer m_pacer;
    // Bytes of a frame not yet whole (playback), or of frames taken from the
    // cable and not yet handed out (capture), so that chunks that cut frames
    // lose nothing.
    std::vector<char> m_pending;
};
