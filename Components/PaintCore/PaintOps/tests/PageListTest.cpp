/*
 * Checks the growing list of page lock pointers: order after insert and removal, capacity after
 * clearing, and the fatal index check.
 */
#include "Components/PaintCore/PaintOps/PageList.h"

#include <gtest/gtest.h>

TEST(PageList, StartsWithRoomForFourteenPointerEntriesAndGrows) {
    PageList list;
    EXPECT_EQ(list.capacity(), 14);
    PageLock locks[20];
    for (PageLock& l : locks)
        list.append(&l);
    EXPECT_EQ(list.size(), 20);
    EXPECT_GT(list.capacity(), 14);
    // Inserting moves the later entries up by one, so the old entry 3 is found at 4.
    list.insert(3, &locks[19]);
    EXPECT_EQ(list.get(3), &locks[19]);
    EXPECT_EQ(list.get(4), &locks[3]);
    list.removeAt(0);
    EXPECT_EQ(list.get(0), &locks[1]);
    EXPECT_EQ(list.get(list.size() - 1), &locks[19]);
    // Clearing must keep the storage, so the capacity is noted first.
    const int capacity = list.capacity();
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.gapPosition(), 0);
    EXPECT_EQ(list.capacity(), capacity);
}

TEST(PageListDeathTest, AnIndexOutsideTheListEndsTheProgram) {
    PageList list;
    PageLock one;
    list.append(&one);
    EXPECT_DEATH(list.get(1), "internal error: list index 1 out of range");
}
