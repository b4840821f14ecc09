// SPDX-License-Identifier: GPL-3.0-or-later
// Settings kept in the user's config folder: what is written reads back
// exactly, what cannot be stored is refused, and a damaged or unreachable
// file never takes the program down.
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        char templ[] = "/tmp/soundlab-profile-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_folder = templ;
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_bHadOld = old != nullptr;
        if (m_bHadOld) {
            m_old = old;
        }
        setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
    }
    void TearDown() override
    {
        if (m_bHadOld) {
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        std::filesystem::remove_all(m_folder);
    }

    std::string m_folder;
    std::string m_old;
    bool m_bHadOld = false;
};

TEST_F(ProfileTest, ValuesReadBackExactlyAcrossSectionsAndMissingOnesGiveTheDefault)
{
    EXPECT_EQ(GetProfilePath(), CString(m_folder + "/config/soundlab/soundlab.ini"));
    EXPECT_EQ(GetProfileInt("tone", "level", -7), static_cast<UINT>(-7));
    EXPECT_EQ(GetProfileString("tone", "name", "无"), "无");

    const double dFactor = 0.1 + 0.2; // not a short decimal
    EXPECT_TRUE(WriteProfileDouble("calibration", "input_48000", dFactor));
    EXPECT_TRUE(WriteProfileInt("tone", "level", -12));
    EXPECT_TRUE(WriteProfileString("window", "title", "测量 = 1"));
    EXPECT_TRUE(WriteProfileInt("tone", "level", -20)); // replaces, keeps the others

    EXPECT_EQ(GetProfileDouble("calibration", "input_48000", 0), dFactor);
    EXPECT_EQ(static_cast<int>(GetProfileInt("tone", "level", 0)), -20);
    EXPECT_EQ(GetProfileString("window", "title"), "测量 = 1");
    EXPECT_EQ(GetProfileDouble("calibration", "output_48000", 2.5), 2.5);
}

TEST_F(ProfileTest, WhatCannotBeStoredIsRefusedAndLeavesTheFileAsItWas)
{
    ASSERT_TRUE(WriteProfileString("a", "b", "kept"));
    EXPECT_FALSE(WriteProfileString("a", "b", "two\nlines"));
    EXPECT_FALSE(WriteProfileString("a", "x=y", "v"));
    EXPECT_FALSE(WriteProfileString("a]", "b", "v"));
    EXPECT_FALSE(WriteProfileDouble("a", "b", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(GetProfileString("a", "b"), "kept");
}

TEST_F(ProfileTest, DamagedEntriesGiveTheDefaultAndAnUnwritableFolderFailsTheWrite)
{
    std::filesystem::create_directories(m_folder + "/config/soundlab");
    std::ofstream(m_folder + "/config/soundlab/soundlab.ini")
        << "garbage line\n[calibration]\ninput_48000=1.5volts\noutput_48000=nan\n[tone]\nlevel=12x\n";
    EXPECT_EQ(GetProfileDouble("calibration", "input_48000", 9), 9);
    EXPECT_EQ(GetProfileDouble("calibration", "output_48000", 9), 9);
    EXPECT_EQ(GetProfileInt("tone", "level", 3), 3u);

    // A file where the folder should be: nothing can be written below it.
    setenv("XDG_CONFIG_HOME", (m_folder + "/config/soundlab/soundlab.ini").c_str(), 1);
    EXPECT_FALSE(WriteProfileInt("tone", "level", 1));
    EXPECT_EQ(GetProfileInt("tone", "level", 4), 4u);
}

// Reads are answered from the file as last read until it changes: an edit
// in place (same file, same length) is seen at once.
TEST_F(ProfileTest, AFileChangedInPlaceIsReadAgain)
{
    std::filesystem::create_directories(m_folder + "/config/soundlab");
    const std::string path = m_folder + "/config/soundlab/soundlab.ini";
    std::ofstream(path) << "[tone]\nlevel=1\n";
    EXPECT_EQ(GetProfileInt("tone", "level", 9), 1u);
    EXPECT_EQ(GetProfileInt("tone", "level", 9), 1u);
    // Truncated and written again: the same file, the same length.
    std::ofstream(path, std::ios::trunc) << "[tone]\nlevel=2\n";
    EXPECT_EQ(GetProfileInt("tone", "level", 9), 2u);
    ASSERT_TRUE(WriteProfileInt("tone", "level", 3));
    EXPECT_EQ(GetProfileInt("tone", "level", 9), 3u);
    // The value it holds already: the file is not replaced (each write waits
    // for the disk). Another value replaces it.
    const auto inode = [&path] {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode();
    ASSERT_TRUE(WriteProfileInt("tone", "level", 3));
    EXPECT_EQ(inode(), before);
    ASSERT_TRUE(WriteProfileInt("tone", "level", 4));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(GetProfileInt("tone", "level", 9), 4u);
    std::filesystem::remove(path);
    EXPECT_EQ(GetProfileInt("tone", "level", 9), 9u);
}

// Typed numbers read in C notation whatever the locale: a desktop with a
// decimal comma still types "0.5", and half-typed or odd texts are refused.
TEST(NumberText, ReadsWhatPeopleTypeInCNotation)
{
    const char* comma = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (comma == nullptr && std::setlocale(LC_NUMERIC, name) != nullptr)
            comma = name;
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    for (const Case& c :
         {Case{"0.5", true, 0.5}, Case{" +2\t", true, 2}, Case{"-1e3", true, -1000}, Case{"12.", true, 12},
          Case{"", false, 0}, Case{"  ", false, 0}, Case{"0,5", false, 0}, Case{"1.5x", false, 0},
          Case{"--1", false, 0}, Case{"inf", false, 0}, Case{"nan", false, 0}, Case{"1e999", false, 0}}) {
        double d = 42;
        EXPECT_EQ(ParseNumber(c.text, d), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(d, c.ok ? c.value : 42) << "'" << c.text << "'";
    }
    std::string out;
    AppendFixed(out, 0.5, 3);
    out += ' ';
    AppendFixed(out, -std::numeric_limits<double>::infinity(), 2);
    EXPECT_EQ(out, "0.500 -inf");
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
