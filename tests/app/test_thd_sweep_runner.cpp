// SPDX-License-Identifier: GPL-3.0-or-later
// The "失真扫描" window's engine on the loopback card: the sweep plays on its
// own stream, comes back through the card's circuit of known nonlinearity
// and delay, and each step's harmonics read as the circuit's; an input that
// overloads ends the sweep there and closes the stream, as a stop does.
#include "app/instruments/ThdSweepRunner.h"
#include "audio/CaptureStream.h"
#include "tests/support/LoopbackSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;

class ThdSweepRunnerTest : public LoopbackSandbox {
  protected:
    // Captures the default input and hands every buffer to the runner, as
    // the window does with the measured input's.
    bool Capture(CThdSweepRunner& runner)
    {
        return m_capture.Start(WAVE_MAPPER, kRate, SampleFormat::S16, [&runner](const float* pFrames, int nFrames) {
            InputBuffer b;
            b.pFrames = pFrames;
            b.nFrames = nFrames;
            b.nRate = kRate;
            runner.Take(b);
        }) == MMSYSERR_NOERROR;
    }
    void TearDown() override
    {
        m_capture.Stop();
        LoopbackSandbox::TearDown();
    }
    CCaptureStream m_capture;
};

double Db(double ratio)
{
    return 20 * std::log10(ratio);
}

TEST_F(ThdSweepRunnerTest, StepsReadTheCircuitsHarmonics)
{
    LoopbackCircuit circuit;
    circuit.a2 = 0.1;
    circuit.a3 = 0.3;
    circuit.delayFrames[0] = circuit.delayFrames[1] = 700;
    LoopbackCard::SetCircuit(circuit);
    struct Case {
        const char* name;
        ThdSweepPlan plan;
    };
    // Levels from -18 dBFS on: further down the card's rounding to 16 bits
    // (no dither) makes harmonics of its own near -100 dBFS.
    const Case cases[] = {
        {"against frequency", ThdSweepPlan::Frequencies({200, 3200, 3, -10}, kRate)},
        {"against level", ThdSweepPlan::Levels({1000, -18, -6, 4}, kRate)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CThdSweepRunner runner;
        int heard = 0;
        ASSERT_EQ(runner.Start(c.plan, "", SampleFormat::S16, 0, [&heard](const ThdSweepPoint&) { ++heard; }),
                  MMSYSERR_NOERROR);
        ASSERT_TRUE(Capture(runner));
        ASSERT_TRUE(WaitFor([&] { return !runner.Running(); }, std::chrono::seconds(30)));
        m_capture.Stop();
        ASSERT_EQ(runner.GetState(), CThdSweepRunner::State::Done);
        EXPECT_EQ(runner.Progress(), 1.0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0) << "the stream closes once the sweep has ended";
        const ThdSweepResult& result = *runner.Result();
        ASSERT_EQ(result.points.size(), c.plan.Steps().size());
        EXPECT_EQ(heard, static_cast<int>(result.points.size()));
        for (const ThdSweepPoint& p : result.points) {
            SCOPED_TRACE(c.plan.GetKind() == ThdSweepPlan::Kind::Level ? p.levelDbfs : p.frequencyHz);
            ASSERT_EQ(p.status, ThdPointStatus::Ok);
            const double a = std::pow(10.0, p.levelDbfs / 20) * 32767 / 32768;
            const double fundamental = a + 0.75 * circuit.a3 * a * a * a;
            EXPECT_NEAR(p.HarmonicDb(0), Db(circuit.a2 * a * a / 2 / fundamental), 0.2);
            EXPECT_NEAR(p.HarmonicDb(1), Db(circuit.a3 * a * a * a / 4 / fundamental), 0.2);
        }
    }
}

TEST_F(ThdSweepRunnerTest, OverloadAndStopEndTheSweepAndCloseTheStream)
{
    LoopbackCircuit circuit;
    circuit.gain = 4; // full scale from -12.04 dBFS on
    LoopbackCard::SetCircuit(circuit);
    CThdSweepRunner runner;
    const ThdSweepPlan plan = ThdSweepPlan::Levels({1000, -24, 0, 3}, kRate);
    ASSERT_EQ(runner.Start(plan, "", SampleFormat::S16, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(Capture(runner));
    ASSERT_TRUE(WaitFor([&] { return !runner.Running(); }, std::chrono::seconds(30)));
    EXPECT_EQ(runner.GetState(), CThdSweepRunner::State::Overload);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    const ThdSweepResult& result = *runner.Result();
    ASSERT_FALSE(result.points.empty());
    EXPECT_TRUE(result.Overloaded());
    EXPECT_EQ(result.points.back().levelDbfs, -12);

    // Stopped while it plays: no more points, the stream closed.
    m_capture.Stop();
    LoopbackCard::SetCircuit(LoopbackCircuit{});
    ASSERT_EQ(runner.Start(plan, "", SampleFormat::S16, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(Capture(runner));
    ASSERT_TRUE(WaitFor([&] { return runner.Result()->points.size() >= 2; }, std::chrono::seconds(30)));
    runner.Stop();
    const size_t measured = runner.Result()->points.size();
    EXPECT_EQ(runner.GetState(), CThdSweepRunner::State::Stopped);
    EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    PumpMessagesFor(std::chrono::milliseconds(200));
    EXPECT_EQ(runner.Result()->points.size(), measured);
    EXPECT_LT(measured, plan.Steps().size());
}

} // namespace
