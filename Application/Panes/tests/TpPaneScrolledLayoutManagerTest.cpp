#include "Application/Panes/TpPaneScrolledLayoutManager.h"

#include "Components/UI/ktUIWindowLayout.h"

#include <gtest/gtest.h>

using Rect = ktUI::Rectangle;

namespace {

/// A column layout of three 100 x 30 children at y 0, 30 and 60.
kt::RefPtr<ktUI::WindowLayout> column() {
    kt::RefPtr<ktUI::WindowLayout> layout(new ktUI::WindowLayout("column", 1));
    layout->setGeometry(Rect(0, 0, 100, 90));
    for (int i = 0; i < 3; ++i) {
        kt::RefPtr<ktUI::WindowLayoutItem> child(new ktUI::WindowLayoutItem("row"));
        child->setGeometry(Rect(0, 30 * i, 100, 30));
        layout->append(child.get());
    }
    return layout;
}

double childY(ktUI::WindowLayout* layout, int i) {
    return layout->childAt(i)->position().y;
}

} // namespace

// Scrolling moves the children opposite to the view; the same view moves
// nothing; a new content size records a whole view without moving.
TEST(TpPaneScrolledLayoutManager, ScrollingMovesTheChildrenByTheViewChange) {
    kt::RefPtr<ktUI::WindowLayout> layout = column();
    kt::RefPtr<TpPaneScrolledLayoutManager> manager(new TpPaneScrolledLayoutManager);
    manager->add(layout.get(), 100, 90, Rect(0, 0, 100, 90));
    EXPECT_TRUE(manager->contains(layout.get()));
    EXPECT_EQ(childY(layout.get(), 1), 30);
    EXPECT_FALSE(manager->scrollItem(layout.get(), Rect(0, 0, 100, 90)));
    EXPECT_EQ(childY(layout.get(), 1), 30);
    EXPECT_TRUE(manager->scrollItem(layout.get(), Rect(0, 30, 100, 90)));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(childY(layout.get(), i), 30 * i - 30);
    Rect view;
    ASSERT_TRUE(manager->itemRect(layout.get(), view));
    EXPECT_EQ(view, Rect(0, 30, 100, 90));

    EXPECT_TRUE(manager->setContentSize(layout.get(), 100, 300));
    ASSERT_TRUE(manager->itemRect(layout.get(), view));
    EXPECT_EQ(view, Rect(0, 0, 100, 300));
    EXPECT_EQ(childY(layout.get(), 0), -30);

    ktDynArrayOf<ktUI::WindowLayout*> all;
    manager->layouts(all);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0], layout.get());
    manager->remove(layout.get());
    EXPECT_FALSE(manager->contains(layout.get()));
}

// A layout that is not recorded makes every operation fail or do nothing.
TEST(TpPaneScrolledLayoutManager, AnUnrecordedLayoutIsLeftAlone) {
    kt::RefPtr<ktUI::WindowLayout> layout = column();
    TpPaneScrolledLayoutManager manager;
    Rect view(1, 2, 3, 4);
    EXPECT_FALSE(manager.itemRect(layout.get(), view));
    EXPECT_EQ(view, Rect(1, 2, 3, 4));
    EXPECT_FALSE(manager.scrollItem(layout.get(), Rect(0, 30, 100, 90)));
    EXPECT_FALSE(manager.resizeItem(layout.get(), Rect(0, 0, 100, 60)));
    EXPECT_FALSE(manager.setContentSize(layout.get(), 10, 10));
    manager.remove(layout.get());
    EXPECT_EQ(childY(layout.get(), 2), 60);
}

// Added with a view smaller than the content, the layout is resized to it
// at once; added with the whole content as view, nothing moves.
TEST(TpPaneScrolledLayoutManager, AddingWithAPartialViewResizesAtOnce) {
    kt::RefPtr<ktUI::WindowLayout> whole = column();
    kt::RefPtr<ktUI::WindowLayout> part = column();
    TpPaneScrolledLayoutManager manager;
    manager.add(whole.get(), 100, 90, Rect(0, 0, 100, 90));
    manager.add(part.get(), 100, 90, Rect(0, 0, 100, 60));
    EXPECT_EQ(whole->size().y, 90);
    EXPECT_EQ(part->size().y, 60);
    Rect view;
    ASSERT_TRUE(manager.itemRect(part.get(), view));
    EXPECT_EQ(view, Rect(0, 0, 100, 60));
}
