// A private PulseAudio daemon for tests that need a real sound server. It runs
// in a temporary folder of its own (runtime, home, state and configuration),
// plays into a null sink whose monitor is the default source, and this process
// is pointed at it through PULSE_SERVER, so a sound server the user runs is
// never touched. Used by the PulseAudio back end's tests and the waveform-audio
// tests through PrivatePulseTest, and by tests that start the program itself
// (ClientEnvironment).
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class PrivatePulse {
  public:
    // Name of the null sink; its monitor source is "<name>.monitor".
    static constexpr const char* kSinkName = "soundlab_null";
    // Sample rate of the null sink and its monitor.
    static constexpr unsigned kSampleRate = 48000;

    PrivatePulse() = default;
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // Full path of the pulseaudio binary found on PATH, or empty.
    static std::string FindBinary();

    // Starts the daemon, waits until it accepts connections and sets
    // PULSE_SERVER (and the client's cookie and configuration) in this
    // process's environment; call it before the first connection and while no
    // other thread reads the environment. Returns an empty string on success,
    // else what went wrong (with the end of the daemon's log). The daemon is
    // told to end when the thread that started it ends.
    std::string Start();
    // Restores the environment, ends the daemon and removes its folder.
    void Stop();
    // Ends the daemon at once (as if it crashed), leaving the environment
    // pointing at its now dead socket.
    void Kill();
    bool Running() const { return m_pid > 0; }
    // Starts a new daemon in the same folder on the same socket, after Kill
    // (a sound server that crashed and came back). Returns "" on success.
    std::string Restart();
    // The daemon's process id while it runs (to stop it with SIGSTOP).
    pid_t Pid() const { return m_pid; }

    // "unix:<folder>/run/native".
    const std::string& ServerAddress() const { return m_server; }
    const std::string& Folder() const { return m_dir; }
    // NAME=value entries a child process needs to use this daemon.
    std::vector<std::string> ClientEnvironment() const;

  private:
    void EndDaemon(int signal);
    std::string LogTail() const;

    pid_t m_pid = -1;
    std::string m_dir;
    std::string m_server;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnv;
    // The daemon's command line and environment, for Restart.
    std::vector<std::string> m_args;
    std::vector<std::string> m_env;
};
