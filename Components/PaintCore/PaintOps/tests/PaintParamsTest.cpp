/*
 * Checks how PaintParams counts references to the two sources it holds, and how it tells two
 * parameter sets apart. A set takes a reference through its setters, its copy constructor or
 * assignment, and gives it back when a source is replaced or the set is destroyed; the counters in
 * FakeSource make this visible. The comparison cases change one field of a default set at a time
 * and ask shapeDiffers and colorDiffers separately.
 */
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include "Components/PaintCore/PaintOps/tests/PaintOpsTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace PaintOpsTest;

TEST(PaintParams, DefaultsAndEquality) {
    PaintParams a, b;
    EXPECT_EQ(a.sourceLayer, -1);
    EXPECT_EQ(a.radiusMax, 0.0f);
    EXPECT_EQ(a.source1, nullptr);
    EXPECT_EQ(a.profile.index, 0);
    EXPECT_FALSE(a.shapeDiffers(b));
    EXPECT_FALSE(a.colorDiffers(b));
    EXPECT_EQ(sizeof(ProfileSelection), 260u);
}

TEST(PaintParams, CopiesCountTheirSources) {
    FakeBrushLibrary brushes;
    // Declared outside the inner block, so the counters outlive the parameter sets and can be read
    // at 0 afterwards.
    FakeSource s1, s2;
    {
        PaintParams a;
        a.setSource1(FakeBrushLibrary::source(s1));
        a.setSource2(FakeBrushLibrary::source(s2));
        a.radiusMax = 12;
        a.profile.custom.values[61] = 0.5f;
        EXPECT_EQ(s1.refs, 1);
        PaintParams b(a);
        EXPECT_EQ(s1.refs, 2);
        EXPECT_EQ(s2.refs, 2);
        EXPECT_EQ(b.radiusMax, 12.0f);
        EXPECT_EQ(b.profile, a.profile);
        PaintParams c;
        c = a;
        EXPECT_EQ(s1.refs, 3);
        const PaintParams& sameC = c;
        c = sameC; // self-assignment keeps both sources
        EXPECT_EQ(s1.refs, 3);
        EXPECT_EQ(c.source1, FakeBrushLibrary::source(s1));
        c.setSource1(nullptr);
        EXPECT_EQ(s1.refs, 2);
        EXPECT_EQ(c.source1, nullptr);
        c.setSource1(FakeBrushLibrary::source(s2));
        c.setSource1(FakeBrushLibrary::source(s2));
        // Three sets hold s2 as source2 and c now holds it as source1 too. Setting the same source
        // twice leaves the count at 4, not 5.
        EXPECT_EQ(s2.refs, 4);
    }
    EXPECT_EQ(s1.refs, 0);
    EXPECT_EQ(s2.refs, 0);
}

TEST(PaintParams, ShapeAndColourDifferences) {
    struct Case {
        const char* name;
        void (*change)(PaintParams&);
        bool shape, colour;
    };
    // Opacity and the mode parameter count as neither kind of difference, so these two checks
    // don't notice a change in them.
    const Case cases[] = {
        {"colour", [](PaintParams& p) { p.color.red = 0.5f; }, false, true},
        {"opacity", [](PaintParams& p) { p.opacityMax = 0.5f; }, false, false},
        {"mode parameter 2", [](PaintParams& p) { p.modeParam2 = 0.5f; }, false, false},
        {"offset", [](PaintParams& p) { p.sourceOffsetY = 1; }, true, false},
        {"target source", [](PaintParams& p) { p.useTargetSource = true; }, true, false},
        {"layer", [](PaintParams& p) { p.sourceLayer = 3; }, true, false},
        {"layer source", [](PaintParams& p) { p.useLayerSource = true; }, true, false},
        {"radius", [](PaintParams& p) { p.radiusMin = 2; }, true, false},
        {"profile index", [](PaintParams& p) { p.profile.index = 8; }, true, false},
        {"profile value", [](PaintParams& p) { p.profile.custom.values[30] = 1; }, true, false},
        {"profile kind", [](PaintParams& p) { p.profile.custom.kind = 2; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintParams a, b;
        c.change(b);
        EXPECT_EQ(a.shapeDiffers(b), c.shape);
        EXPECT_EQ(a.colorDiffers(b), c.colour);
    }
    PaintParams nan;
    nan.radiusMin = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself, so a set holding one differs even from itself.
    EXPECT_TRUE(nan.shapeDiffers(nan));
}
