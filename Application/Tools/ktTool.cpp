/*
 * Gives tools their default behaviour: activation and deactivation simply succeed, while suspend
 * and resume go through them, so a tool overriding that pair is also covered when lent over.
 */
#include "Application/Tools/ktTool.h"

ktTool::ktTool(ktToolManager* manager) : manager_(manager) {}

ktTool::~ktTool() = default;

bool ktTool::activate() {
    return true;
}

void ktTool::refresh() {}

bool ktTool::deactivate() {
    return true;
}

void ktTool::suspend() {
    deactivate();
}

void ktTool::resume() {
    activate();
}

void ktTool::updateCursor(float, float) {}

void ktTool::notifyChanged() {
    changed.emit(this);
}

ktString::IString ktTool::modeImageName() const {
    return ktString::IString();
}
