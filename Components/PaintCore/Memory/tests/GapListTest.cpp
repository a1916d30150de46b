/*
 * Checks a list that keeps its unused room as a gap at the place of the last change. The tests
 * insert, remove and read through indexes and cursors, and compare contents, count, capacity and
 * gap position with fixed values or with a std::vector given the same operations. They also settle
 * what happens with bad indexes: inserting and removing ignore them, while reading ends the
 * process.
 */
#include "Components/PaintCore/Memory/GapList.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

template <typename T> std::vector<T> contents(GapList<T>& list) {
    std::vector<T> out;
    for (auto c = list.cursor(); c.valid(); c.advance())
        out.push_back(c.current());
    return out;
}

// A 32-byte element, so that moving the gap and growing are also tested with elements larger than
// one machine word.
struct Wide {
    std::int64_t a, b, c, d;
    bool operator==(const Wide&) const = default;
};

} // namespace

TEST(GapList, CapacityFollowsTheByteSizeTable) {
    struct Case {
        std::int64_t n, size;
        std::uint32_t capacity;
    };
    // The smaller rows fit storage of a power of two less 16 bytes: 48, 112, 240 and so on. The
    // elements must need strictly fewer bytes than that. 12 elements of 4 bytes need exactly 48,
    // so the next step applies and 112 / 4 = 28. From 16777212 elements of 4 bytes on, the
    // capacity is just the requested count.
    const Case cases[] = {
        {0, 4, 12},
        {1, 4, 12},
        {12, 4, 28},
        {13, 4, 28},
        {28, 4, 60},
        {1, 32, 1},
        {2, 32, 3},
        {3, 32, 3},
        {4, 32, 7},
        {16777211, 4, 16777212},
        {16777212, 4, 16777212},
        {20000000, 4, 20000000},
        {1, 8, 6},
        {2, 24, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " x " << c.size);
        EXPECT_EQ(listCapacityFor(c.n, c.size), c.capacity);
    }
}

TEST(GapList, ConstructionReservesTheTableCapacity) {
    // Zero and negative requests reserve nothing, although the table itself gives 12 for zero
    // elements of 4 bytes.
    GapList<std::int32_t> none(0);
    EXPECT_EQ(none.capacity(), 0);
    GapList<std::int32_t> negative(-3);
    EXPECT_EQ(negative.capacity(), 0);
    GapList<std::int32_t> some(13);
    EXPECT_EQ(some.capacity(), 28);
    EXPECT_EQ(some.count(), 0);
    EXPECT_EQ(some.gapStart(), 0);
}

TEST(GapList, InsertingAtTheFrontLeavesTheGapAfterIt) {
    GapList<std::int32_t> list;
    for (int v : {1, 2, 3})
        list.insertAt(list.count(), v);
    // The gap moves to index 0 and the new element takes its first slot, so the gap then starts at
    // 1. The later insert at index 4 moves it to the end and leaves it at 5.
    list.insertAt(0, 0);
    EXPECT_EQ(contents(list), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(list.gapStart(), 1);
    list.insertAt(4, 4);
    EXPECT_EQ(contents(list), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.gapStart(), 5);
}

TEST(GapList, InsertOutsideTheListGrowsAFullListButInsertsNothing) {
    GapList<std::int32_t> list;
    for (int i = 0; i < 3; ++i)
        list.insertAt(i, i);
    list.insertAt(5, 99);
    list.insertAt(-1, 99);
    EXPECT_EQ(contents(list), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(list.capacity(), 12);

    for (int i = 3; i < 12; ++i)
        list.insertAt(i, i);
    EXPECT_EQ(list.capacity(), 12);
    // Room is made before the index is checked. The list is full at 12, so this rejected insert
    // still raises the capacity to 28 while the count stays the same.
    list.insertAt(14, 99);
    EXPECT_EQ(list.capacity(), 28);
    EXPECT_EQ(list.count(), 12);

    list.removeAt(12);
    list.removeAt(-1);
    EXPECT_EQ(list.count(), 12);
}

TEST(GapList, MatchesAVectorUnderRandomInsertsAndRemovals) {
    // The fixed seed makes each run repeat the same operations, so a failing step can be
    // reproduced.
    std::mt19937 rng(2024);
    GapList<std::int32_t> list;
    GapList<Wide> wide(2);
    std::vector<std::int32_t> model;
    for (int step = 0; step < 20000; ++step) {
        const int n = static_cast<int>(model.size());
        // Picks an index from -2 to n + 2, so positions just outside both ends are tried too.
        // Adding 5 also keeps the divisor above zero for an empty list.
        const int index = static_cast<int>(rng() % static_cast<unsigned>(n + 5)) - 2;
        // Three in five steps insert, so the list grows over time and passes through several
        // capacities.
        if (rng() % 5 < 3) {
            const auto v = static_cast<std::int32_t>(rng());
            list.insertAt(index, v);
            wide.insertAt(index, Wide{v, -v, v, 1});
            // The model needs its own range check, because a vector does not ignore bad positions.
            // Index n is valid for inserting, where it appends, but not for removing.
            if (index >= 0 && index <= n)
                model.insert(model.begin() + index, v);
        } else {
            list.removeAt(index);
            wide.removeAt(index);
            if (index >= 0 && index < n)
                model.erase(model.begin() + index);
        }
        ASSERT_EQ(list.count(), static_cast<std::int32_t>(model.size()));
        // Comparing whole lists costs time in proportion to their length, so it is done only every
        // 97th step; the count is checked each time.
        if (step % 97 == 0) {
            ASSERT_EQ(contents(list), model) << "step " << step;
            for (int i = 0; i < list.count(); ++i)
                ASSERT_EQ(wide.at(i), (Wide{model[i], -model[i], model[i], 1}));
        }
    }
    EXPECT_EQ(contents(list), model);
}

TEST(GapList, CursorReadsTheCountAfterEachStep) {
    GapList<std::int32_t> list;
    for (int i = 0; i < 6; ++i)
        list.insertAt(i, i);
    std::vector<std::int32_t> seen;
    for (auto c = list.cursor(2); c.valid(); c.advance()) {
        seen.push_back(c.current());
        // Removes the last element, 5, while the cursor stands on 3. The count falls to 5, so the
        // cursor still visits index 4 and then stops; with a count saved at the start it would go
        // on to index 5.
        if (c.current() == 3)
            list.removeAt(list.count() - 1);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{2, 3, 4}));
}

TEST(GapListDeathTest, IndexOutOfRangeEndsTheProcess) {
    GapList<std::int32_t> list;
    for (int i = 0; i < 3; ++i)
        list.insertAt(i, i);
    // Index 3 equals the count and is the first one out of range. The call runs in a child
    // process, so ending that process does not stop the test run.
    EXPECT_DEATH(list.at(3), "internal error: list index 3 out of range\n");
    EXPECT_DEATH(list.at(-1), "internal error: list index -1 out of range\n");
}
