// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency response window's engine without the window: the analysis
// worker on a recording of known delay and gain, awaited or given at once,
// timing out and stopped; the latency anchoring; the sweep's stream on the
// loopback card; the stored reference kept per rate and way of referencing
// and divided out.
#include "app/instruments/LatencyAnchor.h"
#include "app/instruments/ResponseReference.h"
#include "app/instruments/SweepOutput.h"
#include "app/instruments/SweepWorker.h"
#include "platform/core/Profile.h"
#include "tests/support/LoopbackSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the worker said, and on which thread.
class Notices {
  public:
    CSweepWorker::Notify Function()
    {
        return [this](unsigned nJob) {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(nJob);
            m_threads.push_back(std::this_thread::get_id());
            m_cv.notify_all();
        };
    }
    // Waits up to timeout for the nth notice.
    bool WaitFor(size_t n, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_jobs.size() >= n; });
    }
    std::vector<unsigned> Jobs()
    {
        std::lock_guard lock(m_mutex);
        return m_jobs;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard lock(m_mutex);
        return m_threads;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<unsigned> m_jobs;
    std::vector<std::thread::id> m_threads;
};

constexpr int kDelayFrames = 100;
constexpr double kGain = 0.5; // -6.02 dB

// The sweep as a path of known delay and gain gives it back on the left, the
// right silent.
CSweepWorker::Recording KnownRecording(std::shared_ptr<const LogSweep> sweep)
{
    CSweepWorker::Recording r;
    const std::vector<double>& s = sweep->Samples();
    const size_t n = s.size() + SweepResponse(*sweep).ExtraSamples(SweepResponse::kMaxLatencySeconds);
    r.left.assign(n, 0.0f);
    r.right.assign(n, 0.0f);
    for (size_t i = 0; i < s.size() && i + kDelayFrames < n; ++i)
        r.left[i + kDelayFrames] = static_cast<float>(kGain * s[i]);
    r.sweep = std::move(sweep);
    return r;
}

std::shared_ptr<const LogSweep> Sweep()
{
    LogSweep::Settings settings;
    settings.sampleRate = 48000;
    settings.levelDbfs = -6;
    return std::make_shared<const LogSweep>(settings);
}

void ExpectKnownResult(const CSweepWorker::Outcome& outcome)
{
    EXPECT_FALSE(outcome.timedOut);
    ASSERT_EQ(outcome.result.status, ResponseResult::Status::Ok);
    EXPECT_NEAR(outcome.result.latencySamples, kDelayFrames, 0.01);
    ASSERT_FALSE(outcome.result.points.empty());
    for (const ResponsePoint& p : outcome.result.points) {
        if (p.frequencyHz > 100 && p.frequencyHz < 10000) {
            ASSERT_NEAR(p.magnitudeDb, 20 * std::log10(kGain), 0.1) << p.frequencyHz << " Hz";
        }
    }
}

TEST(SweepWorkerTest, AnalysesARecordingGivenAtOnceOffTheCallersThread)
{
    Notices notices;
    CSweepWorker worker(notices.Function());
    worker.Analyse(7, KnownRecording(Sweep()));
    EXPECT_TRUE(worker.Busy());
    EXPECT_EQ(worker.Job(), 7u);
    ASSERT_TRUE(notices.WaitFor(1, 30s));
    EXPECT_EQ(notices.Jobs(), std::vector<unsigned>{7});
    EXPECT_NE(notices.Threads()[0], std::this_thread::get_id());
    // Another job's number gives nothing and leaves this one.
    EXPECT_FALSE(worker.Finish(6).has_value());
    std::optional<CSweepWorker::Outcome> outcome = worker.Finish(7);
    ASSERT_TRUE(outcome.has_value());
    ExpectKnownResult(*outcome);
    // The recording comes back with the outcome, for the window to keep.
    EXPECT_EQ(outcome->recording.left.size(), KnownRecording(Sweep()).left.size());
    EXPECT_FALSE(worker.Busy());
    EXPECT_FALSE(worker.Finish(7).has_value());
}

TEST(SweepWorkerTest, AwaitsTheRecordingUntilItIsDeliveredOrTheDeadlinePasses)
{
    Notices notices;
    CSweepWorker worker(notices.Function());
    EXPECT_FALSE(worker.Deliver(KnownRecording(Sweep()))); // no job

    // Delivered while it waits: analysed.
    worker.Await(1, std::chrono::steady_clock::now() + 30s);
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(notices.Jobs().empty());
    CSweepWorker::Recording r = KnownRecording(Sweep());
    r.fresh = true;
    r.distance = 12.5;
    r.span = 3;
    ASSERT_TRUE(worker.Deliver(std::move(r)));
    EXPECT_FALSE(worker.Deliver(KnownRecording(Sweep()))); // once
    ASSERT_TRUE(notices.WaitFor(1, 30s));
    std::optional<CSweepWorker::Outcome> outcome = worker.Finish(1);
    ASSERT_TRUE(outcome.has_value());
    ExpectKnownResult(*outcome);
    EXPECT_TRUE(outcome->recording.fresh);
    EXPECT_EQ(outcome->recording.distance, 12.5);
    EXPECT_EQ(outcome->recording.span, 3u);

    // Nothing delivered: it says it timed out, and takes no recording late.
    worker.Await(2, std::chrono::steady_clock::now() + 50ms);
    ASSERT_TRUE(notices.WaitFor(2, 10s));
    EXPECT_EQ(notices.Jobs().back(), 2u);
    EXPECT_FALSE(worker.Deliver(KnownRecording(Sweep())));
    outcome = worker.Finish(2);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->timedOut);
}

TEST(SweepWorkerTest, StoppedItEndsWithoutAWordWhileWaitingOrAnalysing)
{
    Notices notices;
    CSweepWorker worker(notices.Function());
    worker.Await(1, std::chrono::steady_clock::now() + 60s);
    std::this_thread::sleep_for(20ms);
    const auto t0 = std::chrono::steady_clock::now();
    worker.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s); // not the deadline's minute
    EXPECT_FALSE(worker.Busy());

    // A new job stops the one analysing, which then says nothing. The
    // analysis takes some 40 ms here: the stop comes in its middle.
    worker.Analyse(2, KnownRecording(Sweep()));
    std::this_thread::sleep_for(15ms);
    worker.Analyse(3, KnownRecording(Sweep()));
    ASSERT_TRUE(notices.WaitFor(1, 30s));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(notices.Jobs(), std::vector<unsigned>{3});
    EXPECT_FALSE(worker.Finish(2).has_value());
    EXPECT_TRUE(worker.Finish(3).has_value());
}

// Later runs on unbroken streams read against the first good one; a new
// start of capture, capture rate or playback stream starts over.
TEST(LatencyAnchorTest, LaterRunsReadAgainstTheFirstGoodOneOfTheirStretch)
{
    constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
    CLatencyAnchor anchor;
    anchor.NoteCapture(true, 1, 48000);
    const unsigned nFirst = anchor.Span();
    anchor.NoteCapture(true, 1, 48000); // the same start and rate
    EXPECT_EQ(anchor.Span(), nFirst);
    struct Step {
        double distance;
        bool good;
        double shift;
    } steps[] = {
        {kUnknown, true, 0}, // no anchor from an unknown distance
        {500, false, 0},     // nor from a result that is not good
        {1000, true, 0},     // the anchor
        {1003.5, true, 3.5}, {998, true, -2}, {kUnknown, true, 0},
    };
    for (const Step& st : steps)
        EXPECT_EQ(anchor.Shift(st.distance, anchor.Span(), st.good), st.shift) << st.distance;
    // Each of these begins a new stretch, whose first good run anchors anew.
    const std::function<void()> breaks[] = {[&] { anchor.NoteCapture(true, 2, 48000); },
                                            [&] { anchor.NoteCapture(true, 2, 44100); },
                                            [&] { anchor.NoteCapture(false, 2, 44100); }, [&] { anchor.NewStream(); }};
    for (const auto& brk : breaks) {
        const unsigned nBefore = anchor.Span();
        brk();
        EXPECT_NE(anchor.Span(), nBefore);
        EXPECT_EQ(anchor.Shift(2000, anchor.Span(), true), 0);
        EXPECT_EQ(anchor.Shift(2010, anchor.Span(), true), 10);
    }
}

class SweepOutputTest : public LoopbackSandbox {};

TEST_F(SweepOutputTest, SaysAtWhichHandedFrameTheSweepBegan)
{
    CSweepOutput output;
    EXPECT_FALSE(output.PlaysAt(48000));
    EXPECT_EQ(output.Disarm(), -1);
    // Started armed: the sweep is the stream's very first frame.
    ASSERT_EQ(output.Start(48000, Sweep()), MMSYSERR_NOERROR);
    EXPECT_TRUE(output.PlaysAt(48000));
    EXPECT_FALSE(output.PlaysAt(44100));
    EXPECT_EQ(output.Disarm(), 0);
    // Armed on the stream playing: from the first frame of a later buffer.
    ASSERT_TRUE(WaitFor([&] { return output.FramesHanded() > 4 * CPlayStream::kBufferFrames; }));
    const uint64_t nBefore = output.FramesHanded();
    output.Arm(Sweep());
    ASSERT_TRUE(WaitFor([&] { return output.FramesHanded() > nBefore + CPlayStream::kBufferFrames; }));
    const int64_t nBegan = output.Disarm();
    EXPECT_GE(nBegan, static_cast<int64_t>(nBefore));
    EXPECT_EQ(nBegan % CPlayStream::kBufferFrames, 0);
    output.Close();
    EXPECT_FALSE(output.PlaysAt(48000));
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    EXPECT_EQ(output.FramesHanded(), 0u);
}

// Settings in a folder of the test's own.
class ResponseReferenceTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/soundlab-config-XXXXXX";
        m_config = mkdtemp(tmpl);
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_config, ec);
    }
    static std::vector<ResponsePoint> Points(double dMagnitude, double dPhase)
    {
        std::vector<ResponsePoint> points;
        for (double f : {20.0, 1000.0 / 3, 19999.9})
            points.push_back({f, dMagnitude + f / 1e4, dPhase - f / 1e3, 0, 0});
        return points;
    }
    std::string m_config;
};

TEST_F(ResponseReferenceTest, StoresAndLoadsOneReferencePerRateAndWay)
{
    using R = SweepResponse::Reference;
    const std::vector<ResponsePoint> sweep48 = Points(-0.1234567890123, 170.5);
    const std::vector<ResponsePoint> right48 = Points(3.25, -10);
    {
        CResponseReference ref("response");
        ref.Store(48000, R::Sweep, sweep48);
        ref.Store(48000, R::Right, right48);
        EXPECT_TRUE(ref.Active());
    }
    // Another reference, as after a restart: each comes back bit for bit,
    // and a rate or way never stored has none.
    CResponseReference ref("response");
    struct Case {
        int nRate;
        R way;
        const std::vector<ResponsePoint>* pExpected;
    } cases[] = {{48000, R::Sweep, &sweep48}, {48000, R::Right, &right48}, {44100, R::Sweep, nullptr}};
    for (const Case& c : cases) {
        ref.Load(c.nRate, c.way);
        ASSERT_EQ(ref.Active(), c.pExpected != nullptr) << c.nRate;
        if (c.pExpected == nullptr)
            continue;
        ASSERT_EQ(ref.Points().size(), c.pExpected->size());
        for (size_t i = 0; i < ref.Points().size(); ++i) {
            EXPECT_EQ(ref.Points()[i].frequencyHz, (*c.pExpected)[i].frequencyHz);
            EXPECT_EQ(ref.Points()[i].magnitudeDb, (*c.pExpected)[i].magnitudeDb);
            EXPECT_EQ(ref.Points()[i].phaseDeg, (*c.pExpected)[i].phaseDeg);
        }
    }
    // Cleared: gone here and in the profile, the other way kept.
    ref.Clear(48000, R::Sweep);
    EXPECT_FALSE(ref.Active());
    ref.Load(48000, R::Sweep);
    EXPECT_FALSE(ref.Active());
    ref.Load(48000, R::Right);
    EXPECT_TRUE(ref.Active());
}

TEST_F(ResponseReferenceTest, WhatCannotBeReadLoadsAsNone)
{
    for (const char* pszText : {"1 2;", "1 2 x;", "1 2 nan;", "20 0 0;1000 0", "garbage"}) {
        WriteProfileString("response", CResponseReference::Entry(48000, SweepResponse::Reference::Sweep).c_str(),
                           pszText);
        CResponseReference ref("response");
        ref.Load(48000, SweepResponse::Reference::Sweep);
        EXPECT_FALSE(ref.Active()) << pszText;
    }
}

TEST_F(ResponseReferenceTest, DividesOutWhereItsPointsAreTheResults)
{
    CResponseReference ref("response");
    ref.Store(48000, SweepResponse::Reference::Sweep, Points(-1, 100));
    ResponseResult r;
    r.points = Points(2, -100);
    ASSERT_TRUE(ref.DivideOut(r));
    for (const ResponsePoint& p : r.points) {
        EXPECT_NEAR(p.magnitudeDb, 3, 1e-12);
        // -200 degrees, wrapped.
        EXPECT_NEAR(p.phaseDeg, 160, 1e-9);
    }
    // Other frequencies, or another count: left alone.
    ResponseResult moved;
    moved.points = Points(2, 0);
    moved.points[1].frequencyHz *= 1.001;
    ResponseResult shorter;
    shorter.points = Points(2, 0);
    shorter.points.pop_back();
    for (ResponseResult* p : {&moved, &shorter}) {
        const std::vector<ResponsePoint> before = p->points;
        EXPECT_FALSE(ref.DivideOut(*p));
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(p->points[i].magnitudeDb, before[i].magnitudeDb);
    }
}

} // namespace
