#include "Application/Shell/Program/TpAppRunner.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpPaintCoreUndoHooks.h"
#include "Application/Actions/TpUndoBridge.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpCommandLine.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/TpGLDriverCheck.h"
#include "Application/Shell/TpLocaleManager.h"
#include "Application/Shell/TpMainMessageLoop.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Shell/TpStartupLock.h"
#include "Application/Shell/TpVersionManager.h"
#include "Application/Shell/Win32/TpDDEServer.h"
#include "Application/Shell/Win32/TpWinCERInfo.h"
#include "Application/Shell/Win32/TpWinCrashReporting.h"

#include "Components/Base/OS/Win32/ktDDEClient.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/Win32/ktWinConsoleLogWriter.h"
#include "Components/Base/OS/ktLog.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

using ktString::IString;

namespace {

// How long a start waits for another start to build its main window.
constexpr uint32_t kStartupLockWaitMs = 4000;

IString localized(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(IString(text));
}

void showError(const char16_t* message, const char16_t* detail, int icon) {
    (void)showMessageBox(localized(message), detail ? localized(detail) : IString(), icon,
                         ktMessageBox::ButtonsOK, ktMessageBox::ResultOK, IString());
}

// The class of the main window, by which a second start finds the first.
constexpr char16_t kMainWindowClass[] = u"com.tamro.TpWin32SketchWindowQuillmereNuvexEdition1";

bool processorHasMmx() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("mmx");
#else
    return true;
#endif
}

} // namespace

TpAppRunner::TpAppRunner() = default;
TpAppRunner::~TpAppRunner() = default;

HWND mainWindowHandle() {
    TpApplication* application = TpApplication::existing();
    auto* controller =
        application ? dynamic_cast<TpWinSketchWindowController*>(application->getWindowController())
                    : nullptr;
    return controller ? controller->mainWindow() : nullptr;
}

bool handOffToRunningInstance(TpAppRunner&, const IString& firstPath) {
    if (GetKeyState(VK_CONTROL) < 0)
        return false;
    // Until the main window is a window of the platform, running instances
    // have none and every start goes on by itself.
    HWND running = FindWindowW(kMainWindowClass, nullptr);
    if (!running)
        return false;
    if (IsIconic(running))
        ShowWindow(running, SW_RESTORE);
    if (!firstPath.isEmpty()) {
        ktDDEClient client;
        if (client.connect(u"Verniq Quillmere", u"System")) {
            IString command;
            command.format(u"[open(\"%S\")]", firstPath.asWChar());
            (void)client.execute(command.asWChar());
        }
        client.close();
    }
    HWND popup = GetLastActivePopup(running);
    SetForegroundWindow(popup ? popup : running);
    return true;
}

void initPaintCoreAtStartup(TpAppRunner&) {
    if (!processorHasMmx()) {
        showError(u"Verniq Quillmere Atlas requires a CPU with MMX instructions",
                  u"(Intel Pentium II or better, AMD K6 or better.)", ktMessageBox::IconError);
        std::exit(0);
    }
    // The program keeps its pixels blue first, as the screen's DIBs do.
    setDisplayByteOrder(true);
    installBrushLibrary();
    installPaintHostCallbacks();
    PaintManager& manager = thePaintManager();
    manager.init();
    // Layers keep their pixels blue first: stamps take colours in that order.
    manager.bgrOrder = true;
    manager.setImageSizeLimits(30000, 40960000);
    connectPaintCoreUndoHooks();
    (void)installPaintCoreUndoCallback();
    // The brush paints with the pencil until one is chosen.
    setCurrentBrushParameters(brushTemplate(0));
}

namespace {

// Without a console asked for, the lines the program prints while it works
// (what its parts trace on standard output, and a played recording's time)
// go to its log, $XDG_STATE_HOME/Verniq/Quillmere Nuvex Edition/program.log,
// appended to, so the terminal or script that started it stays quiet unless
// something is wrong (errors keep standard error). A recording played from
// a script is no exception: its traces would bury the errors it is run to
// find. A log that cannot be opened leaves standard output as it was.
void routeStandardOutputToLog() {
    std::string folder;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        folder = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.local/state";
    else
        return;
    folder += "/Verniq/Quillmere Nuvex Edition";
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed)
        return;
    const std::string log = folder + "/program.log";
    std::FILE* probe = std::fopen(log.c_str(), "a");
    if (!probe)
        return;
    std::fclose(probe);
    std::fflush(stdout);
    if (!std::freopen(log.c_str(), "a", stdout))
        return;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

} // namespace

void installConsoleWriter(TpAppRunner& runner) {
    runner.consoleWriter = std::make_unique<ktWinConsoleLogWriter>();
    setConsoleLogWriter(runner.consoleWriter.get());
    ktLog::enableLogging();
    ktLog::enableChannel("Paint");
}

void removeConsoleWriter(TpAppRunner& runner) {
    if (!runner.consoleWriter)
        return;
    ktLog::disableLogging();
    setConsoleLogWriter(nullptr);
    runner.consoleWriter.reset();
}

int runApplication(TpAppRunner& runner, const std::vector<IString>& arguments) {
    const TpCommandLine line = TpCommandLine::parse(arguments);
    if (line.version) {
        const IString banner = TpVersionManager::instance()->versionBanner();
        std::printf("%s", banner.asUTF8());
        std::fflush(stdout);
        return 0;
    }
    const bool noCheck = line.noCheck || !line.testRecordingPath.isEmpty();

    TpStartupLock startupLock;
    if (!startupLock.acquire(kStartupLockWaitMs))
        startupLock.close();
    if (!noCheck && handOffToRunningInstance(runner, line.firstPath))
        return 0;

    if (line.console)
        installConsoleWriter(runner);
    else
        routeStandardOutputToLog();
    installCrashReporting(TpWinCERInfo::createForProgram());
    (void)gdiplusStartup();
    installProgramHooks();
    registerActionCatalogue();
    registerStrokeEvents();
    registerBrushAction();

    TpApplication* application = TpApplication::instance();
    application->init();
    TpLocaleManager::instance()->loadLanguage();

    if (!TpGLDriverCheck::instance().isUsable())
        showError(u"",
                  u"The video driver may not be installed correctly, canvas rotation is not "
                  u"supported!",
                  ktMessageBox::IconWarning);
    initPaintCoreAtStartup(runner);

    runner.ddeServer = std::make_unique<TpDDEServer>(nullptr);
    // A server that cannot start leaves this instance without hand-over.
    (void)runner.ddeServer->start();

    if (!line.firstPath.isEmpty())
        application->setFileToOpen(line.firstPath);
    TpStartupOptions& options = TpStartupOptions::instance();
    line.storeInto(options);

    bool running = false;
    if (ktXML::SAXXMLReader* reader = ktXML::createSAXXMLReader()) {
        delete reader;
        running = application->run();
    } else {
        showError(u"This software requires the MSXML 3.0 component to run.",
                  u"Install Microsoft Internet Explorer version 6.0 or later to put this "
                  u"component on your system.",
                  ktMessageBox::IconError);
    }
    startupLock.close();
    runner.ddeServer->setFrameWindow(mainWindowHandle());

    // Headless, nothing could end the loop: the run ends after start-up.
    if (running && mainWindowHandle())
        pumpMainMessages();

    runner.ddeServer.reset();
    const bool started = application->hasRunStarted();
    application->shutdown();
    gdiplusShutdown();
    removeConsoleWriter(runner);
    shutdownCrashReporting();

    if (options.hasTestRecording() && started)
        return options.exitStatus;
    return started ? 0 : kExitNotStarted;
}
