/*
 * Counts deaths through a destructor that bumps a counter owned by the test, which shows when a
 * reference-counted object goes away.
 */
#include "Components/Base/Utility/ktReferenceCount.h"

#include <gtest/gtest.h>

namespace {
struct Counted : kt::ReferenceCount {
    explicit Counted(int* deaths) : deaths_(deaths) {}
    ~Counted() override { ++*deaths_; }
    int* deaths_;
};
} // namespace

TEST(ReferenceCount, DeletesAtTheLastUnref) {
    int deaths = 0;
    auto* object = new Counted(&deaths);
    EXPECT_EQ(object->refCount(), 0);
    object->ref();
    object->ref();
    object->unref();
    EXPECT_EQ(deaths, 0);
    object->unref();
    EXPECT_EQ(deaths, 1);
}

TEST(ReferenceCount, UnrefOfAnUnownedObjectOnlyGoesNegative) {
    int deaths = 0;
    Counted object(&deaths);
    // A fresh count of 0 drops to -1 and deletes nothing, which matters because this object lives
    // on the stack.
    object.unref();
    EXPECT_EQ(object.refCount(), -1);
    EXPECT_EQ(deaths, 0);
}

TEST(ReferenceCount, CopiesStartUnowned) {
    int deaths = 0;
    Counted a(&deaths);
    a.ref();
    // The copy takes the text of the object but not its count of 1.
    Counted b(a);
    EXPECT_EQ(b.refCount(), 0);
}
