// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>

bool ParseNumber(std::string_view text, double& rValue)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars takes a leading '-' but no '+', so one '+' is dropped here; "++5" still fails.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "1.5x" is refused; isfinite turns away "inf" and
    // "nan", which from_chars accepts.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    rValue = value;
    return true;
}

void AppendFixed(std::string& out, double d, int nDecimals)
{
    if (!std::isfinite(d)) {
        out += std::isnan(d) ? "nan" : (d < 0 ? "-inf" : "inf");
        return;
    }
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, nDecimals);
    out.append(buf, r.ptr);
}

std::string FormatSeconds(double d)
{
    if (!std::isfinite(d))
        return "—";
    const double a = std::abs(d);
    // The magnitude picks the unit, so negative times scale alike: -0.0025 becomes "-2.5 ms", and
    // 0 gives "0 µs".
    const char* unit = a >= 1 ? " s" : a >= 1e-3 ? " ms" : " µs";
    const double scaled = a >= 1 ? d : a >= 1e-3 ? d * 1e3 : d * 1e6;
    char buf[32];
    // General format counts significant digits and drops trailing zeros; from 10000 s up it
    // switches to an exponent, as in "2e+04 s".
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, scaled, std::chars_format::general, 4);
    return (ec == std::errc() ? std::string(buf, end) : std::string("—")) + unit;
}
