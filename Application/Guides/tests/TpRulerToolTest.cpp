#include "Application/Guides/TpRulerTool.h"

#include "Application/Guides/TpPaintCoreRulerRenderer.h"
#include "Application/Guides/TpRulerManipulator.h"
#include "Application/Guides/TpSnapTool.h"

#include "GuideTestSupport.h"

#include "Application/Tools/TpToolServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using guidetest::GuideScope;
using guidetest::setClock;

namespace {

using HandlePoint = IRulerManipulatorHandler::Point;

TpRulerManipulator* handle(const TpRulerTool& ruler, int index) {
    return dynamic_cast<TpRulerManipulator*>(ruler.handleAt(index));
}

HandlePoint at(const TpRulerTool& ruler, int index) {
    return ruler.handleAt(index)->position();
}

float overlayOpacity(const GuideScope& scope, ilImage* image) {
    int32_t x = 0, y = 0;
    float opacity = -1.0f;
    return scope.overlayOf(image, x, y, opacity) ? opacity : -1.0f;
}

// The pen presses, drags to and lifts at view points counted from the top;
// unless told otherwise each press comes a second after the one before,
// so no two make a double tap.
struct Pen {
    GuideScope& scope;
    TpRulerTool& ruler;
    bool ownClock = true;
    bool down(float x, float y) {
        if (ownClock)
            guidetest::advanceClock(1.0);
        return ruler.penDown(scope.penAtTop(x, y));
    }
    bool drag(float x, float y) { return ruler.penDrag(scope.penAtTop(x, y)); }
    void up(float x, float y) { scope.tools->penUp.emit(scope.penAtTop(x, y)); }
};

// A stand-in pan/zoom tool to be current.
class PanZoomStandIn : public TpTool {
public:
    using TpTool::TpTool;
    bool activate() override {
        setActive();
        return true;
    }
    bool deactivate() override {
        setInactive();
        return true;
    }
    int id() const override { return 5; }
    const char* name() const override { return "PanZoomTool"; }
};

} // namespace

TEST(TpRulerTool, FirstShowInA1000By800ViewLaysOutLineHandlesAndReadout) {
    GuideScope scope(1000, 800);
    TpRulerTool ruler(scope.tools);
    ASSERT_TRUE(ruler.activate());
    EXPECT_EQ(TpSnapTool::activeSnapTool(), &ruler);
    EXPECT_EQ(ruler.x1(), 350.0f);
    EXPECT_EQ(ruler.y1(), 250.0f);
    EXPECT_EQ(ruler.x2(), 650.0f);
    EXPECT_EQ(ruler.y2(), 550.0f);
    EXPECT_EQ(ruler.slope(), 1.0f);
    EXPECT_EQ(ruler.centre().x, 500);
    EXPECT_EQ(ruler.centre().y, 400);
    EXPECT_EQ(ruler.minimumLength(), 82);
    struct Expected {
        int index, x, y;
    };
    for (const Expected& e : {Expected{1, 378, 221}, Expected{2, 678, 521}, Expected{0, 528, 371},
                              Expected{3, 560, 339}}) {
        SCOPED_TRACE(testing::Message() << "handle " << e.index);
        EXPECT_EQ(at(ruler, e.index).x, e.x);
        EXPECT_EQ(at(ruler, e.index).y, e.y);
    }
    // The move handle's picture, 42 x 42, has its lower-left corner at
    // (507, 800 - 350 - 42).
    int32_t x = 0, y = 0;
    float opacity = 0.0f;
    ASSERT_TRUE(scope.overlayOf(handle(ruler, 0)->shownImage(), x, y, opacity));
    EXPECT_EQ(x, 507);
    EXPECT_EQ(y, 408);
    ASSERT_NE(ruler.stripImage(), nullptr);
    EXPECT_EQ(ruler.stripImage()->getWidth(), 1300);
    EXPECT_EQ(ruler.stripImage()->getHeight(), 199);
    EXPECT_EQ(std::u16string(ruler.readoutText().asWChar()),
              u"x, y = (  500,   400). Angle = 45\u00b0");
    // The read-out sits centred 20 pixels above the bottom edge.
    ASSERT_NE(ruler.labelImage(), nullptr);
    int lx = 0, ly = 0;
    ruler.labelPosition(lx, ly);
    EXPECT_EQ(lx, 499 - ruler.labelImage()->getWidth() / 2);
    EXPECT_EQ(ly, 21);
    // A pen sample at (700, 300), y up, reaches the brush at the foot on
    // the line.
    float px = 700.0f, py = 300.0f;
    ruler.snapPoint(px, py);
    EXPECT_NEAR(px, 650.0f, 1e-3);
    EXPECT_NEAR(py, 250.0f, 1e-3);
    // The picture shows the line from the upper left to the lower right:
    // the window's upper-left and lower-right quarters hold it, the others
    // only near the middle.
    ilImage* picture = ruler.shownImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(guidetest::coveredPixels(picture, 150, 650, 100, 100), 50);
    EXPECT_GT(guidetest::coveredPixels(picture, 750, 50, 100, 100), 50);
    EXPECT_EQ(guidetest::coveredPixels(picture, 0, 0, 300, 300, 0), 0);
    EXPECT_TRUE(ruler.deactivate());
    EXPECT_EQ(TpSnapTool::activeSnapTool(), nullptr);
    EXPECT_EQ(scope.overlayCount(), 0u);
}

TEST(TpRulerTool, SnapPointFindsTheFootOnTheLineInDouble) {
    struct Case {
        const char* name;
        float x1, y1, x2, y2;
        float px, py;
    };
    const Case cases[] = {
        {"slope 1", 350, 250, 650, 550, 700, 500},
        {"vertical keeps y", 300, 100, 300, 700, 10, 33},
        {"horizontal keeps x", 100, 200, 900, 200, 55, 700},
        {"nearly vertical", 1.0f, 100.0f, 1.000001f, 700.0f, 400, 350},
        {"far away", 350, 250, 650, 551, -1.0e6f, 2.0e6f},
        {"shallow", 0, 400, 1000, 401, 500, -3000},
    };
    GuideScope scope(1000, 800);
    TpRulerTool ruler(scope.tools);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ruler.setEnds(c.x1, c.y1, c.x2, c.y2);
        double ex = 0, ey = 0;
        const double dx = double(c.x2) - c.x1, dy = double(c.y2) - c.y1;
        if (std::fabs(c.x2 - c.x1) < 1.1920929e-7f) {
            ex = c.x1;
            ey = c.py;
        } else if (std::fabs(dy / dx) < 1.1920929e-7) {
            ex = c.px;
            ey = c.y1;
        } else {
            const double t =
                ((c.px - double(c.x1)) * dx + (c.py - double(c.y1)) * dy) / (dx * dx + dy * dy);
            ex = c.x1 + t * dx;
            ey = c.y1 + t * dy;
        }
        float x = c.px, y = c.py;
        ruler.snapInFrame(x, y);
        const double tolerance = std::max(1e-3, 1e-6 * std::fabs(ex) + 1e-6 * std::fabs(ey));
        EXPECT_NEAR(x, ex, tolerance);
        EXPECT_NEAR(y, ey, tolerance);
        // The answer lies on the line.
        float again = x, againY = y;
        ruler.snapInFrame(again, againY);
        EXPECT_NEAR(again, x, tolerance);
        EXPECT_NEAR(againY, y, tolerance);
    }
    ruler.setEnds(300, 100, 300, 700);
    EXPECT_EQ(ruler.slope(), kVerticalSlope);
}

TEST(TpRulerTool, APressAwayFromTheHandlesDimsTheGuideUntilThePenComesUp) {
    GuideScope scope(1000, 800);
    TpRulerTool ruler(scope.tools);
    ASSERT_TRUE(ruler.activate());
    Pen pen{scope, ruler};
    ilImage* full = ruler.shownImage();
    EXPECT_FALSE(pen.down(100, 700)) << "a miss goes on to the brush";
    EXPECT_TRUE(ruler.isDrawing());
    ilImage* dimmed = ruler.shownImage();
    EXPECT_NE(dimmed, full) << "drawing shows the picture without the ruler graphic";
    EXPECT_FLOAT_EQ(overlayOpacity(scope, dimmed), 0.3f);
    EXPECT_FLOAT_EQ(overlayOpacity(scope, ruler.labelImage()), 0.0f);
    for (int i = 0; i < TpRulerTool::kHandles; ++i)
        EXPECT_FLOAT_EQ(overlayOpacity(scope, handle(ruler, i)->shownImage()), 0.0f);
    EXPECT_FALSE(pen.drag(120, 680));
    pen.up(120, 680);
    EXPECT_FALSE(ruler.isDrawing());
    EXPECT_EQ(ruler.shownImage(), full);
    EXPECT_FLOAT_EQ(overlayOpacity(scope, full), 1.0f);
    EXPECT_FLOAT_EQ(overlayOpacity(scope, ruler.labelImage()), 1.0f);
    for (int i = 0; i < TpRulerTool::kHandles; ++i)
        EXPECT_FLOAT_EQ(overlayOpacity(scope, handle(ruler, i)->shownImage()), 1.0f);
}

TEST(TpRulerTool, ASecondGrabWithinFourTenthsOfASecondIsADoubleTap) {
    // The double tap of an end's handle straightens the ruler (vertical,
    // its slope being over 0.5); a new drag leaves it as it is.
    struct Case {
        const char* name;
        double secondGrab;
        bool missBetween;
        double clockStepBack;
        bool straightened;
    };
    const Case cases[] = {
        {"within 0.4 s", 0.3, false, 0.0, true},
        {"0.4 s later", 0.4, false, 0.0, false},
        {"grab, miss, grab", 0.3, true, 0.0, true},
        {"clock read before the last grab", 0.0, false, 0.1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        TpRulerTool ruler(scope.tools);
        ASSERT_TRUE(ruler.activate());
        Pen pen{scope, ruler, false};
        setClock(200.0);
        EXPECT_TRUE(pen.down(378, 221));
        EXPECT_EQ(ruler.activeHandle(), 1);
        pen.up(378, 221);
        if (c.missBetween) {
            setClock(200.1);
            EXPECT_FALSE(pen.down(100, 700));
            pen.up(100, 700);
            // The miss was a stroke: its end shows the handles again.
            EXPECT_FALSE(ruler.isDrawing());
            for (int i = 0; i < TpRulerTool::kHandles; ++i)
                EXPECT_FLOAT_EQ(overlayOpacity(scope, handle(ruler, i)->shownImage()), 1.0f);
        }
        setClock(200.0 + c.secondGrab - c.clockStepBack);
        EXPECT_TRUE(pen.down(378, 221));
        pen.up(378, 221);
        EXPECT_EQ(ruler.slope() == kVerticalSlope, c.straightened);
        if (c.straightened) {
            EXPECT_EQ(ruler.x1(), 350.0f);
            EXPECT_EQ(ruler.x2(), 350.0f);
            EXPECT_EQ(ruler.activeHandle(), TpRulerTool::kHandles);
        } else {
            EXPECT_EQ(ruler.x1(), 350.0f);
            EXPECT_EQ(ruler.x2(), 650.0f);
        }
    }
}

TEST(TpRulerTool, StraighteningAShortShallowRulerSpreadsItToTheMinimumLength) {
    GuideScope scope(1000, 800);
    TpRulerTool ruler(scope.tools);
    ASSERT_TRUE(ruler.activate());
    // A ruler 90 long at slope 0.2 (shallow): its double-tapped end keeps
    // its y, the x span is spread about its middle when short.
    ruler.setEnds(460.0f, 400.0f, 500.0f, 408.0f);
    ruler.centreInView();
    const float y1 = ruler.y1(), x1 = ruler.x1(), x2 = ruler.x2();
    Pen pen{scope, ruler, false};
    // The short ruler's move handle overlaps the end's handle and comes
    // first: the end's handle is pressed on its outer part.
    HandlePoint h1 = at(ruler, 1);
    h1.x -= 13;
    setClock(300.0);
    EXPECT_TRUE(pen.down(float(h1.x), float(h1.y)));
    pen.up(float(h1.x), float(h1.y));
    setClock(300.2);
    EXPECT_TRUE(pen.down(float(h1.x), float(h1.y)));
    pen.up(float(h1.x), float(h1.y));
    EXPECT_EQ(ruler.slope(), 0.0f);
    EXPECT_EQ(ruler.y1(), y1);
    EXPECT_EQ(ruler.y2(), y1);
    const int lo = int(std::min(x1, x2)), hi = int(std::max(x1, x2));
    const int mid = lo + (hi - lo) / 2;
    EXPECT_EQ(ruler.x1(), float(mid - 41));
    EXPECT_EQ(ruler.x2(), float(mid + 41));
}

TEST(TpRulerTool, HandleDragsMoveTurnClampAndClose) {
    struct Case {
        const char* name;
        int handle;
        float toX, toY, upX, upY;
        bool active;
        float x1, y1, x2, y2;
    };
    const float far = 5000.0f;
    const Case cases[] = {
        // The move handle's pen stays 43 pixels inside each edge.
        {"move right past the edge", 0, far, 371, far, 371, true, 779, 250, 1079, 550},
        {"move left past the edge", 0, -far, 371, -far, 371, true, -135, 250, 165, 550},
        {"move down", 0, 528, 421, 528, 421, true, 350, 300, 650, 600},
        // End 1 almost onto end 2: shorter than 82, refused.
        {"turn below the minimum length", 1, 668, 511, 668, 511, true, 350, 250, 650, 550},
        {"turn end 2 up", 2, 678, 321, 678, 321, true, 350, 250, 650, 350},
        {"close released on the handle", 3, 562, 340, 562, 340, false, 350, 250, 650, 550},
        {"close released off the handle", 3, 700, 600, 700, 600, true, 350, 250, 650, 550},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuideScope scope(1000, 800);
        TpRulerTool ruler(scope.tools);
        ASSERT_TRUE(ruler.activate());
        Pen pen{scope, ruler};
        const HandlePoint from = at(ruler, c.handle);
        EXPECT_TRUE(pen.down(float(from.x), float(from.y)));
        EXPECT_TRUE(ruler.isManipulating() || c.handle == 3);
        pen.drag(c.toX, c.toY);
        pen.up(c.upX, c.upY);
        EXPECT_EQ(ruler.isActive(), c.active);
        EXPECT_FALSE(ruler.isManipulating());
        EXPECT_EQ(ruler.x1(), c.x1);
        EXPECT_EQ(ruler.y1(), c.y1);
        EXPECT_EQ(ruler.x2(), c.x2);
        EXPECT_EQ(ruler.y2(), c.y2);
    }
}

TEST(TpRulerTool, ARepeatedRoundedDragChangesNothingAndPanZoomGetsThePen) {
    GuideScope scope(1000, 800);
    TpRulerTool ruler(scope.tools);
    ASSERT_TRUE(ruler.activate());
    Pen pen{scope, ruler};
    EXPECT_TRUE(pen.down(528, 371));
    EXPECT_TRUE(pen.drag(538.2f, 371.0f));
    pen.up(538.2f, 371.0f);
    EXPECT_EQ(ruler.x1(), 360.0f);
    // A drag that rounds to the pixel of the one before does nothing: the
    // ruler put back by hand stays put.
    EXPECT_TRUE(pen.down(538, 371));
    IRulerManipulator* moveHandle = ruler.handleAt(0);
    moveHandle->drag(scope.penAtTop(548.0f, 371.0f));
    EXPECT_EQ(ruler.x1(), 370.0f);
    ruler.setEnds(350, 250, 650, 550);
    moveHandle->drag(scope.penAtTop(548.4f, 371.3f));
    EXPECT_EQ(ruler.x1(), 350.0f);
    // The next pixel moves it again, from the grab's anchor: the centre
    // (510, 400) it had when the drag began, plus 11.
    moveHandle->drag(scope.penAtTop(549.0f, 371.3f));
    EXPECT_EQ(ruler.x1(), 371.0f);
    pen.up(549.0f, 371.3f);

    // With the pan/zoom tool current the press goes past the guide.
    auto* panZoom = new PanZoomStandIn(scope.tools);
    scope.tools->registerTool(panZoom);
    scope.tools->setCurrentTool(5);
    const HandlePoint move = at(ruler, 0);
    EXPECT_FALSE(pen.down(float(move.x), float(move.y)));
    EXPECT_EQ(ruler.activeHandle(), TpRulerTool::kHandles);
}

TEST(TpRulerTool, ClosingMidDragDropsTheGrabAndTheWaitingDrag) {
    GuideScope scope(1000, 800);
    TpRulerTool ruler(scope.tools);
    ASSERT_TRUE(ruler.activate());
    Pen pen{scope, ruler};
    EXPECT_TRUE(pen.down(528, 371));
    (void)pen.drag(600, 400); // waits for the compressor's timer
    // Esc closes the shown guide through the tool manager.
    toolServices().activeSnapTool = []() -> ktTool* {
        return dynamic_cast<ktTool*>(TpSnapTool::activeSnapTool());
    };
    scope.tools->closeSnapGuide();
    toolServices().activeSnapTool = nullptr;
    EXPECT_FALSE(ruler.isActive());
    EXPECT_EQ(ruler.activeHandle(), TpRulerTool::kHandles);
    EXPECT_FALSE(ruler.isManipulating());
    // Later pen input finds no handle and moves nothing.
    EXPECT_FALSE(pen.drag(700, 500));
    pen.up(700, 500);
    EXPECT_EQ(ruler.x1(), 350.0f);
    // Shown again, it works as before.
    ASSERT_TRUE(ruler.activate());
    EXPECT_TRUE(pen.down(float(at(ruler, 0).x), float(at(ruler, 0).y)));
    pen.up(float(at(ruler, 0).x), float(at(ruler, 0).y));
}
