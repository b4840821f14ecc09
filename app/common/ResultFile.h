// SPDX-License-Identifier: GPL-3.0-or-later
// The file a command-line measurement writes its result to. It is opened
// before the measurement starts, so that a path that cannot be written fails
// at once, and written only once there is a result: a failed measurement
// leaves a file that was already there as it was (and removes one it
// created, also when a signal ends the program before the result). The
// text goes in whole or not at all (ExportFile). "-"
// stands for standard output. Used by DistortionRun and ResponseRun.
#pragma once

#include <string>

class ResultFile {
  public:
    ResultFile() = default;
    ~ResultFile();
    ResultFile(const ResultFile&) = delete;
    ResultFile& operator=(const ResultFile&) = delete;

    // False, with the reason in *pError, when path cannot be opened for writing.
    bool Open(const std::string& path, std::string* pError);
    // Replaces the file with one holding text; false, with the reason in
    // *pError, when that failed (a full disk, say).
    bool Write(const std::string& text, std::string* pError);
    // Closes without writing, removing the file if Open created it.
    void Abandon();

  private:
    // While a file Open made waits for its result, SIGINT, SIGTERM and SIGHUP
    // remove it before they end the program as they would have (an empty
    // result file is none); an empty path disarms. One file at a time, for
    // the process (the command line writes one).
    static void RemoveOnSignal(const std::string& path);

    std::string m_path; // the file written: the path given, its links followed
    int m_fd = -1;
    bool m_bCreated = false;
    bool m_bStdout = false;
};
