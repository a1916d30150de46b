/*
 * Exercises the hash map, tree map and array when their keys or elements are strings. Two tests
 * drive a map and its standard library counterpart with the same random operations and require
 * equal results. The others fix the hash stored in a node, the sort order of keys, and the
 * independence of copies from their source.
 */
#include "Components/Base/Utility/ktStringContainers.h"

#include "Components/Base/Utility/ktHash.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using ktString::CString;
using ktString::IString;

namespace {

IString toWide(const std::u16string& s) {
    return IString(s.data(), static_cast<uint32_t>(s.size()));
}

// Yields one to four characters: n starts at 0 to 3 and the loop also runs for 0. With eight
// letters there are 8 + 64 + 512 + 4096 = 4680 possible keys, few enough that inserts meet
// existing keys and erases and lookups find something.
std::u16string randomKey(std::mt19937& rng) {
    static const char16_t alphabet[] = u"abcXYZ\u00e9\u20ac";
    std::u16string s;
    for (int n = static_cast<int>(rng() % 4); n >= 0; --n)
        s += alphabet[rng() % 8];
    return s;
}

} // namespace

TEST(ktStringContainers, StringHashMapMatchesUnorderedMapAcrossRehashes) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 rng(17);
    ktIStringHashMap<int> map;
    std::unordered_map<std::u16string, int> model;
    std::vector<int32_t> bucketCounts;
    for (int step = 0; step < 8000; ++step) {
        std::u16string key = randomKey(rng);
        IString k = toWide(key);
        int value = static_cast<int>(rng());
        switch (rng() % 4) {
        case 0:
        case 1:
            // Inserting a key that is present must report false and keep the old value, as emplace
            // does. A value overwritten here would show up in a later lookup of that key.
            ASSERT_EQ(map.insert(k, value).second, model.emplace(key, value).second);
            break;
        case 2:
            ASSERT_EQ(map.erase(k), static_cast<int32_t>(model.erase(key)));
            break;
        case 3: {
            int* mine = map.find(k);
            auto it = model.find(key);
            ASSERT_EQ(mine != nullptr, it != model.end());
            if (mine) {
                ASSERT_EQ(*mine, it->second);
            }
            break;
        }
        }
        ASSERT_EQ(map.size(), static_cast<int32_t>(model.size()));
        // Records the bucket count only when it changes, so four entries mean that the table was
        // rebuilt at least three times under load.
        if (bucketCounts.empty() || bucketCounts.back() != map.bucketCount())
            bucketCounts.push_back(map.bucketCount());
    }
    EXPECT_GE(bucketCounts.size(), 4u); // grew through several primes
    // Nodes keep the key's own hash.
    for (auto entry : map)
        EXPECT_EQ(hashWide(entry.key.asWChar(), entry.key.length()), entry.key.hash());
}

TEST(ktStringContainers, StringKeysAreHashedOverTheirText) {
    ktIStringHashMap<int> map;
    map[IString(u"brushPresets")] = 1;
    // The map holds one entry, so the first node is the one just added, and its stored hash can be
    // compared with the hash of the 12 units of text.
    ktHashMapNode* node = hashMapFirst(map.raw());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->hash, hashWide(u"brushPresets", 12));
    // Equal text under another object finds the entry; a prefix does not.
    EXPECT_EQ(*map.find(IString(u"brushPresets")), 1);
    EXPECT_EQ(map.find(IString(u"brush")), nullptr);
}

TEST(ktStringContainers, TreeMapsOrderByCodeUnitsAndBytes) {
    ktIStringTreeMap<int> wideMap;
    for (const char16_t* s : {u"b", u"B", u"a", u"\u00e9", u"ab", u"A"})
        wideMap[IString(s)] = 0;
    std::vector<std::u16string> order;
    for (auto it = wideMap.begin(); it != wideMap.end(); ++it)
        order.emplace_back(it.key().asWChar());
    // Order follows the numeric value of the units, not a dictionary: A (0x41), B (0x42), a
    // (0x61), b (0x62), then U+00E9. A prefix such as "a" comes before "ab".
    EXPECT_EQ(order, (std::vector<std::u16string>{u"A", u"B", u"a", u"ab", u"b", u"\u00e9"}));

    // A registry keyed by CString: a later registration replaces the earlier
    // value in place.
    using Factory = int (*)();
    ktCStringTreeMap<Factory> registry;
    Factory first = [] { return 1; };
    Factory second = [] { return 2; };
    registry[CString("FileNew")] = first;
    registry[CString("Brush")] = first;
    registry[CString("FileNew")] = second;
    EXPECT_EQ(registry.size(), 2);
    EXPECT_EQ(registry.find(CString("FileNew")).value()(), 2);
    EXPECT_EQ(registry.begin().key(), CString("Brush"));
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    registry[CString("\xe9t\xe9")] = first;
    registry[CString("zoom")] = first;
    EXPECT_EQ((--registry.end()).key(), CString("\xe9t\xe9"));
}

TEST(ktStringContainers, TreeMapMatchesStdMapWithStringKeys) {
    std::mt19937 rng(3);
    ktIStringTreeMap<IString> map;
    std::map<std::u16string, std::u16string> model;
    for (int step = 0; step < 3000; ++step) {
        std::u16string key = randomKey(rng);
        // Two steps in three assign and one erases, so the map grows while keys still disappear
        // and return.
        if (rng() % 3 != 0) {
            map[toWide(key)] = toWide(key + u"!");
            model[key] = key + u"!";
        } else {
            ASSERT_EQ(map.erase(toWide(key)), static_cast<int32_t>(model.erase(key)));
        }
    }
    // Walking the map into a std::map compares the whole contents at once, including entries the
    // random steps never looked up.
    std::map<std::u16string, std::u16string> seen;
    for (auto it = map.begin(); it != map.end(); ++it)
        seen.emplace(it.key().asWChar(), it.value().asWChar());
    EXPECT_EQ(seen, model);
    ktIStringTreeMap<IString> copy(map);
    map.clear();
    // The copy was made before clear() and must still hold its own entries.
    EXPECT_EQ(copy.size(), static_cast<int32_t>(model.size()));
}

TEST(ktStringContainers, ArraysOfStringsCopyAndMoveTheirElements) {
    ktIStringArray array;
    for (int i = 0; i < 40; ++i) {
        IString s;
        s.format(u"item %d", i);
        array.pushBack(s);
    }
    array.insert(array.begin(), IString(u"first"));
    // After the insert at the front, "item i" sits at index i + 1, so this removes "item 9". Of 41
    // elements 40 remain: index 9 is "item 8", and from index 10 on, index and item number agree
    // again.
    array.erase(array.begin() + 10);
    ktIStringArray copy = array;
    EXPECT_EQ(copy.size(), 40);
    EXPECT_EQ(copy[0], IString(u"first"));
    EXPECT_EQ(copy[10], IString(u"item 10"));
    EXPECT_EQ(copy[39], IString(u"item 39"));
    array.clear();
    // Read after the source was cleared, so the copy must own its strings.
    EXPECT_EQ(copy[9], IString(u"item 8"));
}
