// Renaming a layer from its row in the layer pane, on a real X server: a
// pen press on a row that is not current makes it current and opens the
// layer operations menu under the pen; a stroke east picks "Rename
// Layer...", Name Layer opens, typed text and OK rename the layer, and the
// row's caption shows the new name's ink.
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkPopup.h"
#include "Application/Panes/TpPanLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerNameEdit.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorControllerProxy.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIRectangle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using RenameClock = std::chrono::steady_clock;

constexpr int kRenameNameEdit = 1003;

struct RenameWatch {
    POINT press{};
    RenameClock::time_point opened;
    bool moved = false;
    bool released = false;
    uint32_t dialogTemplate = 0;
    bool typed = false;
};
RenameWatch* gRename = nullptr;

// While the row's menu is open: once it shows and is at rest, stroke east
// (the ring's first place, "Rename Layer..."), and let go once the menu has
// taken the moves from its queue.
void strokeToRename(HWND popup) {
    RenameWatch& w = *gRename;
    if (w.released)
        return;
    if (w.moved) {
        platSyncDisplay();
        if (HIWORD(GetQueueStatus(QS_MOUSEMOVE)) & QS_MOUSEMOVE)
            return;
        platX11FakeButton(1, false);
        w.released = true;
        return;
    }
    // At rest as far as the menu's own loop goes: it takes the menu's
    // messages alone, so what else waits must wait for it.
    if (!IsWindowVisible(popup) || !platThreadIdle(100, popup))
        return;
    platX11FakeMotion(w.press.x + 30, w.press.y);
    platX11FakeMotion(w.press.x + 70, w.press.y);
    w.moved = true;
}

// Name Layer: the whole name replaced by "Sky", then OK.
void typeSky(HWND dialog, uint32_t id) {
    using programX11::clickItemCentre;
    using programX11::pumpDialogUntil;
    gRename->dialogTemplate = id;
    HWND edit = GetDlgItem(dialog, kRenameNameEdit);
    pumpDialogUntil(
        dialog, [] { return false; }, 0.3);
    clickItemCentre(edit);
    pumpDialogUntil(dialog, [&] { return GetFocus() == edit; });
    programX11::pressChord({VK_CONTROL, 'A'});
    programX11::pressChord({VK_SHIFT, 'S'});
    programX11::tapKey('K');
    programX11::tapKey('Y');
    gRename->typed = pumpDialogUntil(dialog, [&] {
        WCHAR now[64] = {};
        GetWindowTextW(edit, now, 64);
        return std::u16string(now) == u"Sky";
    });
    clickItemCentre(GetDlgItem(dialog, IDOK));
    platSyncDisplay();
}

RECT renamePaneRect(TpLayerPane* pane) {
    RECT r{};
    if (auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()))
        GetWindowRect(native->hwnd(), &r);
    return r;
}

// The item's rectangle in the pane, from the pane's top left.
RECT renameItemRect(TpLayerPane* pane, ktUI::WindowLayoutItem* item) {
    ktUI::Rectangle r;
    EXPECT_TRUE(findItemRect(pane, item, r));
    ktUI::Rectangle frame;
    pane->frame(frame);
    const int top = int(frame.height() - (r.y() + r.height()));
    return RECT{int(r.x()), top, int(r.x() + r.width()), top + int(r.height())};
}

int darkAt(const programX11::WindowPixels& shown, const RECT& row, const std::vector<POINT>& ink) {
    int dark = 0;
    for (const POINT& p : ink)
        dark += programX11::brightnessOf(shown.at(row.left + p.x, row.top + p.y)) < 300;
    return dark;
}

} // namespace

TEST(LayerRenameX11Session, ARowsMenuRenamesTheLayerAndTheRowShowsTheName) {
    if (!std::getenv("LAYER_RENAME_SESSION"))
        GTEST_SKIP() << "only as the session of the layer rename test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qrename"));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureBesideTheLayerPane(program, &window));
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        PaintManager& paint = thePaintManager();
        paint.setLayerName("Ground", 1, PaintManager::kCurrent);
        layers->addLayer();
        programX11::settleProgram(8);
        ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 2);
        ASSERT_EQ(paint.getCurrentLayerIndex(PaintManager::kCurrent), 2);

        TpLayerPane* pane = layers->pane();
        TpLayerLayout* bottom = pane->layerList()->rowFor(1);
        ASSERT_NE(bottom, nullptr);
        const RECT placed = renamePaneRect(pane);
        const RECT row = renameItemRect(pane, bottom);
        const int rowHeight = int(row.bottom - row.top);
        ASSERT_EQ(rowHeight, 66);
        // Where "Sky" will show once the row is current (its caption box is
        // the current row's).
        (void)paint.setCurrentLayer(1, PaintManager::kCurrent, false, true);
        ilImageRef skyCaption = layers->editor()->renderCaption(1, "Sky");
        (void)paint.setCurrentLayer(2, PaintManager::kCurrent, false, true);
        ASSERT_TRUE(skyCaption);
        const std::vector<POINT> ink = programX11::captionInk(skyCaption.get(), rowHeight);
        ASSERT_GT(ink.size(), 8u) << "the caption has ink";
        const programX11::WindowPixels before = programX11::screenPixelsOver(placed);
        const int darkBefore = darkAt(before, row, ink);

        RenameWatch watch;
        watch.press = POINT{placed.left + row.left + 70, placed.top + row.top + 33};
        gRename = &watch;
        ktWinMarkPopup::setTurnHook(&strokeToRename);
        platSetDialogIdleHook(&typeSky);
        platX11FakeMotion(watch.press.x, watch.press.y);
        programX11::settleProgram(2);
        watch.opened = RenameClock::now();
        platX11FakeButton(1, true);
        programX11::settleProgramUntil(
            [&] {
                const char* name = paint.getLayerName(1, PaintManager::kCurrent);
                return name && std::string(name) == "Sky";
            },
            10.0);
        if (!watch.released)
            platX11FakeButton(1, false);
        ktWinMarkPopup::setTurnHook(nullptr);
        platSetDialogIdleHook(nullptr);
        gRename = nullptr;
        programX11::settleProgram(8);

        EXPECT_TRUE(watch.released) << "the row's menu opened";
        EXPECT_EQ(watch.dialogTemplate, 2004u) << "Name Layer opened";
        EXPECT_TRUE(watch.typed);
        EXPECT_EQ(paint.getCurrentLayerIndex(PaintManager::kCurrent), 1);
        const char* name = paint.getLayerName(1, PaintManager::kCurrent);
        EXPECT_STREQ(name ? name : "", "Sky");

        // The row now shows the name's ink where the caption draws it, which
        // "Ground" did not cover.
        const programX11::WindowPixels after = programX11::screenPixelsOver(placed);
        EXPECT_EQ(darkAt(after, row, ink), int(ink.size()));
        EXPECT_LT(darkBefore, int(ink.size()));
        programX11::keepSnapshotOnFailure(window, program.folder(), "renamed.png");
    }
    program.stop();
}

TEST(LayerRenameX11, ARowsMenuRenamesTheLayerAndTheRowShowsTheName) {
    programX11::expectSessionPasses(
        "LayerRenameX11Session.ARowsMenuRenamesTheLayerAndTheRowShowsTheName",
        "LAYER_RENAME_SESSION");
}

namespace {

// A double click on a row, as a user gives it: the first press opens the
// row's menu under the pen, and the rest of the double click (the release,
// the second press and its release) comes while that menu shows, or at
// once when no menu opens.
bool gMenuSeen = false;

void finishDoubleClick(HWND) {
    if (gMenuSeen)
        return;
    gMenuSeen = true;
    platX11FakeButton(1, false);
    platX11FakeButton(1, true);
    platX11FakeButton(1, false);
    platSyncDisplay();
}

void doubleClickAt(POINT p) {
    platX11FakeMotion(p.x, p.y);
    programX11::settleProgram(2);
    gMenuSeen = false;
    ktWinMarkPopup::setTurnHook(&finishDoubleClick);
    platX11FakeButton(1, true);
    platSyncDisplay();
}

void typeSkyAndEnter() {
    programX11::pressChord({VK_SHIFT, 'S'});
    programX11::tapKey('K');
    programX11::tapKey('Y');
    programX11::tapKey(VK_RETURN);
}

} // namespace

// A double click on a layer row puts an edit box over the row's name with
// the name selected; typing and Enter rename the layer, the row shows the
// new name, and Undo gives the old name back, on the layer and in the row.
// Once with the row not current (its first click makes it current) and once
// with the row current already (its first click opens the row's menu, which
// the second press closes).
TEST(LayerRenameX11Session, ADoubleClickOnARowRenamesTheLayerInPlaceAndUndoRestoresIt) {
    if (!std::getenv("LAYER_RENAME_IN_PLACE_SESSION"))
        GTEST_SKIP() << "only as the session of the in-place rename test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qrenamein"));
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureBesideTheLayerPane(program, &window));
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        PaintManager& paint = thePaintManager();
        layers->addLayer();
        programX11::settleProgram(8);
        ASSERT_EQ(paint.getLayerCount(PaintManager::kCurrent), 2);
        TpLayerPane* pane = layers->pane();
        const RECT placed = renamePaneRect(pane);

        struct Case {
            const char* label;
            bool currentFirst;
        };
        for (const Case& c : {Case{"row not current", false}, Case{"row current", true}}) {
            SCOPED_TRACE(c.label);
            paint.setLayerName("Ground", 1, PaintManager::kCurrent);
            (void)paint.setCurrentLayer(c.currentFirst ? 1 : 2, PaintManager::kCurrent, false,
                                        true);
            layers->showLayer(true);
            programX11::settleProgram(8);
            TpLayerLayout* bottom = pane->layerList()->rowFor(1);
            ASSERT_NE(bottom, nullptr);
            const RECT row = renameItemRect(pane, bottom);
            const int rowHeight = int(row.bottom - row.top);
            ASSERT_EQ(rowHeight, 66);
            // Both names as the current row draws them.
            (void)paint.setCurrentLayer(1, PaintManager::kCurrent, false, true);
            ilImageRef skyCaption = layers->editor()->renderCaption(1, "Sky");
            ilImageRef groundCaption = layers->editor()->renderCaption(1, "Ground");
            (void)paint.setCurrentLayer(c.currentFirst ? 1 : 2, PaintManager::kCurrent, false,
                                        true);
            ASSERT_TRUE(skyCaption && groundCaption);
            const std::vector<POINT> sky = programX11::captionInk(skyCaption.get(), rowHeight);
            const std::vector<POINT> ground = programX11::captionInk(groundCaption.get(), rowHeight);
            ASSERT_GT(sky.size(), 8u);
            ASSERT_GT(ground.size(), 8u);

            doubleClickAt(POINT{placed.left + row.left + 70, placed.top + row.top + 33});
            ASSERT_TRUE(
                programX11::settleProgramUntil([&] { return pane->nameEdit()->isEditing(); }, 10.0))
                << "the edit box opened";
            ktWinMarkPopup::setTurnHook(nullptr);
            EXPECT_TRUE(gMenuSeen) << "the first press opened the row's menu";
            // The box covers the caption strip, white behind the name.
            programX11::WindowPixels editing;
            const auto paperShown = [&] {
                programX11::readScreenPixelsOver(placed, &editing);
                return (editing.at(row.left + 25 + 90, row.bottom - 4) & 0xFFFFFFu) == 0xFFFFFFu;
            };
            EXPECT_TRUE(programX11::settleProgramUntil(paperShown))
                << "the box shows over the row's bottom edge";

            typeSkyAndEnter();
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] {
                    const char* name = paint.getLayerName(1, PaintManager::kCurrent);
                    return !pane->nameEdit()->isEditing() && name && std::string(name) == "Sky";
                },
                10.0))
                << "the layer took the typed name";
            // Read once the screen shows the new name whole and the old one
            // gone: under a window manager the edit box's window leaves the
            // screen in the manager's own time, its name over the row's.
            programX11::WindowPixels renamed;
            (void)programX11::settleProgramUntil([&] {
                programX11::readScreenPixelsOver(placed, &renamed);
                return darkAt(renamed, row, sky) == int(sky.size()) &&
                       darkAt(renamed, row, ground) < int(ground.size());
            });
            EXPECT_EQ(darkAt(renamed, row, sky), int(sky.size())) << "the row shows Sky";
            EXPECT_LT(darkAt(renamed, row, ground), int(ground.size()));
            EXPECT_EQ(paint.getCurrentLayerIndex(PaintManager::kCurrent), 1);

            programX11::pressChord({VK_CONTROL, 'Z'});
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] {
                    const char* name = paint.getLayerName(1, PaintManager::kCurrent);
                    return name && std::string(name) == "Ground";
                },
                10.0))
                << "Undo gave the old name back";
            programX11::WindowPixels undone;
            (void)programX11::settleProgramUntil([&] {
                programX11::readScreenPixelsOver(placed, &undone);
                return darkAt(undone, row, ground) == int(ground.size()) &&
                       darkAt(undone, row, sky) < int(sky.size());
            });
            EXPECT_EQ(darkAt(undone, row, ground), int(ground.size())) << "the row shows Ground";
            EXPECT_LT(darkAt(undone, row, sky), int(sky.size()));
            programX11::keepSnapshotOnFailure(window, program.folder(), "renamed-in-place.png");
        }
    }
    program.stop();
}

TEST(LayerRenameX11, ADoubleClickOnARowRenamesTheLayerInPlaceAndUndoRestoresIt) {
    programX11::expectSessionPasses(
        "LayerRenameX11Session.ADoubleClickOnARowRenamesTheLayerInPlaceAndUndoRestoresIt",
        "LAYER_RENAME_IN_PLACE_SESSION");
}
