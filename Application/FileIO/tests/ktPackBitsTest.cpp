// PackBits rows must keep their bytes: PSD files hold them, and saved
// files are compared byte for byte. The packer is checked against the
// plain byte-at-a-time rule over rows built to cross every limit (runs and
// literals about 128 bytes, triples at the ends, eight-byte boundaries).
#include "Application/FileIO/ktPackBitsPrivate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// The rule as stated: a run of two or more equal bytes (at most 128) is
/// one repeat; else literals (at most 128) up to where three equal bytes
/// begin.
std::vector<uint8_t> packBitsByTheRule(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    const size_t count = in.size();
    size_t i = 0;
    while (i < count) {
        size_t run = 1;
        while (i + run < count && run < 128 && in[i + run] == in[i])
            ++run;
        if (run >= 2) {
            out.push_back(uint8_t(1 - int(run)));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        const size_t start = i;
        while (i < count && i - start < 128 &&
               !(i + 2 < count && in[i] == in[i + 1] && in[i] == in[i + 2]))
            ++i;
        if (i == start)
            ++i;
        out.push_back(uint8_t(i - start - 1));
        out.insert(out.end(), in.begin() + long(start), in.begin() + long(i));
    }
    return out;
}

struct PackBitsRow {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<PackBitsRow> packBitsRows() {
    std::vector<PackBitsRow> rows;
    uint32_t seed = 99;
    const auto noise = [&seed](size_t n, uint8_t mask) {
        std::vector<uint8_t> out(n);
        for (uint8_t& b : out) {
            seed = seed * 1664525u + 1013904223u;
            b = uint8_t(seed >> 24) & mask;
        }
        return out;
    };
    const auto append = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    rows.push_back({"empty", {}});
    rows.push_back({"one byte", {7}});
    rows.push_back({"two equal", {7, 7}});
    rows.push_back({"three equal at the end", {1, 2, 5, 5, 5}});
    rows.push_back({"two equal at the end", {1, 2, 3, 5, 5}});
    for (const size_t n : {1, 2, 3, 7, 8, 9, 15, 16, 17, 127, 128, 129, 130, 255, 256, 257, 1000})
        rows.push_back({"run of " + std::to_string(n), std::vector<uint8_t>(n, 0)});
    for (const size_t n : {9, 10, 11, 126, 127, 128, 129, 130, 131, 256, 300})
        rows.push_back({"literals of " + std::to_string(n), noise(n, 0xFF)});
    // A triple at every place near the 128-byte literal limit and the
    // eight-byte steps.
    for (size_t at = 0; at < 140; ++at) {
        std::vector<uint8_t> row(150);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 7 + 1);
        row[at] = row[at + 1] = row[at + 2] = 0xEE;
        rows.push_back({"triple at " + std::to_string(at), row});
    }
    for (size_t at = 0; at < 20; ++at) {
        std::vector<uint8_t> row(24);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t(i * 13 + 3);
        row[at] = row[at + 1] = 0xEE; // a pair, not a triple
        rows.push_back({"pair at " + std::to_string(at), row});
    }
    rows.push_back({"few values", noise(5000, 0x03)});
    rows.push_back({"two values", noise(5000, 0x01)});
    rows.push_back({"noise", noise(5000, 0xFF)});
    rows.push_back({"zeros then a patch then zeros",
                    append(append(std::vector<uint8_t>(3001, 0), noise(400, 0x7F)),
                           std::vector<uint8_t>(599, 0))});
    return rows;
}

} // namespace

TEST(PackBits, RowsPackAsTheRuleSaysAndUnpackToThemselves) {
    for (const PackBitsRow& row : packBitsRows()) {
        SCOPED_TRACE(row.name);
        std::vector<uint8_t> packed{0xAB}; // appended after what is there
        ktPackBits::encodeRow(row.bytes.data(), row.bytes.size(), packed);
        const std::vector<uint8_t> expected = packBitsByTheRule(row.bytes);
        ASSERT_EQ(packed.size(), expected.size() + 1);
        EXPECT_EQ(packed[0], 0xAB);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), packed.begin() + 1));
        EXPECT_LE(expected.size(), ktPackBits::encodedBound(row.bytes.size()));
        std::vector<uint8_t> back(row.bytes.size() + 1, 0x5A);
        EXPECT_EQ(ktPackBits::decodeRow(packed.data() + 1, packed.size() - 1, back.data(),
                                        row.bytes.size()),
                  expected.size());
        EXPECT_TRUE(std::equal(row.bytes.begin(), row.bytes.end(), back.begin()));
    }
}
