/*
 * Turns the entries of the shared brush lists into the records the brush pane shows. The
 * quick-access request reads the id list and looks up an entry per id, the set request walks the
 * groups, and the single request looks up one id; all three copy entries through the same helper.
 * The first two clear the caller's list before filling it, so nothing from an earlier call
 * remains.
 */
#include "Application/PaneViews/BrushPane/TpQuickAccessBrushes.h"

#include "Application/BrushTool/BrushPaneLists.h"
#include "Application/BrushTool/TpBrushPresetSource.h"

namespace {

TpBrushItemInfo quickBrushRecordOf(const BrushPaneEntry& entry) {
    TpBrushItemInfo record;
    record.presetId = entry.id;
    record.label = entry.name;
    record.imageNames[0] = entry.normalIcon;
    record.imageNames[1] = entry.hoverIcon;
    record.imageNames[2] = entry.pressedIcon;
    record.imageNames[3] = entry.fourthIcon;
    return record;
}

} // namespace

TpQuickAccessBrushes::TpQuickAccessBrushes() = default;
TpQuickAccessBrushes::~TpQuickAccessBrushes() = default;

void TpQuickAccessBrushes::quickAccessBrushes(TpBrushItemInfoList& records, bool refresh) {
    // The refresh flag acts in this call, so it has to come before the id list is read.
    BrushPaneLists& lists = BrushPaneLists::instance().quickIds(refresh);
    const std::vector<int32_t>& ids = lists.quickIdList();
    records.clear();
    records.reserve(int32_t(ids.size()));
    // The result of the lookup is ignored, so the output has one record per id, in the same order.
    for (int32_t id : ids) {
        BrushPaneEntry entry;
        (void)lists.fillEntry(id, entry);
        records.pushBack(quickBrushRecordOf(entry));
    }
}

bool TpQuickAccessBrushes::brushSets(TpBrushGroupInfoList& records) {
    std::vector<BrushPaneGroup> groups;
    (void)BrushPaneLists::instance().fillGroups(groups);
    records.clear();
    for (const BrushPaneGroup& group : groups) {
        TpBrushGroupInfo record;
        record.groupIndex = group.index;
        record.name = group.name;
        record.brushes.reserve(int32_t(group.entries.size()));
        for (const BrushPaneEntry& entry : group.entries)
            record.brushes.pushBack(quickBrushRecordOf(entry));
        records.pushBack(record);
    }
    return true;
}

bool TpQuickAccessBrushes::brushRecord(int32_t presetId, TpBrushItemInfo& record) const {
    // This test alone decides the result: with a source installed the answer is true whatever the
    // lookup returns.
    if (!brushPresetSource())
        return false;
    BrushPaneEntry entry;
    (void)BrushPaneLists::instance().fillEntry(presetId, entry);
    record = quickBrushRecordOf(entry);
    return true;
}
