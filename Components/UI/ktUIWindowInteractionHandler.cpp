/*
 * Passes input to the hooks and sends pointer motion through a deferral centre. deferMotion hands
 * motion to the centre and flushDeferred has it delivered. Arrival and departure flush before
 * their hooks run, so queued motion does not trail behind them.
 */
#include "Components/UI/ktUIWindowInteractionHandler.h"

#include "Components/UI/ktUIEventDeferDispatchCenter.h"

namespace ktUI {

bool IWindowInteractionHandler::handleKey(KeyEvent& event) {
    return onKey(event);
}

bool IWindowInteractionHandler::handleWheel(WheelEvent& event) {
    return onWheel(event);
}

bool IWindowInteractionHandler::handleMouse(MouseEvent& event) {
    const bool handled = onMouse(event);
    // Runs even when onMouse declined the event; its own answer is dropped.
    updateCursor();
    return handled;
}

bool IWindowInteractionHandler::handleEnter() {
    flushDeferred();
    return onEnter();
}

bool IWindowInteractionHandler::handleLeave() {
    flushDeferred();
    return onLeave();
}

bool IWindowInteractionHandler::deferMotion(MouseEvent& event) {
    deferCenter()->defer(event);
    return true;
}

// Virtual, so an override also changes what handleEnter and handleLeave do before their hooks.
bool IWindowInteractionHandler::flushDeferred() {
    deferCenter()->flush();
    return true;
}

bool IWindowInteractionHandler::onKey(KeyEvent&) {
    return false;
}

bool IWindowInteractionHandler::onMouse(MouseEvent&) {
    return false;
}

bool IWindowInteractionHandler::onWheel(WheelEvent&) {
    return false;
}

bool IWindowInteractionHandler::onEnter() {
    return false;
}

bool IWindowInteractionHandler::onLeave() {
    return false;
}

bool IWindowInteractionHandler::updateCursor() {
    return false;
}

IWindowInteractionHandler::~IWindowInteractionHandler() {
    // Null when no call ever needed the centre, and deleting null does nothing.
    delete deferCenter_;
    deferCenter_ = nullptr;
}

void IWindowInteractionHandler::setDeferDelay(double seconds) {
    deferCenter()->setDelay(seconds);
}

// Not const, because merely asking for the delay makes the centre if there is none yet.
double IWindowInteractionHandler::deferDelay() {
    return deferCenter()->delay();
}

void IWindowInteractionHandler::setDeferEnabled(bool enabled) {
    deferCenter()->setEnabled(enabled);
}

bool IWindowInteractionHandler::isDeferEnabled() {
    return deferCenter()->isEnabled();
}

EventDeferDispatchCenter* IWindowInteractionHandler::deferCenter() {
    // Settings are kept in the centre, so it has to exist before a delay or switch can be stored.
    if (!deferCenter_)
        deferCenter_ = new EventDeferDispatchCenter(this);
    return deferCenter_;
}

} // namespace ktUI
