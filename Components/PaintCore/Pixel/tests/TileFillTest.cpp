/*
 * Checks the fills of spans and whole 128 x 128 pages, and the tests for a page holding a single
 * value, with each variant the processor supports. Fills are judged by the guard values around the
 * written range. The uniform tests start from a uniform page, change one pixel and expect 1 or 0
 * depending on whether that pixel counts. Where it matters which memory is read, the page lives in
 * its own mapping: it is filled first, then partly made unreadable, so that a stray read ends the
 * run with a fault.
 */
#include "Components/PaintCore/Pixel/TileFill.h"

#include "Components/PaintCore/Pixel/tests/PixelTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using namespace Pixel;

namespace {

// Page coordinates of the whole-page probes, in the order they are tested.
struct Probe {
    int row;
    int column;
};
// The order is part of what is tested: the probe test lets the rows of earlier entries be read and
// blocks others. As pixel indices, row * 128 + column, they are 127, 16256, 16383, 4031, 12223,
// 8095 and 8159.
constexpr Probe kProbes[] = {{0, 127}, {127, 0}, {127, 127}, {31, 63},
                             {95, 63}, {63, 31}, {63, 95}};

// A page in its own memory mapping, so that parts of it can be made
// unreadable: a test that only the probed rows are read before the answer.
template <class T> class GuardedPage {
public:
    // A mapping starts on a memory page boundary, which mprotect needs. Packed pixels take 65536
    // bytes, or 16 memory pages, and one-byte pixels 16384 bytes, or 4.
    GuardedPage() {
        bytes_ = kTilePixels * sizeof(T);
        mem_ = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~GuardedPage() {
        // A failed mmap returns MAP_FAILED, which is not null, so a null check would not do here.
        if (mem_ != MAP_FAILED) {
            munmap(mem_, bytes_);
        }
    }
    // A copy would unmap the same memory a second time.
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    // Must be checked before data() is used. The size test is there because keepOnlyRows works in
    // steps of 4096 bytes.
    bool ok() const { return mem_ != MAP_FAILED && sysconf(_SC_PAGESIZE) == 4096; }
    T* data() { return static_cast<T*>(mem_); }
    T& at(int row, int column) { return data()[row * kTileSize + column]; }

    // Makes every row unreadable except those listed (whole memory pages:
    // 4096 bytes hold 8 rows of packed pixels or 32 rows of bytes).
    void keepOnlyRows(const std::vector<int>& rows) {
        const int rowsPerPage = static_cast<int>(4096 / (kTileSize * sizeof(T)));
        const int pages = static_cast<int>(bytes_ / 4096);
        for (int page = 0; page < pages; ++page) {
            bool keep = false;
            for (int r : rows) {
                // Keeping one row keeps its whole memory page: row 31 of packed pixels gives 31 /
                // 8 = 3, so rows 24 to 31 stay readable.
                keep = keep || r / rowsPerPage == page;
            }
            // Kept pages become read-only, so the contents must be written before this call.
            mprotect(static_cast<char*>(mem_) + page * 4096, 4096, keep ? PROT_READ : PROT_NONE);
        }
    }

private:
    void* mem_;
    size_t bytes_;
};

} // namespace

TEST(TileFill, FillPixelsWritesExactlyTheSpan) {
    PixelTest::forEachIsa([] {
        for (int n : {0, 1, 7, 8, 9, 16, 17, 33, 1000}) {
            for (int offset : {0, 1, 2, 3}) {
                for (uint32_t value : {0u, 0xff000000u, 0xdeadbeefu}) {
                    SCOPED_TRACE(testing::Message() << n << " " << offset << " " << value);
                    // With offsets up to 3, at least 5 guard pixels remain behind the span, and a
                    // count of 0 must leave the whole buffer untouched.
                    std::vector<uint32_t> buf(static_cast<size_t>(n + 8), 0x55555555u);
                    fillPixels(buf.data() + offset, value, n);
                    std::vector<uint32_t> blend(buf.size(), 0x55555555u);
                    fillPixelsForBlend(blend.data() + offset, value, n);
                    for (int i = 0; i < static_cast<int>(buf.size()); ++i) {
                        const uint32_t expect = i >= offset && i < offset + n ? value : 0x55555555u;
                        ASSERT_EQ(buf[i], expect) << i;
                        ASSERT_EQ(blend[i], expect) << i;
                    }
                }
            }
        }
    });
}

TEST(TileFill, SeventeenPixelsAtAFourByteAlignedStart) {
    PixelTest::forEachIsa([] {
        // The 16-byte alignment fixes where buf + 1 lies: 4 bytes past a multiple of 16, whatever
        // the stack layout.
        alignas(16) uint32_t buf[24];
        std::fill(std::begin(buf), std::end(buf), 1u);
        uint32_t* start = buf + 1; // 4 but not 8 aligned
        ASSERT_EQ(reinterpret_cast<uintptr_t>(start) % 8, 4u);
        fillPixels(start, 0xabcdef01u, 17);
        EXPECT_EQ(buf[0], 1u);
        for (int i = 1; i <= 17; ++i) {
            EXPECT_EQ(buf[i], 0xabcdef01u) << i;
        }
        EXPECT_EQ(buf[18], 1u);
    });
}

TEST(TileFill, FillTileSetsEveryPixel) {
    PixelTest::forEachIsa([] {
        for (uint32_t value : {0u, 0xff000000u, 0x01020304u}) {
            for (int offset : {0, 1}) { // 8-aligned and only 4-aligned starts
                // Two spare pixels: at offset 1 the tile ends at index 16384, and index 16385 is
                // the guard.
                std::vector<uint32_t> buf(kTilePixels + 2, 0x77777777u);
                fillTile(buf.data() + offset, value);
                EXPECT_EQ(buf[static_cast<size_t>(offset) + kTilePixels], 0x77777777u);
                for (int i = 0; i < kTilePixels; ++i) {
                    ASSERT_EQ(buf[static_cast<size_t>(offset) + i], value) << i;
                }
                // The complement differs from what fillTile just left, so a fillPage32 that wrote
                // nothing would be noticed.
                fillPage32(buf.data() + offset, ~value);
                EXPECT_EQ(buf[static_cast<size_t>(offset)], ~value);
            }
        }
    });
}

TEST(TileFill, UniformTest32FindsAnyDifference) {
    PixelTest::forEachIsa([] {
        std::vector<uint32_t> page(kTilePixels, 0xff336699u);
        EXPECT_EQ(isUniformTile32(page.data()), 1);
        EXPECT_TRUE(isUniformPage32(page.data()));
        // Inner point found only by the full pass, each corner, the last pixel.
        for (int at : {64 * 128 + 64, 127, 16256, 16383, 1, 8000}) {
            SCOPED_TRACE(at);
            // Flips a single bit; the same flip below restores the page, so each position is
            // tested alone.
            page[at] ^= 0x00000100u;
            EXPECT_EQ(isUniformTile32(page.data()), 0);
            page[at] ^= 0x00000100u;
        }
        // Pixel 0 is the reference: differing there makes every other pixel
        // differ from it.
        page[0] = 0;
        EXPECT_EQ(isUniformTile32(page.data()), 0);
    });
}

TEST(TileFill, UniformTest8ComparesFourByteGroups) {
    PixelTest::forEachIsa([] {
        std::vector<uint8_t> page(kTilePixels, 0x42);
        EXPECT_EQ(isUniformTile8(page.data()), 1);
        // Bytes 1 to 3 share the first four-byte group with the reference byte. 124 starts the
        // last group of row 0, and 8159 = 63 * 128 + 95 is the last entry of kProbes.
        for (int at : {1, 2, 3, 64 * 128 + 64, 16383, 124, 8159}) {
            SCOPED_TRACE(at);
            page[at] = 0x43;
            EXPECT_EQ(isUniformTile8(page.data()), 0);
            EXPECT_FALSE(isUniformPage8(page.data()));
            page[at] = 0x42;
        }
    });
}

TEST(TileFill, WholePageBoxIsTheSameAsNoBox) {
    // Has depth fields that TileRect boxes here do not set; their values, 5 and 3, must not stop
    // the box from counting as the whole page.
    struct ImageBoxLike {
        int x, y, z, nx, ny, nz;
    };
    PixelTest::forEachIsa([] {
        std::vector<uint32_t> page(kTilePixels, 9);
        const ImageBoxLike whole{0, 0, 5, 128, 128, 3};
        EXPECT_EQ(isUniformTile32(page.data(), &whole), 1);
        page[16383] = 8;
        EXPECT_EQ(isUniformTile32(page.data(), &whole), 0);
        EXPECT_FALSE(isUniformPage32(page.data(), &whole));
        // A null box means the whole page, so the changed last pixel is still found.
        const ImageBoxLike* none = nullptr;
        EXPECT_EQ(isUniformTile32(page.data(), none), 0);
    });
}

TEST(TileFill, BoxTestLooksOnlyInsideTheBox) {
    struct Case {
        const char* name;
        TileRect box;
        int row;
        int column;
        int expect;
    };
    // Boxes are given as x, y, width, height. {10, 20, 30, 40} covers columns 10 to 39 and rows 20
    // to 59, so (59, 39) is its last pixel while columns 9 and 40 lie just outside. Column 9
    // shares the four-byte group 8 to 11 with column 10, so the one-byte test must respect the
    // exact edge. A box with no pixel on the page counts as uniform.
    const Case cases[] = {
        {"difference above the box", {0, 64, 128, 64}, 10, 5, 1},
        {"difference inside the box", {0, 64, 128, 64}, 100, 5, 0},
        {"difference at the far corner", {10, 20, 30, 40}, 59, 39, 0},
        {"difference left of the box", {10, 20, 30, 40}, 30, 9, 1},
        {"difference right of the box", {10, 20, 30, 40}, 30, 40, 1},
        {"one-pixel box", {7, 7, 1, 1}, 7, 8, 1},
        {"box cut to the page", {120, 120, 50, 50}, 127, 127, 0},
        {"box outside the page", {200, 0, 10, 10}, 0, 0, 1},
        {"empty box", {5, 5, 0, 9}, 5, 5, 1},
    };
    PixelTest::forEachIsa([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<uint32_t> page(kTilePixels, 0x10203040u);
            std::vector<uint8_t> page8(kTilePixels, 0x10);
            page[c.row * kTileSize + c.column] = 0x10203041u;
            page8[c.row * kTileSize + c.column] = 0x11;
            EXPECT_EQ(isUniformTile32(page.data(), &c.box), c.expect);
            EXPECT_EQ(isUniformTile8(page8.data(), &c.box), c.expect);
        }
    });
}

TEST(TileFill, BoxWithRowsOutsideUnreadable) {
    // Rows 0-63 unreadable: a box of rows 64-127 must not touch them.
    PixelTest::forEachIsa([] {
        GuardedPage<uint32_t> page;
        GuardedPage<uint8_t> page8;
        if (!page.ok() || !page8.ok()) {
            // The skip returns from this lambda only; the loop over the variants goes on and meets
            // the same check again.
            GTEST_SKIP() << "needs 4 KiB memory pages";
        }
        std::fill(page.data(), page.data() + kTilePixels, 3u);
        std::fill(page8.data(), page8.data() + kTilePixels, 3);
        // Has to happen before keepOnlyRows, after which a write would fault.
        page.at(100, 17) = 4;
        page8.at(100, 17) = 4;
        std::vector<int> rows;
        for (int r = 64; r < 128; ++r) {
            rows.push_back(r);
        }
        page.keepOnlyRows(rows);
        page8.keepOnlyRows(rows);
        const TileRect box{0, 64, 128, 64};
        EXPECT_EQ(isUniformTile32(page.data(), &box), 0);
        EXPECT_EQ(isUniformTile8(page8.data(), &box), 0);
        // Columns 0 to 16 stop right before the changed column 17, so the same rows now count as
        // uniform.
        const TileRect left{0, 64, 17, 64};
        EXPECT_EQ(isUniformTile32(page.data(), &left), 1);
        EXPECT_EQ(isUniformTile8(page8.data(), &left), 1);
    });
}

TEST(TileFill, WholePageProbesRejectInOrderBeforeTheFullPass) {
    // For a difference at probe k only the rows of pixel 0 and of probes
    // 0..k are readable: a test that read a later probe, or started the full
    // pass, would fault.
    PixelTest::forEachIsa([] {
        for (int k = 0; k < 7; ++k) {
            SCOPED_TRACE(k);
            GuardedPage<uint32_t> page;
            GuardedPage<uint8_t> page8;
            if (!page.ok() || !page8.ok()) {
                GTEST_SKIP() << "needs 4 KiB memory pages";
            }
            std::fill(page.data(), page.data() + kTilePixels, 0xcafef00du);
            std::fill(page8.data(), page8.data() + kTilePixels, 0xca);
            page.at(kProbes[k].row, kProbes[k].column) = 1;
            page8.at(kProbes[k].row, kProbes[k].column) = 1;
            // Row 0 is always kept because pixel 0 is the value the others are compared with.
            std::vector<int> rows = {0};
            for (int j = 0; j <= k; ++j) {
                rows.push_back(kProbes[j].row);
            }
            // For k = 3 the rows are 0, 127 and 31, which leaves packed memory pages 0, 15 and 3
            // readable. A full pass would fault at row 8.
            page.keepOnlyRows(rows);
            page8.keepOnlyRows(rows);
            EXPECT_EQ(isUniformTile32(page.data()), 0);
            EXPECT_EQ(isUniformTile8(page8.data()), 0);
        }
    });
}

TEST(TileFill, UnequalFirstBytesRejectAOneBytePageAtOnce) {
    PixelTest::forEachIsa([] {
        GuardedPage<uint8_t> page8;
        if (!page8.ok()) {
            GTEST_SKIP() << "needs 4 KiB memory pages";
        }
        std::fill(page8.data(), page8.data() + kTilePixels, 0);
        page8.at(0, 2) = 1;
        // Leaves rows 0 to 31 readable, so the answer must come before anything reads row 127,
        // where the second probe lies.
        page8.keepOnlyRows({0});
        EXPECT_EQ(isUniformTile8(page8.data()), 0);
    });
}
