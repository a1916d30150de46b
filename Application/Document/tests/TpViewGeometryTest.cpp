/*
 * Checks the arithmetic that places a canvas in a view, with tables of inputs and results and
 * without any window. A placement is a zoom and two offsets, and a canvas point lands at its
 * coordinate times the zoom, less the offset, so a negative offset leaves a gap at the left or
 * top. Fitting builds on centring: the fit picks the zoom, and its offsets must be the ones that
 * centring gives for that zoom.
 */
#include "Application/Document/TpViewGeometry.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace TpViewGeometry;

TEST(TpViewGeometry, TheCentreRuleFollowsTheTurn) {
    struct Case {
        const char* name;
        // The three rows of fields are the transform before the call, the values passed in, and
        // the state expected afterwards.
        float fromRotation, fromCx, fromCy;
        float rotation, cx, cy;
        float rotationAfter, cxAfter, cyAfter;
    } cases[] = {
        {"a turn takes the given centre", 0, 0, 0, 30, 50, 40, 30, 50, 40},
        {"back to 0 puts the centre at the origin", 30, 50, 40, 0, 50, 40, 0, 0, 0},
        {"a turn below the tolerance keeps turn and centre", 30, 50, 40, 30.005f, 7, 7, 30, 50, 40},
        {"exactly the tolerance counts", 30, 50, 40, 30.01f, 7, 8, 30.01f, 7, 8},
        {"near 0 counts as unturned", 30, 50, 40, 0.004f, 7, 8, 0.004f, 0, 0},
        {"unturned stays at the origin", 0, 0, 0, 0, 60, 60, 0, 0, 0},
        {"negative turns", 0, 0, 0, -90, 10, 20, -90, 10, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasTransform t;
        t.reset();
        t.rotation = c.fromRotation;
        t.cx = c.fromCx;
        t.cy = c.fromCy;
        // Brings the derived values, such as the sine and the inverse scale, into line with the
        // fields set by hand.
        t.update();
        // Zoom 2 and the offsets 11 and -12 must arrive in every row, also where the change of
        // turn is too small and the old turn and centre stay.
        applyViewSetting(t, 2.0f, 11.0f, -12.0f, c.rotation, c.cx, c.cy);
        EXPECT_FLOAT_EQ(t.rotation, c.rotationAfter);
        EXPECT_EQ(t.cx, c.cxAfter);
        EXPECT_EQ(t.cy, c.cyAfter);
        EXPECT_EQ(t.sx, 2.0f);
        EXPECT_EQ(t.sy, 2.0f);
        EXPECT_EQ(t.tx, 11.0f);
        EXPECT_EQ(t.ty, -12.0f);
        EXPECT_EQ(t.invSx, 0.5f) << "the transform was updated";
        // Worked out from the turn the transform ended with, not the one asked for: the row that
        // asks for 30.005 keeps 30.
        const double theta = double(t.rotation) * M_PI / 180.0;
        EXPECT_NEAR(t.sinR, std::sin(theta), 1e-6);
    }
}

TEST(TpViewGeometry, CentringPutsTheCanvasCentreOnTheViewCentre) {
    struct Case {
        float zoom;
        float w, h;
        int vw, vh;
        // Half of what the zoomed canvas has over the view: 1000 at zoom 0.5 in a view 200 wide
        // gives (500 - 200) / 2 = 150. For 101 in 200 it is -49.5, which becomes -49.
        float offsetX, offsetY;
    } cases[] = {
        {1, 100, 50, 200, 100, -50, -25},  // smaller canvas: negative offsets
        {1, 101, 51, 200, 100, -49, -24},  // odd differences: the half goes toward 0
        {1, 400, 300, 200, 100, 100, 100}, // larger canvas
        {2, 100, 50, 200, 100, 0, 0},      // fills exactly at 200 %
        {0.5f, 1000, 1000, 200, 100, 150, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.w << "x" << c.h);
        const Placement p = centred(c.zoom, 0, 0, c.w, c.h, c.vw, c.vh);
        EXPECT_EQ(p.zoom, c.zoom);
        EXPECT_EQ(p.offsetX, c.offsetX);
        EXPECT_EQ(p.offsetY, c.offsetY);
        // The canvas centre lands within half a pixel of the view centre.
        EXPECT_LE(std::fabs(c.w / 2 * c.zoom - p.offsetX - c.vw / 2.0f), 0.5f);
    }
    // A canvas box away from the origin is centred the same way.
    const Placement moved = centred(1, 10, 20, 100, 50, 200, 100);
    // The box's own origin, times the zoom, is added to the plain result: -50 + 10 = -40 across
    // and -25 + 20 = -5 down.
    EXPECT_EQ(moved.offsetX, -40);
    EXPECT_EQ(moved.offsetY, -5);
}

TEST(TpViewGeometry, FitsLeaveTheMarginOnTheTighterSide) {
    struct Case {
        const char* name;
        float w, h, rotation;
        int vw, vh;
        // The smaller of the two ratios of view to canvas, times 0.99. For 2000 x 500 in 1000 x
        // 800 these are 0.5 and 1.6, giving 0.495. A turned canvas is measured by its upright
        // bounding box, so a quarter turn gives 2 and 0.4, hence 0.396.
        float zoom;
    } cases[] = {
        {"wide canvas", 2000, 500, 0, 1000, 800, 0.495f},
        {"tall canvas", 500, 2000, 0, 1000, 800, 0.396f},
        {"small canvas grows", 100, 80, 0, 1000, 800, 9.9f},
        {"a quarter turn swaps the sides", 2000, 500, 90, 1000, 800, 0.396f},
        {"half a quarter turn", 100, 100, 45, 1000, 1000, 0.99f * 1000 / (100 * std::sqrt(2.0f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = fitted(0, 0, c.w, c.h, c.rotation, c.vw, c.vh, 0.99f);
        EXPECT_NEAR(p.zoom, c.zoom, 1e-4);
        const Placement centre = centred(p.zoom, 0, 0, c.w, c.h, c.vw, c.vh);
        EXPECT_EQ(p.offsetX, centre.offsetX);
        EXPECT_EQ(p.offsetY, centre.offsetY);
    }
    // The wide canvas leaves 1 % of the width free, half on each side.
    const Placement wide = fitted(0, 0, 2000, 500, 0, 1000, 800, 0.99f);
    // 2000 x 0.495 is 990 of the 1000 pixels, so the canvas runs from 5 to 995.
    EXPECT_NEAR(-wide.offsetX, 5, 1);
    EXPECT_NEAR(2000 * wide.zoom - wide.offsetX, 995, 1);
    // Nothing to fit: 100 %.
    EXPECT_EQ(fitted(0, 0, 0, 10, 0, 100, 100, 0.99f).zoom, 1.0f);
    EXPECT_EQ(fitted(0, 0, 10, 10, 0, 0, 100, 0.99f).zoom, 1.0f);
}

TEST(TpViewGeometry, RoundingAndTheDisplayScale) {
    // Halves go away from 0 on both sides, unlike the centring offsets, where they go toward 0.
    const struct {
        float in;
        int out;
    } rounds[] = {{2.5f, 3}, {-2.5f, -3}, {2.4999f, 2}, {-0.4f, 0}, {0.0f, 0}, {599.5f, 600}};
    for (auto r : rounds)
        EXPECT_EQ(roundHalfAway(r.in), r.out) << r.in;
    EXPECT_EQ(displayScale(800, 800), 1.0f);
    EXPECT_EQ(displayScale(0, 0), 1.0f) << "no 0 / 0";
    // Only the absence of NaN is required here; the value itself is left open.
    EXPECT_FALSE(std::isnan(displayScale(0, 800)));
    EXPECT_EQ(displayScale(400, 800), 0.5f);
    EXPECT_EQ(displayScale(1600, 800), 1.0f) << "never above 1";
}

} // namespace

TEST(TpViewGeometry, ZoomScalesStayInRangeWithFourDecimalsAndSnapTo100Percent) {
    struct Case {
        float in, out;
    };
    // The range is 0.05 to 30. Further decimals are cut, not rounded: 1.005 to the power of 100 is
    // about 1.64667 and gives 1.6466. Values close to 1 snap to it, as 0.9995 and 1.0009 do, while
    // 0.998 stays.
    const Case cases[] = {
        {1.5f, 1.5f},
        {0.9995f, 1.0f},
        {1.0009f, 1.0f},
        {0.998f, 0.998f},
        {31.0f, 30.0f},
        {0.01f, 0.05f},
        {0.0f, 0.05f},
        {-2.0f, 0.05f},
        {1.23456f, 1.2345f},
        {std::pow(1.005f, 100.0f), 1.6466f},
        // A long zoom drag: the product passes any whole number's range.
        {3.0e30f, 30.0f},
        {INFINITY, 30.0f},
        {-INFINITY, 0.05f},
        {NAN, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.in);
        // The clamp changes its argument in place, so it works on a copy of the constant row.
        float scale = c.in;
        TpViewGeometry::clampZoomScale(scale);
        // The tolerance is far below one step of the fourth decimal, so rounding up instead of
        // cutting would fail.
        EXPECT_NEAR(scale, c.out, 1e-6f);
    }
}
