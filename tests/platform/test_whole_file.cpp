// SPDX-License-Identifier: GPL-3.0-or-later
// Whole files written beside their target and renamed over it: whatever is
// already in the folder (a link planted at a name an older writer used, the
// user's own file of that name) stays as it was, a link as the target is
// written through, the longest legal name can be written, and a write that
// fails half-way (the file size limit, as a full disk would) leaves the old
// file whole and nothing beside it.
#include "platform/core/CFile.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    static std::string Contents(const std::string& path) { return ScratchFolder::Contents(path); }
    static void Put(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static bool Write(const std::string& path, const std::string& text)
    {
        return WriteWholeFile(path.c_str(), text.data(), text.size()) == TRUE;
    }
    // Names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_folder))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder m_scratch{"wholefile"};
    const std::string& m_folder = m_scratch.Folder();
};

// Links and files at the names a writer beside the target could pick (the
// target's name with ".part" or ".new" after it) are neither followed nor
// replaced, and nothing is left beside the target.
TEST_F(WholeFileTest, WhatIsAlreadyBesideTheTargetStaysAsItWas)
{
    const std::string victim = Path("victim.txt");
    Put(victim, "the user's own");
    for (const char* suffix : {".part", ".new"})
        fs::create_symlink(victim, Path(std::string("out.csv") + suffix));
    Put(Path("out.csv.tmp"), "also the user's");

    ASSERT_TRUE(Write(Path("out.csv"), "a,b\n1,2\n"));
    EXPECT_EQ(Contents(Path("out.csv")), "a,b\n1,2\n");
    EXPECT_EQ(Contents(victim), "the user's own");
    EXPECT_EQ(Contents(Path("out.csv.tmp")), "also the user's");
    EXPECT_TRUE(fs::is_symlink(Path("out.csv.part")));
    EXPECT_TRUE(fs::is_symlink(Path("out.csv.new")));
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"out.csv", "out.csv.new", "out.csv.part", "out.csv.tmp", "victim.txt"}));
}

// A target name of 251 to 255 bytes is legal: the file beside it must not
// need a longer one.
TEST_F(WholeFileTest, TheLongestLegalNamesCanBeWritten)
{
    for (size_t n : {251u, 253u, 255u}) {
        const std::string path = Path(std::string(n - 4, 'x') + ".png");
        EXPECT_TRUE(Write(path, "picture")) << n << " bytes: " << std::strerror(errno);
        EXPECT_EQ(Contents(path), "picture") << n;
    }
}

// A link as the target itself: the file it points at is replaced (in its
// own folder) and the link stays a link, as editors do; a link to nothing
// yet makes the file it names. A folder or a pipe is refused.
TEST_F(WholeFileTest, ALinkIsWrittenThroughAndWhatIsNoFileIsRefused)
{
    fs::create_directory(Path("real"));
    Put(Path("real/data.csv"), "old");
    fs::create_symlink("real/data.csv", Path("link.csv"));
    fs::create_symlink("link.csv", Path("link2.csv"));
    fs::create_symlink("real/new.csv", Path("dangling.csv"));

    ASSERT_TRUE(Write(Path("link2.csv"), "new"));
    EXPECT_TRUE(fs::is_symlink(Path("link.csv")));
    EXPECT_TRUE(fs::is_symlink(Path("link2.csv")));
    EXPECT_EQ(Contents(Path("real/data.csv")), "new");
    ASSERT_TRUE(Write(Path("dangling.csv"), "made"));
    EXPECT_TRUE(fs::is_symlink(Path("dangling.csv")));
    EXPECT_EQ(Contents(Path("real/new.csv")), "made");
    EXPECT_EQ(fs::directory_iterator(Path("real")) != fs::directory_iterator(), true);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("real")), fs::directory_iterator()), 2);

    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    EXPECT_FALSE(Write(Path("pipe"), "x"));
    EXPECT_FALSE(Write(Path("real"), "x"));
    EXPECT_TRUE(fs::is_directory(Path("real")));
}

// A replaced file keeps its permissions.
TEST_F(WholeFileTest, AReplacedFileKeepsItsPermissions)
{
    Put(Path("mine.csv"), "old");
    ASSERT_EQ(chmod(Path("mine.csv").c_str(), 0640), 0);
    ASSERT_TRUE(Write(Path("mine.csv"), "new"));
    struct stat st {};
    ASSERT_EQ(stat(Path("mine.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// The kernel's file size limit makes the write fail half-way, as a full
// disk does: the old file stays whole, nothing is left beside it, and errno
// says why.
TEST_F(WholeFileTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole)
{
    const std::string old(10000, 'o');
    Put(Path("shot.png"), old);
    const std::string big(1 << 20, 'n');

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    tight.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    errno = 0;
    const bool ok = Write(Path("shot.png"), big);
    const int err = errno;
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(Contents(Path("shot.png")), old);
    EXPECT_EQ(Names(), (std::vector<std::string>{"shot.png"}));
}

} // namespace
