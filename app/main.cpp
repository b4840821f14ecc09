// The sound-card lab: hands control to the application object (theApp),
// which registers the program's resources and runs the main dialog until it
// is closed.
#include "platform/wnd/CWinApp.h"

int main(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
