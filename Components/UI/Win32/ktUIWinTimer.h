#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

/// A toolkit timer on a thread timer (SetTimer without a window): the
/// interval in whole milliseconds (seconds x 1000 + 0.5, truncated). A
/// running timer has one entry in the process-wide table by its id; a
/// timer the system refuses stays stopped and has none.
/// Threads: the UI thread (the timer fires from its message loop).
class WinTimer : public ToolkitTimerImpl {
public:
    explicit WinTimer(Timer* timer);
    ~WinTimer() override;

    void start() override;
    void stop() override;

    bool isRunning() const { return running_; }
    UINT_PTR timerId() const { return timerId_; }
    /// The running timer of the id, or null.
    static WinTimer* find(UINT_PTR id);

private:
    static void timerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

    UINT_PTR timerId_ = 0;
    bool running_ = false;
};

} // namespace ktUI
