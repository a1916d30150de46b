/*
 * Checks bilinear blending of a 2 x 2 pixel block, for packed four-channel pixels and for single
 * bytes. The helpers build the two source rows and return the blended pixel; the tests compare it
 * with worked values, with the formulas written out in plain integers, and with the scalar form.
 * The two pixel sizes round differently, so each has its own expected result.
 */
#include "Components/PaintCore/Stores/ktTiledImageBilinear.h"

#include <gtest/gtest.h>

#include <random>

using namespace ktTiledImage;

namespace {

// Multiplying by 0x01010101 copies the byte into all four channels: 0x82 becomes 0x82828282.
uint32_t splat(uint8_t v) {
    return uint32_t(v) * 0x01010101u;
}

uint32_t sample4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    const uint32_t row0[2] = {p00, p10}, row1[2] = {p01, p11};
    uint32_t out = 0;
    beginBilinear();
    bilinearSample4(row0, row1, fx, fy, &out);
    endBilinear();
    return out;
}

uint8_t sample1(uint8_t p00, uint8_t p10, uint8_t p01, uint8_t p11, uint32_t fx, uint32_t fy) {
    const uint8_t row0[2] = {p00, p10}, row1[2] = {p01, p11};
    uint8_t out = 0;
    bilinearSample1(row0, row1, fx, fy, &out);
    return out;
}

} // namespace

TEST(ktTiledImageBilinear, WorkedValues) {
    const struct {
        uint8_t p00, p10, p01, p11;
        uint32_t fx, fy;
        // The four-channel form drops the low 8 bits after each pass, the one-byte form drops 16
        // bits once at the end. In the first case the rows sum to 40315 and 32470. One byte:
        // (40315 * 32 + 32470 * 224) >> 16 = 130. Four channels: rows become 157 and 126, and (157
        // * 32 + 126 * 224) >> 8 = 129.
        uint8_t one, four;
    } cases[] = {
        {195, 110, 216, 14, 113, 224, 130, 129}, {10, 20, 30, 40, 128, 128, 25, 25},
        {200, 0, 0, 0, 0, 0, 200, 200},       // zero weights give p00
        {0, 255, 0, 255, 255, 0, 254, 254},   // 255 is 255/256 of the weight
        {0, 0, 255, 255, 0x1ff, 0x100, 0, 0}, // only the low byte counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.p00) << " fx " << c.fx << " fy " << c.fy);
        EXPECT_EQ(sample1(c.p00, c.p10, c.p01, c.p11, c.fx, c.fy), c.one);
        EXPECT_EQ(sample4(splat(c.p00), splat(c.p10), splat(c.p01), splat(c.p11), c.fx, c.fy),
                  splat(c.four));
    }
}

TEST(ktTiledImageBilinear, MatchTheirFormulasOnRandomInputs) {
    // The fixed seed makes every run use the same inputs, so a failing index can be reproduced.
    std::mt19937 rng(20240611);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t p[4] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
        const uint32_t fx = uint32_t(rng()) & 0xff, fy = uint32_t(rng()) & 0xff;
        const uint32_t row0[2] = {p[0], p[1]}, row1[2] = {p[2], p[3]};
        uint32_t vector = 0, scalar = 0;
        bilinearSample4(row0, row1, fx, fy, &vector);
        bilinearSample4Scalar(row0, row1, fx, fy, &scalar);
        ASSERT_EQ(vector, scalar) << i;
        for (int c = 0; c < 4; ++c) {
            const auto ch = [c](uint32_t v) { return (v >> (8 * c)) & 0xff; };
            const uint32_t top = (ch(p[0]) * (256 - fx) + ch(p[1]) * fx) >> 8;
            const uint32_t bottom = (ch(p[2]) * (256 - fx) + ch(p[3]) * fx) >> 8;
            ASSERT_EQ(ch(vector), (top * (256 - fy) + bottom * fy) >> 8) << i << " " << c;
            const uint32_t one = (((ch(p[0]) * (256 - fx) + ch(p[1]) * fx) * (256 - fy)) +
                                  (ch(p[2]) * (256 - fx) + ch(p[3]) * fx) * fy) >>
                                 16;
            ASSERT_EQ(sample1(uint8_t(ch(p[0])), uint8_t(ch(p[1])), uint8_t(ch(p[2])),
                              uint8_t(ch(p[3])), fx, fy),
                      one);
        }
    }
}

TEST(ktTiledImageBilinear, VectorFormMatchesScalarAtTheExtremes) {
    for (uint32_t fx : {0u, 1u, 127u, 128u, 254u, 255u})
        for (uint32_t fy : {0u, 1u, 128u, 255u})
            for (uint32_t p : {0u, 0xffffffffu, 0xff00ff00u, 0x00ff00ffu}) {
                // Neighbours are complements, so channels blend between 0 and 255 in both
                // directions. A product can reach 255 * 256 = 65280, which fits 16 bits only when
                // unsigned.
                const uint32_t row0[2] = {p, ~p}, row1[2] = {~p, p};
                uint32_t vector = 0, scalar = 0;
                bilinearSample4(row0, row1, fx, fy, &vector);
                bilinearSample4Scalar(row0, row1, fx, fy, &scalar);
                EXPECT_EQ(vector, scalar) << fx << " " << fy << " " << p;
            }
}
