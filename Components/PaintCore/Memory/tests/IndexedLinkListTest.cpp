/*
 * Tests a linked list whose links sit inside the nodes and which can also be addressed by index.
 * The list does not own its nodes: the tests keep them in unique_ptrs or on the stack. nodeAt
 * remembers the last inner node it found and walks from whichever of first, cached or last is
 * nearest; lastWalkLength and cachedIndex expose that choice. Insertions and unlinks have to keep
 * the cache right or drop it, which the last test checks against a plain vector.
 */
#include "Components/PaintCore/Memory/IndexedLinkList.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

struct Node : IndexedLink {
    int value = 0;
};

// The vector owns the nodes, and unique_ptr keeps their addresses fixed while it grows. The list
// is declared after it, so it is destroyed while the nodes still exist.
struct Fixture {
    explicit Fixture(int n) {
        for (int i = 0; i < n; ++i) {
            nodes.push_back(std::make_unique<Node>());
            nodes.back()->value = i;
            list.pushBack(nodes.back().get());
        }
    }
    std::vector<std::unique_ptr<Node>> nodes;
    IndexedLinkList<Node> list;
};

} // namespace

TEST(IndexedLinkList, EmptyListPointsAtItself) {
    IndexedLinkList<Node> list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    EXPECT_EQ(list.cachedIndex(), -1);
    Node n;
    EXPECT_EQ(list.pushBack(&n), 1);
    EXPECT_EQ(list.first(), &n);
    EXPECT_EQ(list.last(), &n);
    EXPECT_EQ(list.after(&n), nullptr);
    // Unlinking the sole node has to empty the list and also clear the links inside the node.
    list.unlink(&n);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(n.next, nullptr);
    EXPECT_EQ(n.prev, nullptr);
}

TEST(IndexedLinkList, WalkingIndexesInOrderTakesOneStepEach) {
    Fixture f(200);
    // Each index is one step from the cached one before it; 0 and 199 are the ends and need no
    // walk.
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.list.nodeAt(i)->value, i);
        EXPECT_LE(f.list.lastWalkLength(), 1);
    }
    for (int i = 198; i > 0; --i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.list.nodeAt(i)->value, i);
        EXPECT_LE(f.list.lastWalkLength(), 1);
    }
}

TEST(IndexedLinkList, LookupStartsFromTheNearestOfFirstCachedAndLast) {
    Fixture f(100);
    // Nothing cached: from the first node.
    EXPECT_EQ(f.list.nodeAt(30)->value, 30);
    EXPECT_EQ(f.list.lastWalkLength(), 30);
    EXPECT_EQ(f.list.cachedIndex(), 30);
    // Below the cache, nearer the front: from the first node.
    EXPECT_EQ(f.list.nodeAt(10)->value, 10);
    EXPECT_EQ(f.list.lastWalkLength(), 10);
    // Above the cache, nearer the back: from the last node.
    EXPECT_EQ(f.list.nodeAt(80)->value, 80);
    // 99 - 80 = 19 steps from the back, against 70 from the cached index 10.
    EXPECT_EQ(f.list.lastWalkLength(), 19);
    // Below the cache, nearer the cache: backwards from it.
    EXPECT_EQ(f.list.nodeAt(70)->value, 70);
    EXPECT_EQ(f.list.lastWalkLength(), 10);
    // The ends never touch the cache.
    EXPECT_EQ(f.list.nodeAt(0)->value, 0);
    EXPECT_EQ(f.list.nodeAt(99)->value, 99);
    EXPECT_EQ(f.list.cachedIndex(), 70);

    // After an unlink the next lookup starts over from the nearest end.
    f.list.unlink(f.nodes[50].get());
    EXPECT_EQ(f.list.cachedIndex(), -1);
    // With node 50 gone, index 90 holds the node with value 91. The last index is now 98, so the
    // walk is 98 - 90 = 8 steps.
    EXPECT_EQ(f.list.nodeAt(90)->value, 91);
    EXPECT_EQ(f.list.lastWalkLength(), 8);
}

TEST(IndexedLinkList, InsertBeforeTheCachedIndexKeepsTheCachedNode) {
    Fixture f(10);
    Node* fifth = f.list.nodeAt(5);
    Node extra;
    extra.value = -1;
    f.list.insertAt(2, &extra);
    EXPECT_EQ(f.list.count(), 11);
    // The lookup of index 2 moved the cache there; it now names the node
    // pushed to index 3.
    EXPECT_EQ(f.list.cachedIndex(), 3);
    EXPECT_EQ(f.list.nodeAt(2), &extra);
    EXPECT_EQ(f.list.nodeAt(6), fifth);

    Node tail;
    // An index past the end appends.
    f.list.insertAt(50, &tail);
    EXPECT_EQ(f.list.last(), &tail);
    // Both nodes are on the stack and die before the list does, so they have to be unlinked first.
    f.list.unlink(&tail);
    f.list.unlink(&extra);
}

TEST(IndexedLinkList, MatchesAVectorUnderRandomChanges) {
    // The fixed seed makes a failing step repeatable.
    std::mt19937 rng(7);
    // Unlinked nodes stay here until the end, so an address is never reused by a later node.
    std::vector<std::unique_ptr<Node>> storage;
    std::vector<Node*> model;
    IndexedLinkList<Node> list;
    for (int step = 0; step < 20000; ++step) {
        const int n = static_cast<int>(model.size());
        const unsigned op = rng() % 6;
        // Of six outcomes two insert, one unlinks and three look up. An empty list has to insert,
        // because the other branches take a remainder by n.
        if (op < 2 || n == 0) {
            storage.push_back(std::make_unique<Node>());
            Node* node = storage.back().get();
            node->value = step;
            // The index can reach n + 2, past the end; the model clamps it to n to match the
            // list's append.
            const int index = static_cast<int>(rng() % static_cast<unsigned>(n + 3));
            list.insertAt(index, node);
            model.insert(model.begin() + std::min(index, n), node);
        } else if (op == 2) {
            const auto k = rng() % static_cast<unsigned>(n);
            list.unlink(model[k]);
            model.erase(model.begin() + k);
        } else {
            const int index = static_cast<int>(rng() % static_cast<unsigned>(n));
            ASSERT_EQ(list.nodeAt(index), model[index]) << "step " << step;
        }
        ASSERT_EQ(list.count(), static_cast<std::int32_t>(model.size()));
    }
    int i = 0;
    // The final walk follows the links alone, so it checks them independently of nodeAt and its
    // cache.
    for (Node* node = list.first(); node; node = list.after(node))
        ASSERT_EQ(node, model[i++]);
    EXPECT_EQ(i, static_cast<int>(model.size()));
}
