/*
 * Helpers shared by the brush model tests: text conversion, a tolerant float check, a full
 * comparison of two brushes and a builder for brushes with meta parameters. The functions are
 * inline so that several test sources can include the header. Both the comparison and its failure
 * traces turn texts into UTF-8 through the first helper.
 */
#pragma once

#include "Components/Base/Values/TpBrushParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

namespace BrushModelTest {

// A std::string compares by content with the plain literals in the tests, and gtest prints it
// readably on failure.
inline std::string utf8(const ktString::IString& text) {
    return text.asUTF8();
}

/// Within 1e-6 of the expected value, relative (absolute near 0).
inline ::testing::AssertionResult near(float actual, double expected) {
    // For an expected 12.255 the tolerance is about 0.0000123; for 0.65 the floor of 1.0 applies
    // and it stays 0.000001.
    const double tolerance = 1e-6 * std::max(1.0, std::fabs(expected));
    // A NaN makes this comparison false and so counts as a failure.
    if (std::fabs(static_cast<double>(actual) - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

/// Every field, the meta parameters and the texts alike.
inline void expectSameBrush(const TpBrushParameters& a, const TpBrushParameters& b) {
    // Fields are compared exactly, without the tolerance of near. A field added to
    // TpBrushParameters is checked only once it has a line here.
    EXPECT_EQ(a.spacingBias, b.spacingBias);
    EXPECT_EQ(a.spacingNoise, b.spacingNoise);
    EXPECT_EQ(a.opacityJitter, b.opacityJitter);
    EXPECT_EQ(a.radiusJitter, b.radiusJitter);
    EXPECT_EQ(a.colorJitterH, b.colorJitterH);
    EXPECT_EQ(a.colorJitterS, b.colorJitterS);
    EXPECT_EQ(a.colorJitterL, b.colorJitterL);
    EXPECT_EQ(a.rotationJitter, b.rotationJitter);
    EXPECT_EQ(a.useMarkerBlend, b.useMarkerBlend);
    EXPECT_EQ(a.useStrokeTimer, b.useStrokeTimer);
    EXPECT_EQ(a.rotateToStroke, b.rotateToStroke);
    EXPECT_EQ(a.scaleSaturation, b.scaleSaturation);
    EXPECT_EQ(a.profile, b.profile);
    EXPECT_EQ(a.stampBlendStyle, b.stampBlendStyle);
    EXPECT_EQ(a.minRadius, b.minRadius);
    EXPECT_EQ(a.maxRadius, b.maxRadius);
    EXPECT_EQ(a.minOpacity, b.minOpacity);
    EXPECT_EQ(a.maxOpacity, b.maxOpacity);
    EXPECT_EQ(a.squish, b.squish);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.paintOpacity, b.paintOpacity);
    EXPECT_EQ(a.smear, b.smear);
    EXPECT_EQ(a.eraser, b.eraser);
    EXPECT_EQ(a.wetness, b.wetness);
    EXPECT_EQ(a.strength, b.strength);
    EXPECT_EQ(a.blending, b.blending);
    EXPECT_EQ(a.mediaType, b.mediaType);
    EXPECT_EQ(utf8(a.personalizedName), utf8(b.personalizedName));
    EXPECT_EQ(utf8(a.personalizedIcon), utf8(b.personalizedIcon));
    EXPECT_EQ(utf8(a.customBrushType), utf8(b.customBrushType));
    EXPECT_EQ(utf8(a.customBrushName), utf8(b.customBrushName));
    EXPECT_EQ(a.useTextureIcon, b.useTextureIcon);
    EXPECT_EQ(a.cmdId, b.cmdId);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(a.metaParameters.size(), b.metaParameters.size());
    // With the sizes equal, finding each key of a in b is enough, and no second walk over b is
    // needed.
    for (auto it = a.metaParameters.begin(); it != a.metaParameters.end(); ++it) {
        SCOPED_TRACE(utf8(it.key()));
        auto other = b.metaParameters.find(it.key());
        // Has to stop here, since the checks below dereference the entry found.
        ASSERT_TRUE(other != b.metaParameters.end());
        EXPECT_EQ(it.value().value, other.value().value);
        EXPECT_EQ(it.value().minValue, other.value().minValue);
        EXPECT_EQ(it.value().maxValue, other.value().maxValue);
        EXPECT_EQ(it.value().stepValue, other.value().stepValue);
    }
}

// Sets just the value of each named parameter; its minimum, maximum and step, like the brush's
// other fields, keep their defaults.
inline TpBrushParameters withMeta(int32_t mediaType,
                                  std::initializer_list<std::pair<const char16_t*, float>> meta,
                                  int32_t cmdId = 0) {
    TpBrushParameters p;
    p.mediaType = mediaType;
    p.cmdId = cmdId;
    for (const auto& [name, value] : meta)
        p.metaParameters[ktString::IString(name)].value = value;
    return p;
}

} // namespace BrushModelTest
