/*
 * Checks the pucks without any tool: which region the pen reads, when the pen drags the puck
 * along, which picture the view shows and how a puck fades out. A puck is shown at a point and
 * then follows the pen; each follow may move the centre and sets the region, which in turn picks
 * the picture. The geometry tests need no canvas view, while the picture and fade tests set up a
 * PictureScope and a CanvasViewScope and read back what is drawn. Display scale and the running
 * fade are shared by the pucks, so tests pin the one and let the other end.
 */
#include "Application/Tools/Canvas/TpPanZoomPuck.h"
#include "Application/Tools/Canvas/TpSelectionPuck.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"

#include "CanvasToolsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using canvastools::CanvasViewScope;
using canvastools::PictureScope;

namespace {

// Global because the scale source is a plain function without arguments, which has nowhere else to
// read the value from.
int32_t gScale = 1;
int32_t pinnedScale() {
    return gScale;
}

// Pins the display scale for one test.
struct ScaleScope {
    explicit ScaleScope(int32_t scale) {
        gScale = scale;
        TpPuck::setDisplayScaleSource(&pinnedScale);
    }
    ~ScaleScope() { TpPuck::setDisplayScaleSource(nullptr); }
};

// The region a puck at (200, 200) reads with the pen at an offset.
template <class Puck> int32_t regionAt(Puck& puck, int32_t dx, int32_t dy) {
    // Hiding keeps the offset, so it is cleared before show; otherwise the centre would not be
    // (200, 200). The offset asked for must lie within the disc or tab, or follow would pull the
    // puck along. The puck is left shown, which the picture tests use.
    puck.hide();
    puck.setOffset(0, 0);
    puck.show(200, 200);
    puck.follow(200 + dx, 200 + dy);
    return puck.region();
}

} // namespace

TEST(TpPuck, RingsAndCloseButtonGiveTheRegionsAtBothDisplayScales) {
    struct Case {
        int32_t scale, dx, dy, region;
    };
    // At scale 1 the zoom disc ends below a distance of 39, at scale 2 below 78. The button is
    // centred at (45, 45) times the scale: (53, 45) is 8 away and on it, (54, 45) is 9 away and
    // off it. At scale 2 the offset (45, 45) is about 64 from the centre and so still inside the
    // disc.
    const Case cases[] = {
        {1, 0, 0, 1},    {1, 38, 0, 1},   {1, 39, 0, 2}, // d2 equal to 39^2: outer
        {1, 0, -61, 2},  {1, 45, 45, -1}, {1, 50, 47, -1},
        {1, 53, 45, -1}, {1, 54, 45, 2}, // just off the button
        {2, 77, 0, 1},   {2, 78, 0, 2},   {2, 90, 90, -1},
        {2, 45, 45, 1},  {2, 88, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " at " << c.dx << ", " << c.dy);
        // Declared before the puck, so the pinned scale holds for the puck's whole life.
        ScaleScope scale(c.scale);
        TpPanZoomPuck puck(false);
        puck.show(200, 200);
        // Hover within the disc (or the tab) does not move the puck.
        puck.follow(200 + c.dx, 200 + c.dy);
        EXPECT_EQ(puck.centreX(), 200);
        EXPECT_EQ(puck.centreY(), 200);
        EXPECT_EQ(puck.region(), c.region);
    }
}

TEST(TpPuck, TheRotateCapSplitsTheInnerDiscBelowTheCentre) {
    struct Case {
        int32_t scale, dy, region;
    };
    // The cap begins beyond 17 pixels times the scale: -17 and -34 still zoom, -18 and -35 turn.
    // Above the centre there is no cap.
    const Case cases[] = {{1, -17, 1}, {1, -18, 3}, {1, 10, 1}, {2, -34, 1}, {2, -35, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " dy " << c.dy);
        ScaleScope scale(c.scale);
        TpPanZoomPuck puck(true);
        EXPECT_EQ(regionAt(puck, 0, c.dy), c.region);
    }
}

TEST(TpPuck, WithoutCloseTheButtonReadsAsTheOuterRingAndTheTabStillHoldsThePen) {
    TpPanZoomPuck puck(false);
    puck.setCloseEnabled(false);
    puck.show(200, 200);
    // The pen is about 63.6 from the centre, past the disc's edge of 62, so the puck stands still
    // only because the tab goes on counting with the button off.
    puck.follow(245, 245);
    EXPECT_EQ(puck.region(), 2);
    EXPECT_EQ(puck.centreX(), 200);
    EXPECT_EQ(puck.centreY(), 200);
}

TEST(TpPuck, FollowingPushesThePuckOnlyWhereThePenLeavesItsDiscOrTab) {
    struct Case {
        const char* what;
        int32_t scale, dx, dy, centreX, centreY;
    };
    // The disc's edge is at 62 and the tab's at 45 + 11 = 56, both times the scale. Left: 72 - 62
    // = 10, so the centre goes to 190. Up: 57 - 56 = 1; doubled, 114 - 112 = 2. Corner: (60, 60)
    // is (15, 15) off the button's centre, about 21.2 away; less the radius of 11 that leaves 10.2
    // along the diagonal, or 7 whole pixels each way.
    const Case cases[] = {
        // Straight out to the left: pulled until the pen is on the edge (62).
        {"left", 1, -72, 0, 190, 200},
        {"left doubled", 2, -134, 0, 190, 200},
        // In the tab square outside the disc: the pen stands.
        {"tab", 1, 40, 50, 200, 200},
        // Out of the tab upward (py 127, px between 99 and 115): one pixel up.
        {"up out of the tab", 1, 35, 57, 200, 201},
        // Out of the tab to the right: only sideways.
        {"right out of the tab", 1, 57, 35, 201, 200},
        // Past the rounded corner (radius 11 about the button): pulled
        // toward the pen until it is on the corner's arc.
        {"past the corner", 1, 60, 60, 207, 207},
        {"up doubled", 2, 70, 114, 200, 202},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScaleScope scale(c.scale);
        TpPanZoomPuck puck(false);
        puck.show(200, 200);
        puck.follow(200 + c.dx, 200 + c.dy);
        EXPECT_EQ(puck.centreX(), c.centreX);
        EXPECT_EQ(puck.centreY(), c.centreY);
    }
}

TEST(TpPuck, HidingKeepsTheOffsetSoThePuckComesBackUnderTheHand) {
    TpPanZoomPuck puck(false);
    puck.show(200, 200);
    // About 58 pixels from the centre, still inside the disc, so the puck does not move and the
    // offset becomes centre minus pen: (50, -30).
    puck.follow(150, 230);
    EXPECT_EQ(puck.region(), 2);
    puck.hide();
    EXPECT_FALSE(puck.isShown());
    EXPECT_EQ(puck.offsetX(), 50);
    EXPECT_EQ(puck.offsetY(), -30);
    // The kept offset is added to the new pen position, so the region comes back the same as well.
    puck.show(300, 100);
    EXPECT_EQ(puck.centreX(), 350);
    EXPECT_EQ(puck.centreY(), 70);
    EXPECT_EQ(puck.region(), 2);
}

TEST(TpPuck, RegionsOutsideTheRangeAreNotStored) {
    TpTransformPuck puck;
    puck.setRegion(7);
    EXPECT_EQ(puck.region(), 7);
    // Regions run from -1, the close button, to 7; -2 and 8 are the first values beyond either
    // end, and the stored region survives them.
    for (int32_t bad : {-2, 8, 100}) {
        puck.setRegion(bad);
        EXPECT_EQ(puck.region(), 7);
    }
}

TEST(TpPuck, TheViewShowsThePictureOfTheRegionAtThePuckSquare) {
    PictureScope pictures;
    CanvasViewScope canvas(400, 300);
    TpPanZoomPuck puck(true);
    struct Case {
        int32_t dx, dy;
        const char16_t* picture;
    };
    const Case cases[] = {
        {0, 0, u"Puck_PanZoom_Zoom.png"},
        {0, -30, u"Puck_PanZoom_Rotate.png"},
        {50, 0, u"Puck_PanZoom_Pan.png"},
        {45, 45, u"Puck_PanZoom_Close.png"},
    };
    puck.show(200, 150);
    for (const Case& c : cases) {
        // The picture names are plain ASCII, so narrowing each character loses nothing.
        SCOPED_TRACE(
            std::string(c.picture, c.picture + std::char_traits<char16_t>::length(c.picture))
                .c_str());
        puck.follow(200 + c.dx, 150 + c.dy);
        const auto shown = canvas.shownPictures();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].name, c.picture);
        // The picture's corner lies 70 pixels from the centre on both axes. It is the same for
        // each case because none of these offsets pushes the puck.
        EXPECT_EQ(shown[0].x, 130);
        EXPECT_EQ(shown[0].y, 80);
    }
    puck.hide();
    EXPECT_TRUE(canvas.shownPictures().empty());
    EXPECT_EQ(puck.dirtyBox(), ImageBox(0, 0, 0, 0, 0, 1));
}

TEST(TpPuck, WithoutTheTurnTheTwoRingPicturesAreLoaded) {
    PictureScope pictures;
    CanvasViewScope canvas(400, 300);
    TpPanZoomPuck puck(false);
    puck.show(200, 150);
    // Four pictures without the turn, five with it: the rotate picture comes on top.
    EXPECT_EQ(puck.imageCount(), 4);
    auto shown = canvas.shownPictures();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, u"Puck_PanZoom_Zoom_2R.png");
    // Switching the turn on drops the set; the next appearance loads the
    // other one.
    puck.setRotateEnabled(true);
    // 20 pixels below the centre, on the cap that exists now that turning is on.
    puck.follow(200, 130);
    EXPECT_EQ(puck.imageCount(), 5);
    shown = canvas.shownPictures();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, u"Puck_PanZoom_Rotate.png");
}

TEST(TpPuck, FadeOutShowsTheRegionPictureAndGoesInEightTicksOf17Ms) {
    PictureScope pictures;
    CanvasViewScope canvas(400, 300);
    TpTransformPuck puck;
    puck.show(200, 150);
    puck.follow(200, 150); // scale disc
    // Hidden first because fading out a puck that is still shown starts nothing; the region read
    // before hiding chooses the picture that fades.
    puck.hide();
    puck.fadeOut(100, 100);
    ASSERT_EQ(puck.fadeOverlayImage() != nullptr, true);
    EXPECT_EQ(CanvasViewScope::lastInterval(), 17);
    auto shown = canvas.shownPictures();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, u"Puck_Transform_Scale.png");
    // Centred on the point: the stand-in picture is 14 x 4.
    EXPECT_EQ(shown[0].x, 93);
    EXPECT_EQ(shown[0].y, 98);
    int32_t ticks = 0;
    // The bound of 20 ends the loop should the timer never stop.
    while (CanvasViewScope::runningTimers() > 0 && ticks < 20) {
        ASSERT_TRUE(CanvasViewScope::fireTimer());
        ++ticks;
        if (CanvasViewScope::runningTimers() > 0) {
            shown = canvas.shownPictures();
            ASSERT_EQ(shown.size(), 1u);
            // Each tick takes an eighth off: 0.875 after the first, 0.125 after the seventh. The
            // eighth would reach 0 and ends the fade instead, which also sets the opacity back to
            // 1.
            EXPECT_FLOAT_EQ(shown[0].opacity, 1.0f - 0.125f * float(ticks));
        }
    }
    EXPECT_EQ(ticks, 8);
    EXPECT_TRUE(canvas.shownPictures().empty());
    EXPECT_EQ(puck.fadeOverlayImage(), nullptr);
    EXPECT_FLOAT_EQ(puck.fadeOpacity(), 1.0f);
}

TEST(TpPuck, FadeOutOfAShownPuckOnlyStopsTheRunningFade) {
    PictureScope pictures;
    CanvasViewScope canvas(400, 300);
    TpTransformPuck fading;
    fading.show(100, 100);
    fading.hide();
    fading.fadeOut(100, 100);
    // With a puck given this asks about that puck's fade, without one about any fade.
    ASSERT_TRUE(puckFadeRunning(&fading));
    TpTransformPuck shown;
    shown.show(300, 200);
    // A different puck from the one fading: the call ends the other's fade, timer and picture
    // included, and starts none of its own.
    shown.fadeOut(300, 200);
    EXPECT_FALSE(puckFadeRunning());
    EXPECT_EQ(CanvasViewScope::runningTimers(), 0);
    EXPECT_EQ(fading.fadeOverlayImage(), nullptr);
    EXPECT_EQ(shown.fadeOverlayImage(), nullptr);
}

TEST(TpTransformPuck, TheUpperSectorOfTheMiddleRingScalesAlongOneAxis) {
    struct Case {
        int32_t dx, dy, region;
    };
    // In the middle ring region 4 needs the pen higher above the centre than it is off to the
    // side: (21, 22) scales along one axis, (22, 21) turns.
    const Case cases[] = {
        {0, 30, 4},  {0, -30, 2},  {30, 0, 2}, {-30, 0, 2}, {21, 22, 4},  {-21, 22, 4},
        {22, 21, 2}, {-22, 21, 2}, {10, 0, 1}, {0, 55, 3},  {45, 45, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        TpTransformPuck puck;
        EXPECT_EQ(regionAt(puck, c.dx, c.dy), c.region);
    }
}

TEST(TpSelectionPuck, TheMiddleRingSplitsIntoFourSides) {
    struct Case {
        int32_t dx, dy, region;
    };
    // Each diagonal belongs to exactly one side: (21, 21) to the right, (-21, 21) to the top,
    // (-21, -21) to the left and (21, -21) to the bottom.
    const Case cases[] = {
        {0, 30, 4},    {-30, 0, 7},  {0, -30, 6}, {30, 0, 5},  {21, 21, 5},  {-21, 21, 4},
        {-21, -21, 7}, {21, -21, 6}, {10, 0, 1},  {-55, 0, 3}, {45, 45, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        TpSelectionPuck puck;
        EXPECT_EQ(regionAt(puck, c.dx, c.dy), c.region);
    }
}

TEST(TpTransformPuck, EachRegionShowsItsPictureAndTheOutlineShowsOverNothing) {
    PictureScope pictures;
    CanvasViewScope canvas(400, 300);
    struct Case {
        int32_t dx, dy;
        const char16_t* transform;
        const char16_t* selection;
    };
    const Case cases[] = {
        {10, 0, u"Puck_Transform_Scale.png", u"Puck_Selection_Scale.png"},
        {0, -30, u"Puck_Transform_Rotate.png", u"Puck_Selection_Resize_Bottom.png"},
        {0, 30, u"Puck_Transform_Scale_NP.png", u"Puck_Selection_Resize_Top.png"},
        {-30, 0, u"Puck_Transform_Rotate.png", u"Puck_Selection_Resize_Left.png"},
        {55, 0, u"Puck_Transform_Move.png", u"Puck_Selection_Move.png"},
        {45, 45, u"Puck_Transform_Close.png", u"Puck_Selection_Close.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        {
            // The block ends this puck's life before the selection puck shows; its picture has to
            // go with it, or two would be counted there.
            TpTransformPuck puck;
            regionAt(puck, c.dx, c.dy);
            const auto shown = canvas.shownPictures();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].name, c.transform);
        }
        {
            TpSelectionPuck puck;
            regionAt(puck, c.dx, c.dy);
            const auto shown = canvas.shownPictures();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].name, c.selection);
            puck.hide();
        }
    }
    TpTransformPuck puck;
    puck.show(200, 150);
    // Changes the picture without moving the pen: appearance 0 is the outline, used when the pen
    // is over no region.
    puck.setAppearance(0);
    const auto shown = canvas.shownPictures();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, u"Puck_Transform_Outline.png");
    puck.hide();
}
