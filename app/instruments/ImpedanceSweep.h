// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance window's measurement: plays a LogSweep from 10 Hz to 20 kHz
// (as far as the rate carries) on the chosen output through a stream of its
// own (CSweepOutput, which plays silence between sweeps), takes the captured
// frames that follow on from one another until the sweep and its longest
// latency are in, the left input as the source's voltage and the right as
// the device's, and has SweepResponse work out the right input's response
// against the left on a thread of its own (CSweepWorker), as
// `soundlab --measure-impedance` does. The owner (CImpedanceWnd) hands it
// the buffers and collects the outcome once the notify function (called on
// the worker's thread) has said it is there. Everything but the notify runs
// on the owner's thread. Every measurement ends: with an outcome, or with a
// text saying why it was given up, or timed out by the worker's deadline
// (the signal's length and a grace).
#pragma once

#include "app/instruments/SweepOutput.h"
#include "app/instruments/SweepWorker.h"
#include "views/BufferSink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CImpedanceSweep {
  public:
    enum class State {
        Idle,
        Waiting,   // for a buffer, to learn the rate
        Sweeping,  // the sweep plays and its recording comes in
        Analysing, // on the worker thread
    };
    static constexpr double kFromHz = 10;
    static constexpr double kToHz = 20000;

    explicit CImpedanceSweep(CSweepWorker::Notify notify) : m_worker(std::move(notify)) {}
    ~CImpedanceSweep() { Stop(); }
    CImpedanceSweep(const CImpedanceSweep&) = delete;
    CImpedanceSweep& operator=(const CImpedanceSweep&) = delete;

    // Starts a measurement at dLevel dBFS on the output `device` (none: the
    // default) in `format`, from the next buffer on; one under way is
    // broken off.
    void Start(double dLevel, const std::string& device, SampleFormat format);
    // A buffer of the measured input. Empty while all is well, else why the
    // measurement was given up (the window's words); it is Idle then.
    CString OnBuffer(const InputBuffer& buffer);
    // Gives up a measurement under way (the input lost, the window closed)
    // and closes the stream; its late outcome is dropped.
    void Stop();
    // After notify(nJob): the outcome of job nJob, nothing for one stopped.
    std::optional<CSweepWorker::Outcome> Finish(unsigned nJob);

    State GetState() const { return m_state; }
    // The rate of the recording coming or last taken, Hz; 0 before any.
    int Rate() const { return m_nRate; }
    // How long a measurement may take before it is given up, seconds.
    static double GiveUpSeconds();

  private:
    // Makes the sweep and plays it; empty, or why it could not.
    CString StartSweep(int nRate);
    // A buffer while sweeping; empty, or why the recording was given up.
    CString Record(const InputBuffer& buffer);
    CString GiveUp(const CString& why);

    State m_state = State::Idle;
    CSweepOutput m_output;
    CSweepWorker m_worker;
    unsigned m_nJob = 0;
    double m_dLevel = -6;    // dBFS of the sweep coming
    std::string m_strOutput; // empty: the default
    SampleFormat m_format = SampleFormat::S16;
    std::shared_ptr<const LogSweep> m_pSweep;
    int m_nRate = 0;
    size_t m_nWanted = 0;               // frames to record
    std::vector<float> m_source, m_dut; // left and right input, full scale 1.0
    // Captured frames to let pass before the next sweep after one was broken
    // off (-1: the longest latency's worth, from the next buffer).
    int64_t m_nSettleFrames = 0;
    // Where the recording's next buffer must lie among its capture's frames;
    // unknown (placed false) for buffers the audio manager cannot place.
    bool m_bPlaced = false;
    unsigned m_nCaptureStart = 0;
    uint64_t m_nNextIndex = 0;
};
