/*
 * Records windows as raw pointers in one list and in a group per owner. Both are filled and
 * emptied together, so a window has to leave before it dies and with the same owner it registered
 * with, or its pointer stays behind in the old group.
 */
#include "Components/UI/ktUIWindowManager.h"

#include "Components/UI/ktUIWindow.h"

namespace ktUI {

namespace {

// A plain bool needs no destructor, so it can still be read after the manager is gone.
bool gWindowManagerGone = false;

} // namespace

WindowManager::~WindowManager() {
    gWindowManagerGone = true;
}

WindowManager& WindowManager::instance() {
    static WindowManager manager;
    return manager;
}

WindowManager* WindowManager::existing() {
    // Before the first use this creates the manager; null comes only once its destructor has run.
    return gWindowManagerGone ? nullptr : &instance();
}

void WindowManager::registerWindow(Window* window) {
    if (!window || isRegistered(window))
        return;
    if (Window* owner = window->owner())
        groups_[owner].pushBack(window);
    windows_.pushBack(window);
}

void WindowManager::unregisterWindow(Window* window) {
    if (!window)
        return;
    if (Window* owner = window->owner())
        groups_[owner].removeIf([window](Window* w) { return w == window; });
    windows_.removeIf([window](Window* w) { return w == window; });
}

bool WindowManager::isRegistered(Window* window) {
    for (Window* w : windows_) {
        if (w == window)
            return true;
    }
    return false;
}

int WindowManager::windowsOf(Window* owner, ktDynArrayOf<Window*>& list) {
    auto group = groups_.find(owner);
    if (group == groups_.end())
        return 0;
    list.clear();
    for (Window* w : group.value())
        list.pushBack(w);
    return list.size();
}

void WindowManager::allWindows(ktDynArrayOf<Window*>& list) {
    for (Window* w : windows_)
        list.pushBack(w);
}

} // namespace ktUI
