/*
 * Cuts through the tool clipboardSelectionTool picks; without a tool nothing is cut and the result
 * stays true.
 */
#include "Application/Actions/TpCutAction.h"

#include "Application/Actions/TpClipboardTool.h"
#include "Application/Actions/TpSelectionTool.h"

TpCutAction::TpCutAction() = default;
TpCutAction::~TpCutAction() = default;

bool TpCutAction::perform() {
    if (TpSelectionTool* tool = clipboardSelectionTool())
        tool->cut();
    return true;
}
