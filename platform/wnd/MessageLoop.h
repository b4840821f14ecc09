// The program's message loop: runs the user-interface thread until
// PostQuitMessage. Called by the application's main function.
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
