// The layer pane's drag gestures driven by pointer messages to its window:
// the opacity slider and the move handle of the current row.
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/Actions/TpLayerTransparencyAction.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"

#include <string>

using layerpanetest::LayerPaneTest;

namespace {

constexpr int32_t kDragStack = PaintManager::kCurrent;

class TpLayerPaneGestureTest : public LayerPaneTest {
protected:
    /// A point of the item, from the pane's top left: dx from its left,
    /// up from its bottom.
    POINT pointIn(ktUI::WindowLayoutItem* item, int dx, int up) {
        TpLayerPane* pane = getLayerPaneController()->pane();
        ktUI::Rectangle r, frame;
        EXPECT_TRUE(findItemRect(pane, item, r));
        pane->frame(frame);
        return POINT{int(r.x()) + dx, int(frame.height() - r.y()) - 1 - up};
    }
    void drag(POINT from, POINT to, bool release = true) {
        TpLayerPane* pane = getLayerPaneController()->pane();
        PaneTest::PaneScene::send(pane, WM_MOUSEMOVE, 0, from.x, from.y);
        PaneTest::PaneScene::send(pane, WM_LBUTTONDOWN, MK_LBUTTON, from.x, from.y);
        const int steps = 4;
        for (int i = 1; i <= steps; ++i)
            PaneTest::PaneScene::send(pane, WM_MOUSEMOVE, MK_LBUTTON,
                                      from.x + (to.x - from.x) * i / steps,
                                      from.y + (to.y - from.y) * i / steps);
        if (release)
            PaneTest::PaneScene::send(pane, WM_LBUTTONUP, 0, to.x, to.y);
    }
    std::vector<std::string> recordedNames() {
        std::vector<std::string> names;
        const ktDynArrayOf<ktAction*>& recorded = ktActionManager::instance().recordedActions();
        for (int i = 0; i < recorded.size(); ++i)
            names.push_back(recorded[i]->getName());
        return names;
    }
    TpLayerLayout* currentRow() {
        return getLayerPaneController()->pane()->layerList()->currentRow();
    }
};

} // namespace

TEST_F(TpLayerPaneGestureTest, ASliderDragChangesTheLayerLiveAndRecordsOneChange) {
    newCanvas(32, 32, 2);
    paint().setLayerOpacity(0.2f, 2, kDragStack);
    getLayerPaneController()->show();
    getLayerPaneController()->showLayer(true);
    PaneTest::PaneScene::pump();
    ktUI::WindowLayout* slider = currentRow()->opacitySlider();
    ktActionManager::instance().startRecording();
    const POINT low = pointIn(slider, 7, 13), high = pointIn(slider, 7, 58);
    drag(low, high, false);
    EXPECT_NEAR(paint().getLayerOpacity(2, kDragStack), 58.0 / 64, 0.02) << "live";
    EXPECT_TRUE(recordedNames().empty()) << "nothing recorded while dragging";
    EXPECT_EQ(int(currentRow()->opacityFill()->size().y),
              int(paint().getLayerOpacity(2, kDragStack) * 64));
    PaneTest::PaneScene::send(getLayerPaneController()->pane(), WM_LBUTTONUP, 0, high.x, high.y);
    ASSERT_EQ(recordedNames(), std::vector<std::string>{"LayerTransparency"});
    auto* change =
        dynamic_cast<TpLayerTransparencyAction*>(ktActionManager::instance().recordedActions()[0]);
    ASSERT_NE(change, nullptr);
    EXPECT_FLOAT_EQ(change->oldTransparency, 0.2f) << "from the opacity at the press";
    EXPECT_NEAR(change->transparency, 58.0 / 64, 0.02);
    undo();
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kDragStack), 0.2f);
}

TEST_F(TpLayerPaneGestureTest, TheSliderOfAHiddenLayerDoesNothing) {
    newCanvas(32, 32, 2);
    paint().setLayerOpacity(0.6f, 2, kDragStack);
    paint().setLayerVisible(false, 2, kDragStack, 1);
    getLayerPaneController()->show();
    getLayerPaneController()->showLayer(true);
    PaneTest::PaneScene::pump();
    ktUI::WindowLayout* slider = currentRow()->opacitySlider();
    ktActionManager::instance().startRecording();
    drag(pointIn(slider, 7, 10), pointIn(slider, 7, 50));
    EXPECT_FLOAT_EQ(paint().getLayerOpacity(2, kDragStack), 0.6f);
    EXPECT_TRUE(recordedNames().empty());
}

TEST_F(TpLayerPaneGestureTest, DraggingTheMoveHandleMarksAndMovesToTheDropPosition) {
    // The drag is measured from the row's centre, which lies 15 pixels
    // below the point of the handle pressed here.
    struct Case {
        int up; // pixels the pointer moves upward
        int32_t target;
    } cases[] = {{40, 4}, {70, 4}, {140, 5}, {-40, 3}, {-70, 2}, {10, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        newCanvas(32, 32, 5);
        paint().setCurrentLayer(3, kDragStack, false, true);
        const int32_t moving = paint().getLayerHandle(3, kDragStack);
        getLayerPaneController()->show();
        getLayerPaneController()->showLayer(true);
        PaneTest::PaneScene::pump();
        ASSERT_EQ(getLayerPaneController()->pane()->layerList()->currentPosition(), 3);
        ktActionManager::instance().startRecording();
        const POINT start = pointIn(currentRow()->moveHandle(), 12, 12);
        drag(start, POINT{start.x, start.y - c.up}, false);
        EXPECT_TRUE(getLayerPaneController()->pane()->isRowDragging());
        EXPECT_EQ(TpLayerPane::dropTarget(), c.target);
        PaneTest::PaneScene::send(getLayerPaneController()->pane(), WM_LBUTTONUP, 0, start.x,
                                  start.y - c.up);
        PaneTest::PaneScene::pump();
        EXPECT_EQ(paint().getLayerHandle(c.target, kDragStack), moving);
        if (c.target == 3)
            EXPECT_TRUE(recordedNames().empty()) << "dropped where it started";
        else
            EXPECT_EQ(recordedNames(), std::vector<std::string>{"ReorderLayers"});
        ktActionManager::instance().stopRecording();
        ktActionManager::instance().clearRecording();
        getLayerPaneController()->hide();
    }
}

TEST_F(TpLayerPaneGestureTest, DraggingPastTheTopScrollsTheListARowPerTick) {
    newCanvas(32, 32, 10);
    paint().setCurrentLayer(3, kDragStack, false, true);
    TpLayerPaneController* c = getLayerPaneController();
    c->show();
    c->showLayer(true);
    PaneTest::PaneScene::pump();
    TpLayerPane* pane = c->pane();
    TpLayersLayout* list = pane->layerList();
    pane->scrollToFraction(1.0); // the bottom rows in view, the current one among them
    ktUI::Rectangle shown;
    list->visibleRect(shown);
    ASSERT_EQ(int(shown.y()), 0);

    // The window layer's clock moves only where the test moves it: the
    // 0.1 s scroll timer ticks when the test says, not whenever a loaded
    // machine takes that long to deliver the drag (ticking on its own it
    // could scroll to the top, where scrolling stops).
    struct VirtualClock {
        VirtualClock() { platUseVirtualClock(true, platClockNow()); }
        ~VirtualClock() { platUseVirtualClock(false); }
    } clock;
    const POINT start = pointIn(currentRow()->moveHandle(), 12, 12);
    drag(start, POINT{start.x, -20}, false);
    ASSERT_TRUE(pane->isRowDragging());
    EXPECT_TRUE(TpLayerPane::isAutoScrolling()) << "past the top: scrolling starts";
    list->visibleRect(shown);
    EXPECT_EQ(int(shown.y()), 0) << "no tick yet";
    // Each tick of the 0.1 s timer moves the window one row up and the
    // target one position up.
    const int32_t before = TpLayerPane::dropTarget();
    ASSERT_LT(66, list->rowsHeight(0) - int(shown.height())) << "room to scroll";
    platAdvanceVirtualClock(100);
    PaneTest::PaneScene::pump();
    list->visibleRect(shown);
    EXPECT_EQ(int(shown.y()), 66);
    EXPECT_EQ(TpLayerPane::dropTarget(), before + 1);
    EXPECT_TRUE(TpLayerPane::isAutoScrolling()) << "the timer runs on";
    // Back inside the pane: scrolling stops.
    PaneTest::PaneScene::send(pane, WM_MOUSEMOVE, MK_LBUTTON, start.x, start.y);
    EXPECT_FALSE(TpLayerPane::isAutoScrolling());
    PaneTest::PaneScene::send(pane, WM_LBUTTONUP, 0, start.x, start.y);
}
