// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/ExportFile.h"

#include "platform/core/CFile.h"

#include <cerrno>
#include <cstring>

// Writes an export through WriteWholeFile and turns a failure into a reason, which the two message
// builders' callers can show; *pReason is set only on failure and must then be valid.
bool ExportFile::Write(const std::string& path, const std::string& bytes, std::string* pReason)
{
    // Cleared first so that an errno left by an earlier call is not reported as this write's
    // reason.
    errno = 0;
    if (WriteWholeFile(path.c_str(), bytes.data(), bytes.size()))
        return true;
    const int err = errno;
    if (err == EINVAL)
        *pReason = "not a regular file";
    else
        *pReason = err != 0 ? std::strerror(err) : "it could not be written in full";
    return false;
}

CString ExportFile::CannotWriteText(const std::string& path)
{
    CString msg;
    msg.Format("无法写入文件“%s”。请检查文件夹是否存在、是否有写入权限以及磁盘空间。", path.c_str());
    return msg;
}

std::string ExportFile::CannotWriteLine(const std::string& path, const std::string& option, const std::string& reason)
{
    return "cannot write '" + path + "' (" + option + "): " + reason;
}
