/*
 * Answers by tool id whether a puck must stay inactive; a tool that is no `TpPuckOwner` never
 * suppresses it.
 */
#include "Application/Tools/Canvas/TpPuckOwner.h"

#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/ktTool.h"

bool isToolPuckSuppressed(int toolId) {
    if (!TpSketchToolManager::exists())
        return false;
    const auto* owner =
        dynamic_cast<const TpPuckOwner*>(TpSketchToolManager::instance().findTool(toolId));
    return owner && owner->isPuckSuppressed();
}
