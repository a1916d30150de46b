/*
 * Checks how view transforms posted during a gesture reach their receiver between a begin and an
 * end. A separate sender delivers the changes, so the tests wait for them with eventually. Posts
 * that arrive while the receiver is busy are merged into the newest one, and the end stops
 * delivery.
 */
#include "Application/Input/TpGestureNotificationCenter.h"

#include "Application/Input/tests/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using GestureTestSupport::eventually;
using GestureTestSupport::RecordingCenter;

namespace {

// Zoom is 1 and the rest 0, so offsetX alone tells which post arrived.
ViewTransform offsetBy(float x) {
    return ViewTransform{x, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
}

} // namespace

TEST(TpGestureNotificationCenter, ABurstDuringASlowRepaintGivesOneMoreWithTheNewest) {
    RecordingCenter center;
    // Keeps the sender busy with the first change long enough for the whole loop of posts.
    center.changeDelay = std::chrono::milliseconds(150);
    center.beginTransform();
    center.postTransform(offsetBy(1));
    // The burst comes while the sender is in the slow answer to the first
    // (a fixed pause could end before the sender took it on a busy machine).
    ASSERT_TRUE(eventually([&] { return center.changesTaken() >= 1; }));
    for (int i = 2; i <= 20; ++i)
        center.postTransform(offsetBy(float(i)));
    ASSERT_TRUE(eventually([&] { return center.changes().size() >= 2; }));
    // Leaves time for an unwanted third change to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // Twenty posts give two changes, 1 and 20; those from 2 to 19 were replaced before the sender
    // was free.
    ASSERT_EQ(center.changes().size(), 2u);
    EXPECT_EQ(center.changes()[0].offsetX, 1.0f);
    EXPECT_EQ(center.changes()[1].offsetX, 20.0f);
    center.endTransform(false);
    EXPECT_EQ(center.events().back(), "end");
}

TEST(TpGestureNotificationCenter, AQuickEndAndBeginLeaveOneSenderThatStopsAtTheEnd) {
    RecordingCenter center;
    center.beginTransform();
    // Comes right after the begin, so the first sender has hardly had time to run when the second
    // begin follows.
    center.endTransform(true);
    center.beginTransform();
    center.postTransform(offsetBy(5));
    ASSERT_TRUE(eventually([&] { return center.changes().size() == 1; }));
    center.endTransform(false);
    center.postTransform(offsetBy(6));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(center.changes().size(), 1u) << "nothing is delivered after the end";
    EXPECT_EQ(center.events(),
              (std::vector<std::string>{"begin", "end", "begin", "change", "end"}));
    center.shutdown();
}

TEST(TpGestureNotificationCenter, TheBeginHandsBackTheViewItWasAnswered) {
    RecordingCenter center;
    center.view.transform = ViewTransform{1.0f, 2.0f, 3.0f, 45.0f, 50.0f, 60.0f};
    center.view.rotationAllowed = true;
    center.beginTransform();
    // Holds what the receiver answered to beginTransform, so it is read after the begin.
    const TpGestureStartView start = center.startView();
    EXPECT_EQ(start.transform.zoom, 3.0f);
    EXPECT_EQ(start.transform.rotation, 45.0f);
    EXPECT_EQ(start.transform.centreY, 60.0f);
    EXPECT_TRUE(start.rotationAllowed);
    center.endTransform(true);
}
