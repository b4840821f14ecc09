// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/CalibrationStore.h"

#include "platform/core/Profile.h"

#include <string>

namespace {

// Keeps one input and one output factor per sample rate in the settings and lets only plausible
// ones through in either direction. The writers check before they store, and Read checks again, so
// an entry damaged in between comes back as 0.
const char kSection[] = "calibration";

std::string InputEntry(unsigned nRate)
{
    return "input_" + std::to_string(nRate);
}

std::string OutputEntry(unsigned nRate)
{
    return "output_" + std::to_string(nRate);
}

// A missing entry takes the default 0, which fails Plausible just as a stored 0.0005 does; both
// come back as 0.
double Factor(const std::string& entry)
{
    const double d = GetProfileDouble(kSection, entry.c_str(), 0);
    return CalibrationStore::Plausible(d) ? d : 0;
}

} // namespace

bool CalibrationStore::Plausible(double dVrmsAtFullScale)
{
    // Also false for NaN.
    return dVrmsAtFullScale >= kMinVrmsAtFullScale && dVrmsAtFullScale <= kMaxVrmsAtFullScale;
}

Calibration CalibrationStore::Read(unsigned nInputRate, unsigned nOutputRate)
{
    Calibration cal;
    cal.inputVrmsAtFullScale = Factor(InputEntry(nInputRate));
    cal.outputVrmsAtFullScale = Factor(OutputEntry(nOutputRate));
    return cal;
}

bool CalibrationStore::WriteInput(unsigned nRate, double dVrmsAtFullScale)
{
    if (!Plausible(dVrmsAtFullScale))
        return false;
    return WriteProfileDouble(kSection, InputEntry(nRate).c_str(), dVrmsAtFullScale) != FALSE;
}

bool CalibrationStore::WriteOutput(unsigned nRate, double dVrmsAtFullScale)
{
    if (!Plausible(dVrmsAtFullScale))
        return false;
    return WriteProfileDouble(kSection, OutputEntry(nRate).c_str(), dVrmsAtFullScale) != FALSE;
}

// Stores 0, below the plausible minimum of 1e-3, so Read gives 0 again. Both entries are written
// before the results are joined, so one failure does not skip the other.
bool CalibrationStore::Clear(unsigned nInputRate, unsigned nOutputRate)
{
    const bool bIn = WriteProfileString(kSection, InputEntry(nInputRate).c_str(), "0") != FALSE;
    const bool bOut = WriteProfileString(kSection, OutputEntry(nOutputRate).c_str(), "0") != FALSE;
    return bIn && bOut;
}
