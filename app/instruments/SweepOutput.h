// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response window's playback stream: stays open from one
// measurement to the next, playing silence between sweeps, and plays a
// sweep (the same on both channels) from the first frame of the buffer after
// it was armed. Counting the frames it has handed to the stream, it says at
// which of them the sweep began, so that the window can tell the distance
// between the played and the captured frames. Start, Arm, Disarm and Close
// are the owner's thread's; the stream's device thread only fills, under a
// lock the two share for a few microseconds.
#pragma once

#include "analysis/LogSweep.h"
#include "audio/PlayStream.h"

#include <cstdint>
#include <memory>
#include <string>

class CSweepOutput {
  public:
    CSweepOutput() = default;
    ~CSweepOutput() { Close(); }
    CSweepOutput(const CSweepOutput&) = delete;
    CSweepOutput& operator=(const CSweepOutput&) = delete;

    // Opens the output called `device` (none: the default) at nRate Hz in
    // `format` with sweep armed from its very first frame. The waveOutOpen
    // result: MMSYSERR_NOERROR when it plays.
    MMRESULT Start(int nRate, std::shared_ptr<const LogSweep> sweep, const std::string& device = std::string(),
                   SampleFormat format = SampleFormat::S16);
    // Plays sweep from the next buffer on a stream that plays already.
    void Arm(std::shared_ptr<const LogSweep> sweep);
    // Silence from now on; the sweep's first frame among those handed to the
    // stream since it started, -1 when it had not begun (or none was armed).
    int64_t Disarm();
    // Stops and closes the stream; nothing when it is closed.
    void Close();
    // The stream plays at nRate Hz, on the device it was opened on: one
    // opened again after its sound server came back counts its frames from
    // another start, and one whose server is gone plays nothing.
    bool PlaysAt(int nRate, const std::string& device = std::string(), SampleFormat format = SampleFormat::S16) const
    {
        return m_pSignal != nullptr && m_stream.IsPlaying() && m_nRate == nRate && m_device == device &&
               m_format == format && m_stream.Reopens() == 0 && !m_stream.IsServerGone();
    }
    // The open stream's sound server went away; it plays again by itself
    // when the server is back.
    bool ServerGone() const { return m_stream.IsServerGone(); }
    // Frames handed to the stream since it started; 0 when closed.
    uint64_t FramesHanded() const;

  private:
    struct Signal;
    CPlayStream m_stream;
    std::shared_ptr<Signal> m_pSignal; // shared with the device's thread
    int m_nRate = 0;                   // Hz of the open stream; 0: closed
    std::string m_device;              // its output; empty: the default
    SampleFormat m_format = SampleFormat::S16;
};
