// The floating windows of the palette interface over the running program
// on a real X server: the tool palette shows at start-up with its strip on
// the screen as it composed it (Free pressed, the group lines black); a
// real click on Select makes the selection tool current and shows Select
// pressed, a click on Line makes the line tool current and a drag draws a
// line; the palette's Layers button shows the layers editor, whose rows
// are on the screen as the editor drew them; a new layer adds a row, a
// click on a row makes its layer current, an opacity drag on the current
// row shows its label near the canvas's top edge while the pen is down and
// fades the layer's stroke on the canvas, and a row dragged below another
// reorders the stack, which Ctrl+Z restores. With the layers introduction
// re-armed, the next opening of the editor by the palette's Layers button
// shows the introduction's picture on the screen.
#include "Application/Dialogs/TpLayersIntroController.h"
#include "Application/Dialogs/TpToolPaletteController.h"
#include "Application/Dialogs/Win32/TpWin32LayersIntroDialog.h"
#include "Application/Dialogs/Win32/TpWinLayersIntroController.h"
#include "Application/Dialogs/TpToolsImage.h"
#include "Application/Dialogs/Win32/TpWin32ToolPaletteDialog.h"
#include "Application/Dialogs/Win32/TpWin32ToolsDibWindow.h"
#include "Application/Dialogs/Win32/TpWinToolPaletteController.h"
#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"
#include "Application/Editors/Win32/TpWin32BrushesDibWindow.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/PaneViews/ToolPane/TpToolPane.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkPopup.h"
#include "Application/PaneViews/LayerPane/Win32/TpWin32LayerDibWindow.h"
#include "Application/PaneViews/LayerPane/Win32/TpWin32LayersEditorDialog.h"
#include "Application/PaneViews/LayerPane/Win32/TpWinLayersEditorController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/ktTool.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void settlePalettes() {
    programX11::settleProgram(8);
}

bool toolActive(int32_t id) {
    if (!TpSketchToolManager::exists())
        return false;
    ktTool* tool = TpSketchToolManager::instance().findTool(id);
    return tool && tool->isActive();
}

int32_t currentToolId() {
    if (!TpSketchToolManager::exists())
        return -1;
    ktTool* tool = TpSketchToolManager::instance().currentTool();
    return tool ? tool->id() : -1;
}

/// Pixels where the screen over the window differs from the window's own
/// pixels.
int screenMismatches(HWND window) {
    const programX11::WindowPixels drawn = programX11::storedPixelsOf(window);
    const programX11::WindowPixels shown = programX11::screenPixelsOverWindow(window);
    if (drawn.width != shown.width || drawn.height != shown.height)
        return -1;
    int differing = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x)
            if ((drawn.at(x, y) & 0xFFFFFFu) != (shown.at(x, y) & 0xFFFFFFu))
                ++differing;
    return differing;
}

/// Pixels where the screen over the part of the window that shows inside
/// `view` (a screen box) differs from the window's own pixels there. A
/// window larger than its parent's client area keeps only the part that
/// shows.
int paletteMismatchesWithin(HWND window, const RECT& view) {
    RECT box{};
    GetWindowRect(window, &box);
    const RECT seen{std::max(box.left, view.left), std::max(box.top, view.top),
                    std::min(box.right, view.right), std::min(box.bottom, view.bottom)};
    if (seen.right <= seen.left || seen.bottom <= seen.top)
        return -1;
    const programX11::WindowPixels drawn = programX11::storedPixelsOf(window);
    const programX11::WindowPixels shown = programX11::screenPixelsOver(seen);
    const int dx = drawn.width == box.right - box.left ? int(seen.left - box.left) : 0;
    const int dy = drawn.height == box.bottom - box.top ? int(seen.top - box.top) : 0;
    if (drawn.width < dx + shown.width || drawn.height < dy + shown.height)
        return -1;
    int differing = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            differing += (drawn.at(dx + x, dy + y) & 0xFFFFFFu) != (shown.at(x, y) & 0xFFFFFFu);
    return differing;
}

/// A dialog's client area on the screen.
RECT paletteClientOnScreen(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

HWND palettePaneWindow(TpPane* pane) {
    auto* native = pane ? dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()) : nullptr;
    return native ? native->hwnd() : nullptr;
}

bool paletteBoxesMeet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

/// The screen point of a strip point (the strip counts rows upward).
POINT stripPoint(HWND strip, int32_t x, int32_t y) {
    RECT box{};
    GetWindowRect(strip, &box);
    return POINT{box.left + x, box.top + (40 - y)};
}

/// The screen point of fractions of a row window (x from the left, y from
/// the top).
POINT rowPoint(TpWin32LayerDibWindow* row, float fx, float fy) {
    RECT box{};
    GetWindowRect(row->getHwnd(), &box);
    return POINT{box.left + int(float(box.right - box.left) * fx),
                 box.top + int(float(box.bottom - box.top) * fy)};
}

bool gMenuReleased = false;

/// The pressed button let go on the marking menu's first turn: a click.
void releaseOnTurn(HWND) {
    if (!gMenuReleased) {
        gMenuReleased = true;
        platX11FakeButton(1, false);
    }
}

/// A click on a row outside its tools: the press opens the row's marking
/// menu, whose loop sees the button let go and closes with no choice.
void clickRow(POINT p) {
    platX11FakeMotion(int(p.x), int(p.y));
    programX11::settleProgram(2);
    gMenuReleased = false;
    ktWinMarkPopup::setTurnHook(&releaseOnTurn);
    platX11FakeButton(1, true);
    (void)programX11::settleProgramUntil([] { return gMenuReleased; });
    if (!gMenuReleased)
        platX11FakeButton(1, false);
    ktWinMarkPopup::setTurnHook(nullptr);
    programX11::settleProgram(4);
}

/// Where the opacity label shows on the screen: its opaque pixels (as
/// 0xRRGGBB, with their screen points) and how many of them the screen
/// shows; false while no label is on the canvas.
struct LabelOnScreen {
    RECT box{};
    int opaque = 0;
    int matching = 0;
    std::string sample;
};

bool opacityLabelOnScreen(HWND mainWindow, TpLayersEditorController* editor, LabelOnScreen& found) {
    found = LabelOnScreen();
    ilImage* label = editor ? editor->opacityLabel() : nullptr;
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    if (!label || !view || !view->window() || !view->layerStackView())
        return false;
    TpOverlayPosition at;
    if (!view->layerStackView()->overlayInfoOfImage(label, &at, nullptr, nullptr, nullptr))
        return false;
    HWND canvas = view->window()->getHwnd();
    RECT client{};
    GetClientRect(canvas, &client);
    POINT origin{0, 0};
    ClientToScreen(canvas, &origin);
    const int w = label->getWidth(), h = label->getHeight();
    // The overlay's corner is its lower left, counted upward.
    found.box = RECT{origin.x + at.x, origin.y + client.bottom - at.y - h, origin.x + at.x + w,
                     origin.y + client.bottom - at.y};
    std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    (void)label->readRegion(0, 0, 0, w, h, 1, bgra.data(), 0, 0, 0, w, h, 1, &layout);
    // The main window as it holds itself, its canvas included.
    RECT frame{};
    GetWindowRect(mainWindow, &frame);
    const programX11::WindowPixels displayed = programX11::storedPixelsOf(mainWindow);
    const int left = found.box.left - frame.left, top = found.box.top - frame.top;
    if (left < 0 || top < 0 || left + w > displayed.width || top + h > displayed.height)
        return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &bgra[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
            if (p[3] != 0xFF)
                continue;
            ++found.opaque;
            const uint32_t want = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            const uint32_t got = displayed.at(left + x, top + y) & 0xFFFFFFu;
            bool close = true;
            for (int shift : {0, 8, 16})
                close = close &&
                        std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) <= 4;
            found.matching += close;
            if (!close && found.sample.empty()) {
                char text[96];
                std::snprintf(text, sizeof text, "at %d,%d want %06x shown %06x", x, y, want, got);
                found.sample = text;
            }
        }
    return true;
}

} // namespace

TEST(PaletteWindowsX11Session, ToolPaletteAndLayersEditorWorkWithRealInput) {
    if (!std::getenv("PALETTE_WINDOWS_SESSION"))
        GTEST_SKIP() << "only as the session of the palette windows test";
    setenv("KLV_SHOW_PALETTE_UI", "1", 1);
    setenv("KLV_HIDE_PANE_UI", "1", 1);
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpalettes"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager& places = TpModelessDialogManager::instance();
        places.setToolPaletteVisible(true);
        places.setToolPalettePosition(32767, 32767);
        places.setLayersEditorVisible(false);
        places.setLayersEditorPosition(32767, 32767);
        places.setBrushPaletteVisible(false);
    }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settlePalettes();
        const POINT centre = programX11::clientCentreOnScreen(window);
        const POINT away{centre.x + 250, centre.y + 180};
        platX11FakeMotion(away.x, away.y);
        settlePalettes();
        ASSERT_NE(controller.document(), nullptr);
        RECT frame{};
        GetWindowRect(window, &frame);

        // The palette is up, its strip on the screen as composed.
        auto* palette = static_cast<TpWinToolPaletteController*>(existingToolPaletteController());
        ASSERT_NE(palette, nullptr) << "shown at start-up";
        ASSERT_TRUE(palette->isVisible());
        TpWin32ToolsDibWindow* strip = palette->dialog()->strip();
        ASSERT_NE(strip, nullptr);
        HWND stripWindow = strip->getHwnd();
        TpToolsImage* image = strip->image();
        EXPECT_EQ(image->buttonById(12)->state(), TpToolsImage::kChecked) << "Free pressed";
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return screenMismatches(stripWindow) == 0;
        })) << "the screen shows the strip as composed";
        RECT stripBox{};
        GetWindowRect(stripWindow, &stripBox);
        EXPECT_EQ(stripBox.right - stripBox.left, 924);
        EXPECT_EQ(stripBox.bottom - stripBox.top, 40);
        {
            const programX11::WindowPixels shown = programX11::screenPixelsOver(stripBox);
            for (int x : {80, 321, 522, 763})
                for (int y = 2; y < 39; y += 6)
                    EXPECT_EQ(shown.at(x, y) & 0xFFFFFFu, 0u) << "group line at " << x;
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "palette-start.png");

        // A click on Select makes the selection tool current and shows the
        // button pressed.
        const programX11::WindowPixels beforeSelect = programX11::screenPixelsOver(stripBox);
        const POINT select = stripPoint(stripWindow, 81 + 20, 20);
        programX11::clickScreenPoint(select.x, select.y);
        platX11FakeMotion(away.x, away.y);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return currentToolId() == 2; }))
            << "Select makes the selection tool current";
        EXPECT_EQ(image->buttonById(2)->state(), TpToolsImage::kChecked);
        EXPECT_NE(image->buttonById(12)->state(), TpToolsImage::kChecked) << "Free let go";
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return screenMismatches(stripWindow) == 0; }));
        const programX11::WindowPixels afterSelect = programX11::screenPixelsOver(stripBox);
        EXPECT_TRUE(programX11::changedNear(beforeSelect, afterSelect, stripBox, select, 15))
            << "Select shows pressed";

        // A click on Line makes the line tool current; a drag draws a line.
        const POINT line = stripPoint(stripWindow, 603 + 20, 20);
        programX11::clickScreenPoint(line.x, line.y);
        platX11FakeMotion(away.x, away.y);
        // The line shape draws with the brush: the line tool is active over
        // it.
        ASSERT_TRUE(programX11::settleProgramUntil([] { return toolActive(17); }))
            << "Line makes the line tool current";
        EXPECT_EQ(image->buttonById(13)->state(), TpToolsImage::kChecked);
        EXPECT_NE(image->buttonById(2)->state(), TpToolsImage::kChecked);
        const programX11::WindowPixels blank = programX11::displayedPixelsOf(window);
        const int lineRow = centre.y - 120;
        programX11::dragAlongRow(lineRow, centre.x - 150, centre.x + 150);
        platX11FakeMotion(away.x, away.y);
        settlePalettes();
        const programX11::WindowPixels lined = programX11::displayedPixelsOf(window);
        EXPECT_GT(programX11::changedPixels(
                      blank, lined, frame,
                      RECT{centre.x - 100, lineRow - 4, centre.x + 100, lineRow + 5}, true),
                  150)
            << "the line is drawn along the drag";
        EXPECT_LT(
            programX11::darkestAlongRow(lined, frame, lineRow, centre.x - 100, centre.x + 100),
            300);
        programX11::keepSnapshotOnFailure(window, program.folder(), "palette-line.png");

        // Back to the brush through Free, then the Layers button shows the
        // layers editor.
        const POINT free = stripPoint(stripWindow, 523 + 20, 20);
        programX11::clickScreenPoint(free.x, free.y);
        ASSERT_TRUE(
            programX11::settleProgramUntil([] { return currentToolId() == 0 && !toolActive(17); }));
        EXPECT_EQ(getLayersEditorController(), nullptr) << "no editor before it is asked for";
        const POINT layers = stripPoint(stripWindow, 764 + 20, 20);
        programX11::clickScreenPoint(layers.x, layers.y);
        platX11FakeMotion(away.x, away.y);
        ASSERT_TRUE(programX11::settleProgramUntil([] {
            TpLayersEditorController* editor = getLayersEditorController();
            return editor && editor->isVisible();
        })) << "Layers shows the layers editor";
        auto* editor = static_cast<TpWinLayersEditorController*>(getLayersEditorController());
        TpWin32LayersEditorDialog* dialog = editor->dialog();
        PaintManager& paint = thePaintManager();
        const int32_t before = paint.getLayerCount(PaintManager::kCurrent);
        TpWin32LayerDibWindow* top = dialog->row(0);
        ASSERT_TRUE(IsWindowVisible(top->getHwnd()));
        EXPECT_EQ(top->layerPosition(), before);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return screenMismatches(top->getHwnd()) == 0;
        })) << "the row shows on the screen as the editor drew it";
        programX11::keepSnapshotOnFailure(window, program.folder(), "editor-start.png");

        // A new layer: a row of its own at the top, current.
        programX11::pressChord({VK_CONTROL, 'L'});
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return paint.getLayerCount(PaintManager::kCurrent) == before + 1 &&
                   IsWindowVisible(dialog->row(before)->getHwnd());
        })) << "a row for the new layer";
        const int32_t added = before + 1;
        EXPECT_EQ(dialog->row(0)->layerPosition(), added);
        EXPECT_EQ(paint.getCurrentLayerIndex(PaintManager::kCurrent), added);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return screenMismatches(dialog->row(0)->getHwnd()) == 0; }));

        // A stroke on the new layer.
        platX11FakeMotion(away.x, away.y);
        settlePalettes();
        const programX11::WindowPixels unstroked = programX11::displayedPixelsOf(window);
        const int strokeRow = centre.y + 60;
        programX11::dragAlongRow(strokeRow, centre.x - 150, centre.x + 150);
        platX11FakeMotion(away.x, away.y);
        settlePalettes();
        const programX11::WindowPixels stroked = programX11::displayedPixelsOf(window);
        const POINT onStroke{centre.x, strokeRow};
        const int strokeDark = programX11::darkestNear(stroked, frame, onStroke, 3);
        ASSERT_LT(strokeDark, programX11::darkestNear(unstroked, frame, onStroke, 3) - 150)
            << "the stroke is on the canvas";

        // A click on the lower row makes its layer current.
        TpWin32LayerDibWindow* lower = dialog->row(1);
        ASSERT_EQ(lower->layerPosition(), before);
        const POINT lowerAt = rowPoint(lower, 0.3f, 0.5f);
        clickRow(lowerAt);
        platX11FakeMotion(away.x, away.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return paint.getCurrentLayerIndex(PaintManager::kCurrent) == before;
        })) << "the click makes the row's layer current";
        // And back to the new layer by its row.
        const POINT upperAt = rowPoint(dialog->row(0), 0.3f, 0.5f);
        clickRow(upperAt);
        platX11FakeMotion(away.x, away.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return paint.getCurrentLayerIndex(PaintManager::kCurrent) == added; }));
        settlePalettes();
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return screenMismatches(dialog->row(0)->getHwnd()) == 0;
        })) << "the current row's look is on the screen";

        // An opacity drag down the current row's opacity column fades the
        // stroke on the canvas.
        TpWin32LayerDibWindow* current = dialog->row(0);
        const POINT opacityTop = rowPoint(current, 110.0f / 152.0f, 0.1f);
        const POINT opacityFoot = rowPoint(current, 110.0f / 152.0f, 0.98f);
        programX11::pressAt(opacityTop);
        programX11::moveTo(opacityTop, opacityFoot);
        // While the pen is down the opacity's label is on the canvas, the
        // screen showing its pixels, centred 20 pixels below the canvas's
        // top edge.
        LabelOnScreen label;
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            return opacityLabelOnScreen(window, editor, label) && label.opaque > 500 &&
                   label.matching > label.opaque * 95 / 100;
        })) << "the label shows: "
            << label.matching << " of " << label.opaque << "; " << label.sample;
        {
            auto* view =
                dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
            ASSERT_TRUE(view && view->window());
            HWND canvas = view->window()->getHwnd();
            RECT client{};
            GetClientRect(canvas, &client);
            POINT origin{0, 0};
            ClientToScreen(canvas, &origin);
            // 20 rows of canvas above it (its corner is one pixel in).
            EXPECT_EQ(label.box.top, origin.y + 21);
            EXPECT_LE(
                std::abs((label.box.left + label.box.right) / 2 - (origin.x + client.right / 2)),
                2);
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "editor-opacity-label.png");
        const RECT labelBox = label.box;
        platX11FakeButton(1, false);
        platX11FakeMotion(away.x, away.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return paint.getLayerOpacity(added, PaintManager::kCurrent) < 0.2f;
        })) << "the drag lowers the layer's opacity";
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            if (editor->opacityLabel())
                return false;
            // The canvas is back where the label was: no label fill left.
            const programX11::WindowPixels after = programX11::storedPixelsOf(window);
            int fill = 0;
            for (int y = labelBox.top; y < labelBox.bottom; ++y)
                for (int x = labelBox.left; x < labelBox.right; ++x)
                    fill += (after.at(x - frame.left, y - frame.top) & 0xFFFFFFu) == 0xDEE6EBu;
            return fill < 20;
        })) << "the release takes the label away";
        settlePalettes();
        const programX11::WindowPixels faded = programX11::displayedPixelsOf(window);
        EXPECT_GT(programX11::darkestNear(faded, frame, onStroke, 3), strokeDark + 150)
            << "the stroke fades with its layer";
        programX11::keepSnapshotOnFailure(window, program.folder(), "editor-opacity.png");
        programX11::pressChord({VK_CONTROL, 'Z'});
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return paint.getLayerOpacity(added, PaintManager::kCurrent) > 0.99f;
        })) << "Ctrl+Z gives the opacity back";

        // A drag of the current row's move zone below the lower row moves
        // the layer down; Ctrl+Z puts it back.
        const std::string upperName = paint.getLayerName(added, PaintManager::kCurrent);
        const POINT grip = rowPoint(dialog->row(0), 136.0f / 152.0f, 0.25f);
        const POINT below{grip.x, grip.y + dialog->rowPitch() + 10};
        programX11::pressAt(grip);
        programX11::moveTo(grip, below);
        platX11FakeButton(1, false);
        platX11FakeMotion(away.x, away.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return upperName == paint.getLayerName(before, PaintManager::kCurrent);
        })) << "the row's layer moved down";
        settlePalettes();
        EXPECT_EQ(dialog->row(1)->layerPosition(), before);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return screenMismatches(dialog->row(1)->getHwnd()) == 0; }));
        programX11::keepSnapshotOnFailure(window, program.folder(), "editor-moved.png");
        programX11::pressChord({VK_CONTROL, 'Z'});
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return upperName == paint.getLayerName(added, PaintManager::kCurrent);
        })) << "Ctrl+Z puts the layer back";

        // The introduction turned on and re-armed (as the preferences
        // sheet does when its box changes): the editor's next opening
        // through the Layers button shows it.
        editor->hide();
        settlePalettes();
        ASSERT_FALSE(editor->isVisible());
        userPreferenceBool(u"Display Layers Introduction", true) = true;
        TpLayersIntroController::instance().setIntroChanged(true);
        programX11::clickScreenPoint(layers.x, layers.y);
        platX11FakeMotion(away.x, away.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return editor->isVisible(); }));
        auto* intro =
            dynamic_cast<TpWinLayersIntroController*>(&TpLayersIntroController::instance());
        ASSERT_NE(intro, nullptr);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return intro->dialog() && intro->dialog()->getHwnd() &&
                   IsWindowVisible(intro->dialog()->getHwnd());
        })) << "the introduction shows with the editor";
        HWND picture = GetDlgItem(intro->dialog()->getHwnd(), TpWin32LayersIntroDialog::kPicture);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return screenMismatches(picture) == 0; }))
            << "its picture is on the screen";
        EXPECT_FALSE(TpLayersIntroController::instance().isIntroChanged()) << "shown once";
        programX11::keepSnapshotOnFailure(window, program.folder(), "editor-intro.png");
    }
    program.stop();
}

TEST(PaletteWindowsX11, ToolPaletteAndLayersEditorWorkWithRealInput) {
    programX11::expectSessionPasses(
        "PaletteWindowsX11Session.ToolPaletteAndLayersEditorWorkWithRealInput",
        "PALETTE_WINDOWS_SESSION");
}

// The palette interface beside the panes: the floating Tools and Brushes
// palettes lie over the tool pane and the brush pane they share the place
// with (the screen shows the palettes' own pictures where they meet), the
// Brushes palette, which holds every brush set, fits the work area, and its
// picture scrolls inside it under the wheel.
TEST(PaletteWindowsX11Session, PalettesLieOverThePanesAndFitTheWorkArea) {
    if (!std::getenv("PALETTES_OVER_PANES_SESSION"))
        GTEST_SKIP() << "only as the session of the palettes over panes test";
    setenv("KLV_SHOW_PALETTE_UI", "1", 1);
    unsetenv("KLV_HIDE_PANE_UI");
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpalettepanes"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager& places = TpModelessDialogManager::instance();
        places.setToolPaletteVisible(true);
        places.setToolPalettePosition(32767, 32767);
        places.setBrushPaletteVisible(true);
        places.setBrushPalettePosition(32767, 32767);
        places.setLayersEditorVisible(false);
    }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settlePalettes();
        HWND toolPane = nullptr, brushPane = nullptr;
        TpWinToolPaletteController* tools = nullptr;
        TpWinBrushPaletteController* brushes = nullptr;
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            tools = static_cast<TpWinToolPaletteController*>(existingToolPaletteController());
            brushes = dynamic_cast<TpWinBrushPaletteController*>(getBrushPaletteController());
            toolPane = getToolPaneController() ? palettePaneWindow(getToolPaneController()->pane())
                                               : nullptr;
            brushPane = palettePaneWindow(getBrushPaneController().pane());
            return tools && tools->isVisible() && brushes && brushes->isViewVisible() && toolPane &&
                   IsWindowVisible(toolPane) && brushPane && IsWindowVisible(brushPane);
        })) << "both palettes and both panes came up";
        const POINT rest = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(rest.x + 200, rest.y + 150);

        struct Palette {
            const char* name;
            HWND dialog;
            HWND picture;
            HWND pane;
        };
        const Palette palettes[] = {
            {"tools", tools->dialog()->getHwnd(), tools->dialog()->strip()->getHwnd(), toolPane},
            {"brushes", brushes->dialog()->getHwnd(), brushes->dialog()->child()->getHwnd(),
             brushPane},
        };
        for (const Palette& p : palettes) {
            SCOPED_TRACE(p.name);
            RECT frame{}, pane{};
            GetWindowRect(p.dialog, &frame);
            GetWindowRect(p.pane, &pane);
            EXPECT_TRUE(paletteBoxesMeet(frame, pane))
                << "the palette shares its place with the pane";
            const RECT view = paletteClientOnScreen(p.dialog);
            EXPECT_TRUE(programX11::settleProgramUntil([&] {
                return paletteMismatchesWithin(p.picture, view) == 0;
            })) << "the screen shows the palette over the pane";
        }

        // The Brushes palette inside the work area, its picture taller than
        // the palette.
        HWND dialog = brushes->dialog()->getHwnd();
        RECT area{}, frame{}, picture{};
        ASSERT_TRUE(programX11::workAreaOf(dialog, &area));
        GetWindowRect(dialog, &frame);
        GetWindowRect(brushes->dialog()->child()->getHwnd(), &picture);
        EXPECT_GE(frame.top, area.top);
        EXPECT_LE(frame.bottom, area.bottom)
            << "the palette is " << frame.bottom - frame.top << " pixels tall";
        EXPECT_GT(picture.bottom - picture.top, frame.bottom - frame.top)
            << "every brush set is more than a screen holds";

        // The wheel over it scrolls the picture inside it; the screen shows
        // the part now in view.
        const RECT view = paletteClientOnScreen(dialog);
        platX11FakeMotion((view.left + view.right) / 2, (view.top + view.bottom) / 2);
        settlePalettes();
        const programX11::WindowPixels before = programX11::screenPixelsOver(view);
        platX11FakeWheel(-2);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return brushes->dialog()->scrollOffset() > 0;
        })) << "the wheel scrolled the palette";
        RECT moved{};
        GetWindowRect(brushes->dialog()->child()->getHwnd(), &moved);
        EXPECT_EQ(moved.top, view.top - brushes->dialog()->scrollOffset());
        EXPECT_TRUE(programX11::settleProgramUntil([&] {
            return paletteMismatchesWithin(brushes->dialog()->child()->getHwnd(), view) == 0;
        })) << "the screen shows the scrolled picture";
        const programX11::WindowPixels after = programX11::screenPixelsOver(view);
        EXPECT_GT(programX11::changedWithin(before, after, 0, 0, after.width, after.height), 500);
        programX11::keepSnapshotOnFailure(window, program.folder(), "palettes.png");
    }
    program.stop();
}

TEST(PaletteWindowsX11, PalettesLieOverThePanesAndFitTheWorkArea) {
    programX11::expectSessionPasses(
        "PaletteWindowsX11Session.PalettesLieOverThePanesAndFitTheWorkArea",
        "PALETTES_OVER_PANES_SESSION");
}
