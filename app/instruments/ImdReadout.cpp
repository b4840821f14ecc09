// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/instruments/ImdReadout.h"

#include "platform/core/NumberText.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Turns a report into the read-out's lines: the total, the orders, the products two to a line,
// then the tone levels and the floor. A report whose status is neither Ok nor Overload gives only
// a dash.
std::string Fixed(double value, int decimals)
{
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}

std::string Percent(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

} // namespace

CString CImdReadout::Text(const ImdReport& report)
{
    if (report.status != ImdStatus::Ok && report.status != ImdStatus::Overload)
        return "IMD —";
    std::string text = std::string("IMD ") + Percent(report.imdPercent) + " %   " + Fixed(report.imdDb, 2) + " dB\n";
    // Entry 0 is the second order, hence d2 for index 0.
    for (size_t o = 0; o < report.orderDb.size(); ++o)
        text += "d" + std::to_string(o + 2) + " " + Percent(report.orderPercent[o]) + " % (" +
                Fixed(report.orderDb[o], 2) + " dB)   ";
    text += "\n";
    for (size_t i = 0; i < report.products.size(); ++i) {
        const ImdProduct& p = report.products[i];
        text += p.label + " " + Fixed(p.frequencyHz, 0) + " Hz: ";
        // The floor is rounded up so that the bound still holds: a floor of -92.4 dB is shown as
        // "< -92".
        text += p.db < report.floorDb ? "< " + Fixed(std::ceil(report.floorDb), 0) : Fixed(p.db, 2);
        text += " dB";
        text += i % 2 == 1 ? "\n" : "    ";
    }
    text += "\nf1 " + Fixed(report.f1Dbfs, 2) + " dBFS   f2 " + Fixed(report.f2Dbfs, 2) + " dBFS   底噪 " +
            Fixed(report.floorDb, 1) + " dB";
    return CString(text.c_str());
}
