/*
 * Hands preset commands to the tool services where the matching entry is filled, and otherwise
 * falls back to a list held in this process.
 */
#include "Application/Presets/TpPresetCommands.h"

#include "Application/Tools/TpToolServices.h"

namespace {

std::map<int32_t, TpMMPresetCommand>& keptCommandList() {
    // Built on first use, so it is ready however early a command is entered.
    static std::map<int32_t, TpMMPresetCommand> kept;
    return kept;
}

} // namespace

void enterPresetCommand(const TpMMPresetCommand& command) {
    // In the kept list a second command with the same id replaces the first.
    if (toolServices().registerPresetCommand)
        toolServices().registerPresetCommand(command);
    else
        keptCommandList()[command.commandId] = command;
}

bool leavePresetCommand(int32_t commandId) {
    if (toolServices().removeCommand)
        return toolServices().removeCommand(commandId);
    return keptCommandList().erase(commandId) != 0;
}

bool catalogueCommandForPreset(int32_t presetId, int32_t& commandId) {
    // The entry is tested before it is called; while it is empty, commandId stays as it was.
    return toolServices().commandForBrushIndex &&
           toolServices().commandForBrushIndex(presetId, commandId);
}

bool catalogueBrushImages(int32_t commandId, ktString::IString& normal,
                          ktString::IString& rolledOver) {
    return toolServices().defaultBrushImages &&
           toolServices().defaultBrushImages(commandId, normal, rolledOver);
}

const std::map<int32_t, TpMMPresetCommand>& keptPresetCommands() {
    return keptCommandList();
}

void clearKeptPresetCommands() {
    keptCommandList().clear();
}
