/*
 * Passes gesture notifications to the main window with SendMessageW, which returns only after the
 * window has handled them. Arrays on the stack can therefore be handed over by pointer, and the
 * answer to a beginning transform is read back from the same array.
 */
#include "Application/Input/Win32/TpWinGestureNotificationCenter.h"

#include "Components/Platform/Window/Messages.h"

namespace {

HWND gestureTarget() {
    HWND (*window)() = TpWinGestureNotificationCenter::mainWindow();
    return window ? window() : nullptr;
}

} // namespace

// Gives a reference to the stored function pointer, so the program sets it by assignment. The
// function is called anew for each notification, so a changed window is picked up.
HWND (*&TpWinGestureNotificationCenter::mainWindow())() {
    static HWND (*window)() = nullptr;
    return window;
}

void TpWinGestureNotificationCenter::transformBegan(TpGestureStartView& start) {
    HWND target = gestureTarget();
    if (!target)
        return;
    // Filled with the caller's values first, so an entry the window leaves alone keeps its value;
    // the seventh starts at 0, which means no turning.
    float answer[7] = {start.transform.offsetX,
                       start.transform.offsetY,
                       start.transform.zoom,
                       start.transform.rotation,
                       start.transform.centreX,
                       start.transform.centreY,
                       0.0f};
    (void)SendMessageW(target, WM_APP + 11, 0, reinterpret_cast<LPARAM>(answer));
    start.transform =
        ViewTransform{answer[0], answer[1], answer[2], answer[3], answer[4], answer[5]};
    start.rotationAllowed = answer[6] != 0.0f;
}

void TpWinGestureNotificationCenter::transformChanged(const ViewTransform& transform) {
    if (HWND target = gestureTarget()) {
        const float values[6] = {transform.offsetX,  transform.offsetY, transform.zoom,
                                 transform.rotation, transform.centreX, transform.centreY};
        (void)SendMessageW(target, WM_APP + 12, 0, reinterpret_cast<LPARAM>(values));
    }
}

void TpWinGestureNotificationCenter::transformEnded() {
    if (HWND target = gestureTarget())
        (void)SendMessageW(target, WM_APP + 13, 0, 0);
}

void TpWinGestureNotificationCenter::doubleTapDelivered() {
    if (HWND target = gestureTarget())
        (void)SendMessageW(target, WM_APP + 14, 0, 0);
}
