/*
 * Checks how items are looked up in a tree of window layouts and how events are offered to such a
 * tree. A search fills a finder with the path from the root down to the item, and the rectangle,
 * the enclosing layouts and the offsets are then worked out from that path. The search must
 * therefore succeed before those questions make sense, and a failed one leaves the finder empty.
 * Forwarding walks the tree in the same depth-first order and stops at the first item that takes
 * the event.
 */
#include "Components/UI/ktUIItemFindContext.h"

#include "Components/UI/ktUIEventForwardContext.h"
#include "Components/UI/ktUIKeyEvent.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindowLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktUI::WindowLayout;
using ktUI::WindowLayoutItem;

namespace {

/// An item that records the events offered to it and takes the kinds it is
/// told to.
class Taker : public WindowLayoutItem {
public:
    // The log is borrowed and has to outlive the item. Several items share one, which makes the
    // order of offers across items visible.
    Taker(const char* name, std::vector<std::string>* log) : WindowLayoutItem(name), log_(log) {}
    bool onMouse(ktUI::MouseEvent&) override { return note("mouse"); }
    bool onWheel(ktUI::WheelEvent&) override { return note("wheel"); }
    bool onKey(ktUI::KeyEvent&) override { return note("key"); }
    bool onEnter() override { return note("enter"); }
    bool onLeave() override { return note("leave"); }
    std::string takes;

private:
    // Records the offer before answering, so refusals show up in the log too. takes is searched as
    // a substring: "mouse key" accepts both kinds, and an item whose takes is never set refuses
    // everything.
    bool note(const char* what) {
        log_->push_back(name().asChar() + std::string(" ") + what);
        return takes.find(what) != std::string::npos;
    }
    std::vector<std::string>* log_;
};

/// root at (100, 100)
/// +- panel at (10, 20): a vertical layout
/// |  +- hidden (invisible) "twin"
/// |  +- button at (3, 4), 8 x 6
/// +- twin (visible, a second item of that name)
/// +- unsized
struct FindTree {
    FindTree() {
        root = new ktUI::RootWindowLayout;
        // A place far from zero, so that adding it by mistake would show at once: the button would
        // land at 113 instead of 13.
        root->setPosition(100, 100);
        panel = new WindowLayout("panel", WindowLayout::Vertical);
        panel->setPosition(10, 20);
        hidden = new WindowLayoutItem("twin");
        hidden->setVisible(false);
        button = new WindowLayoutItem("button");
        button->setGeometry(ktUI::Rectangle(3, 4, 8, 6));
        twin = new WindowLayoutItem("twin");
        unsized = new WindowLayoutItem("unsized");
        // Has a place but no size, which is the reason it yields no rectangle.
        unsized->setPosition(1, 1);
        // The order of these calls is the tree order the searches rely on: the invisible twin
        // inside the panel comes before the visible one under the root.
        panel->append(hidden.get());
        panel->append(button.get());
        root->append(panel.get());
        root->append(twin.get());
        root->append(unsized.get());
    }
    kt::RefPtr<ktUI::RootWindowLayout> root;
    kt::RefPtr<WindowLayout> panel;
    kt::RefPtr<WindowLayoutItem> hidden, button, twin, unsized;
};

} // namespace

TEST(ktUIItemFindContext, FindsByIdentityAndByNameInTreeOrder) {
    FindTree t;
    ktUI::ItemFinder finder;
    EXPECT_EQ(ktUI::foundItem(finder), nullptr);
    ASSERT_TRUE(ktUI::findItem(finder, t.root.get(), t.button.get()));
    EXPECT_EQ(ktUI::foundItem(finder), t.button.get());
    EXPECT_EQ(finder->id, ktString::CString("com.trel.klv.ItemFinder"));
    // The path holds the root, the panel and the button. Both ends are included, and the found
    // item is the last entry.
    ASSERT_EQ(finder->foundPath.size(), 3);
    EXPECT_EQ(finder->foundPath[0], t.root.get());
    EXPECT_EQ(finder->foundPath[1], t.panel.get());

    // The first item of a name, invisible or not.
    EXPECT_EQ(ktUI::findItemByName(finder, t.root.get(), "twin"), t.hidden.get());
    // The search starts with the root itself, which carries this name without being given one
    // here.
    EXPECT_EQ(ktUI::findItemByName(finder, t.root.get(), "window.layout.root"), t.root.get());
    // A failed search empties the holder.
    EXPECT_EQ(ktUI::findItemByName(finder, t.root.get(), "Twin"), nullptr);
    EXPECT_FALSE(finder);
    // Never appended to the tree, so the search by identity has to fail.
    kt::RefPtr<WindowLayoutItem> stranger(new WindowLayoutItem("stranger"));
    EXPECT_FALSE(ktUI::findItem(finder, t.root.get(), stranger.get()));
    EXPECT_EQ(ktUI::foundItem(finder), nullptr);
}

TEST(ktUIItemFindContext, FoundRectanglesAreInTheRootsCoordinates) {
    FindTree t;
    ktUI::ItemFinder finder;
    struct Case {
        WindowLayoutItem* item;
        bool hasRect;
        ktUI::Rectangle rect;
        int layouts;
    };
    const Case cases[] = {
        // The root's own place does not count; the item's and its layout's do.
        {t.button.get(), true, {13, 24, 8, 6}, 2},
        {t.root.get(), false, {}, 1},
        {t.unsized.get(), false, {}, 1},
        {t.panel.get(), false, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->name().asChar());
        ASSERT_TRUE(ktUI::findItem(finder, t.root.get(), c.item));
        // Marker values that must survive a failed call, since the rectangle is written on success
        // and left alone otherwise.
        ktUI::Rectangle rect(-1, -1, -1, -1);
        EXPECT_EQ(ktUI::foundItemRect(finder, rect), c.hasRect);
        EXPECT_EQ(rect, c.hasRect ? c.rect : ktUI::Rectangle(-1, -1, -1, -1));
        ktDynArrayOf<WindowLayout*> layouts;
        // The null entry put in first shows that the call appends and does not clear: for the
        // button the list grows from 1 to 3 while the answer is 2. A found item that is a layout
        // counts itself, so the root gives 1 and the panel 2. The root comes last.
        layouts.pushBack(nullptr);
        EXPECT_EQ(ktUI::foundItemLayouts(finder, layouts), c.layouts);
        EXPECT_EQ(layouts.size(), c.layouts + 1);
        EXPECT_EQ(layouts.back(), t.root.get());
    }
    // The panel had no rectangle in the table for want of a size; with 40 x 40 it gets one at its
    // place in the root.
    t.panel->setSize(40, 40);
    ASSERT_TRUE(ktUI::findItem(finder, t.root.get(), t.panel.get()));
    ktUI::Rectangle rect;
    EXPECT_TRUE(ktUI::foundItemRect(finder, rect));
    EXPECT_EQ(rect, ktUI::Rectangle(10, 20, 40, 40));
}

TEST(ktUIItemFindContext, PathOffsetsFromEachKindOfEntry) {
    FindTree t;
    ktUI::ItemFinder finder;
    ASSERT_TRUE(ktUI::findItem(finder, t.root.get(), t.button.get()));
    // Refers into the finder, so no new search may run on it while the path is in use.
    const ktUI::VisitPath& path = finder->foundPath;
    struct Call {
        const char* from;
        // A plain function pointer, which accepts lambdas that capture nothing. The tree is passed
        // as an argument for that reason.
        bool (*run)(const ktUI::VisitPath&, const FindTree&, ktLinear::Point2d&);
        bool found;
        double x, y;
    };
    // An offset sums the places of the entries after the starting one and leaves out the start's
    // own place. From the root that is (10, 20) + (3, 4) = (13, 24); from the panel it is (3, 4).
    // It fails when the start is not on the path, as with twin, or when nothing follows it, as
    // with index 2 in a path of 3.
    const Call calls[] = {
        {"root",
         [](const ktUI::VisitPath& p, const FindTree&, ktLinear::Point2d& o) {
             return ktUI::pathOffsetFromRoot(p, o);
         },
         true, 13, 24},
        {"last",
         [](const ktUI::VisitPath& p, const FindTree&, ktLinear::Point2d& o) {
             return ktUI::pathOffsetOfLastItem(p, o);
         },
         true, 3, 4},
        {"innermost layout",
         [](const ktUI::VisitPath& p, const FindTree&, ktLinear::Point2d& o) {
             return ktUI::pathOffsetFromInnermostLayout(p, o);
         },
         true, 3, 4},
        {"ancestor",
         [](const ktUI::VisitPath& p, const FindTree& tree, ktLinear::Point2d& o) {
             return ktUI::pathOffsetFromItem(p, tree.panel.get(), o);
         },
         true, 3, 4},
        {"name",
         [](const ktUI::VisitPath& p, const FindTree&, ktLinear::Point2d& o) {
             return ktUI::pathOffsetFromName(p, "window.layout.root", o);
         },
         true, 13, 24},
        {"no such ancestor",
         [](const ktUI::VisitPath& p, const FindTree& tree, ktLinear::Point2d& o) {
             return ktUI::pathOffsetFromItem(p, tree.twin.get(), o);
         },
         false, -1, -1},
        {"the last entry",
         [](const ktUI::VisitPath& p, const FindTree&, ktLinear::Point2d& o) {
             return ktUI::pathOffset(p, 2, o);
         },
         false, -1, -1},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.from);
        // Stays (-1, -1) when a call fails, which the failing rows expect.
        ktLinear::Point2d offset{-1, -1};
        EXPECT_EQ(c.run(path, t, offset), c.found);
        EXPECT_EQ(offset.x, c.x);
        EXPECT_EQ(offset.y, c.y);
    }
}

TEST(ktUIEventForwardContext, TheFirstItemInTreeOrderThatTakesTheEventGetsIt) {
    // Declared before the items that write to it, so it is destroyed after them.
    std::vector<std::string> log;
    kt::RefPtr<WindowLayout> root(new WindowLayout("root", WindowLayout::Horizontal));
    kt::RefPtr<WindowLayout> inner(new WindowLayout("inner", WindowLayout::Vertical));
    kt::RefPtr<Taker> a(new Taker("a", &log)), b(new Taker("b", &log)), c(new Taker("c", &log));
    root->append(inner.get());
    inner->append(a.get());
    inner->append(b.get());
    root->append(c.get());
    b->setVisible(false); // forwarding reaches invisible items too
    b->takes = "mouse key";
    c->takes = "mouse wheel enter";

    ktUI::MouseEvent m({0, 0}, {0, 0}, {0, 0}, 1, 1, 0, 0);
    // a refuses and b takes the event, so c is never asked although it would take a mouse event as
    // well.
    EXPECT_EQ(ktUI::forwardMouse(root.get(), m), b.get());
    EXPECT_EQ(log, std::vector<std::string>({"a mouse", "b mouse"}));

    ktUI::WheelEvent w(15, true, {0, 0}, {0, 0}, {0, 0}, 0, 0);
    ktUI::KeyEvent k(true, ktString::IString(u"x"), 'X', 0, 0, 0);
    // Each check compares the whole log, so it has to start empty for each kind of event.
    log.clear();
    // b takes mouse and key but no wheel, so the offer leaves the inner layout and goes on to c.
    EXPECT_EQ(ktUI::forwardWheel(root.get(), w), c.get());
    EXPECT_EQ(log, std::vector<std::string>({"a wheel", "b wheel", "c wheel"}));
    log.clear();
    EXPECT_EQ(ktUI::forwardKey(root.get(), k), b.get());
    log.clear();
    EXPECT_EQ(ktUI::forwardEnter(root.get()), c.get());
    log.clear();
    // Nobody takes a leave.
    EXPECT_EQ(ktUI::forwardLeave(root.get()), nullptr);
    EXPECT_EQ(log, std::vector<std::string>({"a leave", "b leave", "c leave"}));
    // An empty tree is allowed and simply has no taker.
    EXPECT_EQ(ktUI::forwardLeave(nullptr), nullptr);
}
