#include "Application/Overlays/MarkingMenu/ktMarkMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A menu without a window, whose image items measure a fixed width.
class SquareItem : public ktMarkImageItem {
public:
    float width() const override { return 20.0f; }
    float height() const override { return 20.0f; }
};

class PlainMenu : public ktMarkMenu {
public:
    int popup(float, float, bool) override { return -1; }

protected:
    ktMarkImageItem* createImageItem() override { return new SquareItem; }
};

ktMarkItem* addAt(PlainMenu& menu, int position, int data) {
    return menu.addImageItem(u"n", u"r", u"d", u"tip", data, position);
}

// The pointer at a distance and an angle (degrees) from the centre.
void trackAt(ktMarkMenu& menu, double degrees, double distance) {
    const double a = degrees * 3.14159265358979 / 180.0;
    menu.track(static_cast<float>(std::cos(a) * distance),
               static_cast<float>(std::sin(a) * distance), false);
}

} // namespace

TEST(ktMarkPosition, AnglesOfCompassIndices) {
    struct Case {
        int position;
        float angle;
    };
    const float twoPi = 6.2831855f;
    const std::vector<Case> cases = {
        {0, 0.0f},
        {4, 4.0f * twoPi * 0.0625f},
        {8, 8.0f * twoPi * 0.0625f},
        {9, 9.0f * twoPi * 0.0625f - twoPi},
        {12, 12.0f * twoPi * 0.0625f - twoPi},
        {17, 12.0f * twoPi * 0.0625f - twoPi},
        {16, 0.0f},
        {-1, 0.0f},
        {18, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(ktMarkPosition::angleOf(c.position), c.angle);
    }
    EXPECT_TRUE(ktMarkPosition().isUnset());
    EXPECT_FALSE(ktMarkPosition(0, 0.0f).isUnset());
}

TEST(ktMarkMenu, AutomaticPositionsCountDownAndWrap) {
    PlainMenu menu;
    std::vector<int> placed;
    for (int i = 0; i < 6; ++i)
        placed.push_back(addAt(menu, 18, i)->position.position);
    EXPECT_EQ(placed, (std::vector<int>{4, 3, 2, 1, 0, 15}));
    // Occupied and out-of-range positions add nothing.
    EXPECT_EQ(addAt(menu, 4, 9), nullptr);
    EXPECT_EQ(addAt(menu, 16, 9), nullptr);
    EXPECT_EQ(addAt(menu, -1, 9), nullptr);
    EXPECT_EQ(menu.itemCount(), 6);
}

TEST(ktMarkMenu, TextItemWidthFollowsItsLabelWithinLimits) {
    PlainMenu menu;
    EXPECT_EQ(menu.addTextItem(u"abc", u"", 1, 0)->width(), 60.0f);
    EXPECT_EQ(menu.addTextItem(u"abcdefghijklmnopqrstuvwxyzabcd", u"", 2, 8)->width(), 200.0f);
    EXPECT_EQ(menu.addTextItem(u"abcdefghij", u"", 3, 2)->width(), 112.0f);
    EXPECT_EQ(menu.itemAt(0)->height(), 16.0f);
    // Text items above and below sit 10 pixels further out.
    EXPECT_EQ(menu.addTextItem(u"up", u"", 4, 4)->position.radius, 46.0f);
}

TEST(ktMarkMenu, ItemsBetweenTheMainPointsPushEveryItemOutByHalfItsWidth) {
    PlainMenu menu;
    ktMarkItem* east = addAt(menu, 0, 1);
    addAt(menu, 4, 2);
    EXPECT_TRUE(menu.compact);
    EXPECT_FLOAT_EQ(east->centre().radius, 36.0f + 20.0f * 0.2f);
    addAt(menu, 2, 3);
    EXPECT_FALSE(menu.compact);
    EXPECT_FLOAT_EQ(east->centre().radius, 36.0f + 20.0f * 0.5f);
    EXPECT_FALSE(menu.itemAt(1)->compact);
}

TEST(ktMarkMenu, DirectionChoosesTheNearestItemWithinNinetyDegrees) {
    PlainMenu menu;
    addAt(menu, 0, 10); // east
    addAt(menu, 4, 40); // north
    addAt(menu, 8, 80); // west
    menu.setItemRadius(36.0f);
    struct Case {
        double degrees;
        double distance;
        int data; // 0: nothing highlighted
    };
    const std::vector<Case> cases = {
        {10.0, 100.0, 10},  {80.0, 100.0, 40}, {-80.0, 100.0, 10},
        {190.0, 100.0, 80}, {45.0, 100.0, 10}, // halfway: the item added first
        {135.0, 100.0, 40},                    // halfway between north and west: north came first
        {10.0, 20.0, 0},                       // inside the inner radius
        {10.0, 260.0, 0},                      // beyond the outer radius
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees at " << c.distance);
        trackAt(menu, c.degrees, c.distance);
        ktMarkItem* item = menu.highlightedItem();
        EXPECT_EQ(item ? item->data : 0, c.data);
    }
}

TEST(ktMarkMenu, NothingIsChosenFarOffEveryItemOrOnTheRadii) {
    PlainMenu menu;
    addAt(menu, 0, 10);
    // 100 degrees off the only item, at any distance.
    for (double distance : {30.0, 100.0, 240.0}) {
        trackAt(menu, 100.0, distance);
        EXPECT_EQ(menu.highlightedItem(), nullptr);
    }
    // Exactly on the inner or the outer radius, in the item's direction
    // but off its box.
    menu.track(0.0f, 25.0f, false);
    EXPECT_EQ(menu.nearestItemByAngle(0.0f, 25.0f), -1);
    PlainMenu south;
    addAt(south, 12, 5);
    south.track(0.0f, -25.0f, false);
    EXPECT_EQ(south.highlightedItem(), nullptr);
    south.track(0.0f, -250.0f, false);
    EXPECT_EQ(south.highlightedItem(), nullptr);
    EXPECT_FALSE(south.beyondOuter);
    south.track(0.0f, -251.0f, false);
    EXPECT_TRUE(south.beyondOuter);
    south.track(0.0f, -100.0f, false);
    EXPECT_EQ(south.highlightedItem()->data, 5);
    EXPECT_FALSE(south.beyondOuter);
}

TEST(ktMarkMenu, ADisabledItemIsCurrentButNeverHighlighted) {
    PlainMenu menu;
    ktMarkItem* east = addAt(menu, 0, 10);
    east->setState(ktMarkItem::kDisabled);
    trackAt(menu, 0.0, 100.0);
    EXPECT_EQ(menu.currentItem(), east);
    EXPECT_EQ(east->state, ktMarkItem::kDisabled);
    EXPECT_EQ(menu.highlightedItem(), nullptr);
    // States above 2 are ignored.
    east->setState(3);
    EXPECT_EQ(east->state, ktMarkItem::kDisabled);
}

TEST(ktMarkMenu, AnEmptyMenuTracksToNothing) {
    PlainMenu menu;
    EXPECT_EQ(menu.nearestItemByAngle(10.0f, 0.0f), -1);
    menu.track(50.0f, 0.0f, false);
    EXPECT_EQ(menu.currentItem(), nullptr);
    EXPECT_EQ(menu.addOptionBox(1, u"", nullptr), nullptr);
}

TEST(ktMarkMenu, TheBoxOfAnItemWinsOverDirection) {
    PlainMenu menu;
    ktMarkItem* east = addAt(menu, 0, 10);
    addAt(menu, 2, 20);
    // East's box: centre 46 px out, 20 px square. A point inside its box
    // but nearer north-east in direction still picks east.
    const float cx = east->centre().x();
    EXPECT_EQ(menu.hitItem(cx, 9.0f), east);
    menu.track(cx, 9.0f, false);
    EXPECT_EQ(menu.highlightedItem(), east);
    float top, left, bottom, right;
    menu.bounds(&top, &left, &bottom, &right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_FLOAT_EQ(right, cx + 10.0f);
}

TEST(ktMarkMenu, ListItemsStackBelowTheCentreInOneColumn) {
    PlainMenu menu;
    ktMarkItem* a = menu.addListItem(u"short", u"", 1);
    ktMarkItem* b = menu.addListItem(u"a much longer label", u"", 2);
    menu.addSeparator();
    EXPECT_TRUE(b->separatorAfter);
    EXPECT_EQ(menu.firstListIndex, 0);
    EXPECT_FLOAT_EQ(b->position.radius - a->position.radius, 18.0f);
    EXPECT_EQ(menu.listWidth(), b->width());
    EXPECT_EQ(a->cachedWidth, b->cachedWidth);
    EXPECT_EQ(menu.listHeight(), 36.0f);
    EXPECT_TRUE(menu.inListBox(a->position.x() + 1.0f, a->position.y() - 1.0f));
    EXPECT_FALSE(menu.inListBox(0.0f, 10.0f));
    // A radial item after the list is never chosen by direction.
    addAt(menu, 0, 9);
    EXPECT_EQ(menu.nearestItemByAngle(100.0f, 0.0f), -1);
    // A separator after a radial item does nothing.
    menu.addSeparator();
    EXPECT_FALSE(menu.itemAt(2)->separatorAfter);
}
