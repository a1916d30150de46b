/*
 * Tests a red-black tree map whose core works on raw nodes and a type table, both through the
 * typed wrappers ktTreeMapOf and ktTreeSetOf and through the treeMap functions on raw(). The nodes
 * hang below a header inside the map, which serves as the end position and links to the smallest
 * and the largest node. TreeCheck walks the whole tree to verify its structure, while the random
 * tests run the same operations on a std::map or std::multimap and compare. The last test supplies
 * a type table of its own.
 */
#include "Components/Base/Utility/ktTreeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using IntMap = ktTreeMapOf<int, std::string>;
using IntOps = ktTreeMapTypeOf<int, std::string>;

// Reads the key straight from the node's memory at the offset used by the typed wrapper, so it
// needs no map.
int keyOf(const ktTreeMapNode* node) {
    return *reinterpret_cast<const int*>(reinterpret_cast<const char*>(node) + IntOps::keyOffset);
}

/// Checks the red-black rules and the header links of a map; answers the
/// black height of the tree and the height in *height.
struct TreeCheck {
    const ktTreeMap* map;
    // This and nodes add up during the walk and are not reset, so a TreeCheck is good for one
    // run().
    int maxDepth = 0;
    int32_t nodes = 0;

    // Returns 1 for an empty subtree, otherwise the height of the left side plus 1 if the node is
    // black; a lone black root gives 1 + 1 = 2. Each parent link is compared with the node the
    // walk came from.
    int blackHeight(const ktTreeMapNode* node, const ktTreeMapNode* parent, int depth) {
        if (!node)
            return 1;
        ++nodes;
        maxDepth = std::max(maxDepth, depth);
        EXPECT_EQ(node->parent, parent);
        EXPECT_TRUE(node->colour == ktTreeMapRed || node->colour == ktTreeMapBlack);
        if (node->colour == ktTreeMapRed) {
            EXPECT_FALSE(node->left && node->left->colour == ktTreeMapRed) << "red child of red";
            EXPECT_FALSE(node->right && node->right->colour == ktTreeMapRed) << "red child of red";
        }
        int left = blackHeight(node->left, node, depth + 1);
        int right = blackHeight(node->right, node, depth + 1);
        EXPECT_EQ(left, right) << "unequal black heights";
        return left + (node->colour == ktTreeMapBlack ? 1 : 0);
    }

    /// Answers the black height.
    int run() {
        const ktTreeMapNode* header = &map->header;
        // The header is red and a root must be black, so colour can tell the two apart.
        EXPECT_EQ(header->colour, ktTreeMapRed);
        const ktTreeMapNode* root = treeMapRoot(map);
        if (!root) {
            EXPECT_EQ(map->count, 0);
            // Without nodes the header is its own first and last node.
            EXPECT_EQ(header->left, header);
            EXPECT_EQ(header->right, header);
            return 0;
        }
        EXPECT_EQ(root->colour, ktTreeMapBlack);
        // The root's parent is the header, not null, and the root itself counts as depth 1.
        int black = blackHeight(root, header, 1);
        EXPECT_EQ(nodes, map->count);
        EXPECT_EQ(header->left, treeMapMinimum(root));
        EXPECT_EQ(header->right, treeMapMaximum(root));
        // The height of a red-black tree is at most twice its black height.
        EXPECT_LE(maxDepth, 2 * black);
        return black;
    }
};

void expectValid(const ktTreeMap* map) {
    TreeCheck{map}.run();
}

std::vector<int> keys(const IntMap& map) {
    std::vector<int> out;
    for (auto it = map.begin(); it != map.end(); ++it)
        out.push_back(it.key());
    return out;
}

template <class M> std::vector<int> modelKeys(const M& model) {
    std::vector<int> out;
    for (const auto& entry : model)
        out.push_back(entry.first);
    return out;
}

} // namespace

TEST(ktTreeMap, EmptyMapIsAllHeader) {
    IntMap map;
    ktTreeMap* raw = map.raw();
    ktTreeMapNode* header = treeMapEnd(raw);
    EXPECT_EQ(treeMapBegin(raw), header);
    EXPECT_EQ(raw->header.right, header);
    EXPECT_EQ(treeMapRoot(raw), nullptr);
    EXPECT_EQ(map.begin(), map.end());
    int key = 4;
    // A failed search answers the header, the same node as treeMapEnd().
    EXPECT_EQ(treeMapFind(raw, &key), header);
    EXPECT_EQ(treeMapPrev(header), header);
    EXPECT_EQ(treeMapCount(raw, &key), 0);
    EXPECT_EQ(treeMapEraseKey(raw, &key), 0);

    map[3] = "c";
    map[9] = "i";
    map[5] = "e";
    // Stepping back from the header reaches the largest key, which is how backwards iteration
    // starts.
    EXPECT_EQ(keyOf(treeMapPrev(header)), 9);
    EXPECT_EQ(treeMapNext(raw->header.right), header);
}

TEST(ktTreeMap, UniqueAndMultiInsertion) {
    IntMap map;
    auto [first, inserted] = map.insert(7, "seven");
    EXPECT_TRUE(inserted);
    auto [again, insertedAgain] = map.insert(7, "other");
    EXPECT_FALSE(insertedAgain);
    // A refused insertion answers the node that is already there and leaves its value alone.
    EXPECT_EQ(again, first);
    EXPECT_EQ(first.value(), "seven");

    int key = 7;
    std::string second = "second";
    ktTreeMapNode* multi = treeMapInsertMulti(map.raw(), &key, &second);
    EXPECT_EQ(map.count(7), 2);
    // The equal key goes behind the existing one.
    EXPECT_EQ(treeMapNext(first.node()), multi);
    // Among equal keys find() answers the first, so the older value.
    EXPECT_EQ(map.find(7).value(), "seven");
    auto range = treeMapEqualRange(map.raw(), &key);
    EXPECT_EQ(treeMapDistance(range.first, range.second), 2);
    EXPECT_EQ(map.erase(7), 2);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.erase(7), 0);
}

TEST(ktTreeMap, FindOrInsertBuildsTheDefaultOnce) {
    ktTreeMapOf<std::string, int> counts;
    // Each new word starts from a default of 0, so b stands at 3 after its three turns.
    for (const char* word : {"b", "a", "b", "c", "b"})
        ++counts[word];
    EXPECT_EQ(counts.size(), 3);
    EXPECT_EQ(counts["b"], 3);
    EXPECT_EQ(counts["a"], 1);
    EXPECT_EQ(counts.size(), 3);
    std::string missing = "z";
    // A search that finds nothing adds the key with the default value, so the size goes from 3 to
    // 4.
    EXPECT_EQ(*static_cast<int*>(treeMapFindOrInsert(counts.raw(), &missing)), 0);
    EXPECT_EQ(counts.size(), 4);
    std::string k = "zz";
    // No value is passed here, yet the node must hold the default 0 and not raw memory.
    ktTreeMapNode* node = treeMapInsertKey(counts.raw(), &k);
    EXPECT_EQ(*static_cast<int*>(treeMapNodeValue(counts.raw(), node)), 0);
}

// Ascending keys would turn a tree without rebalancing into a list of depth 1000.
TEST(ktTreeMap, AscendingInsertionStaysBalanced) {
    IntMap map;
    for (int i = 1; i <= 1000; ++i)
        map[i] = std::to_string(i);
    TreeCheck check{map.raw()};
    int black = check.run();
    // Nine levels hold at most 511 nodes, so 1000 nodes need a depth of 10 or more. As the depth
    // is at most twice the black height, that height is at least 5.
    EXPECT_GE(black, 5);
    EXPECT_LE(check.maxDepth, 2 * black);
    std::vector<int> expected;
    for (int i = 1; i <= 1000; ++i)
        expected.push_back(i);
    EXPECT_EQ(keys(map), expected);
    // Nodes come from the pool 10 at a time.
    EXPECT_EQ(map.raw()->pool.perBlock, 10);
    // 100 blocks of 10 hold the 1000 nodes exactly.
    EXPECT_EQ(nodePoolCarved(&map.raw()->pool), 1000);
    map.erase(500);
    // The erased node goes back to the pool, which counts it as free.
    EXPECT_EQ(map.raw()->pool.freeCount, 1);
}

TEST(ktTreeMap, RandomSequenceMatchesStdMapAndKeepsInvariants) {
    // The fixed seed makes the sequence repeatable, so a failing step number means the same
    // operation on the next run.
    std::mt19937 rng(2024);
    IntMap map;
    std::map<int, std::string> model;
    for (int step = 0; step < 5000; ++step) {
        // With 400 possible keys and 5000 steps, keys come up again and again, so refused
        // insertions and successful erasures both get exercised.
        int key = static_cast<int>(rng() % 400);
        std::string value = std::to_string(step);
        switch (rng() % 6) {
        case 0:
        case 1: {
            bool inserted = model.emplace(key, value).second;
            ASSERT_EQ(map.insert(key, value).second, inserted);
            break;
        }
        case 2: {
            // Hinted insertion with a random hint, good or bad.
            auto hint = map.begin();
            // The modulus is size + 1, so the hint may be any node or the end: with 3 entries n is
            // 0 to 3, and 3 steps reach end().
            for (int n = static_cast<int>(rng() % (map.size() + 1)); n > 0; --n)
                ++hint;
            ktTreeMapNode* node = treeMapInsertHint(map.raw(), hint.node(), &key, &value);
            // emplace() keeps an existing value, so for a key already present the node must hold
            // the old value and not the one from this step.
            model.emplace(key, value);
            ASSERT_EQ(keyOf(node), key);
            ASSERT_EQ(*static_cast<std::string*>(treeMapNodeValue(map.raw(), node)), model.at(key));
            break;
        }
        case 3:
            ASSERT_EQ(map.erase(key), static_cast<int32_t>(model.erase(key)));
            break;
        case 4: {
            auto it = map.find(key);
            auto m = model.find(key);
            ASSERT_EQ(it == map.end(), m == model.end());
            if (m != model.end()) {
                ASSERT_EQ(it.value(), m->second);
            }
            // The bounds are compared by whether they exist; the order of the keys is checked in
            // the full comparison below.
            ASSERT_EQ(map.lowerBound(key) == map.end(), model.lower_bound(key) == model.end());
            ASSERT_EQ(map.upperBound(key) == map.end(), model.upper_bound(key) == model.end());
            break;
        }
        case 5:
            // The empty test comes first because the modulus by map.size() below would otherwise
            // divide by zero. About one in four of these turns erases by iterator.
            if (!map.empty() && rng() % 4 == 0) {
                auto it = map.begin();
                for (int n = static_cast<int>(rng() % map.size()); n > 0; --n)
                    ++it;
                // The model goes first, because map.erase(it) gives up the node that it.key()
                // reads.
                model.erase(it.key());
                map.erase(it);
            }
            break;
        }
        ASSERT_EQ(map.size(), static_cast<int32_t>(model.size()));
        // The full walk grows with the map, so it runs on every 25th step and also whenever the
        // map has fewer than 8 entries, where the root and the header links change most easily.
        if (step % 25 == 0 || map.size() < 8) {
            ASSERT_EQ(keys(map), modelKeys(model)) << "step " << step;
            expectValid(map.raw());
            // TreeCheck reports with EXPECT, which carries on after a failure; this stops the test
            // at the step that broke the tree.
            ASSERT_FALSE(::testing::Test::HasFailure()) << "step " << step;
        }
    }
    // Backwards iteration from the header.
    std::vector<int> backwards;
    // The iterator steps back before it is read, since end() has no key.
    for (auto it = map.end(); it != map.begin();) {
        --it;
        backwards.push_back(it.key());
    }
    std::vector<int> forwards = keys(map);
    std::reverse(forwards.begin(), forwards.end());
    EXPECT_EQ(backwards, forwards);
}

TEST(ktTreeMap, MultiInsertionMatchesStdMultimap) {
    std::mt19937 rng(31);
    IntMap map;
    std::multimap<int, std::string> model;
    for (int step = 0; step < 2000; ++step) {
        // With 50 keys and about two insertions to one erasure, equal keys pile up and one erase()
        // can remove several nodes.
        int key = static_cast<int>(rng() % 50);
        if (rng() % 3 != 0) {
            std::string value = std::to_string(step);
            treeMapInsertMulti(map.raw(), &key, &value);
            model.emplace(key, value);
        } else {
            ASSERT_EQ(map.erase(key), static_cast<int32_t>(model.erase(key)));
        }
    }
    expectValid(map.raw());
    // Equal keys keep their insertion order, as in std::multimap.
    std::vector<std::string> mine, theirs;
    for (auto it = map.begin(); it != map.end(); ++it)
        mine.push_back(it.value());
    for (const auto& [k, v] : model)
        theirs.push_back(v);
    EXPECT_EQ(mine, theirs);
}

TEST(ktTreeMap, EraseRangeAssignAndSwap) {
    IntMap map;
    for (int i = 0; i < 30; ++i)
        map[i] = std::to_string(i);
    // The end is exclusive: keys 10 to 19 go, 20 stays, and 30 entries become 20.
    treeMapEraseRange(map.raw(), map.find(10).node(), map.find(20).node());
    EXPECT_EQ(map.size(), 20);
    EXPECT_FALSE(map.contains(15));
    expectValid(map.raw());

    IntMap copy(map);
    EXPECT_EQ(keys(copy), keys(map));
    copy[100] = "x";
    const IntMap& sameCopy = copy;
    copy = sameCopy; // self-assignment keeps everything
    EXPECT_EQ(copy.size(), 21);
    // Assignment replaces the old content, so key 100 is gone and 21 entries become 20.
    copy = map;
    EXPECT_EQ(copy.size(), 20);

    IntMap empty;
    // Each header sits inside its map, so a swap has to point the moved root at its new header and
    // let the emptied map's links point back to its own.
    empty.swap(copy);
    EXPECT_TRUE(copy.empty());
    expectValid(copy.raw());
    expectValid(empty.raw());
    EXPECT_EQ(empty.size(), 20);
    EXPECT_EQ(treeMapRoot(empty.raw())->parent, treeMapEnd(empty.raw()));
    copy[1] = "one"; // the emptied map works on
    EXPECT_EQ(keys(copy), std::vector<int>{1});

    // With the header as the end, the range covers the whole tree, and the map must be left as
    // valid as a new one.
    treeMapEraseRange(map.raw(), treeMapBegin(map.raw()), treeMapEnd(map.raw()));
    EXPECT_TRUE(map.empty());
    expectValid(map.raw());
}

TEST(ktTreeMap, SetOfPointersOrdersByAddress) {
    int objects[5] = {};
    ktTreeSetOf<int*> set;
    // Index 1 appears twice, so five insertions leave four elements; objects[2] is left out.
    for (int i : {3, 1, 4, 1, 0})
        set.insert(&objects[i]);
    EXPECT_EQ(set.size(), 4);
    std::vector<int*> order(set.begin(), set.end());
    EXPECT_EQ(order, (std::vector<int*>{&objects[0], &objects[1], &objects[3], &objects[4]}));
    EXPECT_TRUE(set.contains(&objects[4]));
    EXPECT_EQ(set.erase(&objects[1]), 1);
    EXPECT_FALSE(set.contains(&objects[1]));
}

namespace {
// A table written by hand, as a registry keyed by static C texts would use:
// the key is the pointer, ordered by the text it points to.
struct ChannelNode {
    // Comes first in the struct, so the address of the link is also the base for the key and value
    // offsets in the table.
    ktTreeMapNode link;
    const char* key;
    bool value;
};
// The arguments point at the key slots, which themselves hold pointers, hence the extra
// indirection before strcmp().
bool lessText(const void* a, const void* b) {
    return std::strcmp(*static_cast<const char* const*>(a), *static_cast<const char* const*>(b)) <
           0;
}
// Copies the pointer and not the text, so the text must stay alive as long as the map uses it.
void copyPointer(void* dst, const void* src) {
    std::memcpy(dst, src, sizeof(const char*));
}
void copyBool(void* dst, const void* src) {
    *static_cast<bool*>(dst) = *static_cast<const bool*>(src);
}
void falseBool(void* dst) {
    *static_cast<bool*>(dst) = false;
}
// The entries are positional and must follow the member order of ktTreeMapType.
const ktTreeMapType kChannelType = {
    sizeof(ChannelNode),
    offsetof(ChannelNode, key),
    offsetof(ChannelNode, value),
    lessText,
    copyPointer,
    copyBool,
    falseBool,
    nullptr,
    nullptr,
    treeMapClearTreeGeneric,
    treeMapLowerBoundGeneric,
    treeMapUpperBoundGeneric,
    treeMapFindInsertPositionGeneric,
};
} // namespace

TEST(ktTreeMap, HandWrittenTableWithGenericSearches) {
    ktTreeMap map;
    treeMapInit(&map, &kChannelType);
    const char* names[] = {"Undo", "Action", "Paint", "Zoom", "Brush"};
    // Stores true for Action, Brush and Paint and false for Undo and Zoom, since 'P' is below 'Q'.
    for (const char* name : names)
        *static_cast<bool*>(treeMapFindOrInsert(&map, &name)) = name[0] < 'Q';
    char lookup[] = "Paint"; // another pointer to equal text
    const char* key = lookup;
    ktTreeMapNode* node = treeMapFind(&map, &key);
    ASSERT_NE(node, treeMapEnd(&map));
    EXPECT_TRUE(*static_cast<bool*>(treeMapNodeValue(&map, node)));
    std::vector<std::string> order;
    for (ktTreeMapNode* n = treeMapBegin(&map); n != treeMapEnd(&map); n = treeMapNext(n))
        order.push_back(*static_cast<const char**>(treeMapNodeKey(&map, n)));
    EXPECT_EQ(order, (std::vector<std::string>{"Action", "Brush", "Paint", "Undo", "Zoom"}));
    expectValid(&map);
    // The map was set up by hand with treeMapInit(), and this call is the counterpart.
    treeMapDestroy(&map);
}
