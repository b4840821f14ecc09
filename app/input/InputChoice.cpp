// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/input/InputChoice.h"

#include "platform/core/Profile.h"

#include <algorithm>
#include <iterator>

namespace {
// Moves the input choice to and from the profile; Save writes the fields as they are, and Load
// does the checking.
constexpr const char* kSection = "input";
} // namespace

InputChoice InputChoice::Load()
{
    InputChoice c;
    c.device = GetProfileString(kSection, "device", "").GetString();
    c.output = GetProfileString(kSection, "output", "").GetString();
    // Anything but 1 becomes 0, so the channel is always one of the two.
    c.channel = GetProfileInt(kSection, "channel", 0) == 1 ? 1 : 0;
    const int rate = static_cast<int>(GetProfileInt(kSection, "rate", c.rate));
    // A stored 50000 is not in kRates, so c.rate keeps its default of 48000.
    if (std::find(std::begin(kRates), std::end(kRates), rate) != std::end(kRates))
        c.rate = rate;
    // An unknown name gives no value and the default format stays.
    if (const std::optional<SampleFormat> f =
            SampleFormatFromName(GetProfileString(kSection, "format", "").GetString()))
        c.format = *f;
    return c;
}

void InputChoice::Save() const
{
    WriteProfileString(kSection, "device", device.c_str());
    WriteProfileString(kSection, "output", output.c_str());
    WriteProfileInt(kSection, "channel", channel);
    WriteProfileInt(kSection, "rate", rate);
    WriteProfileString(kSection, "format", SampleFormatName(format));
}
