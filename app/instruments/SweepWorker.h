// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response window's analysis thread: one job at a time, which
// either waits for a sweep's recording (handed over by Deliver) until a
// deadline or is given one at once, runs SweepResponse on it off the
// user-interface thread and says so through the notify function (on the
// worker's thread, with the job's number). The window then collects the
// outcome with Finish on its own thread. Start, Deliver, Stop and Finish
// are the owner's thread's (the user-interface thread in the window); the
// worker touches nothing else. Stop cancels and joins: a job cancelled
// before its analysis ends at once, one cancelled during it once the
// analysis returns (a second at most on a long sweep), and notifies nothing.
#pragma once

#include "analysis/LogSweep.h"
#include "analysis/SweepResponse.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class CSweepWorker {
  public:
    // A recording and how to analyse it.
    struct Recording {
        std::vector<float> left, right; // full scale 1.0
        std::shared_ptr<const LogSweep> sweep;
        SweepResponse::Reference reference = SweepResponse::Reference::Sweep;
        SweepResponse::Smoothing smoothing = SweepResponse::Smoothing::None;
        // A new recording: captured frame of its start minus output frame of
        // the sweep's start (NaN: unknown) and the stretch of unbroken
        // streams it is of (0: unknown). False for a recording analysed anew.
        bool fresh = false;
        double distance = std::numeric_limits<double>::quiet_NaN();
        unsigned span = 0;
    };
    struct Outcome {
        bool timedOut = false; // no recording came before the deadline
        Recording recording;
        ResponseResult result;
    };
    using Notify = std::function<void(unsigned nJob)>;

    explicit CSweepWorker(Notify notify);
    ~CSweepWorker();
    CSweepWorker(const CSweepWorker&) = delete;
    CSweepWorker& operator=(const CSweepWorker&) = delete;

    // Stops any job and starts job nJob, waiting for its recording until
    // deadline.
    void Await(unsigned nJob, std::chrono::steady_clock::time_point deadline);
    // Stops any job and starts job nJob on a recording at once.
    void Analyse(unsigned nJob, Recording recording);
    // Hands the awaited recording to the present job; false when there is no
    // job, or it has its recording already.
    bool Deliver(Recording recording);
    // Cancels the present job and joins its thread.
    void Stop();
    // A job is there (waiting, analysing or done and not yet collected).
    bool Busy() const { return m_pJob != nullptr; }
    // The present job's number; 0 when none.
    unsigned Job() const { return m_pJob ? m_nJob : 0; }
    // After notify(nJob): joins the job and gives its outcome; nothing when
    // nJob is not the present job (one stopped since).
    std::optional<Outcome> Finish(unsigned nJob);

  private:
    struct Shared;
    void Launch(unsigned nJob, std::unique_ptr<Shared> pJob);

    Notify m_notify;
    std::unique_ptr<Shared> m_pJob;
    unsigned m_nJob = 0;
    std::thread m_thread;
};
