/*
 * Checks the doubly linked list both through its typed wrapper and through the raw functions
 * beneath it. The list is a ring closed by a sentinel inside the list object, so tests that relink
 * nodes also walk the ring both ways and compare the count. Sorting and random edits are checked
 * against a std::vector that gets the same operations. Node addresses are compared where nodes
 * must be reused.
 */
#include "Components/Base/Utility/ktDList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

/// A value ordered and compared by `key` only; `tag` tells equal keys apart.
struct Item {
    int key;
    std::string tag;
    bool operator==(const Item& other) const { return key == other.key; }
    bool operator<(const Item& other) const { return key < other.key; }
};

template <class T> std::vector<T> contents(ktDListOf<T>& list) {
    return std::vector<T>(list.begin(), list.end());
}

// Items compare equal by key alone, so the tags are what shows the order among equal keys.
std::vector<std::string> tags(ktDListOf<Item>& list) {
    std::vector<std::string> out;
    for (const Item& i : list)
        out.push_back(i.tag);
    return out;
}

/// Walks the list both ways and checks the links and the count.
template <class T> void expectConsistent(ktDListOf<T>& list) {
    const ktDList* raw = list.raw();
    int32_t forward = 0;
    const ktDListNode* n = raw->head.next;
    // The ring has no null end: a walk is over when it is back at the sentinel.
    for (; n != &raw->head; n = n->next) {
        ASSERT_EQ(n->next->prev, n);
        ++forward;
    }
    // The backward walk finds broken prev links, which reading the contents forwards would miss.
    int32_t backward = 0;
    for (n = raw->head.prev; n != &raw->head; n = n->prev)
        ++backward;
    EXPECT_EQ(forward, raw->count);
    EXPECT_EQ(backward, raw->count);
}

} // namespace

TEST(ktDList, EmptyListIsItsOwnSentinel) {
    ktDListOf<int> list;
    const ktDList* raw = list.raw();
    EXPECT_EQ(raw->head.next, &raw->head);
    EXPECT_EQ(raw->head.prev, &raw->head);
    EXPECT_EQ(list.begin(), list.end());
    list.pushBack(1);
    list.popBack();
    // Removing the last element must leave the sentinel linked to itself again.
    EXPECT_EQ(raw->head.next, &raw->head);
    EXPECT_EQ(raw->count, 0);
}

TEST(ktDList, PushInsertAndEraseKeepOrderAndCount) {
    ktDListOf<std::string> list;
    list.pushBack("b");
    list.pushFront("a");
    list.pushBack("d");
    // Insertion goes before the given position: --end() is "d", so "c" lands between "b" and "d".
    auto it = list.insert(--list.end(), "c");
    EXPECT_EQ(*it, "c");
    EXPECT_EQ(contents(list), (std::vector<std::string>{"a", "b", "c", "d"}));
    it = list.erase(list.begin());
    EXPECT_EQ(*it, "b");
    // The end of the range is exclusive: "b" and "c" go, and the answer is the element after them.
    it = list.erase(it, --list.end());
    EXPECT_EQ(*it, "d");
    list.popFront();
    EXPECT_TRUE(list.empty());
    expectConsistent(list);

    // A list of pointers holds the words themselves.
    ktDList pointers;
    // Describes a node to the raw functions: its full size, links plus one pointer, and the offset
    // of the value, right behind the links.
    static const ktDListType pointerType = {
        static_cast<int32_t>(sizeof(ktDListNode) + sizeof(void*)),
        static_cast<int32_t>(sizeof(ktDListNode)), nullptr, nullptr};
    dListInit(&pointers, &pointerType);
    int target = 0;
    ktDListNode* node = dListPushBackPointer(&pointers, &target);
    // dListValue answers the address of the slot in the node, hence the pointer to a pointer.
    EXPECT_EQ(*static_cast<int**>(dListValue(&pointers, node)), &target);
    // A list set up with dListInit is released by hand, unlike the wrapper's.
    dListDestroy(&pointers);
}

TEST(ktDList, SortIsStableAndMatchesStableSort) {
    ktDListOf<Item> one{{5, "only"}};
    one.sort();
    EXPECT_EQ(tags(one), (std::vector<std::string>{"only"}));

    ktDListOf<Item> equal{{1, "a"}, {1, "b"}, {1, "c"}, {1, "d"}};
    equal.sort();
    EXPECT_EQ(tags(equal), (std::vector<std::string>{"a", "b", "c", "d"}));

    // The fixed seed makes each run sort the same lists.
    std::mt19937 rng(9);
    for (int n : {2, 3, 17, 64, 1000}) {
        SCOPED_TRACE(n);
        std::vector<Item> model;
        ktDListOf<Item> list;
        for (int i = 0; i < n; ++i) {
            // With just 20 different keys the longer lists are full of equal ones, so an unstable
            // sort would show in the tags.
            Item item{static_cast<int>(rng() % 20), std::to_string(i)};
            model.push_back(item);
            list.pushBack(item);
        }
        std::stable_sort(model.begin(), model.end());
        list.sort();
        std::vector<std::string> expected;
        for (const Item& i : model)
            expected.push_back(i.tag);
        EXPECT_EQ(tags(list), expected);
        expectConsistent(list);
    }

    ktDListOf<int> descending{3, 1, 2};
    descending.sort(std::greater<int>());
    EXPECT_EQ(contents(descending), (std::vector<int>{3, 2, 1}));
}

TEST(ktDList, UniqueKeepsTheLastOfEachRun) {
    // Only neighbours are compared, so "a3" stays although key 1 came earlier. Of each run the
    // last element survives, where std::list::unique keeps the first.
    ktDListOf<Item> list{{1, "a1"}, {1, "a2"}, {2, "b"}, {1, "a3"},
                         {3, "c1"}, {3, "c2"}, {3, "c3"}};
    list.unique();
    EXPECT_EQ(tags(list), (std::vector<std::string>{"a2", "b", "a3", "c3"}));
    expectConsistent(list);
}

TEST(ktDList, RemoveIfErasesEveryMatch) {
    ktDListOf<int> list{1, 2, 3, 4, 5, 6, 8, 10, 11};
    // The matches 6, 8 and 10 are neighbours, so the walk must go on correctly from a node it has
    // just erased.
    list.removeIf([](int v) { return v % 2 == 0; });
    EXPECT_EQ(contents(list), (std::vector<int>{1, 3, 5, 11}));
    list.removeIf([](int) { return true; });
    EXPECT_TRUE(list.empty());
    expectConsistent(list);
}

TEST(ktDList, SpliceMovesNodesAndAdjustsBothCounts) {
    ktDListOf<int> a{1, 2, 3}, b{10, 20, 30, 40};
    // One node.
    dListSpliceOne(a.raw(), a.raw()->head.next, b.raw(), b.raw()->head.next->next);
    // The arguments are the target list, the node to insert before, the source list and the node
    // to move: 20 leaves b and lands ahead of 1.
    EXPECT_EQ(contents(a), (std::vector<int>{20, 1, 2, 3}));
    EXPECT_EQ(contents(b), (std::vector<int>{10, 30, 40}));
    // A range, counted by walking it.
    dListSpliceRange(a.raw(), &a.raw()->head, b.raw(), b.raw()->head.next->next, &b.raw()->head);
    // The sentinel as position means the end of a, and as range end it means the end of b, so 30
    // and 40 are appended.
    EXPECT_EQ(contents(a), (std::vector<int>{20, 1, 2, 3, 30, 40}));
    EXPECT_EQ(b.size(), 1);
    EXPECT_EQ(a.size(), 6);
    // Everything.
    a.splice(++a.begin(), b);
    EXPECT_EQ(contents(a), (std::vector<int>{20, 10, 1, 2, 3, 30, 40}));
    EXPECT_TRUE(b.empty());
    expectConsistent(a);
    expectConsistent(b);
    // Moving a node before itself or before its successor changes nothing.
    ktDListNode* first = a.raw()->head.next;
    // Unlinking the node and then linking it to itself would drop it from the ring; the front and
    // the count below show that it is still there.
    dListSpliceOne(a.raw(), first, a.raw(), first);
    dListSpliceOne(a.raw(), first->next, a.raw(), first);
    EXPECT_EQ(a.front(), 20);
    EXPECT_EQ(a.size(), 7);
}

TEST(ktDList, ReverseAndSwap) {
    ktDListOf<int> a{1, 2, 3}, b, c{9};
    a.reverse();
    EXPECT_EQ(contents(a), (std::vector<int>{3, 2, 1}));
    b.reverse();
    EXPECT_TRUE(b.empty());
    // The sentinels are part of the list objects, so after a swap the outer nodes must point to
    // the other sentinel, and the side that becomes empty must point to itself.
    a.swap(b);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(contents(b), (std::vector<int>{3, 2, 1}));
    expectConsistent(a);
    expectConsistent(b);
    b.swap(c);
    EXPECT_EQ(contents(b), (std::vector<int>{9}));
    EXPECT_EQ(contents(c), (std::vector<int>{3, 2, 1}));
    expectConsistent(b);
    expectConsistent(c);
}

TEST(ktDList, AssignReusesExistingNodes) {
    ktDListOf<std::string> target{"x", "y", "z"};
    // The addresses are noted before assigning, to tell reused nodes from newly made ones.
    std::vector<ktDListNode*> before;
    for (auto it = target.begin(); it != target.end(); ++it)
        before.push_back(it.node());

    ktDListOf<std::string> shorter{"1", "2"};
    target = shorter;
    EXPECT_EQ(contents(target), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(target.begin().node(), before[0]);
    // The shorter list fills the first two nodes; the third is no longer part of the list, so its
    // noted address is not used again.
    EXPECT_EQ((++target.begin()).node(), before[1]);

    ktDListOf<std::string> longer{"a", "b", "c", "d"};
    target = longer;
    EXPECT_EQ(contents(target), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(target.begin().node(), before[0]);
    const ktDListOf<std::string>& sameTarget = target;
    target = sameTarget; // self-assignment changes nothing
    EXPECT_EQ(target.size(), 4);
    expectConsistent(target);

    // From an array, stepping by a stride: every second int.
    const int numbers[] = {1, 100, 2, 200, 3, 300};
    ktDListOf<int> ints{7, 7, 7, 7, 7};
    // The stride of two ints reads the elements 0, 2 and 4 and then meets the end exactly. Five
    // old values shrink to three.
    dListAssignArray(ints.raw(), numbers, numbers + 6, 2 * sizeof(int));
    EXPECT_EQ(contents(ints), (std::vector<int>{1, 2, 3}));

    ktDListOf<int> copy(ints);
    EXPECT_EQ(contents(copy), contents(ints));
    // Inserts the values from the second node of ints up to its sentinel, 2 and 3, before the
    // first node of copy.
    dListInsertRange(copy.raw(), copy.raw()->head.next, ints.raw()->head.next->next,
                     &ints.raw()->head);
    EXPECT_EQ(contents(copy), (std::vector<int>{2, 3, 1, 2, 3}));
}

TEST(ktDList, RandomOperationsMatchStdVector) {
    std::mt19937 rng(5);
    ktDListOf<int> list;
    std::vector<int> model;
    for (int step = 0; step < 3000; ++step) {
        int v = static_cast<int>(rng() % 50);
        // The position runs from 0 to the size inclusive. The size itself stands for the end,
        // which suits an insertion but not an erasure, so case 3 checks for it.
        size_t at = model.empty() ? 0 : rng() % (model.size() + 1);
        auto position = list.begin();
        for (size_t i = 0; i < at; ++i)
            ++position;
        switch (rng() % 6) {
        case 0:
            list.pushBack(v);
            model.push_back(v);
            break;
        case 1:
            list.pushFront(v);
            model.insert(model.begin(), v);
            break;
        case 2:
            list.insert(position, v);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), v);
            break;
        case 3:
            if (at < model.size()) {
                list.erase(position);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 4:
            // Sorting on few steps leaves the list unsorted for long stretches, so the other
            // operations meet mixed orders.
            if (step % 50 == 0) {
                list.sort();
                std::stable_sort(model.begin(), model.end());
            }
            break;
        case 5:
            if (step % 40 == 0) {
                list.reverse();
                std::reverse(model.begin(), model.end());
            }
            break;
        }
        // Comparing after each step makes a failure name the operation that caused it.
        ASSERT_EQ(contents(list), model) << "step " << step;
    }
    expectConsistent(list);
}
