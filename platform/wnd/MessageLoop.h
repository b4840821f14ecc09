// The program's message loop: runs the user-interface thread until
// PostQuitMessage. Called by the application's main function.
//
// The program also ends cleanly when it is ended from outside. SIGTERM, and
// SIGINT and SIGHUP unless the program was started with them ignored, reach
// the loop through a pipe; the loop then destroys every top-level window (so
// their WM_DESTROY handling stops audio and releases files) and ends with
// code 0. When the process exits while windows still exist, as Qt does when
// the connection to the X display breaks, the same teardown runs first and the
// process then ends with exit's code at once, without running the static
// destructors of Qt and the program over live windows and threads. A
// top-level window destroyed by another client is handled by CWindowWidget.
#pragma once

// Starts the Qt application (the desktop's display) and marks the calling
// thread as the user-interface thread. Returns false when no display can be
// opened; the caller then tells the user and ends.
bool InitApplication(int& argc, char** argv);
// Runs until PostQuitMessage; returns the code given to it.
int RunMessageLoop();
void PostQuitMessage(int nExitCode);
// Ends the Qt application made by InitApplication.
void ExitApplication();
// True once the program has begun ending from outside (a signal, a lost
// display): message boxes then only write their text to standard error.
bool IsProgramEnding();
