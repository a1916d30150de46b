/*
 * Asks the view for actual size with an immediate redraw; an unset hook still counts as success.
 */
#include "Application/Actions/TpActualSizeAction.h"

#include "Application/Actions/TpActionHooks.h"

TpActualSizeAction::TpActualSizeAction() = default;
TpActualSizeAction::~TpActualSizeAction() = default;

bool TpActualSizeAction::perform() {
    if (actionHooks().actualSize)
        actionHooks().actualSize(true);
    return true;
}
