#include "Application/Document/TpSketchMenuCommands.h"

#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Shell/Win32/TpWinDesignerLauncher.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

namespace {

constexpr int32_t kResetInterface = 16;

} // namespace

void TpSketchMenuCommands::newDocument() {
    TpSketchToolManager::instance().commitPendingEdits(true);
    ktActionManager::instance().perform(new TpFileNewAction, true);
}

void TpSketchMenuCommands::broadcastInterfaceReset() {
    notifyPreferenceReset(kResetInterface);
}

void TpSketchMenuCommands::clearExchangeFolder() {
    (void)::clearExchangeFolder();
}
