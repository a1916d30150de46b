// Every floating panel at once over the running program on a real X
// server: T hides the panes that show (the tool, brush and layer panes of
// the default interface) and the lagoon in the canvas's corner, so the
// screen shows the canvas where they were; T again brings exactly those
// back, where they were, looking as before.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Goes from the pane's controller through its ktUI window to the native handle. A null controller,
// a controller without a window, or an implementation other than a WinPanelWindow gives nullptr,
// so the tests assert on the handle before they use it.
HWND paneHandle(TpPaneController* controller) {
    ktUI::Window* window = controller ? controller->window() : nullptr;
    auto* native = window ? dynamic_cast<ktUI::WinPanelWindow*>(window->implementation()) : nullptr;
    return native ? native->hwnd() : nullptr;
}

// A pane with the screen rectangle it held and the pixels seen there at one moment. Later checks
// read the screen over that same rectangle again and count what changed, so place and shown have
// to be filled before the key is tapped.
struct Pane {
    const char* name = "";
    HWND window = nullptr;
    RECT place{};
    programX11::WindowPixels shown;
};

// Gives nullptr when no sketch view controller is current, when it is of another kind, or when it
// has no window yet.
HWND panelsCanvasWindow() {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    return view && view->window() ? view->window()->getHwnd() : nullptr;
}

// Pictures of unequal size can't be compared pixel by pixel, so they count as wholly different:
// 200 x 100 against 200 x 90 gives 20000, well over the quarter (5000) that the tests ask for.
int differingPixels(const programX11::WindowPixels& a, const programX11::WindowPixels& b) {
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height;
    return programX11::changedWithin(a, b, 0, 0, a.width, a.height);
}

// The three panes of the default interface shown at start-up, at their own
// places.
void launchWithThePanes(programX11::ProgramSession& program) {
    // The palettes are set up in the function handed to launch(), not after it returns, so that
    // they belong to the program's start.
    program.launch([] {
        TpModelessDialogManager& dialogs = TpModelessDialogManager::instance();
        dialogs.setToolPaletteVisible(true);
        dialogs.setBrushPaletteVisible(true);
        dialogs.setLayersEditorVisible(true);
        dialogs.setLayersEditorPosition(32767, 32767);
    });
}

// Fills in the names and handles only; place and shown stay empty until the caller records them.
// Two of the getters give pointers that may be null, which paneHandle() passes on as a null
// handle.
std::vector<Pane> theThreePanes() {
    std::vector<Pane> panes(3);
    panes[0].name = "tool pane";
    panes[0].window = paneHandle(getToolPaneController());
    panes[1].name = "brush pane";
    panes[1].window = paneHandle(&getBrushPaneController());
    panes[2].name = "layer pane";
    panes[2].window = paneHandle(getLayerPaneController());
    return panes;
}

// A new picture of that size made with Ctrl+N.
void newPictureOf(programX11::ProgramSession& program, int32_t width, int32_t height) {
    // These are the program's own preferences, held by reference, so they have to be set before
    // the chord makes the picture, and they stay set for the rest of the session.
    TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
    p.newCanvasSizeFromWindow = false;
    p.newCanvasWidth = width;
    p.newCanvasWidthUnit = u"pixels";
    p.newCanvasHeight = height;
    p.newCanvasHeightUnit = u"pixels";
    programX11::pressChord({VK_CONTROL, 'N'});
    TpWinSketchWindowController& controller = program.controller();
    // The wait can only tell that a new picture came if the one before had another size; with
    // equal sizes it would end at once. A failed ASSERT leaves just this helper, which is why
    // callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(programX11::settleProgramUntil(
        [&] {
            // The controller may have no document for a while, so that is tested before its size
            // is read.
            return controller.document() && controller.document()->canvasWidth() == width &&
                   controller.document()->canvasHeight() == height;
        },
        10.0));
}

} // namespace

TEST(FloatingPanelsX11Session, TheKeyHidesThePanelsAndBringsThemBack) {
    // The body runs only where the variable is set, the same one that the FloatingPanelsX11 test
    // below names; in a plain run of the suite it skips itself.
    if (!std::getenv("FLOATING_PANELS_SESSION"))
        GTEST_SKIP() << "only as the session of the floating panels test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpanels"));
    ASSERT_NO_FATAL_FAILURE(launchWithThePanes(program));
    {
        // The controller reference, the handles and the pixel copies live in this block, which
        // ends before program.stop().
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgram(8);
        ASSERT_NE(controller.document(), nullptr);
        TpApplication* application = TpApplication::existing();
        ASSERT_NE(application, nullptr);

        std::vector<Pane> panes = theThreePanes();
        for (Pane& pane : panes) {
            SCOPED_TRACE(pane.name);
            ASSERT_NE(pane.window, nullptr);
            ASSERT_TRUE(IsWindowVisible(pane.window));
            // Rectangle and look are recorded while the pane is known to be visible; everything
            // after the first T is measured against them.
            GetWindowRect(pane.window, &pane.place);
            pane.shown = programX11::screenPixelsOver(pane.place);
        }
        HWND canvas = panelsCanvasWindow();
        ASSERT_NE(canvas, nullptr);
        TpSketchLagoon* lagoon = programLagoon();
        ASSERT_NE(lagoon, nullptr);
        const int lagoonArea = lagoon->width() * lagoon->height();
        // Guards the quarter used as a threshold below. A lagoon of 200 x 200 has to change more
        // than 10000 pixels, while one of a few pixels would pass on almost any change.
        ASSERT_GT(lagoonArea, 100);
        // The lagoon is looked for in the canvas window's own pixels, whereas the panes, being
        // windows of their own, are looked for on the screen.
        const programX11::WindowPixels canvasBefore = programX11::storedPixelsOf(canvas);
        // The pointer over the canvas, away from the panes.
        const POINT centre = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(centre.x, centre.y);

        programX11::tapKey('T');
        // Asks only for the windows' visibility. The screen may be repainted later than that
        // changes, so the pixels get a wait of their own further down.
        const auto allHidden = [&] {
            for (const Pane& pane : panes)
                if (IsWindowVisible(pane.window))
                    return false;
            return true;
        };
        ASSERT_TRUE(programX11::settleProgramUntil(allHidden));
        EXPECT_FALSE(application->arePanelsShown());
        // The lagoon leaves the canvas.
        programX11::settleProgramUntil([&] {
            return differingPixels(canvasBefore, programX11::storedPixelsOf(canvas)) >
                   lagoonArea / 4;
        });
        // The result of the wait above is dropped on purpose of this check: should the wait run
        // out, the pixels are counted afresh here and the failure prints the number.
        EXPECT_GT(differingPixels(canvasBefore, programX11::storedPixelsOf(canvas)), lagoonArea / 4)
            << "the lagoon left the canvas";
        // The screen shows something else where each pane was.
        programX11::settleProgramUntil([&] {
            // A quarter of the pane's area is enough, since what lies beneath may share colours
            // with the pane: for 100 x 300 pixels that is 7500 of 30000.
            for (const Pane& pane : panes)
                if (differingPixels(pane.shown, programX11::screenPixelsOver(pane.place)) <
                    pane.shown.width * pane.shown.height / 4)
                    return false;
            return true;
        });
        for (const Pane& pane : panes) {
            SCOPED_TRACE(pane.name);
            EXPECT_GT(differingPixels(pane.shown, programX11::screenPixelsOver(pane.place)),
                      pane.shown.width * pane.shown.height / 4)
                << "the pane left the screen";
        }

        programX11::tapKey('T');
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            for (const Pane& pane : panes)
                if (!IsWindowVisible(pane.window))
                    return false;
            return true;
        }));
        EXPECT_TRUE(application->arePanelsShown());
        // Leaving was judged by a quarter of the area, but coming back has to be exact: a single
        // differing pixel keeps this waiting and then fails the check below.
        programX11::settleProgramUntil(
            [&] { return differingPixels(canvasBefore, programX11::storedPixelsOf(canvas)) == 0; });
        EXPECT_EQ(differingPixels(canvasBefore, programX11::storedPixelsOf(canvas)), 0)
            << "the canvas shows its lagoon as before";
        programX11::settleProgramUntil([&] {
            for (const Pane& pane : panes)
                if (differingPixels(pane.shown, programX11::screenPixelsOver(pane.place)) != 0)
                    return false;
            return true;
        });
        for (const Pane& pane : panes) {
            SCOPED_TRACE(pane.name);
            // Only the top left corner of the new rectangle is compared. The pixels are read over
            // the recorded rectangle, not this one, so both checks refer to where the pane was
            // before.
            RECT place{};
            GetWindowRect(pane.window, &place);
            EXPECT_EQ(place.left, pane.place.left);
            EXPECT_EQ(place.top, pane.place.top);
            EXPECT_EQ(differingPixels(pane.shown, programX11::screenPixelsOver(pane.place)), 0)
                << "the pane looks as it did";
        }
    }
    program.stop();
}

// Both strings must stay in step with the session test above: its suite and name, and the variable
// that its getenv reads.
TEST(FloatingPanelsX11, TheKeyHidesThePanelsAndBringsThemBack) {
    programX11::expectSessionPasses(
        "FloatingPanelsX11Session.TheKeyHidesThePanelsAndBringsThemBack",
        "FLOATING_PANELS_SESSION");
}

// While the key keeps the panels hidden, a picture made with Ctrl+N or
// opened with Ctrl+O shows without the lagoon and without the panes; the
// key then brings the lagoon and the panes back over it.
TEST(FloatingPanelsX11Session, APictureMadeOrOpenedWhileThePanelsAreHiddenShowsNone) {
    if (!std::getenv("FLOATING_PANELS_SESSION"))
        GTEST_SKIP() << "only as the session of the floating panels test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpanelsdoc"));
    ASSERT_NO_FATAL_FAILURE(launchWithThePanes(program));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        RECT frame;
        GetWindowRect(window, &frame);
        // The pointer on the window's frame, away from the canvas and the
        // lagoon.
        platX11FakeMotion(frame.left + 2, frame.top + 2);
        ASSERT_NO_FATAL_FAILURE(newPictureOf(program, 600, 400));
        programX11::settleProgram(4);
        TpApplication* application = TpApplication::existing();
        ASSERT_NE(application, nullptr);
        // Recorded after the 600 x 400 picture is made, so the panes' look already includes
        // whatever they show of it.
        std::vector<Pane> panes = theThreePanes();
        for (Pane& pane : panes) {
            SCOPED_TRACE(pane.name);
            ASSERT_NE(pane.window, nullptr);
            ASSERT_TRUE(IsWindowVisible(pane.window));
            GetWindowRect(pane.window, &pane.place);
            pane.shown = programX11::screenPixelsOver(pane.place);
        }
        // The box is fixed once, while the lagoon shows, and the same piece of screen is read
        // again after the picture has been replaced. Screen pixels are used here, not the canvas's
        // stored ones.
        const RECT lagoonBox = programX11::lagoonBoxOnScreen();
        const int lagoonArea =
            (lagoonBox.right - lagoonBox.left) * (lagoonBox.bottom - lagoonBox.top);
        ASSERT_GT(lagoonArea, 100);
        const programX11::WindowPixels lagoonShown = programX11::screenPixelsOver(lagoonBox);
        // Measures against lagoonShown, which is never overwritten, so this stays usable to the
        // end of the block.
        const auto lagoonGone = [&] {
            return differingPixels(lagoonShown, programX11::screenPixelsOver(lagoonBox)) >
                   lagoonArea / 4;
        };
        // A pane counts as gone only if its window is hidden and its place on the screen has
        // changed too. It reads pane.shown by reference, so it means this only until shown is
        // taken anew before the last T.
        const auto panesGone = [&] {
            for (const Pane& pane : panes)
                if (IsWindowVisible(pane.window) ||
                    differingPixels(pane.shown, programX11::screenPixelsOver(pane.place)) <
                        pane.shown.width * pane.shown.height / 4)
                    return false;
            return true;
        };

        // The picture saved, to be opened again below.
        const std::string saved = program.folder() + "/plain.png";
        // The rule that answers the dialog has to be in place before the chord opens it.
        platSetFileDialogRulesText("savefile * " + saved + "\n");
        programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return std::filesystem::exists(saved); }, 20.0));

        programX11::tapKey('T');
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return panesGone() && lagoonGone(); }))
            << "T hides the panes and the lagoon";

        struct Opening {
            const char* name;
            std::function<void()> open;
        };
        // The order matters. The new picture is 700 wide, so the wait for a width of 600 in the
        // second entry can't be met by the picture already open, only by the saved one coming
        // back.
        const std::vector<Opening> openings = {
            {"a new picture (Ctrl+N)", [&] { newPictureOf(program, 700, 450); }},
            {"the saved picture opened (Ctrl+O)",
             [&] {
                 platSetFileDialogRulesText("openfile * " + saved + "\n");
                 programX11::pressChord({VK_CONTROL, 'O'});
                 ASSERT_TRUE(programX11::settleProgramUntil(
                     [&] {
                         return controller.document() &&
                                controller.document()->canvasWidth() == 600;
                     },
                     20.0));
             }},
        };
        for (const Opening& opening : openings) {
            SCOPED_TRACE(opening.name);
            // The ASSERTs inside the function leave only that function; this wrapper is what ends
            // the test when an opening fails.
            ASSERT_NO_FATAL_FAILURE(opening.open());
            // The checks below are about things that do not appear, and they could hold before a
            // late pane or lagoon is drawn, so the program is given time first.
            programX11::settleProgram(8);
            EXPECT_FALSE(application->arePanelsShown());
            EXPECT_TRUE(lagoonGone()) << "the new picture shows no lagoon";
            EXPECT_TRUE(panesGone()) << "the panes stay hidden";
            programX11::keepSnapshotOnFailure(window, program.folder(), "opened.png");
        }

        // The panes come back over the picture opened last, which the layer
        // pane's rows now show: each place looks other than while hidden.
        const programX11::WindowPixels lagoonHidden = programX11::screenPixelsOver(lagoonBox);
        // From here shown holds the place as it looks with the pane hidden. The first recording
        // would not do, because the panes may return with other contents for another picture.
        for (Pane& pane : panes)
            pane.shown = programX11::screenPixelsOver(pane.place);
        programX11::tapKey('T');
        // The reverse of the earlier tests: every pane visible and its place changed from the
        // hidden look, and the lagoon's box changed likewise.
        const auto allBack = [&] {
            for (const Pane& pane : panes)
                if (!IsWindowVisible(pane.window) ||
                    differingPixels(pane.shown, programX11::screenPixelsOver(pane.place)) <
                        pane.shown.width * pane.shown.height / 4)
                    return false;
            return differingPixels(lagoonHidden, programX11::screenPixelsOver(lagoonBox)) >
                   lagoonArea / 4;
        };
        EXPECT_TRUE(programX11::settleProgramUntil(allBack))
            << "T brings the panes and the lagoon back";
        EXPECT_TRUE(application->arePanelsShown());
    }
    program.stop();
}

// Shares its variable with the other session test of this suite; the name given here picks which
// of the two is meant.
TEST(FloatingPanelsX11, APictureMadeOrOpenedWhileThePanelsAreHiddenShowsNone) {
    programX11::expectSessionPasses(
        "FloatingPanelsX11Session.APictureMadeOrOpenedWhileThePanelsAreHiddenShowsNone",
        "FLOATING_PANELS_SESSION");
}
