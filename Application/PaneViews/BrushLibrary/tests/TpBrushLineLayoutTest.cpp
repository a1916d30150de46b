/*
 * Checks how a brush palette splits a record list into equal columns of slots 40 units long, where
 * each slot sits, how a preset is looked up and how a new list refills existing slots. The
 * container tests build a palette from makeBrushRecords, fetch its columns with copyLines and
 * compare each slot with the record that index arithmetic predicts. The palette is held by a
 * RefPtr for the whole test, while columns and items are used through plain pointers.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineContainerLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/PaneViews/BrushLibrary/tests/BrushLibraryTestSupport.h"

#include <gtest/gtest.h>

using namespace BrushLibTest;

namespace {

// Hands back the item's y after checking that x is 0. y starts at -1, a value no slot is expected
// to have, so a getPosition that writes nothing also fails the caller's comparison. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
int slotY(TpBrushLayoutItem* item) {
    int x = 0, y = -1;
    EXPECT_TRUE(item->getPosition(x, y));
    EXPECT_EQ(x, 0);
    return y;
}

} // namespace

// Each column takes records / lines by integer division and the remainder is left out: 7 records
// in 2 columns give 3 each. The width is 40 a column plus 1 between neighbours, so 3 columns
// measure 3 * 40 + 2 = 122.
TEST(TpBrushLineContainerLayout, SharesTheRecordsOutEvenly) {
    struct Case {
        int records, lines;
        int perLine;
        int width;
        // Equals the column's length minus the fixed height of 160: 3 slots give 120 - 160 = -40,
        // 10 slots give 400 - 160 = 240.
        int topRectY; // of every column
    } cases[] = {
        {7, 2, 3, 81, -40}, {0, 2, 0, 81, -160}, {20, 2, 10, 81, 240},
        {5, 1, 5, 40, 40},  {9, 3, 3, 122, -40}, {4, 2, 2, 81, -80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records in " << c.lines << " columns");
        const TpBrushItemInfoList records = makeBrushRecords(c.records);
        kt::RefPtr<TpBrushLineContainerLayout> palette(
            new TpBrushLineContainerLayout(records, c.lines));
        EXPECT_STREQ(palette->name().asChar(), "BrushPane.Palette.BrushContainer");
        EXPECT_EQ(palette->orientation(), 0);
        EXPECT_EQ(palette->lineCount(), c.lines);
        EXPECT_EQ(palette->width(), c.width);
        EXPECT_EQ(palette->height(), 160);
        EXPECT_EQ(palette->bounds().width(), c.width);
        ktDynArrayOf<TpBrushLineLayout*> lines;
        palette->copyLines(lines);
        // Fatal on purpose: the loop below indexes lines and children by column, so a wrong count
        // must end the test first.
        ASSERT_EQ(lines.size(), c.lines);
        ASSERT_EQ(palette->childCount(), c.lines);
        for (int s = 0; s < c.lines; ++s) {
            SCOPED_TRACE(testing::Message() << "column " << s);
            TpBrushLineLayout* line = lines[s];
            EXPECT_EQ(palette->childAt(s), line);
            EXPECT_EQ(line->name().asChar(), "BrushPane.Palette.BrushLine" + std::to_string(s + 1));
            // The gap of 1 is the left margin of each column but the first. Starting at -1 makes a
            // margin that is never written show up below.
            int left = -1, top = -1, right = -1, bottom = -1;
            line->getMargins(left, top, right, bottom);
            EXPECT_EQ(left, s > 0 ? 1 : 0);
            EXPECT_EQ(top + right + bottom, 0);
            EXPECT_EQ(line->orientation(), 1);
            ASSERT_EQ(line->itemCount(), c.perLine);
            EXPECT_EQ(line->length(), 40 * c.perLine);
            EXPECT_EQ(line->topRect().y(), c.topRectY);
            EXPECT_EQ(line->topRect().height(), 160);
            for (int k = 0; k < c.perLine; ++k) {
                TpBrushLayoutItem* item = line->itemAt(k);
                // Brush s x perLine + k, listed from the top.
                EXPECT_EQ(item->presetId(), records[s * c.perLine + k].presetId);
                EXPECT_EQ(item->name().asChar(),
                          std::string(line->name().asChar()) + "." + std::to_string(k));
                // y counts up from the bottom while k counts down from the top. With 3 slots, k =
                // 0 sits at 80 and k = 2 at 0.
                EXPECT_EQ(slotY(item), (c.perLine - 1 - k) * 40);
            }
        }
        // What no column shows is not found.
        if (c.records % c.lines != 0) {
            // Reached for 7 records in 2 columns: records 0 to 5 fill the slots, so record 6 has
            // none and the lookup gives null.
            EXPECT_EQ(palette->findItem(records[c.records - 1].presetId), nullptr);
        }
    }
}

TEST(TpBrushLineContainerLayout, FindsTheLeftmostSlotOfAPreset) {
    TpBrushItemInfoList records = makeBrushRecords(6);
    // The same preset at the bottom of the left column and the top of the
    // right one.
    records[3].presetId = records[2].presetId;
    // Records 0 to 2 go left and 3 to 5 right, so the shared preset has two slots and the lookup
    // must settle on the left one.
    kt::RefPtr<TpBrushLineContainerLayout> palette(new TpBrushLineContainerLayout(records, 2));
    ktDynArrayOf<TpBrushLineLayout*> lines;
    palette->copyLines(lines);
    EXPECT_EQ(palette->findItem(records[2].presetId), lines[0]->itemAt(2));
    EXPECT_EQ(palette->findItem(records[5].presetId), lines[1]->itemAt(2));
    EXPECT_EQ(palette->findItem(424242), nullptr);
    // A column searches its own slots only; record 0 is in the left column.
    EXPECT_EQ(lines[1]->findItem(records[0].presetId), nullptr);
}

TEST(TpBrushLineContainerLayout, AssignAllRefillsTheSlotsInPlace) {
    kt::RefPtr<TpBrushLineContainerLayout> palette(
        new TpBrushLineContainerLayout(makeBrushRecords(7), 2));
    ktDynArrayOf<TpBrushLineLayout*> lines;
    palette->copyLines(lines);
    // Kept to compare addresses after the refill: code holding an item pointer must still reach
    // the same slot.
    TpBrushLayoutItem* topRight = lines[1]->itemAt(0);
    const TpBrushItemInfoList renewed = makeBrushRecords(7, 20000);
    palette->assignAll(renewed);
    EXPECT_EQ(lines[1]->itemAt(0), topRight) << "slots are refilled, never replaced";
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(lines[s]->itemAt(k)->presetId(), renewed[s * 3 + k].presetId);
            EXPECT_EQ(utf8(lines[s]->itemAt(k)->label()), utf8(renewed[s * 3 + k].label));
        }
    // A list longer than the slots leaves the slots as many as they were; a
    // shorter one refills what it can.
    palette->assignAll(makeBrushRecords(12, 30000));
    // The share is worked out anew from the list's length: 12 / 2 = 6 a column, so the right
    // column starts at record 6 although each column still shows 3.
    EXPECT_EQ(lines[0]->itemCount(), 3);
    EXPECT_EQ(lines[1]->itemAt(0)->presetId(), 30006);
    // Here the share is 2 / 2 = 1, so only the first slot of each column changes and the second
    // keeps 30001 from the previous list.
    palette->assignAll(makeBrushRecords(2, 40000));
    EXPECT_EQ(lines[0]->itemAt(0)->presetId(), 40000);
    EXPECT_EQ(lines[0]->itemAt(1)->presetId(), 30001);
    EXPECT_EQ(lines[1]->itemAt(0)->presetId(), 40001);
}

// Checks a line built on its own, outside a container: it has no items and reports orientation 0,
// where a palette's columns report 1.
TEST(TpBrushLineLayout, DropTargetTypeIsEmpty) {
    kt::RefPtr<TpBrushLineLayout> line(new TpBrushLineLayout());
    EXPECT_STREQ(line->name().asChar(), "Brush");
    EXPECT_EQ(line->orientation(), 0);
    EXPECT_EQ(line->itemCount(), 0);
    EXPECT_EQ(line->itemSize(), 40);
    EXPECT_EQ(TpBrushLineLayout::itemSizeOf(), 40);
}
