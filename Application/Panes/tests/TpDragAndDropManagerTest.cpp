/*
 * Checks drag and drop over a pane built in memory: droppables are registered with lists of target
 * items, a drag is begun with a payload, and pointer positions are fed in to see which item is
 * found. DropScene supplies the pane and its items. The manager keeps the result of the last
 * updateDropTarget, and dropItem and dropFeedback read it back, so the update has to come first.
 * The first test also runs with the program's pack set, as it measures the feedback picture.
 */
#include "Application/Panes/TpDragAndDropManager.h"

#include "Application/Panes/TpDragAndDropInfo.h"
#include "Application/Panes/TpPane.h"

#include "Components/Platform/Resources/Resources.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"

#include <gtest/gtest.h>

using Rect = ktUI::Rectangle;

namespace {

// These classes hold no data, since only their dynamic type matters here. SpecialBrush is there as
// a subclass that an exact class match must turn down.
struct Brush : kt::ReferenceCount {};
struct SpecialBrush : Brush {};
struct Line : kt::ReferenceCount {};
struct Group : kt::ReferenceCount {};

// All three positions get the same point, so the result does not depend on which of them is read.
// No changed button with one held down makes the event a drag step.
ktUI::MouseEvent at(double x, double y) {
    return ktUI::MouseEvent({x, y}, {x, y}, {x, y}, 0, 1, 0, 0);
}

bool refuseAll(ktUI::WindowLayoutItem*) {
    return false;
}

/// A pane whose root holds two line items and one group item.
struct DropScene {
    // The three rectangles fill the 200 x 100 pane without gaps: the lines share the left half,
    // split at y = 50, and the group takes the right half.
    DropScene() {
        pane = new TpPane;
        pane->setGeometry(Rect(0, 0, 200, 100));
        lineA = add(Rect(0, 0, 100, 50));
        lineB = add(Rect(0, 50, 100, 50));
        group = add(Rect(100, 0, 100, 100));
    }
    ktUI::WindowLayoutItem* add(const Rect& r) {
        kt::RefPtr<ktUI::WindowLayoutItem> item(new ktUI::WindowLayoutItem("target"));
        item->setGeometry(r);
        pane->rootLayout()->append(item.get());
        // The local reference ends here, so the returned pointer stays valid through the layout's
        // hold on the item, and the scene must keep its pane.
        return item.get();
    }
    kt::RefPtr<TpPane> pane;
    ktUI::WindowLayoutItem* lineA;
    ktUI::WindowLayoutItem* lineB;
    ktUI::WindowLayoutItem* group;
};

} // namespace

// Drags start for objects of exactly a registered class; targets are found
// under the pointer in registration order, with the feedback picture of
// their kind.
TEST(TpDragAndDropManager, TargetsByExactClassAndPointerPosition) {
    platSetProgramFileName(KT_PROGRAM_FILE);
    DropScene scene;
    TpDragAndDropManager manager;
    ktDynArrayOf<ktUI::WindowLayoutItem*> lines, groups;
    lines.pushBack(scene.lineA);
    lines.pushBack(scene.lineB);
    groups.pushBack(scene.group);
    kt::RefPtr<Brush> prototype(new Brush);
    kt::RefPtr<Line> linePrototype(new Line);
    kt::RefPtr<Group> groupPrototype(new Group);
    // The hot spot's x is 3 here and 5 below, so the hotX check also tells which droppable gave
    // the feedback.
    manager.registerDroppable(prototype.get(), prototype.get(), linePrototype.get(), lines,
                              u"pane_close.png", 3, 4, nullptr);
    manager.registerDroppable(prototype.get(), prototype.get(), groupPrototype.get(), groups,
                              u"pane_close_over.png", 5, 6, nullptr);

    kt::RefPtr<SpecialBrush> special(new SpecialBrush);
    EXPECT_FALSE(manager.beginDrag(special.get()));
    EXPECT_FALSE(manager.isDragging());
    kt::RefPtr<Brush> dragged(new Brush);
    ASSERT_TRUE(manager.beginDrag(dragged.get()));
    EXPECT_EQ(manager.payload(), dragged.get());

    // (10, 70) lies below neither line's split but past y = 50, hence lineB; (250, 70) is beyond
    // the pane's width of 200.
    struct Case {
        double x, y;
        ktUI::WindowLayoutItem* item;
        int hotX;
    } cases[] = {{10, 10, scene.lineA, 3},
                 {10, 70, scene.lineB, 3},
                 {150, 70, scene.group, 5},
                 {250, 70, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        EXPECT_EQ(manager.updateDropTarget(scene.pane.get(), at(c.x, c.y)), c.item != nullptr);
        // The last case follows a hit on the group, so a null item there also shows that a miss
        // clears the earlier target.
        EXPECT_EQ(manager.dropItem(), c.item);
        ktUI::Image* image = nullptr;
        int hotX = 0, hotY = 0;
        EXPECT_EQ(manager.dropFeedback(image, hotX, hotY), c.item != nullptr);
        if (c.item) {
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->width(), 13);
            EXPECT_EQ(hotX, c.hotX);
        }
    }
    manager.endDrag();
    EXPECT_FALSE(manager.isDragging());
    EXPECT_EQ(manager.dropTarget(), nullptr);
    // The same point found lineA during the drag; without a drag nothing is found.
    EXPECT_FALSE(manager.updateDropTarget(scene.pane.get(), at(10, 10)));
    manager.endDrag();
    platSetProgramFileName(nullptr);
}

// An accept test that refuses the item under the pointer ends its
// droppable's search: a later item of it at the same place is not found,
// but the next droppable still is.
TEST(TpDragAndDropManager, ARefusalHidesLaterItemsOfTheSameDroppable) {
    DropScene scene;
    TpDragAndDropManager manager;
    ktDynArrayOf<ktUI::WindowLayoutItem*> refused, overlapping;
    refused.pushBack(scene.lineA);
    refused.pushBack(scene.group);
    overlapping.pushBack(scene.lineA);
    kt::RefPtr<Brush> prototype(new Brush);
    kt::RefPtr<Line> linePrototype(new Line);
    kt::RefPtr<Group> groupPrototype(new Group);
    manager.registerDroppable(prototype.get(), prototype.get(), linePrototype.get(), refused,
                              u"pane_close.png", 0, 0, &refuseAll);
    kt::RefPtr<Brush> dragged(new Brush);
    ASSERT_TRUE(manager.beginDrag(dragged.get()));
    EXPECT_FALSE(manager.updateDropTarget(scene.pane.get(), at(10, 10)));
    EXPECT_FALSE(manager.updateDropTarget(scene.pane.get(), at(150, 10)));

    // This droppable joins while the drag is running, and the next update already takes it into
    // account.
    manager.registerDroppable(prototype.get(), prototype.get(), groupPrototype.get(), overlapping,
                              u"pane_close.png", 0, 0, nullptr);
    EXPECT_TRUE(manager.updateDropTarget(scene.pane.get(), at(10, 10)));
    EXPECT_EQ(manager.dropItem(), scene.lineA);

    // New items replace those of the first droppable of a target kind.
    ktDynArrayOf<ktUI::WindowLayoutItem*> none;
    // The kind given is the second droppable's, so its list becomes empty. The first still lists
    // lineA but refuses it, which leaves no target.
    manager.setDroppableItems(prototype.get(), groupPrototype.get(), none);
    EXPECT_FALSE(manager.updateDropTarget(scene.pane.get(), at(10, 10)));
}
