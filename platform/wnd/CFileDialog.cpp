// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/CFileDialog.h"

#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageLoop.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>

#include <mutex>

namespace {

// Asks the user for a file and turns the answer into IDOK with a stored path, or IDCANCEL. The
// constructor copies its arguments into m_request; DoModal hands that request to the hook if one
// is set, and otherwise runs a Qt file dialog in a nested event loop. The hook is shared by the
// whole process and guarded by g_hookMutex, while the request and the path belong to one
// CFileDialog.
std::mutex g_hookMutex;
FileDialogHook g_hook;

// "Description|*.a;*.b|...||" as Qt's "Description (*.a *.b);;...".
QString QtFilter(const std::string& filter)
{
    // Descriptions land on even indexes and patterns on odd ones: "Wave|*.wav||" splits into
    // "Wave", "*.wav", "", "" and yields "Wave (*.wav)". The empty pair ends the list, and a last
    // part without a partner is left out.
    const QStringList parts = QString::fromUtf8(filter.c_str()).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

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
    // A std::string cannot be built from a null pointer, so null arguments become empty strings.
    m_request.strDefExt = lpszDefExt != nullptr ? lpszDefExt : "";
    m_request.strFileName = lpszFileName != nullptr ? lpszFileName : "";
    m_request.dwFlags = dwFlags;
    m_request.strFilter = lpszFilter != nullptr ? lpszFilter : "";
    m_request.hParent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
}

INT_PTR CFileDialog::DoModal()
{
    // Cleared first, so that a cancel does not leave the path of an earlier run.
    m_strPath.Empty();
    // The hook is copied under the lock and called outside it, so it may call SetFileDialogHook
    // itself without a deadlock.
    FileDialogHook hook;
    {
        std::lock_guard<std::mutex> lk(g_hookMutex);
        hook = g_hook;
    }
    if (hook) {
        const std::optional<std::string> chosen = hook(m_request);
        if (!chosen || chosen->empty())
            return IDCANCEL;
        m_strPath = *chosen;
        return IDOK;
    }
    // Qt widgets need a QApplication; without one the call counts as a cancel.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return IDCANCEL;

    CWnd* pParent = CWnd::FromHandle(m_request.hParent);
    QWidget* pParentWidget = pParent != nullptr ? pParent->GetHostWidget() : QApplication::activeWindow();
    // On the heap and watched, not on the stack as Qt's static choosers
    // make it: its parent may be destroyed while it shows (a window closed
    // under it), and takes it along.
    QPointer<QFileDialog> dialog = new QFileDialog(
        pParentWidget, QString(), QString::fromUtf8(m_request.strFileName.c_str()), QtFilter(m_request.strFilter));
    if (m_request.bOpen) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // Qt's option is the negative of the flag: it is set when OFN_OVERWRITEPROMPT is absent.
        dialog->setOption(QFileDialog::DontConfirmOverwrite, !(m_request.dwFlags & OFN_OVERWRITEPROMPT));
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    // The program's own modal loop, as for the message boxes: it also ends
    // when the program quits or a modal dialog beneath it ends.
    bool accepted = false;
    QEventLoop loop;
    QObject::connect(dialog, &QDialog::finished, &loop, [&accepted, &loop](int result) {
        accepted = result == QDialog::Accepted;
        loop.quit();
    });
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    RunModalLoop(loop);
    QString path;
    // The pointer is null if the dialog went with its parent; an empty selection gives an empty
    // path.
    if (dialog != nullptr && accepted)
        path = dialog->selectedFiles().value(0);
    delete dialog.data();
    // Only a save name without a suffix is completed: with "wav", "take" becomes "take.wav" and
    // "take.mp3" stays.
    if (!m_request.bOpen && !path.isEmpty() && !m_request.strDefExt.empty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QString::fromUtf8(m_request.strDefExt.c_str());
    if (path.isEmpty())
        return IDCANCEL;
    m_strPath = path.toStdString();
    return IDOK;
}
