/*
 * Swaps the current tool for a lent one while a key is down and swaps it back afterwards.
 * Suspending comes before lending, and ending the lent tool comes before restoring.
 */
#include "Application/Tools/TpHeldToolKeys.h"

#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/ktTool.h"

namespace {

constexpr int32_t kPanZoomKey = 2;
constexpr int32_t kTransformKey = 3;

bool lendsATool(int32_t type) {
    return type == kPanZoomKey || type == kTransformKey;
}

} // namespace

void beginHeldToolKey(TpSketchToolManager& tools, int32_t type) {
    if (!lendsATool(type))
        return;
    if (type == kTransformKey) {
        // Unlike pan/zoom, the transform key also commits pending edits, and does so before the
        // current tool is put aside.
        tools.commitPendingEdits();
        tools.suspendCurrentTool();
        tools.closeGuides();
    } else {
        tools.suspendCurrentTool();
    }
    tools.beginTemporaryToolForKey(type);
    // The lent tool shows its puck under the pointer at once.
    tools.refreshHover();
}

bool endHeldToolKey(TpSketchToolManager& tools, int32_t type) {
    if (!lendsATool(type))
        return true;
    if (const ktTool* lent = tools.temporaryTool(); lent && lent->isActive())
        return false; // the drag under way finishes first
    tools.endTemporaryToolForKey(type);
    tools.restoreSuspendedTool();
    tools.refreshHover();
    return true;
}
