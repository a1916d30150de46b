#pragma once

#include "Application/Tools/TpMMPresetCommand.h"

#include <cstdint>
#include <map>

/// The road of the presets' commands to the marking-menu command
/// catalogue: a preset enters as a command when it is loaded, added or
/// registered, and leaves when it is deleted. A factory brush has a command
/// id of its own in the catalogue (found by its preset id, the catalogue's
/// brush index); every other preset is its own command id.
///
/// The catalogue is reached through the tool services' entries
/// (`toolServices()`). While they are not filled the commands are kept in a
/// list, by command id, that a catalogue built later reads and that tests
/// inspect; no preset id then maps to a catalogue id and no command has
/// images of the catalogue's own.
/// Threads: UI thread.

void enterPresetCommand(const TpMMPresetCommand& command);
/// False when no command of that id was entered.
bool leavePresetCommand(int32_t commandId);
/// The catalogue's command id of a factory brush; false when it has none.
bool catalogueCommandForPreset(int32_t presetId, int32_t& commandId);
/// The catalogue's own images of a command; false when it has none.
bool catalogueBrushImages(int32_t commandId, ktString::IString& normal,
                          ktString::IString& rolledOver);

/// The commands entered and not left, by command id.
const std::map<int32_t, TpMMPresetCommand>& keptPresetCommands();
void clearKeptPresetCommands();
