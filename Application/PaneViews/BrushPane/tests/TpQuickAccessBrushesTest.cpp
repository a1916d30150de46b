/*
 * Checks that the brush provider's records mirror the preset library. The test resets the shared
 * library, installs it as the preset source, and compares the quick-access list and the brush sets
 * with it entry by entry. It then moves a quick brush to show that the order is cached, feeds the
 * records to the pane's layout classes, and removes the source to see a lookup fail.
 */
#include "Application/PaneViews/BrushPane/TpQuickAccessBrushes.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineContainerLayout.h"
#include "Application/Presets/TpBrushPresetLibrary.h"

#include <gtest/gtest.h>

namespace {

std::string text(const ktString::IString& s) {
    return s.toCString().asChar();
}

// The expected label and icons are looked up by the record's own id, so the caller must check
// separately that the id is the right one. Image slots 0 to 2 hold the normal, over and pressed
// icons; slot 3 must stay empty.
void expectRecordOfPreset(const TpBrushPresetLibrary& library, const TpBrushItemInfo& record) {
    SCOPED_TRACE(testing::Message() << "preset " << record.presetId);
    EXPECT_EQ(text(record.label), text(library.displayName(record.presetId)));
    ktString::IString normal, over, pressed;
    library.iconNames(record.presetId, normal, over, pressed);
    EXPECT_EQ(text(record.imageNames[0]), text(normal));
    EXPECT_EQ(text(record.imageNames[1]), text(over));
    EXPECT_EQ(text(record.imageNames[2]), text(pressed));
    EXPECT_TRUE(record.imageNames[3].isEmpty());
}

} // namespace

TEST(TpQuickAccessBrushes, RecordsFollowTheLibrary) {
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    library.resetToDefaults();
    installBrushPresetSource(&library);
    TpQuickAccessBrushes provider;

    TpBrushItemInfoList quick;
    quick.pushBack(TpBrushItemInfo{}); // replaced, not appended to
    provider.quickAccessBrushes(quick, true);
    ASSERT_EQ(quick.size(), library.quickGroupCount());
    ASSERT_GT(quick.size(), 0);
    for (int i = 0; i < quick.size(); ++i) {
        EXPECT_EQ(quick[i].presetId, library.quickGroupAt(i));
        expectRecordOfPreset(library, quick[i]);
    }

    TpBrushGroupInfoList sets;
    EXPECT_TRUE(provider.brushSets(sets));
    ASSERT_EQ(sets.size(), library.groupCount());
    for (int s = 0; s < sets.size(); ++s) {
        SCOPED_TRACE(testing::Message() << "set " << s);
        EXPECT_EQ(sets[s].groupIndex, s);
        EXPECT_EQ(text(sets[s].name), text(library.groupName(s)));
        ASSERT_EQ(sets[s].brushes.size(), library.presetCount(s));
        for (int b = 0; b < sets[s].brushes.size(); ++b) {
            EXPECT_EQ(sets[s].brushes[b].presetId, library.cmdIdAt(s, b));
            expectRecordOfPreset(library, sets[s].brushes[b]);
        }
    }

    // The quick-access order as last read holds until it is read again.
    const int32_t first = library.quickGroupAt(0);
    const int32_t last = library.quickGroupAt(library.quickGroupCount() - 1);
    // Moves the last quick brush to the front: from A, B, C the library now starts with C, while
    // the provider still answers A until it is asked to refresh.
    ASSERT_TRUE(library.moveQuickBrush(last, first));
    TpBrushItemInfoList kept;
    provider.quickAccessBrushes(kept, false);
    EXPECT_EQ(kept[0].presetId, first);
    provider.quickAccessBrushes(kept, true);
    EXPECT_EQ(kept[0].presetId, last);

    // The records fill the pane's layouts as the pane builds them.
    kt::RefPtr<TpBrushLineContainerLayout> column(new TpBrushLineContainerLayout(kept, 2));
    EXPECT_NE(column->findItem(last), nullptr);
    kt::RefPtr<TpBrushGroupContainer> list(
        new TpBrushGroupContainer("BrushGroupContainer", sets, 633, nullptr));
    EXPECT_EQ(list->groupCount(), sets.size());
    EXPECT_EQ(list->groupIndexOf(library.cmdIdAt(1, 0)), 1);

    TpBrushItemInfo record;
    EXPECT_TRUE(provider.brushRecord(last, record));
    EXPECT_EQ(record.presetId, last);
    expectRecordOfPreset(library, record);
    installBrushPresetSource(nullptr);
    // Without a source the lookup must return false and leave the caller's record alone; the
    // marker id 77 shows any overwrite.
    TpBrushItemInfo untouched;
    untouched.presetId = 77;
    EXPECT_FALSE(provider.brushRecord(last, untouched));
    EXPECT_EQ(untouched.presetId, 77);
    // The library instance is shared, so the quick brush moved above is put back before other
    // tests run.
    library.resetToDefaults();
}
