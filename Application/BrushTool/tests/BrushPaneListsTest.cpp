/*
 * Checks how the brush pane's lists are built from the installed preset source. An in-memory
 * source, whose names and icons are derived from the preset id, is installed globally for one
 * test; `BrushPaneLists` then reads it to fill group records or the list of quick ids. The tests
 * change the source's public vectors between calls to tell a fresh read from a remembered one.
 */
#include "Application/BrushTool/BrushPaneLists.h"
#include "Application/BrushTool/TpBrushPresetSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktString::IString;

namespace {

// Sets of ids, a quick group, names and icons made from the id.
class PaneSource : public TpBrushPresetSource {
public:
    bool hasPreset(int32_t) const override { return true; }
    TpBrushParameters getParameters(int32_t) const override { return TpBrushParameters(); }
    TpBrushParameters getDefaultParameters(int32_t) const override { return TpBrushParameters(); }
    IString displayName(int32_t id) const override {
        IString name;
        name.format(u"Brush %d", id);
        return name;
    }
    void iconNames(int32_t id, IString& normal, IString& hover, IString& pressed) const override {
        normal.format(u"i%d.png", id);
        hover.format(u"i%d_over.png", id);
        pressed.format(u"i%d_press.png", id);
    }
    int32_t groupCount() const override { return static_cast<int32_t>(sets.size()); }
    IString groupName(int32_t index) const override {
        IString name;
        name.format(u"Set %d", index);
        return name;
    }
    int32_t presetCount(int32_t index) const override {
        // The index is used unchecked, so callers must stay within 0 to `groupCount()` - 1.
        return static_cast<int32_t>(sets[index].size());
    }
    int32_t cmdIdAt(int32_t index, int32_t pos) const override { return sets[index][pos]; }
    int32_t groupIndexOf(int32_t) const override { return -1; }
    int32_t quickGroupCount() const override { return static_cast<int32_t>(quick.size()); }
    int32_t quickGroupAt(int32_t pos) const override { return quick[pos]; }
    bool isFloodFill(int32_t) const override { return false; }
    bool isFloodFillAll(int32_t) const override { return false; }
    void setTextureName(int32_t, const IString&) override {}

    // The outer position is the group index, the inner one the preset's place in that group.
    std::vector<std::vector<int32_t>> sets;
    std::vector<int32_t> quick;
};

// Declare it after the source: locals are destroyed in reverse order, so the source is uninstalled
// before it goes away.
struct SourceScope {
    explicit SourceScope(PaneSource* source) { installBrushPresetSource(source); }
    ~SourceScope() { installBrushPresetSource(nullptr); }
};

} // namespace

TEST(BrushPaneLists, SetsBecomeRecordsOfEntries) {
    PaneSource source;
    SourceScope scope(&source);
    BrushPaneLists& lists = BrushPaneLists::instance();

    // An empty library: no record, the caller's list untouched.
    std::vector<BrushPaneGroup> groups(1);
    // A marker value: finding 99 afterwards shows that the record was neither replaced nor
    // rewritten, though the call returns true.
    groups[0].index = 99;
    EXPECT_TRUE(lists.fillGroups(groups));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].index, 99);

    // The empty middle set must still yield a record; if it were skipped, preset 5 would turn up
    // under index 1 instead of 2.
    source.sets = {{3, 7}, {}, {5}};
    groups.clear();
    EXPECT_TRUE(lists.fillGroups(groups));
    ASSERT_EQ(groups.size(), 3u);
    const std::vector<std::vector<int32_t>> expected = {{3, 7}, {}, {5}};
    for (size_t g = 0; g < groups.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(groups[g].index, static_cast<int32_t>(g));
        EXPECT_EQ(std::string(groups[g].name.asUTF8()), "Set " + std::to_string(g));
        ASSERT_EQ(groups[g].entries.size(), expected[g].size());
        for (size_t e = 0; e < expected[g].size(); ++e) {
            const BrushPaneEntry& entry = groups[g].entries[e];
            // Every string follows from the id: 7 must give "Brush 7", "i7.png", "i7_over.png" and
            // "i7_press.png".
            const std::string id = std::to_string(expected[g][e]);
            EXPECT_EQ(entry.id, expected[g][e]);
            EXPECT_EQ(std::string(entry.name.asUTF8()), "Brush " + id);
            EXPECT_EQ(std::string(entry.normalIcon.asUTF8()), "i" + id + ".png");
            EXPECT_EQ(std::string(entry.hoverIcon.asUTF8()), "i" + id + "_over.png");
            EXPECT_EQ(std::string(entry.pressedIcon.asUTF8()), "i" + id + "_press.png");
            // The source supplies three icon names, so the fourth stays empty.
            EXPECT_TRUE(entry.fourthIcon.isEmpty());
        }
    }
}

TEST(BrushPaneLists, QuickIdsStayUntilRefreshed) {
    PaneSource source;
    SourceScope scope(&source);
    BrushPaneLists& lists = BrushPaneLists::instance();
    source.quick = {4, 4, 9};
    // Refreshed first because the lists object is shared and may hold ids from earlier use. The
    // repeated 4 must survive, so the order and duplicates of the source are kept.
    EXPECT_EQ(lists.quickIds(true).quickIdList(), (std::vector<int32_t>{4, 4, 9}));
    source.quick = {1};
    // The source now holds only 1, but without a refresh the earlier ids are returned.
    EXPECT_EQ(lists.quickIds(false).quickIdList(), (std::vector<int32_t>{4, 4, 9}));
    EXPECT_EQ(lists.quickIds(true).quickIdList(), std::vector<int32_t>{1});
}
