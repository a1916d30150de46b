// A smudge brush drags paint as a painter expects: a red pen stroke across
// the canvas, then a pen stroke with the Smudge Soft Round Brush down
// through it; on the window, red now reaches below the red stroke along the
// smudge's path, and nowhere else did the picture change.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using programX11::WindowPixels;

constexpr int32_t kSmudgeSoftRound = 153;
constexpr int32_t kPaintbrush = 5;

bool smudgeStrokeIsRed(uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return r > g + 60 && r > b + 60;
}

// One pen stroke from `from` to `to` at full pressure, in steps of 2
// pixels, the pen brought near before and taken away after.
void smudgeStrokePen(int pen, POINT from, POINT to) {
    platInjectPenProximity(pen, true, from.x, from.y);
    programX11::settleProgram(2);
    const int dx = to.x - from.x, dy = to.y - from.y;
    const int steps = std::max(std::abs(dx), std::abs(dy)) / 2;
    for (int i = 0; i <= steps; ++i) {
        platInjectPen(pen, from.x + double(dx) * i / steps, from.y + double(dy) * i / steps, 1023,
                      0, 0, kPlatPenTip, false);
        programX11::pumpProgram();
    }
    platInjectPen(pen, to.x, to.y, 0, 0, 0, 0, false);
    programX11::settleProgram(2);
    platInjectPenProximity(pen, false, to.x, to.y);
}

// The window's picture once two readings in a row agree.
WindowPixels smudgeStrokeSettled(HWND window) {
    WindowPixels last = programX11::displayedPixelsOf(window);
    programX11::settleProgramUntil(
        [&] {
            programX11::settleProgram(3);
            WindowPixels now = programX11::displayedPixelsOf(window);
            const bool same = now.pixels == last.pixels;
            last = std::move(now);
            return same;
        },
        15.0);
    return last;
}

} // namespace

TEST(SmudgeStrokeX11Session, ASmudgeStrokeDragsTheColourOfAnExistingStroke) {
    if (!std::getenv("SMUDGE_STROKE_SESSION"))
        GTEST_SKIP() << "only as the session of the smudge stroke test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qsmudge"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(10);
        RECT frame;
        GetWindowRect(window, &frame);
        const POINT c = programX11::clientCentreOnScreen(window);
        // The pointer rests on the window's frame, so that no brush outline
        // lies over the pictures.
        const POINT rest{frame.left + 2, frame.top + 2};
        platX11FakeMotion(rest.x, rest.y);
        PlatPenDeviceSpec spec;
        spec.name = "Smudge pen";
        spec.pressureMax = 1023;
        const int pen = platDeclarePenDevice(spec);
        ASSERT_GT(pen, 0);

        // A red stroke of the paintbrush across the middle.
        selectBrush(kPaintbrush);
        setCurrentPaintColor(ktColor(0.9f, 0.05f, 0.05f, 1.0f));
        smudgeStrokePen(pen, POINT{c.x - 120, c.y}, POINT{c.x + 120, c.y});
        platX11FakeMotion(rest.x, rest.y);
        const POINT below{c.x, c.y + 45};
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels s = programX11::displayedPixelsOf(window);
                return smudgeStrokeIsRed(programX11::pixelAt(s, frame, c));
            },
            10.0))
            << "the red stroke does not show";
        const WindowPixels before = smudgeStrokeSettled(window);
        ASSERT_FALSE(programX11::anyNear(before, frame, below, 4, smudgeStrokeIsRed))
            << "red below the stroke before the smudge";

        // The smudge, top to bottom through the red stroke.
        selectBrush(kSmudgeSoftRound);
        smudgeStrokePen(pen, POINT{c.x, c.y - 10}, POINT{c.x, c.y + 90});
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels s = programX11::displayedPixelsOf(window);
                return programX11::anyNear(s, frame, below, 4, smudgeStrokeIsRed);
            },
            10.0))
            << "the smudge did not drag red below the stroke";
        const WindowPixels after = smudgeStrokeSettled(window);

        // Away from the smudge's path the picture is as it was: the red
        // stroke's ends, and the white beside the path.
        const RECT path{c.x - 40, c.y - 40, c.x + 40, c.y + 130};
        int changedOutside = 0;
        for (LONG y = c.y - 100; y < c.y + 160; ++y)
            for (LONG x = c.x - 160; x < c.x + 160; ++x) {
                if (programX11::insideBox(path, x, y))
                    continue;
                changedOutside += programX11::pixelAt(before, frame, POINT{x, y}) !=
                                  programX11::pixelAt(after, frame, POINT{x, y});
            }
        EXPECT_EQ(changedOutside, 0);
        // The stroke's own red thins where the smudge took it away.
        EXPECT_TRUE(programX11::changedNear(before, after, frame, c, 6));
        programX11::keepSnapshotOnFailure(window, folder, "smudge-stroke.png");
    }
    program.stop();
}

TEST(SmudgeStrokeX11, ASmudgeStrokeDragsTheColourOfAnExistingStroke) {
    programX11::expectSessionPasses(
        "SmudgeStrokeX11Session.ASmudgeStrokeDragsTheColourOfAnExistingStroke",
        "SMUDGE_STROKE_SESSION");
}
