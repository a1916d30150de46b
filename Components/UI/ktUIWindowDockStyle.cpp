/*
 * Keeps one DockAttribute per allowed target and answers whether a target has one. The main-window
 * and screen variants ask the Factory for their window at each call, then use the same map as the
 * general ones.
 */
#include "Components/UI/ktUIWindowDockStyle.h"

#include "Components/UI/ktUIFactory.h"

namespace ktUI {

namespace {

Window* dockStyleMainWindow() {
    Factory* factory = Factory::instance();
    return factory ? factory->mainWindow() : nullptr;
}

Window* dockStyleScreen() {
    Factory* factory = Factory::instance();
    return factory ? factory->screen() : nullptr;
}

} // namespace

WindowDockStyle::WindowDockStyle() = default;

WindowDockStyle::~WindowDockStyle() = default;

void WindowDockStyle::addMainWindowTarget(int mode, int sides) {
    addTarget(dockStyleMainWindow(), mode, sides);
}

void WindowDockStyle::addScreenTarget(int mode, int sides) {
    addTarget(dockStyleScreen(), mode, sides);
}

void WindowDockStyle::addTarget(Window* target, int mode, int sides) {
    // Erasing first lets the new attribute win, whatever insert does with a key already present.
    entries_.erase(target);
    entries_.insert(target, kt::RefPtr<DockAttribute>(new DockAttribute(target, mode, sides)));
}

bool WindowDockStyle::allowsMainWindow() const {
    return allows(dockStyleMainWindow());
}

bool WindowDockStyle::allowsScreen() const {
    return allows(dockStyleScreen());
}

} // namespace ktUI
