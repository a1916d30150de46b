/*
 * Holds the playback loop values in a static built on first call.
 */
#include "Application/Shell/TpActionsController.h"

TpActionsController::~TpActionsController() = default;

TpActionsController::LoopParameters& TpActionsController::loopParameters() {
    static LoopParameters values;
    return values;
}
