// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/input/MeasuredInput.h"

#include "audio/SoundDevices.h"
#include "platform/core/Messages.h"

#include <chrono>
#include <utility>

namespace {

// What the sinks hear between one input and the next.
constexpr const char* kSwitchingText = "输入已切换，等待声音…";

// A steady clock, so that setting the system time cannot make a live stream look silent. Only
// differences between two readings mean anything.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Joins the main window at once because a default InputChoice has no device and so follows it.
// m_pSelf holds a pointer to this without owning it; it exists so that weak references expire with
// the object.
CMeasuredInput::CMeasuredInput(CBufferSource* pMain, std::function<void(const CString&)> notice)
    : m_pMain(pMain), m_notice(std::move(notice)), m_pSelf(std::make_shared<CMeasuredInput*>(this))
{
    if (m_pMain != nullptr) {
        m_pMain->AddBufferSink(this);
        m_bJoined = true;
    }
}

void CMeasuredInput::Watch(bool bOn)
{
    // A non-zero device listener id doubles as the mark that watching is on, so a repeated call
    // changes nothing.
    if (bOn == (m_nDeviceListener != 0))
        return;
    if (!bOn) {
        m_timer.Stop();
        RemoveWaveDeviceListener(m_nDeviceListener);
        RemoveWaveLossListener(m_nLossListener);
        m_nDeviceListener = m_nLossListener = 0;
        return;
    }
    // The listeners hold only a weak reference, and it is locked inside the posted call: the
    // object may be destroyed between the post and its run.
    std::weak_ptr<CMeasuredInput*> self = m_pSelf;
    const auto recheck = [self] {
        PostToUiThread([self] {
            if (auto p = self.lock())
                (*p)->Recheck();
        });
    };
    m_nDeviceListener = AddWaveDeviceListener(recheck);
    m_nLossListener = AddWaveLossListener(recheck);
    // Looks every 500 ms. After 1000 ms of silence Recheck only asks whether the device is still
    // listed; it restarts the stream after 2000 ms.
    m_timer.Start(kCheckMs, [this] {
        // Closed: is the device back? Open but silent for a second: is it
        // still there?
        if (!m_stream.IsOpen() || NowMs() - m_nLastBufferMs > 1000)
            Recheck();
    });
}

CMeasuredInput::~CMeasuredInput()
{
    // The timer and listeners go first, then m_pSelf, so that calls already posted find nothing.
    // Only then are the stream and the main window's source let go.
    Watch(false);
    m_pSelf.reset();
    m_stream.Stop();
    if (m_bJoined)
        m_pMain->RemoveBufferSink(this);
}

CString CMeasuredInput::UnpluggedText(const std::string& name, const std::string& description)
{
    return CString(kUnpluggedText) + (description.empty() ? name : description).c_str();
}

void CMeasuredInput::Choose(const InputChoice& choice)
{
    // The same again (the dialog answered without a change): what is
    // measured goes on, a sweep under way too.
    if (m_bChosen && choice == m_choice)
        return;
    // Lets the first Choose through even when it equals the default choice.
    m_bChosen = true;
    m_stream.Stop();
    // Remembered before the text is cleared, since it decides whether the notice must be taken
    // back. The clearing lets Lose report the same reason again for the new choice.
    const bool bWasLost = !m_strLost.IsEmpty();
    m_strLost.Empty();
    m_strDescription.clear();
    m_nDeviceBuffers = 0;
    m_choice = choice;
    // What the instruments hold is of the input before.
    m_sinks.HandOutLoss(CString(kSwitchingText));
    // The device lists and the server are watched while a device is chosen.
    Watch(!m_choice.FollowsMainWindow());
    if (m_choice.FollowsMainWindow()) {
        if (!m_bJoined && m_pMain != nullptr) {
            m_pMain->AddBufferSink(this);
            m_bJoined = true;
        }
        if (bWasLost && m_notice)
            m_notice(CString());
        return;
    }
    // Leaves the main window before opening the device, so the sinks get buffers from one input.
    if (m_bJoined) {
        m_pMain->RemoveBufferSink(this);
        m_bJoined = false;
    }
    Open();
    // Open reports its own failure through Lose, so the empty notice goes out only when no loss
    // was set.
    if (m_strLost.IsEmpty() && bWasLost && m_notice)
        m_notice(CString());
}

void CMeasuredInput::AddBufferSink(CBufferSink* pSink)
{
    m_sinks.Add(pSink);
}

void CMeasuredInput::RemoveBufferSink(CBufferSink* pSink)
{
    m_sinks.Remove(pSink);
}

CString CMeasuredInput::LostText() const
{
    if (m_choice.FollowsMainWindow())
        return m_pMain != nullptr ? m_pMain->LostText() : CString();
    return m_strLost;
}

void CMeasuredInput::OnInputBuffer(const InputBuffer& buffer)
{
    if (!m_choice.FollowsMainWindow())
        return;
    // Works on a copy because the buffer is const; the channel the user chose replaces the one it
    // came with.
    InputBuffer b = buffer;
    b.nChannel = m_choice.channel;
    m_sinks.HandOut(b);
}

void CMeasuredInput::OnInputLost(const CString& why)
{
    if (m_choice.FollowsMainWindow())
        m_sinks.HandOutLoss(why);
}

void CMeasuredInput::Open()
{
    const std::vector<WaveDeviceDetails> devices = SoundDevices::List(true);
    if (devices.empty()) {
        Lose(CString(kServerGoneText));
        return;
    }
    // Start takes the position in the list, while the choice keeps the name, so the position is
    // looked up anew at each opening.
    UINT nDevice = 0;
    while (nDevice < devices.size() && devices[nDevice].name != m_choice.device)
        ++nDevice;
    if (nDevice == devices.size()) {
        Lose(UnpluggedText(m_choice.device, m_strDescription));
        return;
    }
    const WaveDeviceDetails& d = devices[nDevice];
    m_strDescription = d.description;
    const CString device = (d.description.empty() ? d.name : d.description).c_str();
    if (!SoundDevices::Takes(d, m_choice.format, static_cast<DWORD>(m_choice.rate))) {
        CString text;
        text.Format("%s%s（%d Hz，%s）", kRefusedText, device.GetString(), m_choice.rate,
                    SampleFormatLabel(m_choice.format));
        Lose(text);
        return;
    }
    // Set before the start, so that a new stream has the full silence limit to bring its first
    // buffer. With the old time left in place, the next check could restart it at once.
    m_nLastBufferMs = NowMs();
    const MMRESULT r = m_stream.Start(nDevice, m_choice.rate, m_choice.format,
                                      [this](const float* pFrames, int nFrames) { OnDeviceFrames(pFrames, nFrames); });
    if (r != MMSYSERR_NOERROR) {
        CString text;
        text.Format("%s%s（错误 %u）", kRefusedText, device.GetString(), static_cast<unsigned>(r));
        Lose(text);
    }
}

void CMeasuredInput::Recheck()
{
    if (m_choice.FollowsMainWindow())
        return;
    // Also the retry path: while the stream is closed, each timer tick comes here and tries Open
    // again.
    if (!m_stream.IsOpen()) {
        Open();
        return;
    }
    const std::vector<WaveDeviceDetails> devices = SoundDevices::List(true);
    for (const WaveDeviceDetails& d : devices) {
        if (d.name != m_choice.device)
            continue;
        // Listed, yet silent for long: its stream died under it (a card
        // pulled out and plugged in again between two looks) and a new one
        // takes its place.
        if (NowMs() - m_nLastBufferMs > kDeadMs) {
            m_stream.Stop();
            Open();
        }
        return;
    }
    // Pulled out, or the server went with it: the stream is gone either way.
    m_stream.Stop();
    Lose(devices.empty() ? CString(kServerGoneText) : UnpluggedText(m_choice.device, m_strDescription));
}

void CMeasuredInput::Lose(const CString& why)
{
    // Retries fail with the same text every half second; this keeps the sinks and the tab from
    // hearing it each time.
    if (why == m_strLost)
        return;
    m_strLost = why;
    m_sinks.HandOutLoss(why);
    if (m_notice)
        m_notice(why);
}

void CMeasuredInput::OnDeviceFrames(const float* pFrames, int nFrames)
{
    ++m_nDeviceBuffers;
    m_nLastBufferMs = NowMs();
    // A loss ends with the first buffer, not with a successful start. The sinks get no separate
    // message, only the buffer below.
    if (!m_strLost.IsEmpty()) {
        m_strLost.Empty();
        if (m_notice)
            m_notice(CString());
    }
    InputBuffer b;
    b.pFrames = pFrames;
    b.nFrames = nFrames;
    b.nRate = m_choice.rate;
    b.nSide = AUDIO_DIR_RECORD;
    b.format = m_choice.format;
    b.nChannel = m_choice.channel;
    m_sinks.HandOut(b);
}
