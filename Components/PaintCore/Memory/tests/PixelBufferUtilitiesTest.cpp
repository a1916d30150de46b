/*
 * Checks in-place pixel work on small images whose results can be worked out by hand: flips,
 * quarter turns, channel swaps, alpha repair, selection stripes, outlines, zero-run packing, BMP
 * output and two render helpers. Images come from makeImage, which fills pixels from a callback,
 * and sit in a Held, through which the tests call the operation and then read words() or bytes()
 * back. Several tests apply operations in sequence to one image, so a later expectation depends on
 * the earlier calls having run.
 */
#include "Components/PaintCore/Memory/PixelBufferUtilities.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/tests/RenderTestSupport.h"

using rendertest::Held;
using rendertest::makeImage;

namespace {

// Copies sizeX * sizeY 32-bit words, so it suits 4-channel images only. The sizes are read at the
// time of the call, so after a quarter turn the words come out in the new row order.
std::vector<uint32_t> wordsOf(const Held& h) {
    return std::vector<uint32_t>(h.words(), h.words() + int64_t(h->sizeX) * h->sizeY);
}

} // namespace

TEST(ilDKMemoryImgPixels, FlipsAndTurnsRestore) {
    // A fixed seed gives the same pixels on each run. The sides 7 and 4 differ, so a turn that
    // failed to swap the sizes would show.
    std::mt19937 rng(1);
    for (int channels : {1, 4}) {
        SCOPED_TRACE(channels);
        Held img(makeImage(7, 4, channels, [&](int32_t, int32_t) { return rng(); }));
        // Every byte of the buffer, whatever the channel count.
        auto all = [&] {
            return std::vector<uint8_t>(img.bytes(),
                                        img.bytes() + int64_t(img->sizeX) * img->sizeY * channels);
        };
        const auto start = all();
        auto same = [&] { return all() == start; };
        img->flipHorizontal();
        // Without this check a flip that did nothing would pass the restore test below.
        EXPECT_FALSE(same());
        img->flipHorizontal();
        EXPECT_TRUE(same());
        img->flipVertical();
        EXPECT_FALSE(same());
        img->flipVertical();
        EXPECT_TRUE(same());
        img->rotate90();
        EXPECT_EQ(img->sizeX, 4);
        EXPECT_EQ(img->sizeY, 7);
        EXPECT_EQ(img->validate(), 0);
        img->rotate270();
        EXPECT_EQ(img->sizeX, 7);
        EXPECT_EQ(img->sizeY, 4);
        EXPECT_TRUE(same());
    }
}

TEST(ilDKMemoryImgPixels, QuarterTurnMovesPixels) {
    // Rows (a b c) and (d e f) turn into (d a), (e b), (f c).
    Held img(makeImage(3, 2, 4, [](int32_t x, int32_t y) { return uint32_t('a' + x + 3 * y); }));
    img->rotate90();
    // The 3 x 2 image is now 2 x 3, so the words read in pairs: row 0 is (d a), the old first
    // column from bottom to top.
    const std::vector<uint32_t> expected = {'d', 'a', 'e', 'b', 'f', 'c'};
    EXPECT_EQ(wordsOf(img), expected);
    // The first counter-turn undoes the clockwise one and the second turns the original once,
    // giving rows (c f), (b e), (a d).
    img->rotate270();
    img->rotate270();
    const std::vector<uint32_t> counter = {'c', 'f', 'b', 'e', 'a', 'd'};
    EXPECT_EQ(wordsOf(img), counter);
}

TEST(ilDKMemoryImgPixels, QuarterTurnsOfSizesAcrossTheBlocks) {
    // Sizes on both sides of the blocks the turn copies in, against the
    // turn's definition: clockwise, output (x, y) of the H x W result holds
    // source (y, H - 1 - x); counter-clockwise, source (W - 1 - y, x).
    struct Size {
        int32_t w, h;
    };
    for (const Size size : {Size{1, 1}, Size{1, 17}, Size{17, 1}, Size{15, 16}, Size{16, 16},
                            Size{17, 33}, Size{130, 5}, Size{128, 128}}) {
        for (int channels : {1, 4}) {
            for (bool clockwise : {true, false}) {
                SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << ", " << channels
                                                << (clockwise ? " clockwise" : " counter"));
                // Horizontal neighbours differ by 977 and vertical ones by 131. Neither is a
                // multiple of 256, so an error of one pixel also shows in the low byte that a
                // 1-channel image keeps.
                auto value = [](int32_t x, int32_t y) { return uint32_t(x * 977 + y * 131 + 7); };
                Held img(makeImage(size.w, size.h, channels, value));
                if (clockwise)
                    img->rotate90();
                else
                    img->rotate270();
                // These assert rather than expect, because the loops below use size.h as the row
                // length and would index wrongly if the turn had not swapped the sizes.
                ASSERT_EQ(img->sizeX, size.h);
                ASSERT_EQ(img->sizeY, size.w);
                for (int32_t y = 0; y < size.w; ++y) {
                    for (int32_t x = 0; x < size.h; ++x) {
                        // For 17 x 33 turned clockwise, output (0, 0) wants source (0, 32), the
                        // bottom-left pixel; counter-clockwise it wants source (16, 0), the
                        // top-right one.
                        const uint32_t want =
                            clockwise ? value(y, size.h - 1 - x) : value(size.w - 1 - y, x);
                        const int64_t i = int64_t(y) * size.h + x;
                        const uint32_t got = channels == 4 ? img.words()[i] : img.bytes()[i];
                        ASSERT_EQ(got, channels == 4 ? want : want & 0xffu) << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST(ilDKMemoryImgPixels, OtherChannelCountsAreLeftAlone) {
    // The 18 bytes get distinct values 0 to 17, so moving even one of them would break the
    // comparison with the copy.
    std::vector<uint8_t> pixels(3 * 2 * 3, 0);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i);
    const auto before = pixels;
    ilDKMemoryImg img(pixels.data(), ilSize(3, 2, 1, 3), DataType::UChar,
                      DimensionOrder::Interleaved);
    img.rotate90();
    img.flipHorizontal();
    img.swapRedBlue();
    EXPECT_EQ(img.sizeX, 3);
    EXPECT_EQ(img.sizeY, 2);
    EXPECT_EQ(pixels, before);
}

TEST(ilDKMemoryImgPixels, ChannelReordering) {
    // The lowest byte of a word is red, so 0x44332211 holds red 11, green 22, blue 33 and alpha
    // 44. Swapping red and blue gives 0x44112233.
    Held img(makeImage(2, 1, 4, [](int32_t x, int32_t) { return x ? 0xAABBCCDDu : 0x44332211u; }));
    img->swapRedBlue();
    EXPECT_EQ(img.words()[0], 0x44112233u);
    // Each swap is its own inverse. Repeating it brings back the starting word, so the next
    // operation is checked from 0x44332211 again.
    img->swapRedBlue();
    img->swapGreenAlpha();
    EXPECT_EQ(img.words()[0], 0x22334411u);
    img->swapGreenAlpha();
    img->reverseChannelOrder();
    EXPECT_EQ(img.words()[0], 0x11223344u);
    EXPECT_EQ(img.words()[1], 0xDDCCBBAAu);
}

TEST(ilDKMemoryImgPixels, FixPremultipliedAlpha) {
    // Packs red into the lowest byte and alpha into the highest. Arguments must lie within 0 to
    // 255, or they would spill into the next channel.
    auto px = [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return r | g << 8 | b << 16 | a << 24;
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> before, after;
    };
    // The largest excess of a colour over its alpha picks the repair for the whole image. In
    // "slight excess" red 102 over alpha 100 lifts that alpha to 102. In "unmultiplied" the excess
    // is 50, so colours are scaled by alpha and rounded down: 150 * 100 / 255 = 58 and 100 * 200 /
    // 255 = 78. A zero pixel stays zero beside one with alpha, but turns opaque black when no
    // pixel has any.
    const std::vector<Case> cases = {
        {"valid pixels stay", {px(10, 20, 30, 40), 0u}, {px(10, 20, 30, 40), 0u}},
        // Excess of at most 2: only the offending alphas rise to the largest byte.
        {"slight excess",
         {px(102, 50, 0, 100), px(10, 20, 30, 200)},
         {px(102, 50, 0, 102), px(10, 20, 30, 200)}},
        // A larger excess with some alpha: every pixel is premultiplied, the
        // valid one darkens too.
        {"unmultiplied",
         {px(150, 0, 0, 100), px(100, 100, 100, 200)},
         {px(58, 0, 0, 100), px(78, 78, 78, 200)}},
        // No alpha anywhere: opaque, colours kept.
        {"no alpha", {px(150, 7, 0, 0), 0u}, {px(150, 7, 0, 255), px(0, 0, 0, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held img(makeImage(2, 1, 4, [&](int32_t x, int32_t) { return c.before[size_t(x)]; }));
        img->fixPremultipliedAlpha();
        EXPECT_EQ(wordsOf(img), c.after);
    }
    // A 1-channel image is left alone.
    Held mask(makeImage(2, 1, 1, [](int32_t x, int32_t) { return x ? 9u : 3u; }));
    mask->fixPremultipliedAlpha();
    EXPECT_EQ(mask.bytes()[0], 3);
    EXPECT_EQ(mask.bytes()[1], 9);
}

TEST(ilDKMemoryImgPixels, MarchingAntsStripes) {
    Held img(makeImage(9, 3, 4, [](int32_t, int32_t) { return 0x12345678u; }));
    std::vector<uint8_t> mask(9 * 3, 1);
    // The last pixel of row 0 is outside the mask. It is expected to become 0, not to keep its old
    // value.
    mask[8] = 0;
    img->drawMarchingAnts(mask.data(), 0, nullptr);
    const uint32_t B = 0xFF000000u, W = 0xFFFFFFFFu;
    // With n = (x + row + 1) & 7, n from 0 to 3 is black and 4 to 7 is white. Row 0 starts at n =
    // 1, so three blacks come before the whites; row 1 starts at 2 and its stripes sit one pixel
    // further left.
    const std::vector<uint32_t> row0 = {B, B, B, W, W, W, W, B, 0};
    const std::vector<uint32_t> row1 = {B, B, W, W, W, W, B, B, B};
    EXPECT_EQ(std::vector<uint32_t>(img.words(), img.words() + 9), row0);
    EXPECT_EQ(std::vector<uint32_t>(img.words() + 9, img.words() + 18), row1);

    // A clip limits the region; its first row starts the phase.
    Held other(makeImage(9, 3, 4, [](int32_t, int32_t) { return 5u; }));
    const ImageBox clip(2, 1, 0, 3, 1, 1);
    other->drawMarchingAnts(mask.data(), 0, &clip);
    // Pixels outside the clip keep their old value, unlike unmasked pixels inside the region,
    // which are cleared.
    EXPECT_EQ(other.words()[0], 5u);
    EXPECT_EQ(other.words()[9 + 2], B); // (2 + 0 + 1) & 7 = 3
    EXPECT_EQ(other.words()[9 + 3], W);
}

TEST(ilDKMemoryImgPixels, OutlineOfASquare) {
    Held img(makeImage(10, 10, 1, [](int32_t x, int32_t y) {
        return (x >= 2 && x < 7 && y >= 3 && y < 8) ? 255u : 0u;
    }));
    ImageBox box;
    img->outlineMask(128, nullptr, &box);
    auto at = [&](int x, int y) { return img.bytes()[y * 10 + x]; };
    // Row pass: the square's first column and the first zero column after.
    EXPECT_EQ(at(2, 5), 255);
    EXPECT_EQ(at(7, 5), 255);
    EXPECT_EQ(at(3, 5), 0);
    EXPECT_EQ(at(6, 5), 0);
    // Column pass: the square's first row and the first row after it, the
    // marked zero column counting as inside.
    EXPECT_EQ(at(4, 3), 255);
    EXPECT_EQ(at(4, 8), 255);
    EXPECT_EQ(at(7, 8), 255);
    EXPECT_EQ(at(8, 5), 0);
    EXPECT_EQ(at(0, 0), 0);
    // The box encloses the marks rather than the square. They reach one column and one row past
    // it, so a 5 x 5 square gives 6 x 6.
    EXPECT_EQ(box, ImageBox(2, 3, 0, 6, 6, 1));

    Held blank(makeImage(4, 4, 1, [](int32_t, int32_t) { return 0u; }));
    // The box still holds the square's result here, so the zeros below prove that an empty mask
    // overwrites it.
    blank->outlineMask(128, nullptr, &box);
    EXPECT_EQ(box, ImageBox(0, 0, 0, 0, 0, 0));
}

TEST(PixelBufferUtilities, PackZeroRuns) {
    // A record word holds the count of zeros in its upper 16 bits and the count of data words that
    // follow in its lower 16. Two zeros, 7, 8 and a zero become (2, 2), 7, 8, (1, 0): four words
    // instead of five.
    std::vector<uint32_t> words = {0, 0, 7, 8, 0};
    bool packed = false;
    EXPECT_EQ(packZeroRuns(words.data(), 1, 5, &packed), 4u);
    EXPECT_TRUE(packed);
    EXPECT_EQ(words[0], 2u << 16 | 2u);
    EXPECT_EQ(words[1], 7u);
    EXPECT_EQ(words[2], 8u);
    EXPECT_EQ(words[3], 1u << 16);

    // Packed, this would take three words as well: (0, 1), 3, (2, 0). Nothing is gained, so the
    // buffer stays as it is and the old length is returned.
    std::vector<uint32_t> dense = {3, 0, 0};
    EXPECT_EQ(packZeroRuns(dense.data(), 3, 1, &packed), 3u);
    EXPECT_FALSE(packed);
    EXPECT_EQ(dense[0], 3u);

    // A data run longer than a record after a single zero would need one
    // word more than the buffer holds: left as it is.
    std::vector<uint32_t> run(1 + 70000, 9);
    run[0] = 0;
    const auto before = run;
    EXPECT_EQ(packZeroRuns(run.data(), 1, uint32_t(run.size()), &packed), uint32_t(run.size()));
    EXPECT_FALSE(packed);
    EXPECT_EQ(run, before);

    // Long zero runs continue in the next record.
    std::vector<uint32_t> zeros(70000, 0);
    // The 69999 zeros split into 65535 and 4464. The first record has no data words, and the
    // second carries the final 4.
    zeros.back() = 4;
    EXPECT_EQ(packZeroRuns(zeros.data(), 1, 70000, &packed), 3u);
    EXPECT_EQ(zeros[0], 65535u << 16);
    EXPECT_EQ(zeros[1], uint32_t(70000 - 1 - 65535) << 16 | 1u);
    EXPECT_EQ(zeros[2], 4u);
}

TEST(PixelBufferUtilities, WriteBmp32DecodesAsTheImage) {
    // The factors run from 1 to 6 and no byte overflows into the next (4 * 6 = 24), so the four
    // bytes of a pixel stay different and a wrong byte order would show.
    Held img(makeImage(3, 2, 4,
                       [](int32_t x, int32_t y) { return 0x01020304u * uint32_t(1 + x + 3 * y); }));
    const std::string path = testing::TempDir() + "dump.bmp";
    ASSERT_TRUE(writeBmp32(img.image, ktString::IString(path.c_str(), ktString::UTF8)));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Two headers of 14 and 40 bytes, then six pixels of 4 bytes. Rows of 32-bit pixels are
    // already multiples of 4 bytes and need no padding.
    ASSERT_EQ(file.size(), 54u + 24u);
    // Reads n bytes as a little-endian number, starting with the highest byte so that each shift
    // makes room for the next lower one.
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | file[at + size_t(i)];
        return v;
    };
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(le(2, 4), 78u);
    EXPECT_EQ(le(10, 4), 54u);
    EXPECT_EQ(le(14, 4), 40u);
    EXPECT_EQ(le(18, 4), 3u);
    // A positive height means that rows are stored bottom-up, which the pixel loop below relies
    // on.
    EXPECT_EQ(le(22, 4), 2u);
    EXPECT_EQ(le(26, 2), 1u);
    EXPECT_EQ(le(28, 2), 32u);
    EXPECT_EQ(le(30, 4), 0u);
    // Rows bottom-up: the last buffer row first.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(le(54 + size_t(row * 12 + x * 4), 4), img.words()[(1 - row) * 3 + x]);
    std::remove(path.c_str());

    Held grey(makeImage(3, 2, 1, [](int32_t, int32_t) { return 0u; }));
    EXPECT_FALSE(writeBmp32(grey.image, ktString::IString(path.c_str(), ktString::UTF8)));
    EXPECT_FALSE(writeBmp32(nullptr, ktString::IString(path.c_str(), ktString::UTF8)));
    // The folder does not exist, so the file cannot be created and the writer has to report
    // failure.
    const std::string missing = testing::TempDir() + "no/such/folder/dump.bmp";
    EXPECT_FALSE(writeBmp32(img.image, ktString::IString(missing.c_str(), ktString::UTF8)));
}

TEST(PixelBufferUtilities, RenderBufferWrappers) {
    // The low byte of each pixel is its index, so an output word tells which source pixel was
    // read.
    std::vector<uint32_t> src(4 * 4);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint32_t(i) | 0xFF000000u;
    const float identity[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    std::vector<uint32_t> dst(8 * 8, 0);
    renderBuffer(dst.data(), src.data(), 4, 4, 0, 0, 4, 4, 8, 8, 2.0f, 2.0f, identity, true);
    // Nearest at zoom 2, each position rounded: 0, 1, 1, 2, 2, 3, 3, 3.
    EXPECT_EQ(dst[0], src[0]);
    EXPECT_EQ(dst[2], src[1]);
    // Column 7 and row 7 both map to 3, so the last output pixel reads source index 3 * 4 + 3 =
    // 15.
    EXPECT_EQ(dst[8 * 7 + 7], src[15]);

    int32_t w = 0, h = 0, l = 0, t = 0;
    // The expected sizes fit edges that are rounded before the zoom: 100.4 becomes 100, times 2 is
    // 200, and 49.6 becomes 50, times 1.5 is 75. Scaling first would give 200.8 and 74.4.
    transformedBoundsOf(0.4f, 0.4f, 100.4f, 49.6f, 2.0f, 1.5f, 0, 0, 0, &w, &h, &l, &t);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 75);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
}
