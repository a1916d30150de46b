/*
 * Checks how slider values turn into the stamp fields of a brush, against numbers worked out by
 * hand. The first tests build a record with withMeta, run applyMetaParameters on it in place and
 * compare the fields, including those that must stay untouched. The later ones call the layers
 * beneath directly: the interpolation, the size tables it reads and the ratios that give the
 * smudge family its minima. Each test makes its own records, so they can run in any order.
 */
#include "Application/BrushTool/Model/BrushCurves.h"

#include "BrushModelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace BrushModelTest;
using ktString::IString;

namespace {

// Held as double so that products such as 0.25 * 2.6 can be written out; the float fields are
// compared with them through near, not for equality.
struct Expected {
    double minRadius, maxRadius, minOpacity, maxOpacity, squish, angle, spacingBias;
};

// Uses EXPECT throughout, so one run reports each wrong field of a brush and not just the first.
void expectFields(const TpBrushParameters& p, const Expected& e) {
    EXPECT_TRUE(near(p.minRadius, e.minRadius)) << "minRadius";
    EXPECT_TRUE(near(p.maxRadius, e.maxRadius)) << "maxRadius";
    EXPECT_TRUE(near(p.minOpacity, e.minOpacity)) << "minOpacity";
    EXPECT_TRUE(near(p.maxOpacity, e.maxOpacity)) << "maxOpacity";
    EXPECT_TRUE(near(p.squish, e.squish)) << "squish";
    EXPECT_TRUE(near(p.angle, e.angle)) << "angle";
    EXPECT_TRUE(near(p.spacingBias, e.spacingBias)) << "spacingBias";
}

// A record whose stamp fields no curve writes, to see which ones change.
TpBrushParameters marked(TpBrushParameters p) {
    // No expected value in these tests is negative, so a field still at -7 afterwards was not
    // written. The record is taken by value, so the caller's own is not changed.
    p.minRadius = p.maxRadius = p.minOpacity = p.maxOpacity = -7;
    p.squish = p.angle = p.spacingBias = -7;
    return p;
}

} // namespace

// Covers sizes on a key, between keys and beyond the last one, and the second slider of each kind.
// The felt pen shows both at work: the size row gives opacities 0.25 and 0.8, and hardness 1
// scales them by 2.6 and 1.16 while pulling the maximum radius from 6.5 down to 2.5. An airbrush
// of size 300 takes the radius of the last row, 255.
TEST(applyMetaParameters, WorkedValuesOfTheCurves) {
    // Some sliders reach the stamp through a field with another name: blur strength 20 arrives in
    // angle, and sharpen puts strength 2.5 in angle and sharpness 5 in squish. The expected
    // columns follow the fields, not the slider names.
    const struct {
        const char* name;
        TpBrushParameters brush;
        Expected expected; // -7: left as it was
    } cases[] = {
        {"pencil 2.1", withMeta(0, {{u"size", 2.1f}}), {1.1, 2.1, 0.062, 0.55, 1, 0, 1.18}},
        {"brush 8 at opacity 0.9",
         withMeta(2, {{u"size", 8}, {u"opacity", 0.9f}}),
         {6, 8, 0.19, 0.19, -7, -7, 0.4}},
        {"airbrush 50 without flow",
         withMeta(3, {{u"size", 50}, {u"flow", 0}}),
         {50, 50, 0, 0.005, -7, -7, 0.96949154}},
        {"airbrush 300 at full flow",
         withMeta(3, {{u"size", 300}, {u"flow", 1}}),
         {255, 255, 0, 0.14, -7, -7, 0.8}},
        {"felt pen 6 at hardness 1",
         withMeta(8, {{u"size", 6}, {u"hardness", 1}}),
         {2.5, 2.5, 0.25 * 2.6, 0.8 * 1.16, -7, -7, 0.7}},
        {"felt pen 6 at hardness 0",
         withMeta(8, {{u"size", 6}, {u"hardness", 0}}),
         {2.5, 6.5, 0.25 * 0.2, 0.8 * 0.6, -7, -7, 1}},
        {"pen default",
         withMeta(1, {{u"size", 1.3f}, {u"opacity", 0.8f}}),
         {1.3, 1.3, 0.23, 0.466, -7, -7, 0.84}},
        {"marker takes its angle from the slant",
         withMeta(4, {{u"size", 16}, {u"slant", 33}}),
         {16, 16, 0.66, 0.66, 0.6, 33, 2.5}},
        {"smear amount sets the opacities",
         withMeta(5, {{u"size", 14}, {u"smear_amount", 0.8f}}),
         {14, 14, 0.77142859, 0.77142859, -7, -7, 0.43428576}},
        {"blur strength is its angle",
         withMeta(12, {{u"size", 24}, {u"strength", 20}}),
         {18, 24, 0.98333335, 0.98333335, -7, 20, -7}},
        {"sharpen sharpness is its squish",
         withMeta(13, {{u"size", 24}, {u"strength", 2.5f}, {u"sharpness", 5}}),
         {18, 24, 0.98333335, 0.98333335, 5, 2.5, -7}},
        {"nuvexWide halfway, slanted",
         withMeta(17, {{u"size", 120}, {u"wetness", 0.5f}, {u"slant", 30}}),
         {120, 120, 0.45, 0.45, 1, 30, 0.3}},
        {"nuvexOval keeps its angle",
         withMeta(14, {{u"size", 25}, {u"wetness", 1}, {u"slant", 30}}),
         {5, 25, 0.36, 0.36, 1, -7, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Marked after the sliders are set and before the curves run; the meta parameters are not
        // touched by the marking.
        TpBrushParameters p = marked(c.brush);
        applyMetaParameters(p);
        expectFields(p, c.expected);
    }
}

// Wetness is checked on its own field because Expected has no column for it. For the smudge family
// the maxima come straight from the sliders, radius from size and opacity from blending, and the
// minima are those maxima times the ratios of the preset's cmdId. Preset 103 with size 30 and
// blending 0.5 gives 30 * 0.21542555 and 0.5 * 0.375.
TEST(applyMetaParameters, NibWetnessAndSmudgeFamilyFields) {
    TpBrushParameters nib = withMeta(15, {{u"size", 3}, {u"wetness", 0.25f}});
    applyMetaParameters(nib);
    EXPECT_EQ(nib.wetness, 0.25f);

    const struct {
        int32_t mediaType;
        int32_t cmdId;
        // Follows from the media type alone: 20, 21 and 22 give 2, 3 and 4.
        int32_t style;
        double minRadius, minOpacity;
    } cases[] = {
        {21, 114, 3, 22.59, 0.28}, // the preset's own ratios
        {21, 0, 3, 30, 0.5},       // no ratios: the minima are the maxima
        {20, 155, 2, 30, 0.5 * 0.25609756},
        {22, 103, 4, 30 * 0.21542555, 0.5 * 0.375},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mediaType << " " << c.cmdId);
        TpBrushParameters p = withMeta(
            c.mediaType, {{u"size", 30}, {u"smudge_strength", 0.7f}, {u"smudge_blending", 0.5f}},
            c.cmdId);
        // Both flags start as true, so that finding them false below proves the call cleared them.
        p.useMarkerBlend = true;
        p.smear = true;
        applyMetaParameters(p);
        EXPECT_EQ(p.maxRadius, 30);
        EXPECT_TRUE(near(p.minRadius, c.minRadius));
        EXPECT_EQ(p.maxOpacity, 0.5f);
        EXPECT_TRUE(near(p.minOpacity, c.minOpacity));
        EXPECT_EQ(p.stampBlendStyle, c.style);
        EXPECT_EQ(p.strength, 0.7f);
        EXPECT_EQ(p.blending, 0.5f);
        EXPECT_FALSE(p.useMarkerBlend);
        EXPECT_FALSE(p.smear);
    }
}

// Applying the curves also writes to the parameter map: a slider the type needs but the record
// lacks is inserted with value 0 and an empty range. Callers must expect the map to grow.
TEST(applyMetaParameters, MissingMetaParametersAreAddedAsZero) {
    TpBrushParameters air;
    air.mediaType = 3;
    applyMetaParameters(air);
    // No size: the first row; no flow: the floor of the spray's opacity.
    EXPECT_EQ(air.maxRadius, 5);
    EXPECT_EQ(air.maxOpacity, 0.005f);
    ASSERT_EQ(air.metaParameters.size(), 2);
    for (const char16_t* name : {u"size", u"flow"}) {
        auto it = air.metaParameters.find(IString(name));
        // Stops here if the name is missing, since reading the value of the end iterator is not
        // allowed.
        ASSERT_TRUE(it != air.metaParameters.end());
        EXPECT_EQ(it.value().value, 0);
        EXPECT_EQ(it.value().maxValue, 0);
    }
}

// The types cover the fills, the do-it-yourself brush and numbers far outside the known ones; the
// extreme integers would expose a table indexed by the type without a range check.
TEST(applyMetaParameters, TypesWithoutCurvesComeBackUnchanged) {
    for (int32_t type : {-1, 10, 11, 23, 24, -2, 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(type);
        TpBrushParameters p = marked(withMeta(type, {{u"size", 12}, {u"tolerance", 10}}));
        p.personalizedName = IString(u"mine");
        // Copied first, because the call works on p itself and its result could otherwise be
        // compared with an already changed record.
        const TpBrushParameters before = p;
        expectSameBrush(applyMetaParameters(p), before);
    }
}

// On a key, and outside the range, the result must equal the table row bit for bit, so the
// comparisons are exact. Below the first key 0.1 and above the last key 14 the end row comes back
// with its own key, not with x.
TEST(interpolateBrushCurve, EndsAndInnerKeysGiveTheirRowsExactly) {
    int32_t count = 0;
    const BrushCurveRow* pencil = brushCurveTable(0, &count);
    ASSERT_EQ(count, 11);
    const struct {
        float x;
        int32_t row;
    } cases[] = {{0.05f, 0}, {0.1f, 0}, {12.0f, 8}, {12.51f, 9}, {14.0f, 10}, {20.0f, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const BrushCurveRow r = interpolateBrushCurve(c.x, pencil, count);
        const BrushCurveRow& e = pencil[c.row];
        EXPECT_EQ(r.key, e.key); // the row's own key, also below the first key
        EXPECT_EQ(r.minRadius, e.minRadius);
        EXPECT_EQ(r.maxRadius, e.maxRadius);
        EXPECT_EQ(r.minOpacity, e.minOpacity);
        EXPECT_EQ(r.maxOpacity, e.maxOpacity);
        EXPECT_EQ(r.squish, e.squish);
        EXPECT_EQ(r.angle, e.angle);
        EXPECT_EQ(r.spacingBias, e.spacingBias);
    }
    // Inside the range the result carries x as its key.
    const BrushCurveRow inner = interpolateBrushCurve(2.1f, pencil, count);
    EXPECT_EQ(inner.key, 2.1f);
    // The loop above compares the table with itself; these three numbers pin the contents of a
    // row.
    EXPECT_EQ(pencil[8].minRadius, 2.4f);
    EXPECT_EQ(pencil[8].maxRadius, 11.8f);
    EXPECT_EQ(pencil[8].angle, 75.0f);
}

// Values from a damaged or hostile preset file: whatever the number, the
// lookup stays inside its table.
TEST(interpolateBrushCurve, ValuesOutsideEveryTableTakeAnEndRow) {
    // NaN compares false with every number, so a search by comparison has to settle on a row for
    // it by design. The rule checked here is that NaN takes the first row, like values that are
    // too small.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x;
        bool first;
    } values[] = {{nan, true}, {-inf, true}, {-1e30f, true}, {1e30f, false}, {inf, false}};
    for (int32_t type = -1; type <= 23; ++type) {
        int32_t count = 0;
        const BrushCurveRow* rows = brushCurveTable(type, &count);
        // Types without a size table return null and have nothing to look up.
        if (!rows)
            continue;
        for (const auto& v : values) {
            SCOPED_TRACE(testing::Message() << type << " " << v.x);
            const BrushCurveRow r = interpolateBrushCurve(v.x, rows, count);
            const BrushCurveRow& e = v.first ? rows[0] : rows[count - 1];
            EXPECT_EQ(r.key, e.key);
            EXPECT_EQ(r.maxRadius, e.maxRadius);
            EXPECT_EQ(r.spacingBias, e.spacingBias);
        }
    }
    // The smaller table makes the arithmetic visible: x = 0.5 is halfway from key 0 to key 1, so
    // second is halfway from 2 to 5, which is 3.5. An empty table gives zeros, and a table of one
    // row gives that row, although there is no second row to interpolate towards.
    const MetaCurveRow meta[] = {{0, 1, 2, 3}, {1, 4, 5, 6}};
    EXPECT_EQ(interpolateMetaCurve(nan, meta, 2).first, 1);
    EXPECT_EQ(interpolateMetaCurve(inf, meta, 2).third, 6);
    EXPECT_EQ(interpolateMetaCurve(0.5f, meta, 2).second, 3.5f);
    EXPECT_EQ(interpolateBrushCurve(3, nullptr, 0).maxRadius, 0);
    EXPECT_EQ(interpolateMetaCurve(3, meta, 1).first, 1);

    // The same limits seen from outside, with both bad values passing through the sliders of one
    // brush.
    TpBrushParameters hostile = withMeta(2, {{u"size", 1e30f}, {u"opacity", nan}});
    applyMetaParameters(hostile);
    EXPECT_EQ(hostile.maxRadius, 255);
    EXPECT_TRUE(near(hostile.maxOpacity, 0.005)); // the first opacity row
}

// Pins the row count and the end keys of each table, which are also the limits of the size sliders
// of these types.
TEST(brushCurveTable, SizeRangesOfTheMediaTypes) {
    const struct {
        int32_t type;
        int32_t rows;
        float first, last;
    } cases[] = {
        {0, 11, 0.1f, 14}, {1, 4, 0.1f, 4},  {2, 5, 2, 255},   {3, 5, 5, 255}, {4, 7, 2, 80},
        {5, 7, 2, 200},    {6, 5, 2, 255},   {7, 4, 2, 24},    {8, 4, 1, 20},  {9, 5, 5, 255},
        {12, 5, 2, 255},   {13, 5, 2, 255},  {14, 2, 5, 25},   {15, 2, 3, 15}, {16, 2, 10, 50},
        {17, 2, 40, 200},  {18, 2, 0.1f, 4}, {19, 2, 0.1f, 4}, {-1, 0, 0, 0},  {10, 0, 0, 0},
        {11, 0, 0, 0},     {20, 0, 0, 0},    {23, 0, 0, 0},    {99, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Starts at -1, so a lookup that finds no table but forgets to write the count fails as
        // well.
        int32_t count = -1;
        const BrushCurveRow* rows = brushCurveTable(c.type, &count);
        ASSERT_EQ(count, c.rows);
        if (!count) {
            EXPECT_EQ(rows, nullptr);
            continue;
        }
        EXPECT_EQ(rows[0].key, c.first);
        EXPECT_EQ(rows[count - 1].key, c.last);
        // Keys must rise strictly: two equal keys would leave a step of zero width to interpolate
        // over.
        for (int32_t i = 1; i < count; ++i)
            EXPECT_LT(rows[i - 1].key, rows[i].key);
    }
}

// Both ratios depend on cmdId; the media type is left at its default here. An id without an entry
// gives 1, which makes the minimum equal to the maximum. A preset may have one ratio without the
// other, as 111 has for the radius and 115 for the opacity.
TEST(minRadiusRatio, SmudgeFamilyPresetsAndEveryOtherId) {
    const struct {
        int32_t cmdId;
        float radius, opacity;
    } cases[] = {{102, 0.6312057f, 0.25609756f},
                 {111, 0.50574714f, 1},
                 {115, 1, 0.16f},
                 {156, 0.21474358f, 0.375f},
                 {0, 1, 1},
                 {101, 1, 1},
                 {10001, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmdId);
        TpBrushParameters p;
        p.cmdId = c.cmdId;
        EXPECT_EQ(minRadiusRatio(p), c.radius);
        EXPECT_EQ(minOpacityRatio(p), c.opacity);
    }
}
