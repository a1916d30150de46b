/*
 * Checks the plain values that pen events and scroll bar messages carry: defaults, the integer and
 * float constructors, the scaled pixel accessors and assignment.
 */
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpScrollBarMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(TpPenEvent, DefaultsAndTheTwoConstructors) {
    const TpPenEvent none;
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_EQ(none.pressure, 0.0f);
    EXPECT_EQ(none.modifiers, 0u);
    EXPECT_EQ(none.device, 0u);
    EXPECT_EQ(none.scale, 1.0f);

    // Integer coordinates choose the integer constructor. Shift and Control are separate bits that
    // combine to 3, and the scale of 2 turns x = 3 into pixel 6 while x itself stays 3.
    const TpPenEvent fromInts(3, 600, 0.5f, TpPenEvent::ShiftModifier | TpPenEvent::ControlModifier,
                              TpPenEvent::Pen, 2.0f);
    EXPECT_EQ(fromInts.x, 3.0f);
    EXPECT_EQ(fromInts.y, 600.0f);
    EXPECT_EQ(fromInts.getModifiers(), 3u);
    EXPECT_EQ(fromInts.getPressure(), 0.5f);
    EXPECT_EQ(fromInts.pixelX(), 6.0f) << "x times the scale";
    EXPECT_EQ(fromInts.pixelY(), 1200.0f);

    TpPenEvent copy = fromInts;
    // The scale is left out here, so it falls back to 1; the assignment must not keep the old 2.
    copy = TpPenEvent(1.5f, 2.5f, 1.0f, 0, TpPenEvent::Touch);
    EXPECT_EQ(copy.device, 3u);
    EXPECT_EQ(copy.scale, 1.0f);

    const TpScrollBarMessage message(1, TpScrollBarMessage::ThumbTrack, 0.25f);
    EXPECT_EQ(message.bar, 1);
    EXPECT_EQ(message.kind, 6);
    EXPECT_EQ(message.position, 0.25f);
}

} // namespace
