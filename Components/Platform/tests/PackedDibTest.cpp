/*
 * Checks the reading of packed DIBs, that is a header, colour masks or a colour table, and pixel
 * rows in one block of memory. The blocks are built byte by byte, often with one deliberate fault.
 * platCheckPackedDib judges a block and fills a layout, and platReadDibPixels needs that layout to
 * write four bytes per pixel, top row first. Run-length data is also compared with a second,
 * simple decoder kept here.
 */
#include "Components/Platform/GDI/PackedDib.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Platform/GDI/DibTypes.h"

namespace {

// A packed DIB under construction, little-endian field by field.
struct DibBuilder {
    std::vector<uint8_t> bytes;
    // Takes a wider type for convenience and keeps the low 16 bits.
    void u16(uint32_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    }
    // Overwrites a field that is already there, which lets a test spoil one value of an otherwise
    // good header. The caller must keep at + 3 inside the block, for nothing is checked.
    void set32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    }
    void set16(size_t at, uint32_t v) {
        bytes[at] = uint8_t(v);
        bytes[at + 1] = uint8_t(v >> 8);
    }
    // A 40-byte header.
    DibBuilder& header(int32_t w, int32_t h, uint16_t bits, uint32_t compression = BI_RGB,
                       uint32_t clrUsed = 0, uint32_t sizeImage = 0) {
        // The fields follow at fixed offsets: size 0, width 4, height 8, planes 12, bit count 14,
        // compression 16, image size 20, two resolutions 24 and 28, colours used 32, important
        // colours 36. A negative height is stored in two's complement and means that the top row
        // comes first.
        u32(40);
        u32(uint32_t(w));
        u32(uint32_t(h));
        u16(1);
        u16(bits);
        u32(compression);
        u32(sizeImage);
        u32(2835);
        u32(2835);
        u32(clrUsed);
        u32(0);
        return *this;
    }
    // Returns the builder, as header and zeros do, so calls can be chained. u16 and u32 return
    // nothing and therefore end a chain.
    DibBuilder& raw(std::initializer_list<uint8_t> b) {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    DibBuilder& zeros(size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
};

// Joins the four bytes of pixel (x, y) with blue lowest and alpha highest: the bytes 7, 8, 9, 255
// read as 0xFF090807.
uint32_t pixel(const std::vector<uint8_t>& px, int w, int x, int y) {
    const uint8_t* p = px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Checks first, since the size of the output comes from the layout. The output starts as 0xCD
// bytes, so a pixel that the reader leaves out shows up as 0xCDCDCDCD and not as a plausible
// black.
std::vector<uint8_t> readAll(const DibBuilder& b, PackedDibLayout* layout, bool* alpha) {
    EXPECT_EQ(platCheckPackedDib(b.bytes.data(), b.bytes.size(), layout), DibCheck::Ok);
    std::vector<uint8_t> out(size_t(layout->width) * size_t(layout->height) * 4, 0xCD);
    EXPECT_TRUE(platReadDibPixels(b.bytes.data(), b.bytes.size(), *layout, out.data(), alpha));
    return out;
}

} // namespace

TEST(PackedDib, MalformedBlocksAreRefusedBeforeAnyPixelIsRead) {
    struct Case {
        const char* name;
        DibBuilder block;
        DibCheck expected;
    };
    // A well-formed header for the cases to start from, so that each result can be traced to the
    // one thing a case gets wrong.
    auto base = [](int32_t w, int32_t h, uint16_t bits) {
        DibBuilder b;
        b.header(w, h, bits);
        return b;
    };
    std::vector<Case> cases;
    // Three bytes cannot even hold the size field. The next block holds it, but ends inside the
    // header that it announces.
    cases.push_back({"three bytes", DibBuilder().raw({40, 0, 0}), DibCheck::TooSmallForHeader});
    cases.push_back(
        {"header cut short", DibBuilder().raw({40, 0, 0, 0, 1, 0}), DibCheck::TooSmallForHeader});
    {
        // The list takes a copy of b each time, so the second change of the size field does not
        // touch the case already stored.
        DibBuilder b = base(1, 1, 24).zeros(4);
        b.set32(0, 41);
        cases.push_back({"header size 41", b, DibCheck::BadHeaderSize});
        b.set32(0, 0xFFFFFFF0u);
        cases.push_back({"header size past the block", b, DibCheck::BadHeaderSize});
    }
    // The four zero bytes are one full row: 3 bytes for a 24-bit pixel, padded to 4. Nothing but
    // the size in the header is wrong.
    cases.push_back({"width 0", base(0, 1, 24).zeros(4), DibCheck::BadWidth});
    cases.push_back({"negative width", base(-3, 1, 24).zeros(12), DibCheck::BadWidth});
    cases.push_back({"height 0", base(1, 0, 24).zeros(4), DibCheck::BadHeight});
    // The most negative 32-bit number has no positive counterpart, so it cannot be turned into a
    // row count.
    cases.push_back({"most negative height", base(1, INT32_MIN, 24).zeros(4), DibCheck::BadHeight});
    {
        DibBuilder b = base(1, 1, 24).zeros(4);
        // Offset 12 holds the number of planes, after the 4-byte size, width and height.
        b.set16(12, 2);
        cases.push_back({"two planes", b, DibCheck::BadPlanes});
    }
    cases.push_back({"bit count 7", base(1, 1, 7).zeros(4), DibCheck::BadBitCount});
    cases.push_back({"bit count 0", base(1, 1, 0).zeros(4), DibCheck::BadBitCount});
    {
        DibBuilder b;
        // Room for three 4-byte masks and one padded row, so the bit count is the only thing to
        // object to.
        b.header(1, 1, 24, BI_BITFIELDS).zeros(16);
        cases.push_back({"bit fields at 24 bits", b, DibCheck::BadBitCount});
    }
    {
        DibBuilder b;
        // An 8-bit image with no colour count has 256 entries of 4 bytes, 1024 in all. The 2 bytes
        // after them match the declared size of the compressed data.
        b.header(1, 1, 8, BI_RLE4, 0, 2).zeros(1024 + 2);
        cases.push_back({"RLE4 at 8 bits", b, DibCheck::BadBitCount});
    }
    {
        DibBuilder b;
        b.header(1, 1, 24, BI_JPEG).zeros(4);
        cases.push_back({"JPEG inside", b, DibCheck::BadCompression});
        DibBuilder c;
        c.header(1, 1, 24, 99).zeros(4);
        cases.push_back({"unknown compression", c, DibCheck::BadCompression});
        DibBuilder d;
        // Run-length data is written from the bottom row up, so a negative height cannot go with
        // it.
        d.header(1, -1, 8, BI_RLE8, 0, 2).zeros(1024 + 2);
        cases.push_back({"top-down RLE", d, DibCheck::BadCompression});
    }
    {
        DibBuilder b;
        // The table is present in full, 257 entries of 4 bytes, so the refusal is about the count:
        // 8 bits can name no more than 256 colours.
        b.header(1, 1, 8, BI_RGB, 257).zeros(257 * 4 + 4);
        cases.push_back({"257 colours at 8 bits", b, DibCheck::BadColorTableSize});
        DibBuilder c;
        // A count of 0 means 256 entries at 8 bits, and 255 are there: 1020 bytes where 1024 are
        // needed.
        c.header(1, 1, 8, BI_RGB, 0).zeros(255 * 4);
        cases.push_back({"colour table past the end", c, DibCheck::ColorTablePastBlock});
        DibBuilder d;
        // At 24 bits the table is not needed for the colours but still stands before the pixels,
        // so its size counts. This one claims almost 16 GiB.
        d.header(1, 1, 24, BI_RGB, 0xFFFFFFFFu).zeros(4);
        cases.push_back({"huge optional table at 24 bits", d, DibCheck::ColorTablePastBlock});
        DibBuilder e;
        // Eight bytes hold two of the three masks.
        e.header(1, 1, 32, BI_BITFIELDS).zeros(8);
        cases.push_back({"masks past the end", e, DibCheck::ColorTablePastBlock});
    }
    // 3 pixels of 24 bits need 9 bytes, padded to 12: 11 are one short.
    cases.push_back({"row padding missing", base(3, 1, 24).zeros(11), DibCheck::PixelsPastBlock});
    cases.push_back(
        {"one row of two missing", base(3, 2, 24).zeros(12), DibCheck::PixelsPastBlock});
    // A row would take 2^33 - 4 bytes and there are 2^31 - 1 rows. The product is just below 2^64
    // and too large for a signed 64-bit number.
    cases.push_back({"rows far past the end", base(0x7FFFFFFF, 0x7FFFFFFF, 32).zeros(64),
                     DibCheck::PixelsPastBlock});
    {
        DibBuilder b;
        // The header declares 5000 bytes of compressed data where 2 follow.
        b.header(4, 4, 8, BI_RLE8, 0, 5000).zeros(1024 + 2);
        cases.push_back({"RLE size past the end", b, DibCheck::PixelsPastBlock});
        DibBuilder c;
        // The length of run-length data does not follow from width and height, so the header has
        // to state it.
        c.header(4, 4, 8, BI_RLE8, 0, 0).zeros(1024 + 2);
        cases.push_back({"RLE without its size", c, DibCheck::NoCompressedSize});
        DibBuilder d;
        d.header(30001, 1, 8, BI_RLE8, 0, 2).zeros(1024 + 2);
        cases.push_back({"RLE wider than 30000", d, DibCheck::TooLarge});
        DibBuilder e;
        e.header(1, 30001, 4, BI_RLE4, 0, 2).zeros(64 + 2);
        cases.push_back({"RLE higher than 30000", e, DibCheck::TooLarge});
        DibBuilder f;
        // Two bytes of data may declare an image of any size, so the block's length sets no bound
        // for the output. Besides the 30,000 limit on each side, the number of pixels is limited:
        // 30000 x 1366 is refused, and one row less, 40,950,000 pixels, still passes.
        f.header(30000, 1366, 8, BI_RLE8, 0, 2).zeros(1024 + 2);
        cases.push_back({"RLE of 40,980,000 pixels", f, DibCheck::TooLarge});
        DibBuilder g;
        g.header(30000, 1365, 8, BI_RLE8, 0, 2).zeros(1024 + 2);
        cases.push_back({"RLE of 40,950,000 pixels", g, DibCheck::Ok});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact-size heap copy, so that any read past it is caught.
        std::vector<uint8_t> exact(c.block.bytes);
        PackedDibLayout layout;
        EXPECT_EQ(platCheckPackedDib(exact.data(), exact.size(), &layout), c.expected)
            << platDibCheckText(platCheckPackedDib(exact.data(), exact.size(), &layout));
    }
    PackedDibLayout layout;
    EXPECT_EQ(platCheckPackedDib(nullptr, 100, &layout), DibCheck::NoBlock);
}

TEST(PackedDib, LayoutOfTheClipboardForms) {
    // 3 x 2 at 24 bits: rows of 9 bytes padded to 12.
    DibBuilder b;
    b.header(3, -2, 24).zeros(24);
    PackedDibLayout l;
    // The negative height comes back as a flag and a positive row count, so later code need not
    // handle the sign.
    ASSERT_EQ(platCheckPackedDib(b.bytes.data(), b.bytes.size(), &l), DibCheck::Ok);
    EXPECT_EQ(l.rowStride, 12u);
    EXPECT_EQ(l.bitsOffset, 40u);
    EXPECT_TRUE(l.topDown);
    EXPECT_EQ(l.height, 2);

    // Bit fields: the bits start after the header and three masks.
    DibBuilder f;
    f.header(1, 1, 32, BI_BITFIELDS).u32(0xFF0000);
    f.u32(0xFF00);
    f.u32(0xFF);
    f.zeros(4);
    // 40 bytes of header and 3 masks of 4 bytes put the pixels at 52.
    ASSERT_EQ(platCheckPackedDib(f.bytes.data(), f.bytes.size(), &l), DibCheck::Ok);
    EXPECT_EQ(l.bitsOffset, 52u);
    EXPECT_EQ(l.redMask, 0xFF0000u);

    // 8 bits with biClrUsed 0: 256 entries.
    DibBuilder p;
    p.header(1, 1, 8).zeros(1024 + 4);
    ASSERT_EQ(platCheckPackedDib(p.bytes.data(), p.bytes.size(), &l), DibCheck::Ok);
    EXPECT_EQ(l.colorCount, 256u);
    EXPECT_EQ(l.bitsOffset, 40u + 1024u);

    // A file's bits offset may not point into the colour table.
    EXPECT_EQ(platCheckPackedDib(p.bytes.data(), p.bytes.size(), &l, 100), DibCheck::BadBitsOffset);
}

TEST(PackedDib, ReadsEveryFormTopRowFirst) {
    PackedDibLayout l;
    // Starts as true so that the first form proves that the reader sets it to false.
    bool alpha = true;
    {
        SCOPED_TRACE("24 bits bottom-up");
        DibBuilder b;
        b.header(2, 2, 24);
        // Two pixels take 6 bytes, padded to 8. The bottom row comes first in memory, so the top
        // left pixel comes from the second group: 7, 8, 9 become 0xFF090807 with a filled-in
        // alpha.
        b.raw({1, 2, 3, 4, 5, 6, 0, 0}); // bottom row
        b.raw({7, 8, 9, 10, 11, 12, 0, 0});
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 2, 0, 0), 0xFF090807u);
        EXPECT_EQ(pixel(px, 2, 1, 1), 0xFF060504u);
        EXPECT_FALSE(alpha);
    }
    {
        SCOPED_TRACE("32 bits with alpha bytes keeps them");
        DibBuilder b;
        // One alpha byte that is not 0 makes the whole image keep its alpha, so the second pixel
        // stays fully transparent.
        b.header(1, -2, 32).raw({1, 2, 3, 0x80, 4, 5, 6, 0});
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 1, 0, 0), 0x80030201u);
        EXPECT_EQ(pixel(px, 1, 0, 1), 0x00060504u);
        EXPECT_TRUE(alpha);
    }
    {
        SCOPED_TRACE("32 bits with no alpha byte set reads opaque");
        DibBuilder b;
        b.header(1, 1, 32).raw({1, 2, 3, 0});
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 1, 0, 0), 0xFF030201u);
        EXPECT_FALSE(alpha);
    }
    {
        SCOPED_TRACE("1 bit with a two-entry table");
        DibBuilder b;
        b.header(9, 1, 1, BI_RGB, 2).raw({0, 0, 0, 0, 255, 255, 255, 0});
        // The highest bit is the leftmost pixel. Nine pixels spill into a second byte, whose top
        // bit is pixel 8, and the row is padded to 4 bytes.
        b.raw({0x80, 0x80, 0, 0}); // pixels 0 and 8 are set
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 9, 0, 0), 0xFFFFFFFFu);
        EXPECT_EQ(pixel(px, 9, 1, 0), 0xFF000000u);
        EXPECT_EQ(pixel(px, 9, 8, 0), 0xFFFFFFFFu);
    }
    {
        SCOPED_TRACE("4 bits, index past a short table reads black");
        DibBuilder b;
        b.header(2, 1, 4, BI_RGB, 1).raw({10, 20, 30, 0});
        // The high half comes first: index 0 gives the single entry 10, 20, 30, which reads as
        // 0x1E140A, and index 5 has no entry.
        b.raw({0x05, 0, 0, 0});
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 2, 0, 0), 0xFF1E140Au);
        EXPECT_EQ(pixel(px, 2, 1, 0), 0xFF000000u);
    }
    {
        SCOPED_TRACE("16 bits 5-5-5");
        DibBuilder b;
        // The bytes make the word 0x7C1F, red 31, green 0 and blue 31. The largest 5-bit value,
        // 31, becomes 255.
        b.header(1, 1, 16).raw({0x1F, 0x7C, 0, 0}); // red and blue full
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 1, 0, 0), 0xFFFF00FFu);
    }
    {
        SCOPED_TRACE("16 bits 5-6-5 bit fields");
        DibBuilder b;
        b.header(1, 1, 16, BI_BITFIELDS).u32(0xF800);
        b.u32(0x07E0);
        b.u32(0x001F);
        b.raw({0xE0, 0x07, 0, 0}); // green full
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 1, 0, 0), 0xFF00FF00u);
    }
    {
        SCOPED_TRACE("RLE8 with runs, absolute mode, delta and end");
        DibBuilder b;
        std::vector<uint8_t> table(1024, 0);
        // Table entries are stored as blue, green, red and a spare byte, so offset 2 is red and
        // offset 1 green.
        table[4 * 1 + 2] = 255;                       // index 1 red
        table[4 * 2 + 1] = 255;                       // index 2 green
        // The data begins with the bottom row. The absolute run of 3 indices takes a fourth byte
        // because such runs are padded to an even length.
        std::vector<uint8_t> rle = {3, 1,             // three reds
                                    0, 0,             // end of line
                                    0, 3, 2, 1, 2, 0, // absolute 2 1 2, padded
                                    0, 1};            // end of bitmap
        b.header(3, 2, 8, BI_RLE8, 0, uint32_t(rle.size()));
        b.bytes.insert(b.bytes.end(), table.begin(), table.end());
        b.bytes.insert(b.bytes.end(), rle.begin(), rle.end());
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 3, 0, 1), 0xFFFF0000u); // bottom row: reds
        EXPECT_EQ(pixel(px, 3, 0, 0), 0xFF00FF00u); // top row: green red green
        EXPECT_EQ(pixel(px, 3, 1, 0), 0xFFFF0000u);
    }
    {
        SCOPED_TRACE("RLE runs that leave the image are clipped");
        DibBuilder b;
        // A run of 200 fills the 2-pixel bottom row and goes on past it, the delta jumps 250 right
        // and 250 up, and the next run of 255 lies wholly outside. The rest must be clipped while
        // the pixels inside the row are kept.
        std::vector<uint8_t> rle = {200, 1, 0, 2, 250, 250, 255, 1, 0, 1};
        b.header(2, 2, 8, BI_RLE8, 2, uint32_t(rle.size()));
        b.raw({0, 0, 0, 0, 0, 0, 255, 0});
        b.bytes.insert(b.bytes.end(), rle.begin(), rle.end());
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 2, 1, 1), 0xFFFF0000u);
    }
    {
        SCOPED_TRACE("12-byte core header with 3-byte colours");
        DibBuilder b;
        // The old header has 16-bit fields: its size of 12, then width, height, planes and bit
        // count, here 1 each. Its colours have no spare byte, so the second entry is 1, 2, 3, and
        // the set bit selects it.
        b.u32(12);
        b.u16(1);
        b.u16(1);
        b.u16(1);
        b.u16(1);
        b.raw({0, 0, 0, 1, 2, 3}); // two entries
        b.raw({0x80, 0, 0, 0});
        auto px = readAll(b, &l, &alpha);
        EXPECT_EQ(pixel(px, 1, 0, 0), 0xFF030201u);
    }
}

namespace {

// Run-length rows decoded the plain way: an index plane, every pixel
// visited. The reading under test must give the same pixels.
std::vector<uint8_t> referenceRle(const std::vector<uint8_t>& src, bool four, int w, int h,
                                  const std::vector<uint32_t>& palette) {
    // Starting from zeros gives index 0 to pixels that the data never reaches. Rows are kept in
    // the order of the data, bottom first, and turned over at the end.
    std::vector<uint8_t> indices(size_t(w) * size_t(h), 0);
    int64_t x = 0, y = 0;
    size_t i = 0;
    // The position moves on even when the pixel falls outside the image, so a run that leaves the
    // row does not shift what follows.
    auto put = [&](uint8_t index) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            indices[size_t(y) * size_t(w) + size_t(x)] = index;
        ++x;
    };
    const size_t n = src.size();
    // Commands are pairs of bytes, so a single byte left at the end is dropped.
    while (i + 1 < n && y < h) {
        const uint8_t count = src[i], value = src[i + 1];
        i += 2;
        if (count) {
            // A 4-bit run alternates between the two halves of its byte, high half first: 3, 0x12
            // gives 1, 2, 1.
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= n)
                break;
            // A delta is added to the current position, right and up; neither goes back.
            x += src[i];
            y += src[i + 1];
            i += 2;
        } else {
            // Five 4-bit indices need (5 + 1) / 2 = 3 bytes.
            const size_t bytes = four ? (value + 1) / 2 : value;
            // i is at most n here, so the subtraction cannot wrap. An absolute run that is cut
            // short writes nothing at all, not even the bytes that are there.
            if (bytes > n - i)
                break;
            for (int k = 0; k < value; ++k) {
                const uint8_t b = src[i + (four ? size_t(k / 2) : size_t(k))];
                put(four ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            // Rounds up to an even count: 3 bytes of indices are followed by one of padding, so 4
            // are passed over.
            i += (bytes + 1) & ~size_t(1);
        }
    }
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // Row 0 of the data is the bottom row and goes to h - 1. The word is copied in the
            // machine's own byte order, which on a little-endian machine puts blue first.
            const uint32_t word = palette[indices[size_t(r) * size_t(w) + size_t(c)]];
            std::memcpy(&out[(size_t(h - 1 - r) * size_t(w) + size_t(c)) * 4], &word, 4);
        }
    return out;
}

} // namespace

// Compressed rows are read into the pixels directly: what the data gives,
// clipped to the image, and the pixel of index 0 everywhere else - also for
// a few bytes that declare a large image.
TEST(PackedDib, RunLengthRowsMatchAPlainDecodingWhateverTheDataSays) {
    struct Case {
        const char* name;
        int w, h;
        bool four;
        std::vector<uint8_t> rle;
    };
    std::vector<uint8_t> big = {7, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0};
    // Each group jumps 250 right and 200 up and then draws 9 pixels. The first three runs begin at
    // x 255, 514 and 773; the fourth would begin at 1032, beyond the width of 1024, so it and
    // those after it are clipped.
    for (int k = 0; k < 10; ++k) // deltas that walk up the image
        big.insert(big.end(), {0, 2, 250, 200, 9, 0x9A});
    // Several rows have no end marker or stop in the middle of a command. In the absolute run cut
    // short 9 indices are announced and 3 follow, so the expected picture is index 0 throughout.
    const Case cases[] = {
        {"RLE4 odd runs and absolute",
         5,
         3,
         true,
         {3, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}},
        {"RLE4 run past the row", 4, 2, true, {9, 0x21, 0, 0, 2, 0x33}},
        {"RLE8 delta past the right edge", 3, 3, false, {1, 3, 0, 2, 5, 1, 2, 4, 0, 0, 1, 5}},
        {"RLE8 data ending in a row", 6, 4, false, {2, 1, 0, 0, 3}},
        {"RLE8 absolute run cut short", 4, 2, false, {0, 9, 1, 2, 3}},
        {"RLE4 of 1024 x 12801 from a few bytes", 1024, 12801, true, big},
    };
    // The first 16 colours differ, so a wrong index shows as a wrong pixel; the 8-bit cases stay
    // within them too. 15 times 0x0F0B07 is 0xE1A569, so no channel runs over into the next.
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i < 16 ? 0xFF000000u | (i * 0x0F0B07u) : 0xFF000000u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t colours = c.four ? 16 : 256;
        DibBuilder b;
        b.header(c.w, c.h, c.four ? 4 : 8, c.four ? BI_RLE4 : BI_RLE8, colours,
                 uint32_t(c.rle.size()));
        // The table is written with its spare byte 0, while the expected palette has alpha 255,
        // which is what the reader must fill in.
        for (uint32_t i = 0; i < colours; ++i)
            b.u32(palette[i] & 0xFFFFFFu);
        b.bytes.insert(b.bytes.end(), c.rle.begin(), c.rle.end());
        PackedDibLayout l;
        bool alpha = true;
        const std::vector<uint8_t> px = readAll(b, &l, &alpha);
        EXPECT_TRUE(px == referenceRle(c.rle, c.four, c.w, c.h, palette));
    }
}

TEST(PackedDib, HandMadeLayoutsAreHeldToTheBlock) {
    DibBuilder b;
    b.header(2, 2, 24).zeros(16);
    PackedDibLayout l;
    ASSERT_EQ(platCheckPackedDib(b.bytes.data(), b.bytes.size(), &l), DibCheck::Ok);
    std::vector<uint8_t> out(16);
    // The layout is a plain record that a caller can alter after the check, so the reader has to
    // compare it with the block again.
    PackedDibLayout bad = l;
    // Three rows of 8 bytes need 24 where 16 are present. The output has room for two rows as
    // well, so the refusal must come before any writing.
    bad.height = 3; // rows no longer inside pixelBytes
    EXPECT_FALSE(platReadDibPixels(b.bytes.data(), b.bytes.size(), bad, out.data(), nullptr));
    bad = l;
    // The block has 56 bytes, so the pixels would start at 52 and 4 of the 16 would be left.
    bad.bitsOffset = b.bytes.size() - 4;
    EXPECT_FALSE(platReadDibPixels(b.bytes.data(), b.bytes.size(), bad, out.data(), nullptr));
}
