// The wait cursor of long operations, as the X server shows it over the
// running program: on a 4000 x 3000 picture a flood fill tapped on the
// canvas and Image > Rotate Image CW chosen from the menu each show the
// wait cursor while they work and put back the cursor they replaced. The
// program's thread is busy for as long as the wait cursor shows, so the
// cursors are watched from a thread of their own as the server announces
// them.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolCommands.h"

#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

bool samePicture(const PlatShownCursor& a, const PlatShownCursor& b) {
    return a.width == b.width && a.height == b.height && a.hotX == b.hotX && a.hotY == b.hotY &&
           a.argb == b.argb;
}

// The server announces an animated cursor (a theme's watch) by itself,
// without a picture of its own, before it shows the cursor's frames.
bool isAnimationStart(const PlatShownCursor& c) {
    return c.serial == 0;
}

bool longOperationIsRed(uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return r > 200 && g < 60 && b < 60;
}

// Where among the cursors seen the picture shows first; -1 when never.
int firstShowing(const std::vector<PlatShownCursor>& seen, const PlatShownCursor& picture) {
    for (size_t i = 0; i < seen.size(); ++i)
        if (samePicture(seen[i], picture))
            return int(i);
    return -1;
}

// The cursors seen, by their serials and sizes, the wait cursor marked.
std::string described(const std::vector<PlatShownCursor>& seen, const PlatShownCursor& wait) {
    std::string text;
    for (const PlatShownCursor& c : seen)
        text += std::to_string(c.serial) + ":" + std::to_string(c.width) + "x" +
                std::to_string(c.height) + (samePicture(c, wait) ? "(wait) " : " ");
    return text;
}

// What the watch saw from the start of an operation: the wait cursor's
// first picture at `wait` (-1 when it never showed), the cursor shown
// before it at `before`.
struct Watched {
    std::vector<PlatShownCursor> seen;
    int wait = -1;
    int before = -1;
    // The wait cursor showed and a cursor from before it is back. Not only
    // the last one before it: the operation may change what lies under the
    // pointer (a turned picture no longer covers the point where its menu
    // item was chosen, so the window's arrow shows there, not the canvas's).
    bool waitedAndPutBack() const {
        if (wait < 1 || before < 0 || size_t(wait) + 1 >= seen.size())
            return false;
        for (int i = 0; i <= before; ++i)
            if (samePicture(seen.back(), seen[size_t(i)]))
                return true;
        return false;
    }
};

// The wait cursor as the server first announces it: an animated one by
// its start, which comes at once, its first frame a frame's delay later
// (16 ms for the usual theme's watch). An operation done within that delay,
// or while the loaded server runs late, shows the wait cursor without a
// frame of it announced, so the start counts as the wait cursor showing.
// The program's other cursors are still pictures, so no other start shows.
struct WaitCursor {
    PlatShownCursor announced;
    PlatShownCursor picture;
};

Watched watched(const WaitCursor& waitCursor) {
    Watched w;
    w.seen = platX11CursorsSeen();
    w.wait = firstShowing(w.seen, waitCursor.picture);
    const int announced = firstShowing(w.seen, waitCursor.announced);
    if (announced >= 0 && (w.wait < 0 || announced < w.wait))
        w.wait = announced;
    w.before = w.wait - 1;
    while (w.before >= 0 && isAnimationStart(w.seen[size_t(w.before)]))
        --w.before;
    return w;
}

} // namespace

TEST(LongOperationCursorX11Session, LongOperationsShowTheWaitCursorWhileTheyWork) {
    if (!std::getenv("LONG_OPERATION_CURSOR_SESSION"))
        GTEST_SKIP() << "only as the session of the long operation cursor test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qwaitcursor"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(8);
        TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
        p.newCanvasSizeFromWindow = false;
        p.newCanvasWidth = 4000;
        p.newCanvasWidthUnit = u"pixels";
        p.newCanvasHeight = 3000;
        p.newCanvasHeightUnit = u"pixels";
        programX11::pressChord({VK_CONTROL, 'N'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return controller.document() && controller.document()->canvasWidth() == 4000; },
            20.0));
        const POINT centre = programX11::clientCentreOnScreen(window);
        RECT frame;
        GetWindowRect(window, &frame);
        // A stroke across the middle, so that the fill works its way round
        // it rather than flooding an empty layer in one go.
        programX11::dragAlongRow(centre.y, centre.x - 150, centre.x + 150);
        programX11::settleProgram(4);

        // The picture the display gives the wait cursor the program asks for:
        // the first one it shows, a still cursor's only picture or an
        // animated one's first frame.
        platX11FakeMotion(centre.x, centre.y + 60);
        programX11::settleProgram(2);
        WaitCursor waitCursor;
        PlatShownCursor& wait = waitCursor.picture;
        {
            ASSERT_TRUE(platX11StartCursorWatch());
            HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            const auto pictured = [&] {
                const std::vector<PlatShownCursor> seen = platX11CursorsSeen();
                for (size_t i = 1; i < seen.size(); ++i)
                    if (!isAnimationStart(seen[i])) {
                        wait = seen[i];
                        return true;
                    }
                return false;
            };
            const bool seenWait = programX11::settleProgramUntil(pictured);
            if (seenWait)
                waitCursor.announced = platX11CursorsSeen()[1];
            SetCursor(before);
            programX11::settleProgram(2);
            platX11StopCursorWatch();
            ASSERT_TRUE(seenWait) << "the display showed the wait cursor";
            ASSERT_GT(wait.width, 1);
            ASSERT_FALSE(samePicture(platX11CursorsSeen().front(), wait))
                << "the canvas shows a cursor of its own";
        }

        struct Operation {
            const char* name;
            std::function<void()> prepare; // what comes before, unwatched
            std::function<void()> start;
            std::function<bool()> done; // what the operation shows at its end
        };
        const POINT fillAt{centre.x, centre.y + 60};
        const std::vector<Operation> operations = {
            {"flood fill tapped on the canvas",
             [&] {
                 setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
                 ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&Tools",
                                                            UINT(TpToolCommand::kFloodFill)));
                 programX11::settleProgram(4);
                 ASSERT_TRUE(TpSketchToolManager::instance().isCurrentTool(6));
                 platX11FakeMotion(fillAt.x, fillAt.y);
                 programX11::settleProgram(2);
             },
             [&] { programX11::clickScreenPoint(fillAt.x, fillAt.y); },
             [&] {
                 const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
                 return longOperationIsRed(
                     programX11::pixelAt(s, frame, POINT{fillAt.x + 40, fillAt.y}));
             }},
            {"Image > Rotate Image CW", [] {},
             [&] {
                 ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Rotate Image &CW"));
             },
             [&] { return controller.document()->canvasWidth() == 3000; }},
        };
        for (const Operation& operation : operations) {
            SCOPED_TRACE(operation.name);
            ASSERT_NO_FATAL_FAILURE(operation.prepare());
            ASSERT_TRUE(platX11StartCursorWatch());
            ASSERT_NO_FATAL_FAILURE(operation.start());
            // Done once the operation's end shows and the server shows again
            // the cursor from before the wait cursor.
            const auto over = [&] {
                return operation.done() && watched(waitCursor).waitedAndPutBack();
            };
            const bool ended = programX11::settleProgramUntil(over, 30.0);
            platX11StopCursorWatch();
            programX11::keepSnapshotOnFailure(window, folder, "operation.png");
            const Watched w = watched(waitCursor);
            EXPECT_TRUE(operation.done()) << "the operation's end shows";
            EXPECT_GE(w.wait, 1) << "the wait cursor showed while the operation worked: "
                                 << described(w.seen, wait);
            EXPECT_TRUE(ended && w.waitedAndPutBack())
                << "the cursor shown before the operation comes back: " << described(w.seen, wait);
        }
    }
    program.stop();
}

TEST(LongOperationCursorX11, LongOperationsShowTheWaitCursorWhileTheyWork) {
    programX11::expectSessionPasses(
        "LongOperationCursorX11Session.LongOperationsShowTheWaitCursorWhileTheyWork",
        "LONG_OPERATION_CURSOR_SESSION");
}
