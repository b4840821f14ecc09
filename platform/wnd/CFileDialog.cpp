#include "platform/wnd/CFileDialog.h"

#include "platform/wnd/CWnd.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include <mutex>

namespace {

std::mutex g_hookMutex;
FileDialogHook g_hook;

// "Description|*.a;*.b|...||" as Qt's "Description (*.a *.b);;...".
QString QtFilter(const std::string& filter)
{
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
    m_request.strDefExt = lpszDefExt != nullptr ? lpszDefExt : "";
    m_request.strFileName = lpszFileName != nullptr ? lpszFileName : "";
    m_request.dwFlags = dwFlags;
    m_request.strFilter = lpszFilter != nullptr ? lpszFilter : "";
    m_request.hParent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : nullptr;
}

INT_PTR CFileDialog::DoModal()
{
    m_strPath.Empty();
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
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return IDCANCEL;

    CWnd* pParent = CWnd::FromHandle(m_request.hParent);
    QWidget* pParentWidget = pParent != nullptr ? pParent->GetHostWidget() : QApplication::activeWindow();
    const QString filter = QtFilter(m_request.strFilter);
    const QString start = QString::fromUtf8(m_request.strFileName.c_str());
    QString path;
    if (m_request.bOpen) {
        path = QFileDialog::getOpenFileName(pParentWidget, QString(), start, filter);
    } else {
        QFileDialog::Options options;
        if (!(m_request.dwFlags & OFN_OVERWRITEPROMPT))
            options |= QFileDialog::DontConfirmOverwrite;
        path = QFileDialog::getSaveFileName(pParentWidget, QString(), start, filter, nullptr, options);
        if (!path.isEmpty() && !m_request.strDefExt.empty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + QString::fromUtf8(m_request.strDefExt.c_str());
    }
    if (path.isEmpty())
        return IDCANCEL;
    m_strPath = path.toStdString();
    return IDOK;
}

CString CFileDialog::GetFileName() const
{
    return CString(QFileInfo(QString::fromUtf8(m_strPath.GetString())).fileName().toStdString());
}

CString CFileDialog::GetFileExt() const
{
    return CString(QFileInfo(QString::fromUtf8(m_strPath.GetString())).suffix().toStdString());
}
