// The brush pane realized on a headless screen: its trees, its default
// place, its height in whole rows, the library opening sideways and the
// dock look.

#include "Application/PaneViews/BrushPane/TpBrushPane.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/Panes/TpPanEditableTextItem.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineContainerLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/PaneViews/BrushPane/IQuickAccessBrushesDataProvider.h"
#include "Application/Panes/TpMultiStateGenericItemRep.h"
#include "Application/Panes/TpPaneController.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Panes/TpPaneScrolledLayoutManager.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIResizeBar.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using Rect = ktUI::Rectangle;

LRESULT brushPaneHostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

// Empties the message queue three times with a rest after each turn. Messages posted by a handler,
// and timers that fall due during a rest, are then handled in a later turn. A call takes at least
// 36 milliseconds.
void pumpBrushPane() {
    for (int turn = 0; turn < 3; ++turn) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
    }
}

/// Twenty quick-access brushes and three sets, numbered from 10000.
class GeneratedBrushes : public IQuickAccessBrushesDataProvider {
public:
    // The ids run from 10000 to 10019. Twenty brushes in two columns make ten rows of 40, the 400
    // that the content height is checked against.
    void quickAccessBrushes(TpBrushItemInfoList& records, bool) override {
        records.clear();
        for (int i = 0; i < 20; ++i)
            records.pushBack(record(10000 + i));
    }
    bool brushSets(TpBrushGroupInfoList& records) override {
        records.clear();
        for (int s = 0; s < 3; ++s) {
            TpBrushGroupInfo set;
            set.groupIndex = s;
            (void)set.name.format("Set %d", s);
            // Set 0 holds 10000 to 10004 and set 2 ends at 10014, so each brush of a set is also
            // in the quick-access list, under the same id.
            for (int i = 0; i < 5; ++i)
                set.brushes.pushBack(record(10000 + 5 * s + i));
            records.pushBack(set);
        }
        return true;
    }
    static TpBrushItemInfo record(int32_t id) {
        TpBrushItemInfo info;
        info.presetId = id;
        (void)info.label.format("Brush %d", int(id));
        info.imageNames[0] = u"Felt_Pen.png";
        info.imageNames[1] = u"Felt_Pen_over.png";
        info.imageNames[2] = u"Felt_Pen_press.png";
        return info;
    }
};

class BrushPaneScene {
public:
    // The headless screen and the program's file name are set before the factory exists, and the
    // host window is made before it is attached to the fake main window. Tests build this scene
    // first, since panes need the factory and the main window.
    BrushPaneScene() {
        EXPECT_TRUE(platSetHeadlessScreen("1600x1000+0+0"));
        platSetProgramFileName(KT_PROGRAM_FILE);
        factory_ = new ktUI::WinFactory(true);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &brushPaneHostProc;
        wc.lpszClassName = u"BrushPaneTestHost";
        RegisterClassExW(&wc);
        // Top left (100, 100) on the screen, 1200 x 800: toolkit (100, 100).
        host_ = CreateWindowExW(0, u"BrushPaneTestHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 1200, 800, nullptr, nullptr, nullptr, nullptr);
        main_ = makePaneMainWindow();
        factory_->setMainWindow(main_.get());
        factory_->fakeMainWindow()->attachHostWindow(host_);
        pumpBrushPane();
    }
    ~BrushPaneScene() {
        // Panes go first, while the window and the factory they were made with are still there.
        // The host binding is released before the factory, and the screen is taken away last.
        getPaneManager()->destroyAllPanes();
        if (IsWindow(host_))
            DestroyWindow(host_);
        factory_->releaseHostBinding();
        main_ = nullptr;
        factory_ = nullptr;
        platSetProgramFileName(nullptr);
        platSetHeadlessScreen(nullptr);
    }
    ktUI::Window* main() const { return main_.get(); }
    Rect host() const {
        Rect r;
        main_->frame(r);
        return r;
    }

private:
    kt::RefPtr<ktUI::WinFactory> factory_;
    kt::RefPtr<ktUI::FakeMainWindow> main_;
    HWND host_ = nullptr;
};

class BrushPaneTestController : public TpPaneController {
public:
    // Keeps a plain pointer to the pane and registers itself with it, so the pane and the
    // controller have to be kept together for as long as either is used.
    explicit BrushPaneTestController(TpPane* pane) : pane_(pane) { pane->setController(this); }
    ktUI::Window* window() override { return pane_; }

private:
    TpPane* pane_;
};

Rect frameOf(ktUI::Window* window) {
    Rect r;
    window->frame(r);
    return r;
}

/// The pane opens floating unless asked to dock (the stored dock side).
struct OpenPane {
    // The dock side is stored and the provider set before the pane is shown, because showing
    // builds the trees and chooses the place. The stored side belongs to a shared manager, so the
    // old value is kept for the destructor. The members are declared in the order they are needed:
    // the controller is built from the pane.
    explicit OpenPane(int dockSide = 0) : pane(new TpBrushPane), controller(pane.get()) {
        TpModelessDialogManager& places = TpModelessDialogManager::instance();
        savedDock = places.getBrushPaletteDockPosition();
        places.setBrushPaletteDockPosition(dockSide);
        pane->setDataProvider(&brushes);
        EXPECT_TRUE(controller.show());
        pumpBrushPane();
    }
    ~OpenPane() {
        // Closed here, while the provider, a plain member of this struct, still exists.
        pane->close();
        TpModelessDialogManager::instance().setBrushPaletteDockPosition(savedDock);
    }
    int savedDock = 0;
    GeneratedBrushes brushes;
    kt::RefPtr<TpBrushPane> pane;
    BrushPaneTestController controller;
};

} // namespace

// Opens the pane docked on the left (side 4) and compares its layout with fixed numbers. Heights
// and places depend on the twenty generated brushes.
TEST(TpBrushPane, TreesAndDefaultPlace) {
    BrushPaneScene scene;
    OpenPane open(4);
    TpBrushPane* pane = open.pane.get();
    ASSERT_TRUE(pane->isBuilt());
    EXPECT_EQ(pane->columns(), 2);
    // The fixed parts are the title bar of 18, the toggle row of 40 and the foot bar of 13, 71
    // together. Four visible rows of 40 add 160 for the default height of 231.
    EXPECT_EQ(pane->paletteFixedHeight(), 18 + 40 + 13);
    EXPECT_EQ(pane->visiblePaneHeight(), 160 + 71);
    EXPECT_EQ(pane->contentPaneHeight(), 400 + 71);
    // The host's left edge, the top 160 below the host's top, 83 wide.
    // Docked to the left: the square corners on that side, no close button.
    const Rect host = scene.host();
    const Rect frame = frameOf(pane);
    EXPECT_EQ(pane->dockSideTo(scene.main()), 4);
    EXPECT_LE(std::abs(frame.x() - host.x()), 8.0);
    EXPECT_EQ(frame.width(), 83);
    EXPECT_EQ(frame.height(), 231);
    // Toolkit coordinates run upward, so the top edge is y plus height.
    EXPECT_EQ(frame.y() + frame.height(), host.y() + host.height() - 160);

    struct Item {
        const char* name;
        double x, y, width, height; // in the pane, y up
        bool visible;
    } items[] = {
        {"BrushPane.Title", 0, 213, 83, 18, true},
        {"ToggleContainer", 1, 173, 81, 40, true},
        {"PropertyToggle", 6, 182, 30, 21, true},
        {"LibToggle", 47, 182, 30, 21, true},
        {"BottomResizeBar", 0, 0, 83, 13, true},
        {"BrushPane.Palette.BrushContainer", 1, 13, 81, 160, true},
    };
    // The parts stack without gaps from the foot: the bar up to 13, the brushes to 173, the toggle
    // row to 213 and the title to 231. A change to one height moves all the parts above it.
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        Rect r;
        ktUI::WindowLayoutItem* found = findNamedItemRect(pane, item.name, r);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(r.x(), item.x);
        EXPECT_EQ(r.y(), item.y);
        EXPECT_EQ(r.width(), item.width);
        EXPECT_EQ(r.height(), item.height);
        EXPECT_EQ(found->isVisible(), item.visible);
    }
    // The close button and the hidden column toggle on the title bar.
    int x = 0, y = 0;
    ASSERT_TRUE(pane->closeButton()->getPosition(x, y));
    // The close button stands 20 in from the right edge: 83 - 20 = 63.
    EXPECT_EQ(x, 63);
    EXPECT_EQ(y, 2);
    Rect toggle;
    ktUI::WindowLayoutItem* columnToggle = findNamedItemRect(pane, "columnToggle", toggle);
    ASSERT_NE(columnToggle, nullptr);
    EXPECT_FALSE(columnToggle->isVisible());
    ASSERT_TRUE(columnToggle->getPosition(x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 2);
    // The library is built but takes no width until it is shown.
    ASSERT_NE(pane->groupContainer(), nullptr);
    EXPECT_EQ(pane->groupContainer()->groupCount(), 3);
    Rect library;
    ASSERT_TRUE(pane->scrolledLayouts()->itemRect(pane->libraryContainer(), library));
    // The scrolled region exists with the pane's full height from the start, so opening the
    // library later has just its width to change.
    EXPECT_EQ(library.width(), 0);
    EXPECT_EQ(library.height(), 231);
    EXPECT_EQ(pane->style()->topLeftRadius, 0);
    EXPECT_EQ(pane->style()->topRightRadius, 4);
    EXPECT_FALSE(pane->closeButton()->isVisible());
}

// Setting a height takes it as asked, and snapping then brings it to whole rows while the top edge
// stays in place.
TEST(TpBrushPane, HeightSnapsToWholeRows) {
    BrushPaneScene scene;
    OpenPane open;
    TpBrushPane* pane = open.pane.get();
    const Rect before = frameOf(pane);
    // The height less the fixed 71 is rounded to the nearest row of 40, a half going up. 250
    // leaves 179, which is 4.475 rows and becomes 4, giving 231; 251 leaves 180, exactly 4.5 rows,
    // and becomes 5, giving 271.
    struct Case {
        int dragged; // the height the foot bar asked for
        int snapped;
    } cases[] = {{231 + 55, 271}, {231 - 25, 191}, {231 + 19, 231}, {231 + 20, 271}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dragged);
        pane->setPaneHeight(c.dragged);
        EXPECT_EQ(frameOf(pane).height(), c.dragged);
        pane->snapPaneHeight();
        // The cases follow one another on the same pane without a reset. This works because the
        // snap keeps the top edge, which is compared with the one from before the first case.
        const Rect after = frameOf(pane);
        EXPECT_EQ(after.height(), c.snapped);
        EXPECT_EQ(after.y() + after.height(), before.y() + before.height()) << "the top stays";
        Rect line;
        ASSERT_TRUE(pane->scrolledLayouts()->itemRect(pane->brushLines()[0], line));
        EXPECT_EQ(line.height(), c.snapped - 71);
        // The first column's scroll offset must also be a whole number of rows, or an icon would
        // be cut at the top.
        EXPECT_EQ(int(line.y()) % 40, 0);
    }
}

// The library adds 777 to the width. In the left half of the host it opens to the right (side 1)
// and the pane's x stays. In the right half it opens to the left (side 0) and x moves back by 777,
// so that the column does not move on the screen.
TEST(TpBrushPane, LibraryOpensSidewaysAndCloses) {
    BrushPaneScene scene;
    const Rect host = scene.host();
    struct Case {
        const char* what;
        double paneX;
        int side;
        double openX;
    } cases[] = {
        {"left half: to the right", host.x() + 10, 1, host.x() + 10},
        {"right half: to the left", host.x() + host.width() - 100, 0,
         host.x() + host.width() - 100 - 777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenPane open;
        TpBrushPane* pane = open.pane.get();
        const Rect start = frameOf(pane);
        // The pane is moved before the library opens, because its place decides the side.
        pane->setGeometry(Rect(c.paneX, start.y(), start.width(), start.height()));
        const Rect closed = frameOf(pane);
        pane->toggleLibrary();
        ASSERT_TRUE(pane->isLibraryShown());
        EXPECT_EQ(pane->librarySide(), c.side);
        const Rect opened = frameOf(pane);
        EXPECT_EQ(opened.x(), c.openX);
        EXPECT_EQ(opened.width(), 83 + 777);
        EXPECT_EQ(opened.height(), closed.height());
        // The column keeps its place on the screen.
        const Rect column = pane->columnRect();
        EXPECT_EQ(column.x(), closed.x());
        EXPECT_EQ(column.width(), 83);
        pane->toggleLibrary();
        EXPECT_FALSE(pane->isLibraryShown());
        // Closing must undo both the width and, for a library on the left, the shift of x.
        const Rect back = frameOf(pane);
        EXPECT_EQ(back.x(), closed.x());
        EXPECT_EQ(back.width(), 83);
    }
}

// Side 4 is the left edge, 8 the right and 0 floating. A docked pane has a square top corner on
// the docked side and no close button; the bottom corners are square in all three cases.
TEST(TpBrushPane, DockLook) {
    BrushPaneScene scene;
    OpenPane open;
    TpBrushPane* pane = open.pane.get();
    struct Case {
        int side;
        bool docked;
        int radii[4]; // top-left, bottom-left, top-right, bottom-right
        int titleSet;
        bool closeShown;
    } cases[] = {
        {4, true, {0, 0, 4, 0}, 1, false},
        {8, true, {4, 0, 0, 0}, 2, false},
        {0, false, {4, 0, 4, 0}, 0, true},
    };
    // The looks are applied one after another to the same pane, so the floating case at the end
    // also shows that a docked look is taken off completely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        pane->applyDockLook(c.side, c.docked);
        const ktUI::WindowStyle* s = pane->style();
        EXPECT_EQ(s->topLeftRadius, c.radii[0]);
        EXPECT_EQ(s->bottomLeftRadius, c.radii[1]);
        EXPECT_EQ(s->topRightRadius, c.radii[2]);
        EXPECT_EQ(s->bottomRightRadius, c.radii[3]);
        EXPECT_EQ(pane->titleRep()->currentSet(), c.titleSet);
        EXPECT_EQ(pane->bottomBarRep()->currentSet(), c.titleSet);
        EXPECT_EQ(pane->closeButton()->isVisible(), c.closeShown);
    }
}

namespace {

/// The controller over the default library, with brush changes reaching
/// the brush selection as the program has them.
class ControllerScope {
public:
    // The library and the selection hook are in place before the controller is made. The hook is
    // what carries a brush change on to the brush selection, which the tests read with
    // currentBrushId.
    ControllerScope() : library(TpBrushPresetLibrary::instance()) {
        library.resetToDefaults();
        installBrushPresetSource(&library);
        actionHooks().selectBrush = [](uint32_t id) { selectBrush(int32_t(id)); };
        TpModelessDialogManager& places = TpModelessDialogManager::instance();
        savedDock = places.getBrushPaletteDockPosition();
        places.setBrushPaletteDockPosition(0);
        controller = std::make_unique<TpBrushPaneController>();
    }
    ~ControllerScope() {
        // The controller is hidden and destroyed while the preset source is still installed and
        // the old dock side not yet restored. After that the hook and the shared state are put
        // back for the next test.
        controller->hide();
        controller.reset();
        TpModelessDialogManager::instance().setBrushPaletteDockPosition(savedDock);
        actionHooks().selectBrush = nullptr;
        installBrushPresetSource(nullptr);
        resetBrushSelection();
        library.resetToDefaults();
    }
    TpBrushPresetLibrary& library;
    std::unique_ptr<TpBrushPaneController> controller;
    int savedDock = 0;
};

// Builds an event from a point in the pane with y upward. The second point is the same place
// measured from the top, and the third is on the screen. In a pane 231 high, y 200 becomes 31 from
// the top. A press has button 1 and buttons 1, a release 1 and 0, and a move with the button held
// 0 and 1.
ktUI::MouseEvent paneEvent(TpPane* pane, double x, double y, int button, int buttons) {
    const Rect f = frameOf(pane);
    return ktUI::MouseEvent({x, y}, {x, f.height() - y}, {f.x() + x, f.y() + y}, button, buttons, 1,
                            0);
}

} // namespace

// Presses and releases on the second icon with different travel between. Up to a small slip it is
// a click and chooses the brush; beyond that it is a drag, which scrolls by whole rows and chooses
// nothing.
TEST(TpBrushPaneController, AClickOnAnIconChangesTheBrushAndADragScrolls) {
    BrushPaneScene scene;
    ControllerScope scope;
    TpBrushPaneController& controller = *scope.controller;
    ASSERT_TRUE(controller.show());
    pumpBrushPane();
    TpBrushPane* pane = controller.pane();
    ASSERT_TRUE(pane->isBuilt());
    EXPECT_TRUE(TpModelessDialogManager::instance().isBrushPaletteVisible());
    TpBrushLineLayout* left = pane->brushLines()[0];
    ASSERT_GT(left->itemCount(), 5);
    Rect slot;
    TpBrushLayoutItem* second = left->itemAt(1);
    ASSERT_TRUE(findItemRect(pane, second, slot));
    // The travel is rounded to rows of 40: 15 pixels are 0.375 of a row and scroll nothing, though
    // they are already too far for a click. 61 pixels are 1.525 rows and scroll two.
    struct Case {
        const char* what;
        double travel; // upward, in pixels, between press and release
        bool chooses;
        int scrolledRows;
    } cases[] = {
        {"a click", 0, true, 0},
        {"a small slip", -14, true, 0},
        {"a drag up of 15 pixels", 15, false, 0},
        {"a drag up of one row and a half", 61, false, 2},
        {"a drag down past the top", -200, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the choice of the case before; otherwise a drag could not be told from a click by
        // the current brush.
        resetBrushSelection();
        Rect before;
        ASSERT_TRUE(pane->scrolledLayouts()->itemRect(left, before));
        const double x = slot.x() + 20, y = slot.y() + 20;
        ktUI::MouseEvent press = paneEvent(pane, x, y, 1, 1);
        EXPECT_TRUE(pane->onPress(press));
        ktUI::MouseEvent release = paneEvent(pane, x, y + c.travel, 1, 0);
        EXPECT_TRUE(pane->onRelease(release));
        if (c.chooses) {
            EXPECT_EQ(currentBrushId(), second->presetId());
            EXPECT_EQ(pane->currentBrush(), second->presetId());
            EXPECT_EQ(second->rep()->state(), 2) << "the chosen brush shows pressed";
        } else {
            EXPECT_NE(currentBrushId(), second->presetId());
        }
        Rect after;
        ASSERT_TRUE(pane->scrolledLayouts()->itemRect(left, after));
        // The offset counts upward, so the top rows are at the largest offset, the line's length
        // less its shown height, and scrolling on lowers it. A drag down from the top would raise
        // it further and is held there, so the last case expects no change.
        const double expected = std::clamp(before.y() - c.scrolledRows * 40.0, 0.0,
                                           double(left->length()) - before.height());
        EXPECT_EQ(after.y(), expected);
        EXPECT_EQ(int(after.y()) % 40, 0);
        // Put the column back at its top rows for the next case.
        (void)pane->scrolledLayouts()->scrollItem(left, left->topRect());
    }
}

// The stored place and size are those of the column, even when the open library makes the pane far
// wider. The width stays 83 and the position follows the column's rectangle, not the frame's.
TEST(TpBrushPaneController, MovingStoresTheColumnAlone) {
    BrushPaneScene scene;
    ControllerScope scope;
    TpBrushPaneController& controller = *scope.controller;
    ASSERT_TRUE(controller.show());
    pumpBrushPane();
    TpBrushPane* pane = controller.pane();
    TpModelessDialogManager& places = TpModelessDialogManager::instance();
    for (bool libraryOpen : {false, true}) {
        SCOPED_TRACE(libraryOpen ? "library open" : "library closed");
        if (libraryOpen != pane->isLibraryShown())
            pane->toggleLibrary();
        // Taken after the library has been opened or closed and before the move, so the expected
        // place is this one plus the move.
        const Rect column = pane->columnRect();
        EXPECT_TRUE(controller.moveBy(30, -20));
        int32_t x = 0, y = 0, w = 0, h = 0;
        places.getBrushPalettePosition(x, y);
        places.getBrushPaletteSize(w, h);
        EXPECT_EQ(x, int32_t(column.x()) + 30);
        EXPECT_EQ(y, int32_t(column.y()) - 20);
        EXPECT_EQ(w, 83);
        EXPECT_EQ(h, int32_t(column.height()));
        EXPECT_EQ(places.getBrushPaletteDockPosition(), 0) << "floating";
    }
    // The last pass leaves the library open, so the check below sees it closed by hiding.
    controller.hide();
    EXPECT_FALSE(TpModelessDialogManager::instance().isBrushPaletteVisible());
    EXPECT_FALSE(pane->isLibraryShown()) << "hiding closes the library first";
}

namespace {

/// The pane's point at the middle of an item.
ktLinear::Point2d middleOf(TpPane* pane, ktUI::WindowLayoutItem* item) {
    Rect r;
    EXPECT_TRUE(findItemRect(pane, item, r));
    return {r.x() + r.width() / 2, r.y() + r.height() / 2};
}

/// A press on the icon, a move to the point (the pane paints its drop
/// feedback meanwhile), a release there; whether a drop target showed.
bool dragBrush(TpBrushPane* pane, TpBrushLayoutItem* icon, ktLinear::Point2d to) {
    // The drop target is worked out while the pane paints, so the pane has to be redrawn and
    // updated after the move before it can be read. It is read before the release because an
    // update after the drag has ended clears it.
    const ktLinear::Point2d from = middleOf(pane, icon);
    ktUI::MouseEvent press = paneEvent(pane, from.x, from.y, 1, 1);
    (void)pane->onPress(press);
    ktUI::MouseEvent move = paneEvent(pane, to.x, to.y, 0, 1);
    (void)pane->onMove(move, true);
    pane->redraw();
    pane->update();
    pumpBrushPane();
    const bool shown = pane->dropTarget() != nullptr;
    ktUI::MouseEvent release = paneEvent(pane, to.x, to.y, 1, 0);
    (void)pane->onRelease(release);
    pumpBrushPane();
    return shown;
}

// Gives the ids in the order of the set, so a comparison checks the places of the brushes as well
// as which ones are there.
std::vector<int32_t> setBrushes(const TpBrushPresetLibrary& library, int32_t set) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < library.presetCount(set); ++i)
        ids.push_back(library.cmdIdAt(set, i));
    return ids;
}

} // namespace

// One run of drags in which each step starts from what the last one left. The source set begins
// with three brushes and the target with one, its resident. The first goes behind the resident,
// the second in front of it, the third is refused by the full set and then goes to the column.
TEST(TpBrushPaneController, DraggingALibraryBrushMovesItIntoASetOrTheColumn) {
    BrushPaneScene scene;
    ControllerScope scope;
    TpBrushPresetLibrary& library = scope.library;
    // Two sets of the user's own (the factory's take no brushes): three
    // brushes to drag from, one to drop by.
    int32_t from = -1, into = -1;
    ASSERT_TRUE(library.addGroup(u"Dragged from", from, false));
    ASSERT_TRUE(library.addGroup(u"Dropped into", into, false));
    const int32_t source = library.cmdIdAt(0, 0);
    // All four are copies of one factory brush, but each copy has its own id. That matters here,
    // as a drop onto an icon with the dragged brush's id is refused.
    for (int32_t set : {from, from, from, into}) {
        int32_t id = 0;
        ASSERT_TRUE(library.copyPresetTo(source, id, set, -1, true, false));
    }
    TpBrushPaneController& controller = *scope.controller;
    ASSERT_TRUE(controller.show());
    pumpBrushPane();
    TpBrushPane* pane = controller.pane();
    pane->refreshAll();
    // The whole column, so the library's sets have room.
    pane->setPaneHeight(pane->contentPaneHeight());
    pane->toggleLibrary();
    // The sets at the foot of the list into view.
    pane->scrollLibraryTo(nullptr, 1.0);
    pumpBrushPane();
    // Icons are looked up by id at each use, since the drags change which icons a set holds.
    auto iconOf = [&](int32_t id) { return pane->groupContainer()->findItem(id); };
    auto groupLayout = [&](int32_t index) -> TpBrushGroupLayout* {
        ktDynArrayOf<TpBrushGroupLayout*> groups;
        pane->groupContainer()->collectGroups(groups);
        for (TpBrushGroupLayout* g : groups)
            if (g->isVisible() && g->groupIndex() == index)
                return g;
        return nullptr;
    };

    // Onto itself: no feedback, nothing moves.
    const std::vector<int32_t> start = setBrushes(library, from);
    ASSERT_EQ(start.size(), 3u);
    // The pressed icon is itself the candidate under the pointer, and the pane's drawing accepts
    // none such as a target.
    EXPECT_FALSE(dragBrush(pane, iconOf(start[1]), middleOf(pane, iconOf(start[1]))));
    EXPECT_EQ(setBrushes(library, from), start);

    // Into the other set's free space after its last brush: appended there.
    TpBrushGroupLayout* target = groupLayout(into);
    ASSERT_NE(target, nullptr);
    const int32_t resident = library.cmdIdAt(into, 0);
    ktLinear::Point2d after = middleOf(pane, iconOf(resident));
    // The set has a single brush, so 200 to the right of it is free space. No icon is there, and
    // the set itself becomes the drop item.
    after.x += 200;
    EXPECT_TRUE(dragBrush(pane, iconOf(start[0]), after));
    EXPECT_EQ(setBrushes(library, into), (std::vector<int32_t>{resident, start[0]}));
    EXPECT_EQ(setBrushes(library, from), (std::vector<int32_t>{start[1], start[2]}));
    EXPECT_EQ(pane->currentBrush(), start[0]) << "the moved brush stays chosen";

    // Onto a brush of that set: put in front of it.
    EXPECT_TRUE(dragBrush(pane, iconOf(start[1]), middleOf(pane, iconOf(resident))));
    EXPECT_EQ(setBrushes(library, into), (std::vector<int32_t>{start[1], resident, start[0]}));

    // A full set shows no feedback and takes nothing.
    ASSERT_TRUE(library.setMaxCount(into, 3));
    pane->rebuildLibrary();
    pumpBrushPane();
    EXPECT_FALSE(dragBrush(pane, iconOf(start[2]), middleOf(pane, iconOf(resident))));
    EXPECT_EQ(setBrushes(library, into), (std::vector<int32_t>{start[1], resident, start[0]}));
    EXPECT_EQ(setBrushes(library, from), (std::vector<int32_t>{start[2]}));

    // Onto a column icon: the brush takes that place in the column.
    TpBrushLayoutItem* slot = pane->brushLines()[0]->itemAt(2);
    const int32_t replaced = slot->presetId();
    // The slot must hold another brush beforehand, or the drop would be refused and the checks
    // below would prove nothing.
    ASSERT_NE(replaced, start[2]);
    EXPECT_TRUE(dragBrush(pane, iconOf(start[2]), middleOf(pane, slot)));
    // The third icon of the first line stands for the third quick-access id, so the same index is
    // used in the library and in the column.
    EXPECT_EQ(library.quickGroup()[2], start[2]);
    EXPECT_EQ(pane->brushLines()[0]->itemAt(2)->presetId(), start[2]);
    EXPECT_FALSE(pane->isDraggingBrush());
}

// Chooses a brush of the second set and checks that the panel's texts and stamp follow it, then
// edits the name through the handler that the text item's edits go to.
TEST(TpBrushPaneController, ThePreviewPanelNamesTheBrushAndRenamesIt) {
    BrushPaneScene scene;
    ControllerScope scope;
    TpBrushPaneController& controller = *scope.controller;
    ASSERT_TRUE(controller.show());
    pumpBrushPane();
    TpBrushPane* pane = controller.pane();
    const int32_t id = scope.library.cmdIdAt(1, 0);
    controller.changeBrush(id);
    const ktString::IString set = scope.library.groupName(1);
    EXPECT_EQ(pane->nameItem()->text(), scope.library.displayName(id));
    EXPECT_EQ(pane->groupNameItem()->text(), ktString::IString(u"Brush Set: ") + set);
    EXPECT_EQ(pane->typeNameItem()->text(),
              ktString::IString(u"Brush Type: ") + scope.library.typeName(id));
    EXPECT_EQ(pane->stampItem()->presetId(), id);

    // The order matters: the empty name is refused, and what remains is the name given by the case
    // before it.
    struct Case {
        const char16_t* typed;
        const char16_t* kept;
    } cases[] = {{u"Evening Wash", u"Evening Wash"}, {u"", u"Evening Wash"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed[0] ? "a new name" : "an empty name");
        ktString::IString text(c.typed);
        pane->onNameEdited(pane->nameItem(), text);
        // A rename has to reach three places: the library, the panel's text, and the label of the
        // brush's icon in the library list.
        EXPECT_EQ(scope.library.displayName(id), ktString::IString(c.kept));
        EXPECT_EQ(pane->nameItem()->text(), ktString::IString(c.kept));
        EXPECT_EQ(pane->groupContainer()->findItem(id)->label(), ktString::IString(c.kept));
    }
}

TEST(TpBrushPaneController, DefaultLayoutPutsAMovedPaneBack) {
    BrushPaneScene scene;
    ControllerScope scope;
    TpBrushPaneController& controller = *scope.controller;
    ASSERT_TRUE(controller.show());
    pumpBrushPane();
    TpBrushPane* pane = controller.pane();
    // From wherever earlier moves left it, to the default place.
    notifyPreferenceReset(16);
    pumpBrushPane();
    const Rect home = frameOf(pane);
    ASSERT_TRUE(controller.moveBy(300, -120));
    pumpBrushPane();
    // Makes sure the move took effect; otherwise the return could not be told from a pane that
    // stayed where it was.
    ASSERT_NE(frameOf(pane).x(), home.x());
    notifyPreferenceReset(16);
    pumpBrushPane();
    const Rect back = frameOf(pane);
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(back.x(), home.x());
    // The top edges are compared, not y, so a difference in height alone would not fail the test.
    EXPECT_EQ(back.y() + back.height(), home.y() + home.height());
    EXPECT_EQ(back.width(), 83);
}

// Choosing brushes in the column goes through recorded brush changes, so a
// recording of two choices plays back to the same brushes.
TEST(TpBrushPaneController, ChosenBrushesAreRecordedAndPlayBack) {
    BrushPaneScene scene;
    ControllerScope scope;
    TpBrushPaneController& controller = *scope.controller;
    ASSERT_TRUE(controller.show());
    pumpBrushPane();
    TpBrushPane* pane = controller.pane();
    TpBrushLineLayout* left = pane->brushLines()[0];
    ktActionManager& actions = ktActionManager::instance();
    actions.startRecording();
    std::vector<int32_t> chosen;
    // Two different icons, taken out of column order, so that the recording has to keep the order
    // of the clicks and not that of the icons.
    for (int i : {2, 1}) {
        TpBrushLayoutItem* icon = left->itemAt(i);
        const ktLinear::Point2d at = middleOf(pane, icon);
        ktUI::MouseEvent press = paneEvent(pane, at.x, at.y, 1, 1);
        ktUI::MouseEvent release = paneEvent(pane, at.x, at.y, 1, 0);
        (void)pane->onPress(press);
        (void)pane->onRelease(release);
        chosen.push_back(icon->presetId());
    }
    actions.stopRecording();
    std::vector<int32_t> recorded;
    // Other kinds of action may be in the recording, so just the brush changes are gathered.
    for (ktAction* action : actions.recordedActions())
        if (auto* change = dynamic_cast<TpChangeBrushAction*>(action))
            recorded.push_back(int32_t(change->brushType));
    EXPECT_EQ(recorded, chosen);

    // Played back from another brush, the last choice is current again.
    controller.changeBrush(left->itemAt(0)->presetId());
    // A third brush, chosen after the recording stopped, is current now. Playback has to change it
    // for the last check to hold.
    ASSERT_NE(currentBrushId(), chosen.back());
    ktPlaybackResult result;
    // Playback runs faster for the test. The action manager is shared, so the speed is put back
    // and the recording cleared before the test ends.
    actions.setSpeed(100);
    EXPECT_TRUE(actions.play(result));
    actions.setSpeed(1);
    actions.clearRecording();
    EXPECT_EQ(currentBrushId(), chosen.back());
}

// The pane floats here, so the bars keep the state sets that toggleColumns gives them and no dock
// look replaces them.
TEST(TpBrushPane, TheColumnCountSetsTheWidthAndTheBars) {
    BrushPaneScene scene;
    OpenPane open;
    TpBrushPane* pane = open.pane.get();
    ASSERT_EQ(pane->columns(), 2);
    EXPECT_FALSE(pane->columnToggle()->isVisible()) << "the toggle is never shown";
    struct Case {
        int columns;
        int width;
        int barSet;
    } cases[] = {{1, 42, 3}, {2, 83, 0}};
    // The pane starts with two columns, so the first toggle gives one (41 + 1 = 42) and the second
    // goes back to two (2 * 41 + 1 = 83). The second case thus shows that the change can be undone
    // fully.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        pane->toggleColumns();
        EXPECT_EQ(pane->columns(), c.columns);
        EXPECT_EQ(frameOf(pane).width(), c.width);
        EXPECT_EQ(pane->titleLayout()->size().x, c.width);
        EXPECT_EQ(pane->bottomBar()->size().x, c.width);
        EXPECT_EQ(pane->closeButton()->position().x, c.width - 20);
        EXPECT_EQ(pane->titleRep()->currentSet(), c.barSet);
        EXPECT_EQ(pane->bottomBarRep()->currentSet(), c.barSet);
    }
}

// Drags the title bar 12 to the right from the host's left edge, with the library closed and then
// open. Closed, the pane is held at the edge. Open, the library is on the right, so the pull is
// toward it and frees the pane.
TEST(TpBrushPane, WithTheLibraryOpenADragTowardItMovesThePaneFreely) {
    BrushPaneScene scene;
    for (bool libraryOpen : {false, true}) {
        SCOPED_TRACE(libraryOpen ? "library open" : "library closed");
        OpenPane open(4);
        TpBrushPane* pane = open.pane.get();
        // Placed exactly on the host's left edge, so that the closed pane has an edge to be held
        // at and the library opens to the right.
        pane->setGeometry(Rect(scene.host().x(), frameOf(pane).y(), 83, frameOf(pane).height()));
        pumpBrushPane();
        if (libraryOpen)
            pane->toggleLibrary();
        const Rect start = frameOf(pane);
        Rect title;
        ASSERT_TRUE(findItemRect(pane, pane->titleLayout(), title));
        // The pointer's screen point travels 12 to the right; the events
        // carry it in the pane's coordinates of the moment.
        const double screenX = start.x() + title.x() + 30, y = title.y() + 9;
        // The frame is read again for each event because the pane may have moved since the last
        // one. The same screen point then has another local x; with a fixed local x the pane's own
        // movement would be added to the pointer's.
        auto at = [&](double travel, int button, int buttons) {
            const Rect f = frameOf(pane);
            const double localX = screenX + travel - f.x();
            return ktUI::MouseEvent({localX, y}, {localX, f.height() - y},
                                    {screenX + travel, f.y() + y}, button, buttons, 1, 0);
        };
        ktUI::MouseEvent press = at(0, 1, 1);
        (void)pane->onMouse(press);
        // The travel goes 3, 6, 9, 12. The first two steps are within the 8 pixels that still
        // snap, and the third is the first to free the pane.
        for (int step = 1; step <= 4; ++step) {
            ktUI::MouseEvent move = at(3 * step, 0, 1);
            (void)pane->onMouse(move);
        }
        ktUI::MouseEvent release = at(12, 1, 0);
        (void)pane->onMouse(release);
        pumpBrushPane();
        const Rect end = frameOf(pane);
        if (libraryOpen) {
            // The pane ends the full 12 away although its first steps could be held, so a freed
            // move has to make up the distance lost at the edge.
            EXPECT_EQ(end.x(), start.x() + 12) << "moved as far as the pointer";
        } else {
            EXPECT_LT(end.x(), start.x() + 12) << "held at the edge it is docked to";
        }
    }
}
