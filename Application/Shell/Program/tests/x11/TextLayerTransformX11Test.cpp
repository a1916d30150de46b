// A text layer moved with the layer transform tool in the running program:
// Image > "Add Text Layer..." puts "Hello" on the canvas; with V held a
// drag from the puck's outer ring moves the letters with the pen; "Edit
// Text Layer..." still shows the text afterwards; Ctrl+Z puts the letters
// back where they were.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace texttransformx11 {

constexpr int kTextEdit = 1018;

std::u16string editTextOf(HWND edit) {
    WCHAR text[64] = {};
    GetWindowTextW(edit, text, 64);
    return text;
}

struct TextInkBox {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The pixels dark in `after` that were light in `before`, with their box
// in screen coordinates (the pictures laid over `frame`, the window's
// rectangle on the screen). The corner lagoon is left out: its buttons
// follow the tool and the undo state, and are no letters.
TextInkBox newTextInk(const programX11::WindowPixels& before, const programX11::WindowPixels& after,
                      const RECT& frame) {
    TextInkBox box;
    const int w = std::min(before.width, after.width);
    const int h = std::min(before.height, after.height);
    const RECT lagoon = programX11::lagoonBoxOnScreen();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!programX11::insideBox(lagoon, int(frame.left) + x, int(frame.top) + y) &&
                programX11::brightnessOf(after.at(x, y)) < 200 &&
                programX11::brightnessOf(before.at(x, y)) > 600) {
                ++box.count;
                box.left = std::min(box.left, int(frame.left) + x);
                box.top = std::min(box.top, int(frame.top) + y);
                box.right = std::max(box.right, int(frame.left) + x);
                box.bottom = std::max(box.bottom, int(frame.top) + y);
            }
    return box;
}

bool helloTyped = false;
std::u16string reopenedHello;

void typeHelloAndOk(HWND dialog) {
    HWND edit = GetDlgItem(dialog, kTextEdit);
    programX11::clickItemCentre(edit);
    programX11::pumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
    programX11::pressChord({VK_SHIFT, 'H'});
    for (UINT key : {UINT('E'), UINT('L'), UINT('L'), UINT('O')})
        programX11::tapKey(key);
    helloTyped = programX11::pumpDialogUntil(dialog, [&] { return editTextOf(edit) == u"Hello"; });
    programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
    platSyncDisplay();
}

void readTextAndCancel(HWND dialog) {
    reopenedHello = editTextOf(GetDlgItem(dialog, kTextEdit));
    programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
    platSyncDisplay();
}

bool textIsAt(float x, float y) {
    const LayerTextObj* text = thePaintManager().getLayerTextObj(PaintManager::kCurrent);
    return text && text->positionX == x && text->positionY == y;
}

} // namespace texttransformx11

using namespace texttransformx11;

TEST(TextLayerTransformX11Session, HoldingVMovesTheTextAndUndoPutsItBack) {
    if (!std::getenv("TEXT_TRANSFORM_SESSION"))
        GTEST_SKIP() << "only as the session of the text layer transform test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qtextmove"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {}));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(
            programX11::openNewPictureAtRest(program, &window, &centre, nullptr));
        ASSERT_NE(controller.document(), nullptr);
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_TRUE(tools.isCurrentTool(0));
        PaintManager& paint = thePaintManager();
        const int32_t layers0 = paint.getLayerCount(PaintManager::kCurrent);

        // Every picture is taken with the brush current and the pointer
        // parked below the middle, clear of the letters.
        const POINT parked{centre.x, centre.y + 170};
        auto pictureWithPointerParked = [&] {
            platX11FakeMotion(parked.x, parked.y);
            programX11::settleProgram(8);
            return programX11::displayedPixelsOf(window);
        };
        const programX11::WindowPixels blank = pictureWithPointerParked();
        RECT frame{};
        GetWindowRect(window, &frame);

        helloTyped = false;
        platSetDialogIdleHook([](HWND dialog, uint32_t) { typeHelloAndOk(dialog); });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Add &Text Layer..."));
        programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == layers0 + 1; }, 10.0);
        platSetDialogIdleHook(nullptr);
        ASSERT_TRUE(helloTyped);
        ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), layers0 + 1);
        const LayerTextObj* added = paint.getLayerTextObj(PaintManager::kCurrent);
        ASSERT_NE(added, nullptr);
        const float textX = added->positionX, textY = added->positionY;

        // A new text layer comes with the transform tool; its close button,
        // 45 pixels right of and above the puck's centre, gives the canvas
        // back to the brush.
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(4); }));
        auto* transform = dynamic_cast<TpTransformLayerTool*>(tools.findTool(4));
        ASSERT_NE(transform, nullptr);
        platX11FakeMotion(parked.x, parked.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return transform->puck() && transform->puck()->isShown(); }));
        const TpPuck& puck = *transform->puck();
        const int closeX = parked.x + (puck.centreX() - puck.penX()) + 45;
        const int closeY = parked.y - (puck.centreY() - puck.penY()) - 45;
        platX11FakeMotion(closeX, closeY);
        programX11::settleProgram(8);
        programX11::clickScreenPoint(closeX, closeY);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(0); }));

        const programX11::WindowPixels shown = pictureWithPointerParked();
        const TextInkBox ink = newTextInk(blank, shown, frame);
        ASSERT_GT(ink.count, 100) << "the letters show";
        programX11::keepSnapshotOnFailure(window, program.folder(), "text.png");

        // V held over the letters lends the tool; a drag from the puck's
        // outer ring, 120 pixels to the right, takes the letters along.
        const int row = (ink.top + ink.bottom) / 2;
        const int from = (ink.left + ink.right) / 2;
        platX11FakeMotion(from, row);
        programX11::settleProgram(8);
        platX11FakeKey('V', true);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isTemporaryTool(4); }));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return transform->puck() && transform->puck()->isShown(); }));
        // The puck keeps the distance from the pen it had when it last
        // hid: its outer ring lies 55 pixels right of its centre, wherever
        // that is now.
        const TpPuck& lent = *transform->puck();
        const int ringX = from + (lent.centreX() - lent.penX()) + 55;
        const int ringY = row - (lent.centreY() - lent.penY());
        platX11FakeMotion(ringX, ringY);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return lent.region() == 3; }));
        programX11::dragAlongRow(ringY, ringX, ringX + 120);
        programX11::settleProgramUntil([&] { return !textIsAt(textX, textY); });
        platX11FakeKey('V', false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(0); }));

        const programX11::WindowPixels moved = pictureWithPointerParked();
        const TextInkBox movedInk = newTextInk(blank, moved, frame);
        EXPECT_NEAR(movedInk.left, ink.left + 120, 3) << "the letters moved with the pen";
        EXPECT_NEAR(movedInk.right, ink.right + 120, 3);
        EXPECT_NEAR(movedInk.top, ink.top, 3);
        EXPECT_NEAR(movedInk.bottom, ink.bottom, 3);
        EXPECT_NEAR(movedInk.count, ink.count, ink.count / 10) << "the same letters, not a cut";
        EXPECT_EQ(paint.getLayerCount(PaintManager::kCurrent), layers0 + 1);
        EXPECT_TRUE(paint.isTextLayer(paint.getCurrentLayerIndex(PaintManager::kCurrent),
                                      PaintManager::kCurrent))
            << "still a text layer";
        programX11::keepSnapshotOnFailure(window, program.folder(), "moved.png");

        // The moved layer's text can still be edited: the dialog shows it.
        reopenedHello.clear();
        platSetDialogIdleHook([](HWND dialog, uint32_t) { readTextAndCancel(dialog); });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"&Edit Text Layer..."));
        programX11::settleProgramUntil([&] { return !reopenedHello.empty(); }, 10.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_EQ(reopenedHello, u"Hello");

        // One Ctrl+Z: the letters are back where they were.
        programX11::pressChord({VK_CONTROL, 'Z'});
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return textIsAt(textX, textY); }));
        const programX11::WindowPixels undone = pictureWithPointerParked();
        const TextInkBox undoneInk = newTextInk(blank, undone, frame);
        EXPECT_EQ(undoneInk.left, ink.left) << "the letters are back";
        EXPECT_EQ(undoneInk.right, ink.right);
        EXPECT_EQ(undoneInk.top, ink.top);
        EXPECT_EQ(undoneInk.bottom, ink.bottom);
        EXPECT_NEAR(undoneInk.count, ink.count, ink.count / 20);
        EXPECT_EQ(paint.getLayerCount(PaintManager::kCurrent), layers0 + 1);
        programX11::keepSnapshotOnFailure(window, program.folder(), "undone.png");
    }
    program.stop();
}

TEST(TextLayerTransformX11, HoldingVMovesTheTextAndUndoPutsItBack) {
    programX11::expectSessionPasses(
        "TextLayerTransformX11Session.HoldingVMovesTheTextAndUndoPutsItBack",
        "TEXT_TRANSFORM_SESSION");
}
