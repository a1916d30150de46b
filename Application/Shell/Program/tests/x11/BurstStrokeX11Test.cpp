// A stroke whose events all wait in the server's queue before the program
// reads any of them: the press, a burst of motions and the release are sent
// through XTest without a turn of the program's loop between them, as a
// hand faster than the program gives them. The canvas then shows ink all
// along the path the pointer took, its corners and both of its ends.
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The screen points from `from` to `to` (excluded) in steps of about `step`
// pixels.
void burstStrokeSegment(POINT from, POINT to, int step, std::vector<POINT>* points) {
    const double length = std::hypot(double(to.x - from.x), double(to.y - from.y));
    const int n = std::max(1, int(std::lround(length / step)));
    for (int i = 0; i < n; ++i)
        points->push_back(POINT{LONG(from.x + std::lround(double(to.x - from.x) * i / n)),
                                LONG(from.y + std::lround(double(to.y - from.y) * i / n))});
}

} // namespace

TEST(BurstStrokeX11Session, AStrokeSentInOneBurstShowsItsWholePath) {
    if (!std::getenv("BURST_STROKE_SESSION"))
        GTEST_SKIP() << "only as the session of the burst stroke test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qburst"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::PenCanvas canvas;
        ASSERT_NO_FATAL_FAILURE(programX11::openPenCanvasAtActualSize(program, window, &canvas));
        const POINT rest = canvas.rest;
        RECT frame;
        GetWindowRect(window, &frame);
        const POINT c = programX11::clientCentreOnScreen(window);

        struct Case {
            const char* name;
            std::vector<POINT> corners; // from the centre, the first where the press is
            int step;                   // pixels between motions
        };
        const Case cases[] = {
            {"a row, short steps", {{-380, -170}, {380, -170}}, 4},
            {"a V, long steps", {{-380, -120}, {-200, 60}, {-20, -120}}, 12},
            {"a zigzag, short steps", {{20, -120}, {120, 60}, {220, -120}, {380, 60}}, 3},
            {"a hook back over itself", {{-380, 170}, {300, 170}, {300, 110}, {-300, 110}}, 6},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            std::vector<POINT> corners;
            for (POINT q : k.corners)
                corners.push_back(POINT{c.x + q.x, c.y + q.y});
            std::vector<POINT> path;
            for (size_t i = 0; i + 1 < corners.size(); ++i)
                burstStrokeSegment(corners[i], corners[i + 1], k.step, &path);
            path.push_back(corners.back());

            platX11FakeMotion(int(path.front().x), int(path.front().y));
            programX11::pumpProgram();
            // The whole stroke in one burst: nothing of it is read before
            // the release is on its way.
            platX11FakeButton(1, true);
            for (size_t i = 1; i < path.size(); ++i)
                platX11FakeMotion(int(path[i].x), int(path[i].y));
            platX11FakeButton(1, false);
            platX11FakeMotion(rest.x, rest.y);

            // Every point of the path, every few pixels, has ink within a
            // couple of pixels once the stroke's end shows.
            std::vector<POINT> probes;
            for (size_t i = 0; i + 1 < corners.size(); ++i)
                burstStrokeSegment(corners[i], corners[i + 1], 5, &probes);
            probes.push_back(corners.back());
            auto unInked = [&](const programX11::WindowPixels& s) {
                std::vector<POINT> missing;
                for (POINT q : probes)
                    if (!programX11::anyNear(s, frame, q, 2, &programX11::inkedOnWhite))
                        missing.push_back(q);
                return missing;
            };
            const bool shown = programX11::settleProgramUntil(
                [&] { return unInked(programX11::displayedPixelsOf(window)).empty(); });
            const std::vector<POINT> missing = unInked(programX11::displayedPixelsOf(window));
            EXPECT_TRUE(shown);
            EXPECT_TRUE(missing.empty())
                << missing.size() << " of " << probes.size()
                << " points of the path without ink, the first at "
                << (missing.empty() ? 0 : missing.front().x - c.x) << ", "
                << (missing.empty() ? 0 : missing.front().y - c.y) << " from the centre";
        }
        programX11::keepSnapshotOnFailure(window, folder, "bursts.png");
    }
    program.stop();
}

TEST(BurstStrokeX11, AStrokeSentInOneBurstShowsItsWholePath) {
    programX11::expectSessionPasses("BurstStrokeX11Session.AStrokeSentInOneBurstShowsItsWholePath",
                                    "BURST_STROKE_SESSION");
}
