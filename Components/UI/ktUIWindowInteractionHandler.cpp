#include "Components/UI/ktUIWindowInteractionHandler.h"

namespace ktUI {

bool IWindowInteractionHandler::handleKey(KeyEvent& event) {
    return onKey(event);
}

bool IWindowInteractionHandler::handleWheel(WheelEvent& event) {
    return onWheel(event);
}

bool IWindowInteractionHandler::handleMouse(MouseEvent& event) {
    const bool handled = onMouse(event);
    updateCursor();
    return handled;
}

bool IWindowInteractionHandler::handleEnter() {
    return onEnter();
}

bool IWindowInteractionHandler::handleLeave() {
    return onLeave();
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

IWindowInteractionHandler::~IWindowInteractionHandler() = default;

} // namespace ktUI
