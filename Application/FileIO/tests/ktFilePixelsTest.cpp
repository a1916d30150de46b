/*
 * Checks the conversion between layer pixels (blue first, premultiplied, bottom row first) and
 * file pixels (red first, top row first, with associated or straight alpha), and the flattening of
 * a layered document. Small sets of byte values are tried exhaustively, and expected results come
 * from plain arithmetic or a one-sample function. The straight-alpha expectations of the last test
 * rest on premultiply, which an earlier test holds against floating-point rounding.
 */
#include "Application/FileIO/ktFilePixels.h"

#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/tests/DocumentFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

TEST(ktFilePixels, EveryPremultipliedPixelSurvivesStraightColour) {
    // All 65,536 pairs of one colour byte and alpha.
    for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t c = 0; c <= a; ++c) {
            // Each colour byte stays at or below a, as premultiplied colour must, and they mostly
            // differ so that swapped channels show. The round trip is exact because the straight
            // value is off by at most 0.5 and going back scales that by a / 255: c 100 with a 200
            // gives 127.5, and both 127 and 128 return to 100.
            const uint8_t layer[4] = {uint8_t(c), uint8_t(a - c), uint8_t(c / 2), uint8_t(a)};
            uint8_t file[4], back[4];
            ktFilePixels::layerRowToFile(layer, file, 1, ktFilePixels::Alpha::Straight);
            ktFilePixels::fileRowToLayer(file, back, 1, ktFilePixels::Alpha::Straight);
            ASSERT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(layer, layer + 4))
                << "c " << c << " a " << a;
            // Alpha 0 has no straight colour to compare, as the quotient would divide by zero. The
            // layer's first byte, c, is blue and so comes third in the file.
            if (a > 0) {
                ASSERT_NEAR(file[2], c * 255.0 / a, 0.5) << "c " << c << " a " << a;
            }
        }
}

TEST(ktFilePixels, StraightColourIsPremultipliedRoundedToNearest) {
    for (uint32_t s = 0; s < 256; ++s)
        for (uint32_t a = 0; a < 256; ++a)
            ASSERT_EQ(ktFilePixels::premultiply(s, a), uint8_t(std::lround(s * a / 255.0)))
                << s << " " << a;
}

TEST(ktFilePixels, FileOrderIsRedFirstTopRowFirst) {
    ktDocumentImage image;
    ktString::CString error;
    ASSERT_TRUE(image.allocate(2, 2, 4, error));
    // Bottom row: blue, green, red, alpha = (1, 2, 3, 4) and (5, 6, 7, 8);
    // top row: two half-transparent red pixels.
    const uint8_t bottom[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t top[8] = {0, 0, 128, 128, 0, 0, 128, 128};
    std::memcpy(image.row(0), bottom, 8);
    std::memcpy(image.row(1), top, 8);
    EXPECT_EQ(ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Associated),
              (std::vector<uint8_t>{128, 0, 0, 128, 128, 0, 0, 128, 3, 2, 1, 4, 7, 6, 5, 8}));
    // The top row's red of 128 under alpha 128 becomes 128 * 255 / 128 = 255, while alpha itself
    // is unchanged.
    const std::vector<uint8_t> straight =
        ktFilePixels::toFileRows(image, ktFilePixels::Alpha::Straight);
    EXPECT_EQ(std::vector<uint8_t>(straight.begin(), straight.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 128}));

    ktDocumentImage back;
    ASSERT_TRUE(back.allocate(2, 2, 4, error));
    // The 8 is the length of a file row in bytes, two pixels of four. Exact equality is possible
    // because no colour in the image exceeds its alpha.
    ktFilePixels::fromFileRows(straight.data(), 8, back, ktFilePixels::Alpha::Straight);
    EXPECT_EQ(back.pixels, image.pixels);

    // Associated colour above its alpha is lowered to it.
    const uint8_t bad[4] = {200, 10, 90, 50};
    uint8_t layer[4];
    ktFilePixels::fileRowToLayer(bad, layer, 1, ktFilePixels::Alpha::Associated);
    EXPECT_EQ(std::vector<uint8_t>(layer, layer + 4), (std::vector<uint8_t>{50, 10, 50, 50}));
}

TEST(ktLayeredDocument, FlattenBlendsVisiblePaintLayersAtTheirPlaces) {
    ktLayeredDocument d;
    d.width = 3;
    d.height = 2;
    ktDocumentLayer base;
    base.image = fixtures::solidImage(3, 2, 0, 0, 255, 255);
    ktDocumentLayer half;
    half.image = fixtures::solidImage(1, 1, 255, 0, 0, 255);
    half.opacity = 0.5f;
    half.offsetX = 2.7f; // whole pixels, truncated
    half.offsetY = 1.0f;
    // Copied while half still has its offsets, so it keeps offsetY 1 and would cover pixel 0 of
    // row 1, the one q inspects, if it were drawn.
    ktDocumentLayer hidden = half;
    hidden.visible = false;
    hidden.offsetX = 0;
    ktDocumentLayer mask;
    mask.kind = ktLayerKind::Mask;
    mask.image = fixtures::greyImage(3, 2, 0);
    d.layers = {base, half, hidden, mask};
    const ktDocumentImage flat = d.flatten();
    ASSERT_EQ(flat.width, 3);
    // Offset 2.7 becomes column 2, and offsetY 1 selects row(1). Blue at half opacity gives 127.5,
    // expected as 128, and the red beneath keeps the remaining 127.
    const uint8_t* p = flat.row(1) + 2 * 4;
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{128, 0, 127, 255}));
    const uint8_t* q = flat.row(1);
    EXPECT_EQ(std::vector<uint8_t>(q, q + 4), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(ktFilePixels, FileRowsBecomeLayerPixelsAtEveryWidth) {
    // Every pair of colour byte and alpha (so colours below, at and above
    // their alpha), in rows cut into pieces of every length up to 13 (whole
    // groups of four pixels and the rest, starting anywhere) and whole, in
    // either alpha form: associated colour is lowered to its alpha, straight
    // colour is premultiplied.
    struct Form {
        const char* name;
        ktFilePixels::Alpha alpha;
        uint8_t (*layerSample)(uint8_t c, uint8_t a);
    };
    const Form forms[] = {
        {"associated", ktFilePixels::Alpha::Associated,
         [](uint8_t c, uint8_t a) { return std::min(c, a); }},
        {"straight", ktFilePixels::Alpha::Straight,
         [](uint8_t c, uint8_t a) { return ktFilePixels::premultiply(c, a); }},
    };
    std::vector<uint8_t> file(65536 * 4);
    // The low byte of k is the colour and the high byte the alpha. Subtracting from 255 and the
    // exclusive or are both one-to-one, so each channel meets every pair once, and the three
    // colours of a pixel always differ, which exposes a mixed-up channel.
    for (uint32_t k = 0; k < 65536; ++k) {
        const uint32_t s = k & 255, a = k >> 8;
        uint8_t* p = &file[size_t(k) * 4];
        p[0] = uint8_t(s);
        p[1] = uint8_t(255 - s);
        p[2] = uint8_t(s ^ 0x5A);
        p[3] = uint8_t(a);
    }
    for (const Form& form : forms) {
        // The expected layer once per form; each cut is held against it
        // whole and only a difference is reported pixel by pixel.
        std::vector<uint8_t> want(file.size());
        for (uint32_t k = 0; k < 65536; ++k) {
            const uint8_t* in = &file[size_t(k) * 4];
            uint8_t* w = &want[size_t(k) * 4];
            w[0] = form.layerSample(in[2], in[3]);
            w[1] = form.layerSample(in[1], in[3]);
            w[2] = form.layerSample(in[0], in[3]);
            w[3] = in[3];
        }
        for (int32_t piece : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 65536}) {
            SCOPED_TRACE(std::string(form.name) + " in pieces of " + std::to_string(piece));
            // The filler is not zero because many wanted bytes are, such as all those under alpha
            // 0; a pixel left unwritten there would otherwise pass.
            std::vector<uint8_t> layer(file.size(), 0xEE);
            // The last piece is shortened to what is left: with 13 pixels per piece, the final
            // call starts at 65533 and converts 3.
            for (int32_t at = 0; at < 65536; at += piece)
                ktFilePixels::fileRowToLayer(&file[size_t(at) * 4], &layer[size_t(at) * 4],
                                             std::min(piece, 65536 - at), form.alpha);
            if (layer == want)
                continue;
            for (uint32_t k = 0; k < 65536; ++k) {
                const uint8_t* out = &layer[size_t(k) * 4];
                const uint8_t* w = &want[size_t(k) * 4];
                ASSERT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(w, w + 4))
                    << "pixel " << k;
            }
        }
    }
}
