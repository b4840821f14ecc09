// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's runs that go on until they are stopped (`--log`,
// `--generate`): while a StopSignals lives, SIGINT, SIGTERM and SIGHUP only
// note themselves (Caught), which the run looks at as it goes and then ends
// as after its time, with everything kept. A signal the caller set to be
// ignored stays ignored; the handlers before are put back at the end.
#pragma once

#include <csignal>
#include <iterator>

class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that came, 0 for none yet.
    static int Caught();
    // "SIGINT", "SIGTERM" or "SIGHUP".
    static const char* Name(int nSignal);

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_saved[std::size(kSignals)]{};
};
