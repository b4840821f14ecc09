// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement microphone's calibrations in the user's settings: the
// points come back whole without their file, each rate keeps its own SPL
// calibration, and a damaged entry reads as none.
#include "app/common/MicrophoneStore.h"

#include "platform/core/Profile.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class MicrophoneStoreTest : public ::testing::Test {
  protected:
    // Declared before m_config, which is built from its folder; members are made in this order and
    // destroyed in reverse, so the folder outlasts its user.
    ScratchFolder m_scratch{"microphone"};
    ConfigHomeAt m_config{m_scratch.Folder()};
};

TEST_F(MicrophoneStoreTest, KeepsTheFilesPointsWholeWhateverTheLocale)
{
    // -1.0 / 3 has no short decimal form, so it comes back equal only if enough digits are
    // written.
    const std::vector<MicPoint> points{{20, -1.0 / 3, 12.5}, {1000, 6, 0}, {20000, 0.125, -179.75}};
    const MicCalibration cal(points, true, -1.2);
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string old = std::setlocale(LC_NUMERIC, nullptr);
    // German numbers take a decimal comma, and the comma also parts the fields of a stored point,
    // so 12.5 written as 12,5 would read as two fields.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    ASSERT_TRUE(MicrophoneStore::Write("/nowhere/mic.txt", cal));
    const MicrophoneStore::Microphone mic = MicrophoneStore::Read();
    std::setlocale(LC_NUMERIC, old.c_str());
    // The file is gone (never was): the points are what counts.
    EXPECT_FALSE(std::filesystem::exists("/nowhere/mic.txt"));
    EXPECT_EQ(mic.path, "/nowhere/mic.txt");
    ASSERT_EQ(mic.calibration.Points().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(mic.calibration.Points()[i].frequencyHz, points[i].frequencyHz);
        EXPECT_EQ(mic.calibration.Points()[i].db, points[i].db);
        EXPECT_EQ(mic.calibration.Points()[i].phaseDeg, points[i].phaseDeg);
    }
    EXPECT_TRUE(mic.calibration.HasPhase());
    ASSERT_TRUE(mic.calibration.SensitivityDb().has_value());
    EXPECT_EQ(*mic.calibration.SensitivityDb(), -1.2);

    // One without phase or sensitivity over it keeps neither.
    ASSERT_TRUE(MicrophoneStore::Write("b.txt", MicCalibration({{1000, 2, 0}}, false, std::nullopt)));
    EXPECT_FALSE(MicrophoneStore::Read().calibration.HasPhase());
    EXPECT_FALSE(MicrophoneStore::Read().calibration.SensitivityDb().has_value());
    // A calibration without points is refused, and the entry before it stays.
    EXPECT_FALSE(MicrophoneStore::Write("c.txt", MicCalibration{}));
    EXPECT_EQ(MicrophoneStore::Read().path, "b.txt");

    ASSERT_TRUE(MicrophoneStore::Clear());
    EXPECT_TRUE(MicrophoneStore::Read().calibration.Empty());
    EXPECT_TRUE(MicrophoneStore::Read().path.empty());
}

TEST_F(MicrophoneStoreTest, ADamagedEntryReadsAsNone)
{
    // In order: no number, falling frequency, a field short, a field over, negative frequency,
    // NaN, an empty point, infinity. One bad point voids the whole entry, even after a good one.
    for (const char* damaged : {"10,0,0;20,x,0", "10,0,0;5,0,0", "10,0;20,0,0", "10,0,0,0", "-1,0,0", "10,nan,0",
                                "10,0,0;;20,0,0", "10,inf,0"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(WriteProfileString("microphone", "points", damaged));
        EXPECT_TRUE(MicrophoneStore::Read().calibration.Empty());
    }
    // The same key with sound points reads back, so the empty results above come from the damage.
    ASSERT_TRUE(WriteProfileString("microphone", "points", "10,0,0;20,-1.5,90"));
    EXPECT_EQ(MicrophoneStore::Read().calibration.Points().size(), 2u);
}

TEST_F(MicrophoneStoreTest, KeepsEachRatesSplCalibration)
{
    ASSERT_TRUE(MicrophoneStore::WriteSpl(48000, 94, -26.5, 0.25));
    const SplCalibration spl = MicrophoneStore::ReadSpl(48000);
    ASSERT_TRUE(spl.Calibrated());
    // The last argument comes off the reading: -26.5 - 0.25 = -26.75, and 94 + 26.75 gives an
    // offset of 120.75 dB.
    EXPECT_DOUBLE_EQ(spl.OffsetDb(), 94 - (-26.5 - 0.25));
    EXPECT_DOUBLE_EQ(spl.ToDbSpl(-26.5 - 0.25), 94.0);
    EXPECT_FALSE(MicrophoneStore::ReadSpl(96000).Calibrated());

    // What makes no calibration is not kept over the one there is.
    EXPECT_FALSE(MicrophoneStore::WriteSpl(48000, 94, 3, 0));
    EXPECT_FALSE(MicrophoneStore::WriteSpl(48000, 200, -20, 0));
    EXPECT_TRUE(MicrophoneStore::ReadSpl(48000).Calibrated());

    // A field short, no number, a reading of 5, a level of 20, a field over.
    for (const char* damaged : {"94,-20", "94,x,0", "94,5,0", "20,-20,0", "94,-20,0,1"}) {
        SCOPED_TRACE(damaged);
        // Written past WriteSpl and its checks, so ReadSpl itself has to reject the values.
        ASSERT_TRUE(WriteProfileString("microphone", "spl_44100", damaged));
        EXPECT_FALSE(MicrophoneStore::ReadSpl(44100).Calibrated());
    }
    ASSERT_TRUE(MicrophoneStore::ClearSpl(48000));
    EXPECT_FALSE(MicrophoneStore::ReadSpl(48000).Calibrated());
}

} // namespace
