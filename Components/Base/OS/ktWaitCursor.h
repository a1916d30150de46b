#pragma once

/// Shows the wait cursor for its lifetime: long operations make one on the
/// stack. The destructor puts back the cursor that was showing before the
/// first `show`; nested holders therefore unwind in order.
///
/// Threads: UI thread only.
class ktWaitCursor {
public:
    ktWaitCursor();
    ~ktWaitCursor();
    ktWaitCursor(const ktWaitCursor&) = delete;
    ktWaitCursor& operator=(const ktWaitCursor&) = delete;

    /// Shows the wait cursor again, for instance after a dialog changed the
    /// cursor. Only the first call records the cursor to restore.
    void show();

private:
    struct State;
    State* state_;
};
