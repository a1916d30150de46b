/*
 * Checks the layer pane's window and row geometry: its height on opening, its place on screen, the
 * position of its rows, and how it grows and scrolls. The tests open the pane on a stack of a
 * chosen size, act through the controller or the list, then read back the window frame and the
 * list's visible rectangle. A row is 66 high with a gap of 1, so n rows take n * 67 - 1, and the
 * pane adds 99 around a list showing at most six rows. Heights run upward with position 1 at the
 * bottom, so a visible y of 0 means the list's bottom is in view.
 */
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Components/UI/ktUIRootWindowLayout.h"

using layerpanetest::LayerPaneTest;

namespace {

constexpr int32_t kCurrentStack = PaintManager::kCurrent;

class TpLayerPaneTest : public LayerPaneTest {};

} // namespace

TEST_F(TpLayerPaneTest, OpensAsHighAsItsRowsUpToSixAndShowsTheTopSix) {
    // Six rows give 6 * 67 - 1 = 401, plus 99 makes the limit of 500. With 20 layers the content
    // is 1339 high, so the window starts at 1339 - 401 = 938, which is 14 * 67: fourteen rows lie
    // below it and 15 is the first shown.
    struct Case {
        int layers;
        int height;
        int windowY; // the list window's bottom in content coordinates
        int firstShown, lastShown;
    } cases[] = {
        {1, 66 + 99, 0, 1, 1},
        {3, 3 * 67 - 1 + 99, 0, 1, 3},
        {6, 500, 0, 1, 6},
        {20, 500, 20 * 67 - 1 - (6 * 67 - 1), 15, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        TpLayerPane* pane = showPane(c.layers);
        EXPECT_EQ(int(paneFrame().width()), 169);
        EXPECT_EQ(int(paneFrame().height()), c.height);
        EXPECT_EQ(pane->chromeHeight(), 99);
        TpLayersLayout* list = pane->layerList();
        ktUI::Rectangle shown;
        list->visibleRect(shown);
        EXPECT_EQ(int(shown.y()), c.windowY);
        EXPECT_EQ(int(shown.height()), std::min(c.layers, 6) * 67 - 1);
        // The rows in view are those whose place lies inside the list.
        for (int p = 1; p <= c.layers; ++p) {
            TpLayerLayout* row = list->rowFor(p);
            ASSERT_NE(row, nullptr);
            // Row positions count from the bottom of the visible window, not of the content: with
            // 20 layers row 15 is at 0, row 14 at -67, and row 20 at 335, where 335 + 66 just fits
            // 401.
            const int y = int(row->position().y);
            const bool inView = y >= 0 && y + 66 <= int(shown.height());
            EXPECT_EQ(inView, p >= c.firstShown && p <= c.lastShown) << "position " << p;
        }
        EXPECT_EQ(list->currentPosition(), c.layers);
        getLayerPaneController()->hide();
    }
}

TEST_F(TpLayerPaneTest, RowsOfAThreeLayerStackAreStackedFromTheBottomAndReused) {
    TpLayerPane* pane = showPane(3);
    TpLayersLayout* list = pane->layerList();
    // The list holds six row objects even for three layers; the spare ones stay hidden.
    ASSERT_EQ(list->rowCount(), 6);
    const int expected[3] = {0, 67, 134};
    TpLayerLayout* rows[3];
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        rows[p - 1] = list->rowFor(p);
        ASSERT_NE(rows[p - 1], nullptr);
        EXPECT_EQ(int(rows[p - 1]->position().y), expected[p - 1]);
        EXPECT_EQ(int(rows[p - 1]->size().x), 150);
        EXPECT_EQ(int(rows[p - 1]->size().y), 66);
    }
    // rowAt counts row objects from 0, while rowFor takes a layer position from 1.
    for (int j = 3; j < 6; ++j)
        EXPECT_FALSE(list->rowAt(j)->isVisible()) << "row " << j;
    // A rebuild keeps the very same rows.
    getLayerPaneController()->showLayer(true);
    // Pointers are compared, so rows recreated with equal geometry would fail here.
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(list->rowFor(p), rows[p - 1]);
}

TEST_F(TpLayerPaneTest, IsPlacedBesideTheHostOrFromItsStoredTopLeftCorner) {
    TpLayerPane* pane = showPane(3);
    // The host frame is (100, 100) 1000 x 700 in toolkit coordinates.
    ktLinear::Point2d place{0, 0};
    // With nothing stored, the pane sits 10 inside the host's right edge, x = 921, and is centred
    // on its height: 100 + 350 - 149.5, cut to 300.
    ASSERT_TRUE(pane->defaultPosition(place));
    EXPECT_EQ(int(place.x), 100 + 1000 - 169 - 10);
    EXPECT_EQ(int(place.y), int(100 + 700 * 0.5 - 299 * 0.5));
    EXPECT_EQ(int(paneFrame().x()), int(place.x));
    EXPECT_EQ(int(paneFrame().y()), int(place.y));

    // A stored upper-left corner at y 700 with a pane 500 high: bottom 200.
    TpModelessDialogManager::instance().setLayersEditorPosition(40, 700);
    // The stored corner is the top one while a position names the bottom, so the height decides
    // the result: 700 - 500 = 200.
    pane->rootLayout()->setSize(169, 500);
    ASSERT_TRUE(pane->defaultPosition(place));
    EXPECT_EQ(int(place.x), 40);
    EXPECT_EQ(int(place.y), 200);
}

TEST_F(TpLayerPaneTest, MovingThePaneStoresItsTopLeftCorner) {
    showPane(3);
    TpLayerPaneController* c = getLayerPaneController();
    ASSERT_TRUE(c->moveBy(-30, 20));
    PaneTest::PaneScene::pump();
    const ktUI::Rectangle r = paneFrame();
    int32_t x = 0, y = 0;
    TpModelessDialogManager::instance().getLayersEditorPosition(x, y);
    EXPECT_EQ(x, int32_t(r.x()));
    // The frame's y is its bottom edge; adding the height gives the top edge that is stored.
    EXPECT_EQ(y, int32_t(r.y() + r.height()));
}

TEST_F(TpLayerPaneTest, ANewLayerGrowsTheListDownwardUntilSixRowsThenScrolls) {
    showPane(5);
    const ktUI::Rectangle five = paneFrame();
    getLayerPaneController()->addLayer();
    PaneTest::PaneScene::pump();
    const ktUI::Rectangle six = paneFrame();
    EXPECT_EQ(paint().getLayerCount(kCurrentStack), 6);
    // The sixth row adds 66 and its gap. As the top edge stays, the bottom edge moves down by 67.
    EXPECT_EQ(int(six.height()), int(five.height()) + 67);
    EXPECT_EQ(int(six.top()), int(five.top())) << "the top edge stays";

    getLayerPaneController()->addLayer();
    PaneTest::PaneScene::pump();
    const ktUI::Rectangle seven = paneFrame();
    EXPECT_EQ(int(seven.height()), int(six.height()));
    EXPECT_EQ(int(seven.top()), int(six.top()));
    TpLayersLayout* list = getLayerPaneController()->pane()->layerList();
    ktUI::Rectangle shown;
    list->visibleRect(shown);
    // Seven rows are 468 high and the window 401, which leaves position 1 below the view.
    EXPECT_EQ(int(shown.y()), 67) << "positions 2 to 7 in view";
}

TEST_F(TpLayerPaneTest, ScrollingByRowsStopsAtEitherEnd) {
    TpLayerPane* pane = showPane(8);
    TpLayersLayout* list = pane->layerList();
    ktUI::Rectangle shown;
    list->visibleRect(shown);
    const int top = int(shown.y());
    // Eight rows are 535 high, so the top of the list is reached at 535 - 401 = 134.
    ASSERT_EQ(top, 2 * 67);
    EXPECT_FALSE(list->scrollRowTowardTop()) << "already at the top";
    EXPECT_TRUE(list->scrollRowTowardBottom());
    list->visibleRect(shown);
    EXPECT_EQ(int(shown.y()), top - 66);
    // Steps are a row without its gap: 66, not 67.
    EXPECT_TRUE(list->scrollRowTowardBottom());
    list->visibleRect(shown);
    EXPECT_EQ(int(shown.y()), top - 2 * 66);
    // Two steps of 66 leave 134 - 132 = 2. This third step covers just that rest and still returns
    // true because the list moved; the next one finds nothing left and returns false.
    EXPECT_TRUE(list->scrollRowTowardBottom());
    list->visibleRect(shown);
    EXPECT_EQ(int(shown.y()), 0);
    EXPECT_FALSE(list->scrollRowTowardBottom()) << "already at the bottom";
    pane->scrollToFraction(0.0);
    list->visibleRect(shown);
    EXPECT_EQ(int(shown.y()), top) << "fraction 0 is the top of the list";
    pane->scrollToFraction(1.0);
    list->visibleRect(shown);
    EXPECT_EQ(int(shown.y()), 0) << "fraction 1 is its bottom";
}
