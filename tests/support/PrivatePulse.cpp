#include "tests/support/PrivatePulse.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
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

constexpr auto kStartTimeout = std::chrono::seconds(10);
constexpr auto kStopTimeout = std::chrono::seconds(3);

// Variables the daemon must not inherit: they could lead it to the user's
// sound server, session bus or configuration.
bool InheritedByDaemon(const std::string& entry)
{
    static const char* const dropped[] = {"PULSE_", "XDG_", "DBUS_", "DISPLAY=", "WAYLAND_DISPLAY=", "HOME="};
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

std::string PrivatePulse::FindBinary()
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty())
            continue;
        const std::string candidate = dir + "/pulseaudio";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string PrivatePulse::Start()
{
    if (Running())
        return "already running";
    const std::string binary = FindBinary();
    if (binary.empty())
        return "pulseaudio not found on PATH";

    // A short base keeps the socket path within the 108 bytes a unix socket
    // address allows.
    RemoveAbandonedFolders();
    std::string base = std::string("/tmp/") + kFolderPrefix + "XXXXXX";
    if (mkdtemp(base.data()) == nullptr)
        return std::string("cannot make a temporary folder: ") + std::strerror(errno);
    m_dir = base;
    const fs::path dir(m_dir);
    WriteFile(dir / "owner", std::to_string(getpid()) + "\n");
    for (const char* sub : {"run", "home", "state", "config"})
        mkdir((dir / sub).c_str(), 0700);
    const std::string socketPath = (dir / "run" / "native").string();
    m_server = "unix:" + socketPath;

    // The null sink and its defaults come first, so the socket appears only
    // once the daemon has everything a test needs.
    //
    // Left alone, an idle null sink works ahead in blocks of 2 s, and a new
    // capture stream on its monitor hears nothing until the block in hand
    // runs out. A muted loop from the monitor back into the sink keeps it
    // working in small blocks for the daemon's whole life (muted, it adds
    // nothing to what is played), and suspending the sink while the loop is
    // set up drops the first large block.
    const std::string sink = kSinkName;
    std::ostringstream script;
    script << "load-module module-null-sink sink_name=" << sink << " rate=" << kSampleRate
           << " sink_properties=device.description=SoundLab-Null\n"
           << "set-default-sink " << sink << "\n"
           << "set-default-source " << sink << ".monitor\n"
           << "suspend-sink " << sink << " 1\n"
           << "load-module module-loopback source=" << sink << ".monitor sink=" << sink
           << " latency_msec=20 source_dont_move=true sink_dont_move=true\n"
           << "set-sink-input-mute 0 1\n" // the loop's own stream, the first one
           << "suspend-sink " << sink << " 0\n"
           << "load-module module-native-protocol-unix socket=" << socketPath << " auth-anonymous=1\n";
    if (!WriteFile(dir / "daemon.pa", script.str()) || !WriteFile(dir / "client.conf", "autospawn = no\n")) {
        Stop();
        return "cannot write the daemon's configuration in " + m_dir;
    }

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (InheritedByDaemon(*e))
            env.emplace_back(*e);
    env.push_back("HOME=" + (dir / "home").string());
    env.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
    env.push_back("XDG_CONFIG_HOME=" + (dir / "config").string());
    env.push_back("XDG_STATE_HOME=" + (dir / "state").string());
    env.push_back("PULSE_RUNTIME_PATH=" + (dir / "run").string());
    env.push_back("PULSE_STATE_PATH=" + (dir / "state").string());
    // A bus address that leads nowhere: the daemon would otherwise register
    // itself on the user's session bus.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string());

    const std::string scriptArg = "--file=" + (dir / "daemon.pa").string();
    // --system=false with -n: a per-user daemon with no default script, also
    // when run as root (it then only warns). No real-time or nice priority:
    // the null sink keeps time by the clock and needs neither.
    std::vector<std::string> args = {binary,
                                     "--daemonize=no",
                                     "--system=false",
                                     "--exit-idle-time=-1",
                                     "-n",
                                     scriptArg,
                                     "--use-pid-file=no",
                                     "--realtime=no",
                                     "--high-priority=no",
                                     "--log-target=stderr",
                                     "--log-level=info"};

    m_args = args;
    m_env = env;
    // Everything the child needs is prepared before fork: between fork and
    // exec only async-signal-safe calls are made.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string logPath = (dir / "daemon.log").string();
    const int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) {
        if (logFd >= 0)
            close(logFd);
        if (nullFd >= 0)
            close(nullFd);
        Stop();
        return "cannot open the daemon's log in " + m_dir;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Should the test process die, the daemon goes with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(nullFd, STDIN_FILENO);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(logFd);
    close(nullFd);
    if (pid < 0) {
        Stop();
        return std::string("fork failed: ") + std::strerror(errno);
    }
    m_pid = pid;

    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!SocketAnswers(socketPath)) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            const std::string log = LogTail();
            Stop();
            return "pulseaudio exited during start-up (status " + std::to_string(status) + "):\n" + log;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            const std::string log = LogTail();
            Stop();
            return "pulseaudio did not open its socket within 10 s:\n" + log;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The client reads these at each connection. The cookie and client
    // configuration live in our folder, so nothing is written to the user's.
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
    return {};
}

void PrivatePulse::EndDaemon(int signal)
{
    if (m_pid <= 0)
        return;
    kill(m_pid, signal);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
}

void PrivatePulse::Kill()
{
    EndDaemon(SIGKILL);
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

std::string PrivatePulse::Restart()
{
    if (Running() || m_dir.empty() || m_args.empty())
        return "no daemon to restart";
    const fs::path dir(m_dir);
    const std::string socketPath = (dir / "run" / "native").string();
    // The dead daemon's socket file would otherwise answer nothing and stay.
    unlink(socketPath.c_str());
    std::vector<char*> argv;
    for (auto& a : m_args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : m_env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int logFd = open((dir / "daemon.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (logFd < 0 || nullFd < 0) {
        if (logFd >= 0)
            close(logFd);
        if (nullFd >= 0)
            close(nullFd);
        return "cannot open the daemon's log in " + m_dir;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        dup2(nullFd, STDIN_FILENO);
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(logFd);
    close(nullFd);
    if (pid < 0)
        return std::string("fork failed: ") + std::strerror(errno);
    m_pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (!SocketAnswers(socketPath)) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return "pulseaudio exited during restart:\n" + LogTail();
        }
        if (std::chrono::steady_clock::now() > deadline)
            return "pulseaudio did not open its socket again within 10 s:\n" + LogTail();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}
