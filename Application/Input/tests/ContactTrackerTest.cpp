/*
 * Tests when a touch contact earns trust and how pad fractions become view coordinates. The table
 * feeds contacts one by one to a fresh ContactTracker and compares the confident flag it writes
 * back; the last test also expects the device's start to fail without its library.
 */
#include "Application/Input/ContactTracker.h"
#include "Application/Input/Win32/TpWinWacomTouchDevice.h"

#include "Application/Input/tests/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using GestureTestSupport::D;
using GestureTestSupport::M;
using GestureTestSupport::U;

namespace {

// A pad finger at (mm, 10) of size 8 x 8 mm (or `size`), the pad confident.
TouchContact padFinger(int state, float mm, double t, float size = 8.0f) {
    TouchContact c = GestureTestSupport::contact(1, state, mm, 10, t, size, size);
    c.confident = true;
    return c;
}

} // namespace

TEST(ContactTracker, TrustsAFingerHeldStillUntilItLifts) {
    struct Step {
        TouchContact c;
        bool confident;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // In the first case trust comes at 0.04 s, and the 29 mm step that follows does not take it
    // away. In the third, a 6 mm step before trust delays it to 0.12 s.
    const Case cases[] = {
        {"held 0.04 s, then trusted to the lift",
         {{padFinger(D, 10, 0.0), false},
          {padFinger(M, 10, 0.02), false},
          {padFinger(M, 11, 0.04), true},
          {padFinger(M, 40, 0.05), true},
          {padFinger(U, 40, 0.06), true}}},
        {"a 4 x 4 mm finger is never trusted",
         {{padFinger(D, 10, 0.0, 4), false},
          {padFinger(M, 10, 0.1, 4), false},
          {padFinger(U, 10, 0.2, 4), false}}},
        {"a jump restarts the hold",
         {{padFinger(D, 10, 0.0), false},
          {padFinger(M, 16, 0.03), false},
          {padFinger(M, 16, 0.05), false},
          {padFinger(M, 16, 0.07), false},
          {padFinger(M, 16, 0.12), true}}},
        {"a move of an unknown finger is not trusted", {{padFinger(M, 10, 0.0), false}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ContactTracker tracker;
        int n = 0;
        // A copy, because track changes the contact and the table is const.
        for (Step step : test.steps) {
            SCOPED_TRACE(n++);
            tracker.track(step.c);
            EXPECT_EQ(step.c.confident, step.confident);
        }
    }
}

TEST(ContactTracker, ThePadsOwnDoubtIsKept) {
    ContactTracker tracker;
    TouchContact down = padFinger(D, 10, 0.0);
    tracker.track(down);
    // At 0.05 s the hold alone would allow trust, as in the table's first case, so the pad's own
    // false must win.
    TouchContact doubtful = padFinger(M, 10, 0.05);
    doubtful.confident = false;
    tracker.track(doubtful);
    EXPECT_FALSE(doubtful.confident);
    TouchContact later = padFinger(M, 10, 0.06);
    tracker.track(later);
    EXPECT_TRUE(later.confident) << "the verdict is taken again while not trusted";
}

TEST(TpWinWacomTouchDevice, AnOpaquePadMapsFractionsIntoTheViewFromTheBottom) {
    float x = 0.0f;
    float y = 0.0f;
    TpWinWacomTouchDevice::padToView(0.5f, 0.25f, 800, 600, x, y);
    EXPECT_EQ(x, 400.0f);
    // The fraction counts from the bottom and view y from the top: (1 - 0.25) * 600 = 450.
    EXPECT_EQ(y, 450.0f);
    TpWinWacomTouchDevice device;
    EXPECT_FALSE(device.start()) << "the vendor library is absent";
}
