/*
 * Checks how a layout's children shift when the layout is resized or scrolled, with y growing
 * upwards and child positions counted from the layout's bottom-left corner. ResizeTree builds a
 * small tree afresh for each resize case, so shifts do not add up from one case to the next. One
 * test maps pairs of rectangles to direction codes, the next feeds such pairs to the resize
 * algorithm and compares positions and sizes. The last does the same for scrolling and also counts
 * the messages a moved child sends.
 */
#include "Components/UI/ktUIWindowLayoutResizeAlg.h"

#include "Components/UI/ktUIMessage.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutScrollAlg.h"

#include <gtest/gtest.h>

using Rect = ktUI::Rectangle;
using ktUI::WindowLayout;
using ktUI::WindowLayoutItem;

namespace {

/// A 100 x 100 layout with two children, one of them with a child of its
/// own, and an invisible one.
struct ResizeTree {
    ResizeTree() {
        layout = new WindowLayout("list", WindowLayout::Vertical);
        layout->setSize(100, 100);
        row = new WindowLayout("row", WindowLayout::Horizontal);
        row->setPosition(0, 10);
        cell = new WindowLayoutItem("cell");
        cell->setPosition(5, 5);
        row->append(cell.get());
        loose = new WindowLayoutItem("loose"); // never placed
        hidden = new WindowLayoutItem("hidden");
        hidden->setPosition(7, 7);
        hidden->setVisible(false);
        layout->append(row.get());
        layout->append(loose.get());
        layout->append(hidden.get());
    }
    kt::RefPtr<WindowLayout> layout, row;
    kt::RefPtr<WindowLayoutItem> cell, loose, hidden;
};

} // namespace

TEST(ktUIWindowLayoutResizeAlg, DirectionsOfEveryEdgeAndCorner) {
    const Rect before(0, 0, 100, 100);
    struct Case {
        const char* what;
        Rect after;
        int direction;
    };
    // The position and the size together tell opposite edges apart: (0, 0, 100, 120) keeps y and
    // grows, so the top edge moved up to 120, while (0, -20, 100, 120) still ends at 100, so the
    // bottom edge moved. An unchanged size gives 0 wherever the rectangle goes.
    const Case cases[] = {
        {"a plain move", {10, 10, 100, 100}, 0},
        {"the top edge", {0, 0, 100, 120}, 1},
        {"the bottom edge", {0, -20, 100, 120}, 2},
        {"the left edge", {-30, 0, 130, 100}, 3},
        {"the right edge", {0, 0, 130, 100}, 4},
        {"the top-left corner", {-10, 0, 110, 110}, 5},
        {"the bottom-left corner", {-10, -10, 110, 110}, 6},
        {"the top-right corner", {0, 0, 110, 110}, 7},
        {"the bottom-right corner", {0, -10, 110, 110}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ktUI::resizeDirection(before, c.after), c.direction);
    }
}

TEST(ktUIWindowLayoutResizeAlg, ChildrenStayPutOnTheScreen) {
    struct Case {
        const char* what;
        Rect after;
        double rowX, rowY; // the row's position afterwards (it was (0, 10))
        double width, height;
    };
    // Positions need a shift only when the left or bottom edge moves relative to the opposite one.
    // With the bottom edge down 20 the row's 10 becomes 30, which on the screen is -20 + 30 = 10,
    // where it was before.
    const Case cases[] = {
        {"bottom edge down 20", {0, -20, 100, 120}, 0, 30, 100, 120},
        {"right edge out 30", {0, 0, 130, 100}, 0, 10, 130, 100},
        {"left edge out 30", {-30, 0, 130, 100}, 30, 10, 130, 100},
        {"bottom-left corner out 10", {-10, -10, 110, 110}, 10, 20, 110, 110},
        {"a plain move", {10, 10, 100, 100}, 0, 10, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResizeTree t;
        ktUI::WindowLayoutResizeAlg alg;
        alg.resize(t.layout.get(), Rect(0, 0, 100, 100), c.after);
        EXPECT_EQ(t.row->position().x, c.rowX);
        EXPECT_EQ(t.row->position().y, c.rowY);
        EXPECT_EQ(t.layout->size().x, c.width);
        EXPECT_EQ(t.layout->size().y, c.height);
        // A child without a place gets one, shifted from (0, 0); the
        // grandchild and the invisible child keep theirs.
        EXPECT_TRUE(t.loose->isPositionSet());
        EXPECT_EQ(t.loose->position().x, c.rowX);
        EXPECT_EQ(t.loose->position().y, c.rowY - 10);
        EXPECT_EQ(t.cell->position().x, 5);
        EXPECT_EQ(t.cell->position().y, 5);
        EXPECT_EQ(t.hidden->position().x, 7);
        // The resize sets the layout's size but leaves its own position unset.
        EXPECT_FALSE(t.layout->isPositionSet());
    }

    // A layout without a size counts as 0 x 0.
    kt::RefPtr<WindowLayout> bare(new WindowLayout("bare", WindowLayout::Vertical));
    ktUI::WindowLayoutResizeAlg alg;
    // Direction 2 is the bottom edge, given directly here instead of being worked out from two
    // rectangles.
    alg.resizeToSize(bare.get(), 2, 40, 30);
    EXPECT_EQ(bare->size().x, 40);
    EXPECT_EQ(bare->size().y, 30);
}

TEST(ktUIWindowLayoutScrollAlg, ChildrenMoveAgainstTheScroll) {
    ResizeTree t;
    struct Kinds : ktUI::Entity {
        int geometry = 0;
        void heard(ktUI::Message& m) { geometry += m.kind() == ktUI::MessageKind::Geometry; }
    };
    kt::RefPtr<Kinds> kinds(new Kinds);
    // Listening on the row shows that one scroll sends one geometry message for it. The count is
    // read before scrollBy moves the row again.
    t.row->connectMessages(kinds.get(), &Kinds::heard);
    ktUI::WindowLayoutScrollAlg alg;
    // The visible rectangle moves up by 15: the content moves down by 15.
    EXPECT_TRUE(alg.scroll(t.layout.get(), Rect(0, 0, 100, 50), Rect(0, 15, 100, 50)));
    EXPECT_EQ(t.row->position().y, -5);
    EXPECT_EQ(t.loose->position().y, -15);
    EXPECT_EQ(t.hidden->position().y, 7);
    EXPECT_EQ(t.cell->position().y, 5);
    EXPECT_EQ(kinds->geometry, 1);
    // Scrolling by -4 in x moves the children by +4, so the row goes from 0 to 4, and the layout's
    // size stays as it was.
    EXPECT_TRUE(alg.scrollBy(t.layout.get(), -4, 0));
    EXPECT_EQ(t.row->position().x, 4);
    EXPECT_EQ(t.layout->size().y, 100);
}
