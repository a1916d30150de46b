/*
 * Exercises the layout tree from measuring to hit testing, mostly on one shared example tree whose
 * sizes and margins differ enough to show which of them entered a result. An update measures the
 * tree and then places the children, and the hit tests depend on the positions it leaves behind.
 * Visits go through one entry point, with the context deciding between a hit test, which skips
 * invisible items, and a custom walk, which reaches them. The remaining tests cover change
 * messages, rounding and the references a layout holds on its children.
 */
#include "Components/UI/ktUIWindowLayout.h"

#include "Components/UI/ktUIMessage.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowCustomVisitContext.h"
#include "Components/UI/ktUIWindowHitContext.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktUI::WindowLayout;
using ktUI::WindowLayoutItem;

namespace {

// The margins come in the order left, top, right, bottom, as setMargins takes them. The item gets
// a size but no position, so a layout is free to place it.
kt::RefPtr<WindowLayoutItem> sizedItem(const char* name, double w, double h, int l = 0, int t = 0,
                                       int r = 0, int b = 0) {
    kt::RefPtr<WindowLayoutItem> item(new WindowLayoutItem(name));
    item->setSize(w, h);
    item->setMargins(l, t, r, b);
    return item;
}

/// A three-level tree under a window's root layout:
///
///   root (row, margins left 5, bottom 3)
///   +- column (margins left 2, bottom 1)  +- a 10 x 10  (top 2, bottom 3)
///   |                                     +- b 10 x 20  (top 2, bottom 3)
///   +- c 30 x 5 (left 1, right 4)
///   +- d 10 x 10 at (5, 60) (right 1), placed by its owner
///   +- e 10 x 10 at (50, 20), invisible
///   +- f without a size
///   +- g 5 x 5
struct Tree {
    Tree() {
        root = new ktUI::RootWindowLayout;
        root->setMargins(5, 0, 0, 3);
        column = new WindowLayout("column", WindowLayout::Vertical);
        column->setMargins(2, 0, 0, 1);
        a = sizedItem("a", 10, 10, 0, 2, 0, 3);
        b = sizedItem("b", 10, 20, 0, 2, 0, 3);
        column->append(a.get());
        column->append(b.get());
        c = sizedItem("c", 30, 5, 1, 0, 4, 0);
        d = sizedItem("d", 10, 10, 0, 0, 1, 0);
        d->setPosition(5, 60);
        e = sizedItem("e", 10, 10);
        e->setPosition(50, 20);
        e->setVisible(false);
        f = new WindowLayoutItem("f");
        g = sizedItem("g", 5, 5);
        // The order here is the order of the row. The cast is needed because a braced list must
        // have one element type, and the column's pointer is of a derived type.
        for (WindowLayoutItem* item : {static_cast<WindowLayoutItem*>(column.get()), c.get(),
                                       d.get(), e.get(), f.get(), g.get()})
            root->append(item);
    }
    kt::RefPtr<ktUI::RootWindowLayout> root;
    kt::RefPtr<WindowLayout> column;
    kt::RefPtr<WindowLayoutItem> a, b, c, d, e, f, g;
};

struct MessageLog : ktUI::Entity {
    std::vector<int> kinds;
    void heard(ktUI::Message& m) { kinds.push_back(m.kind()); }
};

/// Names every item a custom walk reaches.
class NameCollector : public ktUI::IWindowCustomVisitContext {
public:
    NameCollector() : ktUI::IWindowCustomVisitContext("test.names") {}
    void visitItem(WindowLayoutItem* item) override { names.push_back(item->name().asChar()); }
    std::vector<std::string> names;
};

} // namespace

TEST(ktUIWindowLayout, MeasuresAndArrangesAThreeLevelTree) {
    Tree t;
    t.root->update();
    // A vertical layout is as wide as its widest child and as high as the children with their
    // margins: 10 + 2 + 3 for a and 20 + 2 + 3 for b make 40.
    EXPECT_EQ(t.column->size().x, 10);
    EXPECT_EQ(t.column->size().y, 40);
    // Row: column 2 + 10, c 1 + 30 + 4, d 10 + 1, g 5; plus the root's left
    // margin. Height: the column's 40 + its bottom margin 1, plus the root's
    // bottom margin.
    EXPECT_EQ(t.root->size().x, 12 + 35 + 11 + 5 + 5);
    EXPECT_EQ(t.root->size().y, 41 + 3);

    struct Case {
        WindowLayoutItem* item;
        double x, y;
    };
    // The column stacks from the bottom up: a starts at its bottom margin 3 and ends with its top
    // margin at 15, so b starts at 15 + 3 = 18. In the row the column sits at 5 + 2 = 7 and at 3 +
    // 1 = 4, and c at 7 + 10 + 1 = 18.
    const Case cases[] = {{t.column.get(), 7, 4},
                          {t.a.get(), 0, 3},
                          {t.b.get(), 0, 18},
                          {t.c.get(), 18, 3},
                          {t.d.get(), 5, 60},
                          {t.e.get(), 50, 20},
                          // The cursor moved by d's 5 + 10 + 1 from where it stood (52).
                          {t.g.get(), 68, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->name().asChar());
        int x = -1, y = -1;
        ASSERT_TRUE(c.item->getPosition(x, y));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    int x = -1, y = -1;
    // An item without a size is not placed either, and a getter that returns false leaves its
    // arguments untouched, so x is still -1 below.
    EXPECT_FALSE(t.f->getPosition(x, y));
    EXPECT_FALSE(t.f->getSize(x, y));
    EXPECT_EQ(x, -1);
}

TEST(ktUIWindowLayout, EdgeSizes) {
    kt::RefPtr<WindowLayout> empty(new WindowLayout("empty", WindowLayout::Horizontal));
    const ktLinear::Pair2d none = empty->measure();
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    kt::RefPtr<ktUI::RootWindowLayout> root(new ktUI::RootWindowLayout);
    root->setMargins(1, 2, 3, 4);
    // Only the root adds its own margins: 1 + 3 across and 2 + 4 down, even with no children.
    const ktLinear::Pair2d margins = root->measure();
    EXPECT_EQ(margins.x, 4);
    EXPECT_EQ(margins.y, 6);
    // An ordinary layout leaves its own margins to its parent.
    empty->setMargins(1, 2, 3, 4);
    EXPECT_EQ(empty->measure().x, 0);
}

TEST(ktUIWindowLayout, GeometryMessagesOnEverySetAndLabelMessagesOnChange) {
    kt::RefPtr<WindowLayoutItem> item(new WindowLayoutItem("item"));
    kt::RefPtr<MessageLog> log(new MessageLog);
    item->connectMessages(log.get(), &MessageLog::heard);
    item->setSize(4, 4);
    // Setting the same size again still sends a message, unlike setting the same label again.
    item->setSize(4, 4);
    item->setPosition(1.5, 2.5);
    // Position and size change together here, yet one message is sent, not two.
    item->setGeometry(ktUI::Rectangle(1, 2, 3, 4));
    item->setLabel(ktString::IString(u"Hide Layer"));
    item->setLabel(ktString::IString(u"Hide Layer"));
    // Clearing the label is a change too and accounts for the second label message. Margins,
    // visibility and unsetting the position, which follow, send none.
    item->setLabel(ktString::IString());
    item->setMargins(1, 1, 1, 1);
    item->setVisible(false);
    item->unsetPosition();
    const int g = ktUI::MessageKind::Geometry, l = ktUI::MessageKind::Label;
    EXPECT_EQ(log->kinds, std::vector<int>({g, g, g, g, l, l}));
    // Unsetting keeps the values; the getters report them absent.
    double x = -1, y = -1;
    EXPECT_FALSE(item->getPosition(x, y));
    EXPECT_EQ(item->geometry(), ktUI::Rectangle(1, 2, 3, 4));

    // A measured layout announces its new size too.
    kt::RefPtr<WindowLayout> layout(new WindowLayout("row", WindowLayout::Horizontal));
    layout->connectMessages(log.get(), &MessageLog::heard);
    // The log also holds the item's messages from above, so it is emptied to leave just those of
    // the measuring.
    log->kinds.clear();
    layout->measure();
    EXPECT_EQ(log->kinds, std::vector<int>({g}));
}

TEST(ktUIWindowLayout, IntegerGettersRoundHalvesAwayFromZero) {
    kt::RefPtr<WindowLayoutItem> item(new WindowLayoutItem("item"));
    // Halves go up for positive and down for negative values: 2.5 gives 3 and -2.5 gives -3, where
    // plain truncation would give 2 and -2.
    item->setPosition(2.5, -2.5);
    item->setSize(0.49, 7.5);
    int x, y, w, h;
    ASSERT_TRUE(item->getPosition(x, y));
    ASSERT_TRUE(item->getSize(w, h));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -3);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 8);
}

TEST(ktUIWindowLayout, HitTestsFindTheInnermostItemThroughLayouts) {
    Tree t;
    t.root->update();
    // With e interactive, its invisibility is the only reason left for the miss at (55, 25), which
    // lies inside its rectangle from (50, 20) to (60, 30).
    t.e->setInteractive(true);
    struct Case {
        int x, y;
        WindowLayoutItem* hit;
        // The layouts around the hit item, innermost first and ending with the root; empty when
        // nothing is hit.
        std::vector<WindowLayout*> layouts;
        double px, py; // the point afterwards: in the hit item's parent's coordinates
    };
    // Entering a layout subtracts its position from the point. For (10, 30) the column at (7, 4)
    // leaves (3, 26), which falls in b's range of 18 to 38. A miss restores the point: (8, 5)
    // becomes (1, 1) in the column, below a's start at 3, and comes back as (8, 5).
    const Case cases[] = {
        {10, 30, t.b.get(), {t.column.get(), t.root.get()}, 3, 26},
        {8, 8, t.a.get(), {t.column.get(), t.root.get()}, 1, 4},
        {20, 4, t.c.get(), {t.root.get()}, 20, 4},
        // Inside the column, but on no item of it.
        {8, 5, nullptr, {}, 8, 5},
        // Left of the column: its children are never reached.
        {6, 30, nullptr, {}, 6, 30},
        // An invisible item is never hit, even where it would be.
        {55, 25, nullptr, {}, 55, 25},
        {100, 100, nullptr, {}, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        kt::RefPtr<ktUI::WindowHitContext> hit(new ktUI::WindowHitContext(nullptr, c.x, c.y));
        t.root->visit(*hit);
        EXPECT_EQ(hit->hitItem, c.hit);
        ASSERT_EQ(hit->hitPath.size(), int(c.layouts.size()));
        for (size_t i = 0; i < c.layouts.size(); ++i)
            EXPECT_EQ(hit->hitPath[int(i)], c.layouts[i]);
        EXPECT_EQ(hit->point.x, c.px);
        EXPECT_EQ(hit->point.y, c.py);
        // The window point keeps the original coordinates whatever happens to the other point on
        // the way down.
        EXPECT_EQ(hit->windowPoint.x, c.x);
        EXPECT_TRUE(hit->path.empty());
    }

    // An interactive layout is hit itself where no child of it is.
    t.column->setInteractive(true);
    kt::RefPtr<ktUI::WindowHitContext> hit(new ktUI::WindowHitContext(nullptr, 8, 5));
    t.root->visit(*hit);
    EXPECT_EQ(hit->hitItem, t.column.get());
    // The layout that was hit is itself the first entry of the list, so the list looks the same as
    // for a hit on one of its children.
    ASSERT_EQ(hit->hitPath.size(), 2);
    EXPECT_EQ(hit->hitPath[0], t.column.get());
    // And its child, where there is one, with the list describing the child.
    hit = new ktUI::WindowHitContext(nullptr, 10, 30);
    t.root->visit(*hit);
    EXPECT_EQ(hit->hitItem, t.b.get());
    ASSERT_EQ(hit->hitPath.size(), 2);
    EXPECT_EQ(hit->hitPath[0], t.column.get());
    EXPECT_EQ(hit->hitPath[1], t.root.get());
}

TEST(ktUIWindowLayout, ARepresentationWithAShapeDecidesTheHit) {
    struct Diagonal : ktUI::WindowLayoutItemRep {
        Diagonal() : ktUI::WindowLayoutItemRep("diagonal") {}
        bool hasHitShape() const override { return true; }
        bool hitTest(WindowLayoutItem*, int x, int y) override { return x >= y; }
    };
    kt::RefPtr<ktUI::RootWindowLayout> root(new ktUI::RootWindowLayout);
    root->setSize(100, 100);
    kt::RefPtr<WindowLayoutItem> item = sizedItem("shaped", 10, 10);
    // The item is at equal x and y, so comparing x with y gives the same answer whether the shape
    // is asked in the item's or in its parent's coordinates.
    item->setPosition(20, 20);
    item->setRep(new Diagonal);
    root->append(item.get());
    // All three points lie inside the item's rectangle, so the miss at (22, 25) can only come from
    // the shape. The first entry spells out the tuple type, which lets the others be plain braces.
    for (auto [x, y, hit] : {std::tuple{25, 22, true}, {22, 25, false}, {29, 29, true}}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        kt::RefPtr<ktUI::WindowHitContext> context(new ktUI::WindowHitContext(nullptr, x, y));
        root->visit(*context);
        EXPECT_EQ(context->hitItem, hit ? item.get() : nullptr);
    }
}

TEST(ktUIWindowLayout, CustomWalksReachInvisibleItemsInTreeOrder) {
    Tree t;
    kt::RefPtr<NameCollector> names(new NameCollector);
    // No update has run, so nothing has been placed by a layout: a custom walk depends on neither
    // position nor size, and it names a layout before its children.
    t.root->visit(*names);
    EXPECT_EQ(names->names, std::vector<std::string>({"window.layout.root", "column", "a", "b", "c",
                                                      "d", "e", "f", "g"}));
    // An invisible layout is entered by a custom walk with its children.
    t.column->setVisible(false);
    names->names.clear();
    t.root->visit(*names);
    EXPECT_EQ(names->names.size(), 9u);
}

TEST(ktUIWindowLayout, ChildrenAreHeldByReference) {
    kt::RefPtr<WindowLayout> layout(new WindowLayout("row", WindowLayout::Horizontal));
    kt::RefPtr<WindowLayoutItem> one(new WindowLayoutItem("one"));
    kt::RefPtr<WindowLayoutItem> two(new WindowLayoutItem("two"));
    layout->append(one.get());
    layout->prepend(two.get());
    layout->append(one.get());
    // One reference is the local pointer's and two are the layout's, since an item appended twice
    // is held twice.
    EXPECT_EQ(one->refCount(), 3);
    ASSERT_EQ(layout->childCount(), 3);
    EXPECT_EQ(layout->childAt(0), two.get());
    // Removing takes out both entries of the item and releases both references, so a second
    // removal finds nothing and returns false.
    EXPECT_TRUE(layout->remove(one.get()));
    EXPECT_EQ(layout->childCount(), 1);
    EXPECT_EQ(one->refCount(), 1);
    EXPECT_FALSE(layout->remove(one.get()));
    // Layouts start out not interactive and plain items interactive, which is why the hit tests
    // pass through a layout unless it is switched on.
    EXPECT_FALSE(layout->isInteractive());
    EXPECT_TRUE(one->isInteractive());
    layout.reset();
    EXPECT_EQ(two->refCount(), 1);
}
