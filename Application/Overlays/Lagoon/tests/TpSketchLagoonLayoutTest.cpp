/*
 * Holds TpSketchLagoon's layout readers to known results. The first test reads the built-in
 * layouts and compares centres and radii with tables written out here; the second feeds short
 * hand-made entries, good and malformed, to the same readers and to their doubled variants. Layout
 * text is put in capitals before it is read, while names are passed as they stand, so a lower-case
 * name has to match as well.
 */
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// toUpper works in place, so the capitals are made in a local string and the layout constants stay
// as they are: Hotspot[mm1] is read as HOTSPOT[MM1].
ktString::IString upper(const char16_t* text) {
    ktString::IString s(text);
    s.toUpper();
    return s;
}

// One expected row of a layout. Rows are matched to kHotSpotNames by index, not looked up by name.
struct Spot {
    const char16_t* name;
    int x, y, r; // r 0: not placed
};

} // namespace

TEST(TpSketchLagoon, BuiltInLayoutsPlaceEveryHotSpot) {
    // Each hand leaves one nub out, marked by radius 0: MM6 here, MM5 in the left-hand table. A
    // new hot spot needs a row in both tables, at its index in kHotSpotNames.
    const std::vector<Spot> right = {
        {u"MM0", 55, 131, 26},    {u"MM1", 96, 111, 35},         {u"MM2", 131, 87, 25},
        {u"MM3", 159, 56, 25},    {u"MM4", 179, 18, 25},         {u"MM5", 6, 141, 20},
        {u"MM6", 0, 0, 0},        {u"Notification", 16, 16, 15}, {u"CurColor", 17, 60, 15},
        {u"CurTool", 16, 87, 15}, {u"UndoButton", 94, 16, 15},   {u"RedoButton", 128, 16, 13},
    };
    const std::vector<Spot> left = {
        {u"MM0", 196, 131, 26},    {u"MM1", 154, 111, 35},         {u"MM2", 120, 87, 25},
        {u"MM3", 92, 56, 25},      {u"MM4", 73, 18, 25},           {u"MM5", 0, 0, 0},
        {u"MM6", 245, 141, 20},    {u"Notification", 234, 16, 15}, {u"CurColor", 235, 60, 15},
        {u"CurTool", 234, 87, 15}, {u"UndoButton", 120, 16, 15},   {u"RedoButton", 154, 16, 13},
    };
    for (const auto& [layout, spots] : {std::pair{TpSketchLagoon::kRightHandedLayout, right},
                                        std::pair{TpSketchLagoon::kLeftHandedLayout, left}}) {
        const ktString::IString text = upper(layout);
        for (int i = 0; i < TpSketchLagoon::kHotSpotCount; ++i) {
            const Spot& s = spots[size_t(i)];
            SCOPED_TRACE(testing::Message() << ktString::IString(s.name).asUTF8());
            // Ties the row to the name at this index, so a reordered name list shows up here and
            // not merely as a wrong coordinate.
            EXPECT_EQ(std::u16string(TpSketchLagoon::kHotSpotNames[i]), s.name);
            // No row uses -1, so an output the reader left alone can be told from one it set to 0.
            int32_t x = -1, y = -1, r = -1;
            EXPECT_EQ(TpSketchLagoon::readHotSpot(text, s.name, x, y, r), s.r != 0);
            if (s.r == 0) {
                EXPECT_EQ(x, -1); // untouched
                continue;
            }
            EXPECT_EQ(x, s.x);
            EXPECT_EQ(y, s.y);
            EXPECT_EQ(r, s.r);
        }
    }
    int32_t x = -1, y = -1, r = -1;
    const ktString::IString nub = upper(TpSketchLagoon::kLeftHandedNubLayout);
    EXPECT_TRUE(TpSketchLagoon::readHotSpot(nub, u"MM6", x, y, r));
    EXPECT_EQ(r, 20);
    // The folded left-hand layout holds MM6 but not MM5. The outputs still carry values from the
    // read before, so only the answer is checked.
    EXPECT_FALSE(TpSketchLagoon::readHotSpot(nub, u"MM5", x, y, r));
    EXPECT_TRUE(TpSketchLagoon::readOffset(nub, u"MM6", x, y));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(
        TpSketchLagoon::readOffset(upper(TpSketchLagoon::kRightHandedNubLayout), u"MM5", x, y));
}

TEST(TpSketchLagoon, LayoutEntriesAndTheirFaults) {
    struct Case {
        const char16_t* text;
        const char16_t* name;
        bool found;
        int x, y, r;
    };
    // A missing radius becomes 25. A space after a comma is accepted, one before it spoils the
    // entry, and so does a lone number. MM1 must not match MM10, the first of two MM1 entries
    // wins, and entries may follow each other without a separator.
    const std::vector<Case> cases = {
        {u"Hotspot[MM2]=(131,87)", u"MM2", true, 131, 87, 25},
        {u"hotspot[mm1]=(96, 111, 35)", u"MM1", true, 96, 111, 35},
        {u"Hotspot[MM2]=(131)", u"MM2", false, 0, 0, 0},
        {u"Hotspot[MM2]=(131 ,87)", u"MM2", false, 0, 0, 0},
        {u"Hotspot[MM10]=(1,2,3)", u"MM1", false, 0, 0, 0},
        {u"Hotspot[MM1]=(1,2,3);Hotspot[MM1]=(4,5,6)", u"MM1", true, 1, 2, 3},
        {u"Hotspot[MM3]=(4,5,6)Hotspot[MM4]=(7,8)", u"MM4", true, 7, 8, 25},
        {u"Offset[MM3]=(4,5)", u"MM3", false, 0, 0, 0},
        {u"", u"MM0", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ktString::IString(c.text).asUTF8());
        int32_t x = -7, y = -7, r = -7;
        EXPECT_EQ(TpSketchLagoon::readHotSpot(upper(c.text), c.name, x, y, r), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(r, c.r);
        // The scaled reader doubles the default radius too: (131,87) gives 262, 174 and 50.
        EXPECT_TRUE(TpSketchLagoon::readHotSpotScaled(upper(c.text), c.name, x, y, r));
        EXPECT_EQ(x, 2 * c.x);
        EXPECT_EQ(y, 2 * c.y);
        EXPECT_EQ(r, 2 * c.r);
    }
    struct OffsetCase {
        const char16_t* text;
        bool found;
        int x, y;
    };
    for (const OffsetCase& c : {OffsetCase{u"Offset[lagoon]=(0,0)", true, 0, 0},
                                OffsetCase{u"Offset[LAGOON]=(12, 7)", true, 12, 7},
                                OffsetCase{u"Offset[lagoon]=(12)", false, 0, 0},
                                OffsetCase{u"Hotspot[lagoon]=(1,2)", false, 0, 0}}) {
        SCOPED_TRACE(ktString::IString(c.text).asUTF8());
        // Unlike the hot spot reader, readOffset has to write its outputs on failure: both start
        // at -7 and the failing rows expect 0, even for (12), where one number could be read.
        int32_t x = -7, y = -7;
        EXPECT_EQ(TpSketchLagoon::readOffset(upper(c.text), u"lagoon", x, y), c.found);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    int32_t x = 0, y = 0;
    EXPECT_TRUE(TpSketchLagoon::readOffsetScaled(upper(u"Offset[lagoon]=(3,4)"), u"lagoon", x, y));
    EXPECT_EQ(x, 6);
    EXPECT_EQ(y, 8);
}
