// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivatePulse.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopTimeout = std::chrono::seconds(3);

// The scripts that set up and run each kind of server, the same ones
// tools/private-pulse.sh runs.
#ifndef SOUNDLAB_PULSEAUDIO_SERVER_SCRIPT
#define SOUNDLAB_PULSEAUDIO_SERVER_SCRIPT "tools/pulseaudio-server.sh"
#endif
#ifndef SOUNDLAB_PIPEWIRE_SERVER_SCRIPT
#define SOUNDLAB_PIPEWIRE_SERVER_SCRIPT "tools/pipewire-server.sh"
#endif
constexpr const char* kPulseAudioScript = SOUNDLAB_PULSEAUDIO_SERVER_SCRIPT;
constexpr const char* kPipeWireScript = SOUNDLAB_PIPEWIRE_SERVER_SCRIPT;

// Variables the daemon must not inherit: they could lead it to the user's
// sound server, session bus or configuration.
bool InheritedByDaemon(const std::string& entry)
{
    static const char* const dropped[] = {"PULSE_",   "PIPEWIRE_",        "XDG_", "DBUS_",
                                          "DISPLAY=", "WAYLAND_DISPLAY=", "HOME="};
    for (const char* prefix : dropped)
        if (entry.rfind(prefix, 0) == 0)
            return false;
    return true;
}

bool WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// True once something accepts connections on the socket.
bool SocketAnswers(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

constexpr const char* kFolderPrefix = "soundlab-pulse-";

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty())
            continue;
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace

std::string PrivatePulse::ReadProcessFile(const std::string& path)
{
    try {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

// True while a process of the group is alive. Members that have exited but
// not been reaped yet (their parent may be init, which reaps when it will)
// no longer hold sockets or locks, so they do not count.
bool GroupHasLiveMembers(pid_t group)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = PrivatePulse::ReadProcessFile(entry.path() / "stat");
        // "pid (name) state ppid pgrp ...": the name may hold anything, so
        // the fields are read after its last parenthesis.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 1));
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (!(fields >> state >> ppid >> pgrp))
            continue;
        if (pgrp == group && state != 'Z' && state != 'X')
            return true;
    }
    return false;
}

// Everything the child needs is prepared before fork: between fork and exec
// only async-signal-safe calls are made.
struct ChildArgs {
    explicit ChildArgs(std::vector<std::string> args, std::vector<std::string> env)
        : m_args(std::move(args)), m_env(std::move(env))
    {
        for (auto& a : m_args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : m_env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    std::vector<std::string> m_args, m_env;
    std::vector<char*> argv, envp;
};

// A server's script run on its folder. The script rebuilds the server's
// environment from nothing; it only needs PATH from ours.
ChildArgs ServerScript(const char* script, const std::string& folder)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (InheritedByDaemon(*e))
            env.emplace_back(*e);
    return ChildArgs({"/bin/sh", script, folder}, std::move(env));
}

// Starts a server process with its output in the log. In a group of its own
// when newGroup is set, so that the servers it starts can be signalled as one.
// Returns the pid, or -1 with the reason in error.
pid_t Spawn(const ChildArgs& child, const std::string& logPath, bool newGroup, std::string& error)
{
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) {
        if (logFd >= 0)
            close(logFd);
        if (nullFd >= 0)
            close(nullFd);
        error = "cannot open the server's log " + logPath;
        return -1;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        if (newGroup)
            setsid();
        // Should the test process die, the server goes with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(nullFd, STDIN_FILENO);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        execve(child.argv[0], child.argv.data(), child.envp.data());
        _exit(127);
    }
    close(logFd);
    close(nullFd);
    if (pid < 0)
        error = std::string("fork failed: ") + std::strerror(errno);
    return pid;
}

// Folders left behind by test processes that were killed (their daemons went
// with them): each folder names the process that made it.
void RemoveAbandonedFolders()
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/tmp", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kFolderPrefix, 0) != 0)
            continue;
        std::ifstream in(entry.path() / "owner");
        long owner = 0;
        if (!(in >> owner) || owner <= 0)
            continue;
        if (kill(static_cast<pid_t>(owner), 0) == -1 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
}

} // namespace

PrivatePulse::~PrivatePulse()
{
    Stop();
}

PrivatePulse::Kind PrivatePulse::KindFromEnvironment()
{
    const char* kind = std::getenv(kKindVariable);
    return kind != nullptr && std::string_view(kind) == "pipewire" ? Kind::PipeWire : Kind::PulseAudio;
}

const char* PrivatePulse::KindName(Kind kind)
{
    return kind == Kind::PipeWire ? "pipewire" : "pulseaudio";
}

std::string PrivatePulse::FindBinary()
{
    return FindOnPath("pulseaudio");
}

std::string PrivatePulse::MissingProgram(Kind kind)
{
    if (kind == Kind::PulseAudio) {
        if (FindBinary().empty())
            return "pulseaudio";
        return access(kPulseAudioScript, R_OK) != 0 ? kPulseAudioScript : "";
    }
    for (const char* program : {"pipewire", "wireplumber", "pipewire-pulse", "dbus-run-session", "pactl"})
        if (FindOnPath(program).empty())
            return program;
    if (access(kPipeWireScript, R_OK) != 0)
        return kPipeWireScript;
    return {};
}

std::string PrivatePulse::MakeFolder()
{
    // A short base keeps the socket path within the 108 bytes a unix socket
    // address allows.
    RemoveAbandonedFolders();
    std::string base = std::string("/tmp/") + kFolderPrefix + "XXXXXX";
    if (mkdtemp(base.data()) == nullptr)
        return std::string("cannot make a temporary folder: ") + std::strerror(errno);
    m_dir = base;
    const fs::path dir(m_dir);
    WriteFile(dir / "owner", std::to_string(getpid()) + "\n");
    // The server's script makes the rest: its folders and the client's and
    // the server's configuration.
    return {};
}

std::string PrivatePulse::Start()
{
    if (Running())
        return "already running";
    const std::string missing = MissingProgram(m_kind);
    if (!missing.empty())
        return missing + " is not installed";

    const bool fresh = m_dir.empty();
    if (fresh) {
        const std::string error = MakeFolder();
        if (!error.empty()) {
            Stop();
            return error;
        }
    }
    const std::string error = m_kind == Kind::PulseAudio ? StartPulseAudio() : StartPipeWire();
    if (!error.empty()) {
        EndDaemon(SIGKILL);
        if (fresh)
            Stop();
        return error;
    }

    // The client reads these at each connection. The cookie and client
    // configuration live in our folder, so nothing is written to the user's.
    // A server started again after Kill has the same address, so the
    // environment already points at it.
    if (m_savedEnv.empty()) {
        const fs::path dir(m_dir);
        const std::pair<const char*, std::string> clientEnv[] = {
            {"PULSE_SERVER", m_server},
            {"PULSE_COOKIE", (dir / "cookie").string()},
            {"PULSE_CLIENTCONFIG", (dir / "client.conf").string()},
        };
        for (const auto& [name, value] : clientEnv) {
            const char* old = std::getenv(name);
            m_savedEnv.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
    }
    return {};
}

std::string PrivatePulse::StartPulseAudio()
{
    const fs::path dir(m_dir);
    const std::string socketPath = (dir / "run" / "native").string();
    m_server = "unix:" + socketPath;

    // The script writes the daemon's configuration (the null sink and its
    // defaults first, so that the socket appears only once the daemon has
    // everything a test needs) and becomes the daemon.
    const ChildArgs child = ServerScript(kPulseAudioScript, m_dir);
    std::string error;
    m_pid = Spawn(child, (dir / "daemon.log").string(), false, error);
    if (m_pid < 0)
        return error;
    return WaitUntilReady(socketPath, "");
}

std::string PrivatePulse::StartPipeWire()
{
    const fs::path dir(m_dir);
    const std::string socketPath = (dir / "run" / "pulse" / "native").string();
    m_server = "unix:" + socketPath;
    const std::string readyPath = (dir / "ready").string();
    unlink(readyPath.c_str());

    const ChildArgs child = ServerScript(kPipeWireScript, m_dir);
    std::string error;
    m_pid = Spawn(child, (dir / "daemon.log").string(), true, error);
    if (m_pid < 0)
        return error;
    return WaitUntilReady(socketPath, readyPath);
}

std::string PrivatePulse::WaitUntilReady(const std::string& socketPath, const std::string& readyPath)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!(readyPath.empty() || access(readyPath.c_str(), F_OK) == 0) || !SocketAnswers(socketPath)) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The leader is gone; any server it left is ended with the group.
            if (m_kind == Kind::PipeWire)
                kill(-m_pid, SIGKILL);
            m_pid = -1;
            return std::string(KindName(m_kind)) + " exited during start-up (status " + std::to_string(status) +
                   "):\n" + LogTail();
        }
        if (std::chrono::steady_clock::now() > deadline)
            return std::string(KindName(m_kind)) + " was not ready within 15 s:\n" + LogTail();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

void PrivatePulse::SignalServer(int signal)
{
    if (m_pid <= 0)
        return;
    // The PipeWire servers are the leader's group; the leader, its session
    // bus and the servers all get the signal.
    kill(m_kind == Kind::PipeWire ? -m_pid : m_pid, signal);
}

void PrivatePulse::EndDaemon(int signal)
{
    if (m_pid <= 0)
        return;
    SignalServer(signal);
    // A paused server only sees the signal once it goes on.
    SignalServer(SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    // The leader is left unreaped until the end, so its id (the group's id)
    // cannot be taken by another process while the group is signalled.
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == m_pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            SignalServer(SIGKILL);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m_kind == Kind::PipeWire) {
        // Whatever the leader left behind must be gone before a new server
        // takes the same socket and lock files.
        SignalServer(SIGKILL);
        const auto killDeadline = std::chrono::steady_clock::now() + kStopTimeout;
        while (GroupHasLiveMembers(m_pid) && std::chrono::steady_clock::now() < killDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void PrivatePulse::Kill()
{
    EndDaemon(SIGKILL);
}

std::string PrivatePulse::Restart()
{
    Kill();
    return Start();
}

void PrivatePulse::Pause()
{
    SignalServer(SIGSTOP);
}

void PrivatePulse::Resume()
{
    SignalServer(SIGCONT);
}

void PrivatePulse::Stop()
{
    for (const auto& [name, value] : m_savedEnv) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    m_savedEnv.clear();
    EndDaemon(SIGTERM);
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
        m_dir.clear();
    }
    m_server.clear();
}

std::vector<std::string> PrivatePulse::ClientEnvironment() const
{
    if (m_dir.empty())
        return {};
    const fs::path dir(m_dir);
    return {"PULSE_SERVER=" + m_server, "PULSE_COOKIE=" + (dir / "cookie").string(),
            "PULSE_CLIENTCONFIG=" + (dir / "client.conf").string()};
}

std::string PrivatePulse::LogTail() const
{
    std::ifstream in(fs::path(m_dir) / "daemon.log");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kTail = 2000;
    return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}
