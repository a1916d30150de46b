#include "Components/PaintCore/Manager/ScaledImageUniform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

namespace {

// A grey image of the size: a one-pixel checkerboard of 0 and 255 (opaque).
ilImageRef checkerboard(int32_t w, int32_t h) {
    ilImageRef image(
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    auto* memory = static_cast<ilDKMemoryImg*>(image.get());
    memory->validate();
    auto* p = static_cast<uint8_t*>(memory->getBuffer());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x, p += 4) {
            const uint8_t v = ((x + y) & 1) ? 255 : 0;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return image;
}

// The size a zoom of s maps a w x h image onto.
void transformedSize(int32_t w, int32_t h, float s, int32_t* rw, int32_t* rh) {
    ilDKMemoryImg probe(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    probe.setZoom(s, s);
    int32_t left = 0, top = 0;
    probe.getTransformedBounds(0, 0, w, h, rw, rh, &left, &top);
}

} // namespace

TEST(ScaledImageUniform, TakesTheSizeOfTheTransformedBounds) {
    for (float s : {2.0f, 1.5f, 1.0f, 0.5f, 0.3f}) {
        SCOPED_TRACE(s);
        ilImageRef source = checkerboard(20, 10);
        ilDKMemoryImg* scaled = makeScaledImageUniform(source.get(), s);
        ASSERT_NE(scaled, nullptr);
        int32_t w = 0, h = 0;
        transformedSize(20, 10, s, &w, &h);
        scaled->validate();
        EXPECT_EQ(scaled->getWidth(), w);
        EXPECT_EQ(scaled->getHeight(), h);
        EXPECT_EQ(scaled->getChannels(), 4);
        EXPECT_NEAR(w, 20 * s, 1.0);
        scaled->unref();
    }
}

TEST(ScaledImageUniform, ReductionsAreBlurredBeforeSampling) {
    // Sampled without a blur, a halved checkerboard falls on one colour;
    // blurred first, it comes out grey.
    ilImageRef source = checkerboard(32, 32);
    ilDKMemoryImg* scaled = makeScaledImageUniform(source.get(), 0.5f);
    ASSERT_NE(scaled, nullptr);
    scaled->validate();
    const auto* p = static_cast<const uint8_t*>(scaled->getBuffer());
    const int32_t w = scaled->getWidth(), h = scaled->getHeight();
    // Away from the edges every pixel is near the mean.
    for (int32_t y = 2; y < h - 2; ++y)
        for (int32_t x = 2; x < w - 2; ++x) {
            const uint8_t v = p[(size_t(y) * size_t(w) + size_t(x)) * 4];
            ASSERT_NEAR(v, 128, 40) << "at " << x << ", " << y;
        }
    scaled->unref();
}

TEST(ScaledImageUniform, RefusesWhatCannotBeScaled) {
    ilImageRef source = checkerboard(4, 4);
    EXPECT_EQ(makeScaledImageUniform(nullptr, 2), nullptr);
    EXPECT_EQ(makeScaledImageUniform(source.get(), 0), nullptr);
    EXPECT_EQ(makeScaledImageUniform(source.get(), -1), nullptr);
    EXPECT_EQ(makeScaledImageUniform(source.get(), std::nanf("")), nullptr);
}
