/*
 * Keeps docking relations in a map and announces their changes through `changed`. setAll and the
 * main-window and screen shortcuts go through set and remove, so the same announcements hold for
 * them. Listeners run inside those two calls, which hold their own reference to the attribute
 * meanwhile.
 */
#include "Components/UI/ktUIWindowDockTargets.h"

#include "Components/UI/ktUIFactory.h"

namespace ktUI {

namespace {

Window* dockTargetsMainWindow() {
    Factory* factory = Factory::instance();
    return factory ? factory->mainWindow() : nullptr;
}

Window* dockTargetsScreen() {
    Factory* factory = Factory::instance();
    return factory ? factory->screen() : nullptr;
}

} // namespace

WindowDockTargets::WindowDockTargets() = default;

WindowDockTargets::~WindowDockTargets() {
    changed.disconnectAll();
    entries_.clear();
}

DockAttribute* WindowDockTargets::set(Window* window, int mode, int sides) {
    // For a new window this lookup makes an empty entry, which is filled below before listeners
    // run.
    kt::RefPtr<DockAttribute>& held = entries_[window];
    if (held && held->mode == mode && held->sides == sides)
        return held.get();
    if (!held)
        held = new DockAttribute(window, mode, sides);
    // An existing attribute is changed in place, so pointers answered earlier show the new values.
    held->target = window;
    held->mode = mode;
    held->sides = sides;
    // The signal's listeners may change this set; the relation stays alive
    // through the call.
    kt::RefPtr<DockAttribute> attribute = held;
    changed.emit(attribute.get(), true);
    return attribute.get();
}

void WindowDockTargets::remove(Window* window) {
    auto it = entries_.find(window);
    if (it == entries_.end())
        return;
    kt::RefPtr<DockAttribute> attribute = it.value();
    // The entry is still in the map here, so a listener can find the relation that is ending.
    changed.emit(attribute.get(), false);
    // Erased by key, since a listener's change to the map could have made the iterator stale.
    entries_.erase(window);
}

// `modes` and `sides` must be at least as long as `windows`. If a window is listed twice, its
// later position wins.
void WindowDockTargets::setAll(const ktDynArrayOf<Window*>& windows, const ktDynArrayOf<int>& modes,
                               const ktDynArrayOf<int>& sides) {
    for (int i = 0; i < windows.size(); ++i)
        set(windows[i], modes[i], sides[i]);
    // Collected first, so the map is not changed while it is walked. With A and B held and B and C
    // listed, C is added and A removed.
    ktDynArrayOf<Window*> gone;
    for (auto entry : entries_) {
        bool listed = false;
        for (Window* w : windows)
            listed = listed || w == entry.key;
        if (!listed)
            gone.pushBack(entry.key);
    }
    for (Window* w : gone)
        remove(w);
}

DockAttribute* WindowDockTargets::find(Window* window) const {
    auto it = entries_.find(window);
    return it == entries_.end() ? nullptr : it.value().get();
}

// Appends to both lists without clearing them.
int WindowDockTargets::list(ktDynArrayOf<Window*>& windows,
                            ktDynArrayOf<DockAttribute*>& attributes) const {
    for (auto entry : entries_) {
        windows.pushBack(entry.key);
        attributes.pushBack(entry.value.get());
    }
    return entries_.size();
}

DockAttribute* WindowDockTargets::dockToMainWindow(int mode, int sides) {
    return set(dockTargetsMainWindow(), mode, sides);
}

void WindowDockTargets::undockFromMainWindow() {
    remove(dockTargetsMainWindow());
}

DockAttribute* WindowDockTargets::dockToScreen(int mode, int sides) {
    return set(dockTargetsScreen(), mode, sides);
}

void WindowDockTargets::undockFromScreen() {
    remove(dockTargetsScreen());
}

} // namespace ktUI
