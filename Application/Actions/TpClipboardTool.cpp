/*
 * Picks the selection tool for the clipboard actions by asking the hook for tools by id.
 */
#include "Application/Actions/TpClipboardTool.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpSelectionTool.h"
#include "Application/Actions/TpToolIds.h"

TpSelectionTool* clipboardSelectionTool() {
    const TpActionHooks& hooks = actionHooks();
    if (!hooks.selectionTool)
        return nullptr;
    // A rectangle tool without a selection falls through to the lasso.
    TpSelectionTool* rectangle = hooks.selectionTool(TpToolId::kRectangleSelection);
    if (rectangle && rectangle->hasSelection())
        return rectangle;
    return hooks.selectionTool(TpToolId::kLasso);
}
