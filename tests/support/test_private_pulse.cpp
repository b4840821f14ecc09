// SPDX-License-Identifier: GPL-3.0-or-later
// The private sound server helper itself, on the kind SOUNDLAB_SOUND_SERVER
// names: a server killed and started again answers on the same socket with
// the null sink as default, a paused server does not answer until it goes on,
// and no server process outlives Stop or a test process that was killed.
#include "tests/support/PrivatePulseTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
            text.append(buf, n);
        pclose(pipe);
    }
    return text;
}

// What the server says about itself, within 3 s (a paused server says nothing).
std::string ServerInfo()
{
    return Output("timeout 3 pactl info 2>/dev/null");
}

// Processes other than this one whose environment or command line names the
// folder and that have not ended: every server process is given paths in it.
int LiveProcessesUsing(const std::string& folder)
{
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stol(name) == getpid())
            continue;
        const std::string stat = PrivatePulse::ReadProcessFile(entry.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z')
            continue;
        if (PrivatePulse::ReadProcessFile(entry.path() / "environ").find(folder) != std::string::npos ||
            PrivatePulse::ReadProcessFile(entry.path() / "cmdline").find(folder) != std::string::npos)
            ++count;
    }
    return count;
}

bool NoneLeftWithin(const std::string& folder, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (LiveProcessesUsing(folder) > 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class PrivateServerTest : public PrivatePulseTest {};

TEST_F(PrivateServerTest, KilledServerStartsAgainOnTheSameSocketWithTheSinkAsDefault)
{
    const std::string address = m_pulse.ServerAddress();
    const std::string folder = m_pulse.Folder();
    ASSERT_EQ(std::getenv("PULSE_SERVER"), address);
    const std::string before = ServerInfo();
    EXPECT_NE(before.find("Default Source: soundlab_null.monitor"), std::string::npos) << before;
    EXPECT_NE(before.find("Default Sink: soundlab_null"), std::string::npos) << before;
    EXPECT_GT(LiveProcessesUsing(folder), 0);

    m_pulse.Kill();
    EXPECT_FALSE(m_pulse.Running());
    EXPECT_TRUE(NoneLeftWithin(folder, 1s)) << "server processes outlived Kill";
    EXPECT_EQ(ServerInfo(), "");
    EXPECT_EQ(std::getenv("PULSE_SERVER"), address);

    ASSERT_EQ(m_pulse.Start(), "");
    EXPECT_EQ(m_pulse.ServerAddress(), address);
    EXPECT_EQ(m_pulse.Folder(), folder);
    EXPECT_EQ(std::getenv("PULSE_SERVER"), address);
    const std::string after = ServerInfo();
    EXPECT_NE(after.find("Default Source: soundlab_null.monitor"), std::string::npos) << after;

    ASSERT_EQ(m_pulse.Restart(), "");
    EXPECT_NE(ServerInfo().find("Default Source: soundlab_null.monitor"), std::string::npos);
}

TEST_F(PrivateServerTest, PausedServerAnswersOnlyOnceResumedAndStopEndsItPausedOrNot)
{
    m_pulse.Pause();
    EXPECT_EQ(ServerInfo(), "") << "a paused server answered";
    m_pulse.Resume();
    EXPECT_NE(ServerInfo().find("soundlab_null"), std::string::npos);

    const std::string folder = m_pulse.Folder();
    m_pulse.Pause();
    const auto start = std::chrono::steady_clock::now();
    m_pulse.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 7s);
    EXPECT_TRUE(NoneLeftWithin(folder, 1s)) << "server processes outlived Stop";
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(m_pulse.ServerAddress(), "");
}

// Run by the test below in a process of its own, which is then killed.
TEST_F(PrivateServerTest, DISABLED_HoldsAServerUntilKilled)
{
    std::printf("folder=%s\n", m_pulse.Folder().c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(60s);
}

TEST_F(PrivateServerTest, ServerEndsWithAKilledTestProcess)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=PrivateServerTest.DISABLED_HoldsAServerUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    // The child's output up to the folder line, within 20 s.
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (text.find("folder=/") == std::string::npos || text.find('\n', text.find("folder=/")) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            break;
        char buf[256];
        struct timeval tv {
            0, 100000
        };
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(out[0], &fds);
        if (select(out[0] + 1, &fds, nullptr, nullptr, &tv) > 0) {
            const ssize_t n = read(out[0], buf, sizeof(buf));
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
    }
    close(out[0]);
    const size_t at = text.find("folder=/");
    if (at == std::string::npos) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        FAIL() << "the child did not start its server:\n" << text;
    }
    const std::string folder = text.substr(at + 7, text.find('\n', at) - at - 7);
    EXPECT_GT(LiveProcessesUsing(folder), 0);

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(NoneLeftWithin(folder, 5s)) << "server processes outlived the killed test process";
    // The next helper tidies the dead process's folder away.
    PrivatePulse next;
    ASSERT_EQ(next.Start(), "");
    EXPECT_FALSE(fs::exists(folder));
    next.Stop();
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
