// The running program on a real X server costs nothing while nothing
// happens: with its window open on a new picture and the layer pane shown,
// once at rest it uses under 1 % of a core over 10 s of nothing happening
// (the process's own CPU time, read from /proc).
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// The CPU time a process or thread has used so far (user and system), in
// clock ticks, from its stat file; -1 when /proc cannot tell.
long idleX11Ticks(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The command name in parentheses may hold spaces: the fields are
    // counted after its closing parenthesis, which is field 2.
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = -1, stime = -1;
    for (int n = 3; fields >> field; ++n) {
        if (n == 14)
            utime = std::stol(field);
        if (n == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

long idleX11ProcessTicks() {
    return idleX11Ticks("/proc/self/stat");
}

// Each thread's name and CPU time, by thread id: what names the thread
// that used the time when the bound is passed.
std::map<std::string, std::pair<std::string, long>> idleX11ThreadTicks() {
    std::map<std::string, std::pair<std::string, long>> threads;
    std::error_code failed;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", failed)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        threads[task.path().filename().string()] = {name,
                                                    idleX11Ticks(task.path() / "stat")};
    }
    return threads;
}

std::string idleX11ThreadsThatRan(const std::map<std::string, std::pair<std::string, long>>& before,
                                  const std::map<std::string, std::pair<std::string, long>>& after) {
    std::ostringstream out;
    for (const auto& [id, thread] : after) {
        const auto was = before.find(id);
        const long used = thread.second - (was != before.end() ? was->second.second : 0);
        if (used > 0)
            out << " " << thread.first << " (" << id << "): " << used << " ticks;";
    }
    return out.str();
}

bool idleX11WindowEnded = false;

void idleX11EndWindow(HWND, UINT, UINT_PTR, DWORD) {
    idleX11WindowEnded = true;
}

// The program's loop as the program runs it, for the given time: it blocks
// until a message or a timer of the program's is due and handles it. The
// time is the measurement itself: a timer of the layer's ends it.
void idleX11RunLoopFor(UINT milliseconds) {
    idleX11WindowEnded = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, &idleX11EndWindow);
    ASSERT_NE(timer, 0u);
    while (!idleX11WindowEnded) {
        WaitMessage();
        programX11::pumpProgram();
    }
    KillTimer(nullptr, timer);
}

// At rest: the server has answered, and nothing waits in the queue.
bool idleX11AtRest() {
    programX11::pumpProgram();
    // The high word says what waits now.
    return (GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_SENDMESSAGE |
                           QS_HOTKEY) >>
            16) == 0;
}

} // namespace

TEST(IdleProgramX11Session, TheProgramAtRestUsesAlmostNoProcessorTime) {
    if (!std::getenv("IDLE_PROGRAM_SESSION"))
        GTEST_SKIP() << "only as the session of the idle program test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qidle"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        const POINT centre = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(centre.x, centre.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return program.controller().document() != nullptr; }, 30.0));
        // The pointer leaves the program's windows: nothing under it to
        // hover over.
        RECT frame{};
        GetWindowRect(window, &frame);
        platX11FakeMotion(frame.left + 2, frame.bottom + 40);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return idleX11AtRest(); }, 30.0));

        const long clockTicks = sysconf(_SC_CLK_TCK);
        ASSERT_GT(clockTicks, 0);
        const auto threadsBefore = idleX11ThreadTicks();
        const long before = idleX11ProcessTicks();
        ASSERT_GE(before, 0);
        ASSERT_NO_FATAL_FAILURE(idleX11RunLoopFor(10000));
        const long after = idleX11ProcessTicks();
        const auto threadsAfter = idleX11ThreadTicks();
        const double seconds = double(after - before) / double(clockTicks);
        EXPECT_LT(seconds, 0.1) << "processor time over 10 s of nothing happening; threads that ran:"
                                << idleX11ThreadsThatRan(threadsBefore, threadsAfter);
    }
    program.stop();
}

TEST(IdleProgramX11, TheProgramAtRestUsesAlmostNoProcessorTime) {
    programX11::expectSessionPasses(
        "IdleProgramX11Session.TheProgramAtRestUsesAlmostNoProcessorTime", "IDLE_PROGRAM_SESSION");
}
