// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/SweepWorker.h"

#include <span>
#include <utility>

// What the job and its owner share under the mutex until the thread is
// joined.
struct CSweepWorker::Shared {
    std::mutex mutex;
    std::condition_variable cv;
    bool recorded = false;
    bool cancel = false;
    std::chrono::steady_clock::time_point deadline;
    Outcome outcome;

    // Runs on the worker's thread. The mutex is held for the wait and for storing the result, but
    // not during the analysis or while notify runs.
    void Run(unsigned nJob, const Notify& notify)
    {
        {
            std::unique_lock lock(mutex);
            // The predicate is looked at before the clock, so a job from Analyse, whose deadline
            // has already passed, still goes on because recorded is set. False means neither a
            // recording nor a cancel came in time.
            if (!cv.wait_until(lock, deadline, [&] { return recorded || cancel; })) {
                outcome.timedOut = true;
                // Deliver and Stop take this mutex too, so notify must not run under it.
                lock.unlock();
                notify(nJob);
                return;
            }
            if (cancel)
                return;
        }
        // The recording is the worker's from here: the owner only delivers
        // once.
        const Recording& r = outcome.recording;
        SweepResponse analysis(*r.sweep);
        ResponseResult result = analysis.Analyze(
            r.left,
            r.reference == SweepResponse::Reference::Right ? std::span<const float>(r.right) : std::span<const float>(),
            r.reference, r.smoothing);
        bool bCancelled = false;
        {
            // Cancel is read in the same locked step that stores the result. A Stop coming later
            // cannot recall the notification, which is why Finish compares job numbers.
            std::lock_guard lock(mutex);
            outcome.result = std::move(result);
            bCancelled = cancel;
        }
        if (!bCancelled)
            notify(nJob);
    }
};

CSweepWorker::CSweepWorker(Notify notify) : m_notify(std::move(notify)) {}

CSweepWorker::~CSweepWorker()
{
    Stop();
}

void CSweepWorker::Await(unsigned nJob, std::chrono::steady_clock::time_point deadline)
{
    Stop();
    auto pJob = std::make_unique<Shared>();
    pJob->deadline = deadline;
    Launch(nJob, std::move(pJob));
}

void CSweepWorker::Analyse(unsigned nJob, Recording recording)
{
    Stop();
    auto pJob = std::make_unique<Shared>();
    pJob->recorded = true;
    pJob->outcome.recording = std::move(recording);
    pJob->deadline = std::chrono::steady_clock::now();
    Launch(nJob, std::move(pJob));
}

void CSweepWorker::Launch(unsigned nJob, std::unique_ptr<Shared> pJob)
{
    // The thread gets a bare pointer to the job, so the job must be in place first and outlive the
    // thread: Stop and Finish both join before they let go of it.
    m_pJob = std::move(pJob);
    m_nJob = nJob;
    Shared* p = m_pJob.get();
    m_thread = std::thread([p, nJob, this] { p->Run(nJob, m_notify); });
}

bool CSweepWorker::Deliver(Recording recording)
{
    if (!m_pJob)
        return false;
    {
        std::lock_guard lock(m_pJob->mutex);
        // A recording that loses the race against the deadline is refused here, and the outcome
        // stays a timeout.
        if (m_pJob->recorded || m_pJob->outcome.timedOut)
            return false;
        m_pJob->outcome.recording = std::move(recording);
        m_pJob->recorded = true;
    }
    m_pJob->cv.notify_all();
    return true;
}

void CSweepWorker::Stop()
{
    if (m_pJob) {
        {
            // Set under the lock, so that the worker cannot check the predicate, miss the flag and
            // then sleep through the wake-up.
            std::lock_guard lock(m_pJob->mutex);
            m_pJob->cancel = true;
        }
        m_pJob->cv.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    m_pJob.reset();
}

std::optional<CSweepWorker::Outcome> CSweepWorker::Finish(unsigned nJob)
{
    // A late notification is dropped here: if job 3 notified but Await has since started job 4,
    // Finish(3) returns nothing and leaves job 4 running.
    if (!m_pJob || nJob != m_nJob)
        return std::nullopt;
    // It has notified: it ends at once.
    if (m_thread.joinable())
        m_thread.join();
    std::unique_ptr<Shared> pJob = std::move(m_pJob);
    return std::move(pJob->outcome);
}
