/*
 * Checks that held Shift and Ctrl keys are reported as a bit mask, by injecting key presses and
 * reading the modifiers once the window's messages are pumped.
 */
#include "Application/Input/TpInputModifiers.h"

#include "Application/Input/tests/InputTestSupport.h"

using namespace InputTestSupport;

namespace {

class TpInputModifiers : public InputTest {};

TEST_F(TpInputModifiers, ShiftAndCtrlAreBitsZeroAndOne) {
    NotingWindow window;
    ASSERT_TRUE(window.make(100, 100, 100, 100));
    // Keyboard input goes to the window with the focus.
    SetFocus(window.getHwnd());
    struct Case {
        std::vector<UINT> held;
        uint32_t expected;
    };
    // Both keys together give 1 + 2 = 3.
    const Case cases[] = {{{}, 0}, {{VK_SHIFT}, 1}, {{VK_CONTROL}, 2}, {{VK_SHIFT, VK_CONTROL}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (UINT vk : c.held)
            platInjectKey(vk, true);
        pump(); // the key state follows the messages retrieved
        EXPECT_EQ(currentModifiers(), c.expected);
        for (UINT vk : c.held)
            platInjectKey(vk, false);
        pump();
    }
}

} // namespace
