/*
 * Ends a stroke whose pen-up never came: arm takes a baseline stamp, and each timer tick that
 * finds it unchanged posts a message to the window.
 */
#include "Application/Input/Win32/ktInkHelper.h"

#include "Application/Input/Win32/ktInkCollector.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

ktInkHelper::ktInkHelper(HWND window, ktInkCollector& collector)
    : window_(window), collector_(collector), timer_(kPeriodMs, nullptr, true) {
    ktRTB::connect(timer_.fired, ktRTB::makeFunction(this, &ktInkHelper::check), tracking);
}

ktInkHelper::~ktInkHelper() {
    timer_.stop();
}

void ktInkHelper::arm() {
    // Taken before the timer starts, so the first tick measures only activity since arming.
    lastStamp_ = collector_.activityStamp();
    timer_.start();
}

void ktInkHelper::disarm() {
    timer_.stop();
}

void ktInkHelper::check() {
    const int stamp = collector_.activityStamp();
    if (stamp != lastStamp_) {
        lastStamp_ = stamp;
        return;
    }
    // No ink event for a whole period: the pen-up was lost.
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(window_, &p);
    // Left of or above the client area the coordinates are negative, carried as 16-bit two's
    // complement.
    PostMessageW(window_, WM_APP + 7, 0,
                 MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}
