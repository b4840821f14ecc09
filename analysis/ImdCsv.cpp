// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/ImdCsv.h"

#include <charconv>
#include <cmath>

namespace {

// Builds the report as one string: ImdCsv writes the status and standard rows itself and passes
// each plain figure to AppendRow, which leaves the digits to AppendNumber. The "<" bounds call
// AppendNumber directly, because their prefix has to come between the comma and the number.
void AppendNumber(std::string& text, double dValue, bool bFixed, int nPrecision)
{
    // A NaN adds nothing, so its row stays in place with an empty value, as in "imd_db,".
    if (std::isnan(dValue))
        return;
    // The longest text the callers here can ask for is the largest negative double with 3
    // decimals: 1 + 309 + 1 + 3 = 314 characters. A much higher fixed precision would need more
    // room.
    char buffer[400];
    const auto result =
        bFixed ? std::to_chars(buffer, buffer + sizeof buffer, dValue, std::chars_format::fixed, nPrecision)
               : std::to_chars(buffer, buffer + sizeof buffer, dValue, std::chars_format::general, nPrecision);
    text.append(buffer, result.ptr);
}

void AppendRow(std::string& text, const std::string& name, double dValue, bool bFixed, int nPrecision)
{
    text += name;
    text += ',';
    AppendNumber(text, dValue, bFixed, nPrecision);
    text += '\n';
}

} // namespace

std::string ImdCsv(const ImdReport& report, const ImdSettings& settings, double levelDbfs)
{
    std::string text = "quantity,value\nstatus,";
    text += report.status == ImdStatus::Overload ? "overload" : "ok";
    text += "\nstandard,";
    text += ImdStandardName(settings.standard);
    text += '\n';
    AppendRow(text, "f1_hz", settings.f1Hz, true, 3);
    AppendRow(text, "f2_hz", settings.f2Hz, true, 3);
    AppendRow(text, "ratio", settings.ratio, false, 6);
    AppendRow(text, "level_dbfs", levelDbfs, true, 2);
    AppendRow(text, "f1_dbfs", report.f1Dbfs, true, 2);
    AppendRow(text, "f2_dbfs", report.f2Dbfs, true, 2);
    AppendRow(text, "imd_percent", report.imdPercent, false, 6);
    AppendRow(text, "imd_db", report.imdDb, true, 2);
    // Index 0 is the second order, hence o + 2. orderPercent is read by the same index, so it must
    // be at least as long as orderDb.
    for (size_t o = 0; o < report.orderDb.size(); ++o) {
        const std::string name = "d" + std::to_string(o + 2);
        AppendRow(text, name + "_percent", report.orderPercent[o], false, 6);
        AppendRow(text, name + "_db", report.orderDb[o], true, 2);
    }
    for (const ImdProduct& p : report.products) {
        if (p.db < report.floorDb) {
            // Only a bound: the product is lost in its lobe's noise.
            text += p.label + "_db,<";
            // A floor of -93.4 gives "<-93". Adding 0.0 turns the -0.0 that ceil returns for -0.4
            // into 0.0, which prints without a minus sign.
            AppendNumber(text, std::ceil(report.floorDb) + 0.0, true, 0);
            text += '\n';
            continue;
        }
        AppendRow(text, p.label + "_db", p.db, true, 2);
    }
    AppendRow(text, "floor_db", report.floorDb, true, 2);
    return text;
}
