// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration factors in the user's settings: each rate keeps its own
// pair under the keys the settings file has always used (a file written by
// an older copy reads the same), input and output are read at their own
// rates, and what is no usable factor reads as "not calibrated".
#include "app/common/CalibrationStore.h"

#include "platform/core/Profile.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class CalibrationStoreTest : public ::testing::Test {
  protected:
    std::string FileText() const
    {
        std::ifstream in(GetProfilePath().Str());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void PutFile(const std::string& text) const
    {
        std::filesystem::create_directories(m_folder + "/soundlab");
        std::ofstream(GetProfilePath().Str()) << text;
    }

    ScratchFolder m_scratch{"calibration"};
    const std::string& m_folder = m_scratch.Folder();
    ConfigHomeAt m_config{m_folder};
};

TEST_F(CalibrationStoreTest, EachRateKeepsItsOwnPairUnderTheFilesKeys)
{
    ASSERT_TRUE(CalibrationStore::WriteInput(48000, 1.25));
    ASSERT_TRUE(CalibrationStore::WriteOutput(44100, 0.5));
    const std::string text = FileText();
    EXPECT_NE(text.find("[calibration]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("input_48000=1.25\n"), std::string::npos) << text;
    EXPECT_NE(text.find("output_44100=0.5\n"), std::string::npos) << text;

    // Input and output each at their own rate.
    Calibration cal = CalibrationStore::Read(48000, 44100);
    EXPECT_EQ(cal.inputVrmsAtFullScale, 1.25);
    EXPECT_EQ(cal.outputVrmsAtFullScale, 0.5);
    cal = CalibrationStore::Read(44100, 48000);
    EXPECT_FALSE(cal.InputCalibrated());
    EXPECT_FALSE(cal.OutputCalibrated());

    ASSERT_TRUE(CalibrationStore::Clear(48000, 44100));
    cal = CalibrationStore::Read(48000, 44100);
    EXPECT_EQ(cal.inputVrmsAtFullScale, 0);
    EXPECT_EQ(cal.outputVrmsAtFullScale, 0);
}

// A file written by hand or by an older copy: what is no positive number
// reads as not calibrated, never as a negative or odd factor.
TEST_F(CalibrationStoreTest, WhatIsNoUsableFactorReadsAsNotCalibrated)
{
    struct Case {
        const char* value;
        double expected;
    };
    // A full scale outside 1 mV to 1 kV comes from a misread meter or an
    // edited file: it would make the read-outs "inf Vpp" or "-nan V".
    for (const Case& c : {Case{"2", 2}, Case{"-1", 0}, Case{"0", 0}, Case{"nan", 0}, Case{"1.5V", 0}, Case{"", 0},
                          Case{"0.001", 0.001}, Case{"1000", 1000}, Case{"0.00099", 0}, Case{"1000.1", 0},
                          Case{"1e300", 0}, Case{"1.7e308", 0}, Case{"inf", 0}, Case{"1e-300", 0}}) {
        PutFile(std::string("[calibration]\ninput_96000=") + c.value + "\noutput_96000=" + c.value + "\n");
        const Calibration cal = CalibrationStore::Read(96000, 96000);
        EXPECT_EQ(cal.inputVrmsAtFullScale, c.expected) << "'" << c.value << "'";
        EXPECT_EQ(cal.outputVrmsAtFullScale, c.expected) << "'" << c.value << "'";
    }
}

// What the dialog would write from an absurd reading is refused, and the
// factor kept before stays.
TEST_F(CalibrationStoreTest, AnImplausibleFactorIsNotWritten)
{
    ASSERT_TRUE(CalibrationStore::WriteInput(48000, 1.25));
    ASSERT_TRUE(CalibrationStore::WriteOutput(48000, 0.5));
    for (const double d : {5.01e299, 1.7e308, 1e3 * 1.0001, 1e-3 * 0.9999, 0.0, -2.0, std::nan("")}) {
        EXPECT_FALSE(CalibrationStore::WriteInput(48000, d)) << d;
        EXPECT_FALSE(CalibrationStore::WriteOutput(48000, d)) << d;
    }
    const Calibration cal = CalibrationStore::Read(48000, 48000);
    EXPECT_EQ(cal.inputVrmsAtFullScale, 1.25);
    EXPECT_EQ(cal.outputVrmsAtFullScale, 0.5);
    EXPECT_EQ(FileText().find("e+"), std::string::npos) << FileText();
}

} // namespace
