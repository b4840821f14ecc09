#include "platform/wnd/CFileDialog.h"

#include "platform/wnd/CWnd.h"

#include <mutex>

namespace {
std::mutex g_hookMutex;
FileDialogHook g_hook;
} // namespace

FileDialogHook SetFileDialogHook(FileDialogHook hook)
{
    std::lock_guard<std::mutex> lk(g_hookMutex);
    FileDialogHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd, DWORD /*dwSize*/, BOOL /*bVistaStyle*/)
{
    m_request.bOpen = bOpenFileDialog != FALSE;
    m_request.strDefExt = lpszDefExt != nullptr ? lpszDefExt : "";
    m_request.strFileName = lpszFileName != nullptr ? lpszFileName : "";
    m_request.dwFlags = dwFlags;
    m_request.strFilter = lpszFilter != nullptr ? lpszFilter : "";
    m_request.hParent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
}

INT_PTR CFileDialog::DoModal()
{
    m_strPath.Empty();
    return IDCANCEL;
}

CString CFileDialog::GetFileName() const
{
    return CString();
}

CString CFileDialog::GetFileExt() const
{
    return CString();
}
