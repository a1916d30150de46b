/*
 * Plays timed finger contacts into the two-finger double-tap recogniser and counts the taps that
 * reach a recording center. A helper builds one complete two-finger tap, and sequences are made by
 * joining such taps with rising times and new finger ids. The recogniser keeps its progress from
 * contact to contact, so each sequence gets a fresh gesture and center. Some tests also read its
 * state index, to see what a reset or a late tap leaves behind.
 */
#include "Application/Input/TpTwoFingerDblTapGes.h"

#include "Application/Input/tests/GestureTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using GestureTestSupport::contact;
using GestureTestSupport::D;
using GestureTestSupport::M;
using GestureTestSupport::RecordingCenter;
using GestureTestSupport::U;

namespace {

// One two-finger tap: fingers `first` and first+1 at x 100 and 200 come down
// at t and t + 0.05, move (unless `still`), and lift at t + 0.1 and t + 0.12,
// the first one `slide` pixels right of where it touched.
std::vector<TouchContact> tap(int first, double t, float size, float slide = 0.0f) {
    // The contacts are in time order, and callers rely on their places: index 2 is the first one
    // after both downs, index 4 the last lift. The move covers half the slide, so with a slide of
    // 6 it shows 3 pixels and just the lift passes half of a size of 10.
    return {contact(first, D, 100, 100, t, size, size),
            contact(first + 1, D, 200, 100, t + 0.05, size, size),
            contact(first, M, 100 + slide / 2, 100, t + 0.07, size, size),
            contact(first, U, 100 + slide, 100, t + 0.10, size, size),
            contact(first + 1, U, 200, 100, t + 0.12, size, size)};
}

std::vector<TouchContact> joined(std::vector<TouchContact> a, const std::vector<TouchContact>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(TpTwoFingerDblTapGes, RecognisesTwoQuickTwoFingerTapsOnly) {
    // The first tap ends at 0.12; the second tap's downs must come by 0.27.
    struct Case {
        const char* name;
        std::vector<TouchContact> contacts;
        int taps;
    };
    std::vector<TouchContact> thirdFinger = tap(1, 0.0, -1);
    // Goes in at 0.06, between the second down and the move, to keep the times rising. This finger
    // is never lifted.
    thirdFinger.insert(thirdFinger.begin() + 2, contact(9, D, 400, 100, 0.06));
    std::vector<TouchContact> lateLift = tap(1, 0.0, -1);
    // The second finger came down at 0.05, so this lift is 0.13 s later instead of the usual 0.07.
    // The next tap starts 0.03 s after it, which rules out the gap between taps as the cause.
    lateLift[4].time = 0.18;
    std::vector<TouchContact> loneFinger = {contact(1, D, 100, 100, 0.0),
                                            contact(1, U, 100, 100, 0.05)};
    const Case cases[] = {
        {"two quick taps", joined(tap(1, 0.0, -1), tap(3, 0.15, -1)), 1},
        {"second tap 0.2 s after the first ended", joined(tap(1, 0.0, -1), tap(3, 0.32, -1)), 0},
        {"a finger slides more than half its size", joined(tap(1, 0.0, 10, 6), tap(3, 0.15, 10)),
         0},
        {"a finger slides less than half its size", joined(tap(1, 0.0, 10, 4), tap(3, 0.15, 10)),
         1},
        {"no size: judged by time alone", joined(tap(1, 0.0, -1, 60), tap(3, 0.15, -1, 60)), 1},
        {"a third finger during the first tap", joined(thirdFinger, tap(3, 0.15, -1)), 0},
        {"a lift 0.13 s after the second down", joined(lateLift, tap(3, 0.21, -1)), 0},
        {"a lone finger then one tap", joined(loneFinger, tap(3, 0.08, -1)), 0},
        {"three taps make one double tap",
         joined(joined(tap(1, 0.0, -1), tap(3, 0.15, -1)), tap(5, 0.30, -1)), 1},
        {"four taps make two",
         joined(joined(tap(1, 0.0, -1), tap(3, 0.15, -1)),
                joined(tap(5, 0.40, -1), tap(7, 0.55, -1))),
         2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RecordingCenter center;
        TpTwoFingerDblTapGes gesture;
        for (const TouchContact& c : test.contacts)
            EXPECT_FALSE(gesture.onContact(c)) << "never claims the stream";
        EXPECT_EQ(center.count("tap"), test.taps);
        // No other kind of event may reach the center, even from a sequence that fails.
        EXPECT_EQ(center.events().size(), size_t(test.taps));
    }
}

TEST(TpTwoFingerDblTapGes, ResetNeedsTwoNewTaps) {
    RecordingCenter center;
    TpTwoFingerDblTapGes gesture;
    for (const TouchContact& c : tap(1, 0.0, -1))
        gesture.onContact(c);
    EXPECT_EQ(gesture.stateIndex(), 2) << "first tap over";
    gesture.reset();
    EXPECT_EQ(gesture.stateIndex(), 0);
    // Without the reset this tap would have completed the pair, as its downs at 0.15 and 0.20 come
    // before 0.27. Now it counts as a first tap, and the one at 0.30 completes it.
    for (const TouchContact& c : tap(3, 0.15, -1))
        gesture.onContact(c);
    EXPECT_EQ(center.count("tap"), 0);
    for (const TouchContact& c : tap(5, 0.30, -1))
        gesture.onContact(c);
    EXPECT_EQ(center.count("tap"), 1);
}

TEST(TpTwoFingerDblTapGes, LateSecondTapLeavesTheMachineIdle) {
    RecordingCenter center;
    TpTwoFingerDblTapGes gesture;
    for (const TouchContact& c : tap(1, 0.0, -1))
        gesture.onContact(c);
    // The down is 0.2 s after the first tap ended, and it alone brings the machine back to the
    // index that reset() leaves.
    gesture.onContact(contact(3, D, 100, 100, 0.32));
    EXPECT_EQ(gesture.stateIndex(), 0);
}
