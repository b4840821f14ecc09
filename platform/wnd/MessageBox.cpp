#include "platform/wnd/MessageBox.h"

#include "platform/core/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;

int ShowWithQt(const std::string& text, const std::string& caption, UINT type)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return IDOK;
    }
    QMessageBox box;
    box.setText(QString::fromUtf8(text.c_str()));
    box.setWindowTitle(QString::fromUtf8(caption.c_str()));
    switch (type & 0xF0) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    if ((type & 0xF) == MB_OKCANCEL)
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else
        box.setStandardButtons(QMessageBox::Ok);
    // exec() runs a nested event loop, which keeps handling our messages.
    return box.exec() == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

}  // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> lk(g_hookMutex);
    MessageBoxHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

int MessageBox(HWND hOwner, LPCSTR text, LPCSTR caption, UINT type)
{
    MessageBoxHook hook;
    {
        std::lock_guard<std::mutex> lk(g_hookMutex);
        hook = g_hook;
    }
    std::string t = text != nullptr ? text : "";
    std::string c = caption != nullptr ? caption : "";
    if (hook)
        return hook(hOwner, t, c, type);
    if (!IsUiThread()) {
        PostToUiThread([t, c, type] { ShowWithQt(t, c, type); });
        return IDOK;
    }
    return ShowWithQt(t, c, type);
}

int AfxMessageBox(LPCSTR text, UINT type) { return MessageBox(nullptr, text, nullptr, type); }

HWND GetFocus() { return nullptr; }
