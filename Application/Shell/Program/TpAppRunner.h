#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Base/Base.h"

#include <memory>
#include <vector>

class ktWinConsoleLogWriter;
class TpDDEServer;

/// The run of the drawing program, from the command line to the last
/// service shut down. One runner lives on the stack of `main` for the whole
/// run. Threads: the UI thread.
struct TpAppRunner {
    TpAppRunner();
    ~TpAppRunner();
    TpAppRunner(const TpAppRunner&) = delete;
    TpAppRunner& operator=(const TpAppRunner&) = delete;

    /// The console log writer of "/CONSOLE", or null.
    std::unique_ptr<ktWinConsoleLogWriter> consoleWriter;
    /// The DDE server of this instance, or null.
    std::unique_ptr<TpDDEServer> ddeServer;
};

/// The whole run: parses the arguments (without the program's name), takes
/// the start-up lock or hands the first path to a running instance, starts
/// every service, runs the application object and the message loop, and
/// stops everything again. Answers the process's exit status: 0 normally;
/// in test playback the playback's status (`TpStartupOptions`); 4 when the
/// application could not start (no XML reader, no main window).
int runApplication(TpAppRunner& runner, const std::vector<ktString::IString>& arguments);

/// True when a running instance took the request (its main window found,
/// restored and brought forward, the path sent over DDE) and this one must
/// end. A second instance starts anyway while Ctrl is held.
bool handOffToRunningInstance(TpAppRunner& runner, const ktString::IString& firstPath);

/// The processor test and the set-up of the paint core.
void initPaintCoreAtStartup(TpAppRunner& runner);

void installConsoleWriter(TpAppRunner& runner);
void removeConsoleWriter(TpAppRunner& runner);

/// The application's main window handle, or null while there is none (the
/// main window is headless until the program has a window layer).
HWND mainWindowHandle();

/// Exit status of a run that could not start the application.
inline constexpr int kExitNotStarted = 4;
