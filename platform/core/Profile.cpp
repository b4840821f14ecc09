// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/Profile.h"

#include "platform/core/CFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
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

// A settings file is a few kilobytes; one far larger is something else in
// its place, not parsed (and never written over).
constexpr off_t kMaxFileBytes = 1 << 20;

enum class FileState { Missing, Read, Unreadable, TooLarge };

void ParseInto(const std::string& text, Sections& rSections)
{
    std::istringstream in(text);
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
        rSections[section][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
}

// Says once per file and kind of trouble, on stderr, why the settings file
// is left alone: the program carries on with its defaults.
void SayOnce(const std::string& path, FileState state, int err)
{
    static std::set<std::pair<std::string, FileState>> said;
    if (!said.insert({path, state}).second) {
        return;
    }
    if (state == FileState::TooLarge) {
        std::fprintf(stderr,
                     "soundlab: the settings file '%s' is far too large to be a settings file; it is neither read "
                     "nor written over, and settings are not saved.\n",
                     path.c_str());
    } else {
        std::fprintf(stderr,
                     "soundlab: the settings file '%s' cannot be read (%s); it is not written over, and settings are "
                     "not saved until it can be read.\n",
                     path.c_str(), err == EINVAL ? "it is no plain file" : std::strerror(err));
    }
}

// The file's sections; Missing (empty) when there is none, Unreadable or
// TooLarge (empty, errno telling why) when what is there cannot be used.
FileState ReadAll(const std::string& path, Sections& rSections)
{
    rSections.clear();
    // Non-blocking, so that a pipe in the file's place does not hold us.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? FileState::Missing : FileState::Unreadable;
    }
    struct stat st {};
    FileState state = FileState::Read;
    std::string text;
    if (fstat(fd, &st) != 0) {
        state = FileState::Unreadable;
    } else if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        state = FileState::Unreadable;
    } else if (st.st_size > kMaxFileBytes) {
        errno = EFBIG;
        state = FileState::TooLarge;
    } else {
        char buf[8192];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                state = FileState::Unreadable;
                break;
            }
            if (n == 0) {
                break;
            }
            text.append(buf, static_cast<size_t>(n));
            // Grown since the stat: still refused.
            if (text.size() > static_cast<size_t>(kMaxFileBytes)) {
                errno = EFBIG;
                state = FileState::TooLarge;
                break;
            }
        }
    }
    const int err = errno;
    close(fd);
    if (state == FileState::Read) {
        ParseInto(text, rSections);
    }
    errno = err;
    return state;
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
    FileState state = FileState::Missing;
    Sections sections;
};
ReadCache g_readCache;

const Sections& ReadCached(const std::string& path)
{
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    ReadCache& c = g_readCache;
    const bool same = c.valid && c.path == path && c.exists == exists &&
                      (!exists || (c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
                                   c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec));
    if (!same) {
        c.state = ReadAll(path, c.sections);
        if (c.state == FileState::Unreadable || c.state == FileState::TooLarge) {
            SayOnce(path, c.state, errno);
        }
        c.valid = true;
        c.path = path;
        c.exists = exists;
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

// Every read-modify-write of the file holds this lock (flock on a file
// beside it), so that two copies of the program writing at once both keep
// what the other wrote. A copy that holds it only reads and writes a few
// kilobytes, so the wait is bounded at two seconds.
class ProfileLock {
  public:
    explicit ProfileLock(const std::string& path)
    {
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            return;
        }
        for (int nWaited = 0; nWaited < 2000; nWaited += 2) {
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_bHeld = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                break;
            }
            usleep(2000);
        }
    }
    ~ProfileLock()
    {
        if (m_fd >= 0) {
            close(m_fd); // lets the lock go
        }
    }
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    bool Held() const { return m_bHeld; }

  private:
    int m_fd = -1;
    bool m_bHeld = false;
};

std::string TextOf(const Sections& sections)
{
    std::ostringstream out;
    for (const auto& [section, entries] : sections) {
        out << '[' << section << "]\n";
        for (const auto& [key, value] : entries) {
            out << key << '=' << value << '\n';
        }
        out << '\n';
    }
    return out.str();
}

// Sets one entry, reading the file afresh under the lock: never from what
// another copy may have replaced since, and never over a file that could not
// be read.
bool WriteEntry(const std::string& folder, const std::string& path, const std::string& section,
                const std::string& entry, const std::string& value)
{
    if (!MakeFolders(folder)) {
        return false;
    }
    const ProfileLock lock(path + ".lock");
    if (!lock.Held()) {
        std::fprintf(stderr,
                     "soundlab: the settings file '%s' stayed locked by another copy of the program; "
                     "the setting was not saved.\n",
                     path.c_str());
        return false;
    }
    Sections sections;
    const FileState state = ReadAll(path, sections);
    if (state == FileState::Unreadable || state == FileState::TooLarge) {
        SayOnce(path, state, errno);
        return false;
    }
    sections[section][entry] = value;
    const std::string text = TextOf(sections);
    return WriteWholeFile(path.c_str(), text.data(), text.size(), 0600);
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
        const auto s = now.find(Trim(lpszSection));
        if (s != now.end()) {
            const auto e = s->second.find(Trim(lpszEntry));
            if (e != s->second.end() && e->second == Trim(lpszValue))
                return TRUE;
        }
    }
    return WriteEntry(folder, path, Trim(lpszSection), Trim(lpszEntry), Trim(lpszValue)) ? TRUE : FALSE;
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
