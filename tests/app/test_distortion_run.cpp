// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's distortion measurement in-process on the loopback sound
// card: a clean tone comes back at the frequency and level it was played at;
// each failure (no device, a server lost mid-way, an overloaded input, a file
// that cannot be written) gives its exit code and leaves no file; a tone lost
// in the noise or without harmonics in band says so. On a private sound
// server: a server that stalls or dies during the measurement ends it in
// bounded time.
#include "app/cli/DistortionRun.h"
#include "app/cli/PlayCaptureLoop.h"
#include "audio/TestTone.h"
#include "platform/waveaudio/WaveBackend.h"
#include "platform/waveaudio/loopback/LoopbackCard.h"
#include "tests/support/PrivatePulseTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

namespace {

class DistortionRunTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        LoopbackCard::Use();
        LoopbackCard::Reset();
        LoopbackCard::SetSpeed(8.0);
        char tmpl[] = "/tmp/soundlab-cli-test-XXXXXX";
        m_dir = mkdtemp(tmpl);
        // No calibration unless a test writes one.
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_oldConfig = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    }

    void TearDown() override
    {
        if (m_oldConfig)
            setenv("XDG_CONFIG_HOME", m_oldConfig->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        LoopbackCard::Reset();
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    }

    CommandLine Options(double frequencyHz, double levelDbfs) const
    {
        CommandLine cl;
        cl.action = CommandLine::Action::MeasureDistortion;
        cl.csvPath = (m_dir / "out.csv").string();
        cl.frequencyHz = frequencyHz;
        cl.levelDbfs = levelDbfs;
        cl.seconds = 1.5;
        return cl;
    }

    // The rows of the result file after the header line, as written.
    std::map<std::string, std::string> Fields() const
    {
        std::map<std::string, std::string> rows;
        std::ifstream in(m_dir / "out.csv");
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line.rfind("quantity,value", 0), 0u) << line;
        while (std::getline(in, line)) {
            const size_t comma = line.find(',');
            if (comma != std::string::npos)
                rows[line.substr(0, comma)] = line.substr(comma + 1);
        }
        return rows;
    }

    // The same as numbers; a harmonic under the floor ("<N") as its bound N.
    std::map<std::string, double> Rows() const
    {
        std::map<std::string, double> rows;
        for (const auto& [name, value] : Fields())
            rows[name] = std::strtod(value.c_str() + (value.rfind('<', 0) == 0 ? 1 : 0), nullptr);
        return rows;
    }

    std::filesystem::path m_dir;
    std::optional<std::string> m_oldConfig;
};

TEST_F(DistortionRunTest, ACleanToneComesBackAtItsFrequencyAndLevel)
{
    // At real speed: faster, the cable holds so little time that a thread
    // held up on a loaded machine leaves gaps in the tone.
    LoopbackCard::SetSpeed(1.0);
    for (const auto& [frequency, level] : {std::pair{1000.0, -6.0}, std::pair{3456.7, -20.0}}) {
        SCOPED_TRACE(frequency);
        ASSERT_EQ(DistortionRun(Options(frequency, level), "soundlab").Run(), kExitOk);
        auto rows = Rows();
        EXPECT_NEAR(rows["fundamental_hz"], frequency, 0.01);
        // The loopback cable carries the samples unchanged: the level is the
        // one played (the file gives 0.01 dB).
        EXPECT_NEAR(rows["fundamental_dbfs"], level, 0.02);
        // Only the dither's noise is left: triangular dither of one step and
        // the rounding give 0.5 steps RMS, -93.3 dBFS (AES17) over the band;
        // the harmonics are far below that.
        EXPECT_LT(rows["h2_db"], -100);
        EXPECT_LT(rows["h3_db"], -100);
        EXPECT_NEAR(rows["snr_db"], 93.3 + level, 3);
        EXPECT_NEAR(rows["thdn_db"], -93.3 - level, 3);
    }
}

// A tone that the analysis still finds but that hardly stands above the
// noise is no result; one with every harmonic beyond half the rate is, with
// no THD; harmonics under the floor read as a bound.
TEST_F(DistortionRunTest, ATonePastTheNoiseOrItsHarmonicsPastTheBandSaysSo)
{
    struct Case {
        const char* name;
        double frequencyHz, levelDbfs;
        int code;
        const char* said; // on stderr
    };
    // The loop's noise is the dither's, -93.3 dBFS: at -100 dBFS the tone is
    // 7 dB under it, at -75 dBFS 18 dB over.
    const Case cases[] = {
        {"-100 dBFS", 1000, -100, kExitNoSignal, "above the noise, and a result needs 10 dB"},
        {"-75 dBFS", 1000, -75, kExitOk, ""},
        {"12345.6 Hz", 12345.6, -6, kExitOk, "no THD is measured"},
    };
    LoopbackCard::SetSpeed(1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_dir / "out.csv");
        testing::internal::CaptureStderr();
        const int code = DistortionRun(Options(c.frequencyHz, c.levelDbfs), "soundlab").Run();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(code, c.code) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::filesystem::exists(m_dir / "out.csv"), c.code == kExitOk);
        if (c.code != kExitOk)
            continue;
        const std::map<std::string, std::string> fields = Fields();
        if (c.frequencyHz * 2 > 24000) {
            EXPECT_EQ(fields.at("thd_percent"), "no_harmonic_in_band");
            EXPECT_EQ(fields.at("thd_db"), "no_harmonic_in_band");
            EXPECT_EQ(fields.at("h2_db"), "");
        } else {
            // Little but noise in the harmonics' lobes: most read as the
            // bound (a lobe's noise varies by a dB or so; the 16-bit steps
            // leave a trace of H2 some 4 dB over it).
            int bounds = 0;
            for (int h = 2; h <= 9; ++h)
                bounds += fields.at("h" + std::to_string(h) + "_db").rfind('<', 0) == 0 ? 1 : 0;
            EXPECT_GE(bounds, 6);
        }
    }
}

// A card with a second pair of devices beside the default pair, which takes
// every resolution: the tone played on it and captured from it by name,
// through a circuit that adds a second harmonic 130 dB under a -6 dBFS tone,
// comes back with that harmonic in float and in 24 bits; a tone played on the
// other pair does not come back; a device pulled out ends the measurement at
// once; a name that is not there is refused.
TEST_F(DistortionRunTest, TheChosenDevicesAreMeasuredInTheirResolutionUntilOneIsPulledOut)
{
    const auto device = [](const char* name, const char* wiredTo) {
        LoopbackDevice d;
        d.name = name;
        d.description = name;
        d.nativeRate = 96000;
        d.nativeSamples = WAVE_SAMPLES_F32;
        d.sampleKinds = WAVE_SAMPLES_S16 | WAVE_SAMPLES_S24 | WAVE_SAMPLES_F32;
        d.wiredTo = wiredTo;
        return d;
    };
    const LoopbackDevice defaultIn = device("lab.in", "lab.out"), defaultOut = device("lab.out", "");
    const LoopbackDevice usbIn = device("usb.in", "usb.out"), usbOut = device("usb.out", "");
    const auto useCard = [&] {
        LoopbackCard::Reset();
        LoopbackCard::SetSpeed(1.0);
        LoopbackCard::SetDevices({defaultIn, usbIn}, {defaultOut, usbOut});
        LoopbackCircuit circuit;
        circuit.a2 = 2 * std::pow(10.0, -130 / 20.0) / std::pow(10.0, -6 / 20.0);
        LoopbackCard::SetCircuit(circuit);
    };
    const auto options = [&](SampleFormat format, const char* output) {
        CommandLine cl = Options(997, -6);
        cl.input = "usb.in";
        cl.output = output;
        cl.rate = 96000;
        cl.format = format;
        return cl;
    };
    // H2 = a2 A / 2 against the fundamental A. The 24-bit capture's rounding
    // (undithered) lies near one step, 2.5 dB under the harmonic.
    for (const auto& [format, tolerance] : {std::pair{SampleFormat::F32, 0.2}, std::pair{SampleFormat::S24, 1.5}}) {
        SCOPED_TRACE(SampleFormatName(format));
        useCard();
        ASSERT_EQ(DistortionRun(options(format, "usb.out"), "soundlab").Run(), kExitOk);
        auto rows = Rows();
        EXPECT_NEAR(rows["h2_db"], -130, tolerance);
        EXPECT_NEAR(rows["fundamental_hz"], 997, 0.01);
        EXPECT_NEAR(rows["fundamental_dbfs"], -6, 0.02);
    }

    useCard();
    std::filesystem::remove(m_dir / "out.csv");
    EXPECT_EQ(DistortionRun(options(SampleFormat::F32, "lab.out"), "soundlab").Run(), kExitNoSignal)
        << "the chosen input heard the other output";

    CommandLine unknown = options(SampleFormat::F32, "usb.out");
    unknown.input = "usb.gone";
    testing::internal::CaptureStderr();
    EXPECT_EQ(DistortionRun(unknown, "soundlab").Run(), kExitUsage);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no input named \"usb.gone\" (there are: lab.in, usb.in;"), std::string::npos) << said;

    for (const char* pulled : {"usb.in", "usb.out"}) {
        SCOPED_TRACE(pulled);
        useCard();
        CommandLine cl = options(SampleFormat::F32, "usb.out");
        cl.seconds = 600;
        std::chrono::steady_clock::time_point hit;
        std::thread puller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            hit = std::chrono::steady_clock::now();
            LoopbackCard::Unplug(pulled);
        });
        testing::internal::CaptureStderr();
        const int code = DistortionRun(cl, "soundlab").Run();
        const auto end = std::chrono::steady_clock::now();
        const std::string told = testing::internal::GetCapturedStderr();
        puller.join();
        EXPECT_EQ(code, kExitNoSignal) << told;
        EXPECT_NE(told.find(std::string(pulled) + " was disconnected during the measurement"), std::string::npos)
            << told;
        EXPECT_LT(end - hit, std::chrono::milliseconds(1500));
        EXPECT_FALSE(std::filesystem::exists(cl.csvPath));
    }
}

TEST_F(DistortionRunTest, EachFailureHasItsExitCodeAndLeavesNoFile)
{
    struct Case {
        const char* name;
        LoopbackFaults faults;
        double level;
        const char* file;
        int code;
    };
    LoopbackFaults outputFails;
    outputFails.outOpenFails = true;
    LoopbackFaults inputFails;
    inputFails.inOpenFails = true;
    LoopbackFaults serverGone;
    serverGone.serverGone = true;
    const Case cases[] = {
        {"output does not open", outputFails, -6, "out.csv", kExitNoDevice},
        {"input does not open", inputFails, -6, "out.csv", kExitNoDevice},
        {"no server", serverGone, -6, "out.csv", kExitNoDevice},
        {"a full-scale tone overloads the input", {}, 0, "out.csv", kExitNoSignal},
        {"file in a missing folder", {}, -6, "missing/out.csv", kExitFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackCard::Reset();
        LoopbackCard::SetSpeed(8.0);
        LoopbackCard::SetFaults(c.faults);
        CommandLine cl = Options(1000, c.level);
        cl.csvPath = (m_dir / c.file).string();
        EXPECT_EQ(DistortionRun(cl, "soundlab").Run(), c.code);
        EXPECT_FALSE(std::filesystem::exists(cl.csvPath));
        EXPECT_EQ(LoopbackCard::OpenInputs(), 0);
        EXPECT_EQ(LoopbackCard::OpenOutputs(), 0);
    }
}

TEST_F(DistortionRunTest, AServerLostDuringTheMeasurementEndsItAtOnce)
{
    // Long enough that only the loss can end it in time.
    CommandLine cl = Options(1000, -6);
    cl.seconds = 600;
    std::thread loser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        LoopbackFaults f;
        f.serverGone = true;
        LoopbackCard::SetFaults(f);
    });
    const auto t0 = std::chrono::steady_clock::now();
    const int code = DistortionRun(cl, "soundlab").Run();
    const auto took = std::chrono::steady_clock::now() - t0;
    loser.join();
    EXPECT_EQ(code, kExitNoDevice);
    // At once, not only when capture has been silent for PlayCaptureLoop::kStallMs.
    EXPECT_LT(took, std::chrono::milliseconds(PlayCaptureLoop::kStallMs - 1000));
    EXPECT_FALSE(std::filesystem::exists(cl.csvPath));
}

class DistortionRunOnServer : public PrivatePulseTest {
  protected:
    void SetUp() override
    {
        SetWaveBackend(nullptr);
        PrivatePulseTest::SetUp();
        char tmpl[] = "/tmp/soundlab-cli-test-XXXXXX";
        m_dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        PrivatePulseTest::TearDown();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path m_dir;
};

TEST_F(DistortionRunOnServer, AServerThatStallsOrDiesMidwayEndsTheMeasurementInBoundedTime)
{
    struct Case {
        const char* name;
        bool kill; // else paused
        std::chrono::milliseconds limit;
    };
    // A dead server is heard of at once; a stalled one once capture has been
    // silent for PlayCaptureLoop::kStallMs, and the stop and close give up on it
    // within a fraction of a second each.
    const Case cases[] = {
        {"stalled", false, std::chrono::milliseconds(PlayCaptureLoop::kStallMs + 2500)},
        {"died", true, std::chrono::milliseconds(2500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!m_pulse.Running()) {
            ASSERT_EQ(m_pulse.Start(), "");
        }
        CommandLine cl;
        cl.action = CommandLine::Action::MeasureDistortion;
        cl.csvPath = (m_dir / "out.csv").string();
        cl.seconds = 600;
        std::chrono::steady_clock::time_point hit;
        std::thread breaker([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            hit = std::chrono::steady_clock::now();
            if (c.kill)
                m_pulse.Kill();
            else
                m_pulse.Pause();
        });
        const int code = DistortionRun(cl, "soundlab").Run();
        const auto end = std::chrono::steady_clock::now();
        breaker.join();
        if (!c.kill) {
            m_pulse.Resume();
            m_pulse.Kill();
        }
        EXPECT_EQ(code, kExitNoDevice);
        EXPECT_LT(end - hit, c.limit);
        EXPECT_FALSE(std::filesystem::exists(cl.csvPath));
    }
}

// The command line plays the tab's own test tone: for the same frequency and
// level the same samples, buffer after buffer, dither included.
TEST(PlayCaptureLoopTone, IsTheTabsTestToneSampleForSample)
{
    for (const auto& [frequency, level] : {std::pair{1000.0, -6.0}, std::pair{3456.7, -20.0}, std::pair{20.0, 0.0}}) {
        SCOPED_TRACE(frequency);
        CTestTone tab;
        tab.SetFrequency(frequency);
        tab.SetLevel(level);
        PlayCaptureLoop::Source cli = PlayCaptureLoop::Tone(frequency, level);
        std::vector<int16_t> fromTab(2 * CTestTone::kBufferFrames), fromCli(fromTab.size());
        for (int buffer = 0; buffer < 30; ++buffer) {
            tab.Fill(fromTab.data(), CTestTone::kBufferFrames);
            cli(fromCli.data(), CTestTone::kBufferFrames, SampleFormat::S16);
            ASSERT_EQ(fromTab, fromCli) << "buffer " << buffer;
        }
    }
}

} // namespace
