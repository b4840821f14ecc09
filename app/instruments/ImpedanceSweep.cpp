// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ImpedanceSweep.h"

#include "audio/AudioManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The recording may be complete this much later than the signal lasts.
constexpr double kGraceSeconds = 2.0;

} // namespace

double CImpedanceSweep::GiveUpSeconds()
{
    const LogSweep::Settings s;
    return s.leadSeconds + s.sweepSeconds + s.tailSeconds + SweepResponse::kMaxLatencySeconds + kGraceSeconds;
}

void CImpedanceSweep::Start(double dLevel, const std::string& device, SampleFormat format)
{
    if (m_state == State::Sweeping) {
        // A sweep broken off is silenced; its sound on the way must pass.
        m_output.Disarm();
        m_nSettleFrames = -1;
    }
    m_worker.Stop();
    m_source.clear();
    m_dut.clear();
    m_dLevel = dLevel;
    m_strOutput = device;
    m_format = device.empty() ? SampleFormat::S16 : format;
    m_state = State::Waiting;
    m_worker.Await(++m_nJob, std::chrono::steady_clock::now() +
                                 std::chrono::milliseconds(static_cast<long>(GiveUpSeconds() * 1000)));
}

CString CImpedanceSweep::OnBuffer(const InputBuffer& buffer)
{
    if (buffer.pFrames == nullptr || buffer.nFrames < 1 || buffer.nRate <= 0)
        return CString();
    if (m_state == State::Waiting) {
        if (buffer.nSide != AUDIO_DIR_RECORD)
            return GiveUp("视图显示的是播放端，没有录音可测：请切换到录音端后再按“测量”。");
        if (m_nSettleFrames < 0)
            m_nSettleFrames = static_cast<int64_t>(std::ceil(SweepResponse::kMaxLatencySeconds * buffer.nRate));
        if (m_nSettleFrames > 0) {
            m_nSettleFrames = std::max<int64_t>(0, m_nSettleFrames - buffer.nFrames);
            return CString();
        }
        // The recording starts with the next buffer: this one came before
        // the sweep was played.
        const CString why = StartSweep(buffer.nRate);
        if (!why.IsEmpty())
            return GiveUp(why);
        m_state = State::Sweeping;
        return CString();
    }
    if (m_state == State::Sweeping)
        return Record(buffer);
    return CString();
}

CString CImpedanceSweep::StartSweep(int nRate)
{
    LogSweep::Settings settings;
    settings.sampleRate = nRate;
    settings.levelDbfs = m_dLevel;
    settings.fromHz = kFromHz;
    settings.toHz = std::min(kToHz, LogSweep::kMaxFraction * nRate);
    m_pSweep = std::make_shared<const LogSweep>(settings);
    m_nRate = nRate;
    m_nWanted = m_pSweep->Samples().size() +
                static_cast<size_t>(std::ceil(SweepResponse::kMaxLatencySeconds * static_cast<double>(nRate)));
    m_source.clear();
    m_dut.clear();
    m_source.reserve(m_nWanted);
    m_dut.reserve(m_nWanted);
    m_bPlaced = false;
    if (m_output.PlaysAt(nRate, m_strOutput, m_format)) {
        m_output.Arm(m_pSweep);
        return CString();
    }
    if (m_output.ServerGone())
        return "声音服务器已断开，扫频信号无法播放：等它回来后再按“测量”。";
    m_output.Close();
    const MMRESULT r = m_output.Start(nRate, m_pSweep, m_strOutput, m_format);
    if (r == MMSYSERR_BADDEVICEID && !m_strOutput.empty())
        return CString("输出设备已断开：") + m_strOutput.c_str() + "，扫频信号没有播放。";
    if (r != MMSYSERR_NOERROR)
        return "无法打开播放设备，扫频信号没有播放。";
    return CString();
}

CString CImpedanceSweep::Record(const InputBuffer& buffer)
{
    if (buffer.nSide != AUDIO_DIR_RECORD || buffer.nRate != m_nRate)
        return GiveUp("录音端或采样率在扫频时改变了，测量已放弃。");
    // The buffers of a recording follow on from one another: one missed
    // would cut a piece out of the sweep.
    unsigned nStart = 0;
    uint64_t nIndex = 0;
    const bool bPlaced = buffer.pCaptured != nullptr && g_pAudioManager != nullptr &&
                         g_pAudioManager->CapturePosition(buffer.pCaptured, &nStart, &nIndex);
    if (!m_source.empty() && m_bPlaced && (!bPlaced || nStart != m_nCaptureStart || nIndex != m_nNextIndex))
        return GiveUp("录音中断了（有缓冲区丢失），测量已放弃：请再按“测量”。");
    if (m_source.empty()) {
        m_bPlaced = bPlaced;
        m_nCaptureStart = nStart;
    }
    m_nNextIndex = nIndex + 1;
    // The left input reads the source's side of the resistor, the right the
    // device: fixed by the wiring, whatever channel the tab measures.
    for (int i = 0; i < buffer.nFrames && m_source.size() < m_nWanted; ++i) {
        m_source.push_back(buffer.pFrames[2 * i] / 32768.0f);
        m_dut.push_back(buffer.pFrames[2 * i + 1] / 32768.0f);
    }
    if (m_source.size() < m_nWanted)
        return CString();
    // An output that stopped on the way (pulled out, its server gone) left
    // silence in the recording where the sweep should be.
    if (!m_output.PlaysAt(m_nRate, m_strOutput, m_format))
        return GiveUp("播放在扫频时中断了（输出设备或声音服务器断开），测量已放弃。");
    m_output.Disarm();
    CSweepWorker::Recording r;
    r.left = std::move(m_dut);
    r.right = std::move(m_source);
    r.sweep = m_pSweep;
    r.reference = SweepResponse::Reference::Right;
    // A job no longer there timed out: its outcome says so.
    m_state = m_worker.Deliver(std::move(r)) ? State::Analysing : State::Idle;
    return CString();
}

CString CImpedanceSweep::GiveUp(const CString& why)
{
    Stop();
    return why;
}

void CImpedanceSweep::Stop()
{
    if (m_state == State::Sweeping)
        m_nSettleFrames = -1;
    m_output.Close();
    m_worker.Stop();
    m_source.clear();
    m_dut.clear();
    m_state = State::Idle;
}

std::optional<CSweepWorker::Outcome> CImpedanceSweep::Finish(unsigned nJob)
{
    std::optional<CSweepWorker::Outcome> outcome = m_worker.Finish(nJob);
    if (outcome)
        m_state = State::Idle;
    return outcome;
}
