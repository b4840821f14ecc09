// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of a test's own under /tmp, made fresh and removed with all it
// holds when the test ends; and, for tests of the settings, the user's
// config folder (XDG_CONFIG_HOME) pointed into it for as long.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

class ScratchFolder {
  public:
    // lpszKind names the folder (/tmp/soundlab-KIND-XXXXXX), for a look by
    // hand at one a crash left behind.
    explicit ScratchFolder(const char* lpszKind)
    {
        std::string templ = std::string("/tmp/soundlab-") + lpszKind + "-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr)
            ADD_FAILURE() << "cannot make a scratch folder";
        m_folder = templ;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Folder() const { return m_folder; }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    // The names in the folder itself.
    size_t Names() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(m_folder), {}));
    }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    std::string m_folder;
};

// Points XDG_CONFIG_HOME at a folder while it lives, and back after.
class ConfigHomeAt {
  public:
    explicit ConfigHomeAt(const std::string& folder)
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_bHadOld = old != nullptr;
        if (m_bHadOld)
            m_old = old;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigHomeAt()
    {
        if (m_bHadOld)
            setenv("XDG_CONFIG_HOME", m_old.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    ConfigHomeAt(const ConfigHomeAt&) = delete;
    ConfigHomeAt& operator=(const ConfigHomeAt&) = delete;

  private:
    std::string m_old;
    bool m_bHadOld = false;
};
