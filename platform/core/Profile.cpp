// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Profile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sections in file order do not matter to anyone; sorted maps keep the file
// stable from one write to the next.
using Entries = std::map<std::string, std::string>;
using Sections = std::map<std::string, Entries>;

// Guards the read cache and makes the read, change and write in WriteProfileString one step among
// the threads of this process.
std::mutex g_profileMutex;

// XDG_CONFIG_HOME counts only when it is an absolute path. Otherwise HOME is used, and without
// HOME the current directory: HOME=/home/u gives /home/u/.config/soundlab.
std::string ConfigFolder()
{
    const char* pszXdg = std::getenv("XDG_CONFIG_HOME");
    if (pszXdg != nullptr && pszXdg[0] == '/') {
        return std::string(pszXdg) + "/soundlab";
    }
    const char* pszHome = std::getenv("HOME");
    return std::string(pszHome != nullptr && pszHome[0] != '\0' ? pszHome : ".") + "/.config/soundlab";
}

// Stripping '\r' too makes a file with CRLF line ends read the same. Text of blanks only becomes
// empty.
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) {
        return {};
    }
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A file that cannot be opened gives no sections, as the first getline fails. Entries before any
// header go into the section with the empty name. Comments and lines without '=' are not kept, so
// the next write leaves them out.
Sections ReadAll(const std::string& path)
{
    Sections sections;
    std::ifstream in(path);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them: "a = b=c" gives key
        // "a" and value "b=c". When a key is repeated, the last one wins.
        sections[section][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return sections;
}

// The file as last read, and what it was: read again only when the file
// has changed (every write puts a new file in its place), so that callers
// asking many times a second cost a stat, not a parse. Under g_profileMutex.
struct ReadCache {
    bool valid = false;
    std::string path;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    Sections sections;
};
ReadCache g_readCache;

// The caller must hold g_profileMutex for as long as it uses the result: the reference points into
// the cache, which the next call may refill.
const Sections& ReadCached(const std::string& path)
{
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    ReadCache& c = g_readCache;
    // A missing file is remembered as well, so asking again while there is none costs only the
    // stat.
    const bool same = c.valid && c.path == path && c.exists == exists &&
                      (!exists || (c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
                                   c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec));
    if (!same) {
        c.sections = exists ? ReadAll(path) : Sections{};
        c.valid = true;
        c.path = path;
        c.exists = exists;
        // These come from the stat made before the read. If the file is replaced in between, they
        // do not match the new one and the next call reads again.
        c.dev = exists ? st.st_dev : 0;
        c.ino = exists ? st.st_ino : 0;
        c.size = exists ? st.st_size : 0;
        c.mtime = exists ? st.st_mtim : timespec{};
    }
    return c.sections;
}

// Keys and values stay on one line of their own: line breaks and the
// characters that frame a section or an entry are not allowed in them.
bool Storable(const std::string& s, bool bKey)
{
    for (char c : s) {
        if (c == '\n' || c == '\r' || (bKey && (c == '=' || c == '[' || c == ']'))) {
            return false;
        }
    }
    // A key of blanks only would be trimmed to nothing, so it is refused; an empty value is
    // allowed.
    return !bKey || !Trim(s).empty();
}

// Creates each level in turn: "/home/u/.config" tries "/home", "/home/u" and then the whole path.
// Starting at 1 skips the leading slash. A level that exists already is no failure.
bool MakeFolders(const std::string& folder)
{
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos == folder.size() || folder[pos] == '/') {
            const std::string part = folder.substr(0, pos);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return true;
}

bool WriteAll(const std::string& folder, const std::string& path, const Sections& sections)
{
    if (!MakeFolders(folder)) {
        return false;
    }
    std::ostringstream out;
    for (const auto& [section, entries] : sections) {
        out << '[' << section << "]\n";
        for (const auto& [key, value] : entries) {
            out << key << '=' << value << '\n';
        }
        out << '\n';
    }
    const std::string text = out.str();
    // In the same folder as the target, because rename replaces a file in one step only within one
    // file system.
    const std::string temp = path + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked for; the loop goes on from done, and a call
        // interrupted by a signal is repeated.
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    const bool bSynced = fsync(fd) == 0;
    // close comes first in the condition so that it runs even when the sync failed. On any failure
    // the old file stays as it was and the temporary one is removed.
    if (close(fd) != 0 || !bSynced || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Copies the value out while the lock is held, since the cache may change afterwards. rValue is
// left alone when the result is false.
bool Lookup(LPCSTR lpszSection, LPCSTR lpszEntry, std::string& rValue)
{
    if (lpszSection == nullptr || lpszEntry == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_profileMutex);
    const Sections& sections = ReadCached(GetProfilePath().Str());
    const auto s = sections.find(lpszSection);
    if (s == sections.end()) {
        return false;
    }
    const auto e = s->second.find(lpszEntry);
    if (e == s->second.end()) {
        return false;
    }
    rValue = e->second;
    return true;
}

} // namespace

CString GetProfilePath()
{
    return CString(ConfigFolder() + "/soundlab.ini");
}

UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault)
{
    std::string value;
    int n = 0;
    if (!Lookup(lpszSection, lpszEntry, value)) {
        return static_cast<UINT>(nDefault);
    }
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be a number: "12" gives 12, while "12a", an empty value or one too
    // large for int gives the default. A stored -1 comes back as the largest UINT and turns into
    // -1 again when cast to int.
    return ec == std::errc() && end == value.data() + value.size() ? static_cast<UINT>(n) : static_cast<UINT>(nDefault);
}

CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault)
{
    std::string value;
    // A null default gives an empty string through CString's constructor.
    return Lookup(lpszSection, lpszEntry, value) ? CString(value) : CString(lpszDefault);
}

double GetProfileDouble(LPCSTR lpszSection, LPCSTR lpszEntry, double dDefault)
{
    std::string value;
    double d = 0;
    if (!Lookup(lpszSection, lpszEntry, value)) {
        return dDefault;
    }
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), d);
    // from_chars also accepts "inf" and "nan", so isfinite is needed to send them to the default.
    return ec == std::errc() && end == value.data() + value.size() && std::isfinite(d) ? d : dDefault;
}

BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue)
{
    // Refused before the lock is taken or any file or folder is touched.
    if (lpszSection == nullptr || lpszEntry == nullptr || lpszValue == nullptr || !Storable(lpszSection, true) ||
        !Storable(lpszEntry, true) || !Storable(lpszValue, false)) {
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_profileMutex);
    const std::string folder = ConfigFolder();
    const std::string path = folder + "/soundlab.ini";
    // The value the file holds already leaves it alone: windows save all
    // their settings when one changes, and each write waits for the disk.
    {
        const Sections& now = ReadCached(path);
        // Compared in trimmed form, because that is how ReadAll stores names and values: writing "
        // 5 " over a stored "5" changes nothing.
        const auto s = now.find(Trim(lpszSection));
        if (s != now.end()) {
            const auto e = s->second.find(Trim(lpszEntry));
            if (e != s->second.end() && e->second == Trim(lpszValue))
                return TRUE;
        }
    }
    // Reads the file afresh into a copy, so the other entries are carried over into the new file.
    // The cache is not touched here; the next ReadCached notices the replaced file by its stat
    // data.
    Sections sections = ReadAll(path);
    sections[Trim(lpszSection)][Trim(lpszEntry)] = Trim(lpszValue);
    return WriteAll(folder, path, sections) ? TRUE : FALSE;
}

BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue)
{
    return WriteProfileString(lpszSection, lpszEntry, std::to_string(nValue).c_str());
}

BOOL WriteProfileDouble(LPCSTR lpszSection, LPCSTR lpszEntry, double dValue)
{
    if (!std::isfinite(dValue)) {
        return FALSE;
    }
    // Shortest text that reads back as the same double, whatever the locale.
    char buf[64];
    // to_chars writes no terminating zero, so one is added before the text is passed on as a C
    // string.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, dValue);
    if (ec != std::errc()) {
        return FALSE;
    }
    *end = '\0';
    return WriteProfileString(lpszSection, lpszEntry, buf);
}
