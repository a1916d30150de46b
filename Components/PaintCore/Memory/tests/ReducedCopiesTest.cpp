/*
 * Checks how images are shrunk: single copies at power-of-two scales, the box filters behind them,
 * the plan that chains halvings with a final fit, and the reduction of one image into another.
 * Uniform or simply patterned sources make the averages predictable. Stdout is captured around two
 * tests, since the filters may print which routine they use, and one test looks for that line.
 */
#include "Components/PaintCore/Memory/ReducedCopies.h"

#include <vector>

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/tests/RenderTestSupport.h"

using rendertest::Held;
using rendertest::makeImage;

TEST(ReducedCopies, ScaleChoosesThePowerOfTwo) {
    Held src(makeImage(64, 48, 4, [](int32_t, int32_t) { return 0x40404040u; }));
    // The scale is rounded up to a power of two: 0.3 gives 1/2, 0.2 gives 1/4 and 0.1 gives 1/8.
    // The smallest copy is 1/16, used for 0.01. A width of 0 marks scales that give no copy, such
    // as those above 1/2.
    const struct {
        float s;
        int32_t w, h;
    } cases[] = {{0.3f, 32, 24}, {0.5f, 32, 24}, {0.2f, 16, 12}, {0.1f, 8, 6},
                 {0.01f, 4, 3},  {0.6f, 0, 0},   {1.0f, 0, 0},   {0.000001f, 0, 0}};
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        ilImageRef copy(makeReducedCopy(src.image, c.s));
        if (c.w == 0) {
            EXPECT_FALSE(copy);
            continue;
        }
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->sizeX, c.w);
        EXPECT_EQ(copy->sizeY, c.h);
        EXPECT_EQ(copy->channels, 4);
        const auto* px =
            static_cast<const uint32_t*>(static_cast<ilDKMemoryImg*>(copy.get())->getBuffer());
        EXPECT_EQ(px[0], 0x40404040u);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Using ASM BoxFilter16 64, 48, 4\n"), std::string::npos);
}

TEST(ReducedCopies, LeftoversAreIgnoredAndAveragesFloor) {
    // 17 x 9 halves to 8 x 4; column 16 and row 8 are not read.
    Held src(makeImage(17, 9, 4, [](int32_t x, int32_t y) {
        if (x == 16 || y == 8)
            return 0xFFFFFFFFu;
        return (x % 2 == 0) ? 0xFF000000u : 0u; // alphas 255, 0 per row pair
    }));
    ilImageRef copy(makeReducedCopy(src.image, 0.5f));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->sizeX, 8);
    EXPECT_EQ(copy->sizeY, 4);
    const auto* px =
        static_cast<const uint32_t*>(static_cast<ilDKMemoryImg*>(copy.get())->getBuffer());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(px[i], 0x7F000000u) << i; // (255 + 255 + 0 + 0) / 4 = 127
}

TEST(ReducedCopies, RefusesWhatItCannotRead) {
    Held grey(makeImage(32, 32, 1, [](int32_t, int32_t) { return 9u; }));
    EXPECT_EQ(makeReducedCopy(grey.image, 0.5f), nullptr);
    Held tiny(makeImage(3, 40, 4, [](int32_t, int32_t) { return 9u; }));
    EXPECT_EQ(makeReducedCopy(tiny.image, 0.2f), nullptr); // narrower than a 4-pixel block
    EXPECT_EQ(makeReducedCopy(nullptr, 0.5f), nullptr);
}

TEST(ReducedCopies, BoxFilterVariantsAgree) {
    std::mt19937 rng(5);
    const int32_t w = 83, h = 37;
    std::vector<uint32_t> src(size_t(w) * h);
    for (auto& p : src)
        p = rng();
    testing::internal::CaptureStdout();
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        // For k = 1 the output is 41 pixels wide in rows of 42. The gap pixel starts as 0 in both
        // buffers, so a variant that writes past its row would make the results differ.
        const int32_t dw = (w >> k) + 1; // a gap after each output row
        std::vector<std::vector<uint32_t>> results;
        rendertest::forEachVariant([&](const char*) {
            std::vector<uint32_t> out(size_t(dw) * (h >> k), 0);
            using Filter = void (*)(const uint32_t*, int32_t, int32_t, uint32_t*, int32_t);
            const Filter filters[] = {boxFilter2, boxFilter4, boxFilter8, boxFilter16};
            filters[k - 1](src.data(), w, h, out.data(), dw);
            results.push_back(out);
        });
        // One result is expected from each of two variants. This asserts because the next line
        // reads both entries.
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0], results[1]);
    }
    testing::internal::GetCapturedStdout();
}

TEST(ReducedCopies, PlanHalvesThenFits) {
    // Halving goes on while the result still covers the target. After 125 another half would be
    // 62, below 100, so the last step scales by 100 / 125 = 0.8.
    const auto steps = planReduction(1000, 1000, 100, 100);
    ASSERT_EQ(steps.size(), 4u);
    const int32_t sizes[] = {500, 250, 125, 100};
    const int32_t filters[] = {1, 2, 2, 1};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].width, sizes[i]);
        EXPECT_EQ(steps[i].filter, filters[i]);
    }
    EXPECT_FLOAT_EQ(steps[3].scale, 0.8f);

    // Half of 1000 is already below 600, so a single direct step remains.
    const auto direct = planReduction(1000, 1000, 600, 600);
    ASSERT_EQ(direct.size(), 1u);
    EXPECT_FLOAT_EQ(direct[0].scale, 0.6f);
}

TEST(ReducedCopies, ReduceIntoKeepsUniformImagesUniform) {
    Held src(makeImage(200, 120, 4, [](int32_t, int32_t) { return 0x80604020u; }));
    src->setMinFilter(0);
    Held target(makeImage(30, 30, 4, [](int32_t, int32_t) { return 0u; }));
    // The tighter side sets the scale: min(30 / 200, 30 / 120) = 0.15, which gives 30 x 18. Rows
    // from 18 down keep their zeros.
    ASSERT_TRUE(reduceImageInto(src.image, target.image));
    // The target is filled where the scaled picture lands: 30 x 18.
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(target.words()[y * 30 + x], 0x80604020u) << x << "," << y;
    EXPECT_EQ(target.words()[29 * 30], 0u);
    // The first halving puts its filters and its scale of 0.5 into the source image, and they are
    // still set after the call.
    EXPECT_EQ(src->minFilter, 1);
    EXPECT_EQ(src->magFilter, 1);
    EXPECT_FLOAT_EQ(src->resampleX.scale, 0.5f);

    Held grey(makeImage(30, 30, 1, [](int32_t, int32_t) { return 0u; }));
    EXPECT_FALSE(reduceImageInto(src.image, grey.image)); // channel counts differ
}

TEST(ReducedCopies, Grey4x4Averages) {
    // Two whole 4 x 4 blocks fit into 9 x 5, so column 8 and row 4 do not contribute. The sums are
    // 264 and 328, and 16.5 and 20.5 round down.
    Held img(makeImage(9, 5, 1, [](int32_t x, int32_t y) { return uint32_t(x + 10 * y); }));
    std::vector<uint8_t> out(2, 0);
    reduceGrey4x4(img.image, out.data());
    EXPECT_EQ(out[0], 16); // (4 x 6 + 4 x 60) / 16, floor
    EXPECT_EQ(out[1], 20); // (4 x 22 + 4 x 60) / 16
}
