// A quick stroke of the mouse, as few samples as the server gives for a
// flick: the ink on the canvas reaches from where the button went down to
// where it came up, however few positions lie between.
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(FlickStrokeX11Session, AStrokeOfFewSamplesReachesBothEnds) {
    if (!std::getenv("FLICK_STROKE_SESSION"))
        GTEST_SKIP() << "only as the session of the flick stroke test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qflick"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::PenCanvas canvas;
        ASSERT_NO_FATAL_FAILURE(programX11::openPenCanvasAtActualSize(program, window, &canvas));
        const RECT frame = canvas.frame;
        const POINT rest = canvas.rest, c = canvas.centre;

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
                return programX11::anyNear(s, frame, POINT{left + 3, y}, 2,
                                           &programX11::inkedOnWhite) &&
                       programX11::anyNear(s, frame, POINT{right - 3, y}, 2,
                                           &programX11::inkedOnWhite);
            });
            const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
            LONG inkedRight = left;
            for (LONG x = left; x <= right + 20; ++x)
                if (programX11::anyNear(s, frame, POINT{x, y}, 1, &programX11::inkedOnWhite))
                    inkedRight = x;
            LONG inkedLeft = right;
            for (LONG x = right; x >= left - 20; --x)
                if (programX11::anyNear(s, frame, POINT{x, y}, 1, &programX11::inkedOnWhite))
                    inkedLeft = x;
            EXPECT_TRUE(reached) << "ink from " << inkedLeft - c.x << " to " << inkedRight - c.x
                                 << ", the stroke went from " << k.from << " to " << k.to;
            int gaps = 0;
            for (LONG x = left + 3; x <= right - 3; x += 10)
                gaps += !programX11::anyNear(s, frame, POINT{x, y}, 2, &programX11::inkedOnWhite);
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
