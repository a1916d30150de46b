#pragma once

#include "Application/Overlays/MarkingMenu/TpMMCommandEntry.h"

#include <cstdint>
#include <map>
#include <vector>

class TpMMCommand;
struct TpMMPresetCommand;

/// The vocabulary of command ids that marking menus, the lagoon, pane
/// buttons and hotkeys trigger: for each id its localised label ("Undo
/// (Ctrl+Z)") and image names; the default brush commands with their brush
/// indexes; and the brush preset commands (ids from 10000) registered at run
/// time. Ids 500-683 are built in; 9999 means no command and 0 an empty
/// place, and neither is ever registered.
///
/// Commands handed out are shared by reference count: a replaced or removed
/// entry lets its command go, and whoever retained it keeps it alive.
/// Process-wide tables, built once on first use. UI thread only.
class TpMMCommandCatalogue {
public:
    struct Listed {
        ktString::IString label;
        int32_t ordinal = 0;
    };
    /// Fills `out` with the user presets' commands (ids above 9999).
    using PresetSource = void (*)(std::map<int32_t, TpMMPresetCommand>& out);

    static void build();
    /// `build`, then the preset commands brought up to date.
    static void prepare();
    /// The command for a marking menu; an id the catalogue does not hold
    /// gives the command of default brush 0 (a deleted preset, the filler
    /// 9999). Null when that is missing too.
    static TpMMCommand* lookup(int32_t commandId);
    /// `prepare`, then `commandFor`; null for an id that is not registered.
    static TpMMCommand* commandForId(int32_t commandId);
    /// The entry's command, built on first use; null for an id that is not
    /// registered.
    static TpMMCommand* commandFor(int32_t commandId);
    static bool hasCommand(int32_t commandId);
    /// 500 <= id < 683, or a registered preset id.
    static bool isCatalogueCommand(int32_t commandId);
    static void listCommands(std::map<int32_t, Listed>& out);
    static void listBrushCommands(std::vector<int32_t>& out);
    static bool brushIndexForCommand(int32_t commandId, int32_t& index);
    static bool commandForBrushIndex(int32_t index, int32_t& commandId);
    static bool defaultBrushImages(int32_t commandId, ktString::IString& normalImage,
                                   ktString::IString& rolledOverImage);
    /// Adds or replaces the entry of a preset command. An entry that would
    /// not change keeps its command.
    static void registerPresetCommand(const TpMMPresetCommand& command);
    static void syncPresetCommands();
    static bool removeCommand(int32_t commandId);
    /// The source of the user presets' commands; null: none.
    static void setPresetSource(PresetSource source);
    /// The entry of an id, or null.
    static const TpMMCommandEntry* entry(int32_t commandId);
};
