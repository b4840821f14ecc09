// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an export's bytes (a CSV, a WAV, a PNG picture) over its target,
// and the words the program says when that fails: the one way every window
// (through WindowExport) and the command line (through ResultFile) write a
// file. The bytes go into a new file beside the target with a name of its own,
// created exclusively, and are renamed over it (WriteWholeFile): a full disk
// leaves the old file whole, a link planted beside the target is never
// followed, and a target that is itself a link is written where the link
// points, the link staying a link, as editors do.
#pragma once

#include "platform/core/CString.h"

#include <string>

class ExportFile {
  public:
    // False, with the reason in *pReason (English, for the command line),
    // when the file could not be written whole.
    static bool Write(const std::string& path, const std::string& bytes, std::string* pReason);

    // What the windows say when an export could not be written.
    static CString CannotWriteText(const std::string& path);
    // What the command line says: "cannot write 'PATH' (OPTION): REASON".
    static std::string CannotWriteLine(const std::string& path, const std::string& option, const std::string& reason);
};
