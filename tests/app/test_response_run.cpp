// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's frequency response measurement in-process on the
// loopback sound card, whose circuit filters and delays each channel: the
// file reads as the filter and the delay against the right input or against
// the sweep, with the circuit's harmonics; each failure gives its exit code
// and leaves no file.
#include "app/cli/ResponseRun.h"
#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// A low-pass at 1 kHz, Q 0.707, after the audio EQ cookbook.
LoopbackBiquad LowPass()
{
    const double w = 2 * kPi * 1000 / 48000, alpha = std::sin(w) / (2 * 0.707), c = std::cos(w), a0 = 1 + alpha;
    return {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

Complex At(const LoopbackBiquad& b, double f)
{
    const Complex z1 = std::polar(1.0, -2 * kPi * f / 48000);
    return (b.b0 + b.b1 * z1 + b.b2 * z1 * z1) / (1.0 + b.a1 * z1 + b.a2 * z1 * z1);
}

struct Row {
    double frequencyHz, magnitudeDb, phaseDeg, h2Db, h3Db; // NaN for an empty field
};

class ResponseRunTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        LoopbackCard::Use();
        LoopbackCard::Reset();
        char tmpl[] = "/tmp/soundlab-response-test-XXXXXX";
        m_dir = mkdtemp(tmpl);
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        LoopbackCard::Reset();
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    }

    CommandLine Options(bool referenceRight) const
    {
        CommandLine cl;
        cl.action = CommandLine::Action::MeasureResponse;
        cl.csvPath = (m_dir / "out.csv").string();
        cl.referenceRight = referenceRight;
        return cl;
    }

    std::vector<Row> Rows() const
    {
        std::vector<Row> rows;
        std::ifstream in(m_dir / "out.csv");
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "frequency_hz,magnitude_db,phase_deg,h2_db,h3_db");
        while (std::getline(in, line)) {
            std::stringstream fields(line);
            double values[5];
            for (double& v : values) {
                std::string field;
                std::getline(fields, field, ',');
                v = field.empty() ? std::nan("") : std::strtod(field.c_str(), nullptr);
            }
            rows.push_back({values[0], values[1], values[2], values[3], values[4]});
        }
        return rows;
    }

    std::filesystem::path m_dir;
};

TEST_F(ResponseRunTest, TheFileReadsAsTheCircuitsFilterDelayAndHarmonics)
{
    struct Case {
        const char* name;
        LoopbackCircuit circuit;
        bool referenceRight;
        LoopbackBiquad expected; // the measured input's filter
        double leftAheadFrames;  // the measured input's delay beyond the other's, in the phase
        double toleranceDb, toleranceDeg;
        int channel = 0; // measured (--channel): the other one is the reference
    };
    const LoopbackBiquad wire;
    LoopbackCircuit lowPass;
    lowPass.filter[0] = LowPass();
    lowPass.delayFrames[0] = lowPass.delayFrames[1] = 100;
    LoopbackCircuit later;
    later.delayFrames[0] = 110;
    later.delayFrames[1] = 100;
    LoopbackCircuit lowPassRight;
    lowPassRight.filter[1] = LowPass();
    lowPassRight.delayFrames[0] = lowPassRight.delayFrames[1] = 100;
    LoopbackCircuit rightLater;
    rightLater.delayFrames[0] = 100;
    rightLater.delayFrames[1] = 110;
    LoopbackCircuit harmonic;
    harmonic.a2 = 0.02;
    harmonic.delayFrames[0] = harmonic.delayFrames[1] = 100;
    const Case cases[] = {
        {"low-pass on the left against the right", lowPass, true, LowPass(), 0, 0.1, 1},
        {"the left 10 frames later than the right", later, true, wire, 10, 0.05, 0.5},
        // y = x + 0.02 x^2 on the sweep's peak of -6 dBFS: H2 = 0.02 A / 2.
        {"a second harmonic against the sweep", harmonic, false, wire, 0, 0.05, 0.5},
        // --channel right --reference other: the same, the channels swapped.
        {"low-pass on the right against the left", lowPassRight, true, LowPass(), 0, 0.1, 1, 1},
        {"the right 10 frames later than the left", rightLater, true, wire, 10, 0.05, 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackCard::Reset();
        // At real speed: faster, a thread held up on a loaded machine would
        // leave a gap in the sweep.
        LoopbackCard::SetCircuit(c.circuit);
        testing::internal::CaptureStdout();
        CommandLine cl = Options(c.referenceRight);
        cl.channel = c.channel;
        const int code = ResponseRun(cl, "soundlab").Run();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_EQ(code, kExitOk);
        EXPECT_NE(printed.find("latency"), std::string::npos) << printed;
        EXPECT_NE(printed.find("signal-to-noise ratio"), std::string::npos) << printed;
        const std::vector<Row> rows = Rows();
        ASSERT_GE(rows.size(), 100u);
        EXPECT_NEAR(rows.front().frequencyHz, 20, 1e-3);
        EXPECT_NEAR(rows.back().frequencyHz, 20000, 1e-3);
        const double h2 = 20 * std::log10(c.circuit.a2 * std::pow(10.0, -6 / 20.0) / 2);
        for (const Row& r : rows) {
            SCOPED_TRACE(r.frequencyHz);
            const Complex expected =
                At(c.expected, r.frequencyHz) * std::polar(1.0, -2 * kPi * r.frequencyHz * c.leftAheadFrames / 48000);
            const double db = 20 * std::log10(std::abs(expected));
            if (db < -40)
                continue;
            EXPECT_NEAR(r.magnitudeDb, db, c.toleranceDb);
            EXPECT_NEAR(std::remainder(r.phaseDeg - std::arg(expected) * 180 / kPi, 360.0), 0, c.toleranceDeg);
            EXPECT_EQ(std::isnan(r.h2Db), 2 * r.frequencyHz > 20000 * (1 + 1e-6));
            // The card's circuit works at its own rate: the harmonics of the
            // sweep above 12 kHz fold back below half the rate and blur the
            // highest harmonics read. An analogue circuit has none.
            if (c.circuit.a2 != 0 && r.frequencyHz >= 40 && r.frequencyHz <= 8000) {
                EXPECT_NEAR(r.h2Db, h2, 0.5);
                if (!std::isnan(r.h3Db)) {
                    EXPECT_LT(r.h3Db, h2 - 20);
                }
            }
        }
    }
}

// The latency printed is the path's: never less than the circuit's delay,
// at most the delay and what the input had taken but not handed over when
// the sweep started (a buffer of the loop's). The signal-to-noise ratio is
// a figure, or over an input exactly silent before the sweep (a gain that
// rounds the sweep's dither away) the bound 16 bits give.
TEST_F(ResponseRunTest, ThePrintedLatencyIsThePathsAndTheRatioIsNeverBlank)
{
    struct Case {
        int delayFrames;
        double gain;
        bool silentLead;
    };
    const Case cases[] = {{0, 1.0, false}, {480, 0.4, true}, {4800, 1.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delayFrames);
        LoopbackCard::Reset();
        LoopbackCircuit circuit;
        circuit.gain = c.gain;
        circuit.delayFrames[0] = circuit.delayFrames[1] = c.delayFrames;
        LoopbackCard::SetCircuit(circuit);
        testing::internal::CaptureStdout();
        const int code = ResponseRun(Options(false), "soundlab").Run();
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_EQ(code, kExitOk) << printed;
        double ms = 0, samples = 0;
        ASSERT_EQ(std::sscanf(printed.c_str(), "latency: %lf ms (%lf samples", &ms, &samples), 2) << printed;
        EXPECT_GE(samples, c.delayFrames - 0.05) << printed;
        EXPECT_LE(samples, c.delayFrames + 2048.0) << printed;
        EXPECT_NEAR(ms, samples / 48.0, 0.001);
        const size_t at = printed.find("signal-to-noise ratio: ");
        ASSERT_NE(at, std::string::npos) << printed;
        const std::string ratio = printed.substr(at + 23);
        if (c.silentLead) {
            // -6 dBFS times the gain over half a step: 79.3 dB.
            double bound = 0;
            ASSERT_EQ(std::sscanf(ratio.c_str(), "> %lf dB", &bound), 1) << printed;
            EXPECT_NEAR(bound, 10 * std::log10(std::pow(0.4 * 0.5, 2) / 2 / std::pow(0.5 / 32768, 2)), 0.5);
        } else {
            double db = 0;
            ASSERT_EQ(std::sscanf(ratio.c_str(), "%lf dB", &db), 1) << printed;
            EXPECT_GT(db, 60) << printed;
        }
    }
}

TEST_F(ResponseRunTest, EachFailureHasItsExitCodeAndLeavesNoFile)
{
    struct Case {
        const char* name;
        LoopbackFaults faults;
        double gain;
        const char* file;
        int code;
    };
    LoopbackFaults outputFails;
    outputFails.outOpenFails = true;
    LoopbackFaults serverGone;
    serverGone.serverGone = true;
    const Case cases[] = {
        {"output does not open", outputFails, 1, "out.csv", kExitNoDevice},
        {"no server", serverGone, 1, "out.csv", kExitNoDevice},
        {"the circuit's gain overloads the input", {}, 2.5, "out.csv", kExitNoSignal},
        {"nothing comes back", {}, 0, "out.csv", kExitNoSignal},
        {"file in a missing folder", {}, 1, "missing/out.csv", kExitFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackCard::Reset();
        LoopbackCard::SetSpeed(8.0);
        LoopbackCard::SetFaults(c.faults);
        LoopbackCircuit circuit;
        circuit.gain = c.gain;
        LoopbackCard::SetCircuit(circuit);
        CommandLine cl = Options(false);
        cl.csvPath = (m_dir / c.file).string();
        EXPECT_EQ(ResponseRun(cl, "soundlab").Run(), c.code);
        EXPECT_FALSE(std::filesystem::exists(cl.csvPath));
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    }
}

} // namespace
