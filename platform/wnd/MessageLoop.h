// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message loop: runs the user-interface thread until
// PostQuitMessage. Called by the application's main function.
//
// The program also ends cleanly when it is ended from outside. SIGTERM, and
// SIGINT and SIGHUP unless the program was started with them ignored, reach
// the loop through a pipe; the loop then destroys every top-level window (so
// their WM_DESTROY handling stops audio and releases files) and ends with
// code 0; while modal loops run (a modal dialog, a message box shown by one
// of its handlers) those loops are ended instead and each DoModal destroys its
// dialog on its way back, so no window is destroyed under a handler that is
// still running; what is left is destroyed by ExitApplication. When the
// process exits while windows still exist, as Qt does when
// the connection to the X display breaks, the same teardown runs first and the
// process then ends with exit's code at once, without running the static
// destructors of Qt and the program over live windows and threads. A
// top-level window destroyed by another client is handled by CWindowWidget.
#pragma once

class QEventLoop;

// Starts the Qt application (the desktop's display) and marks the calling
// thread as the user-interface thread. When no display can be opened it says
// so in one line on standard error and returns false (or, when Qt finds out
// only while starting, ends the process with code 1); the caller then ends.
bool InitApplication(int& argc, char** argv);
// Installs Qt's Chinese texts for its own dialogs (qtbase_zh_CN from Qt's
// translations folder) into the running application. False when they are not
// installed (package qt6-translations-l10n).
bool LoadQtTranslations();
// Runs until PostQuitMessage; returns the code given to it.
int RunMessageLoop();
void PostQuitMessage(int nExitCode);
// Ends the Qt application made by InitApplication.
void ExitApplication();
// True once the program has begun ending from outside (a signal, a lost
// display): message boxes then only write their text to standard error.
bool IsProgramEnding();

// The nested loops of modal dialogs (DoModal) and message boxes. Runs the
// loop until it is quit; returns false without running it when the program
// is ending or a modal loop beneath it has been ended (a handler of an ended
// dialog asks for one more box). Also makes sure that an exit during the loop
// finds the program's windows and the objects made before it still alive.
bool RunModalLoop(QEventLoop& loop);
// Ends a running modal loop and every modal loop run above it (the boxes and
// dialogs its handlers opened), innermost first: each returns as unanswered
// once the handler above it has returned.
void EndModalLoop(QEventLoop& loop);
