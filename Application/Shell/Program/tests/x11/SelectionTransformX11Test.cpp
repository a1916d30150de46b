// A rectangle selection transformed and committed in the running program on
// a real X server, as a painter does it: M takes the rectangle selection
// tool, a drag selects a dark band, a drag from the middle of the puck that
// follows the pen scales the lifted pixels by half again, a drag on the
// puck's turning ring turns them by 30 degrees about their middle, and
// Escape commits. The canvas then shows the band larger and turned: dark
// where the turned, larger band lies, white where the band was but the
// turned one is not. Undo then brings the band back as it was before the
// lift, and redo the committed picture.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Selection/TpSelect.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManager.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

void selectionTransformSettle() {
    programX11::settleProgram(8);
}

// A left-button drag through the points, the loop turning at each. The
// press is held until the program has it (a window manager that watches the
// button lets it through a moment later, and moves made before would be
// lost), and the drag is over once the program has seen the release.
void selectionTransformDrag(POINT from, POINT to, int steps) {
    programX11::pressAt(from);
    for (int i = 1; i <= steps; ++i) {
        platX11FakeMotion(from.x + (to.x - from.x) * i / steps,
                          from.y + (to.y - from.y) * i / steps);
        programX11::settleProgram(1);
    }
    platX11FakeButton(1, false);
    programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
    programX11::settleProgram(2);
}

// Where the puck's middle is on the screen while the pointer rests at `at`
// (the puck keeps view pixels with y upward).
POINT selectionTransformPuckCentre(const TpPuck& puck, POINT at) {
    return POINT{at.x + (puck.centreX() - puck.penX()), at.y - (puck.centreY() - puck.penY())};
}

// Two window pictures agree over the band's surroundings (300 x 240 about
// the middle), but for a seam of 3 pixels along the selected rectangle
// (160 x 100 about the middle) where a selection's outline may show.
bool selectionTransformSameAbout(const programX11::WindowPixels& a,
                                 const programX11::WindowPixels& b, const RECT& frame, POINT c) {
    for (int dy = -120; dy <= 120; ++dy)
        for (int dx = -150; dx <= 150; ++dx) {
            const bool onSeam = (std::abs(std::abs(dx) - 80) <= 3 && std::abs(dy) <= 53) ||
                                (std::abs(std::abs(dy) - 50) <= 3 && std::abs(dx) <= 83);
            if (onSeam)
                continue;
            const POINT p{c.x + dx, c.y + dy};
            if (programX11::pixelAt(a, frame, p) != programX11::pixelAt(b, frame, p))
                return false;
        }
    return true;
}

// Probes about `middle`: each point of the screen, taken back through the
// turn and the scale about `middle`, falls inside or outside a 120 x 60
// band there; only points well inside or well outside are judged, and none
// along an unturned outline of the given half sizes. Answers
// how many were judged and lists the wrong ones in `misses`.
int selectionTransformBandMisses(const programX11::WindowPixels& shown, const RECT& frame,
                                 POINT middle, double turnDegrees, double scale, int& judged,
                                 std::string& misses, double outlineHalfW = 0.0,
                                 double outlineHalfH = 0.0) {
    const double turn = turnDegrees * M_PI / 180.0;
    int wrong = 0;
    judged = 0;
    for (int dy = -110; dy <= 110; dy += 5)
        for (int dx = -130; dx <= 130; dx += 5) {
            const double u = (dx * std::cos(turn) + dy * std::sin(turn)) / scale;
            const double v = (-dx * std::sin(turn) + dy * std::cos(turn)) / scale;
            const double inside = std::min(60.0 - std::fabs(u), 30.0 - std::fabs(v));
            if (std::fabs(inside) < 8.0)
                continue;
            // The outline of a floating selection, when one is given, is
            // dark where it runs.
            const bool onOutline =
                outlineHalfW > 0.0 && ((std::fabs(std::fabs(dx) - outlineHalfW) <= 5.0 &&
                                        std::abs(dy) <= outlineHalfH + 5.0) ||
                                       (std::fabs(std::fabs(dy) - outlineHalfH) <= 5.0 &&
                                        std::abs(dx) <= outlineHalfW + 5.0));
            if (onOutline)
                continue;
            const POINT p{middle.x + dx, middle.y + dy};
            const int darkest = programX11::darkestNear(shown, frame, p, 2);
            const bool dark = darkest < 3 * 255 - 150;
            ++judged;
            if (dark != (inside > 0)) {
                ++wrong;
                if (misses.size() < 400)
                    misses += " (" + std::to_string(dx) + "," + std::to_string(dy) + ")" +
                              (inside > 0 ? "white" : "dark");
            }
        }
    return wrong;
}

// Where the undo queue's cursor stands: the group at it and, for a group
// undone a step at a time, how far it is done. Any undo taken changes it.
std::pair<const ktUndo::Group*, int> selectionTransformUndoCursor(ktUndo::Manager& undo) {
    const ktUndo::Group* group = undo.currentGroup();
    return {group, group ? group->lastDoneIndex() : -2};
}

// The program's main window, its middle on the screen and its frame, with a
// new picture holding a dark band of 120 x 60 pixels about the middle.
void selectionTransformBandOnANewPicture(programX11::ProgramSession& program, HWND* window,
                                         POINT* centre, RECT* frame) {
    ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(
        program, window, centre, frame, POINT{0, 180}, selectionTransformSettle));
    ASSERT_NE(program.controller().document(), nullptr);
    const POINT c = *centre;
    for (int row = c.y - 30; row <= c.y + 30; row += 2)
        programX11::dragAlongRow(row, c.x - 60, c.x + 60);
    platX11FakeMotion(c.x, c.y + 180);
    selectionTransformSettle();
}

// M: the rectangle selection tool; a drag around the band lifts it.
void selectionTransformLiftBand(POINT c, TpSelect** lifted) {
    programX11::pressChord({'M'});
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(2); }));
    auto* select = dynamic_cast<TpSelect*>(tools.findTool(2));
    ASSERT_NE(select, nullptr);
    selectionTransformDrag({c.x - 80, c.y - 50}, {c.x + 80, c.y + 50}, 16);
    ASSERT_TRUE(programX11::settleProgramUntil([&] { return select->isFloating(); }));
    *lifted = select;
}

} // namespace

TEST(SelectionTransformX11Session, ASelectionScaledAndTurnedIsCommittedOnTheCanvas) {
    if (!std::getenv("SELECTION_TRANSFORM_SESSION"))
        GTEST_SKIP() << "only as the session of the selection transform test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qselxform"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT c{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(selectionTransformBandOnANewPicture(program, &window, &c, &frame));
        const programX11::WindowPixels band = programX11::displayedPixelsOf(window);
        // The newest undo group once the band is drawn: undoing back to it
        // takes away the lift and everything after it.
        ktUndo::Manager* const undo = controller.document()->undoManager();
        ASSERT_NE(undo, nullptr);
        ASSERT_NE(undo->groupAt(-1), nullptr);
        const int bandGroup = undo->groupAt(-1)->id();

        TpSelect* select = nullptr;
        ASSERT_NO_FATAL_FAILURE(selectionTransformLiftBand(c, &select));
        const TpPuck& puck = *select->transformPuck();

        // The puck follows the pen over the selection; a drag from its
        // middle 81 pixels to the right scales by 1.005^81, about 1.5.
        const POINT rest{c.x + 20, c.y + 10};
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return puck.isShown(); }));
        selectionTransformSettle();
        const POINT middle = selectionTransformPuckCentre(puck, rest);
        selectionTransformDrag(middle, {middle.x + 81, middle.y}, 20);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return select->isFloating(); }));

        // A drag on the lower half of the turning ring (between 23 and 47
        // pixels from the puck's middle), carried 30 degrees clockwise about
        // the selection's middle.
        const POINT rest2{c.x - 30, c.y + 10};
        platX11FakeMotion(rest2.x, rest2.y);
        selectionTransformSettle();
        ASSERT_TRUE(puck.isShown());
        const POINT middle2 = selectionTransformPuckCentre(puck, rest2);
        const POINT ring{middle2.x, middle2.y + 35};
        const double startAngle = std::atan2(double(ring.y - c.y), double(ring.x - c.x));
        const double radius = std::hypot(double(ring.x - c.x), double(ring.y - c.y));
        ASSERT_GT(radius, 20.0);
        programX11::pressAt(ring);
        for (int i = 1; i <= 30; ++i) {
            const double a = startAngle + double(i) * M_PI / 180.0;
            platX11FakeMotion(int(std::lround(c.x + radius * std::cos(a))),
                              int(std::lround(c.y + radius * std::sin(a))));
            programX11::settleProgram(1);
        }
        platX11FakeButton(1, false);
        programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
        programX11::settleProgram(2);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return select->isFloating(); }));

        // Escape commits; the pointer rests away from the band.
        platX11FakeMotion(c.x, c.y + 200);
        selectionTransformSettle();
        programX11::pressChord({VK_ESCAPE});
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return select->state() == TpSelect::None; }, 8.0))
            << "Escape did not commit the selection";
        // Back to the brush: its outline must not show over the probes.
        platX11FakeMotion(c.x, c.y + 200);
        selectionTransformSettle();
        const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);

        // Probes about the middle, through the turn and the scale.
        int judged = 0;
        std::string misses;
        const int wrong = selectionTransformBandMisses(shown, frame, c, 30.0, std::pow(1.005, 81.0),
                                                       judged, misses);
        EXPECT_GT(judged, 500);
        EXPECT_LE(wrong * 100, judged)
            << "the band is not where it was scaled and turned:" << misses;

        // Undo, a step at a time, comes back to the band exactly as it was
        // before the lift (the outline of a selection left aside); as many
        // redos give the committed picture again. Each Ctrl+Z is waited for
        // until the queue's cursor has moved, and the steps end where the
        // next undo would take the band's own strokes.
        auto sameAs = [&](const programX11::WindowPixels& wanted) {
            const programX11::WindowPixels now = programX11::displayedPixelsOf(window);
            return selectionTransformSameAbout(now, wanted, frame, c);
        };
        int steps = 0;
        while (!undo->nextUndoReaches(bandGroup) && steps < 8) {
            const auto cursor = selectionTransformUndoCursor(*undo);
            programX11::pressChord({VK_CONTROL, 'Z'});
            ++steps;
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                return selectionTransformUndoCursor(*undo) != cursor;
            })) << "Ctrl+Z undid nothing at step "
                << steps;
        }
        EXPECT_TRUE(undo->nextUndoReaches(bandGroup)) << "8 undos did not reach the band";
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return sameAs(band); }, 6.0))
            << "undo did not bring the band back as it was before the lift";
        for (int i = 0; i < steps; ++i) {
            programX11::pressChord({VK_CONTROL, 'Y'});
            selectionTransformSettle();
        }
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return sameAs(shown); }, 10.0))
            << "redo did not bring the committed selection back";
    }
    program.stop();
}

TEST(SelectionTransformX11, ASelectionScaledAndTurnedIsCommittedOnTheCanvas) {
    programX11::expectSessionPasses(
        "SelectionTransformX11Session.ASelectionScaledAndTurnedIsCommittedOnTheCanvas",
        "SELECTION_TRANSFORM_SESSION");
}

// A lifted band moved and then scaled shows its pixels inside the scaled
// outline while the pen is up, before any commit, and lands there when
// Escape commits. The pixels are turned and scaled about the pivot of what
// the layer keeps, while a pivot that follows the content stood where the
// move had put them: the preview showed the band away from its outline.
TEST(SelectionTransformX11Session, ABandMovedAndThenScaledShowsWhereItsOutlineIs) {
    if (!std::getenv("SELECTION_MOVE_SCALE_SESSION"))
        GTEST_SKIP() << "only as the session of the selection move and scale test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qselmovescale"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        POINT c{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(selectionTransformBandOnANewPicture(program, &window, &c, &frame));

        TpSelect* select = nullptr;
        ASSERT_NO_FATAL_FAILURE(selectionTransformLiftBand(c, &select));
        const TpPuck& puck = *select->transformPuck();

        // A drag inside the selection, off the puck that follows the pen,
        // moves the band 60 pixels right and 40 down.
        const POINT grab{c.x - 30, c.y - 10};
        platX11FakeMotion(grab.x, grab.y);
        selectionTransformSettle();
        selectionTransformDrag(grab, {grab.x + 60, grab.y + 40}, 20);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return select->isFloating(); }));
        const POINT moved{c.x + 60, c.y + 40};

        // A drag from the puck's middle 81 pixels to the right scales the
        // band by 1.005^81 about its middle.
        const POINT rest{moved.x + 20, moved.y + 10};
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return puck.isShown(); }));
        selectionTransformSettle();
        const POINT middle = selectionTransformPuckCentre(puck, rest);
        selectionTransformDrag(middle, {middle.x + 81, middle.y}, 20);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return select->isFloating(); }));

        // The pen away from the band, the selection still floating.
        platX11FakeMotion(c.x - 300, c.y + 250);
        selectionTransformSettle();
        const double scale = std::pow(1.005, 81.0);
        {
            const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);
            int judged = 0;
            std::string misses;
            // The selected 160 x 100 rectangle's outline, scaled alike.
            const int wrong = selectionTransformBandMisses(shown, frame, moved, 0.0, scale, judged,
                                                           misses, 80.0 * scale, 50.0 * scale);
            EXPECT_GT(judged, 500);
            EXPECT_LE(wrong * 100, judged)
                << "while floating, the band is not inside its scaled outline:" << misses;
        }

        programX11::pressChord({VK_ESCAPE});
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return select->state() == TpSelect::None; }, 8.0))
            << "Escape did not commit the selection";
        platX11FakeMotion(c.x - 300, c.y + 250);
        selectionTransformSettle();
        const programX11::WindowPixels committed = programX11::displayedPixelsOf(window);
        int judged = 0;
        std::string misses;
        const int wrong =
            selectionTransformBandMisses(committed, frame, moved, 0.0, scale, judged, misses);
        EXPECT_GT(judged, 500);
        EXPECT_LE(wrong * 100, judged)
            << "the committed band is not where it was scaled:" << misses;
    }
    program.stop();
}

TEST(SelectionTransformX11, ABandMovedAndThenScaledShowsWhereItsOutlineIs) {
    programX11::expectSessionPasses(
        "SelectionTransformX11Session.ABandMovedAndThenScaledShowsWhereItsOutlineIs",
        "SELECTION_MOVE_SCALE_SESSION");
}
