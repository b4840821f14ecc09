// SPDX-License-Identifier: GPL-3.0-or-later
// The PulseAudio back end's device lists and opening rules, against a private
// daemon and against servers that cannot be reached.
#include "platform/waveaudio/pulse/PulseBackend.h"
#include "tests/support/PrivatePulseTest.h"
#include "tests/support/ToneCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

  private:
    std::string m_name;
    std::optional<std::string> m_old;
};

class PulseBackendTest : public PrivatePulseTest {};

TEST_F(PulseBackendTest, ListsTheServersSourcesAndSinksWithSaneCaps)
{
    IWaveBackend& backend = PulseBackend();
    ASSERT_EQ(backend.InputDeviceCount(), 1u); // the null sink's monitor
    EXPECT_EQ(backend.OutputDeviceCount(), 1u);

    WAVEINCAPSA caps;
    std::memset(&caps, 0x5A, sizeof(caps));
    ASSERT_TRUE(backend.InputDeviceCaps(0, &caps));
    EXPECT_STREQ(caps.szPname, "Monitor of SoundLab-Null");
    EXPECT_EQ(caps.wChannels, 2);
    EXPECT_EQ(caps.dwFormats & WAVE_FORMAT_48S16, WAVE_FORMAT_48S16);
    EXPECT_EQ(caps.dwFormats & WAVE_FORMAT_4S16, WAVE_FORMAT_4S16);
    EXPECT_EQ(caps.wReserved1, 0);
    EXPECT_FALSE(backend.InputDeviceCaps(1, &caps));
    EXPECT_FALSE(backend.InputDeviceCaps(0, nullptr));
}

TEST_F(PulseBackendTest, DefaultDeviceComesFirstAndLongNamesAreCutWhole)
{
    // A second sink with a long non-ASCII description: 20 two-byte
    // characters, 40 bytes, more than the 31 the name field holds.
    std::string longName;
    for (int i = 0; i < 20; ++i)
        longName += "\xC3\x84"; // Ä
    ASSERT_TRUE(Pactl("load-module module-null-sink sink_name=second sink_properties=device.description=" + longName));
    ASSERT_TRUE(Pactl("set-default-source second.monitor"));

    IWaveBackend& backend = PulseBackend();
    ASSERT_EQ(backend.InputDeviceCount(), 2u);
    EXPECT_EQ(backend.OutputDeviceCount(), 2u);
    WAVEINCAPSA caps{};
    ASSERT_TRUE(backend.InputDeviceCaps(0, &caps));
    // "Monitor of " (11 bytes) and 10 whole characters fit; the 11th would
    // be split by the 31-byte cut, so it is left out.
    std::string expected = "Monitor of ";
    for (int i = 0; i < 10; ++i)
        expected += "\xC3\x84";
    EXPECT_EQ(std::string(caps.szPname), expected);
    ASSERT_TRUE(backend.InputDeviceCaps(1, &caps));
    EXPECT_STREQ(caps.szPname, "Monitor of SoundLab-Null");
}

TEST_F(PulseBackendTest, OpensDefaultsAndRejectsDevicesThatDoNotExist)
{
    IWaveBackend& backend = PulseBackend();
    const WAVEFORMATEX fmt = ToneFormat(48000);
    MMRESULT err = MMSYSERR_ERROR;
    EXPECT_NE(backend.OpenInput(WAVE_MAPPER, fmt, &err), nullptr);
    EXPECT_EQ(err, MMSYSERR_NOERROR);
    EXPECT_NE(backend.OpenInput(0, fmt, &err), nullptr);
    EXPECT_NE(backend.OpenOutput(0, fmt, &err), nullptr);
    EXPECT_EQ(err, MMSYSERR_NOERROR);

    EXPECT_EQ(backend.OpenInput(1, fmt, &err), nullptr);
    EXPECT_EQ(err, MMSYSERR_BADDEVICEID);
    EXPECT_EQ(backend.OpenOutput(7, fmt, &err), nullptr);
    EXPECT_EQ(err, MMSYSERR_BADDEVICEID);
}

TEST(PulseBackendFormat, RejectsAnythingButSixteenBitStereo)
{
    struct Case {
        const char* what;
        void (*change)(WAVEFORMATEX&);
    };
    const Case cases[] = {
        {"mono", [](WAVEFORMATEX& f) { f.nChannels = 1, f.nBlockAlign = 2; }},
        {"8-bit", [](WAVEFORMATEX& f) { f.wBitsPerSample = 8, f.nBlockAlign = 2; }},
        {"float tag", [](WAVEFORMATEX& f) { f.wFormatTag = 3; }},
        {"block align", [](WAVEFORMATEX& f) { f.nBlockAlign = 2; }},
        {"rate 0", [](WAVEFORMATEX& f) { f.nSamplesPerSec = 0; }},
        {"absurd rate", [](WAVEFORMATEX& f) { f.nSamplesPerSec = 50000000; }},
    };
    // No server is needed to turn a format down; point at none so that a
    // connection attempt would show up as NODRIVER instead.
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/soundlab/native");
    for (const Case& c : cases) {
        WAVEFORMATEX f = ToneFormat(48000);
        c.change(f);
        MMRESULT err = MMSYSERR_NOERROR;
        EXPECT_EQ(PulseBackend().OpenInput(WAVE_MAPPER, f, &err), nullptr) << c.what;
        EXPECT_EQ(err, WAVERR_BADFORMAT) << c.what;
        EXPECT_EQ(PulseBackend().OpenOutput(0, f, &err), nullptr) << c.what;
        EXPECT_EQ(err, WAVERR_BADFORMAT) << c.what;
    }
    for (DWORD rate : {8000u, 44100u, 48000u, 192000u})
        EXPECT_TRUE(CPulseBackend::IsSupportedFormat(ToneFormat(rate))) << rate;
}

// A socket that accepts connections (through the listen backlog) but never
// says a word: a server that hangs.
class SilentServer {
  public:
    SilentServer()
    {
        m_dir = std::filesystem::temp_directory_path() / ("soundlab-silent-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_dir);
        m_path = (m_dir / "native").string();
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, m_path.c_str(), sizeof(addr.sun_path) - 1);
        unlink(m_path.c_str());
        bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
        listen(m_fd, 16);
    }
    ~SilentServer()
    {
        close(m_fd);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Address() const { return "unix:" + m_path; }
    // Where the client may keep its cookie instead of the user's home.
    std::string CookiePath() const { return (m_dir / "cookie").string(); }

  private:
    std::filesystem::path m_dir;
    std::string m_path;
    int m_fd = -1;
};

TEST(PulseBackendNoServer, NoDevicesAndOpensFailWithinTheConnectTimeout)
{
    SilentServer silent;
    ScopedEnv cookie("PULSE_COOKIE", silent.CookiePath());
    const std::pair<const char*, std::string> servers[] = {
        {"missing socket", "unix:/nonexistent/soundlab/native"},
        {"server that never answers", silent.Address()},
    };
    // Generous: what matters is that nothing waits much beyond the 2 s
    // connect timeout, or forever.
    const auto bound = std::chrono::seconds(4);
    const WAVEFORMATEX fmt = ToneFormat(48000);
    for (const auto& [what, address] : servers) {
        ScopedEnv server("PULSE_SERVER", address);
        auto t0 = Clock::now();
        EXPECT_EQ(PulseBackend().InputDeviceCount(), 0u) << what;
        EXPECT_LT(Clock::now() - t0, bound) << what;
        t0 = Clock::now();
        MMRESULT err = MMSYSERR_NOERROR;
        EXPECT_EQ(PulseBackend().OpenOutput(0, fmt, &err), nullptr) << what;
        EXPECT_EQ(err, MMSYSERR_NODRIVER) << what;
        EXPECT_LT(Clock::now() - t0, bound) << what;
    }

    // A missing socket is noticed at once, not at the end of the timeout.
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/soundlab/native");
    const auto t0 = Clock::now();
    EXPECT_EQ(PulseBackend().OutputDeviceCount(), 0u);
    WAVEINCAPSA caps{};
    EXPECT_FALSE(PulseBackend().InputDeviceCaps(0, &caps));
    MMRESULT err = MMSYSERR_NOERROR;
    EXPECT_EQ(PulseBackend().OpenInput(WAVE_MAPPER, fmt, &err), nullptr);
    EXPECT_EQ(err, MMSYSERR_NODRIVER);
    EXPECT_LT(Clock::now() - t0, std::chrono::milliseconds(1000));
}

} // namespace
