/*
 * Supplies default answers of false, so that a derived class overrides only the kinds of event it
 * takes.
 */
#include "Components/UI/ktUIHandler.h"

namespace ktUI {

Handler::~Handler() = default;

bool Handler::handleTablet(TabletEvent&) {
    return false;
}

bool Handler::handleWheel(WheelEvent&) {
    return false;
}

bool Handler::handleMouse(MouseEvent&) {
    return false;
}

bool Handler::handleKey(KeyEvent&) {
    return false;
}

} // namespace ktUI
