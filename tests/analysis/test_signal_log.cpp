// SPDX-License-Identifier: GPL-3.0-or-later
// The log's engine against a device under test of the test's own: a tone of
// known frequency and level through a known transfer (y = x + a x^2 + b x^3,
// whose harmonics follow from a and b), fed in buffers as the input hands
// them over. The rows come at the interval of captured time, hold the
// frequency to 0.01 Hz and in ppm of the first, the levels of both channels,
// the THD+N and THD the transfer gives, and say silence and overload.
#include "analysis/SignalLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <vector>

namespace {

// The transfer of the device under test and what it does to a sine of
// amplitude A: x^2 gives H2 = a A^2 / 2, x^3 gives H3 = b A^3 / 4 (and
// 3 b A^3 / 4 at the fundamental).
struct Transfer {
    double a = 0, b = 0;
    double operator()(double x) const { return x + a * x * x + b * x * x * x; }
    double ThdDb(double A) const
    {
        const double h2 = a * A * A / 2, h3 = b * A * A * A / 4, h1 = A + 3 * b * A * A * A / 4;
        return 10 * std::log10((h2 * h2 + h3 * h3) / (h1 * h1));
    }
};

// Makes the frames of a tone through the transfer on the left, a plain one
// on the right, and feeds them to a log in buffers of 2048 frames.
struct ToneFeed {
    double rate;
    double frequencyHz;
    double leftAmplitude;  // fraction of full scale, before the transfer
    double rightAmplitude; // fraction of full scale
    Transfer transfer;
    double phase = 0;
    long frame = 0;

    std::vector<LogRow> Feed(SignalLog& log, double seconds, double shiftPpm = 0)
    {
        std::vector<LogRow> rows;
        const long total = std::lround(seconds * rate);
        std::vector<float> buffer;
        const double f = frequencyHz * (1 + shiftPpm * 1e-6);
        for (long done = 0; done < total;) {
            const long n = std::min<long>(2048, total - done);
            buffer.resize(static_cast<size_t>(2 * n));
            for (long k = 0; k < n; ++k) {
                const double s = std::sin(phase);
                phase += 2 * std::numbers::pi * f / rate;
                buffer[2 * k] = static_cast<float>(transfer(leftAmplitude * s) * 32768.0);
                buffer[2 * k + 1] = static_cast<float>(rightAmplitude * s * 32768.0);
            }
            log.Push(buffer.data(), static_cast<size_t>(n), [&](const LogRow& row) { rows.push_back(row); });
            done += n;
        }
        return rows;
    }
};

double Dbfs(double amplitude)
{
    return 20 * std::log10(amplitude); // AES17: a sine's RMS times sqrt(2)
}

struct RateCase {
    unsigned rate;
    double interval;
    double frequencyHz;
    bool harmonicsInBand;
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.frequencyHz << " Hz at " << c.rate << " Hz every " << c.interval << " s";
}

class SignalLogRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(SignalLogRates, RowsAtTheIntervalHoldTheToneAsTheTransferMakesIt)
{
    const RateCase c = GetParam();
    SignalLog log;
    SignalLog::Settings settings;
    settings.intervalSeconds = c.interval;
    log.Start(settings, c.rate);
    ToneFeed feed{static_cast<double>(c.rate), c.frequencyHz, 0.5, 0.1, Transfer{0.002, 0.004}};
    const double seconds = 4.0;
    const std::vector<LogRow> rows = feed.Feed(log, seconds);
    const size_t intervalFrames = static_cast<size_t>(std::llround(c.interval * c.rate));
    ASSERT_EQ(rows.size(), static_cast<size_t>(std::lround(seconds * c.rate)) / intervalFrames);
    const double thd = feed.transfer.ThdDb(0.5);
    const double h1 = 0.5 + 3 * 0.004 * 0.125 / 4;
    for (size_t k = 0; k < rows.size(); ++k) {
        const LogRow& row = rows[k];
        SCOPED_TRACE(k);
        EXPECT_NEAR(row.elapsedSeconds, static_cast<double>((k + 1) * intervalFrames) / c.rate, 1e-9);
        EXPECT_EQ(row.status, LogStatus::Ok);
        // The left channel carries the harmonics and the DC of x^2 too.
        const double leftPower = h1 * h1 / 2 + std::pow(0.002 * 0.25 / 2, 2) / 2 + std::pow(0.004 * 0.125 / 4, 2) / 2 +
                                 std::pow(0.002 * 0.25 / 2, 2);
        EXPECT_NEAR(row.rmsDbfs[0], 10 * std::log10(2 * leftPower), 0.05);
        EXPECT_NEAR(row.rmsDbfs[1], Dbfs(0.1), 0.05);
        EXPECT_TRUE(std::isnan(row.vrms[0]));
        EXPECT_NEAR(row.thdnDb, thd, 0.2);
        if (c.harmonicsInBand)
            EXPECT_NEAR(row.thdDb, thd, 0.1);
        else
            EXPECT_TRUE(std::isnan(row.thdDb));
        if (row.elapsedSeconds >= ToneAnalyzer::WindowFor(c.rate) / 2.0 / c.rate) {
            EXPECT_NEAR(row.frequencyHz, c.frequencyHz, 0.01);
            EXPECT_NEAR(row.frequencyPpm, 0, 10);
        }
    }
    EXPECT_FALSE(std::isnan(rows.back().frequencyHz));
}

INSTANTIATE_TEST_SUITE_P(Rates, SignalLogRates,
                         ::testing::Values(RateCase{48000, 0.25, 1000, true}, RateCase{44100, 0.3, 997.3, true},
                                           RateCase{96000, 1, 3150.7, true}, RateCase{192000, 0.5, 440.25, true},
                                           RateCase{48000, 2, 12345.6, false}));

TEST(SignalLog, TheFrequencyInPpmFollowsAShiftFromTheFirstOne)
{
    SignalLog log;
    SignalLog::Settings settings;
    settings.intervalSeconds = 0.25;
    log.Start(settings, 48000);
    ToneFeed feed{48000, 1000, 0.5, 0.5, {}};
    const std::vector<LogRow> before = feed.Feed(log, 3);
    const std::vector<LogRow> after = feed.Feed(log, 3, 500);
    EXPECT_NEAR(before.back().frequencyPpm, 0, 10);
    // The counter reads the newest 0.68 s: three quarters of a second after
    // the shift, while the window of the distortion still holds the tone
    // before it, the counter reads only the shifted one.
    ASSERT_GE(after.size(), 3u);
    EXPECT_NEAR(after[2].frequencyHz, 1000.5, 0.01);
    EXPECT_NEAR(after.back().frequencyHz, 1000.5, 0.01);
    EXPECT_NEAR(after.back().frequencyPpm, 500, 10);
    EXPECT_NEAR(after.back().frequencyPpm,
                (after.back().frequencyHz - before.back().frequencyHz) / before.back().frequencyHz * 1e6, 10);
}

TEST(SignalLog, SilenceAndOverloadAreSaidAndVoltsFollowTheCalibration)
{
    SignalLog log;
    SignalLog::Settings settings;
    settings.intervalSeconds = 1;
    settings.channel = 1;
    settings.calibration.inputVrmsAtFullScale = 2.0;
    log.Start(settings, 48000);
    // The right channel measured: a tone there, silence on the left.
    ToneFeed tone{48000, 1000, 0, 0.25, {}};
    const std::vector<LogRow> rows = tone.Feed(log, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].status, LogStatus::Ok);
    EXPECT_TRUE(std::isinf(rows[1].rmsDbfs[0]) && rows[1].rmsDbfs[0] < 0);
    EXPECT_NEAR(rows[1].vrms[1], 2.0 * 0.25, 1e-4);
    EXPECT_EQ(rows[1].vrms[0], 0);
    EXPECT_NEAR(rows[1].frequencyHz, 1000, 0.01);

    ToneFeed quiet{48000, 1000, 0, 0, {}};
    const std::vector<LogRow> silent = quiet.Feed(log, 2);
    ASSERT_EQ(silent.size(), 2u);
    EXPECT_EQ(silent[1].status, LogStatus::NoSignal);
    EXPECT_TRUE(std::isnan(silent[1].frequencyHz) && std::isnan(silent[1].frequencyPpm));
    EXPECT_TRUE(std::isnan(silent[1].thdnDb) && std::isnan(silent[1].thdDb));

    // One sample at full scale on the channel not measured within an
    // interval makes its row an overload.
    std::vector<LogRow> loud;
    std::vector<float> frames(2 * 48000, 0.0f);
    frames[2 * 100] = -32768.0f;
    log.Push(frames.data(), 48000, [&](const LogRow& row) { loud.push_back(row); });
    ASSERT_EQ(loud.size(), 1u);
    EXPECT_EQ(loud[0].status, LogStatus::Overload);
    EXPECT_EQ(log.Rows(), 5);
}

TEST(SignalLog, StartingAgainBeginsANewLog)
{
    SignalLog log;
    SignalLog::Settings settings;
    settings.intervalSeconds = 1;
    log.Start(settings, 48000);
    ToneFeed feed{48000, 1000, 0.5, 0.5, {}};
    feed.Feed(log, 2.5);
    log.Start(settings, 96000);
    ToneFeed other{96000, 2000, 0.5, 0.5, {}};
    const std::vector<LogRow> rows = other.Feed(log, 2);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].elapsedSeconds, 1.0, 1e-12);
    EXPECT_NEAR(rows[1].frequencyHz, 2000, 0.01);
    EXPECT_NEAR(rows[1].frequencyPpm, 0, 10); // the reference is the new log's first
}

} // namespace
