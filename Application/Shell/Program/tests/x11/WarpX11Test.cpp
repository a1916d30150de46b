#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Selection/Warp/TpWarpTool.h"
#include "Application/Selection/Warp/WarpGrip.h"
#include "Application/Selection/Warp/WarpManip.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void settleWarp() {
    programX11::settleProgram(8);
}

// A left-button drag between two screen points in steps, over once the
// program has seen the release (a manager that watches the button lets the
// press, and all that follows it, through late).
void warpDragBetween(POINT from, POINT to) {
    programX11::pressAt(from);
    for (int i = 1; i <= 12; ++i) {
        platX11FakeMotion(from.x + (to.x - from.x) * i / 12, from.y + (to.y - from.y) * i / 12);
        programX11::pumpProgram();
    }
    platX11FakeButton(1, false);
    programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
}

// The window with the pointer resting on the empty end of the menu bar.
programX11::WindowPixels warpPictureAway(HWND window, const RECT& frame) {
    platX11FakeMotion(frame.right - 20, frame.top + 8);
    settleWarp();
    return programX11::displayedPixelsOf(window);
}

// Screen points of view points (view y grows upward): the pointer at a
// known screen point tells where the view lies.
struct ViewOnScreen {
    POINT anchor{};
    float viewX = 0, viewY = 0;
    POINT toScreen(float x, float y) const {
        return POINT{anchor.x + int(std::lround(x - viewX)),
                     anchor.y - int(std::lround(y - viewY))};
    }
    RECT toScreen(const ImageBox& box) const {
        const POINT a = toScreen(float(box.x), float(box.y + box.ny));
        const POINT b = toScreen(float(box.x + box.nx), float(box.y));
        return RECT{a.x, a.y, b.x, b.y};
    }
};

RECT grown(const RECT& r, int by) {
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

RECT joined(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// An opaque picture of one colour (0xAARRGGBB) written as a PNG.
bool warpWritePicture(const std::string& path, int w, int h, uint32_t argb) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), argb);
    Gdiplus::Bitmap bitmap(w, h, w * 4, PixelFormat32bppARGB,
                           reinterpret_cast<BYTE*>(pixels.data()));
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok)
        return false;
    std::vector<uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (std::u16string(codecs[i].MimeType) == u"image/png") {
            const std::u16string wide = std::filesystem::path(path).u16string();
            return bitmap.Save(wide.c_str(), &codecs[i].Clsid) == Gdiplus::Ok;
        }
    return false;
}

} // namespace

// The running program: a picture opened whose sides are not multiples of
// the layer's 128-pixel pages (400 x 300), shown at actual size; Image >
// Warp Layer puts a grip on each of the picture's four corners, not on the
// corners of the pages that hold it (512 x 384).
TEST(WarpX11Session, TheGripsLieOnThePicturesCornersWhateverItsSize) {
    if (!std::getenv("WARP_SESSION"))
        GTEST_SKIP() << "only as the session of the warp test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qwarpsize"));
    const std::string picture = program.folder() + "/page.png";
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settleWarp();
        ASSERT_TRUE(warpWritePicture(picture, 400, 300, 0xFF203060u));
        RECT frame;
        GetWindowRect(window, &frame);
        TpSketchWindowHooks& hooks = sketchWindowHooks();
        if (hooks.isColorPuckShown && hooks.isColorPuckShown())
            hooks.toggleColorPuck();
        if (hooks.isBrushPuckShown && hooks.isBrushPuckShown())
            hooks.toggleBrushPuck();
        platSetFileDialogRulesText("openfile * " + picture + "\n");
        programX11::pressChord({VK_CONTROL, 'O'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return controller.document() && controller.document()->canvasWidth() == 400; }));
        const POINT centre = programX11::clientCentreOnScreen(window);
        // At actual size the picture lies centred in the window.
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            const programX11::WindowPixels s = programX11::displayedPixelsOf(window);
            return (programX11::pixelAt(s, frame, POINT{centre.x - 195, centre.y - 145}) &
                    0xFFFFFF) == 0x203060u;
        })) << "the picture does not show";
        const programX11::WindowPixels before = warpPictureAway(window, frame);

        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"War&p Layer"));
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return tools.isCurrentTool(TpWarpTool::kId);
        })) << "the menu item makes the warp tool current";
        auto* tool = dynamic_cast<TpWarpTool*>(tools.findTool(TpWarpTool::kId));
        ASSERT_NE(tool, nullptr);
        auto* manip = dynamic_cast<WarpManip*>(tool->manipulator());
        ASSERT_NE(manip, nullptr);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return manip->isEditing(); }));
        const programX11::WindowPixels open = warpPictureAway(window, frame);

        const struct {
            const char* name;
            POINT at;
        } corners[] = {
            {"top left", {centre.x - 200, centre.y - 150}},
            {"top right", {centre.x + 200, centre.y - 150}},
            {"bottom left", {centre.x - 200, centre.y + 150}},
            {"bottom right", {centre.x + 200, centre.y + 150}},
        };
        for (const auto& corner : corners) {
            SCOPED_TRACE(corner.name);
            const RECT box = grown(RECT{corner.at.x, corner.at.y, corner.at.x, corner.at.y}, 6);
            EXPECT_GT(programX11::changedPixels(before, open, frame, box, true), 20)
                << "no grip on the picture's corner";
        }
        // Nothing of the warp lies a little way out of the picture (its
        // buttons stand further out).
        const RECT canvas{centre.x - 200, centre.y - 150, centre.x + 200, centre.y + 150};
        EXPECT_EQ(programX11::changedPixels(before, open, frame, grown(canvas, 40), true) -
                      programX11::changedPixels(before, open, frame, grown(canvas, 8), true),
                  0)
            << "the warp's outline or grips lie outside the picture";
        programX11::keepSnapshotOnFailure(window, program.folder(), "size-open.png");
    }
    program.stop();
}

TEST(WarpX11, TheGripsLieOnThePicturesCornersWhateverItsSize) {
    programX11::expectSessionPasses("WarpX11Session.TheGripsLieOnThePicturesCornersWhateverItsSize",
                                    "WARP_SESSION");
}

// The running program: a dark band painted, the warp tool made current
// puts grips on the corners of the layer's box; an XTest drag on the
// top-right grip changes the window only around the quad, its grips and its
// buttons, and the band shows warped; a click on the apply button takes the
// grips and buttons away, keeps the warped band and gives the canvas back to
// the brush.
TEST(WarpX11Session, DraggingACornerGripChangesOnlyTheWarpAndApplyKeepsIt) {
    if (!std::getenv("WARP_SESSION"))
        GTEST_SKIP() << "only as the session of the warp test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qwarp"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settleWarp));
        ASSERT_NE(controller.document(), nullptr);
        TpSketchWindowHooks& hooks = sketchWindowHooks();
        if (hooks.isColorPuckShown && hooks.isColorPuckShown())
            hooks.toggleColorPuck();
        if (hooks.isBrushPuckShown && hooks.isBrushPuckShown())
            hooks.toggleBrushPuck();
        settleWarp();

        for (int row = centre.y - 30; row <= centre.y + 30; row += 3)
            programX11::dragAlongRow(row, centre.x - 60, centre.x + 60);
        settleWarp();
        ASSERT_GT(opaquePixels(*controller.document()), 3000);

        ViewOnScreen view;
        view.anchor = POINT{centre.x, centre.y + 120};
        platX11FakeMotion(view.anchor.x, view.anchor.y);
        settleWarp();
        float scale = 1;
        ASSERT_TRUE(toolServices().pointerPosition);
        ASSERT_TRUE(toolServices().pointerPosition(view.viewX, view.viewY, scale));

        const programX11::WindowPixels band = warpPictureAway(window, frame);
        // The warp tool (no command of the program's menus chooses it yet).
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        tools.setCurrentTool(TpWarpTool::kId);
        auto* tool = dynamic_cast<TpWarpTool*>(tools.findTool(TpWarpTool::kId));
        ASSERT_NE(tool, nullptr);
        auto* manip = dynamic_cast<WarpManip*>(tool->manipulator());
        ASSERT_NE(manip, nullptr);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return manip->isEditing(); }));
        const programX11::WindowPixels open = warpPictureAway(window, frame);
        const RECT quadBefore = view.toScreen(manip->outline().viewBounds(true));

        float gx = 0, gy = 0;
        manip->grip(3)->position(gx, gy, false);
        const POINT corner = view.toScreen(gx, gy);
        ASSERT_GT(programX11::changedPixels(band, open, frame,
                                            grown(RECT{corner.x, corner.y, corner.x, corner.y}, 6),
                                            true),
                  20)
            << "the grip shows on the band's top-right corner";
        const POINT pulled{corner.x + 40, corner.y - 30};
        warpDragBetween(corner, pulled);
        settleWarp();
        const programX11::WindowPixels dragged = warpPictureAway(window, frame);
        const RECT quadAfter = view.toScreen(manip->outline().viewBounds(true));
        // The quad, its grips (7 + 4 pixels out) and the buttons (60 pixels
        // beside the quad, 16 wide) before and after.
        const RECT warpBox = joined(RECT{quadBefore.left - 90, quadBefore.top - 20,
                                         quadBefore.right + 90, quadBefore.bottom + 20},
                                    RECT{quadAfter.left - 90, quadAfter.top - 20,
                                         quadAfter.right + 90, quadAfter.bottom + 20});
        const RECT lagoon = programX11::lagoonBoxOnScreen();
        EXPECT_EQ(programX11::changedPixels(open, dragged, frame, warpBox, false) -
                      programX11::changedPixels(open, dragged, frame, lagoon, true),
                  0)
            << "only the warp's boxes change";
        const RECT pulledGrip = grown(RECT{pulled.x, pulled.y, pulled.x, pulled.y}, 6);
        EXPECT_GT(programX11::changedPixels(open, dragged, frame, pulledGrip, true), 20)
            << "the grip follows the pen";
        const RECT bandBox{centre.x - 60, centre.y - 30, centre.x + 60, centre.y + 30};
        EXPECT_GT(programX11::changedPixels(open, dragged, frame, bandBox, true), 50)
            << "the preview shows the band warped";
        programX11::keepSnapshotOnFailure(window, program.folder(), "dragged.png");

        // The apply button, 60 pixels right of the quad's bounds.
        manip->grip(6)->position(gx, gy, false);
        const POINT ok = view.toScreen(gx, gy);
        platX11FakeMotion(ok.x, ok.y);
        settleWarp();
        programX11::clickScreenPoint(ok.x, ok.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(0); }));
        EXPECT_FALSE(manip->isEditing());
        const programX11::WindowPixels applied = warpPictureAway(window, frame);
        const RECT okBox = grown(RECT{ok.x, ok.y, ok.x, ok.y}, 10);
        EXPECT_GT(programX11::changedPixels(dragged, applied, frame, okBox, true), 20)
            << "the apply button went with the warp";
        EXPECT_GT(programX11::changedPixels(dragged, applied, frame, pulledGrip, true), 20)
            << "and so did the grips";
        EXPECT_GT(programX11::changedPixels(band, applied, frame, bandBox, true), 50)
            << "the warped band stays";
        programX11::keepSnapshotOnFailure(window, program.folder(), "applied.png");
    }
    program.stop();
}

TEST(WarpX11, DraggingACornerGripChangesOnlyTheWarpAndApplyKeepsIt) {
    programX11::expectSessionPasses(
        "WarpX11Session.DraggingACornerGripChangesOnlyTheWarpAndApplyKeepsIt", "WARP_SESSION");
}

// The running program: a dark band painted, Image > Warp Layer chosen with
// the pointer puts the warp's grips on the band's corners; an XTest drag on
// the top-right grip and a click on the apply button leave the band warped;
// Ctrl+Z brings back the band as it was painted.
TEST(WarpX11Session, TheImageMenuChoosesTheWarpAndUndoRestoresTheLayer) {
    if (!std::getenv("WARP_SESSION"))
        GTEST_SKIP() << "only as the session of the warp test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qwarpmenu"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settleWarp));
        ASSERT_NE(controller.document(), nullptr);
        TpSketchWindowHooks& hooks = sketchWindowHooks();
        if (hooks.isColorPuckShown && hooks.isColorPuckShown())
            hooks.toggleColorPuck();
        if (hooks.isBrushPuckShown && hooks.isBrushPuckShown())
            hooks.toggleBrushPuck();
        settleWarp();

        for (int row = centre.y - 30; row <= centre.y + 30; row += 3)
            programX11::dragAlongRow(row, centre.x - 60, centre.x + 60);
        settleWarp();
        const int painted = opaquePixels(*controller.document());
        ASSERT_GT(painted, 3000);

        ViewOnScreen view;
        view.anchor = POINT{centre.x, centre.y + 120};
        platX11FakeMotion(view.anchor.x, view.anchor.y);
        settleWarp();
        float scale = 1;
        ASSERT_TRUE(toolServices().pointerPosition);
        ASSERT_TRUE(toolServices().pointerPosition(view.viewX, view.viewY, scale));
        const programX11::WindowPixels band = warpPictureAway(window, frame);

        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"War&p Layer"));
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return tools.isCurrentTool(TpWarpTool::kId);
        })) << "the menu item makes the warp tool current";
        auto* tool = dynamic_cast<TpWarpTool*>(tools.findTool(TpWarpTool::kId));
        ASSERT_NE(tool, nullptr);
        auto* manip = dynamic_cast<WarpManip*>(tool->manipulator());
        ASSERT_NE(manip, nullptr);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return manip->isEditing(); }));
        const programX11::WindowPixels open = warpPictureAway(window, frame);
        float gx = 0, gy = 0;
        manip->grip(3)->position(gx, gy, false);
        const POINT corner = view.toScreen(gx, gy);
        const RECT cornerBox = grown(RECT{corner.x, corner.y, corner.x, corner.y}, 6);
        EXPECT_GT(programX11::changedPixels(band, open, frame, cornerBox, true), 20)
            << "the grip shows on the band's top-right corner";
        programX11::keepSnapshotOnFailure(window, program.folder(), "menu-open.png");

        warpDragBetween(corner, POINT{corner.x + 40, corner.y - 30});
        settleWarp();
        manip->grip(6)->position(gx, gy, false);
        const POINT ok = view.toScreen(gx, gy);
        platX11FakeMotion(ok.x, ok.y);
        settleWarp();
        programX11::clickScreenPoint(ok.x, ok.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(0); }));
        settleWarp();
        const programX11::WindowPixels warped = warpPictureAway(window, frame);
        const RECT lagoon = programX11::lagoonBoxOnScreen();
        const RECT canvasBox{centre.x - 200, centre.y - 150, centre.x + 200, centre.y + 150};
        EXPECT_GT(programX11::changedPixels(band, warped, frame, canvasBox, true), 50)
            << "the band shows warped";
        EXPECT_NE(opaquePixels(*controller.document()), painted) << "the layer itself changed";
        programX11::keepSnapshotOnFailure(window, program.folder(), "menu-warped.png");

        programX11::pressChord({VK_CONTROL, 'Z'});
        settleWarp();
        const programX11::WindowPixels undone = warpPictureAway(window, frame);
        // Anywhere in the window but the lagoon, whose redo button wakes.
        EXPECT_EQ(programX11::changedPixels(band, undone, frame, RECT{}, false) -
                      programX11::changedPixels(band, undone, frame, lagoon, true),
                  0)
            << "undo shows the band as painted";
        EXPECT_EQ(opaquePixels(*controller.document()), painted);
        programX11::keepSnapshotOnFailure(window, program.folder(), "menu-undone.png");
    }
    program.stop();
}

TEST(WarpX11, TheImageMenuChoosesTheWarpAndUndoRestoresTheLayer) {
    programX11::expectSessionPasses(
        "WarpX11Session.TheImageMenuChoosesTheWarpAndUndoRestoresTheLayer", "WARP_SESSION");
}

// The running program: with the warp open on a dark band, Space held and a
// drag of 120 pixels to the right on the pan puck's ring moves the canvas;
// once Space is let go the band, its outline, its grips and its buttons show
// 120 pixels further right exactly as they showed before the pan, and the
// warp is still open.
TEST(WarpX11Session, PanningWhileWarpingRedrawsTheOutlineAndGripsWithTheCanvas) {
    if (!std::getenv("WARP_SESSION"))
        GTEST_SKIP() << "only as the session of the warp test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qwarppan"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settleWarp));
        ASSERT_NE(controller.document(), nullptr);
        TpSketchWindowHooks& hooks = sketchWindowHooks();
        if (hooks.isColorPuckShown && hooks.isColorPuckShown())
            hooks.toggleColorPuck();
        if (hooks.isBrushPuckShown && hooks.isBrushPuckShown())
            hooks.toggleBrushPuck();
        settleWarp();

        // A band left of the middle, so that the moved picture stays in the
        // window and clear of the lagoon.
        const int bandX = centre.x - 160;
        for (int row = centre.y - 30; row <= centre.y + 30; row += 3)
            programX11::dragAlongRow(row, bandX - 60, bandX + 60);
        settleWarp();
        ASSERT_GT(opaquePixels(*controller.document()), 3000);

        ViewOnScreen view;
        view.anchor = POINT{centre.x, centre.y + 120};
        platX11FakeMotion(view.anchor.x, view.anchor.y);
        settleWarp();
        float scale = 1;
        ASSERT_TRUE(toolServices().pointerPosition);
        ASSERT_TRUE(toolServices().pointerPosition(view.viewX, view.viewY, scale));

        TpSketchToolManager& tools = TpSketchToolManager::instance();
        tools.setCurrentTool(TpWarpTool::kId);
        auto* tool = dynamic_cast<TpWarpTool*>(tools.findTool(TpWarpTool::kId));
        ASSERT_NE(tool, nullptr);
        auto* manip = dynamic_cast<WarpManip*>(tool->manipulator());
        ASSERT_NE(manip, nullptr);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return manip->isEditing(); }));
        const programX11::WindowPixels open = warpPictureAway(window, frame);
        const RECT quad = view.toScreen(manip->outline().viewBounds(true));
        // The quad with its grips and the buttons 60 pixels beside it.
        const RECT warpBox{quad.left - 90, quad.top - 20, quad.right + 90, quad.bottom + 20};
        float gx = 0, gy = 0;
        manip->grip(3)->position(gx, gy, false);
        const POINT corner = view.toScreen(gx, gy);

        // Space held over an empty part of the canvas lends the pan tool; a
        // drag from its puck's ring moves the canvas.
        const POINT rest{centre.x + 140, centre.y + 60};
        platX11FakeMotion(rest.x, rest.y);
        settleWarp();
        platX11FakeKey(VK_SPACE, true);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isTemporaryTool(5); }));
        settleWarp();
        programX11::dragAlongRow(rest.y, rest.x + 50, rest.x + 170);
        settleWarp();
        platX11FakeKey(VK_SPACE, false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !tools.isTemporaryTool(5); }));
        EXPECT_TRUE(tools.isCurrentTool(TpWarpTool::kId));
        EXPECT_TRUE(manip->isEditing()) << "the pan leaves the warp open";
        const programX11::WindowPixels panned = warpPictureAway(window, frame);

        // The warp's picture, moved as a whole: every pixel of the box
        // shows 120 pixels to the right as it showed before.
        int compared = 0, different = 0;
        for (int y = warpBox.top; y < warpBox.bottom; ++y)
            for (int x = warpBox.left; x < warpBox.right; ++x) {
                const POINT from{x, y}, to{x + 120, y};
                ++compared;
                different += programX11::pixelAt(open, frame, from) !=
                             programX11::pixelAt(panned, frame, to);
            }
        EXPECT_GT(compared, 10000);
        EXPECT_EQ(different, 0) << "the band, outline, grips and buttons moved with the canvas";
        // Where the grip was, the paper shows now.
        const RECT oldGrip = grown(RECT{corner.x, corner.y, corner.x, corner.y}, 6);
        EXPECT_GT(programX11::changedPixels(open, panned, frame, oldGrip, true), 20)
            << "nothing of the grip stays at its old place";
        programX11::keepSnapshotOnFailure(window, program.folder(), "pan-moved.png");
    }
    program.stop();
}

TEST(WarpX11, PanningWhileWarpingRedrawsTheOutlineAndGripsWithTheCanvas) {
    programX11::expectSessionPasses(
        "WarpX11Session.PanningWhileWarpingRedrawsTheOutlineAndGripsWithTheCanvas", "WARP_SESSION");
}
