// SPDX-License-Identifier: GPL-3.0-or-later
// The instruments' input: the measurement page, each open tool window, any
// instrument to come is a buffer sink that joins a buffer source when it
// opens and leaves it when it closes. The source hands every sink each
// buffer on the user-interface thread, as floats in 16-bit steps whatever
// the resolution it came in, and says when it lost its input. Two sources
// there are: the audio manager window, for the side the views show (its
// captured buffers all, the views draw one in four; played ones as they are
// drawn), and the measured input of the "测量" tab, which follows that one
// or captures a device of the user's choice. Nobody forwards them.
#pragma once

#include "audio/AudioTypes.h"
#include "audio/SampleFormat.h"
#include "platform/core/CString.h"

#include <vector>

// One buffer as a source hands it out. Valid during the call only.
struct InputBuffer {
    // Interleaved stereo frames (left first) in 16-bit steps: full scale is
    // +-32768, a 24-bit sample is its value / 256, a float one its value
    // * 32768, so that each resolution is carried whole.
    const float* pFrames = nullptr;
    int nFrames = 0;
    int nRate = 0;                           // Hz
    int nSide = AUDIO_DIR_RECORD;            // AUDIO_DIR_RECORD or AUDIO_DIR_PLAY
    SampleFormat format = SampleFormat::S16; // the resolution it came in
    int nChannel = 0;                        // the channel measured (0 left, 1 right); the other is the reference
    // The audio manager's own capture buffer the frames came from, which
    // its capture positions know; null for every other buffer.
    const short* pCaptured = nullptr;
};

class CBufferSink {
  public:
    virtual ~CBufferSink() = default;
    // A buffer. The sink may leave, or make another join, from inside.
    virtual void OnInputBuffer(const InputBuffer& buffer) = 0;
    // The input is lost, for the reason `why` (the program's words, to show
    // as they stand): no buffers until it is back.
    virtual void OnInputLost(const CString& why) = 0;
};

class CBufferSource {
  public:
    virtual ~CBufferSource() = default;
    // Each sink gets every buffer from the one after it joins until it
    // leaves, in the order they joined. Not owned. Either may be called from
    // inside a sink's own handler: one that leaves then gets nothing more,
    // not even the rest of that hand-out; one that joins then gets the next
    // buffer. Adding one that is there already, or removing one that is not,
    // does nothing. User-interface thread only.
    virtual void AddBufferSink(CBufferSink* pSink) = 0;
    virtual void RemoveBufferSink(CBufferSink* pSink) = 0;
    // Why the input is lost now, or empty while it is not: a sink that
    // joins meanwhile hears of no loss, so it asks.
    virtual CString LostText() const = 0;
};

// What a source says while the sound server is away.
constexpr const char* kServerGoneText = "声音服务器已断开，正在重新连接…";

// The sinks of one source, in the order they joined, handed each buffer or
// loss; joining and leaving from inside a hand-out as CBufferSource says.
class CBufferSinkList {
  public:
    void Add(CBufferSink* pSink);
    void Remove(CBufferSink* pSink);
    // Sinks registered now.
    int Count() const;
    bool Empty() const { return Count() == 0; }
    void HandOut(const InputBuffer& buffer);
    void HandOutLoss(const CString& why);

  private:
    template <class Call> void Each(Call call);

    // A sink that leaves during a hand-out leaves a null here, swept out
    // when the outermost hand-out ends.
    std::vector<CBufferSink*> m_sinks;
    int m_nHandingOut = 0; // hand-outs under way, nested ones counted
};
