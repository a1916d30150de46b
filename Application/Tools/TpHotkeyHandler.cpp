#include "Application/Tools/TpHotkeyHandler.h"

#include "Application/Tools/TpHeldToolKeys.h"
#include "Application/Tools/TpSketchToolManager.h"

namespace {

TpHotkeyHandler* gInstance = nullptr;
TpHotkeyHandler* (*gFactory)() = nullptr;

} // namespace

TpHotkeyHandler::~TpHotkeyHandler() {
    if (gInstance == this)
        gInstance = nullptr;
}

TpHotkeyHandler* TpHotkeyHandler::instance() {
    if (!gInstance)
        gInstance = gFactory ? gFactory() : new TpHotkeyHandler;
    return gInstance;
}

void TpHotkeyHandler::setFactory(TpHotkeyHandler* (*make)()) {
    gFactory = make;
}

void TpHotkeyHandler::setInstance(TpHotkeyHandler* handler) {
    gInstance = handler;
}

void TpHotkeyHandler::beginHold(int32_t id) {
    if (id > 15 || id < 1 || isCanvasBusy())
        return;
    if (holding_)
        endHold(heldId_);
    holding_ = true;
    heldId_ = id;
    if (TpSketchToolManager::exists())
        beginHeldToolKey(TpSketchToolManager::instance(), id);
}

void TpHotkeyHandler::endHold(int32_t id) {
    if (holding_ && id == heldId_ &&
        (!TpSketchToolManager::exists() || endHeldToolKey(TpSketchToolManager::instance(), id))) {
        holding_ = false;
        heldId_ = -1;
    }
}

bool TpHotkeyHandler::cancelHold() {
    if (!holding_)
        return false;
    int32_t id = heldId_;
    endHold(id);
    return !(id == 1 || (id >= 6 && id <= 11));
}

bool TpHotkeyHandler::isCanvasBusy() const {
    return false;
}
