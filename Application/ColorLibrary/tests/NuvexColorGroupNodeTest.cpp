/*
 * Tests the group node as a tree with a selection and as an ordered list of entries. The list
 * tests rest on one rule: a preset name such as Custom_001 belongs to a position, while base
 * colour and index travel with the colour. Swaps, inserts and removals therefore change which
 * colour a name stands for, and the tests compare the whole list as text after each step.
 */
#include "Application/ColorLibrary/NuvexColorGroupNode.h"

#include "Application/ColorLibrary/tests/ColorLibraryTestSupport.h"

#include <gtest/gtest.h>

using ktString::IString;
using namespace colorlibtest;

namespace {

class NuvexColorGroupNodeTest : public ColorLibraryTest {
protected:
    // A custom group of n registered colours named after their positions,
    // colour i holding red i, index 100 + i and base colour "Ci".
    void fill(int n) {
        // Counting from 1 keeps names and indexes in line: fill(3) makes Custom_001 to Custom_003
        // with indexes 101 to 103.
        for (int i = 1; i <= n; ++i) {
            IString name, base;
            (void)name.format(u"Custom_%03d", i);
            (void)base.format(u"C%d", i);
            auto* e = new NuvexColorEntry(name, u"Custom", base, true, true);
            e->setColorBytes(uint8_t(i), 0, 0, 255);
            e->setIndex(100 + i);
            e->setColorName(base);
            node.addEntry(e);
        }
    }
    // "name:base:index" per position.
    std::vector<std::string> layout() const {
        // A fresh fill(1) reads "Custom_001:C1:101", so one comparison covers name, colour and
        // order together.
        std::vector<std::string> out;
        for (NuvexColorEntry* e : node.entries())
            out.push_back(std::string(e->presetName().asUTF8()) + ":" +
                          e->baseColorName().asUTF8() + ":" + std::to_string(e->index()));
        return out;
    }
    // As a fixture member it is built before SetUp runs and destroyed after TearDown has emptied
    // the registry.
    NuvexColorGroupNode node{u"Custom", ktColor(), IString()};
};

} // namespace

TEST_F(NuvexColorGroupNodeTest, SelectionRunsUpTheChainAndClearsTheSubtree) {
    NuvexColorGroupNode category(u"Illustration", ktColor(), IString());
    for (const char16_t* name : {u"A", u"B", u"C"})
        category.addChild(new NuvexColorGroupNode(name, ktColor(), IString()));
    EXPECT_EQ(category.selectedChildIndex(), 3); // none selected
    // Selecting a child marks its parent as selected too, which the next two checks confirm.
    category.childAt(1)->setSelected(true);
    EXPECT_TRUE(category.isSelected());
    EXPECT_EQ(category.deepestSelected(), category.childAt(1));
    // Selecting child 2 must take the selection away from child 1, as only one sibling holds it at
    // a time.
    category.selectChild(2);
    EXPECT_FALSE(category.childAt(1)->isSelected());
    EXPECT_EQ(category.selectedChildIndex(), 2);
    category.selectChild(7); // outside: the node itself
    EXPECT_TRUE(category.isSelected());
    EXPECT_EQ(category.selectedChildIndex(), 3);
    EXPECT_EQ(category.deepestSelected(), &category);
    category.setSelected(false);
    EXPECT_EQ(category.deepestSelected(), nullptr);
    // The index for "none selected" equals the number of children, so a node without children
    // gives 0.
    EXPECT_EQ(NuvexColorGroupNode().selectedChildIndex(), 0);
}

TEST_F(NuvexColorGroupNodeTest, FindsEntriesInTheChildWhoseNameSortsFirst) {
    NuvexColorGroupNode category(u"Illustration", ktColor(), IString());
    auto* later = new NuvexColorGroupNode(u"Z", ktColor(), IString());
    auto* earlier = new NuvexColorGroupNode(u"A", ktColor(), IString());
    later->addEntry(new NuvexColorEntry(u"B2", u"Z", IString(), true, false));
    earlier->addEntry(new NuvexColorEntry(u"B2", u"A", IString(), true, false));
    // Z goes in first, so a search in insertion order would find its B2. Getting the one from A
    // shows that the children are searched by name.
    category.addChild(later);
    category.addChild(earlier);
    EXPECT_EQ(category.findEntry(u"B2")->group(), IString(u"A"));
    EXPECT_EQ(category.findNode(u"Z"), later);
    EXPECT_EQ(category.findEntry(u"none"), nullptr);
    EXPECT_EQ(later->parent(), &category);
}

TEST_F(NuvexColorGroupNodeTest, SwapsMoveContentsWhilePositionsKeepTheirNames) {
    fill(3);
    // The arguments are entry indexes, not positions: 101 and 103 are the first and third colours,
    // which trade places under unchanged names.
    EXPECT_TRUE(node.swapEntriesByIndex(101, 103));
    EXPECT_EQ(layout(), (std::vector<std::string>{"Custom_001:C3:103", "Custom_002:C2:102",
                                                  "Custom_003:C1:101"}));
    EXPECT_EQ(node.entryAt(0)->colorName(), IString(u"C3"));
    EXPECT_EQ(node.findEntry(u"Custom_001"), node.entryAt(0));
    // Refused pairs: a colour with itself, an unknown second index and an unknown first one.
    struct Bad {
        int32_t a, b;
    } bad[] = {{101, 101}, {101, 999}, {999, 101}};
    for (const Bad& c : bad) {
        // Packs both indexes into one number for the failure message: 101 and 999 read as 101999.
        SCOPED_TRACE(c.a * 1000 + c.b);
        EXPECT_FALSE(node.swapEntriesByIndex(c.a, c.b));
    }
    // Positions run from 0 to 2 here, so 3 is just past the end.
    EXPECT_FALSE(node.swapEntriesAt(0, 3));
}

TEST_F(NuvexColorGroupNodeTest, InsertBeforeTheFirstShiftsEveryColourUp) {
    fill(3);
    // Carries the next free name, because its object becomes the fourth position while its colour
    // moves to the front.
    auto* added = new NuvexColorEntry(u"Custom_004", u"Custom", u"N", true, true);
    added->setIndex(200);
    NuvexColorEntry* placed = node.insertBefore(101, added);
    // The returned entry is the one now holding the new colour, which is not the object passed in.
    ASSERT_EQ(placed, node.entryAt(0));
    EXPECT_EQ(layout(), (std::vector<std::string>{"Custom_001:N:200", "Custom_002:C1:101",
                                                  "Custom_003:C2:102", "Custom_004:C3:103"}));
    EXPECT_EQ(node.entryAt(3), added); // the new object ends last
    // An unknown target index inserts nothing: the result is null and the count stays at 4.
    EXPECT_EQ(node.insertBefore(999, new NuvexColorEntry(u"X", u"Custom", IString(), true, false)),
              nullptr);
    EXPECT_EQ(node.entryCount(), 4);
}

TEST_F(NuvexColorGroupNodeTest, RemovalShiftsDownAndDisablesTheHighestName) {
    fill(3);
    EXPECT_TRUE(node.removeEntryByIndex(101));
    EXPECT_EQ(layout(), (std::vector<std::string>{"Custom_001:C2:102", "Custom_002:C3:103"}));
    // Three colours became two, so the highest name is no longer used. Its preset stays in the
    // registry and is only disabled.
    EXPECT_FALSE(findNuvexPreset(u"Custom_003")->enabled());
    EXPECT_TRUE(findNuvexPreset(u"Custom_002")->enabled());
    // Index 101 left together with its colour, so a second removal finds nothing, although
    // Custom_001 still exists.
    EXPECT_FALSE(node.removeEntryByIndex(101));
    node.clearEntries();
    EXPECT_EQ(node.entryCount(), 0);
    // After clearing, the registry still knows the preset, now disabled, while the node itself no
    // longer finds it.
    EXPECT_FALSE(findNuvexPreset(u"Custom_001")->enabled());
    EXPECT_EQ(node.findEntry(u"Custom_001"), nullptr);
}
