#include "Application/Presets/TpBrushPresetLibrary.h"

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/Presets/TpPresetCommands.h"
#include "Application/Presets/TpPresetText.h"
#include "Components/Base/OS/ktResourceManager.h"

#include <climits>

using ktString::IString;

namespace {

constexpr int32_t kEditDoItYourself = 23;
constexpr int32_t kEditSmudge = 20;
constexpr int32_t kEditSyntheticPaint = 21;
constexpr int32_t kEditColorlessBlender = 22;
constexpr int32_t kEditStyleMarker = 1;
constexpr int32_t kEditStyleColorless = 4;

// The ids a file may carry for the user's presets: from the first user id
// to one below the largest int, so that the next id never overflows.
bool isLoadableCustomId(int32_t id) {
    return id >= TpBrushPresetLibrary::kFirstCustomId && id <= INT32_MAX - 1;
}

// The factory's do-it-yourself range never becomes a command.
bool isCommandlessId(int32_t id) {
    return id >= 201 && id <= 399;
}

} // namespace

int32_t TpBrushPresetLibrary::takeCustomId() {
    if (nextCustomId_ < INT32_MAX) {
        ++nextCustomId_;
        if (!hasPreset(nextCustomId_))
            return nextCustomId_;
    }
    // Past the largest id, or onto one a file brought: the first free one.
    for (int32_t id = kFirstCustomId + 1; id < INT32_MAX; ++id)
        if (!hasPreset(id))
            return id;
    return INT32_MAX;
}

bool TpBrushPresetLibrary::addLoadedPreset(int32_t groupIndex, TpBrushPreset* preset,
                                           bool importing) {
    changed_ = true;
    TpBrushPresetGroup* g = group(groupIndex);
    if (!preset || !g)
        return false;
    PresetRef held(preset);
    // A file's meta parameters reach the stamp through the curves: none may
    // be out of the range they are made for. The range follows the brush's
    // id, so the sets are limited once their ids are final; limited under
    // the id the file gave, a set could hold a range that the same preset
    // read back from its saved file does not.
    const auto limitMetaRanges = [](TpBrushPreset& p) {
        (void)limitMetaParameters(p.parameters);
        (void)limitMetaParameters(p.defaultParameters);
    };
    if (importing) {
        preset->parameters.cmdId = takeCustomId();
    } else {
        const int32_t id = preset->cmdId();
        if (TpBrushPreset* known = presetById(id)) {
            known->parameters = preset->parameters;
            known->defaultParameters = preset->defaultParameters;
            // Both sets keep naming the preset, as a group's member's do.
            known->defaultParameters.cmdId = id;
            limitMetaRanges(*known);
            return true;
        }
        // Ids outside the user range still load but leave the next id
        // alone: a damaged file must not make the next user id collide
        // with a factory preset or overflow.
        if (isLoadableCustomId(id) && id >= nextCustomId_)
            nextCustomId_ = id;
    }
    addPresetToGroup(*g, preset);
    limitMetaRanges(*preset);
    if (importing && !isCommandlessId(preset->cmdId())) {
        TpMMPresetCommand entry;
        fillCommandEntry(*preset, entry, CommandLabel::DisplayName);
        enterPresetCommand(entry);
    }
    return true;
}

bool TpBrushPresetLibrary::addCustomPreset(int32_t groupIndex, TpBrushParameters params,
                                           TpBrushParameters defaults, int32_t& id, bool copyName,
                                           bool importTexture, const IString* sourceName) {
    changed_ = true;
    TpBrushPresetGroup* g = group(groupIndex);
    if (!g)
        return false;
    if (copyName && sourceName && !sourceName->isEmpty()) {
        params.personalizedName = *sourceName;
        params.personalizedName.append(
            ktResourceManager::instance()->localizedString(IString(u" copy")));
    } else if (params.personalizedName.isEmpty()) {
        params.personalizedName = defaultNameForType(params.mediaType);
    }
    if (importTexture && !params.customBrushName.isEmpty()) {
        IString copied;
        if (copyTexture(params.customBrushName, params.customBrushType, copied))
            params.customBrushName = copied;
    }
    if (id == 0)
        id = takeCustomId();
    params.cmdId = id;
    defaults.cmdId = id;
    defaults.personalizedName = params.personalizedName;
    defaults.personalizedIcon = params.personalizedIcon;

    PresetRef preset(new TpBrushPreset);
    preset->setParameters(params);
    IString name;
    name.format(u"Custom %d", id);
    preset->setName(name);
    addPresetToGroup(*g, preset.get());
    TpMMPresetCommand entry;
    fillCommandEntry(*preset, entry, CommandLabel::DisplayName);
    if (entry.commandId != 0)
        enterPresetCommand(entry);
    preset->defaultParameters = defaults;
    return true;
}

bool TpBrushPresetLibrary::addDiyPreset(int32_t groupIndex, int32_t mediaType, int32_t& id) {
    changed_ = true;
    const TpBrushPreset* seed = presetForMediaType(mediaType);
    if (!seed) {
        if (mediaType == kEditSyntheticPaint)
            seed = syntheticPaintPrototype_.get();
        else if (mediaType == kEditSmudge)
            seed = smudgePrototype_.get();
        else if (mediaType == kEditColorlessBlender)
            seed = colorlessBlenderPrototype_.get();
    }
    if (!seed || !group(groupIndex))
        return false;
    TpBrushParameters params = seed->parameters;
    params.personalizedIcon = IString();
    params.mediaType = kEditDoItYourself;
    const IString sourceName = defaultNameForType(seed->parameters.mediaType);
    return addCustomPreset(groupIndex, params, params, id, false, true, &sourceName);
}

bool TpBrushPresetLibrary::copyPreset(int32_t groupIndex, int32_t& id, int32_t sourceId,
                                      bool asDiy) {
    changed_ = true;
    TpBrushParameters params = getParameters(sourceId);
    TpBrushParameters defaults = getDefaultParameters(sourceId);
    IString name = defaultNameForType(params.mediaType);
    if (asDiy) {
        params.mediaType = defaults.mediaType = kEditDoItYourself;
        params.personalizedIcon = defaults.personalizedIcon = IString();
        // A colourless blender has no do-it-yourself form: it becomes a
        // marker.
        if (params.stampBlendStyle == kEditStyleColorless) {
            params.stampBlendStyle = kEditStyleMarker;
            params.useMarkerBlend = true;
        }
    } else {
        name = displayName(sourceId);
    }
    return addCustomPreset(groupIndex, params, defaults, id, !asDiy, true, &name);
}

bool TpBrushPresetLibrary::copyPresetTo(int32_t sourceId, int32_t& id, int32_t groupIndex,
                                        int32_t beforeId, bool keepMediaType, bool asDiy) {
    changed_ = true;
    if (!group(groupIndex) || isFull(groupIndex) || !hasPreset(sourceId))
        return false;
    const int32_t sourceType = getParameters(sourceId).mediaType;
    if (!copyPreset(groupIndex, id, sourceId, asDiy))
        return false;
    if (keepMediaType) {
        if (TpBrushPreset* copy = presetById(id)) {
            copy->parameters.mediaType = sourceType;
            copy->defaultParameters.mediaType = sourceType;
        }
    }
    return beforeId == -1 || movePreset(id, groupIndex, beforeId);
}

bool TpBrushPresetLibrary::movePreset(int32_t id, int32_t toGroup, int32_t beforeId) {
    changed_ = true;
    if (!hasPreset(id) || (beforeId != -1 && !hasPreset(beforeId)))
        return false;
    const int32_t from = groupIndexOf(id);
    if (from < 0)
        return false;
    TpBrushPresetGroup& source = *groups_[from];
    const int32_t pos = source.indexOfId(id);
    if (toGroup == from || toGroup == -1) {
        const int32_t target = beforeId == -1 ? source.count() - 1 : source.indexOfId(beforeId);
        if (target < 0 || target == pos || target >= source.count())
            return false;
        source.moveWithin(pos, target);
        return true;
    }
    TpBrushPresetGroup* target = group(toGroup);
    if (!target || target->isFull())
        return false;
    PresetRef moving = source.presetAt(pos);
    source.removeAt(pos);
    const int32_t before = beforeId == -1 ? -1 : target->indexOfId(beforeId);
    if (before < 0)
        target->append(moving.get());
    else
        target->insertAt(before, moving.get());
    return true;
}

void TpBrushPresetLibrary::renamePreset(int32_t id, const IString& name) {
    TpBrushPreset* preset = presetById(id);
    if (!preset)
        return;
    preset->setPersonalName(removeXmlSpecialChars(name));
    changed_ = true;
    TpMMPresetCommand entry;
    fillCommandEntry(*preset, entry, CommandLabel::PersonalizedName);
    enterPresetCommand(entry);
}

bool TpBrushPresetLibrary::deletePreset(int32_t id) {
    changed_ = true;
    presetsById_.erase(id);
    for (auto& g : groups_) {
        const int32_t pos = g->indexOfId(id);
        if (pos < 0)
            continue;
        // Held until its command is gone: the group may hold its last
        // reference.
        PresetRef leaving = g->presetAt(pos);
        g->removeAt(pos);
        (void)leavePresetCommand(commandIdOf(*leaving));
        return true;
    }
    return false;
}

int32_t TpBrushPresetLibrary::nextSelection(int32_t id, int32_t groupIndex) const {
    const int32_t g = groupIndexOf(id);
    if (g < 0)
        return 0;
    auto firstOf = [this](int32_t i) { return groups_[i]->memberAt(0)->cmdId(); };
    if (groupIndex == -1) {
        const TpBrushPresetGroup& own = *groups_[g];
        const int32_t pos = own.indexOfId(id);
        if (pos + 1 < own.count())
            return own.memberAt(pos + 1)->cmdId();
        if (own.count() > 1)
            return own.memberAt(pos - 1)->cmdId();
        // Alone in its group: the first preset of another group, from the
        // top, so that the choice is never the preset about to go.
        for (int32_t i = 0; i < groupCount(); ++i)
            if (i != g && groups_[i]->count() > 0)
                return firstOf(i);
        return 0;
    }
    if (g != groupIndex)
        return id;
    for (int32_t i = groupIndex + 1; i < groupCount(); ++i)
        if (groups_[i]->count() > 0)
            return firstOf(i);
    for (int32_t i = groupIndex - 1; i >= 0; --i)
        if (groups_[i]->count() > 0)
            return groups_[i]->memberAt(groups_[i]->count() - 1)->cmdId();
    return 0;
}

void TpBrushPresetLibrary::setPresetParameters(int32_t id, const TpBrushParameters& parameters) {
    if (TpBrushPreset* preset = presetById(id)) {
        preset->setParameters(parameters);
        changed_ = true;
    }
}

void TpBrushPresetLibrary::setTextureName(int32_t id, const IString& name) {
    TpBrushPreset* preset = presetById(id);
    if (preset && preset->parameters.customBrushName != name) {
        preset->parameters.customBrushName = name;
        changed_ = true;
    }
}
