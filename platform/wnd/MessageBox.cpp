// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/MessageBox.h"

#include "platform/core/Messages.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/MessageLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;

int ShowWithQt(HWND hOwner, const std::string& text, const std::string& caption, UINT type)
{
    // Without a display, or while the program is being ended from outside
    // (nobody is there to answer), the text goes to standard error.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || IsProgramEnding()) {
        std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
        return (type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
    }
    const CWnd* pOwner = CWnd::FromHandle(hOwner);
    QWidget* ownerWidget = pOwner != nullptr ? pOwner->GetHostWidget() : nullptr;
    // While a modal dialog runs, every window outside it is blocked, so a box
    // shown beside it could be neither answered nor closed until the dialog
    // ends (a device that fails while the calibration is open). Such a box
    // goes above the dialog instead, as it would on the platform whose
    // boxes these are.
    QWidget* parent = ownerWidget;
    if (QWidget* modal = QApplication::activeModalWidget();
        modal != nullptr && (parent == nullptr || !(parent == modal || modal->isAncestorOf(parent))))
        parent = modal;
    // On the heap and watched: the parent may be destroyed while the box's
    // loop runs, and takes the box with it.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setText(QString::fromUtf8(text.c_str()));
    box->setWindowTitle(QString::fromUtf8(caption.c_str()));
    switch (type & 0xF0) {
    case MB_ICONHAND:
        box->setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box->setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box->setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box->setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    if ((type & 0xF) == MB_OKCANCEL)
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    else
        box->setStandardButtons(QMessageBox::Ok);
    // The platform's own words for its buttons, whatever Qt's translations
    // offer.
    box->button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
        cancel->setText(QStringLiteral("取消"));
    // A box with an owner keeps the user from its owner's window. One
    // without an owner blocks only its caller: every window keeps answering,
    // its close box included. The nested loop also ends when the program
    // quits or a modal dialog beneath it ends (EndModalLoop), and is not
    // entered at all once that has happened; an unanswered question counts
    // as cancelled.
    box->setWindowModality(ownerWidget != nullptr ? Qt::WindowModal : Qt::NonModal);
    bool answered = false;
    int result = 0;
    QEventLoop loop;
    QObject::connect(box, &QDialog::finished, &loop, [&answered, &result, &loop](int r) {
        answered = true;
        result = r;
        loop.quit();
    });
    QObject::connect(box, &QObject::destroyed, &loop, &QEventLoop::quit);
    box->show();
    RunModalLoop(loop);
    delete box.data();
    if (!answered)
        return (type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
    return result == QMessageBox::Cancel ? IDCANCEL : IDOK;
}

} // namespace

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
        PostToUiThread([hOwner, t, c, type] { ShowWithQt(hOwner, t, c, type); });
        return IDOK;
    }
    return ShowWithQt(hOwner, t, c, type);
}

int AfxMessageBox(LPCSTR text, UINT type)
{
    return MessageBox(nullptr, text, nullptr, type);
}

HWND GetFocus()
{
    return nullptr;
}
