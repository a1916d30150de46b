#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/Pads/TpBrushResizePad.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

void brushSizeSettle() {
    programX11::settleProgram(8);
}

// How many rows of the window's column are darkened by a stroke drawn
// along a row near `row`: its width on the screen.
int strokeWidthAt(const programX11::WindowPixels& picture, const RECT& frame, int column, int row) {
    int dark = 0;
    for (int y = row - 30; y <= row + 30; ++y)
        dark += programX11::brightnessOf(picture.at(column - frame.left, y - frame.top)) < 600;
    return dark;
}

} // namespace

// The running program: a stroke with the starting brush, then ] pressed
// three times, then another stroke: the second is wider on the screen, and
// the size's text showed on the canvas meanwhile.
TEST(BrushSizeX11Session, BracketsWidenTheNextStroke) {
    if (!std::getenv("BRUSH_SIZE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush size test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushsize"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 150}, brushSizeSettle));
        ASSERT_NE(controller.document(), nullptr);

        programX11::dragAlongRow(centre.y - 80, centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x, centre.y + 150);
        brushSizeSettle();
        const programX11::WindowPixels first = programX11::displayedPixelsOf(window);
        const int thin = strokeWidthAt(first, frame, centre.x, centre.y - 80);
        ASSERT_GT(thin, 0) << "the first stroke shows";

        for (int i = 0; i < 3; ++i) {
            programX11::pressChord({VK_OEM_6});
            programX11::settleProgram(2);
        }
        const programX11::WindowPixels stepped = programX11::displayedPixelsOf(window);
        const RECT top{frame.left, frame.top, frame.right, centre.y - 120};
        EXPECT_GT(programX11::changedPixels(first, stepped, frame, top, true), 100)
            << "the size's text shows near the top of the canvas";

        programX11::dragAlongRow(centre.y + 40, centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x, centre.y + 150);
        brushSizeSettle();
        const programX11::WindowPixels second = programX11::displayedPixelsOf(window);
        const int wide = strokeWidthAt(second, frame, centre.x, centre.y + 40);
        EXPECT_GT(wide, thin + 2) << "widths " << thin << " then " << wide;
        programX11::keepSnapshotOnFailure(window, program.folder(), "strokes.png");
    }
    program.stop();
}

// The running program: the brush resize puck shows at its default place;
// a drag from its centre to the right lends the brush resize tool, shows
// the size on the canvas while it lasts, and the next stroke is wider.
TEST(BrushSizeX11Session, ThePuckWidensTheNextStroke) {
    if (!std::getenv("BRUSH_SIZE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush size test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushpuck"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 150}, brushSizeSettle));
        ASSERT_NE(controller.document(), nullptr);
        TpBrushResizePad* pad = TpBrushResizePad::existing();
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(pad->isShown());
        auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
        ASSERT_TRUE(view && view->window());
        RECT client;
        GetClientRect(view->window()->getHwnd(), &client);
        POINT origin{0, 0};
        ClientToScreen(view->window()->getHwnd(), &origin);
        EXPECT_EQ(pad->position().x, 92);
        EXPECT_EQ(pad->position().y, 42);

        programX11::dragAlongRow(centre.y - 80, centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x, centre.y + 150);
        brushSizeSettle();
        const programX11::WindowPixels first = programX11::displayedPixelsOf(window);
        const int thin = strokeWidthAt(first, frame, centre.x, centre.y - 80);
        ASSERT_GT(thin, 0);

        // From the puck's centre, 120 pixels to the right, the text showing
        // meanwhile.
        const POINT from{origin.x + pad->position().x + 46,
                         origin.y + client.bottom - 1 - (pad->position().y + 49)};
        // The press is waited for until the program holds it: a window
        // manager may hold a press a while before passing it on.
        programX11::pressAt(from);
        programX11::settleProgram(2);
        EXPECT_TRUE(TpSketchToolManager::instance().isTemporaryTool(11)) << "the tool is lent";
        for (int x = 4; x <= 120; x += 4) {
            platX11FakeMotion(from.x + x, from.y);
            programX11::settleProgram(1);
        }
        programX11::settleProgram(3);
        const programX11::WindowPixels during = programX11::displayedPixelsOf(window);
        const RECT top{frame.left, frame.top, frame.right, centre.y - 120};
        EXPECT_GT(programX11::changedPixels(first, during, frame, top, true), 100)
            << "the size's text shows near the top of the canvas";
        // The puck fades out of the way while the size changes: its grey
        // rim is gone all round.
        const RECT puckBox{
            origin.x + pad->position().x, origin.y + client.bottom - pad->position().y - 95,
            origin.x + pad->position().x + 95, origin.y + client.bottom - pad->position().y};
        int rimGone = 0;
        for (int i = 0; i < 16; ++i) {
            const double a = i * 3.14159265 / 8;
            const int sx = from.x + int(std::lround(38 * std::cos(a)));
            const int sy = from.y + int(std::lround(38 * std::sin(a)));
            rimGone += first.at(sx - frame.left, sy - frame.top) !=
                       during.at(sx - frame.left, sy - frame.top);
        }
        EXPECT_EQ(rimGone, 16) << "the puck's rim still shows while resizing";
        platX11FakeButton(1, false);
        brushSizeSettle();
        // After the release it fades back in, whole as before.
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return pad->opacity() == 1.0f; }));
        brushSizeSettle();
        const programX11::WindowPixels back = programX11::displayedPixelsOf(window);
        EXPECT_EQ(programX11::changedPixels(first, back, frame, puckBox, true), 0)
            << "the puck came back as it was";
        EXPECT_FALSE(TpSketchToolManager::instance().isTemporaryTool(11)) << "given back";
        EXPECT_TRUE(TpSketchToolManager::instance().isCurrentTool(0));

        programX11::dragAlongRow(centre.y + 40, centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x, centre.y + 150);
        brushSizeSettle();
        const programX11::WindowPixels second = programX11::displayedPixelsOf(window);
        const int wide = strokeWidthAt(second, frame, centre.x, centre.y + 40);
        EXPECT_GT(wide, thin + 2) << "widths " << thin << " then " << wide;
        programX11::keepSnapshotOnFailure(window, program.folder(), "puck.png");
    }
    program.stop();
}

TEST(BrushSizeX11, ThePuckWidensTheNextStroke) {
    programX11::expectSessionPasses("BrushSizeX11Session.ThePuckWidensTheNextStroke",
                                    "BRUSH_SIZE_SESSION");
}

TEST(BrushSizeX11, BracketsWidenTheNextStroke) {
    programX11::expectSessionPasses("BrushSizeX11Session.BracketsWidenTheNextStroke",
                                    "BRUSH_SIZE_SESSION");
}

// The running program: ] pressed five times widens the brush, a stroke,
// then [ pressed three times and another stroke: the second is narrower on
// the screen than the first.
TEST(BrushSizeX11Session, LeftBracketNarrowsTheNextStroke) {
    if (!std::getenv("BRUSH_SIZE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush size test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushnarrow"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 150}, brushSizeSettle));
        ASSERT_NE(controller.document(), nullptr);

        for (int i = 0; i < 5; ++i) {
            programX11::pressChord({VK_OEM_6});
            programX11::settleProgram(2);
        }
        programX11::dragAlongRow(centre.y - 80, centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x, centre.y + 150);
        brushSizeSettle();
        const programX11::WindowPixels first = programX11::displayedPixelsOf(window);
        const int wide = strokeWidthAt(first, frame, centre.x, centre.y - 80);
        ASSERT_GT(wide, 4) << "the widened stroke shows";

        for (int i = 0; i < 3; ++i) {
            programX11::pressChord({VK_OEM_4});
            programX11::settleProgram(2);
        }
        programX11::dragAlongRow(centre.y + 40, centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x, centre.y + 150);
        brushSizeSettle();
        const programX11::WindowPixels second = programX11::displayedPixelsOf(window);
        const int narrow = strokeWidthAt(second, frame, centre.x, centre.y + 40);
        EXPECT_GT(narrow, 0) << "the second stroke shows";
        EXPECT_LT(narrow, wide - 2) << "widths " << wide << " then " << narrow;
        programX11::keepSnapshotOnFailure(window, program.folder(), "narrowed.png");
    }
    program.stop();
}

TEST(BrushSizeX11, LeftBracketNarrowsTheNextStroke) {
    programX11::expectSessionPasses("BrushSizeX11Session.LeftBracketNarrowsTheNextStroke",
                                    "BRUSH_SIZE_SESSION");
}

// The running program with the tool pane at its first place, low in the
// main window: ] shows the size's text near the lower edge of the canvas,
// centred, and nothing near its upper edge.
TEST(BrushSizeX11Session, WithTheToolPaneLowTheTextShowsNearTheBottom) {
    if (!std::getenv("BRUSH_SIZE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush size test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qsizetext"));
    ASSERT_NO_FATAL_FAILURE(
        program.launch([] { TpModelessDialogManager::instance().setToolPaletteVisible(true); }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, nullptr,
                                                                 POINT{200, 0}, brushSizeSettle));
        ASSERT_NE(controller.document(), nullptr);
        TpToolPaneController* pane = existingToolPaneController();
        ASSERT_TRUE(pane && pane->isVisible());
        auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
        ASSERT_TRUE(view && view->window());
        HWND canvas = view->window()->getHwnd();
        RECT client;
        GetClientRect(canvas, &client);
        POINT origin{0, 0};
        ClientToScreen(canvas, &origin);
        RECT frame;
        GetWindowRect(window, &frame);

        const programX11::WindowPixels before = programX11::storedPixelsOf(window);
        programX11::pressChord({VK_OEM_6});
        programX11::settleProgram(4);
        const programX11::WindowPixels stepped = programX11::storedPixelsOf(window);
        const int middle = origin.x + client.right / 2;
        const RECT low{middle - 60, origin.y + client.bottom - 20 - 30, middle + 60,
                       origin.y + client.bottom - 20};
        const RECT high{middle - 60, origin.y + 20, middle + 60, origin.y + 50};
        EXPECT_GT(programX11::changedPixels(before, stepped, frame, low, true), 100)
            << "the size's text shows near the bottom of the canvas";
        EXPECT_EQ(programX11::changedPixels(before, stepped, frame, high, true), 0)
            << "and not near its top";
        programX11::keepSnapshotOnFailure(window, program.folder(), "text.png");
    }
    program.stop();
}

TEST(BrushSizeX11, WithTheToolPaneLowTheTextShowsNearTheBottom) {
    programX11::expectSessionPasses(
        "BrushSizeX11Session.WithTheToolPaneLowTheTextShowsNearTheBottom", "BRUSH_SIZE_SESSION");
}

namespace {

std::vector<uint8_t> documentPixels(const TpSketchDocument& document) {
    const ilImageRef picture = document.compositeImage();
    if (!picture)
        return {};
    const int32_t w = picture->getWidth(), h = picture->getHeight();
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    picture->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, nullptr);
    return pixels;
}

} // namespace

// The running program records a thin stroke, a drag on the brush puck's
// centre, a wider stroke, a drag with B held, a wider one still. The
// status text shows during the held-key drag. The strokes undone, the
// recording played back paints the same strokes at the same widths; the
// saved recording is copied to $BRUSH_RESIZE_RECORDING_OUT when that is set
// (the headless playback test's recording was made so).
TEST(BrushSizeX11Session, RecordedResizeDragsReplayToTheSamePicture) {
    if (!std::getenv("BRUSH_SIZE_SESSION"))
        GTEST_SKIP() << "only as the session of the brush size test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qbrushrecord"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 150}, brushSizeSettle));
        TpSketchDocument* document = controller.document();
        ASSERT_NE(document, nullptr);
        TpBrushResizePad* pad = TpBrushResizePad::existing();
        ASSERT_TRUE(pad && pad->isShown());
        auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
        ASSERT_TRUE(view && view->window());
        RECT client;
        GetClientRect(view->window()->getHwnd(), &client);
        POINT origin{0, 0};
        ClientToScreen(view->window()->getHwnd(), &origin);

        // The recording is driven through the window controller (the menu bar
        // of this build shows no Recording menu).
        controller.startRecording();
        brushSizeSettle();
        const int rows[3] = {centre.y - 110, centre.y - 40, centre.y + 30};
        programX11::dragAlongRow(rows[0], centre.x - 150, centre.x + 150);
        brushSizeSettle();

        // The puck's centre dragged 80 pixels to the right.
        const POINT from{origin.x + pad->position().x + 46,
                         origin.y + client.bottom - 1 - (pad->position().y + 49)};
        // The press is waited for until the program holds it: a window
        // manager may hold a press a while before passing it on.
        programX11::pressAt(from);
        programX11::settleProgram(2);
        for (int x = 4; x <= 80; x += 4) {
            platX11FakeMotion(from.x + x, from.y);
            programX11::settleProgram(1);
        }
        platX11FakeButton(1, false);
        brushSizeSettle();
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return pad->opacity() == 1.0f; }));
        programX11::dragAlongRow(rows[1], centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x - 100, centre.y + 120);
        brushSizeSettle();
        const programX11::WindowPixels beforeKey = programX11::displayedPixelsOf(window);

        // B held: a press anywhere on the canvas resizes instead of painting.
        platX11FakeKey('B', true);
        programX11::settleProgram(3);
        programX11::pressAt(POINT{centre.x - 100, centre.y + 120});
        programX11::settleProgram(2);
        EXPECT_TRUE(TpSketchToolManager::instance().isTemporaryTool(11)) << "the tool is lent";
        for (int x = 4; x <= 80; x += 4) {
            platX11FakeMotion(centre.x - 100 + x, centre.y + 120);
            programX11::settleProgram(1);
        }
        programX11::settleProgram(3);
        const programX11::WindowPixels during = programX11::displayedPixelsOf(window);
        const RECT top{frame.left, frame.top, frame.right, centre.y - 130};
        EXPECT_GT(programX11::changedPixels(beforeKey, during, frame, top, true), 100)
            << "the size's text shows near the top of the canvas during the drag";
        platX11FakeButton(1, false);
        programX11::settleProgram(2);
        platX11FakeKey('B', false);
        brushSizeSettle();
        EXPECT_FALSE(TpSketchToolManager::instance().isTemporaryTool(11)) << "given back";
        programX11::dragAlongRow(rows[2], centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x, centre.y + 150);
        brushSizeSettle();
        controller.stopRecording();
        brushSizeSettle();

        const programX11::WindowPixels painted = programX11::displayedPixelsOf(window);
        int widths[3];
        for (int i = 0; i < 3; ++i)
            widths[i] = strokeWidthAt(painted, frame, centre.x, rows[i]);
        EXPECT_GT(widths[0], 0);
        EXPECT_GT(widths[1], widths[0] + 2) << "the puck widened the brush";
        EXPECT_GT(widths[2], widths[1] + 2) << "the drag with B held widened it again";
        programX11::keepSnapshotOnFailure(window, program.folder(), "recorded.png");

        const std::string saved = program.folder() + "/brush_resize.xml";
        ASSERT_TRUE(controller.saveRecording(ktString::IString(saved.c_str(), ktString::UTF8)));
        if (const char* out = std::getenv("BRUSH_RESIZE_RECORDING_OUT"))
            std::filesystem::copy_file(saved, out,
                                       std::filesystem::copy_options::overwrite_existing);
        const std::vector<uint8_t> live = documentPixels(*document);
        ASSERT_FALSE(live.empty());

        for (int i = 0; i < 3; ++i) {
            programX11::pressChord({VK_CONTROL, 'Z'});
            programX11::settleProgram(3);
        }
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return opaquePixels(*document) == 0; }))
            << "the three strokes are undone";
        controller.playRecording();
        // The player runs the recording through at once: every pixel the
        // live session painted is painted again, with the same value, and
        // no other (the hover dab the player shows where the recorded
        // pointer last rested is not the document's). The live session
        // redrew the view far more often than the player: the redraws do
        // not move the dither the strokes blend with.
        brushSizeSettle();
        const std::vector<uint8_t> played = documentPixels(*document);
        ASSERT_EQ(played.size(), live.size());
        size_t onlyLive = 0, onlyPlayed = 0, coloured = 0, otherValue = 0;
        for (size_t i = 3; i < live.size(); i += 4) {
            coloured += live[i] != 0;
            onlyLive += live[i] != 0 && played[i] == 0;
            onlyPlayed += live[i] == 0 && played[i] != 0;
            otherValue += live[i - 3] != played[i - 3] || live[i - 2] != played[i - 2] ||
                          live[i - 1] != played[i - 1] || live[i] != played[i];
        }
        EXPECT_GT(coloured, 1000u);
        EXPECT_EQ(onlyLive, 0u);
        EXPECT_EQ(onlyPlayed, 0u);
        EXPECT_EQ(otherValue, 0u);
        brushSizeSettle();
        const programX11::WindowPixels replayed = programX11::displayedPixelsOf(window);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(strokeWidthAt(replayed, frame, centre.x, rows[i]), widths[i]) << i;
        programX11::keepSnapshotOnFailure(window, program.folder(), "replayed.png");
    }
    program.stop();
}

TEST(BrushSizeX11, RecordedResizeDragsReplayToTheSamePicture) {
    programX11::expectSessionPasses("BrushSizeX11Session.RecordedResizeDragsReplayToTheSamePicture",
                                    "BRUSH_SIZE_SESSION");
}
