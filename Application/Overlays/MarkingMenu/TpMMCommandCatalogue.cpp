/*
 * Holds the process-wide tables of menu commands and makes command records from them on demand.
 * `build` fills the tables once from the built-in rows, and `syncPresetCommands` merges in the
 * presets of the installed source. `lookup` and `commandForId` do both before searching; several
 * other queries read the tables as they stand, so they depend on an earlier `build` or `prepare`.
 */
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"

#include "Application/Overlays/MarkingMenu/TpMMCommand.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCataloguePrivate.h"
#include "Application/Tools/TpMMPresetCommand.h"

#include "Components/Base/OS/ktResourceManager.h"

namespace {

struct CatalogueTables {
    std::map<int32_t, TpMMCommandEntry> commands;
    // Kept apart from `commands`, so registering a preset under a brush's id does not change its
    // default images.
    std::map<int32_t, TpMMCommandEntry> defaultBrushes;
    std::map<int32_t, int32_t> brushIndexOfCommand;
    std::map<int32_t, int32_t> commandOfBrushIndex;
    bool built = false;
    TpMMCommandCatalogue::PresetSource presetSource = nullptr;
};

CatalogueTables& tables() {
    // Allocated once and not freed, so the tables stay usable during static destruction.
    static CatalogueTables* t = new CatalogueTables;
    return *t;
}

} // namespace

void TpMMCommandCatalogue::build() {
    CatalogueTables& t = tables();
    // Labels are localized at the first build, and later calls leave the tables alone.
    if (t.built)
        return;
    using namespace TpMMCatalogueTables;
    for (size_t i = 0; i < kCommandCount; ++i) {
        const CommandRow& row = kCommands[i];
        TpMMCommandEntry e;
        e.commandId = row.id;
        e.label = ktResourceManager::localized(row.label);
        e.normalImage = row.normalImage;
        e.rolledOverImage = row.rolledOverImage;
        e.disabledImage = row.disabledImage;
        t.commands[row.id] = e;
    }
    for (size_t i = 0; i < kBrushCount; ++i) {
        const BrushRow& row = kBrushes[i];
        TpMMCommandEntry e;
        e.commandId = row.id;
        e.label = ktResourceManager::localized(row.label);
        e.normalImage = ktString::IString(row.stem).append(u".png");
        e.rolledOverImage = ktString::IString(row.stem).append(u"_over.png");
        // This does not add the brush to `commands`; `commandFor` finds its id there only if a
        // command row or a preset supplies it.
        t.defaultBrushes[row.id] = e;
        t.brushIndexOfCommand[row.id] = row.brushIndex;
    }
    // Builds the reverse map. Ids come in ascending order, so if two share a brush index, the
    // higher one is kept.
    for (const auto& [id, index] : t.brushIndexOfCommand)
        t.commandOfBrushIndex[index] = id;
    t.built = true;
}

void TpMMCommandCatalogue::prepare() {
    build();
    // Runs at each call, so a preset changed at its source is picked up by the next lookup.
    syncPresetCommands();
}

TpMMCommand* TpMMCommandCatalogue::lookup(int32_t commandId) {
    prepare();
    // For an unknown id, `commandForBrushIndex` overwrites the local `commandId` with the command
    // of brush index 0, which is then returned instead. `commandForId` has no such substitute and
    // answers null.
    if (!hasCommand(commandId) && !commandForBrushIndex(0, commandId))
        return nullptr;
    return commandFor(commandId);
}

TpMMCommand* TpMMCommandCatalogue::commandForId(int32_t commandId) {
    prepare();
    return commandFor(commandId);
}

TpMMCommand* TpMMCommandCatalogue::commandFor(int32_t commandId) {
    auto it = tables().commands.find(commandId);
    if (it == tables().commands.end())
        return nullptr;
    TpMMCommandEntry& e = it->second;
    // The record is made at the first request and kept in the entry, so later requests get the
    // same one.
    if (!e.command) {
        e.label = ktResourceManager::localized(e.label);
        e.setCommand(
            new TpMMCommand(commandId, e.label, e.normalImage, e.rolledOverImage, e.disabledImage));
    }
    return e.command;
}

bool TpMMCommandCatalogue::hasCommand(int32_t commandId) {
    return tables().commands.count(commandId) != 0;
}

bool TpMMCommandCatalogue::isCatalogueCommand(int32_t commandId) {
    // Ids 500 to 682 pass by range alone, without a table check. Above 9999 the id must be
    // registered; 700 and 9999 itself are refused.
    if (commandId >= 500 && commandId < 683)
        return true;
    return commandId > kMMNoCommand && hasCommand(commandId);
}

void TpMMCommandCatalogue::listCommands(std::map<int32_t, Listed>& out) {
    int32_t ordinal = 0;
    // Ordinals count from 0 in ascending id order. Entries already in `out` under other ids stay.
    for (const auto& [id, e] : tables().commands) {
        out[id].label = e.label;
        out[id].ordinal = ordinal++;
    }
}

void TpMMCommandCatalogue::listBrushCommands(std::vector<int32_t>& out) {
    build();
    // Appends to `out` in ascending order, leaving out brushes with no entry in `commands`.
    for (const auto& [id, index] : tables().brushIndexOfCommand)
        if (hasCommand(id))
            out.push_back(id);
}

bool TpMMCommandCatalogue::brushIndexForCommand(int32_t commandId, int32_t& index) {
    build();
    auto it = tables().brushIndexOfCommand.find(commandId);
    // On failure `index` keeps the caller's value.
    if (it == tables().brushIndexOfCommand.end())
        return false;
    index = it->second;
    return true;
}

bool TpMMCommandCatalogue::commandForBrushIndex(int32_t index, int32_t& commandId) {
    build();
    auto it = tables().commandOfBrushIndex.find(index);
    if (it == tables().commandOfBrushIndex.end())
        return false;
    commandId = it->second;
    return true;
}

bool TpMMCommandCatalogue::defaultBrushImages(int32_t commandId, ktString::IString& normalImage,
                                              ktString::IString& rolledOverImage) {
    auto it = tables().defaultBrushes.find(commandId);
    if (it == tables().defaultBrushes.end())
        return false;
    normalImage = it->second.normalImage;
    rolledOverImage = it->second.rolledOverImage;
    return true;
}

void TpMMCommandCatalogue::registerPresetCommand(const TpMMPresetCommand& command) {
    // 0 and 9999 stand for no command and must not become entries.
    if (command.commandId == 0 || command.commandId == kMMNoCommand)
        return;
    auto it = tables().commands.find(command.commandId);
    // Presets have no disabled image, so an entry that has one counts as different and is
    // replaced.
    if (it != tables().commands.end() && it->second.label == command.label &&
        it->second.normalImage == command.normalImage &&
        it->second.rolledOverImage == command.rolledOverImage &&
        it->second.disabledImage.length() == 0)
        return; // unchanged: the command already handed out stays current
    TpMMCommandEntry e;
    e.commandId = command.commandId;
    e.label = command.label;
    e.normalImage = command.normalImage;
    e.rolledOverImage = command.rolledOverImage;
    // Replaces the whole entry, so `commandFor` makes a new record from the new label and images
    // when next asked.
    tables().commands[command.commandId] = e;
}

void TpMMCommandCatalogue::syncPresetCommands() {
    if (!tables().presetSource)
        return;
    std::map<int32_t, TpMMPresetCommand> presets;
    tables().presetSource(presets);
    // Only ids above 9999 are taken, so a preset listed under 514 cannot displace a built-in
    // command. Entries whose preset has gone from the source are not removed here.
    for (const auto& [id, preset] : presets)
        if (id > kMMNoCommand)
            registerPresetCommand(preset);
}

bool TpMMCommandCatalogue::removeCommand(int32_t commandId) {
    // A preset still listed by the source returns at the next `prepare`.
    return tables().commands.erase(commandId) != 0;
}

void TpMMCommandCatalogue::setPresetSource(PresetSource source) {
    // Null turns the merging of presets off.
    tables().presetSource = source;
}

const TpMMCommandEntry* TpMMCommandCatalogue::entry(int32_t commandId) {
    auto it = tables().commands.find(commandId);
    // The pointer stays valid while other commands are added, as map entries do not move, but not
    // after this one is removed.
    return it == tables().commands.end() ? nullptr : &it->second;
}
