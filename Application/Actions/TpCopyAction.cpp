/*
 * Copies the selection through the tool clipboardSelectionTool picks, with one flag choosing the
 * source. The flag is saved and restored with the parameters, so a replayed copy takes the same
 * source.
 */
#include "Application/Actions/TpCopyAction.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpClipboardTool.h"
#include "Application/Actions/TpSelectionTool.h"

using namespace TpActionParameters;

TpCopyAction::TpCopyAction() = default;
TpCopyAction::TpCopyAction(bool shallow) : copyShallow(shallow) {}
TpCopyAction::~TpCopyAction() = default;

bool TpCopyAction::perform() {
    // Without a tool neither copy runs, and the result is still true.
    if (TpSelectionTool* tool = clipboardSelectionTool()) {
        if (copyShallow)
            tool->copyLayer();
        else
            tool->copyMerged();
    }
    return true;
}

ktDictionary* TpCopyAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeBool(*parameters, u"copyShallow", copyShallow);
    return parameters;
}

void TpCopyAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readBool(*parameters, u"copyShallow", copyShallow);
}
