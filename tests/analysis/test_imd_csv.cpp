// SPDX-License-Identifier: GPL-3.0-or-later
// The intermodulation CSV: its rows in order, numbers in the C locale
// whatever the process' locale, and a product lost in the noise written as
// the bound it lies under.
#include "analysis/ImdCsv.h"
#include "analysis/Intermodulation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;

std::vector<std::string> Names(const std::string& csv)
{
    std::vector<std::string> names;
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line))
        names.push_back(line.substr(0, line.find(',')));
    return names;
}

std::string Value(const std::string& csv, const std::string& name)
{
    std::istringstream in(csv);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(name + ",", 0) == 0)
            return line.substr(name.size() + 1);
    return "(none)";
}

// The standard's tones through y = x + a x^2 (no cubic: f2 -+ 2 f1 and
// f2 -+ 3 f1 stay at the noise), with white noise of 1e-7 of full scale.
ImdReport Measured(const ImdSettings& s, double a)
{
    const int n = 65536;
    std::vector<float> samples(n);
    uint32_t random = 12345;
    for (int i = 0; i < n; ++i) {
        const double x = 0.4 * std::sin(kTwoPi * std::fmod(s.f1Hz * i / 48000, 1.0)) +
                         0.1 * std::sin(kTwoPi * std::fmod(s.f2Hz * i / 48000, 1.0));
        random = random * 1664525u + 1013904223u;
        samples[static_cast<size_t>(i)] = static_cast<float>(x + a * x * x + 1e-7 * (random / 4294967296.0 - 0.5));
    }
    Intermodulation imd;
    return imd.Analyze(samples.data(), n, 48000, s);
}

TEST(ImdCsv, RowsInOrderAndProductsUnderTheFloorAsABound)
{
    const ImdSettings s = ImdSettings::For(ImdStandard::Smpte);
    const ImdReport r = Measured(s, 0.01);
    ASSERT_EQ(r.status, ImdStatus::Ok);
    // Written under a locale with a decimal comma, it still has points.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const std::string csv = ImdCsv(r, s, -6);
    std::setlocale(LC_NUMERIC, previous != nullptr ? "C" : "C");
    const std::vector<std::string> expected = {
        "quantity", "status",      "standard", "f1_hz",      "f2_hz",     "ratio",      "level_dbfs", "f1_dbfs",
        "f2_dbfs",  "imd_percent", "imd_db",   "d2_percent", "d2_db",     "d3_percent", "d3_db",      "d4_percent",
        "d4_db",    "f2-f1_db",    "f2+f1_db", "f2-2f1_db",  "f2+2f1_db", "f2-3f1_db",  "f2+3f1_db",  "floor_db"};
    EXPECT_EQ(Names(csv), expected) << csv;
    EXPECT_EQ(Value(csv, "status"), "ok");
    EXPECT_EQ(Value(csv, "standard"), "smpte");
    EXPECT_EQ(Value(csv, "f2_hz"), "7000.000");
    EXPECT_EQ(Value(csv, "level_dbfs"), "-6.00");
    // f2 -+ f1 of a x^2: a A1 relative to A2, -47.96 dB.
    EXPECT_EQ(Value(csv, "f2-f1_db"), "-47.96") << csv;
    // The floor, rounded up to a whole dB, bounds the products lost in it.
    ASSERT_LT(r.products[2].db, r.floorDb);
    const std::string bound = "<" + std::to_string(static_cast<int>(std::ceil(r.floorDb)));
    EXPECT_EQ(Value(csv, "f2-2f1_db"), bound) << csv;
    EXPECT_EQ(Value(csv, "f2+3f1_db"), bound) << csv;
    EXPECT_NE(Value(csv, "imd_percent").find('.'), std::string::npos);
}

TEST(ImdCsv, CcifNamesItsOwnProductsAndOverloadSaysSo)
{
    const ImdSettings s = ImdSettings::For(ImdStandard::Ccif);
    ImdReport r = Measured(s, 0.01);
    ASSERT_EQ(r.status, ImdStatus::Ok);
    r.status = ImdStatus::Overload;
    const std::string csv = ImdCsv(r, s, -1);
    EXPECT_EQ(Value(csv, "status"), "overload");
    EXPECT_EQ(Value(csv, "standard"), "ccif");
    EXPECT_EQ(Value(csv, "ratio"), "1");
    for (const char* name : {"f2-f1_db", "2f1-f2_db", "2f2-f1_db", "d2_db", "d3_db"})
        EXPECT_NE(Value(csv, name), "(none)") << name;
    EXPECT_EQ(Value(csv, "d4_db"), "(none)");
    EXPECT_EQ(Value(csv, "f2+f1_db"), "(none)");
}

} // namespace
