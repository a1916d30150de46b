/*
 * Checks the order and number of pages PageGridWalker visits for a box of pixels, and how
 * PixelBuffer sizes and keeps its memory. Walker tests set up a box, page size and channel blocks,
 * drain the walker into a list of origins and compare that with the expected list. Boxes are given
 * as a start and an extent on each axis. Buffer tests follow the data pointer, the size and the
 * ownership flag across resizes, for blocks the buffer made itself and for blocks handed to it.
 */
#include "Components/PaintCore/Memory/PageGridWalker.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/PixelBuffer.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

namespace {

struct Origin {
    int32_t x, y, z, c;
    bool operator==(const Origin& o) const { return x == o.x && y == o.y && z == o.z && c == o.c; }
};

std::vector<Origin> walk(PageGridWalker& w) {
    std::vector<Origin> out;
    // next() must succeed before the first origin can be read, so an empty box yields an empty
    // list.
    while (w.next())
        out.push_back({w.x, w.y, w.z, w.channelBlock});
    return out;
}

} // namespace

TEST(PageGridWalker, OriginsOfAPageGrid) {
    struct Case {
        const char* name;
        ImageBox box;
        int32_t margin;
        bool keepEnd;
        bool noAlign;
        std::vector<int32_t> xs; // origins along x, y fixed at the first row
        int32_t count;
    } cases[] = {
        {"two pages", {0, 0, 0, 256, 128, 1}, 0, true, false, {0, 128}, 2},
        {"negative start", {-1, 0, 0, 2, 1, 1}, 0, true, false, {-128, 0}, 2},
        {"margins, one column", {0, 0, 0, 124, 1, 1}, 2, false, false, {-2}, 1},
        {"margins, three columns", {0, 0, 0, 300, 1, 1}, 2, false, false, {-2, 122, 246}, 3},
        {"margins kept at the end", {0, 0, 0, 124, 1, 1}, 2, true, false, {-2, 122}, 2},
        {"not aligned", {5, 0, 0, 130, 1, 1}, 2, false, true, {3, 127}, 2},
        {"empty box", {0, 0, 0, 0, 10, 1}, 0, true, false, {}, 0},
    };
    // A margin of 2 on both sides leaves 124 new pixels per 128-pixel page, so origins lie 124
    // apart, starting at -2. A 300-pixel box needs the pages at -2, 122 and 246. A 124-pixel box
    // is covered by the first alone, but keepEnd adds the page at 122, whose margin still reaches
    // into the box. Without alignment the grid starts at the box: 5 - 2 = 3, then 127.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageGridWalker w(c.box, 128, 128, 1, 4, 4, nullptr, c.noAlign);
        w.setMargins(c.margin, 0, 0, c.keepEnd);
        EXPECT_EQ(w.count(), c.count);
        std::vector<Origin> got = walk(w);
        std::vector<Origin> want;
        // The first row's y is copied from the result, so these cases check x only.
        for (int32_t x : c.xs)
            want.push_back({x, got.empty() ? 0 : got[0].y, 0, 0});
        EXPECT_EQ(got, want);
    }
}

TEST(PageGridWalker, RowsPlanesAndChannelBlocks) {
    // x fastest, then y, then channel blocks of 2.
    PageGridWalker w(ImageBox(0, 0, 0, 20, 20, 1), 16, 16, 1, 2, 4, nullptr, false);
    std::vector<Origin> got = walk(w);
    std::vector<Origin> want = {{0, 0, 0, 0}, {16, 0, 0, 0}, {0, 16, 0, 0}, {16, 16, 0, 0},
                                {0, 0, 0, 2}, {16, 0, 0, 2}, {0, 16, 0, 2}, {16, 16, 0, 2}};
    EXPECT_EQ(got, want);

    // A channel list (5, -1) with 4-channel blocks: only the block at 4.
    const int32_t list[2] = {5, -1};
    PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 2, list);
    PageGridWalker l(ImageBox(0, 0, 0, 10, 10, 1), 128, 128, 1, 4, 8, &layout, false);
    EXPECT_EQ(walk(l), (std::vector<Origin>{{0, 0, 0, 4}}));

    // Channels 2..5 without a list touch blocks 0 and 4.
    PixelLayout range(DataType::UChar, DimensionOrder::Interleaved, 4, nullptr, 2);
    PageGridWalker r(ImageBox(0, 0, 0, 10, 10, 1), 128, 128, 1, 4, 8, &range, false);
    EXPECT_EQ(r.count(), 2);
    EXPECT_EQ(walk(r), (std::vector<Origin>{{0, 0, 0, 0}, {0, 0, 0, 4}}));
}

TEST(PixelBuffer, LayoutAndMemory) {
    PixelBuffer b(DataType::Float, 10, 4, 2, 3);
    EXPECT_EQ(b.bytesPerSample(), 4);
    EXPECT_EQ(b.bytesPerRow(), 40);
    EXPECT_EQ(b.bytesPerPlane(), 160);
    EXPECT_EQ(b.bytesPerVolume(), 320);
    EXPECT_EQ(b.size(), 960);
    EXPECT_TRUE(b.ownsMemory());

    // Shrinking by less than the slack keeps the block; by more replaces it.
    void* before = b.data();
    // 9 x 4 x 2 x 3 floats need 864 bytes, 96 fewer than the block has. size() goes on reporting
    // the block, not the request.
    EXPECT_EQ(b.resize(9, 4, 2, 3), before);
    EXPECT_EQ(b.size(), 960);
    b.resize(1, 1, 1, 1);
    EXPECT_EQ(b.size(), 960); // 956 bytes smaller: still within 4096
    PixelBuffer big(DataType::UChar, 8192, 1, 1, 1);
    // 8092 bytes smaller, which is beyond the slack, so a new block of exactly 100 bytes is made.
    big.resize(100);
    EXPECT_EQ(big.size(), 100);

    PixelBuffer row(64, 4096);
    EXPECT_EQ(row.dataType(), DataType::UChar);
    EXPECT_EQ(row.nx(), 64);
    PixelBuffer standard;
    EXPECT_EQ(standard.size(), 16384);
}

TEST(PixelBuffer, OverCallerMemory) {
    void* c = std::malloc(16);
    PixelBuffer b(c, DataType::UChar, 4, 4, 1, 1);
    EXPECT_EQ(b.data(), c);
    EXPECT_FALSE(b.ownsMemory());
    // Shrinking keeps caller memory whatever the slack.
    EXPECT_EQ(b.resize(2, 2, 1, 1), c);
    // Growing beyond it makes an owned block; the caller block is freed at
    // the end all the same.
    void* grown = b.resize(100, 1, 1, 1);
    EXPECT_NE(grown, c);
    EXPECT_TRUE(b.ownsMemory());

    PixelBuffer* staged = PixelBuffer::withCMemory(DataType::Short, 3, 3, 1, 2);
    // 3 x 3 x 1 x 2 samples of 2 bytes each.
    EXPECT_EQ(staged->size(), 36);
    EXPECT_FALSE(staged->ownsMemory());
    delete staged;
}
