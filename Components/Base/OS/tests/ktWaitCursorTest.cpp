#include "Components/Base/OS/ktWaitCursor.h"

#include "Components/Platform/Window/Cursors.h"

#include <gtest/gtest.h>

TEST(ktWaitCursor, NestedHoldersRestoreInOrder) {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    SetCursor(arrow);
    {
        ktWaitCursor outer;
        EXPECT_EQ(GetCursor(), wait);
        {
            ktWaitCursor inner;
            EXPECT_EQ(GetCursor(), wait);
            SetCursor(cross); // a dialog changed it
            inner.show();
            EXPECT_EQ(GetCursor(), wait);
        }
        EXPECT_EQ(GetCursor(), wait); // the inner one restored the outer one's cursor
        SetCursor(cross);
        outer.show(); // shows again, but still restores what was there first
    }
    EXPECT_EQ(GetCursor(), arrow);
}
