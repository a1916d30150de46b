/*
 * Moves simulated fingers over a touch surface and checks when the two-finger transform begins,
 * what view changes it posts and how it ends. Two fingers must first be held far enough apart,
 * then one must travel more than 8 mm; from there each move updates pan, zoom and rotation until a
 * finger lifts or the gesture is reset. Positions are given in millimetres and turned into view
 * pixels as well, since some rules use one unit and some the other. The tests read the results
 * from a recording center.
 */
#include "Application/Input/TpTwoFingerFreeXformGes.h"

#include "Application/Input/tests/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

using GestureTestSupport::D;
using GestureTestSupport::M;
using GestureTestSupport::RecordingCenter;
using GestureTestSupport::U;

namespace {

// A finger at (mmX, mmY) on a surface of 4 view pixels per millimetre.
TouchContact finger(int id, int state, float mmX, float mmY, double time = 0.0) {
    TouchContact c;
    c.id = id;
    c.state = state;
    c.physicalX = mmX;
    c.physicalY = mmY;
    c.x = mmX * 4.0f;
    c.y = mmY * 4.0f;
    c.confident = true;
    c.time = time;
    return c;
}

class FreeTransformTest : public ::testing::Test {
protected:
    FreeTransformTest() {
        center.view.transform = ViewTransform{0.0f, 0.0f, 1.0f, 0.0f, 400.0f, 300.0f};
        center.view.rotationAllowed = true;
    }

    bool feed(const TouchContact& c) { return gesture.onContact(c); }
    // Fingers 1 and 2 down 40 mm apart, then finger 2 moves 9 mm right:
    // the transform begins with the fingers at (10, 50) and (59, 50) mm.
    void beginTransform() {
        feed(finger(1, D, 10, 50));
        feed(finger(2, D, 50, 50));
        feed(finger(2, M, 59, 50));
        ASSERT_EQ(center.events(), std::vector<std::string>{"begin"});
    }

    // Members are built in this order and destroyed in reverse, so the center is there for the
    // gesture's whole life.
    GestureTestSupport::ViewZoomClamp clamp;
    RecordingCenter center;
    TpTwoFingerFreeXformGes gesture;
};

} // namespace

TEST_F(FreeTransformTest, FingersThatCameDownCloseNeverStartUntilHeldAgain) {
    feed(finger(1, D, 10, 10));
    feed(finger(2, D, 30, 30));
    // The fingers touched 28.3 mm apart. The moves take them to about 93 mm, far beyond the 40 mm
    // that is enough below, so the distance at touch decides and not the later spread.
    for (float mm = 31; mm <= 80; mm += 5)
        EXPECT_FALSE(feed(finger(2, M, mm, mm)));
    EXPECT_TRUE(center.events().empty());
    // Finger 2 lifts and lands again 40 mm away: the hold starts over.
    feed(finger(2, U, 80, 80));
    feed(finger(2, D, 50, 10));
    EXPECT_TRUE(feed(finger(2, M, 59, 10)));
    EXPECT_EQ(center.events(), std::vector<std::string>{"begin"});
}

TEST_F(FreeTransformTest, StartsOnlyBeyondEightMillimetres) {
    feed(finger(1, D, 10, 50));
    feed(finger(2, D, 50, 50));
    EXPECT_FALSE(feed(finger(2, M, 58, 50))) << "8 mm is not beyond";
    EXPECT_TRUE(center.events().empty());
    EXPECT_TRUE(feed(finger(2, M, 58.5f, 50)));
    EXPECT_EQ(center.events(), std::vector<std::string>{"begin"});
    EXPECT_TRUE(center.changes().empty()) << "the begin's own update posts nothing";
}

TEST_F(FreeTransformTest, PanKeepsTheCanvasUnderTheFirstFinger) {
    center.view.transform.offsetX = 30.0f;
    center.view.transform.offsetY = -12.0f;
    beginTransform();
    // Finger 1 goes 2 mm right and 5 mm up, or 8 and -20 pixels, and the offsets change by the
    // opposite amounts. The fingers are fed one after the other, so between the two messages their
    // distance and angle differ; the last change must be a plain pan again.
    feed(finger(1, M, 12, 45));
    feed(finger(2, M, 61, 45));
    const ViewTransform last = GestureTestSupport::settledChange(center);
    EXPECT_NEAR(last.offsetX, 30.0f - 8.0f, 1e-3f);
    EXPECT_NEAR(last.offsetY, -12.0f + 20.0f, 1e-3f);
}

TEST_F(FreeTransformTest, SpreadingFourTimesAtZoomTenStopsAtTheViewLimit) {
    center.view.transform.zoom = 10.0f;
    beginTransform();
    // Start distance 49 mm; four times that from finger 1 at 10 mm.
    feed(finger(2, M, 10 + 4 * 49, 50));
    // Four times zoom 10 would be 40, and the view stops it at 30.
    EXPECT_FLOAT_EQ(GestureTestSupport::settledChange(center).zoom, 30.0f);
}

TEST_F(FreeTransformTest, TurnsSnapNearHalfTurnsAndStayWhenNotAllowed) {
    struct Case {
        const char* name;
        bool allowed;
        float startRotation;
        float degrees; // counter-clockwise turn of the fingers about finger 1
        float expected;
    };
    // Snapping goes by the resulting rotation, not by the turn of the fingers. From 10 degrees a
    // turn of 352 gives 362, within 3 of a full turn, and becomes 0; a turn of 355 gives 365,
    // which is 5 past it, and stays 5.
    const Case cases[] = {
        {"a quarter turn", true, 0.0f, 90.0f, 90.0f},
        {"within 3 degrees of a half turn", true, 0.0f, 178.0f, 180.0f},
        {"within 3 degrees of a full turn", true, 0.0f, 358.0f, 0.0f},
        {"past a full turn", true, 10.0f, 355.0f, 5.0f},
        {"within 3 degrees of a full turn from 10", true, 10.0f, 352.0f, 0.0f},
        {"not allowed", false, 15.0f, 90.0f, 15.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Made while the fixture's center still exists; the changes must arrive at this one.
        RecordingCenter local;
        local.view.transform = ViewTransform{0.0f, 0.0f, 1.0f, test.startRotation, 400.0f, 300.0f};
        local.view.rotationAllowed = test.allowed;
        TpTwoFingerFreeXformGes turning;
        turning.onContact(finger(1, D, 10, 50));
        turning.onContact(finger(2, D, 50, 50));
        turning.onContact(finger(2, M, 59, 50));
        const float t = test.degrees * std::numbers::pi_v<float> / 180.0f;
        // Spread by half as well, so every case has a change to post.
        turning.onContact(finger(2, M, 10 + 73.5f * std::cos(t), 50 + 73.5f * std::sin(t)));
        EXPECT_NEAR(GestureTestSupport::settledChange(local).rotation, test.expected, 0.01f);
    }
}

TEST_F(FreeTransformTest, ResetCancelsAndStartsOverFromIdle) {
    beginTransform();
    gesture.reset();
    // The reset itself posts the end. Lifting a finger leaves the same two events, so this list
    // does not tell a cancel from a commit.
    EXPECT_EQ(center.events(), (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(gesture.state(), gesture.idle());
    // The fingers still on the glass do nothing until they are held anew.
    EXPECT_FALSE(feed(finger(2, M, 70, 50)));
    EXPECT_EQ(center.events().size(), 2u);
}

TEST_F(FreeTransformTest, LiftingAFingerCommitsAndTheOtherAloneDoesNothing) {
    beginTransform();
    EXPECT_FALSE(feed(finger(1, U, 10, 50)));
    EXPECT_EQ(center.events(), (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(gesture.state(), gesture.oneFinger());
    // The finger left on the glass becomes the held one, although finger 1 came down first.
    EXPECT_EQ(gesture.oneFinger()->held.id, 2);
    for (float mm = 60; mm < 120; mm += 10)
        EXPECT_FALSE(feed(finger(2, M, mm, 50)));
    EXPECT_EQ(center.events().size(), 2u);
}

TEST_F(FreeTransformTest, AThirdFingerIsClaimedAndIgnored) {
    beginTransform();
    // The result is true although nothing is posted: while a transform runs, further fingers are
    // kept from others.
    EXPECT_TRUE(feed(finger(3, D, 100, 100)));
    EXPECT_TRUE(feed(finger(3, M, 140, 100)));
    EXPECT_EQ(center.events(), std::vector<std::string>{"begin"});
}

TEST_F(FreeTransformTest, UnconfidentOrNearFingersDoNotMakeAHold) {
    TouchContact shaky = finger(1, D, 10, 50);
    shaky.confident = false;
    feed(shaky);
    // A contact without confidence leaves no trace, so the same id can start a hold when it comes
    // again with confidence.
    EXPECT_EQ(gesture.state(), gesture.idle());
    feed(finger(1, D, 10, 50));
    feed(finger(2, D, 16, 50)); // 24 px away
    EXPECT_EQ(gesture.state(), gesture.oneFinger());
    // 6.25 mm at 4 pixels each is exactly 25, so the limit is inclusive. This makes a hold, but
    // not one that can start a transform: a pair 28.3 mm apart was already too close for that.
    feed(finger(3, D, 16.25f, 50)); // 25 px away
    EXPECT_EQ(gesture.state(), gesture.twoFingers());
}
