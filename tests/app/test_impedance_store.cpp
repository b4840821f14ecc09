// SPDX-License-Identifier: GPL-3.0-or-later
// The impedance calibrations in the user's settings: each rate keeps its own,
// every digit comes back whatever the locale, and a damaged entry reads as
// no calibration rather than as part of one.
#include "app/common/ImpedanceStore.h"

#include "platform/core/Profile.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace {

class ImpedanceStoreTest : public ::testing::Test {
  protected:
    ScratchFolder m_scratch{"impedance"};
    ConfigHomeAt m_config{m_scratch.Folder()};
};

TEST_F(ImpedanceStoreTest, KeepsEachRatesCalibrationsWhole)
{
    const std::vector<ResponsePoint> joined{{10, -0.25, 1.0 / 3, 0, 0}, {20000, 0.125, -179.75, 0, 0}};
    const std::vector<ImpedanceCurve::Point> leads{{10, {0.1, 1e-7}}, {1000, {0.11, -0.003}}, {20000, {0.12, 0.02}}};
    // A decimal comma in the C library's locale, where there is one, writes
    // and reads the same numbers.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ASSERT_TRUE(ImpedanceStore::WriteJoined(48000, joined));
    ASSERT_TRUE(ImpedanceStore::WriteLeads(48000, leads));
    const ImpedanceCurve::Corrections c = ImpedanceStore::Read(48000);
    std::setlocale(LC_NUMERIC, old.c_str());
    ASSERT_EQ(c.joined.size(), joined.size());
    for (size_t i = 0; i < joined.size(); ++i) {
        EXPECT_EQ(c.joined[i].frequencyHz, joined[i].frequencyHz);
        EXPECT_EQ(c.joined[i].magnitudeDb, joined[i].magnitudeDb);
        EXPECT_EQ(c.joined[i].phaseDeg, joined[i].phaseDeg);
    }
    ASSERT_EQ(c.leads.size(), leads.size());
    for (size_t i = 0; i < leads.size(); ++i) {
        EXPECT_EQ(c.leads[i].hz, leads[i].hz);
        EXPECT_EQ(c.leads[i].ohms, leads[i].ohms);
    }
    EXPECT_TRUE(ImpedanceStore::Read(96000).joined.empty());
    ASSERT_TRUE(ImpedanceStore::Clear(48000));
    EXPECT_TRUE(ImpedanceStore::Read(48000).joined.empty());
    EXPECT_TRUE(ImpedanceStore::Read(48000).leads.empty());
}

TEST_F(ImpedanceStoreTest, ADamagedEntryReadsAsNone)
{
    for (const char* damaged :
         {"10,0,0;20,x,0", "10,0,0;5,0,0", "10,0;20,0,0", "10,0,0,0", "-1,0,0", "10,nan,0", "10,0,0;;20,0,0"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(WriteProfileString("impedance", "joined_48000", damaged));
        ASSERT_TRUE(WriteProfileString("impedance", "leads_48000", damaged));
        EXPECT_TRUE(ImpedanceStore::Read(48000).joined.empty());
        EXPECT_TRUE(ImpedanceStore::Read(48000).leads.empty());
    }
    ASSERT_TRUE(WriteProfileString("impedance", "joined_48000", "10,0,0;20,-1.5,90"));
    EXPECT_EQ(ImpedanceStore::Read(48000).joined.size(), 2u);
}

} // namespace
