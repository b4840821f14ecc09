// SPDX-License-Identifier: GPL-3.0-or-later
// The one input every instrument measures from: the "测量" tab and each open
// tool window join it as buffer sinks. It follows the side the main window's
// views show (the audio manager window's buffers, handed on), or captures a
// device the user chose, at the rate and resolution chosen, in one stream of
// its own however many instruments listen. Every buffer it hands out says
// which channel is measured.
//
// A chosen device that is missing, or is pulled out, is said once, in the
// program's words ("输入设备已断开：" and its description), to the sinks as a
// loss and to the tab through its notice; nothing falls back to another
// device, and capture starts again by itself when the device is back. A lost
// sound server is said the same way. User-interface thread only.
#pragma once

#include "app/input/InputChoice.h"
#include "audio/CaptureStream.h"
#include "platform/core/UiTimer.h"
#include "views/BufferSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMeasuredInput : public CBufferSource, private CBufferSink {
  public:
    static constexpr const char* kUnpluggedText = "输入设备已断开：";
    static constexpr const char* kRefusedText = "输入设备无法以所选格式打开：";

    // pMain: the source of the shown side (not owned; it outlives this), or
    // null for none. notice: told each change of what is wrong, the text to
    // show, or an empty one once buffers come again.
    explicit CMeasuredInput(CBufferSource* pMain, std::function<void(const CString&)> notice = {});
    ~CMeasuredInput() override;
    CMeasuredInput(const CMeasuredInput&) = delete;
    CMeasuredInput& operator=(const CMeasuredInput&) = delete;

    // Measures from now on what choice says: the sinks hear a loss, and then
    // the new input's buffers. The choice measured already changes nothing.
    void Choose(const InputChoice& choice);
    const InputChoice& Choice() const { return m_choice; }

    void AddBufferSink(CBufferSink* pSink) override;
    void RemoveBufferSink(CBufferSink* pSink) override;
    CString LostText() const override;

    // Sinks registered now, for tests.
    int BufferSinkCount() const { return m_sinks.Count(); }
    // A chosen device is being captured now.
    bool Capturing() const { return m_stream.IsOpen(); }
    // Buffers of a chosen device handed out since it was chosen, for tests.
    uint64_t DeviceBuffers() const { return m_nDeviceBuffers; }

    // "输入设备已断开：" and what the user knows the device by: its
    // description while the server lists it, else its name.
    static CString UnpluggedText(const std::string& name, const std::string& description);

  private:
    void OnInputBuffer(const InputBuffer& buffer) override;
    void OnInputLost(const CString& why) override;

    // Opens the chosen device when it is listed and closed; closes it and
    // says so when it is open and gone. Nothing while following.
    void Recheck();
    // Listens to the device lists and the server, and looks again now and
    // then, or stops.
    void Watch(bool bOn);
    void Open();
    // The input is lost for `why`: the sinks and the tab hear it once.
    void Lose(const CString& why);
    void OnDeviceFrames(const float* pFrames, int nFrames);

    CBufferSource* const m_pMain;
    std::function<void(const CString&)> m_notice;
    InputChoice m_choice;
    bool m_bJoined = false; // a sink of the main window's
    bool m_bChosen = false; // Choose was called
    CBufferSinkList m_sinks;
    CCaptureStream m_stream;
    CString m_strLost;            // why the chosen device is lost now, or empty
    std::string m_strDescription; // of the chosen device, as last listed
    uint64_t m_nDeviceBuffers = 0;
    int64_t m_nLastBufferMs = 0;
    // Device and server notices come on the server's threads; they reach
    // this on the user-interface thread while it lives.
    std::shared_ptr<CMeasuredInput*> m_pSelf;
    int m_nDeviceListener = 0;
    int m_nLossListener = 0;
    CUiTimer m_timer; // looks again now and then, for a notice missed
    static constexpr int kCheckMs = 500;
    // An open stream that brought nothing for this long is dead, in ms.
    static constexpr int64_t kDeadMs = 2000;
};
