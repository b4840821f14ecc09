// SPDX-License-Identifier: GPL-3.0-or-later
// Exports and the command line's result file: written through a link to the
// file it points at (the link stays), a file made for a result that never
// came is taken away again and the link left, a full disk leaves the old
// file whole with the reason said, and what is no plain file is refused
// with words a person understands.
#include "app/common/ExportFile.h"
#include "app/common/ResultFile.h"

#include "tests/app/FileSizeLimit.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class ExportFileTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return m_scratch.Path(name); }
    static std::string Contents(const std::string& path) { return ScratchFolder::Contents(path); }
    size_t Names() const { return m_scratch.Names(); }

    ScratchFolder m_scratch{"export"};
    const std::string& m_folder = m_scratch.Folder();
};

TEST_F(ExportFileTest, AResultGoesThroughALinkAndOneThatNeverCameLeavesTheLink)
{
    std::ofstream(Path("old.csv")) << "old";
    fs::create_symlink("old.csv", Path("to-old.csv"));
    fs::create_symlink("made.csv", Path("to-new.csv"));
    std::string error;
    {
        ResultFile file;
        ASSERT_TRUE(file.Open(Path("to-old.csv"), &error)) << error;
        ASSERT_TRUE(file.Write("new", &error)) << error;
    }
    EXPECT_TRUE(fs::is_symlink(Path("to-old.csv")));
    EXPECT_EQ(Contents(Path("old.csv")), "new");

    {
        // Opened through a link to nothing yet: the file it names is made,
        // and taken away again when no result comes.
        ResultFile file;
        ASSERT_TRUE(file.Open(Path("to-new.csv"), &error)) << error;
        EXPECT_TRUE(fs::exists(Path("made.csv")));
    }
    EXPECT_FALSE(fs::exists(Path("made.csv")));
    EXPECT_TRUE(fs::is_symlink(Path("to-new.csv")));
    EXPECT_EQ(Names(), 3u);
}

TEST_F(ExportFileTest, AFullDiskLeavesTheOldFileWholeAndSaysWhy)
{
    const std::string old(1000, 'o');
    std::ofstream(Path("result.csv")) << old;
    std::string error;
    ResultFile file;
    ASSERT_TRUE(file.Open(Path("result.csv"), &error)) << error;
    bool bOk = true;
    {
        const FileSizeLimit full(100);
        ASSERT_TRUE(full.Set());
        bOk = file.Write(std::string(5000, 'n'), &error);
    }
    EXPECT_FALSE(bOk);
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(Contents(Path("result.csv")), old);
    EXPECT_EQ(Names(), 1u);
    EXPECT_EQ(ExportFile::CannotWriteLine(Path("result.csv"), "--csv", error),
              "cannot write '" + Path("result.csv") + "' (--csv): " + std::strerror(EFBIG));
}

TEST_F(ExportFileTest, WhatIsNoPlainFileIsRefusedInPlainWords)
{
    ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_directory(Path("folder"));
    struct Case {
        const char* name;
        std::string reason;
    };
    for (const Case& c : {Case{"pipe", "not a regular file"}, Case{"folder", std::strerror(EISDIR)},
                          Case{"no/such/folder.csv", std::strerror(ENOENT)}}) {
        std::string reason;
        EXPECT_FALSE(ExportFile::Write(Path(c.name), "x", &reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    EXPECT_TRUE(fs::is_fifo(Path("pipe")));
    EXPECT_TRUE(fs::is_directory(Path("folder")));
    const std::string text = ExportFile::CannotWriteText(Path("x.png")).Str();
    EXPECT_EQ(text.rfind("无法写入文件“" + Path("x.png") + "”", 0), 0u) << text;
}

} // namespace
