/*
 * Copies what the brush pane shows out of the installed preset source into plain records. Entries
 * and groups are read from the source on each call, while the quick ids are a snapshot that
 * changes only on a refresh.
 */
#include "Application/BrushTool/BrushPaneLists.h"

#include "Application/BrushTool/TpBrushPresetSource.h"

BrushPaneLists& BrushPaneLists::instance() {
    static BrushPaneLists lists;
    return lists;
}

// If the source is installed after this first use, the quick ids stay empty until a refresh.
BrushPaneLists::BrushPaneLists() {
    refreshQuickIds();
}

bool BrushPaneLists::fillEntry(int32_t id, BrushPaneEntry& entry) const {
    entry.id = id;
    // Without a source only the id and the empty fourth icon are written; the other fields keep
    // what the caller had in them.
    if (TpBrushPresetSource* source = brushPresetSource()) {
        entry.name = source->displayName(id);
        source->iconNames(id, entry.normalIcon, entry.hoverIcon, entry.pressedIcon);
    }
    entry.fourthIcon = ktString::IString();
    return true;
}

bool BrushPaneLists::fillGroups(std::vector<BrushPaneGroup>& groups) const {
    TpBrushPresetSource* source = brushPresetSource();
    for (int32_t i = 0; source && i < source->groupCount(); ++i) {
        BrushPaneGroup group;
        group.index = i;
        group.name = source->groupName(i);
        for (int32_t pos = 0; pos < source->presetCount(i); ++pos) {
            BrushPaneEntry entry;
            (void)fillEntry(source->cmdIdAt(i, pos), entry);
            group.entries.push_back(entry);
        }
        groups.push_back(std::move(group));
    }
    return true;
}

void BrushPaneLists::refreshQuickIds() {
    // Cleared before the source is looked up, so a missing source leaves an empty list and not
    // stale ids.
    quickIds_.clear();
    if (TpBrushPresetSource* source = brushPresetSource())
        for (int32_t pos = 0; pos < source->quickGroupCount(); ++pos)
            quickIds_.push_back(source->quickGroupAt(pos));
}

BrushPaneLists& BrushPaneLists::quickIds(bool refresh) {
    if (refresh)
        refreshQuickIds();
    return *this;
}
