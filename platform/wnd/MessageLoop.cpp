#include "platform/wnd/MessageLoop.h"

#include "platform/core/Messages.h"

#include <QApplication>
#include <QGuiApplication>

#include <memory>

namespace {
std::unique_ptr<QApplication> g_app;
}

bool InitApplication(int& argc, char** argv)
{
    if (QCoreApplication::instance() == nullptr) {
        g_app = std::make_unique<QApplication>(argc, argv);
        // Windows of their own close the program through their handlers.
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    InitUiThread();
    return true;
}

int RunMessageLoop()
{
    PumpMessages();
    return QCoreApplication::exec();
}

void PostQuitMessage(int nExitCode)
{
    PostToUiThread([nExitCode] { QCoreApplication::exit(nExitCode); });
}

void ExitApplication()
{
    PumpMessages();
    g_app.reset();
}
