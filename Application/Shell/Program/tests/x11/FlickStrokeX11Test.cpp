// A quick stroke of the mouse, as few samples as the server gives for a
// flick: the ink on the canvas reaches from where the button went down to
// where it came up, however few positions lie between.
#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Ink: darker than the white canvas by a clear step.
bool flickStrokeInked(uint32_t p) {
    return programX11::brightnessOf(p) < 3 * 255 - 150;
}

} // namespace

TEST(FlickStrokeX11Session, AStrokeOfFewSamplesReachesBothEnds) {
    if (!std::getenv("FLICK_STROKE_SESSION"))
        GTEST_SKIP() << "only as the session of the flick stroke test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qflick"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        RECT frame;
        GetWindowRect(window, &frame);
        const POINT rest{frame.left + 2, frame.top + 2};
        platX11FakeMotion(rest.x, rest.y);

        // A 900 x 400 canvas at actual size, centred in the window.
        TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
        p.newCanvasSizeFromWindow = false;
        p.newCanvasWidth = 900;
        p.newCanvasWidthUnit = u"pixels";
        p.newCanvasHeight = 400;
        p.newCanvasHeightUnit = u"pixels";
        programX11::pressChord({VK_CONTROL, 'N'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return controller.document() && controller.document()->canvasWidth() == 900; },
            10.0));
        programX11::pressChord({VK_CONTROL, VK_MENU, '0'});
        // The pen's line is dark and of one width, so its ends show plainly;
        // the pencil the program starts with fades to white at its ends.
        setCurrentBrushParameters(brushTemplate(1));
        const POINT c = programX11::clientCentreOnScreen(window);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
            return (programX11::pixelAt(s, frame, POINT{c.x - 440, c.y}) & 0xFFFFFF) == 0xFFFFFF &&
                   (programX11::pixelAt(s, frame, POINT{c.x + 440, c.y}) & 0xFFFFFF) == 0xFFFFFF;
        })) << "the canvas does not show at actual size";

        struct Case {
            const char* name;
            int row;      // from the centre
            int moves;    // positions between the press and the release
            int from, to; // from the centre
        };
        const Case cases[] = {
            {"one move, to the right", -120, 1, -300, 300},
            {"one move, to the left", -40, 1, 300, -300},
            {"two moves", 40, 2, -300, 300},
            {"many moves", 120, 40, -300, 300},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            const LONG y = c.y + k.row;
            const LONG x0 = c.x + k.from, x1 = c.x + k.to;
            // The moves follow once the press has reached the program: a
            // window manager that watches the button holds the pointer's
            // events until it lets the press through, and the server folds
            // the moves it holds meanwhile.
            programX11::pressAt(POINT{x0, y});
            for (int i = 1; i <= k.moves; ++i) {
                platX11FakeMotion(int(x0 + (x1 - x0) * i / k.moves), int(y));
                programX11::pumpProgram();
            }
            platX11FakeButton(1, false);
            programX11::pumpProgram();
            platX11FakeMotion(rest.x, rest.y);
            // Both ends inked, within a few pixels of the press and the
            // release, and all along between.
            const LONG left = std::min(x0, x1), right = std::max(x0, x1);
            bool reached = programX11::settleProgramUntil([&] {
                const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
                return programX11::anyNear(s, frame, POINT{left + 3, y}, 2, &flickStrokeInked) &&
                       programX11::anyNear(s, frame, POINT{right - 3, y}, 2, &flickStrokeInked);
            });
            const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
            LONG inkedRight = left;
            for (LONG x = left; x <= right + 20; ++x)
                if (programX11::anyNear(s, frame, POINT{x, y}, 1, &flickStrokeInked))
                    inkedRight = x;
            LONG inkedLeft = right;
            for (LONG x = right; x >= left - 20; --x)
                if (programX11::anyNear(s, frame, POINT{x, y}, 1, &flickStrokeInked))
                    inkedLeft = x;
            EXPECT_TRUE(reached) << "ink from " << inkedLeft - c.x << " to " << inkedRight - c.x
                                 << ", the stroke went from " << k.from << " to " << k.to;
            int gaps = 0;
            for (LONG x = left + 3; x <= right - 3; x += 10)
                gaps += !programX11::anyNear(s, frame, POINT{x, y}, 2, &flickStrokeInked);
            EXPECT_EQ(gaps, 0) << "the stroke is broken";
        }
        programX11::keepSnapshotOnFailure(window, folder, "flicks.png");
    }
    program.stop();
}

TEST(FlickStrokeX11, AStrokeOfFewSamplesReachesBothEnds) {
    programX11::expectSessionPasses("FlickStrokeX11Session.AStrokeOfFewSamplesReachesBothEnds",
                                    "FLICK_STROKE_SESSION");
}
