// The running program on a real X server costs nothing while nothing
// happens, and draws only what changes:
// - with its window open on a new picture and the layer pane shown, once
//   at rest it uses under 1 % of a core over 10 s of nothing happening
//   (the process's own CPU time, read from /proc);
// - a row dragged by its move handle paints, at each step, only the rows
//   whose drop marker came or went: the pane's paints fall inside them and
//   its pixels elsewhere stay as they were.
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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The CPU time the whole process has used so far (every thread, user and
// system), in clock ticks; -1 when /proc cannot tell.
long idleX11ProcessTicks() {
    std::ifstream in("/proc/self/stat");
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

bool idleX11WindowEnded = false;

void CALLBACK idleX11EndWindow(HWND, UINT, UINT_PTR, DWORD) {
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
    return GetQueueStatus(QS_ALLINPUT) == 0;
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
        const long before = idleX11ProcessTicks();
        ASSERT_GE(before, 0);
        ASSERT_NO_FATAL_FAILURE(idleX11RunLoopFor(10000));
        const long after = idleX11ProcessTicks();
        const double seconds = double(after - before) / double(clockTicks);
        EXPECT_LT(seconds, 0.1) << "processor time over 10 s of nothing happening";
    }
    program.stop();
}

TEST(IdleProgramX11, TheProgramAtRestUsesAlmostNoProcessorTime) {
    programX11::expectSessionPasses(
        "IdleProgramX11Session.TheProgramAtRestUsesAlmostNoProcessorTime", "IDLE_PROGRAM_SESSION");
}

namespace {

// The pane window's paints, each as the part of the window it was asked to
// paint, in the window's client coordinates.
WNDPROC idleX11PaneProc = nullptr;
std::vector<RECT> idleX11Paints;

LRESULT CALLBACK idleX11RecordPaints(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        RECT dirty{};
        if (GetUpdateRect(window, &dirty, FALSE))
            idleX11Paints.push_back(dirty);
    }
    return CallWindowProcW(idleX11PaneProc, window, message, wParam, lParam);
}

// The row's rectangle in the pane window, from its top left (screen rows
// grow downward, the toolkit's upward).
RECT idleX11RowRect(TpLayerPane* pane, int32_t position) {
    TpLayerLayout* row = pane->layerList()->rowFor(position);
    ktUI::Rectangle r, frame;
    if (!row || !findItemRect(pane, row, r))
        return RECT{};
    pane->frame(frame);
    const int top = int(frame.height() - (r.y() + r.height()));
    return RECT{int(r.x()), top, int(r.x() + r.width()), top + int(r.height())};
}

bool idleX11Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

} // namespace

TEST(IdleProgramX11Session, ARowDragPaintsOnlyTheRowsItCrosses) {
    if (!std::getenv("IDLE_ROW_DRAG_SESSION"))
        GTEST_SKIP() << "only as the session of the row drag test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qrowdrag"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::pressChord({VK_CONTROL, 'N'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return program.controller().document() != nullptr; }, 30.0));
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        PaintManager& paint = thePaintManager();
        while (paint.getLayerCount(PaintManager::kCurrent) < 4)
            layers->addLayer();
        ASSERT_TRUE(programX11::settleProgramUntil([] { return idleX11AtRest(); }, 30.0));
        ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 4);

        TpLayerPane* pane = layers->pane();
        auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
        ASSERT_NE(native, nullptr);
        const HWND paneWindow = native->hwnd();
        RECT placed{};
        GetWindowRect(paneWindow, &placed);
        TpLayerLayout* top = pane->layerList()->rowFor(4);
        ASSERT_NE(top, nullptr);
        ktUI::Rectangle handle, frame;
        ASSERT_TRUE(findItemRect(pane, top->moveHandle(), handle));
        pane->frame(frame);
        const int x = placed.left + int(handle.x() + handle.width() / 2);
        const int y = placed.top + int(frame.height() - (handle.y() + handle.height() / 2));
        RECT rows[5] = {};
        for (int32_t p = 1; p <= 4; ++p)
            rows[p] = idleX11RowRect(pane, p);
        const int pitch = rows[3].top - rows[4].top;
        ASSERT_EQ(pitch, 67);
        // The drag measures from the dragged row's middle.
        const int middle = placed.top + (rows[4].top + rows[4].bottom) / 2;

        platX11FakeMotion(x, y);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return idleX11AtRest(); }));
        platX11FakeButton(1, true);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return idleX11AtRest(); }));
        idleX11PaneProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            paneWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&idleX11RecordPaints)));
        ASSERT_NE(idleX11PaneProc, nullptr);

        // Each step puts the pointer that far below the dragged row's
        // middle; the rows whose marker comes or goes at that step. Past
        // half a row the drop goes below row 3, past two rows below row 2,
        // past three below row 1; the dragged row 4 is never marked.
        struct Step {
            int dy;
            std::vector<int32_t> crossed;
        } steps[] = {
            {4, {}},       // within its own row: nothing to show
            {12, {}},      // still short of half a row
            {50, {3}},     // past half a row: below row 3
            {100, {}},     // further, the same drop
            {150, {3, 2}}, // on to row 2
            {215, {2, 1}}, // on to row 1
            {205, {}},     // back a little: still row 1
            {150, {1, 2}}, // and back to row 2
        };
        programX11::WindowPixels shown = programX11::screenPixelsOver(placed);
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << "pointer " << step.dy << " below the press");
            idleX11Paints.clear();
            platX11FakeMotion(x, middle + step.dy);
            ASSERT_TRUE(programX11::settleProgramUntil([] { return idleX11AtRest(); }));
            const programX11::WindowPixels now = programX11::screenPixelsOver(placed);
            if (step.crossed.empty()) {
                EXPECT_TRUE(idleX11Paints.empty()) << idleX11Paints.size() << " paints";
                EXPECT_EQ(programX11::changedWithin(shown, now, 0, 0, now.width, now.height), 0);
            } else {
                EXPECT_FALSE(idleX11Paints.empty()) << "the marker moved";
                RECT crossed = rows[step.crossed[0]];
                for (int32_t p : step.crossed) {
                    crossed.top = std::min(crossed.top, rows[p].top);
                    crossed.bottom = std::max(crossed.bottom, rows[p].bottom);
                }
                for (const RECT& dirty : idleX11Paints)
                    EXPECT_TRUE(idleX11Inside(dirty, crossed))
                        << "a paint of " << dirty.left << "," << dirty.top << " - " << dirty.right
                        << "," << dirty.bottom;
                int changedInRows = 0;
                for (int32_t p : step.crossed)
                    changedInRows += programX11::changedWithin(shown, now, rows[p].left,
                                                               rows[p].top, rows[p].right,
                                                               rows[p].bottom);
                EXPECT_GT(changedInRows, 100) << "the marker shows";
                EXPECT_EQ(programX11::changedWithin(shown, now, 0, 0, now.width, now.height),
                          changedInRows)
                    << "nothing changes outside the crossed rows";
            }
            shown = now;
        }
        SetWindowLongPtrW(paneWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(idleX11PaneProc));
        platX11FakeButton(1, false);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return idleX11AtRest(); }));
    }
    program.stop();
}

TEST(IdleProgramX11, ARowDragPaintsOnlyTheRowsItCrosses) {
    programX11::expectSessionPasses("IdleProgramX11Session.ARowDragPaintsOnlyTheRowsItCrosses",
                                    "IDLE_ROW_DRAG_SESSION");
}
