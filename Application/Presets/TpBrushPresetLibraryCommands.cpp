/*
 * Turns brush presets into the command entries that the catalogue and the marking menus use.
 * Registration walks the id index and enters each result in the catalogue, while the user preset
 * listing walks the groups and fills the caller's map. Both build an entry through the same
 * helper, which sets the command id first, then the label, then the icons.
 */
#include "Application/Presets/TpBrushPresetLibrary.h"

#include "Application/Presets/TpPresetCommands.h"
#include "Application/Presets/TpPresetText.h"
#include "Application/Shell/TpBrushPresetIconManager.h"

using ktString::IString;

int32_t TpBrushPresetLibrary::commandIdOf(const TpBrushPreset& preset) const {
    int32_t commandId = 0;
    return catalogueCommandForPreset(preset.cmdId(), commandId) ? commandId : preset.cmdId();
}

void TpBrushPresetLibrary::fillCommandEntry(const TpBrushPreset& preset, TpMMPresetCommand& entry,
                                            CommandLabel label) const {
    entry.commandId = commandIdOf(preset);
    // The personalised name is taken as it stands, with no fallback, so an unnamed preset gets an
    // empty label.
    entry.label = label == CommandLabel::DisplayName ? preset.displayName()
                                                     : preset.parameters.personalizedName;
    // Must follow the command id, which the icon lookup reads from the entry.
    fillCommandIcons(preset, entry);
}

void TpBrushPresetLibrary::fillCommandIcons(const TpBrushPreset& preset,
                                            TpMMPresetCommand& entry) const {
    const TpBrushParameters& p = preset.parameters;
    IString pressed; // marking menus show two states only
    // A set flag without a texture name falls through to the next icon source.
    if (p.useTextureIcon && !p.customBrushName.isEmpty()) {
        TpBrushPresetIconManager::markingMenuStateFileNamesForPath(
            p.customBrushName, entry.normalImage, entry.rolledOverImage, pressed);
        return;
    }
    if (!p.personalizedIcon.isEmpty()) {
        IString name = stripPaletteIconPrefix(p.personalizedIcon);
        name.append(u"_MM");
        TpBrushPresetIconManager::iconStateFileNames(name, entry.normalImage, entry.rolledOverImage,
                                                     pressed);
        return;
    }
    if (catalogueBrushImages(entry.commandId, entry.normalImage, entry.rolledOverImage))
        return;
    TpBrushPresetIconManager::markingMenuStateFileNames(p.mediaType, entry.normalImage,
                                                        entry.rolledOverImage, pressed);
}

void TpBrushPresetLibrary::registerPresetCommands() const {
    for (const auto& [id, preset] : presetsById_) {
        // Both bounds are exclusive: 200 and 400 are entered, 201 and 399 are skipped.
        if (id > 200 && id < 400)
            continue;
        TpMMPresetCommand entry;
        fillCommandEntry(*preset, entry, CommandLabel::DisplayName);
        enterPresetCommand(entry);
    }
}

void TpBrushPresetLibrary::customCommandEntries(
    std::map<int32_t, TpMMPresetCommand>& entries) const {
    entries.clear();
    for (const auto& g : groups_) {
        for (int32_t pos = 0; pos < g->count(); ++pos) {
            const TpBrushPreset& preset = *g->memberAt(pos);
            // As unsigned, a negative id such as -1 becomes 4294967295 and is kept.
            if (static_cast<uint32_t>(preset.cmdId()) < static_cast<uint32_t>(kFirstCustomId))
                continue;
            // Keyed by preset id, not command id; an id met again refills the same entry.
            fillCommandEntry(preset, entries[preset.cmdId()], CommandLabel::DisplayName);
        }
    }
}
