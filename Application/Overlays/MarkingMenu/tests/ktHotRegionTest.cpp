/*
 * Checks which region a point hits: the edges of rectangles and circles, the choice among
 * overlapping regions, and copying and clearing the list; -1 means no hit.
 */
#include "Application/Overlays/MarkingMenu/ktHotRegion.h"

#include <gtest/gtest.h>

TEST(ktHotRegion, EmptyListHitsNothing) {
    EXPECT_EQ(ktHotRegion().hitTest(0, 0), -1);
}

TEST(ktHotRegion, RectangleEdgesAreOutsideCircleRimsInside) {
    ktHotRegion regions;
    regions.addRect(1, 10, 10, 20, 20);
    regions.addCircle(2, 100, 100, 10);
    struct Case {
        int x, y, id;
    };
    // The rectangle spans 10 to 30 with both ends excluded, so 11 and 29 hit. For the circle,
    // (108, 108) gives 64 + 64 = 128, more than 10 squared, and misses; (110, 100) gives exactly
    // 100 and hits.
    for (const Case& c :
         {Case{10, 15, -1}, Case{30, 15, -1}, Case{15, 10, -1}, Case{11, 11, 1}, Case{29, 29, 1},
          Case{110, 100, 2}, Case{100, 90, 2}, Case{108, 108, -1}, Case{111, 100, -1}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(regions.hitTest(c.x, c.y), c.id);
    }
}

TEST(ktHotRegion, TheNearestCentreWinsAndTheEarlierOnATie) {
    // Centres 20 and 10 pixels from the point, in both orders.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        ktHotRegion regions;
        if (nearFirst)
            regions.addCircle(10, 10, 0, 30);
        regions.addCircle(20, 20, 0, 30);
        if (!nearFirst)
            regions.addCircle(10, 10, 0, 30);
        EXPECT_EQ(regions.hitTest(0, 0), 10);
    }
    ktHotRegion tie;
    tie.addCircle(7, -10, 0, 30);
    tie.addRect(8, 0, -10, 20, 20); // centre (10, 0)
    // Both centres are 10 px away, so the order of adding decides, whatever the shape.
    EXPECT_EQ(tie.hitTest(0, 0), 7);
    // Copies keep the list; clear empties it.
    ktHotRegion copy = tie;
    tie.clear();
    EXPECT_EQ(tie.hitTest(0, 0), -1);
    EXPECT_EQ(copy.hitTest(0, 0), 7);
}
