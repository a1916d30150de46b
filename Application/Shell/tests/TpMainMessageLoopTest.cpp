/*
 * Runs the main message loop on a virtual clock and checks what it dispatches and that it returns
 * the quit code.
 */
#include "Application/Shell/TpMainMessageLoop.h"

#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class TpMainMessageLoop : public PlatformTestSupport::VirtualClockTest {};

std::vector<UINT_PTR> gTicks;
UINT_PTR gStopAfter = 0;

void CALLBACK_tick(HWND, UINT, UINT_PTR id, DWORD) {
    // The tick that reaches the limit posts the quit, so the loop ends with 7.
    gTicks.push_back(id);
    if (gTicks.size() == gStopAfter)
        PostQuitMessage(7);
}

} // namespace

TEST_F(TpMainMessageLoop, DispatchesThreadTimersAndEndsAtQuit) {
    gTicks.clear();
    gStopAfter = 5;
    // Without a window the system chooses the id, so it is kept to recognise the ticks.
    const UINT_PTR fast = SetTimer(nullptr, 0, 10, &CALLBACK_tick);
    const UINT_PTR slow = SetTimer(nullptr, 0, 25, &CALLBACK_tick);
    ASSERT_NE(fast, 0u);
    ASSERT_NE(slow, 0u);
    EXPECT_EQ(pumpMainMessages(), 7);
    KillTimer(nullptr, fast);
    KillTimer(nullptr, slow);
    // Virtual time: 10 and 20 (fast), 25 (slow), 30 and 40 (fast).
    EXPECT_EQ(gTicks, (std::vector<UINT_PTR>{fast, fast, slow, fast, fast}));
}

TEST_F(TpMainMessageLoop, PostedMessagesPassAndQuitEndsTheLoop) {
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 1, 0, 0);
    // Quit is delivered after messages already posted, so the queue must be empty afterwards.
    PostQuitMessage(3);
    EXPECT_EQ(pumpMainMessages(), 3);
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE));
}
