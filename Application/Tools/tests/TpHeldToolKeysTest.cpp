/*
 * Exercises beginHeldToolKey and endHeldToolKey directly on a test tool manager, with no hotkey
 * handler between. Beginning a hold may lend a temporary tool over the current one and suspend an
 * active line tool. Ending it answers whether the hold is over, which is false while the lent tool
 * is still active.
 */
#include "Application/Tools/TpHeldToolKeys.h"

#include "ToolTestSupport.h"

#include <gtest/gtest.h>

namespace {

class TpHeldToolKeys : public ToolTestSupport::ToolManagerFixture {};

} // namespace

TEST_F(TpHeldToolKeys, SpaceAndVLendTheirToolsForAsLongAsTheyAreHeld) {
    struct Case {
        int32_t type;
        int lent;
    };
    for (const Case& c : {Case{2, 5}, Case{3, 4}}) {
        SCOPED_TRACE(testing::Message() << "hold " << c.type);
        ToolTestSupport::TestToolManager tools;
        tools.setCurrentTool(0);
        beginHeldToolKey(tools, c.type);
        // Asserted, not merely expected, because the next line dereferences the pointer.
        ASSERT_NE(tools.temporaryTool(), nullptr);
        EXPECT_EQ(tools.temporaryTool()->id(), c.lent);
        EXPECT_EQ(tools.currentTool()->id(), 0);
        // A drag of the lent tool under way keeps it past the key-up.
        tools.standIn(c.lent)->setActive();
        EXPECT_FALSE(endHeldToolKey(tools, c.type));
        EXPECT_NE(tools.temporaryTool(), nullptr);
        tools.standIn(c.lent)->setInactive();
        EXPECT_TRUE(endHeldToolKey(tools, c.type));
        EXPECT_EQ(tools.temporaryTool(), nullptr);
        EXPECT_EQ(tools.currentTool()->id(), 0);
    }
}

TEST_F(TpHeldToolKeys, OtherHeldKeysLendNothing) {
    ToolTestSupport::TestToolManager tools;
    tools.setCurrentTool(0);
    // These types lend no tool, yet ending them still answers true, so a caller can treat the hold
    // as finished.
    for (int32_t type : {1, 4, 5, 6, 13}) {
        SCOPED_TRACE(type);
        beginHeldToolKey(tools, type);
        EXPECT_EQ(tools.temporaryTool(), nullptr);
        EXPECT_TRUE(endHeldToolKey(tools, type));
    }
}

TEST_F(TpHeldToolKeys, SpaceOverALineToolPutsItAsideAndBringsItBack) {
    ToolTestSupport::TestToolManager tools;
    tools.setCurrentTool(0);
    // Tool 17 is active on top of current tool 0, so the hold has something to suspend.
    tools.findTool(17)->activate();
    beginHeldToolKey(tools, 2);
    EXPECT_FALSE(tools.findTool(17)->isActive());
    EXPECT_EQ(tools.suspendedToolId(), 17);
    // The stand-in marks itself active when it is activated; no drag runs.
    tools.standIn(5)->setInactive();
    EXPECT_TRUE(endHeldToolKey(tools, 2));
    EXPECT_TRUE(tools.findTool(17)->isActive());
}
