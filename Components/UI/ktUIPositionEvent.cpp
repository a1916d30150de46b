/*
 * Supplies the default answers for positioned events: neither mouse nor tablet.
 */
#include "Components/UI/ktUIPositionEvent.h"

namespace ktUI {

PositionEvent::~PositionEvent() = default;

bool PositionEvent::isMouseEvent() const {
    return false;
}

bool PositionEvent::isTabletEvent() const {
    return false;
}

} // namespace ktUI
