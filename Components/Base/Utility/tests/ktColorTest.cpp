/*
 * Checks the four-float colour: which ways of writing it clamp, and how it converts from and to
 * bytes. The constructor and set clamp to 0 to 1 and snap values very near either end, whereas
 * writing a field or using assign keeps the raw value until clamp is called. Packing therefore has
 * to saturate by itself, as one test shows with infeasible components.
 */
#include "Components/Base/Utility/ktColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

// These two hold the layout to four floats without padding, which can be copied as 16 raw bytes.
static_assert(std::is_trivially_copyable_v<ktColor>);
static_assert(sizeof(ktColor) == 16);

TEST(ktColor, DefaultIsTransparentBlack) {
    const ktColor c;
    EXPECT_EQ(c, ktColor(0, 0, 0, 0));
}

TEST(ktColor, ClampSnapsNearTheEnds) {
    struct Case {
        float in, out;
    };
    // The limits themselves stay: 0.0001 and 0.9999 come out unchanged, and 9.9999997e-05f is the
    // same float as 0.0001f. The last entry is the next float above 0.9999f and already snaps to
    // 1.
    const Case cases[] = {
        {0.00005f, 0.0f}, {0.0001f, 0.0001f}, {9.9999997e-05f, 9.9999997e-05f},
        {0.99995f, 1.0f}, {0.9999f, 0.9999f}, {0.5f, 0.5f},
        {1.2f, 1.0f},     {-0.5f, 0.0f},      {0.99990004f, 1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.in);
        const ktColor c(k.in, k.in, k.in, k.in);
        EXPECT_EQ(c.red, k.out);
        EXPECT_EQ(c.green, k.out);
        EXPECT_EQ(c.blue, k.out);
        EXPECT_EQ(c.alpha, k.out);
    }
}

TEST(ktColor, SetStoresClampedAndAnswersItself) {
    ktColor c;
    ktColor& same = c.set(0.00005f, 0.99995f, 0.5f, 1.2f);
    EXPECT_EQ(&same, &c);
    EXPECT_EQ(c, ktColor(0.0f, 1.0f, 0.5f, 1.0f));
}

TEST(ktColor, AssignCopiesWithoutClamping) {
    ktColor raw;
    raw.red = 1.5f; // only reachable through the fields
    ktColor copy;
    copy.assign(raw);
    EXPECT_EQ(copy.red, 1.5f);
    copy.clamp();
    EXPECT_EQ(copy.red, 1.0f);
}

TEST(ktColor, SetBytesDividesBy255) {
    ktColor c;
    c.setBytes(255, 0, 128, 3);
    EXPECT_EQ(c.red, 1.0f);
    EXPECT_EQ(c.green, 0.0f);
    EXPECT_EQ(c.blue, 128.0f / 255.0f);
    // 3 / 255 and 3 x (1/255) differ in the last place: division it is.
    ASSERT_NE(3.0f / 255.0f, 3.0f * (1.0f / 255.0f));
    EXPECT_EQ(c.alpha, 3.0f / 255.0f);
    EXPECT_EQ(ktColor().setBytes(255, 0, 0, 255), ktColor(1, 0, 0, 1));
}

// Red is in bits 0 to 7, then green, blue and alpha. A component of 0.25 gives 0.25 x 255 + 0.5 =
// 64.25, packed as 64.
TEST(ktColor, ToRGBA32PacksRedInTheLowByte) {
    EXPECT_EQ(ktColor(1, 0, 0, 1).toRGBA32(), 0xff0000ffu);
    EXPECT_EQ(ktColor(0, 1, 0, 0).toRGBA32(), 0x0000ff00u);
    EXPECT_EQ(ktColor(0, 0, 1, 0).toRGBA32(), 0x00ff0000u);
    // trunc(c x 255 + 0.5): rounds to the nearest byte.
    EXPECT_EQ(ktColor(0.5f, 0.25f, 0.001f, 0.999f).toRGBA32(),
              (255u << 24) | (0u << 16) | (64u << 8) | 128u);
    // Each byte must survive the division by 255 and the rounding back.
    for (int byte = 0; byte < 256; ++byte) {
        ktColor c;
        c.setBytes(byte, byte, byte, byte);
        const uint32_t b = static_cast<uint32_t>(byte);
        ASSERT_EQ(c.toRGBA32(), b | (b << 8) | (b << 16) | (b << 24)) << byte;
    }
    uint32_t out = 0;
    ktColor(0, 0, 0, 1).toRGBA32(out);
    EXPECT_EQ(out, 0xff000000u);
}

TEST(ktColor, ToRGBA32SaturatesComponentsWrittenOutOfRange) {
    ktColor c;
    // Field writes skip the clamp. Expected bytes: red 255, green 0, blue 0 for the NaN, and alpha
    // 255.
    c.red = 2.0f;
    c.green = -1.0f;
    c.blue = std::numeric_limits<float>::quiet_NaN();
    c.alpha = 1e30f;
    // No channel spills into its neighbour.
    EXPECT_EQ(c.toRGBA32(), 0xff0000ffu);
}

TEST(ktColor, EqualityComparesAllFourComponents) {
    const ktColor a(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_TRUE(a == ktColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(a == ktColor(0.1f, 0.2f, 0.3f, 0.5f));
    EXPECT_FALSE(a == ktColor(0.2f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(a != ktColor(0.1f, 0.25f, 0.3f, 0.4f));
}
