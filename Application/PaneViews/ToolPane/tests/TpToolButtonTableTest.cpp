/*
 * Checks the tool button table for its order, flags, commands, picture names and tooltips. Entries
 * are read by position, while flags and commands are looked up by button id, and the two
 * numberings differ.
 */
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf8(const ktString::IString& s) {
    return s.asUTF8();
}

} // namespace

TEST(TpToolButtonTable, HoldsTwentySevenEntriesWithSeparatorsBetweenTheGroups) {
    const TpToolButtonTable& table = getToolButtonTable();
    ASSERT_EQ(table.count(), 27);
    // -2 marks the four separators, at positions 2, 9, 15 and 22, which leaves 23 buttons. Ids 21
    // and 23 sit among lower ones, so a position cannot be used as an id.
    const int order[27] = {0,  1,  -2, 2,  3,  4,  5,  6,  7,  -2, 8,  9,  21, 10,
                           11, -2, 12, 23, 13, 14, 15, 16, -2, 17, 18, 19, 20};
    for (int p = 0; p < 27; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(table.buttonIdAt(p), order[p]);
        if (order[p] == -2) {
            ktString::IString n, r, pr, d;
            table.imageNamesAt(p, n, r, pr, d);
            EXPECT_TRUE(n.isEmpty() && r.isEmpty() && pr.isEmpty() && d.isEmpty());
            EXPECT_TRUE(table.tooltipAt(p).isEmpty());
        }
    }
    EXPECT_EQ(&table, &getToolButtonTable()) << "one table";
}

TEST(TpToolButtonTable, FlagsAndCommandsByButtonId) {
    const TpToolButtonTable& table = getToolButtonTable();
    // The last two cases cover ids without a button: 22 does not occur in the table and -2 is the
    // separator mark. Both must give flags 0 and command -1.
    struct Case {
        int id, flags, command;
    } cases[] = {{0, 0x0B, 532},  {1, 0x0B, 533},  {2, 0x20, 506},  {6, 0x0A, 602},
                 {12, 0x14, 612}, {13, 0x14, 608}, {21, 0x48, 637}, {23, 0x14, 638},
                 {19, 0x0A, 559}, {20, 0x0A, 622}, {22, 0, -1},     {-2, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(table.flags(c.id), c.flags);
        EXPECT_EQ(table.commandOf(c.id), c.command);
    }
}

TEST(TpToolButtonTable, PictureNamesFollowTheButtonsKind) {
    const TpToolButtonTable& table = getToolButtonTable();
    // These are positions, not ids: 3 holds button 2, 16 holds button 12 and 23 holds button 17.
    // The pressed picture differs by kind: Undo reuses its over picture, Layers its normal one,
    // and Select and Free have their own.
    struct Case {
        int position;
        const char* normal;
        const char* rollover;
        const char* pressed;
        const char* disabled;
        const char* tooltip;
    } cases[] = {
        {0, "palette_undo.png", "palette_undo_over.png", "palette_undo_over.png",
         "palette_undo_disabled.png", "Undo (Ctrl+Z)"},
        {3, "palette_select.png", "palette_select_over.png", "palette_select_press.png", "",
         "Select (M)"},
        {23, "palette_layerEditor.png", "palette_layerEditor_over.png", "palette_layerEditor.png",
         "", "Layers"},
        {16, "palette_no_shapes.png", "palette_no_shapes_over.png", "palette_no_shapes_press.png",
         "", "Free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ktString::IString n, r, p, d;
        table.imageNamesAt(c.position, n, r, p, d);
        EXPECT_EQ(utf8(n), c.normal);
        EXPECT_EQ(utf8(r), c.rollover);
        EXPECT_EQ(utf8(p), c.pressed);
        EXPECT_EQ(utf8(d), c.disabled);
        EXPECT_EQ(utf8(table.tooltipAt(c.position)), c.tooltip);
    }
}
