// The line follows the pointer one motion at a time: a drag is made of
// single motions sent through XTest, and after each the program's loop
// takes what is ready (the motion and what it posts, never a timer that is
// not yet due). By then the screen must show that motion's paint: the
// paint's end along the row moves on with every motion, in order, before
// the next one is sent, on both canvas paths. Nothing here is timed.
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A pixel moved by more than this sum of channel steps holds paint.
constexpr int kStrokeDisplayPaintStep = 30;

int strokeDisplayChannelSteps(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return sum;
}

// The rightmost column of the picture where some row differs from the
// picture before the stroke; -1 when none does.
int strokeDisplayPaintEnd(const programX11::WindowPixels& now,
                          const programX11::WindowPixels& before) {
    for (int x = now.width - 1; x >= 0; --x)
        for (int y = 0; y < now.height; ++y)
            if (strokeDisplayChannelSteps(now.at(x, y), before.at(x, y)) >
                kStrokeDisplayPaintStep)
                return x;
    return -1;
}

} // namespace

TEST(StrokeDisplayX11Session, EachMotionsPaintShowsBeforeTheNext) {
    const char* path = std::getenv("STROKE_DISPLAY_SESSION");
    if (!path)
        GTEST_SKIP() << "only as the session of the stroke display test";
    if (std::string(path) == "dib")
        unsetenv("KLV_DISABLE_ICD_CHECK");
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qstroke"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        const POINT centre = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(centre.x, centre.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);

        // Short and long steps; the first motion of a stroke waits for the
        // second (the start taper lays both together), so the paint is
        // asked of every motion from the second on.
        const struct {
            int step, motions, rowOffset;
        } cases[] = {{4, 40, -60}, {10, 24, 60}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "steps of " << c.step << " px");
            const int row = centre.y + c.rowOffset;
            const int startX = centre.x - 130;
            platX11FakeMotion(startX, row);
            programX11::settleProgram(8);
            const RECT strip{startX - 40, row - 1, startX + c.step * c.motions + 60, row + 2};
            const programX11::WindowPixels before = programX11::screenPixelsOver(strip);
            // The press is waited for until the program holds it: a window
            // manager may hold it a while (click to focus) before the
            // program gets it, and motions sent meanwhile wait with it.
            programX11::pressAt(POINT{startX, row});
            programX11::settleProgram(4);
            programX11::WindowPixels now;
            programX11::readScreenPixelsOver(strip, &now);
            int end = strokeDisplayPaintEnd(now, before);
            for (int i = 1; i <= c.motions; ++i) {
                platX11FakeMotion(startX + i * c.step, row);
                if (i == 1) {
                    programX11::pumpProgram();
                    continue;
                }
                // Two turns of the loop take the motion and whatever it
                // posts; no timer is waited for. The screen must already
                // show the motion's paint.
                programX11::pumpProgram();
                programX11::pumpProgram();
                programX11::readScreenPixelsOver(strip, &now);
                const int e = strokeDisplayPaintEnd(now, before);
                ASSERT_GT(e, end) << "the paint of motion " << i
                                  << " did not show once the program had taken it";
                end = e;
                // The paint never runs ahead of the pointer.
                EXPECT_LE(end + strip.left, startX + i * c.step + 30) << "motion " << i;
            }
            platX11FakeButton(1, false);
            programX11::settleProgram(8);
            programX11::keepSnapshotOnFailure(window, program.folder(), "stroke.png");
        }
    }
    program.stop();
}

TEST(StrokeDisplayX11, EachMotionsPaintShowsBeforeTheNextOnBothCanvases) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    for (const char* path : {"opengl", "dib"}) {
        SCOPED_TRACE(path);
        PlatformTestSupport::HelperProcess session(
            "StrokeDisplayX11Session.EachMotionsPaintShowsBeforeTheNext",
            {std::string("STROKE_DISPLAY_SESSION=") + path});
        ASSERT_TRUE(session.started());
        EXPECT_TRUE(session.finish()) << session.output();
        EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos)
            << session.output();
    }
}
