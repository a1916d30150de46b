/*
 * Follows two fingers from a starting view and checks the offset, zoom and rotation worked out
 * from them. begin() fixes the reference points, update() computes the current transform and tells
 * whether it differs enough from the last one reported, and nearlyEqual() holds the tolerances for
 * that. One tracker is carried through all steps where the reporting is tested, since each answer
 * depends on what was reported before.
 */
#include "Application/Input/TransformTracker.h"

#include "Application/Input/tests/GestureTestSupport.h"

#include <gtest/gtest.h>

using GestureTestSupport::contact;

namespace {

// Fingers at (40, 200) and (236, 200) on a view of 800 x 600 at zoom 1.
TransformTracker begun(float zoom = 1.0f) {
    TpGestureStartView view;
    view.transform = ViewTransform{0.0f, 0.0f, zoom, 0.0f, 400.0f, 300.0f};
    view.rotationAllowed = true;
    TransformTracker tracker;
    tracker.begin(view, contact(1, TouchContact::kMoved, 40, 200, 0),
                  contact(2, TouchContact::kMoved, 236, 200, 0));
    return tracker;
}

} // namespace

TEST(TransformTracker, ReportsOnlyChangesBeyondTwoPixelsOnePercentOrOneDegree) {
    TransformTracker tracker = begun();
    struct Step {
        const char* name;
        float ax, ay, bx, by;
        bool changed;
    };
    // The start distance is 196 px.
    const Step steps[] = {
        {"where it began", 40, 200, 236, 200, false},
        {"pan by 2 px", 42, 200, 238, 200, false},
        {"pan by 3 px", 43, 200, 239, 200, true},
        {"1 px back from the reported", 42, 200, 238, 200, false},
        {"spread by 0.5 %", 43, 200, 239.98f, 200, false},
        {"spread by 2 %", 43, 200, 242.92f, 200, true},
    };
    // The order matters. 42 is 2 px from the start and stays silent, 43 is reported, and after
    // that 42 is only 1 px away from the new reference. For the spread, 43 + 196 * 1.02 gives
    // 242.92.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const ViewTransform before = tracker.lastPosted;
        EXPECT_EQ(tracker.update(step.ax, step.ay, step.bx, step.by), step.changed);
        if (!step.changed) {
            // A silent step must leave the reference alone, or a slow pan in small steps would
            // never add up to a report.
            EXPECT_EQ(tracker.lastPosted.offsetX, before.offsetX);
        }
    }
}

TEST(TransformTracker, NearlyEqualWithinTwoPixelsOnePercentAndOneDegree) {
    const ViewTransform last{10.0f, 20.0f, 2.0f, 90.0f, 400.0f, 300.0f};
    struct Case {
        const char* name;
        ViewTransform now;
        bool equal;
    };
    // The tolerances are inclusive and zoom is compared as a ratio: 2.02 / 2 is 1 % and equal,
    // 1.97 / 2 is 1.5 % and not.
    const Case cases[] = {
        {"same", last, true},
        {"offset x by 2", {12.0f, 20.0f, 2.0f, 90.0f, 400.0f, 300.0f}, true},
        {"offset x by 2.1", {12.1f, 20.0f, 2.0f, 90.0f, 400.0f, 300.0f}, false},
        {"offset y by -2.1", {10.0f, 17.9f, 2.0f, 90.0f, 400.0f, 300.0f}, false},
        {"zoom by 1 %", {10.0f, 20.0f, 2.02f, 90.0f, 400.0f, 300.0f}, true},
        {"zoom by 1.5 %", {10.0f, 20.0f, 1.97f, 90.0f, 400.0f, 300.0f}, false},
        {"rotation by 1 degree", {10.0f, 20.0f, 2.0f, 91.0f, 400.0f, 300.0f}, true},
        {"rotation by 1.2 degrees", {10.0f, 20.0f, 2.0f, 88.8f, 400.0f, 300.0f}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(TransformTracker::nearlyEqual(last, test.now), test.equal);
    }
}

TEST(TransformTracker, FingersStartingOnOnePixelKeepTheZoom) {
    TpGestureStartView view;
    view.transform = ViewTransform{5.0f, 7.0f, 2.0f, 0.0f, 400.0f, 300.0f};
    TransformTracker tracker;
    tracker.begin(view, contact(1, TouchContact::kMoved, 50, 50, 0),
                  contact(2, TouchContact::kMoved, 50, 50, 0));
    // The start distance is zero, so no ratio can be formed and the zoom stays at 2. The first
    // finger goes from 50 to 60, and the offset falls by those 10.
    EXPECT_TRUE(tracker.update(60, 50, 90, 50));
    EXPECT_EQ(tracker.current.zoom, 2.0f);
    EXPECT_FALSE(std::isnan(tracker.current.offsetX));
    EXPECT_FLOAT_EQ(tracker.current.offsetX, 5.0f - 10.0f);
}

TEST(TransformTracker, ZoomFollowsTheFingersWithinTheViewLimit) {
    GestureTestSupport::ViewZoomClamp clamp;
    struct Case {
        float zoom0;
        float spread;
        float expected;
    };
    // The limits show at both ends: 10 * 4 = 40 is held at 30, and 0.1 * 0.25 = 0.025 is raised to
    // 0.05.
    const Case cases[] = {
        {10.0f, 4.0f, 30.0f}, {1.0f, 2.0f, 2.0f}, {1.0f, 0.5f, 0.5f}, {0.1f, 0.25f, 0.05f}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.zoom0);
        TransformTracker tracker = begun(test.zoom0);
        tracker.update(40, 200, 40 + 196 * test.spread, 200);
        EXPECT_FLOAT_EQ(tracker.current.zoom, test.expected);
    }
}
