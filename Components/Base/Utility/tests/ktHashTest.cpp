/*
 * Pins down the hash functions, which mix bytes through four tables of 256 words with addition,
 * subtraction and xor. Short inputs are written out by hand from the tables so that the order of
 * boxes and operators is visible, and longer ones are compared with fixed results. Wide text is
 * hashed as its bytes, and C strings use a separate, simpler pattern with different results.
 */
#include "Components/Base/Utility/ktHash.h"

#include "Components/Base/Utility/ktCast128Tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ktHashTables;

TEST(ktHash, TablesAreTheCast128Boxes) {
    // First and last words of each box, as published.
    EXPECT_EQ(S1[0], 0x30fb40d4u);
    EXPECT_EQ(S1[255], 0x5c8165bfu);
    EXPECT_EQ(S2[0], 0x1f201094u);
    EXPECT_EQ(S2[255], 0x4523ecf1u);
    EXPECT_EQ(S3[0], 0x8defc240u);
    EXPECT_EQ(S3[255], 0xee353783u);
    EXPECT_EQ(S4[0], 0x9db30420u);
    EXPECT_EQ(S4[255], 0x0aef7ed2u);
}

// A run shorter than 15 bytes uses the last steps of the full pattern, so the last byte goes
// through S3 whatever the length. Empty input gives 0, even with a null pointer.
TEST(ktHash, ShortRunsFollowTheTailOfTheChunkPattern) {
    EXPECT_EQ(hashBytes("", 0), 0u);
    EXPECT_EQ(hashBytes(nullptr, 0), 0u);
    const unsigned char x = 0x61, y = 0xC7;
    EXPECT_EQ(hashBytes(&x, 1), S3[x]);
    const unsigned char two[] = {x, y};
    EXPECT_EQ(hashBytes(two, 2), (0u - S2[x]) + S3[y]);
    // Five bytes: r = 4 closes the group of bytes r = 7..4 on its own.
    const unsigned char five[] = {1, 2, 3, 4, 5};
    uint32_t g1 = 0u - S2[1];
    // Bytes 2 to 5 take the same steps as the last four bytes of a full chunk.
    uint32_t g2 = ((S4[2] ^ S1[3]) - S2[4]) + S3[5];
    EXPECT_EQ(hashBytes(five, 5), g1 ^ g2);
}

TEST(ktHash, FullChunkIsXorOfItsFourGroups) {
    unsigned char b[15];
    // The conversion wraps modulo 256 and gives 15 different bytes, so swapped positions would
    // look up different table words.
    for (int i = 0; i < 15; ++i)
        b[i] = static_cast<unsigned char>(37 * i + 11);
    // Each group starts from 0 and is computed on its own; the four results meet only in the final
    // xor.
    uint32_t g14 = ((0u + S2[b[0]]) ^ S3[b[1]]) + S4[b[2]];
    uint32_t g11 = (((0u + S2[b[3]]) - S3[b[4]]) + S4[b[5]]) ^ S1[b[6]];
    uint32_t g7 = (((0u + S3[b[7]]) + S4[b[8]]) ^ S1[b[9]]) - S2[b[10]];
    uint32_t g3 = (((0u + S4[b[11]]) ^ S1[b[12]]) - S2[b[13]]) + S3[b[14]];
    EXPECT_EQ(hashBytes(b, 15), g14 ^ g11 ^ g7 ^ g3);
    // A second chunk xors its groups into the same hash.
    unsigned char thirty[30];
    std::memcpy(thirty, b, 15);
    std::memcpy(thirty + 15, b, 15);
    // Two equal chunks cancel out, h ^ h = 0. Neither the position of a chunk nor the total length
    // enters the hash.
    EXPECT_EQ(hashBytes(thirty, 30), 0u);
}

TEST(ktHash, PinnedValues) {
    // Computed by an independent implementation of the same algorithm; these
    // values key stored hash tables and must never change.
    struct Case {
        std::string data;
        uint32_t hash;
    };
    // Holds each byte value once and starts with a NUL, so the length has to be passed along and
    // cannot be found by searching for the end.
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const std::vector<Case> cases = {
        {"a", 0x4e48f79eu},
        {"ab", 0x88f1796du},
        {"abcdefghijklmno", 0xb63cab26u},
        {"abcdefghijklmnop", 0x3dacd7c8u},
        {"The quick brown fox jumps over the lazy dog", 0x7b97b039u},
        {all, 0x3a00feacu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.substr(0, 20));
        EXPECT_EQ(hashBytes(c.data.data(), static_cast<uint32_t>(c.data.size())), c.hash);
        EXPECT_EQ(hashRange(c.data.data(), c.data.data() + c.data.size()), c.hash);
    }
}

TEST(ktHash, WideHashesTheUnitsLowByteFirst) {
    // u'a' is the unit 0x0061, stored here as 61 00.
    const unsigned char aBytes[] = {0x61, 0x00};
    EXPECT_EQ(hashWide(u"a", 1), hashBytes(aBytes, 2));
    EXPECT_EQ(hashWide(u"a", 1), 0x877fcdceu);
    EXPECT_EQ(hashWide(u"h\u00e9llo", 5), 0xa1ca77f4u);
    EXPECT_EQ(hashWide(u"", 0), 0u);
}

TEST(ktHash, CStringHashTakesFourBytesAStep) {
    const unsigned char a = 'a', b = 'b', c = 'c', d = 'd', e = 'e';
    EXPECT_EQ(hashCString(""), 0u);
    EXPECT_EQ(hashCString(nullptr), 0u);
    EXPECT_EQ(hashCString("a"), S1[a]);
    EXPECT_EQ(hashCString("abc"), (S1[a] + S2[b]) - S3[c]);
    // The boxes go round S1, S2, S3, S4 and the operators xor, add, subtract, xor. The fifth byte
    // starts again at S1 with xor, and the first byte is xored into 0, which leaves S1[a].
    EXPECT_EQ(hashCString("abcde"), (((S1[a] + S2[b]) - S3[c]) ^ S4[d]) ^ S1[e]);
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case pinned[] = {{"a", 0x425c750du},
                           {"abc", 0x02d99252u},
                           {"abcd", 0x57a27a8cu},
                           {"abcde", 0x2440c198u},
                           {"The quick brown fox", 0x1bdd777cu}};
    for (const Case& p : pinned) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(hashCString(p.text), p.hash);
    }
}
