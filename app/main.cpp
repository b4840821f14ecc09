// The sound-card lab: starts the user-interface thread, opens the main
// window (capture starts with it) and runs until the window is closed.
#include "app/LabWindow.h"
#include "platform/wnd/MessageLoop.h"

int main(int argc, char** argv)
{
    if (!InitApplication(argc, argv))
        return 1;
    int code = 1;
    {
        CLabWindow wnd;
        if (wnd.CreateMain())
            code = RunMessageLoop();
        if (wnd.m_hWnd != nullptr)
            wnd.DestroyWindow();
    }
    ExitApplication();
    return code;
}
