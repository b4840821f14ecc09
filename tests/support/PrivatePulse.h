// SPDX-License-Identifier: GPL-3.0-or-later
// A private sound server speaking the PulseAudio protocol, for tests that
// need a real one. It runs in a temporary folder of its own (runtime, home,
// state and configuration), plays into a null sink whose monitor is the
// default source, and this process is pointed at it through PULSE_SERVER, so a
// sound server the user runs is never touched. Two kinds stand behind the same
// calls: the PulseAudio daemon, and PipeWire with its PulseAudio service
// (pipewire, wireplumber and pipewire-pulse under a session bus of their own,
// as Debian and Ubuntu desktops run them). Each kind is set up and started by
// the script that tools/private-pulse.sh runs too (tools/pulseaudio-server.sh,
// tools/pipewire-server.sh). The kind comes from SOUNDLAB_SOUND_SERVER
// ("pulseaudio", the default, or "pipewire"), so CTest runs the same tests
// against each. Used by the PulseAudio back end's tests and the
// waveform-audio tests through PrivatePulseTest, and by tests that start the
// program itself (ClientEnvironment).
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class PrivatePulse {
  public:
    enum class Kind { PulseAudio, PipeWire };

    // Name of the null sink; its monitor source is "<name>.monitor".
    static constexpr const char* kSinkName = "soundlab_null";
    // Sample rate of the null sink and its monitor.
    static constexpr unsigned kSampleRate = 48000;
    // Chooses the kind of server for tests; see KindFromEnvironment.
    static constexpr const char* kKindVariable = "SOUNDLAB_SOUND_SERVER";

    PrivatePulse() : PrivatePulse(KindFromEnvironment()) {}
    explicit PrivatePulse(Kind kind) : m_kind(kind) {}
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse&) = delete;
    PrivatePulse& operator=(const PrivatePulse&) = delete;

    // The kind SOUNDLAB_SOUND_SERVER names: "pipewire" or, when unset or
    // anything else, "pulseaudio".
    static Kind KindFromEnvironment();
    static const char* KindName(Kind kind);
    Kind GetKind() const { return m_kind; }

    // The text of a process's file under /proc, or empty once the process
    // has ended: a read of one that ends meanwhile fails with ESRCH, which a
    // file stream throws rather than reports.
    static std::string ReadProcessFile(const std::string& path);

    // Full path of the pulseaudio binary found on PATH, or empty.
    static std::string FindBinary();
    // The first program the kind needs that is not on PATH, or empty when
    // everything is there.
    static std::string MissingProgram(Kind kind);

    // Starts the server, waits until it accepts connections with the null
    // sink in place (at most 15 s) and sets PULSE_SERVER (and the client's
    // cookie and configuration) in this process's environment; call it before
    // the first connection and while no other thread reads the environment.
    // After Kill it starts a new server in the same folder, on the same socket
    // path, and leaves the environment alone. Returns an empty string on
    // success, else what went wrong (with the end of the server's log). The
    // server is told to end when the thread that started it ends.
    std::string Start();
    // Restores the environment, ends the server (at most 3 s, then it is
    // killed) and removes its folder.
    void Stop();
    // Ends the server at once (as if it crashed), leaving the environment
    // pointing at its now dead socket and keeping the folder for Start.
    void Kill();
    // Kill, then Start on the same socket path.
    std::string Restart();
    // Stops the server's processes (SIGSTOP) as a stalled server, and lets
    // them go on (SIGCONT). Stop and Kill also end a paused server.
    void Pause();
    void Resume();
    bool Running() const { return m_pid > 0; }

    // "unix:<folder>/run/native" (PulseAudio) or
    // "unix:<folder>/run/pulse/native" (PipeWire).
    const std::string& ServerAddress() const { return m_server; }
    const std::string& Folder() const { return m_dir; }
    // NAME=value entries a child process needs to use this daemon.
    std::vector<std::string> ClientEnvironment() const;

  private:
    std::string MakeFolder();
    std::string StartPulseAudio();
    std::string StartPipeWire();
    std::string WaitUntilReady(const std::string& socketPath, const std::string& readyPath);
    void SignalServer(int signal);
    void EndDaemon(int signal);
    std::string LogTail() const;

    Kind m_kind;
    // The daemon, or for PipeWire the leader of the servers' process group.
    pid_t m_pid = -1;
    std::string m_dir;
    std::string m_server;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnv;
};
