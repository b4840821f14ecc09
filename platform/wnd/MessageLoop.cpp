// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wnd/MessageLoop.h"

#include "platform/core/Messages.h"
#include "platform/wnd/CWnd.h"
#include "platform/wnd/WindowWidget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <QTranslator>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

std::unique_ptr<QApplication> g_app;
// Set once ExitApplication has run: an exit after it is the program's own.
bool g_bAppEnded = false;
// The code of the first quit asked for. A quit taken by a nested loop (a
// message box's) stays asked for, so the main loop ends too, even one that
// has not started yet.
std::optional<int> g_quitCode;

void Quit(int nExitCode)
{
    if (!g_quitCode)
        g_quitCode = nExitCode;
    QCoreApplication::exit(*g_quitCode);
}

// The modal loops running, innermost last; an ended one has been asked to quit
// and lets no new modal loop start above it.
struct ModalLoop {
    QEventLoop* pLoop;
    bool bEnded;
};
std::vector<ModalLoop> g_modalLoops;

void EndModalLoopsFrom(size_t first)
{
    for (size_t i = g_modalLoops.size(); i-- > first;) {
        g_modalLoops[i].bEnded = true;
        g_modalLoops[i].pLoop->quit();
    }
}

// The signals that end the program, and the pipe their handler writes to.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_signalPipe[2] = {-1, -1};
// Set when the loop starts ending the program; a further signal then ends the
// process at once, in case the teardown itself hangs.
std::atomic<bool> g_bEnding{false};

void OnEndSignal(int sig)
{
    const int saved = errno;
    if (g_bEnding.load()) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// Leaves the message loop (every nested loop too) with the code and destroys
// every top-level window. While modal loops run, the handlers that started
// them are still on the stack: their windows are destroyed as the loops
// return (DoModal), the rest by ExitApplication.
void EndProgram(int nExitCode)
{
    g_bEnding.store(true);
    if (g_modalLoops.empty())
        DestroyTopLevelWindows();
    else
        EndModalLoopsFrom(0);
    Quit(nExitCode);
}

void CatchEndSignals()
{
    if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, g_app.get());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char byte;
        while (::read(g_signalPipe[0], &byte, 1) > 0) {
        }
        EndProgram(0);
    });
    for (int sig : kEndSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // Started with the signal ignored (nohup, a background job of a
        // script): the starter wants the program to outlive it.
        if (sig != SIGTERM && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = OnEndSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

// Runs inside exit(): when windows still exist, the program did not end
// through its loop (Qt exits this way when the X display's connection breaks).
// exit runs its handlers and the destructors of function-local statics in the
// reverse order of their registration, so this one is registered again each
// time a loop starts: the windows and whatever the program made before the
// loop are then still alive when it destroys them. The frames on the stack
// (a modal loop, a handler showing a box) never resume: it ends with _exit.
void OnProcessExit(int status, void* /*arg*/)
{
    if (g_bAppEnded || g_app == nullptr || TopLevelWindowCount() == 0)
        return;
    g_bEnding.store(true);
    if (IsUiThread()) {
        DestroyTopLevelWindows(true);
    } else {
        // Windows belong to the user-interface thread: let it tear them down,
        // for a bounded time.
        PostToUiThread([] { DestroyTopLevelWindows(true); });
        UiWaitUntil([] { return TopLevelWindowCount() == 0; }, std::chrono::seconds(3));
    }
    std::fflush(nullptr);
    _exit(status);
}

constexpr const char* kNoDisplay = "本程序需要图形桌面，但无法打开显示器（X11 或 Wayland）。 "
                                   "This program needs a graphical desktop: no display could be opened.\n";

// Whether Qt has a display to look for: a platform named outright, an X
// display or a Wayland one.
bool DisplayNamed()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

// Qt ends the process with abort (and a core dump) when no platform opens, for
// instance a display that is named but not there. While the application is
// made, that end becomes the plain message and exit code 1; Qt's warnings
// before it (which display it tried) still pass.
QtMessageHandler g_previousHandler = nullptr;

void OnQtMessageWhileStarting(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        _exit(1);
    }
    if (g_previousHandler != nullptr)
        g_previousHandler(type, context, text);
}

} // namespace

bool LoadQtTranslations()
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool InitApplication(int& argc, char** argv)
{
    if (QCoreApplication::instance() == nullptr) {
        if (!DisplayNamed()) {
            std::fputs(kNoDisplay, stderr);
            return false;
        }
        g_previousHandler = qInstallMessageHandler(OnQtMessageWhileStarting);
        g_app = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(g_previousHandler);
        // Windows of their own close the program through their handlers.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // Qt's own dialogs (the file chooser) in the program's language; a
        // missing translation leaves them in English.
        LoadQtTranslations();
    }
    InitUiThread();
    if (g_app != nullptr) {
        g_bAppEnded = false;
        CatchEndSignals();
        CWindowWidget::WatchForOutsideDestroy();
        on_exit(OnProcessExit, nullptr);
    }
    return true;
}

int RunMessageLoop()
{
    // Again once the windows exist (see OnProcessExit); it does its work at
    // most once.
    if (g_app != nullptr)
        on_exit(OnProcessExit, nullptr);
    PumpMessages();
    if (g_quitCode)
        return *g_quitCode;
    const int code = QCoreApplication::exec();
    return g_quitCode.value_or(code);
}

void PostQuitMessage(int nExitCode)
{
    PostToUiThread([nExitCode] { Quit(nExitCode); });
}

bool IsProgramEnding()
{
    return g_bEnding.load();
}

bool RunModalLoop(QEventLoop& loop)
{
    if (g_bEnding.load())
        return false;
    for (const ModalLoop& m : g_modalLoops)
        if (m.bEnded)
            return false;
    if (g_app != nullptr)
        on_exit(OnProcessExit, nullptr);
    g_modalLoops.push_back({&loop, false});
    loop.exec(QEventLoop::DialogExec);
    g_modalLoops.pop_back();
    return true;
}

void EndModalLoop(QEventLoop& loop)
{
    for (size_t i = 0; i < g_modalLoops.size(); ++i) {
        if (g_modalLoops[i].pLoop == &loop) {
            EndModalLoopsFrom(i);
            return;
        }
    }
    loop.quit();
}

void ExitApplication()
{
    PumpMessages();
    // Ended from outside while modal loops ran: the windows that no DoModal
    // destroyed on its way back.
    if (g_bEnding.load())
        DestroyTopLevelWindows();
    g_bAppEnded = true;
    g_app.reset();
}
