#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolCommands.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void settlePicks() {
    programX11::settleProgram(10);
}

int pickAndFillRedOf(uint32_t p) {
    return int((p >> 16) & 0xFF);
}
int pickAndFillGreenOf(uint32_t p) {
    return int((p >> 8) & 0xFF);
}
int pickAndFillBlueOf(uint32_t p) {
    return int(p & 0xFF);
}
// Red, or the pencil's lighter red over white.
bool pickAndFillIsRed(uint32_t p) {
    return pickAndFillRedOf(p) > 170 && pickAndFillRedOf(p) - pickAndFillGreenOf(p) > 40 &&
           pickAndFillRedOf(p) - pickAndFillBlueOf(p) > 40;
}
bool isLight(uint32_t p) {
    return pickAndFillRedOf(p) > 200 && pickAndFillGreenOf(p) > 200 && pickAndFillBlueOf(p) > 200;
}

// The reddest pixel of the window row between two window columns.
int reddestColumn(const programX11::WindowPixels& shot, int y, int fromX, int toX) {
    int best = -1, bestScore = -1000;
    for (int x = fromX; x <= toX; ++x) {
        const uint32_t p = shot.at(x, y);
        const int score = pickAndFillRedOf(p) - pickAndFillGreenOf(p) - pickAndFillBlueOf(p);
        if (score > bestScore) {
            bestScore = score;
            best = x;
        }
    }
    return best;
}

// How many pixels of the window row between two columns are red.
int redPixelsAlong(const programX11::WindowPixels& shot, int y, int fromX, int toX) {
    int red = 0;
    for (int x = fromX; x <= toX; ++x)
        red += pickAndFillIsRed(shot.at(x, y));
    return red;
}

// Opens the "Tools" menu of the window's bar with the mouse and clicks the
// item of the command.
void pickAndFillChooseToolsItem(HWND window, UINT command, const char16_t* expectedLabel) {
    HMENU bar = GetMenu(window);
    int toolsIndex = -1;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char16_t title[32] = {};
        GetMenuStringW(bar, UINT(i), title, 32, MF_BYPOSITION);
        if (std::u16string(title) == u"&Tools")
            toolsIndex = i;
    }
    ASSERT_GE(toolsIndex, 0);
    RECT title;
    ASSERT_TRUE(GetMenuItemRect(window, bar, UINT(toolsIndex), &title));
    programX11::clickCentreOf(title);
    settlePicks();
    HMENU tools = GetSubMenu(bar, toolsIndex);
    int item = -1;
    for (int i = 0; i < GetMenuItemCount(tools); ++i)
        if (GetMenuItemID(tools, i) == command)
            item = i;
    ASSERT_GE(item, 0);
    char16_t label[64] = {};
    GetMenuStringW(tools, UINT(item), label, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(label), expectedLabel);
    RECT r;
    ASSERT_TRUE(GetMenuItemRect(window, tools, UINT(item), &r));
    programX11::clickCentreOf(r);
    settlePicks();
}

bool pickAndFillIsBlue(uint32_t p) {
    return pickAndFillBlueOf(p) > 170 && pickAndFillBlueOf(p) - pickAndFillRedOf(p) > 40 &&
           pickAndFillBlueOf(p) - pickAndFillGreenOf(p) > 40;
}

// The Canvas Size dialog's run: the width typed into its field, then OK.
struct CanvasSizeRun {
    std::string width;
    bool opened = false;
    bool typed = false;
};
CanvasSizeRun gCanvasSize;

void answerCanvasSize(HWND dialog, uint32_t) {
    if (gCanvasSize.opened)
        return;
    gCanvasSize.opened = true;
    gCanvasSize.typed = programX11::retypeDialogField(dialog, 1003, gCanvasSize.width);
    programX11::clickItemCentre(GetDlgItem(dialog, gCanvasSize.typed ? IDOK : IDCANCEL));
    if (!programX11::pumpDialogUntil(
            dialog, [&] { return platDialogEnded(dialog); }, 20.0))
        EndDialog(dialog, IDCANCEL);
}

} // namespace

// The running program, in a process of its own: a red area is painted,
// then with black current Alt is held and the area clicked: the eye dropper
// picks red, and after Alt goes up the brush draws a red stroke. Then
// "Tools" > "Flood Fill" and a click on the empty canvas fill it red.
TEST(PickAndFillX11Session, AltPicksAColourAndTheFillPaintsWithIt) {
    if (!std::getenv("PICK_AND_FILL_SESSION"))
        GTEST_SKIP() << "only as the session of the pick and fill test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpick"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settlePicks));
        ASSERT_NE(controller.document(), nullptr);
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_TRUE(tools.isCurrentTool(0));

        // A red area (three strokes side by side), then black again.
        setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
        const int areaRow = centre.y - 60;
        for (int dy = -2; dy <= 2; dy += 2) {
            programX11::dragAlongRow(areaRow + dy, centre.x - 100, centre.x + 100);
            settlePicks();
        }
        setCurrentPaintColor(ktColor(0.0f, 0.0f, 0.0f, 1.0f));
        platX11FakeMotion(centre.x, centre.y + 150);
        settlePicks();
        const programX11::WindowPixels painted = programX11::displayedPixelsOf(window);
        ASSERT_GT(painted.width, 0);
        const int areaY = areaRow - frame.top;
        const int pickX =
            reddestColumn(painted, areaY, centre.x - 60 - frame.left, centre.x + 60 - frame.left);
        programX11::keepSnapshotOnFailure(window, folder, "painted.png");
        ASSERT_TRUE(pickAndFillIsRed(painted.at(pickX, areaY)))
            << "the red area shows; the reddest is " << std::hex << painted.at(pickX, areaY);

        // Alt held over the canvas lends the eye dropper; a click picks.
        platX11FakeKey(VK_MENU, true);
        settlePicks();
        EXPECT_TRUE(tools.isTemporaryTool(9));
        programX11::clickScreenPoint(pickX + frame.left, areaRow);
        settlePicks();
        platX11FakeKey(VK_MENU, false);
        settlePicks();
        EXPECT_TRUE(tools.isCurrentTool(0));
        EXPECT_EQ(tools.temporaryTool(), nullptr);

        // The brush draws with the picked colour.
        const int strokeRow = centre.y + 10;
        const int strokeY = strokeRow - frame.top;
        const int fromX = centre.x - 100 - frame.left, toX = centre.x + 100 - frame.left;
        EXPECT_EQ(redPixelsAlong(painted, strokeY, fromX, toX), 0);
        programX11::dragAlongRow(strokeRow, centre.x - 120, centre.x + 120);
        platX11FakeMotion(centre.x, centre.y + 150);
        settlePicks();
        const programX11::WindowPixels stroked = programX11::displayedPixelsOf(window);
        EXPECT_GT(redPixelsAlong(stroked, strokeY, fromX, toX), 150)
            << "the stroke after the pick is red";
        programX11::keepSnapshotOnFailure(window, folder, "picked.png");

        // Tools > Flood Fill, then a tap on the empty canvas below.
        ASSERT_NO_FATAL_FAILURE(
            pickAndFillChooseToolsItem(window, UINT(TpToolCommand::kFloodFill), u"Flood Fill"));
        EXPECT_TRUE(tools.isCurrentTool(6));
        const int emptyRow = centre.y + 80;
        const int emptyY = emptyRow - frame.top;
        const int probeX = centre.x + 40 - frame.left;
        EXPECT_TRUE(isLight(stroked.at(probeX, emptyY))) << "the canvas there is empty";
        programX11::clickScreenPoint(centre.x, emptyRow);
        platX11FakeMotion(centre.x, centre.y + 150);
        settlePicks();
        const programX11::WindowPixels filled = programX11::displayedPixelsOf(window);
        EXPECT_TRUE(pickAndFillIsRed(filled.at(probeX, emptyY))) << "the fill reached the probe";
        EXPECT_TRUE(
            pickAndFillIsRed(filled.at(centre.x - 80 - frame.left, centre.y + 40 - frame.top)));
        programX11::keepSnapshotOnFailure(window, folder, "filled.png");
    }
    program.stop();
}

TEST(PickAndFillX11, AltPicksAColourAndTheFillPaintsWithIt) {
    programX11::expectSessionPasses("PickAndFillX11Session.AltPicksAColourAndTheFillPaintsWithIt",
                                    "PICK_AND_FILL_SESSION");
}

// The running program: "Tools" > "Flood Fill" and a tap on the new picture's
// empty layer fill it red; blue filled over it runs to the canvas edges.
// "Image" > "Canvas Size" then widens the canvas, and the part it gains holds
// only the paper: the fill left nothing past the old edge to show there.
TEST(PickAndFillX11Session, AFillToTheEdgeLeavesNothingForALargerCanvasToShow) {
    if (!std::getenv("FILL_TO_THE_EDGE_SESSION"))
        GTEST_SKIP() << "only as the session of the fill to the edge test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qedgefill"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settlePicks));
        ASSERT_NE(controller.document(), nullptr);
        ASSERT_NO_FATAL_FAILURE(
            pickAndFillChooseToolsItem(window, UINT(TpToolCommand::kFloodFill), u"Flood Fill"));
        ASSERT_TRUE(TpSketchToolManager::instance().isCurrentTool(6));
        const int probeX = centre.x + 40 - frame.left, probeY = centre.y + 30 - frame.top;
        setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
        programX11::clickScreenPoint(centre.x, centre.y);
        platX11FakeMotion(centre.x, centre.y + 150);
        settlePicks();
        const programX11::WindowPixels filled = programX11::displayedPixelsOf(window);
        EXPECT_TRUE(pickAndFillIsRed(filled.at(probeX, probeY)))
            << "the first fill reached the probe: " << std::hex << filled.at(probeX, probeY);

        // Blue over the red that covers the canvas to its edges, then
        // "Image" > "Canvas Size" wider: the columns the canvas gains show
        // the paper alone, no trace of the fill's edge.
        setCurrentPaintColor(ktColor(0.0f, 0.0f, 1.0f, 1.0f));
        programX11::clickScreenPoint(centre.x, centre.y);
        platX11FakeMotion(centre.x, centre.y + 150);
        settlePicks();
        const programX11::WindowPixels refilled = programX11::displayedPixelsOf(window);
        EXPECT_TRUE(pickAndFillIsBlue(refilled.at(probeX, probeY)))
            << "the second fill reached the probe: " << std::hex << refilled.at(probeX, probeY);
        programX11::keepSnapshotOnFailure(window, folder, "refilled.png");
        TpSketchDocument* document = controller.document();
        const int32_t oldWidth = document->canvasWidth(), oldHeight = document->canvasHeight();
        gCanvasSize = CanvasSizeRun();
        gCanvasSize.width = std::to_string(oldWidth + 121);
        platSetDialogIdleHook(answerCanvasSize);
        const bool chosen =
            programX11::chooseMenuItemById(window, u"&Image", UINT(TpSketchMenuIds::kCanvasSize));
        const bool resized = chosen && programX11::settleProgramUntil(
                                           [&] {
                                               return gCanvasSize.opened &&
                                                      platModalDialogDepth() == 0 &&
                                                      document->canvasWidth() == oldWidth + 121;
                                           },
                                           60.0);
        platSetDialogIdleHook(nullptr);
        ASSERT_TRUE(chosen) << "Canvas Size is in the Image menu";
        ASSERT_TRUE(gCanvasSize.typed) << "the width field took " << gCanvasSize.width;
        ASSERT_TRUE(resized) << "the canvas grew";
        settlePicks();
        ImageBox box(0, 0, 0, 0, 0, 1);
        thePaintManager().getCanvasBounds(&box.x, &box.y, &box.nx, &box.ny, PaintManager::kCurrent);
        ASSERT_EQ(box.ny, oldHeight);
        std::vector<uint8_t> picture;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(documentPixels(*document, picture, w, h));
        ASSERT_EQ(w, oldWidth + 121);
        // Every pixel of the gained columns is the paper of the farthest one.
        const int32_t paperColumn = box.x < 0 ? 0 : w - 1;
        const uint8_t* paper = &picture[size_t(paperColumn) * 4];
        int32_t marked = 0, gained = 0;
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const int32_t stackX = box.x + x;
                if (stackX >= 0 && stackX < oldWidth)
                    continue;
                ++gained;
                const uint8_t* p = &picture[(size_t(y) * size_t(w) + size_t(x)) * 4];
                if (!std::equal(p, p + 4, paper) && ++marked == 1)
                    ADD_FAILURE() << "the gained canvas at (" << stackX << ", " << y << ") shows "
                                  << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " "
                                  << int(p[3]) << " over the paper's " << int(paper[0]) << " "
                                  << int(paper[1]) << " " << int(paper[2]) << " " << int(paper[3]);
            }
        }
        EXPECT_GE(gained, 121 * h);
        EXPECT_EQ(marked, 0);
        programX11::keepSnapshotOnFailure(window, folder, "grown.png");
    }
    program.stop();
}

TEST(PickAndFillX11, AFillToTheEdgeLeavesNothingForALargerCanvasToShow) {
    programX11::expectSessionPasses(
        "PickAndFillX11Session.AFillToTheEdgeLeavesNothingForALargerCanvasToShow",
        "FILL_TO_THE_EDGE_SESSION");
}
