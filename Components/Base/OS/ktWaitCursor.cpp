/*
 * Swaps in the system wait cursor on construction and puts the earlier cursor back on destruction.
 */
#include "Components/Base/OS/ktWaitCursor.h"

#include "Components/Platform/Window/Cursors.h"

struct ktWaitCursor::State {
    HCURSOR waitCursor = nullptr;
    HCURSOR previousCursor = nullptr;
    bool previousRecorded = false;
};

ktWaitCursor::ktWaitCursor() : state_(new State) {
    show();
}

ktWaitCursor::~ktWaitCursor() {
    if (state_->previousCursor)
        SetCursor(state_->previousCursor);
    delete state_;
}

void ktWaitCursor::show() {
    if (!state_->waitCursor) {
        state_->waitCursor = LoadCursorW(nullptr, IDC_WAIT);
        if (!state_->waitCursor)
            return;
    }
    HCURSOR replaced = SetCursor(state_->waitCursor);
    // A repeated call may replace the wait cursor itself; recording that would make the destructor
    // restore the wrong one.
    if (!state_->previousRecorded) {
        state_->previousCursor = replaced;
        state_->previousRecorded = true;
    }
}
