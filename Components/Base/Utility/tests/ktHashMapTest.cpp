/*
 * Checks the chained hash map through its typed wrapper and through the free functions on a raw
 * ktHashMap. The raw calls take the hash from the caller, so insertion and lookup must use the
 * same hash for the same key. Bucket counts come from a table of primes and are raised when the
 * entries would exceed the load factor. The larger tests compare the map with std::unordered_map
 * step by step, while the smaller ones look at chain order, node identity and the ownership of
 * values.
 */
#include "Components/Base/Utility/ktHashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>

namespace {

struct IntHash {
    // The cast to unsigned makes the multiplication wrap modulo 2^32, where signed overflow would
    // be undefined.
    uint32_t operator()(int key) const { return static_cast<uint32_t>(key) * 2654435761u; }
};
/// Few distinct hashes, so chains are long and equal hashes of unequal keys
/// must be told apart by `equals`.
struct PoorHash {
    // The non-negative keys used here give just five hashes. Out of 700 keys, 140 share each one.
    uint32_t operator()(int key) const { return static_cast<uint32_t>(key % 5); }
};

using IntHashMap = ktHashMapOf<int, int, IntHash>;
using Ops = ktHashMapTypeOf<int, std::string>;

/// A raw map of int -> std::string used through the free functions.
struct RawMap {
    RawMap() { hashMapInit(&m, &Ops::table); }
    ~RawMap() { hashMapDestroy(&m); }
    // The rehash comes first so that a fresh map has buckets before a node is linked in. The key
    // serves as its own hash, which makes the bucket of a key easy to predict.
    ktHashMapNode* insertMulti(int key, const std::string& value) {
        hashMapRehash(&m, m.count + 1);
        return hashMapInsertMulti(&m, static_cast<uint32_t>(key), &key, &value);
    }
    // Must pass the same hash as insertMulti, or the search would look in the wrong bucket.
    ktHashMapNode* find(int key) const { return hashMapFind(&m, static_cast<uint32_t>(key), &key); }
    int32_t count(int key) const { return hashMapCount(&m, static_cast<uint32_t>(key), &key); }
    ktHashMap m;
};

// Returns a copy, so the result stays valid after the node is erased.
std::string valueOf(const ktHashMap* m, const ktHashMapNode* n) {
    return *static_cast<std::string*>(hashMapNodeValue(m, n));
}

} // namespace

TEST(ktHashMap, BucketCountsFollowThePrimeTableAtLoadFactorOne) {
    IntHashMap map;
    // No buckets exist before the first insertion, and a lookup in that state must still answer
    // null.
    EXPECT_EQ(map.bucketCount(), 0);
    EXPECT_EQ(map.raw()->maxLoadFactor, 1.0f);
    EXPECT_EQ(map.find(3), nullptr);
    std::map<int, int32_t> bucketsAfter;
    for (int i = 1; i <= 100; ++i) {
        // The subscript creates the missing entry, so this line is what drives the growth.
        map[i] = i * 10;
        bucketsAfter[i] = map.bucketCount();
        ASSERT_LE(map.size(), map.bucketCount());
    }
    // A load factor of 1 lets 7 entries fill 7 buckets. The eighth moves the map to the next prime
    // in the table, 13, and the fourteenth to 29.
    EXPECT_EQ(bucketsAfter[1], 7);
    EXPECT_EQ(bucketsAfter[7], 7);
    EXPECT_EQ(bucketsAfter[8], 13);
    EXPECT_EQ(bucketsAfter[13], 13);
    EXPECT_EQ(bucketsAfter[14], 29);
    EXPECT_EQ(bucketsAfter[30], 53);
    EXPECT_EQ(bucketsAfter[100], 193);
    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(*map.find(i), i * 10);

    map.clear();
    EXPECT_EQ(map.size(), 0);
    // Clearing removes the entries but keeps the buckets, so refilling does not need to grow
    // again.
    EXPECT_EQ(map.bucketCount(), 193);
    EXPECT_EQ(map.find(5), nullptr);
}

TEST(ktHashMap, NextPrimeUsesTheTable) {
    struct Case {
        uint32_t n, prime;
    };
    // A number found in the table is returned unchanged and others go up to the next entry. The
    // last entry is also the ceiling: 2000000000 and the largest 32-bit value both give
    // 1610612741, a result smaller than the request.
    const Case cases[] = {{0, 7},
                          {7, 7},
                          {8, 13},
                          {13, 13},
                          {14, 29},
                          {1543, 1543},
                          {1544, 3079},
                          {805306458, 1610612741},
                          {1610612741, 1610612741},
                          {2000000000, 1610612741},
                          {4294967295u, 1610612741}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(hashMapNextPrime(c.n), c.prime);
    }
}

TEST(ktHashMap, LowerLoadFactorRehashesToTheNextPrime) {
    IntHashMap map;
    for (int i = 0; i < 7; ++i)
        map[i] = i;
    ASSERT_EQ(map.bucketCount(), 7);
    // Takes effect at once, without waiting for the next insertion.
    hashMapSetMaxLoadFactor(map.raw(), 0.5f);
    EXPECT_EQ(map.bucketCount(), 29); // 7 / 0.5 = 14 -> 29
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(*map.find(i), i);
    EXPECT_FLOAT_EQ(hashMapLoadFactor(map.raw()), 7.0f / 29.0f);
}

TEST(ktHashMap, RandomSequenceMatchesUnorderedMap) {
    struct Case {
        const char* name;
        bool poorHash;
    };
    for (Case c : {Case{"spread hash", false}, Case{"colliding hash", true}}) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.poorHash ? 77 : 42);
        // The hash is part of the map type, so both maps are declared and the flag picks the one
        // used in this round.
        ktHashMapOf<int, std::string, IntHash> spread;
        ktHashMapOf<int, std::string, PoorHash> poor;
        std::unordered_map<int, std::string> model;
        int32_t lastBuckets = 0;
        for (int step = 0; step < 6000; ++step) {
            // 6000 steps over 700 keys make repeated inserts, erases of present keys and misses
            // all common.
            int key = static_cast<int>(rng() % 700);
            std::string value = std::to_string(rng());
            switch (rng() % 4) {
            case 0:
            case 1: {
                // emplace keeps the old value when the key exists. The map must do the same, which
                // the later finds and the final comparison verify.
                auto inserted = model.emplace(key, value).second;
                bool mine =
                    c.poorHash ? poor.insert(key, value).second : spread.insert(key, value).second;
                ASSERT_EQ(mine, inserted);
                break;
            }
            case 2: {
                size_t erased = model.erase(key);
                int32_t mine = c.poorHash ? poor.erase(key) : spread.erase(key);
                ASSERT_EQ(static_cast<size_t>(mine), erased);
                break;
            }
            case 3: {
                auto it = model.find(key);
                std::string* mine = c.poorHash ? poor.find(key) : spread.find(key);
                ASSERT_EQ(mine != nullptr, it != model.end());
                if (mine) {
                    ASSERT_EQ(*mine, it->second);
                }
                break;
            }
            }
            int32_t size = c.poorHash ? poor.size() : spread.size();
            int32_t buckets = c.poorHash ? poor.bucketCount() : spread.bucketCount();
            ASSERT_EQ(static_cast<size_t>(size), model.size());
            ASSERT_GE(buckets, lastBuckets); // never shrinks
            lastBuckets = buckets;
        }
        // Iteration visits every entry exactly once.
        std::unordered_map<int, std::string> seen;
        // A generic lambda, because the two maps are different types. emplace reports false for a
        // key already seen, which catches double visits; the comparison with the model catches
        // missing entries.
        auto collect = [&seen](auto& map) {
            for (auto entry : map)
                EXPECT_TRUE(seen.emplace(entry.key, entry.value).second);
        };
        if (c.poorHash)
            collect(poor);
        else
            collect(spread);
        EXPECT_EQ(seen, model);
    }
}

TEST(ktHashMap, InsertMultiPlacesEqualKeysTogether) {
    RawMap map;
    map.insertMulti(1, "a");
    map.insertMulti(8, "x"); // same bucket as 1 with 7 buckets
    map.insertMulti(1, "b");
    ASSERT_EQ(hashMapBucketCount(&map.m), 7);
    EXPECT_EQ(map.count(1), 2);
    // 1 and 8 both leave remainder 1 when divided by 7, so the chain holds two equal keys and one
    // foreign key.
    EXPECT_EQ(hashMapBucketLength(&map.m, 1), 3);
    EXPECT_EQ(hashMapLongestChain(&map.m), 3);
    // Chain: 8 at the head (inserted at the head), then 1 "a", then the
    // second 1 directly behind it.
    ktHashMapNode* head = static_cast<ktHashMapNode**>(map.m.buckets.data)[1];
    EXPECT_EQ(valueOf(&map.m, head), "x");
    EXPECT_EQ(valueOf(&map.m, head->next), "a");
    EXPECT_EQ(valueOf(&map.m, head->next->next), "b");
    // With several equal keys the search returns the first in the chain, which is the oldest here.
    EXPECT_EQ(valueOf(&map.m, map.find(1)), "a");

    int key = 1;
    // Removes both nodes with key 1 and returns how many there were; the 8 at the head of the same
    // chain stays.
    EXPECT_EQ(hashMapEraseKey(&map.m, 1, &key), 2);
    EXPECT_EQ(map.m.count, 1);
    EXPECT_EQ(map.find(1), nullptr);
    key = 99;
    // 99 % 7 is 1 as well, so the search meets the remaining 8 and has to reject it.
    EXPECT_EQ(hashMapEraseKey(&map.m, 99, &key), 0);
}

TEST(ktHashMap, FindOrInsertKeepsExistingValuesAndBuildsMissingOnes) {
    RawMap map;
    int key = 4;
    std::string first = "first", second = "second";
    // The raw map starts without buckets, so it gets some before the first node is added.
    hashMapRehash(&map.m, 1);
    ktHashMapNode* a = hashMapFindOrInsert(&map.m, 4, &key, &first);
    // The key is present, so the same node comes back and the second value is ignored.
    ktHashMapNode* b = hashMapFindOrInsert(&map.m, 4, &key, &second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(valueOf(&map.m, a), "first");
    // Without a value the node still holds a valid (default) value.
    key = 5;
    ktHashMapNode* c = hashMapFindOrInsert(&map.m, 5, &key, nullptr);
    EXPECT_EQ(valueOf(&map.m, c), "");
    key = 6;
    ktHashMapNode* d = hashMapFindOrDefault(&map.m, 6, &key);
    EXPECT_EQ(valueOf(&map.m, d), "");
    EXPECT_EQ(map.m.count, 3);
}

TEST(ktHashMap, EraseNodeLeavesForeignNodesAlone) {
    RawMap mine, other;
    mine.insertMulti(2, "mine");
    ktHashMapNode* foreign = other.insertMulti(2, "other");
    // Both maps hold key 2 under the same hash, so only the address of the node tells them apart.
    // Matching by key would erase the wrong entry.
    hashMapEraseNode(&mine.m, foreign);
    EXPECT_EQ(mine.m.count, 1);
    EXPECT_EQ(other.m.count, 1);
    hashMapEraseNode(&mine.m, mine.find(2));
    EXPECT_EQ(mine.m.count, 0);
    EXPECT_EQ(mine.find(2), nullptr);
}

TEST(ktHashMap, AssignCopiesEveryEntryAndSwapExchanges) {
    RawMap source;
    // Keys 0 to 7 are stored twice and 8 to 11 once, so the copy has to keep duplicates.
    for (int i = 0; i < 20; ++i)
        source.insertMulti(i % 12, std::to_string(1000 + i));
    hashMapSetMaxLoadFactor(&source.m, 2.0f);

    RawMap copy;
    copy.insertMulti(100, "old");
    // The old entry of the target goes away, and the load factor is taken over along with the
    // entries.
    hashMapAssign(&copy.m, &source.m);
    EXPECT_EQ(copy.m.count, 20);
    EXPECT_EQ(copy.m.maxLoadFactor, 2.0f);
    EXPECT_EQ(copy.find(100), nullptr);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(copy.count(k), source.count(k));
    hashMapAssign(&copy.m, &copy.m); // self-assignment keeps everything
    EXPECT_EQ(copy.m.count, 20);

    RawMap small;
    small.insertMulti(7, "seven");
    hashMapSwap(&small.m, &copy.m);
    EXPECT_EQ(small.m.count, 20);
    EXPECT_EQ(copy.m.count, 1);
    EXPECT_EQ(valueOf(&copy.m, copy.find(7)), "seven");
    // Key 3 was added for i = 3 and i = 15.
    EXPECT_EQ(small.count(3), 2);
}

TEST(ktHashMap, TypedMapCopiesAndMoves) {
    ktHashMapOf<int, std::string, IntHash> a;
    a.insert(1, "one");
    a[2] = "two";
    // The copy owns its own strings, so changing b leaves a as it was.
    auto b = a;
    b[1] = "uno";
    EXPECT_EQ(*a.find(1), "one");
    EXPECT_EQ(*b.find(1), "uno");
    auto c = std::move(b);
    EXPECT_EQ(c.size(), 2);
    EXPECT_EQ(*c.find(2), "two");
    int erased = 0;
    for (auto it = c.begin(); it != c.end();) {
        // erase returns the iterator after the removed entry. Incrementing the old one instead
        // would read a node that no longer exists.
        it = c.erase(it);
        ++erased;
    }
    EXPECT_EQ(erased, 2);
    EXPECT_TRUE(c.empty());
}
