// The sound-card lab: registers the program's resources and hands control to
// the application object, which runs the main dialog until it is closed.
#include "app/ZelkApp.h"
#include "res/ProgramResources.h"

int main(int argc, char** argv)
{
    RegisterProgramResources();
    return AfxWinMain(argc, argv);
}
