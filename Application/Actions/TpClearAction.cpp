/*
 * Clears the selection through whichever tool clipboardSelectionTool picks; with no tool nothing
 * happens and perform still returns true.
 */
#include "Application/Actions/TpClearAction.h"

#include "Application/Actions/TpClipboardTool.h"
#include "Application/Actions/TpSelectionTool.h"

TpClearAction::TpClearAction() = default;
TpClearAction::~TpClearAction() = default;

bool TpClearAction::perform() {
    if (TpSelectionTool* tool = clipboardSelectionTool())
        tool->clearSelection();
    return true;
}
