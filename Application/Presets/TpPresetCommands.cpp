#include "Application/Presets/TpPresetCommands.h"

namespace {

std::map<int32_t, TpMMPresetCommand>& keptCommandList() {
    static std::map<int32_t, TpMMPresetCommand> kept;
    return kept;
}

} // namespace

void enterPresetCommand(const TpMMPresetCommand& command) {
    keptCommandList()[command.commandId] = command;
}

bool leavePresetCommand(int32_t commandId) {
    return keptCommandList().erase(commandId) != 0;
}

bool catalogueCommandForPreset(int32_t, int32_t&) {
    return false;
}

bool catalogueBrushImages(int32_t, ktString::IString&, ktString::IString&) {
    return false;
}

const std::map<int32_t, TpMMPresetCommand>& keptPresetCommands() {
    return keptCommandList();
}

void clearKeptPresetCommands() {
    keptCommandList().clear();
}
