// The custom colours of the marker-colour library: copies of catalogue (or
// custom) colours in the top-level group "Custom", each a registered preset
// named after its position, so that the preset file keeps them between runs.

#include "Application/ColorLibrary/NuvexColorLibrary.h"

#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorGroupNode.h"

#include "Components/Base/Values/ktNuvexPreset.h"

#include <algorithm>
#include <set>

using ktString::IString;

namespace {

const char16_t* const kCustomGroup = u"Custom";

IString customNameOf(int32_t number) {
    IString name;
    (void)name.format(u"Custom_%03d", number);
    return name;
}

// The number after "Custom_", or -1 for a name of another shape; names are
// ordered by it, since past 999 the registry's text order ("Custom_1000"
// before "Custom_101") no longer follows the positions.
long customNumberOf(const IString& name) {
    const std::string text = name.asUTF8();
    const std::string prefix = "Custom_";
    if (text.compare(0, prefix.size(), prefix) != 0 || text.size() == prefix.size())
        return -1;
    long value = 0;
    for (size_t i = prefix.size(); i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || value > 100000000)
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

NuvexColorGroupNode* NuvexColorLibrary::customGroup() {
    if (NuvexColorGroupNode* node = findGroup(kCustomGroup))
        return node;
    ktColor black;
    black.setBytes(0, 0, 0, 255);
    auto* node = new NuvexColorGroupNode(kCustomGroup, black, IString());
    addTopLevelGroup(node);
    return node;
}

IString NuvexColorLibrary::nextCustomName() const {
    NuvexColorGroupNode* node = findGroup(kCustomGroup);
    if (!node)
        return IString();
    // Positions name the presets, so the count plus one is normally free; a
    // hand-edited preset file with gaps could make it a name the group
    // already shows, and two entries would then share one preset.
    for (int32_t number = node->entryCount() + 1;; ++number) {
        const IString name = customNameOf(number);
        if (!node->findEntry(name))
            return name;
    }
}

NuvexColorEntry* NuvexColorLibrary::addCustomColor(int32_t sourceIndex) {
    NuvexColorGroupNode* node = customGroup();
    const IString name = nextCustomName();
    auto* entry = new NuvexColorEntry(name, kCustomGroup, IString(), true, true);
    entry->setIndex(nextIndex());
    entry->setEnabled(true);
    if (NuvexColorEntry* source = findEntryByIndex(sourceIndex, true)) {
        entry->setColor(source->color());
        entry->setColorName(source->colorName());
        const IString base = source->baseColorName();
        entry->setBaseColorName(base.isEmpty() ? source->presetName() : base);
    }
    node->addEntry(entry);
    return entry;
}

NuvexColorEntry* NuvexColorLibrary::insertCustomColor(int32_t beforeIndex, int32_t sourceIndex) {
    if (!findEntryByIndex(beforeIndex, true))
        return nullptr;
    NuvexColorGroupNode* node = customGroup();
    if (node->entryCount() == 0)
        return addCustomColor(sourceIndex);
    const IString name = nextCustomName();
    NuvexColorEntry* source = findEntryByIndex(sourceIndex, true);
    if (!source)
        return nullptr;
    const IString base =
        source->baseColorName().isEmpty() ? source->presetName() : source->baseColorName();
    // A current custom colour at or after the insertion point moves one
    // position up with its colour.
    const auto& entries = node->entries();
    const bool currentInNode =
        std::find(entries.begin(), entries.end(), currentEntry_) != entries.end();
    const int32_t currentIndex = currentInNode ? currentEntry_->index() : -1;

    auto* entry = new NuvexColorEntry(name, kCustomGroup, IString(), true, true);
    entry->copyFrom(*source);
    entry->setPresetName(name);
    entry->setIndex(nextIndex());
    entry->setEnabled(true);
    entry->setGroup(kCustomGroup);
    NuvexColorEntry* placed = node->insertBefore(beforeIndex, entry);
    if (!placed)
        return nullptr;
    placed->setBaseColorName(base);
    if (currentInNode)
        followCurrentIndex(*node, currentIndex);
    return placed;
}

void NuvexColorLibrary::clearCustomColors() {
    const int32_t current = currentEntry_ ? currentEntry_->index() : -1;
    NuvexColorGroupNode* node = findGroup(kCustomGroup);
    if (node) {
        const auto& entries = node->entries();
        if (std::find(entries.begin(), entries.end(), currentEntry_) != entries.end())
            currentEntry_ = nullptr; // about to be deleted
        node->clearEntries();
    }
    if (current >= 0 && !findEntryByIndex(current, true))
        currentEntry_ = nullptr;
}

void NuvexColorLibrary::loadCustomColors() {
    std::vector<ktNuvexPreset*> presets;
    for (auto it = nuvexPresetRegistry().begin(); it != nuvexPresetRegistry().end(); ++it) {
        auto* preset = dynamic_cast<ktNuvexPreset*>(it.value());
        if (!preset || !preset->enabled() || preset->group() != IString(kCustomGroup))
            continue;
        // Presets read from the file are known by their registry key; the
        // custom group finds and names its colours by the preset's name.
        if (preset->name() != it.key())
            preset->setName(it.key());
        presets.push_back(preset);
    }
    std::stable_sort(presets.begin(), presets.end(),
                     [](const ktNuvexPreset* a, const ktNuvexPreset* b) {
                         return customNumberOf(a->name()) < customNumberOf(b->name());
                     });

    // Indexes must stay unique in the library: a stored index that a
    // catalogue colour or an earlier custom colour already has (a
    // hand-edited or foreign file) gets a fresh one after all stored ones.
    std::set<int32_t> used;
    for (const auto& [name, node] : topLevel_) {
        for (NuvexColorEntry* e : node->entries())
            used.insert(e->index());
        for (int32_t i = 0; i < node->childCount(); ++i)
            for (NuvexColorEntry* e : node->childAt(i)->entries())
                used.insert(e->index());
    }
    std::vector<NuvexColorEntry*> renumber;
    for (ktNuvexPreset* preset : presets) {
        auto* entry = new NuvexColorEntry(preset->name(), kCustomGroup, IString(), false, true);
        const int32_t index = entry->index();
        if (index <= 0 || !used.insert(index).second)
            renumber.push_back(entry);
        else if (index > indexCounter_)
            indexCounter_ = index;
        NuvexColorGroupNode* node = customGroup();
        node->addEntry(entry);
        addTopLevelGroup(node);
    }
    for (NuvexColorEntry* entry : renumber)
        entry->setIndex(nextIndex());
}
