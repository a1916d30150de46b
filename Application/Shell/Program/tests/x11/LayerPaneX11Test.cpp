// The layer pane over the running program on a real X server: shown at
// start-up because "Layers Editor Visible" is set, beside the main window's
// right edge, as high as the rows of a three-layer document, its title,
// footer, rows and tools drawn from the program's own art; a real click on
// a row's eye hides that layer (the stroke on it leaves the canvas) and
// Ctrl+Z shows it again, the eye following each time.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerBlendControl.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneTitleLayout.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpToolCommands.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIResizeBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void layerPaneSettle() {
    programX11::settleProgram(10);
}

// The program started with the layer pane beside its window, the pointer
// resting on the canvas below and left of the window's centre (away from the
// pane) and a new picture opened. Use under ASSERT_NO_FATAL_FAILURE.
void openNewPictureWithThePane(programX11::ProgramSession& program, HWND* window, POINT* centre) {
    ASSERT_NO_FATAL_FAILURE(programX11::launchWithTheLayerPane(program));
    ASSERT_NO_FATAL_FAILURE(program.findMainWindow(window));
    layerPaneSettle();
    *centre = programX11::clientCentreOnScreen(*window);
    platX11FakeMotion(centre->x - 150, centre->y + 120);
    programX11::pressChord({VK_CONTROL, 'N'});
    layerPaneSettle();
}

RECT layerPaneScreenRect(TpLayerPane* pane) {
    RECT r{};
    if (auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()))
        GetWindowRect(native->hwnd(), &r);
    return r;
}

/// The item's rectangle in the pane, from the pane's top left (screen rows
/// grow downward, the toolkit's upward).
RECT itemRectFromTop(TpLayerPane* pane, ktUI::WindowLayoutItem* item) {
    ktUI::Rectangle r;
    EXPECT_TRUE(findItemRect(pane, item, r));
    ktUI::Rectangle frame;
    pane->frame(frame);
    const int top = int(frame.height() - (r.y() + r.height()));
    return RECT{int(r.x()), top, int(r.x() + r.width()), top + int(r.height())};
}

/// How many pixels of the named picture, where it is opaque, differ from
/// what the screen shows over the item's rectangle (the picture's lower
/// left at the item's lower left, as the pane draws it).
int opaqueMismatches(const programX11::WindowPixels& shown, const RECT& at, const char16_t* name) {
    ilImageRef art = ktResourceManager::instance()->loadImage(name);
    EXPECT_TRUE(art.get() != nullptr) << "the pack has the picture";
    if (!art)
        return -1;
    const int w = int(art->getWidth()), h = int(art->getHeight());
    std::vector<uint32_t> canvas(size_t(w) * size_t(h), 0);
    kt::RefPtr<ktUI::Image> target = ktUI::imageFromPixels(w, h, canvas.data());
    kt::RefPtr<ktUI::Image> picture(new ktUI::Image(art.get(), 1.0f));
    (void)ktUI::drawImageAt(target.get(), picture.get(), 0, 0);
    int bad = 0, opaque = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Picture rows count from the bottom.
            const uint32_t want = canvas[size_t(h - 1 - y) * size_t(w) + size_t(x)];
            if ((want >> 24) != 0xFF)
                continue;
            ++opaque;
            const int sx = at.left + x, sy = at.bottom - h + y;
            // The frame's outline and round corners lie over the edges.
            if (sx < 6 || sy < 6 || sx >= shown.width - 6 || sy >= shown.height - 6)
                continue;
            if (shown.at(sx, sy) != (want & 0xFFFFFFu))
                ++bad;
        }
    }
    EXPECT_GT(opaque, 0) << "the picture has opaque pixels to compare";
    return bad;
}

} // namespace

TEST(LayerPaneX11Session, ThePaneShowsTheRowsAndItsEyeHidesTheLayer) {
    if (!std::getenv("LAYER_PANE_SESSION"))
        GTEST_SKIP() << "only as the session of the layer pane test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qlayerpane"));
    const std::string& folder = program.folder();
    {
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(openNewPictureWithThePane(program, &window, &centre));
        TpWinSketchWindowController& controller = program.controller();
        ASSERT_NE(controller.document(), nullptr);
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr) << "shown at start-up";
        ASSERT_TRUE(layers->isVisible());

        // A three-layer document: two layers added through the pane's
        // controller, the top one current.
        PaintManager& paint = thePaintManager();
        while (paint.getLayerCount(PaintManager::kCurrent) < 3)
            layers->addLayer();
        layerPaneSettle();
        ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 3);
        TpLayerPane* pane = layers->pane();

        // Opened beside the main window's right edge, centred on it for the
        // one layer of the new document (66 + 99 high), then grown downward
        // by a row for each layer: 169 x 299, its top where it opened.
        RECT frame{};
        GetWindowRect(window, &frame);
        const RECT placed = layerPaneScreenRect(pane);
        EXPECT_EQ(placed.right - placed.left, 169);
        EXPECT_EQ(placed.bottom - placed.top, 3 * 67 - 1 + 99);
        EXPECT_EQ(placed.right, frame.right - 10);
        EXPECT_NEAR(placed.top, (frame.top + frame.bottom) / 2.0 - (66 + 99) / 2.0, 1.0);


        // A stroke on the top layer, away from the pane. The pointer rests
        // beside the stroke for both pictures: the brush's hover mark under
        // it is no change away from the stroke.
        const int row = centre.y - 40;
        const int fromX = centre.x - 260, toX = centre.x - 60;
        platX11FakeMotion(centre.x - 150, row + 25);
        layerPaneSettle();
        const programX11::WindowPixels blank = programX11::storedPixelsOf(window);
        programX11::dragAlongRow(row, fromX, toX);
        layerPaneSettle();
        platX11FakeMotion(centre.x - 150, row + 25);
        layerPaneSettle();
        const programX11::WindowPixels stroked = programX11::storedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(blank, stroked, frame, row, fromX, toX);

        // What the pane shows: every part where its art is opaque.
        TpLayersLayout* list = pane->layerList();
        TpLayerLayout* top = list->rowFor(3);
        ASSERT_NE(top, nullptr);
        TpLayerPaneFooterLayout* footer = pane->footer();
        struct Part {
            ktUI::WindowLayoutItem* item;
            const char16_t* art;
        } parts[] = {
            {footer->addLayerButton(), u"layer_control_addbutton.png"},
            {footer->textButton(), u"layer_control_textbutton.png"},
            {footer->importButton(), u"layer_control_importbutton.png"},
            {footer->clearButton(), u"layer_control_clearbutton.png"},
            {footer->blendControl()->previousButton(), u"layer_blending_previous.png"},
            {footer->blendControl()->nextButton(), u"layer_blending_next.png"},
            {list->rowFor(1)->eye(), u"LayerEye.png"},
            {list->rowFor(2)->eye(), u"LayerEye.png"},
            {top->eye(), u"LayerEye.png"},
            {list->rowFor(1)->colorLabel(), u"layer_mm_label_nocolor.png"},
            // At opacity 1 the fill covers the whole track, the mark on top.
            {top->opacityMark(), u"PosBlue.png"},
            {top->lock(), u"LayerUnlockTrans.png"},
            {top->moveHandle(), u"LayerMove.png"},
            {pane->resizeBar(), u"layer_bottom_resize_bar.png"},
        };
        const programX11::WindowPixels shown = programX11::screenPixelsOver(placed);
        ASSERT_EQ(shown.width, 169);
        for (const Part& part : parts) {
            SCOPED_TRACE(std::string(ktString::IString(part.art).asUTF8()));
            EXPECT_EQ(opaqueMismatches(shown, itemRectFromTop(pane, part.item), part.art), 0);
        }
        // The title: its middle slice tiled across, away from the close
        // button and the round corners.
        const RECT title = itemRectFromTop(pane, pane->title());
        EXPECT_EQ(title.top, 0);
        for (int x = 10; x < 140; x += 13)
            EXPECT_EQ(shown.at(x, 9), 0x5B6F86u) << x;
        const RECT fill = itemRectFromTop(pane, top->opacityFill());
        EXPECT_EQ(fill.bottom - fill.top, 64);
        for (int y = fill.top + 8; y < fill.bottom; y += 9)
            EXPECT_EQ(shown.at(fill.left + 7, y), 0x8FB4D8u) << y;
        // The top row is current: its picture has the blue border.
        const RECT topRow = itemRectFromTop(pane, top);
        EXPECT_EQ(shown.at(topRow.left + 60, topRow.top), 0x76A6CAu);
        programX11::keepSnapshotOnFailure(window, folder, "pane-main.png");

        // A real click on the top row's eye hides the layer: the stroke goes.
        const RECT eye = itemRectFromTop(pane, top->eye());
        programX11::clickScreenPoint(placed.left + (eye.left + eye.right) / 2,
                                     placed.top + (eye.top + eye.bottom) / 2);
        platX11FakeMotion(centre.x - 150, centre.y + 120);
        layerPaneSettle();
        EXPECT_FALSE(paint.isLayerVisible(3, PaintManager::kCurrent));
        const programX11::WindowPixels hidden = programX11::storedPixelsOf(window);
        const RECT strokeBox{fromX + 10, row - 3, toX - 10, row + 3};
        EXPECT_GT(programX11::changedPixels(stroked, hidden, frame, strokeBox, true), 50)
            << "the stroke left the canvas";
        EXPECT_EQ(programX11::changedPixels(blank, hidden, frame, strokeBox, true), 0)
            << "as before it was drawn";
        const programX11::WindowPixels closedEye = programX11::screenPixelsOver(placed);
        EXPECT_EQ(opaqueMismatches(closedEye, eye, u"LayerEyeClose.png"), 0);

        // Ctrl+Z shows it again and the eye follows.
        programX11::pressChord({VK_CONTROL, 'Z'});
        programX11::settleProgramUntil(
            [&] { return paint.isLayerVisible(3, PaintManager::kCurrent); }, 5.0);
        layerPaneSettle();
        EXPECT_TRUE(paint.isLayerVisible(3, PaintManager::kCurrent));
        const programX11::WindowPixels back = programX11::storedPixelsOf(window);
        EXPECT_EQ(programX11::changedPixels(stroked, back, frame, strokeBox, true), 0);
        const programX11::WindowPixels openEye = programX11::screenPixelsOver(placed);
        EXPECT_EQ(opaqueMismatches(openEye, eye, u"LayerEye.png"), 0);
        programX11::keepSnapshotOnFailure(window, folder, "pane-after.png");
    }
    program.stop();
}

TEST(LayerPaneX11, ThePaneShowsTheRowsAndItsEyeHidesTheLayer) {
    programX11::expectSessionPasses("LayerPaneX11Session.ThePaneShowsTheRowsAndItsEyeHidesTheLayer",
                                    "LAYER_PANE_SESSION");
}

namespace {

/// The screen's picture of the part of the row that the list shows, as
/// screen pixels of the pane picture, with that part's rectangle.
struct RowBand {
    RECT row{};  ///< the whole row, from the pane's top left
    RECT band{}; ///< the part of it inside the list
};

RowBand rowBandOf(TpLayerPane* pane, int32_t position) {
    RowBand b;
    TpLayerLayout* row = pane->layerList()->rowFor(position);
    EXPECT_NE(row, nullptr) << position;
    if (!row)
        return b;
    b.row = itemRectFromTop(pane, row);
    const RECT list = itemRectFromTop(pane, pane->layerList());
    b.band = RECT{std::max(b.row.left, list.left), std::max(b.row.top, list.top),
                  std::min(b.row.right, list.right), std::min(b.row.bottom, list.bottom)};
    return b;
}

/// How many pixels of the band in picture `a` differ from the same row's
/// pixels in picture `b`, where the row is at `whole` (matched by their
/// place within the row).
int bandMismatches(const programX11::WindowPixels& a, const RowBand& part,
                   const programX11::WindowPixels& b, const RECT& whole) {
    int bad = 0;
    for (int y = part.band.top; y < part.band.bottom; ++y)
        for (int x = part.band.left; x < part.band.right; ++x) {
            const int wy = whole.top + (y - part.row.top), wx = whole.left + (x - part.row.left);
            bad += a.at(x, y) != b.at(wx, wy);
        }
    return bad;
}

int listWindowY(TpLayerPane* pane) {
    ktUI::Rectangle shown;
    pane->layerList()->visibleRect(shown);
    return int(shown.y());
}

} // namespace

// Rows that the list shows only in part, after the pane was made a little
// taller than its whole rows and after the wheel scrolled it: the part
// shown is exactly that part of the row as it looks when wholly shown
// (name, thumbnail, eye and all), at the bottom and at the top of the list.
TEST(LayerPaneX11Session, RowsPartlyInsideTheListAreDrawnClipped) {
    if (!std::getenv("LAYER_PANE_PARTIAL_SESSION"))
        GTEST_SKIP() << "only as the session of the partial rows test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qlayerpart"));
    {
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(openNewPictureWithThePane(program, &window, &centre));
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        PaintManager& paint = thePaintManager();
        while (paint.getLayerCount(PaintManager::kCurrent) < 9)
            layers->addLayer();
        layerPaneSettle();
        TpLayerPane* pane = layers->pane();
        RECT placed = layerPaneScreenRect(pane);
        const int heightBefore = placed.bottom - placed.top;

        // The resize bar dragged up 30 pixels and let go at once, as a
        // quick hand does: the pane ends where the pointer let go, five
        // whole rows and the top of a sixth.
        const RECT bar = itemRectFromTop(pane, pane->resizeBar());
        const POINT grip{placed.left + (bar.left + bar.right) / 2,
                         placed.top + (bar.top + bar.bottom) / 2};
        platX11FakeMotion(grip.x, grip.y);
        layerPaneSettle();
        programX11::pressAt(grip);
        layerPaneSettle();
        programX11::moveTo(grip, POINT{grip.x, grip.y - 30});
        platX11FakeButton(1, false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            const RECT r = layerPaneScreenRect(pane);
            return r.bottom - r.top != heightBefore;
        })) << heightBefore
            << " grip " << grip.x << "," << grip.y << " pane " << placed.left << "," << placed.top;
        EXPECT_EQ(layerPaneScreenRect(pane).bottom - layerPaneScreenRect(pane).top,
                  heightBefore - 30);
        // The pointer rests on the pane's title, over no row.
        const RECT title = itemRectFromTop(pane, pane->title());
        placed = layerPaneScreenRect(pane);
        platX11FakeMotion(placed.left + 40, placed.top + (title.top + title.bottom) / 2);
        layerPaneSettle();
        const RowBand bottomPart = rowBandOf(pane, 4);
        ASSERT_GT(bottomPart.band.bottom - bottomPart.band.top, 10);
        ASSERT_LT(bottomPart.band.bottom - bottomPart.band.top,
                  bottomPart.row.bottom - bottomPart.row.top);
        const programX11::WindowPixels resized = programX11::screenPixelsOver(placed);

        // One notch of the wheel toward the bottom of the stack: row 4 is
        // wholly shown, row 6 still is.
        const int y0 = listWindowY(pane);
        platX11FakeWheel(-1);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return listWindowY(pane) < y0; }));
        layerPaneSettle();
        const RECT row4 = rowBandOf(pane, 4).row;
        const RowBand row6Whole = rowBandOf(pane, 6);
        ASSERT_EQ(row6Whole.band.bottom - row6Whole.band.top,
                  row6Whole.row.bottom - row6Whole.row.top);
        const programX11::WindowPixels scrolled = programX11::screenPixelsOver(placed);

        // Down to the bottom: row 6 is the top row, shown in part.
        for (int turn = 0; turn < 12 && listWindowY(pane) > 0; ++turn) {
            const int y = listWindowY(pane);
            platX11FakeWheel(-1);
            ASSERT_TRUE(programX11::settleProgramUntil([&] { return listWindowY(pane) < y; }));
        }
        ASSERT_EQ(listWindowY(pane), 0);
        layerPaneSettle();
        const RowBand topPart = rowBandOf(pane, 6);
        ASSERT_GT(topPart.band.bottom - topPart.band.top, 10);
        ASSERT_LT(topPart.band.bottom - topPart.band.top, topPart.row.bottom - topPart.row.top);
        const programX11::WindowPixels atEnd = programX11::screenPixelsOver(placed);

        struct Case {
            const char* name;
            const programX11::WindowPixels* partPicture;
            RowBand part;
            RECT whole;
        } cases[] = {
            {"the top of a row under the last whole row", &resized, bottomPart, row4},
            {"the bottom of the top row after the wheel", &atEnd, topPart, row6Whole.row},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(bandMismatches(*c.partPicture, c.part, scrolled, c.whole), 0);
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "pane-partial.png");
    }
    program.stop();
}

TEST(LayerPaneX11, RowsPartlyInsideTheListAreDrawnClipped) {
    programX11::expectSessionPasses("LayerPaneX11Session.RowsPartlyInsideTheListAreDrawnClipped",
                                    "LAYER_PANE_PARTIAL_SESSION");
}

namespace {

bool gTextTyped = false;

// The text dialog: "Hi" typed into its text box, then OK.
void typeHiAndAccept(HWND dialog) {
    HWND edit = GetDlgItem(dialog, 1018);
    programX11::clickItemCentre(edit);
    programX11::pumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
    programX11::pressChord({VK_SHIFT, 'H'});
    programX11::tapKey('I');
    gTextTyped = programX11::pumpDialogUntil(dialog, [&] {
        WCHAR text[16] = {};
        GetWindowTextW(edit, text, 16);
        return std::u16string(text) == u"Hi";
    });
    programX11::clickItemCentre(GetDlgItem(dialog, IDOK));
    platSyncDisplay();
}

} // namespace

// After Merge Layer Down, a text layer added through Image > Add Text Layer
// gets a row of its own like any layer: the row's eye and its picture are
// drawn where the row is, the pane has no blank slot; so it stays after the
// pane is resized and after the picture, saved as a PSD, is opened again in
// the same window.
TEST(LayerPaneX11Session, ATextLayerHasItsRow) {
    if (!std::getenv("LAYER_PANE_TEXT_SESSION"))
        GTEST_SKIP() << "only as the session of the text layer row test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qlayertext"));
    {
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(openNewPictureWithThePane(program, &window, &centre));
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        PaintManager& paint = thePaintManager();
        // A new layer merged down again: one layer, as the painter had it.
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"&New Layer\tCtrl+L"));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == 2; }));
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Merge Layer &Down\tCtrl+E"));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == 1; }));
        layerPaneSettle();
        const int32_t before = paint.getLayerCount(PaintManager::kCurrent);
        gTextTyped = false;
        platSetDialogIdleHook([](HWND dialog, uint32_t) { typeHiAndAccept(dialog); });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Add &Text Layer..."));
        programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == before + 1; }, 10.0);
        platSetDialogIdleHook(nullptr);
        EXPECT_TRUE(gTextTyped);
        ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), before + 1);
        platX11FakeMotion(centre.x - 150, centre.y + 120);
        layerPaneSettle();
        TpLayerPane* pane = layers->pane();
        const int32_t text = before + 1;
        ASSERT_TRUE(paint.isTextLayer(text, PaintManager::kCurrent));
        // The text layer's row: its eye, and left of its tools no flat
        // background but the layer's thumbnail (the text's dark letters on
        // white); with the whole list shown, every listed layer has a row,
        // so the rows fill it.
        auto expectTheTextRow = [&](bool wholeList) {
            TpLayerLayout* row = pane->layerList()->rowFor(text);
            ASSERT_NE(row, nullptr) << "the text layer has a row";
            const programX11::WindowPixels shown =
                programX11::screenPixelsOver(layerPaneScreenRect(pane));
            EXPECT_EQ(opaqueMismatches(shown, itemRectFromTop(pane, row->eye()), u"LayerEye.png"),
                      0);
            const RECT box = itemRectFromTop(pane, row);
            int dark = 0;
            for (int y = box.top + 4; y < box.bottom - 4; ++y)
                for (int x = box.left + 30; x < box.left + 110; ++x)
                    dark += (shown.at(x, y) & 0xFFu) < 0x60 &&
                            ((shown.at(x, y) >> 8) & 0xFFu) < 0x60;
            EXPECT_GT(dark, 10) << "the text shows in the row";
            if (wholeList) {
                EXPECT_EQ(pane->layerList()->rowsHeight(0),
                          itemRectFromTop(pane, pane->layerList()).bottom -
                              itemRectFromTop(pane, pane->layerList()).top);
            }
        };
        {
            SCOPED_TRACE("as it is added");
            expectTheTextRow(true);
        }
        {
            // The resize bar dragged up by half a row: the text row, at the
            // top, stays whole.
            SCOPED_TRACE("after the pane is resized");
            const RECT placed = layerPaneScreenRect(pane);
            const RECT bar = itemRectFromTop(pane, pane->resizeBar());
            const POINT grip{placed.left + (bar.left + bar.right) / 2,
                             placed.top + (bar.top + bar.bottom) / 2};
            programX11::pressAt(grip);
            layerPaneSettle();
            programX11::moveTo(grip, POINT{grip.x, grip.y - 33});
            platX11FakeButton(1, false);
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                const RECT r = layerPaneScreenRect(pane);
                return r.bottom - r.top == placed.bottom - placed.top - 33;
            }));
            platX11FakeMotion(centre.x - 150, centre.y + 120);
            layerPaneSettle();
            expectTheTextRow(false);
        }
        {
            // Saved as a PSD, a new picture, and the file opened again in
            // the same window.
            SCOPED_TRACE("after the saved PSD is opened again");
            const std::string saved = program.folder() + "/with-text.psd";
            platSetFileDialogRulesText("savefile * " + saved + "\n");
            programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] { return std::filesystem::exists(saved); }, 20.0));
            programX11::pressChord({VK_CONTROL, 'N'});
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] { return paint.getLayerCount(PaintManager::kCurrent) == 1; }));
            platSetFileDialogRulesText("openfile * " + saved + "\n");
            programX11::pressChord({VK_CONTROL, 'O'});
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] { return paint.getLayerCount(PaintManager::kCurrent) == text; }, 20.0))
                << paint.getLayerCount(PaintManager::kCurrent);
            platX11FakeMotion(centre.x - 150, centre.y + 120);
            layerPaneSettle();
            expectTheTextRow(true);
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "pane-text.png");
    }
    program.stop();
}

TEST(LayerPaneX11, ATextLayerHasItsRow) {
    programX11::expectSessionPasses("LayerPaneX11Session.ATextLayerHasItsRow",
                                    "LAYER_PANE_TEXT_SESSION");
}

namespace {

/// Whether the screen over the pane shows exactly the picture.
bool paneShows(TpLayerPane* pane, const programX11::WindowPixels& picture) {
    const programX11::WindowPixels now = programX11::screenPixelsOver(layerPaneScreenRect(pane));
    return now.width == picture.width && now.height == picture.height &&
           now.pixels == picture.pixels;
}

// The message that an open failed, read and closed with a click on OK.
void clickOkOfTheMessage(HWND box, uint32_t) {
    programX11::clickItemCentre(GetDlgItem(box, IDOK));
    platSyncDisplay();
}

} // namespace

// The pane follows the document in the window, without a click on it: after
// File > New it shows the one row of a new picture as it looked at start,
// after an open that fails still the rows of the picture that stays, and
// after File > Open of a saved picture that picture's rows as they looked
// before it was saved (names, the stroke's thumbnail, the current row).
TEST(LayerPaneX11Session, ThePaneFollowsTheDocument) {
    if (!std::getenv("LAYER_PANE_DOCUMENT_SESSION"))
        GTEST_SKIP() << "only as the session of the pane's document test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qlayerdoc"));
    {
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(openNewPictureWithThePane(program, &window, &centre));
        const POINT rest{centre.x - 150, centre.y + 120};
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        TpLayerPane* pane = layers->pane();
        PaintManager& paint = thePaintManager();
        ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 1);
        const programX11::WindowPixels oneRow =
            programX11::screenPixelsOver(layerPaneScreenRect(pane));

        // Three layers, a stroke on the top one, which stays current.
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"&New Layer\tCtrl+L"));
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"&New Layer\tCtrl+L"));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return paint.getLayerCount(PaintManager::kCurrent) == 3; }));
        programX11::dragAlongRow(centre.y - 40, centre.x - 200, centre.x);
        platX11FakeMotion(rest.x, rest.y);
        layerPaneSettle();
        const programX11::WindowPixels threeRows =
            programX11::screenPixelsOver(layerPaneScreenRect(pane));
        ASSERT_NE(threeRows.height, oneRow.height);
        const std::string saved = program.folder() + "/three.psd";
        platSetFileDialogRulesText("savefile * " + saved + "\n");
        programX11::pressChord({VK_CONTROL, VK_SHIFT, 'S'});
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return std::filesystem::exists(saved); }, 20.0));
        // The same file cut short: its header and layer records promise
        // three layers whose pixels are missing.
        const std::string broken = program.folder() + "/broken.psd";
        std::filesystem::copy_file(saved, broken);
        std::filesystem::resize_file(broken, std::filesystem::file_size(saved) / 2);
        layerPaneSettle();

        struct Step {
            const char* name;
            std::vector<UINT> keys;
            std::string openRule;
            int32_t layers;
            const programX11::WindowPixels* shows;
        } steps[] = {
            {"File > New", {VK_CONTROL, 'N'}, "", 1, &oneRow},
            {"an open that fails", {VK_CONTROL, 'O'}, "openfile * " + broken + "\n", 1, &oneRow},
            {"File > Open", {VK_CONTROL, 'O'}, "openfile * " + saved + "\n", 3, &threeRows},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            if (!step.openRule.empty())
                platSetFileDialogRulesText(step.openRule);
            platSetDialogIdleHook(&clickOkOfTheMessage);
            programX11::pressChord({step.keys[0], step.keys[1]});
            const bool counted = programX11::settleProgramUntil(
                [&] { return paint.getLayerCount(PaintManager::kCurrent) == step.layers; }, 20.0);
            platSetDialogIdleHook(nullptr);
            ASSERT_TRUE(counted);
            platX11FakeMotion(rest.x, rest.y);
            EXPECT_TRUE(programX11::settleProgramUntil([&] { return paneShows(pane, *step.shows); }))
                << "the pane shows the rows of the picture in the window";
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "pane-document.png");
    }
    program.stop();
}

TEST(LayerPaneX11, ThePaneFollowsTheDocument) {
    programX11::expectSessionPasses("LayerPaneX11Session.ThePaneFollowsTheDocument",
                                    "LAYER_PANE_DOCUMENT_SESSION");
}

// A layer filled with the black of a fresh start: its thumbnail turns black
// under the row's name, and the name, black too, stays readable on the light
// halo drawn round it (a caption without one vanished into the thumbnail).
TEST(LayerPaneX11Session, TheNameStaysReadableOverADarkThumbnail) {
    if (!std::getenv("LAYER_PANE_DARK_SESSION"))
        GTEST_SKIP() << "only as the session of the dark thumbnail test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qlayerdark"));
    const std::string& folder = program.folder();
    {
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(openNewPictureWithThePane(program, &window, &centre));
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        TpLayerPane* pane = layers->pane();
        ASSERT_TRUE(
            programX11::chooseMenuItemById(window, u"&Tools", UINT(TpToolCommand::kFloodFill)));
        layerPaneSettle();
        programX11::clickScreenPoint(centre.x, centre.y);
        platX11FakeMotion(centre.x - 150, centre.y + 120);
        layerPaneSettle();

        const RECT placed = layerPaneScreenRect(pane);
        TpLayerLayout* current = pane->layerList()->rowFor(1);
        ASSERT_NE(current, nullptr);
        const RECT row = itemRectFromTop(pane, current);
        // The thumbnail's black across the row's middle gives its span.
        const int middle = (row.top + row.bottom) / 2;
        const auto dark = [](uint32_t p) { return programX11::brightnessOf(p) < 60; };
        const auto light = [](uint32_t p) { return programX11::brightnessOf(p) > 240; };
        programX11::WindowPixels shown;
        int thumbLeft = -1, thumbRight = -1;
        programX11::settleProgramUntil([&] {
            programX11::readScreenPixelsOver(placed, &shown);
            thumbLeft = thumbRight = -1;
            for (int x = row.left + 2; x < row.left + 110 && x < shown.width; ++x)
                if (dark(shown.at(x, middle))) {
                    if (thumbLeft < 0)
                        thumbLeft = x;
                    thumbRight = x;
                }
            return thumbRight - thumbLeft > 60;
        });
        ASSERT_GT(thumbRight - thumbLeft, 60) << "the filled layer's thumbnail is black";
        // The name's band along the row's bottom, where the thumbnail lies
        // under it (its right edge, past the name, still black): the name's
        // dark letters, and light pixels round them.
        int coveredRows = 0, lightPixels = 0, darkPixels = 0;
        for (int y = row.bottom - 22; y < row.bottom - 2; ++y) {
            if (!dark(shown.at(thumbRight - 1, y)))
                continue;
            ++coveredRows;
            for (int x = row.left + 26; x < thumbRight - 4; ++x) {
                lightPixels += light(shown.at(x, y));
                darkPixels += dark(shown.at(x, y));
            }
        }
        programX11::keepSnapshotOnFailure(window, folder, "dark-thumbnail.png");
        ASSERT_GT(coveredRows, 4) << "the thumbnail lies under the name";
        EXPECT_GT(darkPixels, 20) << "the letters";
        EXPECT_GT(lightPixels, 40) << "the halo round the letters (" << darkPixels << " dark)";
    }
    program.stop();
}

TEST(LayerPaneX11, TheNameStaysReadableOverADarkThumbnail) {
    programX11::expectSessionPasses("LayerPaneX11Session.TheNameStaysReadableOverADarkThumbnail",
                                    "LAYER_PANE_DARK_SESSION");
}
