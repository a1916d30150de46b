/*
 * Runs toolkit timers on system timers. start enters the id the system hands out in a shared
 * table, timerProc finds the object by that id, and stop, which the destructor also calls, removes
 * it. A tick whose id has left the table is ignored.
 */
#include "Components/UI/Win32/ktUIWinTimer.h"

#include "Components/Platform/Window/Messages.h"

#include <map>

namespace ktUI {

namespace {

std::map<UINT_PTR, WinTimer*>& winTimerTable() {
    static std::map<UINT_PTR, WinTimer*> table;
    return table;
}

} // namespace

WinTimer::WinTimer(Timer* timer) : ToolkitTimerImpl(timer) {}

WinTimer::~WinTimer() {
    stop();
}

void WinTimer::start() {
    // A second start keeps the running timer and the interval it was started with.
    if (running_)
        return;
    const UINT_PTR id = SetTimer(nullptr, 0, UINT(intervalMilliseconds()), &WinTimer::timerProc);
    // A refused timer would otherwise count as running and never fire nor
    // start again.
    if (id == 0)
        return;
    timerId_ = id;
    winTimerTable()[id] = this;
    running_ = true;
}

void WinTimer::stop() {
    if (!running_)
        return;
    KillTimer(nullptr, timerId_);
    running_ = false;
    winTimerTable().erase(timerId_);
    timerId_ = 0;
}

WinTimer* WinTimer::find(UINT_PTR id) {
    auto it = winTimerTable().find(id);
    return it == winTimerTable().end() ? nullptr : it->second;
}

void WinTimer::timerProc(HWND, UINT, UINT_PTR id, DWORD) {
    if (WinTimer* timer = find(id))
        if (timer->timer())
            timer->expire();
}

} // namespace ktUI
