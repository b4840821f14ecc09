// SPDX-License-Identifier: GPL-3.0-or-later
// Settings kept in the user's config folder: what is written reads back
// exactly, what cannot be stored is refused, and a damaged or unreachable
// file never takes the program down.
#include "platform/core/NumberText.h"
#include "platform/core/Profile.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProfileTest : public ::testing::Test {
  protected:
    ScratchFolder m_scratch{"profile"};
    const std::string& m_folder = m_scratch.Folder();
    ConfigHomeAt m_config{m_folder + "/config"};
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

// What stands in the settings file's place and cannot be read (a folder, a
// pipe) or is far too large to be settings is never replaced by a write:
// reads give the defaults and writes fail, leaving it exactly as it was.
TEST_F(ProfileTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const std::string folder = m_folder + "/config/soundlab";
    const std::string path = folder + "/soundlab.ini";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::function<bool()> unchanged;
    };
    const auto size = [&path] {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0 ? st.st_size : -1;
    };
    const Case cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(path); },
         [&] { return std::filesystem::is_directory(path); }},
        {"a pipe", [&] { mkfifo(path.c_str(), 0600); }, [&] { return std::filesystem::is_fifo(path); }},
        {"100 MB",
         [&] {
             std::ofstream(path) << "[calibration]\ninput_48000=2\n";
             ASSERT_EQ(truncate(path.c_str(), 100 << 20), 0);
         },
         [&] { return size() == (100 << 20); }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(path);
        c.make();
        EXPECT_EQ(GetProfileDouble("calibration", "input_48000", 7), 7) << c.what;
        EXPECT_FALSE(WriteProfileDouble("calibration", "output_48000", 1.5)) << c.what;
        EXPECT_TRUE(c.unchanged()) << c.what;
    }
    std::filesystem::remove_all(path);
    EXPECT_TRUE(WriteProfileInt("tone", "level", 5));
    EXPECT_EQ(GetProfileInt("tone", "level", 0), 5u);
}

// The settings file as a link is written where the link points; a link
// planted at the name the writer once used beside it is not followed.
TEST_F(ProfileTest, LinksBesideOrAsTheFileAreHandledAsAnEditorWould)
{
    const std::string folder = m_folder + "/config/soundlab";
    std::filesystem::create_directories(folder);
    std::ofstream(m_folder + "/victim") << "mine";
    std::filesystem::create_symlink(m_folder + "/victim", folder + "/soundlab.ini.new");
    std::ofstream(m_folder + "/kept.ini") << "[tone]\nlevel=1\n";
    std::filesystem::create_symlink(m_folder + "/kept.ini", folder + "/soundlab.ini");

    ASSERT_TRUE(WriteProfileInt("tone", "level", 2));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/soundlab.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/soundlab.ini.new"));
    std::ifstream victim(m_folder + "/victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "mine");
    EXPECT_EQ(GetProfileInt("tone", "level", 0), 2u);
    std::ifstream kept(m_folder + "/kept.ini");
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(kept), {}).find("level=2"), std::string::npos);
}

// Two copies of the program writing at once, as two processes: each sets
// entries of its own, interleaved with the other's; every one of them is
// there at the end.
TEST_F(ProfileTest, TwoProgramsWritingAtOnceLoseNothing)
{
    constexpr int kEntries = 150;
    std::filesystem::create_directories(m_folder + "/config/soundlab");
    ASSERT_TRUE(WriteProfileInt("calibration", "kept", 1));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t children[2];
    for (int k = 0; k < 2; ++k) {
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0) {
            // Both start together, when the parent closes the pipe.
            close(ready[1]);
            char c;
            while (read(ready[0], &c, 1) < 0 && errno == EINTR) {
            }
            int failed = 0;
            for (int n = 0; n < kEntries; ++n)
                failed += WriteProfileInt("calibration", ("w" + std::to_string(k) + "_" + std::to_string(n)).c_str(), n)
                              ? 0
                              : 1;
            _exit(failed == 0 ? 0 : 1);
        }
    }
    close(ready[0]);
    close(ready[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int lost = 0;
    for (int k = 0; k < 2; ++k)
        for (int n = 0; n < kEntries; ++n)
            lost += static_cast<int>(GetProfileInt(
                        "calibration", ("w" + std::to_string(k) + "_" + std::to_string(n)).c_str(), -1)) == n
                        ? 0
                        : 1;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(GetProfileInt("calibration", "kept", 0), 1u);
}

// A copy of the program that holds the lock and never lets go: a write
// gives up after its bounded wait and changes nothing; once the lock is let
// go, writes go through again.
TEST_F(ProfileTest, AWriterThatNeverLetsGoOnlyDelaysTheWrite)
{
    const std::string folder = m_folder + "/config/soundlab";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteProfileInt("tone", "level", 1));
    const int fd = open((folder + "/soundlab.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(WriteProfileInt("tone", "level", 2));
    EXPECT_EQ(GetProfileInt("tone", "level", 0), 1u);
    close(fd);
    EXPECT_TRUE(WriteProfileInt("tone", "level", 3));
    EXPECT_EQ(GetProfileInt("tone", "level", 0), 3u);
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

// Times as the scope writes them: the unit that keeps the number at 1 or
// more, four digits, the sign kept, C notation whatever the locale.
TEST(NumberText, SecondsTakeTheUnitThatSuitsThem)
{
    struct Case {
        double seconds;
        const char* text;
    };
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr)
            break;
    for (const Case& c :
         {Case{2.5, "2.5 s"}, Case{1.0, "1 s"}, Case{0.999, "999 ms"}, Case{0.0012345, "1.234 ms"}, Case{1e-3, "1 ms"},
          Case{2.5e-5, "25 µs"}, Case{0, "0 µs"}, Case{-0.02, "-20 ms"}, Case{12345.0, "1.234e+04 s"}}) {
        EXPECT_EQ(FormatSeconds(c.seconds), c.text) << c.seconds;
    }
    EXPECT_EQ(FormatSeconds(std::numeric_limits<double>::quiet_NaN()), "—");
    EXPECT_EQ(FormatSeconds(std::numeric_limits<double>::infinity()), "—");
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
