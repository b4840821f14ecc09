// SPDX-License-Identifier: GPL-3.0-or-later
// The file chooser: a Qt file dialog, open or save. The control panel asks
// it for the file to play. Tests replace it with SetFileDialogHook.
#pragma once

#include "platform/core/CString.h"
#include "platform/wnd/ControlTypes.h"
#include "platform/wnd/MessageBox.h"

#include <functional>
#include <optional>
#include <string>

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog {
  public:
    // lpszFilter: pairs "description|patterns|" ending with "|", patterns
    // separated by ';' (e.g. "声音文件 (*.wav)|*.wav|所有文件 (*.*)|*.*||").
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
    virtual ~CFileDialog() = default;

    // IDOK with a chosen path, IDCANCEL otherwise.
    virtual INT_PTR DoModal();
    // The chosen path; empty after a cancel.
    CString GetPathName() const { return m_strPath; }

    // What the dialog was asked for, as a hook sees it.
    struct Request {
        bool bOpen;
        std::string strDefExt;
        std::string strFileName;
        DWORD dwFlags;
        std::string strFilter;
        HWND hParent;
    };

  private:
    Request m_request;
    CString m_strPath;
};

// Replaces the Qt file dialog: the hook returns the chosen path, or nothing
// for a cancel. An empty hook restores the dialog. Returns the previous hook.
using FileDialogHook = std::function<std::optional<std::string>(const CFileDialog::Request& request)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);
