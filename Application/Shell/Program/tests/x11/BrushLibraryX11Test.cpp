// The brush pane's library on a real X server: a click on the pane's
// library toggle widens the pane by the library, which shows the brush
// sets' icons and the current brush's name; a second click closes it again.
// Scrolled sets stop at the edges of their view (the preview panel above
// them and the foot strip below show only their own pictures). A library brush dragged onto a
// column icon takes that place in the column, the drop frame showing while it hovers there. Window
// > Default Layout puts a moved pane back. Icons show their hover look under the pointer, the
// library's margins let the canvas show through, and the column's foot bar resizes the pane by
// whole rows.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushSubgroupLayout.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneTitleLayout.h"
#include "Application/PaneViews/ToolPane/TpToolPane.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Panes/TpPanEditableTextItem.h"
#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneScrolledLayoutManager.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIResizeBar.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void settleLibrary() {
    programX11::settleProgram(8);
}

HWND paneHwnd(TpBrushPane* pane) {
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
    return native ? native->hwnd() : nullptr;
}

/// The item's rectangle on the screen (the pane counts its rows upward from
/// its foot; the screen downward from its top).
bool brushLibraryItemOnScreen(TpBrushPane* pane, ktUI::WindowLayoutItem* item, RECT* out) {
    HWND window = paneHwnd(pane);
    ktUI::Rectangle slot;
    if (!window || !findItemRect(pane, item, slot))
        return false;
    RECT box;
    GetWindowRect(window, &box);
    out->left = box.left + int(slot.x());
    out->right = out->left + int(slot.width());
    out->bottom = box.bottom - int(slot.y());
    out->top = out->bottom - int(slot.height());
    return true;
}

POINT centreOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

int paneWidth(TpBrushPane* pane) {
    RECT box{};
    if (HWND window = paneHwnd(pane))
        GetWindowRect(window, &box);
    return box.right - box.left;
}

/// Pixels of a screen box that are not the colour (0xRRGGBB).
int pixelsUnlike(const RECT& r, uint32_t colour) {
    const programX11::WindowPixels shot = programX11::screenPixelsOver(r);
    int n = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            n += (shot.at(x, y) & 0xFFFFFFu) != colour;
    return n;
}

/// Where the screen first shows another colour than `colour` in the box, and
/// which, for a report.
std::string firstUnlike(const RECT& r, uint32_t colour) {
    const programX11::WindowPixels shot = programX11::screenPixelsOver(r);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if ((shot.at(x, y) & 0xFFFFFFu) != colour) {
                char text[96];
                std::snprintf(text, sizeof text, "the first at (%d, %d) on the screen: %06X",
                              int(r.left) + x, int(r.top) + y, unsigned(shot.at(x, y) & 0xFFFFFFu));
                return text;
            }
    return "none now";
}

/// Pixels the pane drew opaque that the screen shows otherwise.
int opaqueDiffering(const programX11::WindowPixels& stored, const programX11::WindowPixels& shown) {
    if (stored.width != shown.width || stored.height != shown.height)
        return -1;
    int n = 0;
    for (size_t i = 0; i < stored.pixels.size(); ++i)
        n += (stored.pixels[i] >> 24) == 0xFFu &&
             (stored.pixels[i] & 0xFFFFFFu) != (shown.pixels[i] & 0xFFFFFFu);
    return n;
}

int differing(const programX11::WindowPixels& a, const programX11::WindowPixels& b) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += (a.pixels[i] & 0xFFFFFFu) != (b.pixels[i] & 0xFFFFFFu);
    return n;
}

/// Pixels of the screen box that differ from what the window stored there
/// (the window's rectangle given), opaque or not.
int storedDiffering(HWND window, const RECT& windowBox, const RECT& box) {
    const programX11::WindowPixels stored = programX11::storedPixelsOf(window);
    const programX11::WindowPixels shown = programX11::screenPixelsOver(box);
    if (stored.width != windowBox.right - windowBox.left)
        return -1;
    int n = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x)
            n += (stored.at(box.left - windowBox.left + x, box.top - windowBox.top + y) &
                  0xFFFFFFu) != (shown.at(x, y) & 0xFFFFFFu);
    return n;
}

/// Pixels of the window's stored box that are not fully transparent.
int storedUnseen(HWND window, const RECT& windowBox, const RECT& box) {
    const programX11::WindowPixels stored = programX11::storedPixelsOf(window);
    int n = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            n += (stored.at(x - windowBox.left, y - windowBox.top) >> 24) != 0;
    return n;
}

/// A drag with the first button held, paced so that the program takes each
/// motion before the next.
void dragSlowly(POINT from, POINT to) {
    programX11::pressAt(from);
    programX11::settleProgram(10);
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 6 + 1;
    for (int i = 1; i <= steps; ++i) {
        platX11FakeMotion(int(from.x + (to.x - from.x) * i / steps),
                          int(from.y + (to.y - from.y) * i / steps));
        programX11::settleProgram(10);
    }
    platX11FakeButton(1, false);
    programX11::settleProgram(10);
}

struct LibraryScene {
    programX11::ProgramSession program;
    HWND window = nullptr;
    TpBrushPane* pane = nullptr;
};

void openScene(LibraryScene& scene, const char* folder) {
    ASSERT_NO_FATAL_FAILURE(scene.program.prepare(folder));
    ASSERT_NO_FATAL_FAILURE(scene.program.launch());
    ASSERT_NO_FATAL_FAILURE(scene.program.findMainWindow(&scene.window));
    settleLibrary();
    programX11::pressChord({VK_CONTROL, 'N'});
    settleLibrary();
    scene.pane = getBrushPaneController().pane();
    ASSERT_NE(scene.pane, nullptr);
    ASSERT_TRUE(programX11::settleProgramUntil([&] {
        HWND w = paneHwnd(scene.pane);
        return w && IsWindowVisible(w);
    }));
}

/// A click on the library toggle, then the wait for the pane's width.
bool clickLibraryToggle(TpBrushPane* pane, int expectedWidth) {
    RECT toggle;
    if (!brushLibraryItemOnScreen(pane, pane->libraryToggle(), &toggle))
        return false;
    programX11::clickCentreOf(toggle);
    return programX11::settleProgramUntil([&] { return paneWidth(pane) == expectedWidth; });
}

} // namespace

TEST(BrushLibraryX11Session, TheToggleOpensTheLibrarySidewaysAndClosesIt) {
    if (!std::getenv("BRUSH_LIBRARY_SESSION"))
        GTEST_SKIP() << "only as the session of the brush library test";
    LibraryScene scene;
    ASSERT_NO_FATAL_FAILURE(openScene(scene, "qbrushlib"));
    {
        TpBrushPane* pane = scene.pane;
        HWND paneWindow = paneHwnd(pane);
        RECT closed;
        GetWindowRect(paneWindow, &closed);
        ASSERT_EQ(closed.right - closed.left, 83);
        const POINT rest = programX11::clientCentreOnScreen(scene.window);
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        // What the screen shows right of the column before the library.
        const RECT beside{closed.right + 10, closed.top, closed.right + 700, closed.bottom};
        const programX11::WindowPixels before = programX11::screenPixelsOver(beside);
        // The column's rows below its view stop at the foot bar, which shows
        // its own grey between its edges.
        RECT bar;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->bottomBar(), &bar));
        const RECT barInside{bar.left + 4, bar.top + 2, bar.right - 4, bar.bottom - 2};
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return pixelsUnlike(barInside, 0xD6D5D5) == 0;
        })) << "no brush icon is drawn over the column's foot bar";

        ASSERT_TRUE(clickLibraryToggle(pane, 83 + TpBrushPane::kLibraryWidth))
            << "the pane widened by the library";
        EXPECT_TRUE(pane->isLibraryShown());
        platX11FakeMotion(rest.x, rest.y + 150);
        settleLibrary();
        RECT open;
        GetWindowRect(paneWindow, &open);
        // In the main window's left half the library opens to the right: the
        // column keeps its place.
        EXPECT_EQ(open.left, closed.left);
        EXPECT_EQ(open.top, closed.top);
        EXPECT_EQ(open.bottom, closed.bottom);

        // The screen shows the pane as it drew itself, the library now
        // where the canvas was.
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return opaqueDiffering(programX11::storedPixelsOf(paneWindow),
                                   programX11::screenPixelsOver(open)) == 0;
        })) << "the screen shows the pane's own picture";
        const programX11::WindowPixels opened = programX11::screenPixelsOver(beside);
        EXPECT_GT(differing(before, opened), 5000) << "the library covers the canvas";

        // The current brush's icon in its set shows on the screen: darker
        // than the set's background, and the same pixels the pane drew.
        const int32_t current = currentBrushId();
        TpBrushLayoutItem* icon = pane->groupContainer()->findItem(current);
        ASSERT_NE(icon, nullptr);
        RECT iconBox;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, icon, &iconBox));
        ASSERT_GE(iconBox.top, open.top);
        ASSERT_LE(iconBox.bottom, open.bottom);
        EXPECT_GT(pixelsUnlike(iconBox, 0xEFEFEF), 200) << "the set shows the brush's icon";
        // And its name in the preview panel, in dark text.
        EXPECT_EQ(pane->nameItem()->text(), TpBrushPresetLibrary::instance().displayName(current));
        RECT nameBox;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->nameItem(), &nameBox));
        // The name starts at the item's left.
        const POINT nameStart{nameBox.left + 16, (nameBox.top + nameBox.bottom) / 2};
        const int darkest = programX11::darkestNear(programX11::screenPixelsOverWindow(paneWindow),
                                                    open, nameStart, 12);
        EXPECT_LT(darkest, 300) << "the preview panel shows the brush's name";

        // Scrolled down by the wheel, the sets pass under the preview panel
        // and stop at its edge: the panel's free strip between its texts
        // and its stroke shows its own background only.
        platX11FakeMotion(centreOf(iconBox).x, centreOf(iconBox).y);
        settleLibrary();
        ktUI::Rectangle view;
        ASSERT_TRUE(pane->scrolledLayouts()->itemRect(
            static_cast<ktUI::WindowLayout*>(pane->groupContainer()), view));
        const double topBefore = view.y();
        for (int i = 0; i < 3; ++i) {
            platX11FakeWheel(-1);
            settleLibrary();
        }
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            ktUI::Rectangle now;
            return pane->scrolledLayouts()->itemRect(
                       static_cast<ktUI::WindowLayout*>(pane->groupContainer()), now) &&
                   now.y() < topBefore - 39;
        })) << "the wheel scrolled the sets";
        // The pointer leaves the sets first: resting on an icon, it shows the
        // icon's tip once the hover time is up, and the tip may lie over the
        // strip (a slow window manager makes the steps before take that long).
        platX11FakeMotion(rest.x, rest.y);
        // The sets run on below their view, which ends on the library's
        // foot strip: the strip shows its own grey only.
        RECT foot;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->operationStrip(), &foot));
        const RECT footInside{foot.left + 2, foot.top + 2, foot.right - 2, foot.bottom - 1};
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return pixelsUnlike(footInside, 0xD6D5D5) == 0;
        })) << "no set icon is drawn over the library's foot strip: "
            << pixelsUnlike(footInside, 0xD6D5D5) << " pixels of the screen differ, "
            << firstUnlike(footInside, 0xD6D5D5);
        programX11::keepSnapshotOnFailure(scene.window, scene.program.folder(), "open.png");

        // The second click closes the library: the column alone again, the
        // canvas back beside it.
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        ASSERT_TRUE(clickLibraryToggle(pane, 83)) << "the pane narrowed to its column";
        EXPECT_FALSE(pane->isLibraryShown());
        RECT again;
        GetWindowRect(paneWindow, &again);
        EXPECT_EQ(again.left, closed.left);
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return differing(before, programX11::screenPixelsOver(beside)) < 50;
        })) << "the canvas shows again where the library was";
    }
    scene.program.stop();
}

TEST(BrushLibraryX11, TheToggleOpensTheLibrarySidewaysAndClosesIt) {
    programX11::expectSessionPasses(
        "BrushLibraryX11Session.TheToggleOpensTheLibrarySidewaysAndClosesIt",
        "BRUSH_LIBRARY_SESSION");
}

// Opened at the pane's first height, the library shows the first set's
// title and whole rows of its icons: every row that reaches into the sets'
// view lies wholly inside it, and the screen shows each of its icons down to
// the icon's lower edge, above the library's foot strip.
TEST(BrushLibraryX11Session, TheFirstSetShowsWholeRowsOfIcons) {
    if (!std::getenv("BRUSH_LIBRARY_ROWS_SESSION"))
        GTEST_SKIP() << "only as the session of the brush library rows test";
    LibraryScene scene;
    ASSERT_NO_FATAL_FAILURE(openScene(scene, "qbrushrows"));
    {
        TpBrushPane* pane = scene.pane;
        HWND paneWindow = paneHwnd(pane);
        const POINT rest = programX11::clientCentreOnScreen(scene.window);
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        RECT closed;
        GetWindowRect(paneWindow, &closed);
        ASSERT_EQ(closed.bottom - closed.top, pane->visiblePaneHeight()) << "its first height";
        ASSERT_TRUE(clickLibraryToggle(pane, 83 + TpBrushPane::kLibraryWidth));
        platX11FakeMotion(rest.x, rest.y + 150);
        RECT open;
        GetWindowRect(paneWindow, &open);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return opaqueDiffering(programX11::storedPixelsOf(paneWindow),
                                   programX11::screenPixelsOver(open)) == 0;
        })) << "the screen shows the pane's own picture";

        // The sets' view: from the preview panel's foot to the foot strip.
        RECT preview, foot;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->previewPanel(), &preview));
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->operationStrip(), &foot));
        const int viewTop = preview.bottom, viewBottom = foot.top;
        TpBrushGroupLayout* first = pane->groupContainer()->groupAt(0);
        ASSERT_GE(first->visibleRowCount(), 1);
        int wholeRows = 0;
        for (int k = 0; k < first->rowCount(); ++k) {
            TpBrushSubgroupLayout* row = first->rowAt(k);
            RECT r;
            if (!row->isVisible() || !brushLibraryItemOnScreen(pane, row, &r))
                continue;
            if (r.bottom <= viewTop || r.top >= viewBottom)
                continue;
            SCOPED_TRACE("row " + std::to_string(k));
            EXPECT_GE(r.top, viewTop);
            EXPECT_LE(r.bottom, viewBottom) << "the row runs under the foot strip";
            if (r.top < viewTop || r.bottom > viewBottom)
                continue;
            ++wholeRows;
            // Each icon's lower edge shows: its last rows of pixels hold the
            // icon's frame, darker than the set's background, and nothing of
            // the foot strip's grey.
            for (int i = 0; i < row->itemCount(); ++i) {
                RECT icon;
                if (!row->itemAt(i)->isVisible() ||
                    !brushLibraryItemOnScreen(pane, row->itemAt(i), &icon))
                    continue;
                SCOPED_TRACE("icon " + std::to_string(i));
                const RECT lowEdge{icon.left, icon.bottom - 4, icon.right, icon.bottom};
                const programX11::WindowPixels edge = programX11::screenPixelsOver(lowEdge);
                EXPECT_EQ(programX11::countWithin(
                              edge, 0, 0, edge.width, edge.height,
                              [](uint32_t px) { return (px & 0xFFFFFFu) == 0xD6D5D5u; }),
                          0);
                EXPECT_GT(programX11::countWithin(
                              edge, 0, 0, edge.width, edge.height,
                              [](uint32_t px) { return programX11::brightnessOf(px) < 600; }),
                          10)
                    << "the icon's lower frame shows";
            }
        }
        EXPECT_GE(wholeRows, 1) << "a whole row of the first set shows under its title";
        programX11::keepSnapshotOnFailure(paneWindow, scene.program.folder(), "rows.png");
    }
    scene.program.stop();
}

TEST(BrushLibraryX11, TheFirstSetShowsWholeRowsOfIcons) {
    programX11::expectSessionPasses("BrushLibraryX11Session.TheFirstSetShowsWholeRowsOfIcons",
                                    "BRUSH_LIBRARY_ROWS_SESSION");
}

TEST(BrushLibraryX11Session, ALibraryBrushDraggedOntoTheColumnTakesThatPlace) {
    if (!std::getenv("BRUSH_LIBRARY_DROP_SESSION"))
        GTEST_SKIP() << "only as the session of the brush library drop test";
    LibraryScene scene;
    ASSERT_NO_FATAL_FAILURE(openScene(scene, "qbrushdrop"));
    {
        TpBrushPane* pane = scene.pane;
        HWND paneWindow = paneHwnd(pane);
        const POINT rest = programX11::clientCentreOnScreen(scene.window);
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        ASSERT_TRUE(clickLibraryToggle(pane, 83 + TpBrushPane::kLibraryWidth));
        settleLibrary();
        RECT open;
        GetWindowRect(paneWindow, &open);

        // A brush of the library that the column does not show, wholly in
        // view between the preview panel and the foot strip.
        const std::vector<int32_t>& column = TpBrushPresetLibrary::instance().quickGroup();
        RECT panel, foot;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->previewPanel(), &panel));
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->operationStrip(), &foot));
        TpBrushLayoutItem* dragged = nullptr;
        RECT from{};
        auto findDragged = [&] {
            ktDynArrayOf<TpBrushGroupLayout*> groups;
            pane->groupContainer()->collectGroups(groups);
            const TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
            for (TpBrushGroupLayout* group : groups) {
                if (!group->isVisible())
                    continue;
                const int32_t set = group->groupIndex();
                for (int32_t i = 0; i < library.presetCount(set); ++i) {
                    const int32_t brush = library.cmdIdAt(set, i);
                    if (std::find(column.begin(), column.end(), brush) != column.end())
                        continue;
                    TpBrushLayoutItem* icon = group->findItem(brush);
                    RECT r;
                    if (icon && brushLibraryItemOnScreen(pane, icon, &r) && r.top >= panel.bottom &&
                        r.bottom <= foot.top && r.left > open.left + 90) {
                        dragged = icon;
                        from = r;
                        return true;
                    }
                }
            }
            return false;
        };
        // The sets' view is short: the wheel brings a whole row into it.
        platX11FakeMotion(open.left + 400, foot.top - 10);
        settleLibrary();
        for (int notch = 0; notch < 12 && !findDragged(); ++notch) {
            platX11FakeWheel(-1);
            settleLibrary();
        }
        ASSERT_NE(dragged, nullptr) << "a library brush outside the column is in view";
        const int32_t draggedId = dragged->presetId();
        TpBrushLayoutItem* slot = pane->brushLines()[0]->itemAt(1);
        RECT to;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, slot, &to));
        const int32_t replaced = slot->presetId();
        const programX11::WindowPixels slotBefore = programX11::screenPixelsOver(to);

        // Held over the column's icon, the pane frames it in blue.
        programX11::pressAt(centreOf(from));
        settleLibrary();
        programX11::moveTo(centreOf(from), centreOf(to));
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return pane->dropTarget() == slot; }))
            << "the column's icon is the drop target";
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            const programX11::WindowPixels now = programX11::screenPixelsOver(to);
            int frame = 0;
            for (int y = 0; y < now.height; ++y)
                frame += (now.at(0, y) & 0xFFFFFFu) == 0x2F6AA8u;
            return frame > now.height / 2;
        })) << "the drop frame shows along the icon's left edge";
        programX11::keepSnapshotOnFailure(scene.window, scene.program.folder(), "drop.png");

        // Let go: the column shows the library brush in that place.
        platX11FakeButton(1, false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return pane->brushLines()[0]->itemAt(1)->presetId() == draggedId;
        })) << "the dropped brush took the column's place";
        EXPECT_EQ(TpBrushPresetLibrary::instance().quickGroup()[1], draggedId);
        EXPECT_NE(replaced, draggedId);
        platX11FakeMotion(rest.x, rest.y + 200);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            const programX11::WindowPixels now = programX11::screenPixelsOver(to);
            int frame = 0, changed = differing(slotBefore, now);
            for (int y = 0; y < now.height; ++y)
                frame += (now.at(0, y) & 0xFFFFFFu) == 0x2F6AA8u;
            return frame == 0 && changed > 100;
        })) << "the slot shows another icon and no drop frame";
    }
    scene.program.stop();
}

TEST(BrushLibraryX11, ALibraryBrushDraggedOntoTheColumnTakesThatPlace) {
    programX11::expectSessionPasses(
        "BrushLibraryX11Session.ALibraryBrushDraggedOntoTheColumnTakesThatPlace",
        "BRUSH_LIBRARY_DROP_SESSION");
}

TEST(BrushLibraryX11Session, DefaultLayoutPutsAMovedPaneBack) {
    if (!std::getenv("BRUSH_LAYOUT_SESSION"))
        GTEST_SKIP() << "only as the session of the default layout test";
    LibraryScene scene;
    ASSERT_NO_FATAL_FAILURE(openScene(scene, "qdefaultlayout"));
    {
        TpBrushPane* pane = scene.pane;
        HWND paneWindow = paneHwnd(pane);
        const POINT rest = programX11::clientCentreOnScreen(scene.window);
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        RECT home;
        GetWindowRect(paneWindow, &home);
        const programX11::WindowPixels atHome = programX11::screenPixelsOver(home);

        // Dragged by its title bar into the canvas.
        RECT title;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->titleLayout(), &title));
        const POINT grip{title.left + 20, (title.top + title.bottom) / 2};
        programX11::pressAt(grip);
        settleLibrary();
        programX11::moveTo(grip, POINT{grip.x + 240, grip.y + 90});
        platX11FakeButton(1, false);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            RECT now;
            GetWindowRect(paneWindow, &now);
            return now.left > home.left + 150;
        })) << "the pane followed the drag";
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return differing(atHome, programX11::screenPixelsOver(home)) > 1000;
        })) << "the pane's old place shows the canvas";

        // Window > Default Layout: back at its place, looking as it did.
        ASSERT_TRUE(programX11::chooseMenuItem(scene.window, u"&Window", u"Default Layout"));
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            RECT now;
            GetWindowRect(paneWindow, &now);
            return now.left == home.left && now.top == home.top && IsWindowVisible(paneWindow);
        })) << "the pane went back to its default place";
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return differing(atHome, programX11::screenPixelsOver(home)) == 0;
        })) << "the screen shows the pane at home as it was";
        programX11::keepSnapshotOnFailure(scene.window, scene.program.folder(), "layout.png");
    }
    scene.program.stop();
}

TEST(BrushLibraryX11, DefaultLayoutPutsAMovedPaneBack) {
    programX11::expectSessionPasses("BrushLibraryX11Session.DefaultLayoutPutsAMovedPaneBack",
                                    "BRUSH_LAYOUT_SESSION");
}

TEST(BrushLibraryX11Session, ADoubleClickOnTheBrushNameRenamesTheBrush) {
    if (!std::getenv("BRUSH_RENAME_SESSION"))
        GTEST_SKIP() << "only as the session of the brush rename test";
    LibraryScene scene;
    ASSERT_NO_FATAL_FAILURE(openScene(scene, "qbrushname"));
    {
        TpBrushPane* pane = scene.pane;
        const POINT rest = programX11::clientCentreOnScreen(scene.window);
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        ASSERT_TRUE(clickLibraryToggle(pane, 83 + TpBrushPane::kLibraryWidth));
        const int32_t current = currentBrushId();
        ASSERT_TRUE(TpBrushPresetLibrary::instance().hasPreset(current));
        RECT nameBox;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->nameItem(), &nameBox));
        platX11FakeMotion(rest.x, rest.y + 200);
        settleLibrary();
        const programX11::WindowPixels before = programX11::screenPixelsOver(nameBox);

        // A double click on the name puts the edit box over it.
        const POINT on{nameBox.left + 20, (nameBox.top + nameBox.bottom) / 2};
        programX11::doubleClickAt(on);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return pane->nameItem()->isEditing(); }))
            << "the name is being edited";
        programX11::settleProgram(4);
        programX11::pressChord({VK_CONTROL, 'A'}, true);
        // A name the brush does not have yet.
        const bool sky = TpBrushPresetLibrary::instance().displayName(current) != u"Sky";
        const ktString::IString typed(sky ? u"Sky" : u"Sea");
        programX11::pressChord({VK_SHIFT, 'S'}, true);
        programX11::pressChord({UINT(sky ? 'K' : 'E')}, true);
        programX11::pressChord({UINT(sky ? 'Y' : 'A')}, true);
        programX11::pressChord({VK_RETURN}, true);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return TpBrushPresetLibrary::instance().displayName(current) == typed;
        })) << "the library's brush took the typed name";
        EXPECT_EQ(pane->nameItem()->text(), typed);
        EXPECT_FALSE(pane->nameItem()->isEditing());
        // The panel shows the new name where the old one was.
        platX11FakeMotion(rest.x, rest.y + 200);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return differing(before, programX11::screenPixelsOver(nameBox)) > 40;
        })) << "the name's pixels changed";
        const int darkest = programX11::darkestNear(
            programX11::screenPixelsOverWindow(paneHwnd(pane)),
            [&] {
                RECT r;
                GetWindowRect(paneHwnd(pane), &r);
                return r;
            }(),
            POINT{nameBox.left + 12, (nameBox.top + nameBox.bottom) / 2}, 10);
        EXPECT_LT(darkest, 300) << "the new name is drawn in dark text";
        programX11::keepSnapshotOnFailure(scene.window, scene.program.folder(), "rename.png");
    }
    scene.program.stop();
}

TEST(BrushLibraryX11, ADoubleClickOnTheBrushNameRenamesTheBrush) {
    programX11::expectSessionPasses(
        "BrushLibraryX11Session.ADoubleClickOnTheBrushNameRenamesTheBrush", "BRUSH_RENAME_SESSION");
}

// The pointer over a brush icon, in the column and in the library, shows
// the icon's hover look; the pointer gone, the icon looks as before. The
// current brush keeps its chosen look under the pointer. The library's
// margins above the preview panel and below the foot strip are see-through:
// the canvas shows there as before the library opened.
TEST(BrushLibraryX11Session, AnIconUnderThePointerShowsItsHoverLook) {
    if (!std::getenv("BRUSH_HOVER_SESSION"))
        GTEST_SKIP() << "only as the session of the brush hover test";
    LibraryScene scene;
    ASSERT_NO_FATAL_FAILURE(openScene(scene, "qbrushhover"));
    {
        TpBrushPane* pane = scene.pane;
        HWND paneWindow = paneHwnd(pane);
        const POINT rest = programX11::clientCentreOnScreen(scene.window);
        platX11FakeMotion(rest.x, rest.y + 150);
        settleLibrary();
        RECT closed;
        GetWindowRect(paneWindow, &closed);
        const RECT beside{closed.right + 1, closed.top, closed.right + TpBrushPane::kLibraryWidth,
                          closed.bottom};
        const programX11::WindowPixels canvas = programX11::screenPixelsOver(beside);
        ASSERT_TRUE(clickLibraryToggle(pane, 83 + TpBrushPane::kLibraryWidth));
        platX11FakeMotion(rest.x, rest.y + 150);
        settleLibrary();
        RECT open, panel, foot;
        GetWindowRect(paneWindow, &open);
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->previewPanel(), &panel));
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->operationStrip(), &foot));

        // The margins: the rows above the preview panel (and its own top
        // line) and those below the foot strip, across the library.
        const int above = TpBrushPane::kLibraryTopMargin, below = TpBrushPane::kLibraryFootMargin;
        const RECT top{beside.left + 1, open.top, beside.right - 1, open.top + above};
        const RECT bottom{beside.left + 1, open.bottom - below, beside.right - 1, open.bottom};
        EXPECT_EQ(panel.top, open.top + above + 1);
        EXPECT_EQ(foot.bottom, open.bottom - below);
        for (const RECT& margin : {top, bottom}) {
            if (margin.bottom == margin.top)
                continue;
            SCOPED_TRACE(margin.top == open.top ? "top margin" : "bottom margin");
            EXPECT_EQ(storedUnseen(paneWindow, open, margin), 0) << "the pane leaves it clear";
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                const programX11::WindowPixels now = programX11::screenPixelsOver(margin);
                int amiss = 0;
                for (int y = 0; y < now.height; ++y)
                    for (int x = 0; x < now.width; ++x)
                        amiss +=
                            (now.at(x, y) & 0xFFFFFFu) !=
                            (canvas.at(margin.left - beside.left + x, margin.top - beside.top + y) &
                             0xFFFFFFu);
                return amiss == 0;
            })) << "the canvas shows through as before";
        }
        programX11::keepSnapshotOnFailure(scene.window, scene.program.folder(), "margins.png");
        const int32_t current = currentBrushId();

        // A column icon and a library icon of brushes other than the current
        // one, wholly in view.
        TpBrushLayoutItem* columnIcon = nullptr;
        for (int i = 0; i < pane->brushLines()[0]->itemCount() && !columnIcon; ++i) {
            TpBrushLayoutItem* icon = pane->brushLines()[0]->itemAt(i);
            RECT r;
            if (icon->presetId() >= 0 && icon->presetId() != current &&
                brushLibraryItemOnScreen(pane, icon, &r) && r.bottom - r.top == 40)
                columnIcon = icon;
        }
        ASSERT_NE(columnIcon, nullptr);
        TpBrushLayoutItem* libraryIcon = nullptr;
        {
            ktDynArrayOf<TpBrushGroupLayout*> groups;
            pane->groupContainer()->collectGroups(groups);
            const TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
            for (TpBrushGroupLayout* group : groups) {
                if (!group->isVisible() || libraryIcon)
                    continue;
                for (int32_t i = 0; i < library.presetCount(group->groupIndex()); ++i) {
                    const int32_t brush = library.cmdIdAt(group->groupIndex(), i);
                    TpBrushLayoutItem* icon = group->findItem(brush);
                    RECT r;
                    if (brush != current && icon && brushLibraryItemOnScreen(pane, icon, &r) &&
                        r.top >= panel.bottom && r.bottom <= foot.top && r.left > open.left + 90) {
                        libraryIcon = icon;
                        break;
                    }
                }
            }
        }
        if (!libraryIcon) {
            // The sets' view is short: the wheel brings a whole row into it.
            platX11FakeMotion(open.left + 400, foot.top - 10);
            settleLibrary();
            ktDynArrayOf<TpBrushGroupLayout*> groups;
            for (int notch = 0; notch < 12 && !libraryIcon; ++notch) {
                platX11FakeWheel(-1);
                settleLibrary();
                groups.clear();
                pane->groupContainer()->collectGroups(groups);
                for (TpBrushGroupLayout* group : groups) {
                    const TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
                    for (int32_t i = 0; group->isVisible() && !libraryIcon &&
                                        i < library.presetCount(group->groupIndex());
                         ++i) {
                        const int32_t brush = library.cmdIdAt(group->groupIndex(), i);
                        TpBrushLayoutItem* icon = group->findItem(brush);
                        RECT r;
                        if (brush != current && icon && brushLibraryItemOnScreen(pane, icon, &r) &&
                            r.top >= panel.bottom && r.bottom <= foot.top &&
                            r.left > open.left + 90)
                            libraryIcon = icon;
                    }
                }
            }
            platX11FakeMotion(rest.x, rest.y + 150);
            settleLibrary();
        }
        ASSERT_NE(libraryIcon, nullptr) << "a library brush is in view";

        // The pointer near the icon's foot, so that its tool tip shows below it.
        const auto pointAt = [](const RECT& r) {
            return POINT{(r.left + r.right) / 2, r.bottom - 4};
        };
        for (TpBrushLayoutItem* icon : {columnIcon, libraryIcon}) {
            SCOPED_TRACE(icon == columnIcon ? "column icon" : "library icon");
            RECT box;
            ASSERT_TRUE(brushLibraryItemOnScreen(pane, icon, &box));
            const programX11::WindowPixels plain = programX11::screenPixelsOver(box);
            const POINT on = pointAt(box);
            platX11FakeMotion(on.x, on.y);
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                return icon->rep()->state() == 1 &&
                       differing(plain, programX11::screenPixelsOver(box)) > 40;
            })) << "the icon shows its hover look";
            // What shows is the pane's own picture of the hovered icon.
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] { return storedDiffering(paneWindow, open, box) == 0; }));
            programX11::keepSnapshotOnFailure(scene.window, scene.program.folder(), "hover.png");
            platX11FakeMotion(rest.x, rest.y + 150);
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                return icon->rep()->state() == 0 &&
                       differing(plain, programX11::screenPixelsOver(box)) == 0;
            })) << "the pointer gone, the icon looks as before";
        }

        // The current brush keeps its chosen look.
        TpBrushLayoutItem* chosen = pane->brushLines()[0]->itemAt(0);
        for (int i = 0; i < pane->brushLines()[0]->itemCount(); ++i)
            if (pane->brushLines()[0]->itemAt(i)->presetId() == current)
                chosen = pane->brushLines()[0]->itemAt(i);
        ASSERT_EQ(chosen->presetId(), current);
        RECT chosenBox;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, chosen, &chosenBox));
        const programX11::WindowPixels chosenLook = programX11::screenPixelsOver(chosenBox);
        const POINT on = pointAt(chosenBox);
        platX11FakeMotion(on.x, on.y);
        programX11::settleProgram(6);
        EXPECT_EQ(chosen->rep()->state(), 2);
        EXPECT_EQ(differing(chosenLook, programX11::screenPixelsOver(chosenBox)), 0);
    }
    scene.program.stop();
}

TEST(BrushLibraryX11, AnIconUnderThePointerShowsItsHoverLook) {
    programX11::expectSessionPasses("BrushLibraryX11Session.AnIconUnderThePointerShowsItsHoverLook",
                                    "BRUSH_HOVER_SESSION");
}

// The column's foot bar dragged down grows the pane by whole rows of icons
// (its top stays), the new row showing the column's next icons; dragged far
// up it stops at one row.
TEST(BrushLibraryX11Session, TheFootBarResizesThePaneByWholeRows) {
    if (!std::getenv("BRUSH_FOOT_SESSION"))
        GTEST_SKIP() << "only as the session of the brush foot bar test";
    LibraryScene scene;
    ASSERT_NO_FATAL_FAILURE(openScene(scene, "qbrushfoot"));
    {
        TpBrushPane* pane = scene.pane;
        HWND paneWindow = paneHwnd(pane);
        const POINT rest = programX11::clientCentreOnScreen(scene.window);
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        RECT start;
        GetWindowRect(paneWindow, &start);
        const int fixed = pane->paletteFixedHeight();
        ASSERT_EQ(start.bottom - start.top, 160 + fixed) << "four rows at first";
        ASSERT_GE(pane->brushLines()[0]->length(), 5 * 40) << "the column has a fifth row";

        // Down by 52 pixels: five rows (52 is nearer 40 than 80).
        RECT bar;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->bottomBar(), &bar));
        POINT grip{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
        dragSlowly(grip, POINT{grip.x, grip.y + 52});
        const auto height = [&] {
            RECT now;
            GetWindowRect(paneWindow, &now);
            return int(now.bottom - now.top);
        };
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return height() == 200 + fixed; }))
            << "the pane snapped to five rows, not " << height() - fixed << "; the bar at "
            << bar.left << "," << bar.top << "-" << bar.right << "," << bar.bottom << " in "
            << start.left << "," << start.top << "-" << start.right << "," << start.bottom;
        RECT grown;
        GetWindowRect(paneWindow, &grown);
        EXPECT_EQ(grown.top, start.top) << "the top stays";
        EXPECT_EQ(grown.left, start.left);
        platX11FakeMotion(rest.x, rest.y);
        // The fifth row shows the column's icons where the canvas was.
        TpBrushLayoutItem* fifth = pane->brushLines()[0]->itemAt(4);
        RECT fifthBox;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, fifth, &fifthBox));
        EXPECT_GE(fifthBox.top, start.bottom - 13 - 40);
        EXPECT_LE(fifthBox.bottom, grown.bottom - 13);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return opaqueDiffering(programX11::storedPixelsOf(paneWindow),
                                   programX11::screenPixelsOver(grown)) == 0;
        })) << "the screen shows the grown pane's own picture";
        EXPECT_GT(pixelsUnlike(fifthBox, 0xF2F2F2), 200) << "an icon shows in the new row";
        RECT newBar;
        ASSERT_TRUE(brushLibraryItemOnScreen(pane, pane->bottomBar(), &newBar));
        EXPECT_EQ(newBar.bottom, grown.bottom) << "the foot bar moved down with the pane";
        programX11::keepSnapshotOnFailure(scene.window, scene.program.folder(), "grown.png");

        // Far up: one row is the least.
        grip = POINT{(newBar.left + newBar.right) / 2, (newBar.top + newBar.bottom) / 2};
        dragSlowly(grip, POINT{grip.x, grip.y - 300});
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return height() == 40 + fixed; }))
            << "the pane stopped at one row, not " << height() - fixed;
        RECT least;
        GetWindowRect(paneWindow, &least);
        EXPECT_EQ(least.top, start.top);
        platX11FakeMotion(rest.x, rest.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return opaqueDiffering(programX11::storedPixelsOf(paneWindow),
                                   programX11::screenPixelsOver(least)) == 0;
        }));
    }
    scene.program.stop();
}

TEST(BrushLibraryX11, TheFootBarResizesThePaneByWholeRows) {
    programX11::expectSessionPasses("BrushLibraryX11Session.TheFootBarResizesThePaneByWholeRows",
                                    "BRUSH_FOOT_SESSION");
}

// The default layout of the panes: the tool pane along the top, the brush
// pane at the left and the layer pane at the right, each dragged away by its
// handle, come back to their places with Window > Default Layout, the screen
// showing each as it was (the layer pane, hidden in the default layout, when
// it is shown again).
TEST(BrushLibraryX11Session, DefaultLayoutPutsEveryMovedPaneBack) {
    if (!std::getenv("PANES_LAYOUT_SESSION"))
        GTEST_SKIP() << "only as the session of the panes' default layout test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpaneslayout"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setToolPaletteVisible(true);
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settleLibrary();
        const POINT rest = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(rest.x, rest.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        settleLibrary();
        ASSERT_TRUE(programX11::settleProgramUntil([] {
            return getToolPaneController()->pane() && existingLayerPaneController() &&
                   getBrushPaneController().pane();
        })) << "the three panes are made";
        TpToolPaneController* tools = getToolPaneController();
        TpLayerPaneController* layers = existingLayerPaneController();
        struct Pane {
            const char* name;
            TpPane* pane;
            ktUI::WindowLayoutItem* handle;
            HWND hwnd;
            RECT home;
            programX11::WindowPixels look;
        };
        Pane panes[] = {
            {"tool pane", tools->pane(), tools->pane()->leftGrip(), nullptr, RECT{}, {}},
            {"brush pane",
             getBrushPaneController().pane(),
             getBrushPaneController().pane()->titleLayout(),
             nullptr,
             RECT{},
             {}},
            {"layer pane", layers->pane(), layers->pane()->title(), nullptr, RECT{}, {}},
        };
        RECT frame;
        GetWindowRect(window, &frame);
        for (Pane& p : panes) {
            SCOPED_TRACE(p.name);
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                auto* native = dynamic_cast<ktUI::WinPanelWindow*>(p.pane->implementation());
                p.hwnd = native ? native->hwnd() : nullptr;
                return p.hwnd && IsWindowVisible(p.hwnd);
            })) << "shown";
            GetWindowRect(p.hwnd, &p.home);
        }
        // Where the layout puts them: the tool pane centred along the top,
        // the brush pane at the left edge, the layer pane at the right.
        EXPECT_NEAR((panes[0].home.left + panes[0].home.right) / 2.0,
                    (frame.left + frame.right) / 2.0, 1.0);
        EXPECT_LT(panes[0].home.top, panes[1].home.top);
        // The left edge inside the frame a window manager draws.
        POINT inner{};
        ASSERT_TRUE(platWindowStoreOrigin(window, &inner));
        EXPECT_EQ(panes[1].home.left, inner.x);
        EXPECT_GT(panes[2].home.left, (frame.left + frame.right) / 2);
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();
        for (Pane& p : panes)
            p.look = programX11::screenPixelsOver(p.home);

        // Each dragged by its handle toward the middle of the canvas.
        const int shifts[][2] = {{-120, 160}, {220, 60}, {-200, 40}};
        int i = 0;
        for (Pane& p : panes) {
            SCOPED_TRACE(p.name);
            ktUI::Rectangle slot;
            ASSERT_TRUE(findItemRect(p.pane, p.handle, slot));
            const POINT grip{p.home.left + int(slot.x() + slot.width() / 2),
                             p.home.bottom - int(slot.y() + slot.height() / 2)};
            const POINT to{grip.x + shifts[i][0], grip.y + shifts[i][1]};
            ++i;
            dragSlowly(grip, to);
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                RECT now;
                GetWindowRect(p.hwnd, &now);
                return std::abs(now.left - p.home.left) > 30 || std::abs(now.top - p.home.top) > 30;
            })) << "the pane followed the drag";
        }
        platX11FakeMotion(rest.x, rest.y);
        settleLibrary();

        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Window", u"Default Layout"));
        platX11FakeMotion(rest.x, rest.y);
        // The layer pane is hidden in the default layout; shown again, it
        // is at its default place.
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !IsWindowVisible(panes[2].hwnd); }))
            << "the layer pane went with the default layout";
        EXPECT_FALSE(TpModelessDialogManager::instance().isLayersEditorVisible());
        (void)layers->show();
        for (Pane& p : panes) {
            SCOPED_TRACE(p.name);
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                RECT now;
                GetWindowRect(p.hwnd, &now);
                return now.left == p.home.left && now.top == p.home.top &&
                       now.right == p.home.right && now.bottom == p.home.bottom &&
                       IsWindowVisible(p.hwnd);
            })) << "back at its place "
                << p.home.left << "," << p.home.top << "-" << p.home.right << "," << p.home.bottom
                << ", not " << [&] {
                       RECT now;
                       GetWindowRect(p.hwnd, &now);
                       return std::to_string(now.left) + "," + std::to_string(now.top) + "-" +
                              std::to_string(now.right) + "," + std::to_string(now.bottom);
                   }();
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                return differing(p.look, programX11::screenPixelsOver(p.home)) == 0;
            })) << "the screen shows it as it was";
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "panes.png");
    }
    program.stop();
}

TEST(BrushLibraryX11, DefaultLayoutPutsEveryMovedPaneBack) {
    programX11::expectSessionPasses("BrushLibraryX11Session.DefaultLayoutPutsEveryMovedPaneBack",
                                    "PANES_LAYOUT_SESSION");
}
