// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/StopSignals.h"

namespace {

// Keeps the latest stop signal in one variable for the whole process, written by the handler and
// read by Caught.
volatile std::sig_atomic_t s_nStopSignal = 0;

void OnStopSignal(int nSignal)
{
    s_nStopSignal = nSignal;
}

} // namespace

StopSignals::StopSignals()
{
    // Cleared before the handlers go in, so that a signal arriving during the set-up is not wiped
    // out.
    s_nStopSignal = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // A null new action only reads the present one.
        sigaction(kSignals[i], nullptr, &m_saved[i]);
        if (m_saved[i].sa_handler != SIG_IGN)
            sigaction(kSignals[i], &sa, nullptr);
    }
}

StopSignals::~StopSignals()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &m_saved[i], nullptr);
}

int StopSignals::Caught()
{
    return s_nStopSignal;
}

const char* StopSignals::Name(int nSignal)
{
    return nSignal == SIGINT ? "SIGINT" : nSignal == SIGTERM ? "SIGTERM" : "SIGHUP";
}
