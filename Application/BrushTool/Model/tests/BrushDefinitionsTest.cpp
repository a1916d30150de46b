/*
 * Pins the factory brushes by value: each builder is asked for a media type or an id, and the
 * record it returns is compared with tables written out here. It covers the templates before and
 * after the curves, the do-it-yourself brushes and the marker nibs, including the substitutes for
 * unknown numbers. Values copied from a factory table are compared exactly, those that pass
 * through a curve with near. The replay record is the one piece of changeable state shared between
 * calls, and the test that writes to it puts it back.
 */
#include "Application/BrushTool/Model/BrushDefinitions.h"

#include "Application/BrushTool/Model/BrushCurves.h"

#include "BrushModelTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace BrushModelTest;
using ktString::IString;

namespace {

// One expected slider, in the order name, value, minimum, maximum, step. It is separate from the
// struct the builders use, so a change to the factory's numbers has to be made here as well.
struct Meta {
    const char16_t* name;
    float value, minValue, maxValue, stepValue;
};

// Passes when the record has exactly the expected sliders, in whatever order they are listed. The
// count catches an extra slider, and the lookup by name catches a missing or renamed one; together
// they are complete as long as the expected names differ.
void expectMeta(const TpBrushParameters& p, std::initializer_list<Meta> expected) {
    EXPECT_EQ(p.metaParameters.size(), static_cast<int32_t>(expected.size()));
    for (const Meta& m : expected) {
        SCOPED_TRACE(utf8(IString(m.name)));
        auto it = p.metaParameters.find(IString(m.name));
        // Leaves this helper alone on failure, before the end iterator is read; the calling test
        // goes on to its next case.
        ASSERT_TRUE(it != p.metaParameters.end());
        EXPECT_EQ(it.value().value, m.value);
        EXPECT_EQ(it.value().minValue, m.minValue);
        EXPECT_EQ(it.value().maxValue, m.maxValue);
        EXPECT_EQ(it.value().stepValue, m.stepValue);
    }
}

} // namespace

// Checks the sliders a new brush starts with. Types 14 to 19 and 23 are absent because they have
// no template; the nibs and the do-it-yourself brushes come from builders of their own, tested
// further down.
TEST(defaultBrushParameters, FactoryMetaParametersOfEveryTemplatedType) {
    const struct {
        int32_t type;
        // The arrays behind these lists live as long as cases does, because each list is
        // initialised in place. A list copied out of a row would still point into cases.
        std::initializer_list<Meta> meta;
    } cases[] = {
        {-1, {}},
        {0, {{u"size", 2.1f, 0.1f, 14, 0.1f}}},
        {1, {{u"size", 1.3f, 0.1f, 4, 0.1f}, {u"opacity", 0.8f, 0.01f, 1, 0.01f}}},
        {2, {{u"size", 24, 2, 255, 0.1f}, {u"opacity", 0.95f, 0.01f, 1, 0.01f}}},
        {3, {{u"size", 50, 5, 255, 0.1f}, {u"flow", 0.1f, 0.01f, 1, 0.01f}}},
        {4, {{u"size", 16, 2, 80, 0.1f}, {u"slant", 120, 0, 180, 1}}},
        {5, {{u"size", 14, 2, 200, 0.1f}, {u"smear_amount", 0.8f, 0.01f, 1, 0.01f}}},
        {6, {{u"size", 8, 2, 255, 0.1f}, {u"flow", 0.95f, 0.01f, 1, 0.01f}}},
        {7, {{u"size", 6, 2, 24, 0.1f}, {u"slant", 41, 0, 180, 1}}},
        {8, {{u"size", 3.5f, 1, 20, 0.1f}, {u"hardness", 0.5f, 0.01f, 1, 0.01f}}},
        {9, {{u"size", 25, 5, 255, 0.1f}, {u"flow", 0.35f, 0.01f, 1, 0.01f}}},
        {10, {{u"tolerance", 10, 1, 255, 1}}},
        {11, {{u"tolerance", 10, 1, 255, 1}}},
        {12, {{u"size", 24, 2, 255, 0.1f}, {u"strength", 20, 0.1f, 32, 0.1f}}},
        {13,
         {{u"size", 24, 2, 255, 0.1f},
          {u"strength", 2.5f, 1, 4, 0.1f},
          {u"sharpness", 5, 1, 10, 0.1f}}},
        {20,
         {{u"size", 24, 2, 255, 0.1f},
          {u"smudge_strength", 0.4f, 0, 1, 0.01f},
          {u"smudge_blending", 0.8f, 0, 1, 0.01f}}},
        {21,
         {{u"size", 36, 2, 255, 0.1f},
          {u"smudge_strength", 0.6f, 0, 1, 0.01f},
          {u"smudge_blending", 0.8f, 0, 1, 0.01f}}},
        {22,
         {{u"size", 24, 2, 255, 0.1f},
          {u"smudge_strength", 0.4f, 0, 1, 0.01f},
          {u"smudge_blending", 0.8f, 0, 1, 0.01f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A new factory brush belongs to no preset, so its cmdId is 0.
        const TpBrushParameters p = defaultBrushParameters(c.type);
        EXPECT_EQ(p.mediaType, c.type);
        EXPECT_EQ(p.cmdId, 0);
        expectMeta(p, c.meta);
        // Sizes start and end where the size tables do.
        auto size = p.metaParameters.find(IString(u"size"));
        int32_t rows = 0;
        const BrushCurveRow* table = brushCurveTable(c.type, &rows);
        // Types -1, 10, 11 and 20 to 22 have no size table, so for them the limits rest on
        // expectMeta alone. Where a table exists, a slider reaching beyond it would have a stretch
        // in which moving it no longer changes the stamp.
        if (table && size != p.metaParameters.end()) {
            EXPECT_EQ(size.value().minValue, table[0].key);
            EXPECT_EQ(size.value().maxValue, table[rows - 1].key);
        }
    }
}

// The radii, opacities and the other curve fields are what remains after the default sliders have
// been applied to the template, so a change to a template, a default or a curve can each show up
// here. The smudge types take their maximum opacity of 0.8 from the blending slider, and sharpen
// (13) has squish 5 and angle 2.5, which are its sharpness and strength.
TEST(defaultBrushParameters, StampFieldsOfTheTemplatesAfterTheCurves) {
    const struct {
        int32_t type;
        int32_t profile;
        float paintOpacity;
        bool smear, eraser, marker, timer;
        int32_t style;
        double minRadius, maxRadius, minOpacity, maxOpacity, squish, angle, spacing;
    } cases[] = {
        {-1, 0, 1, false, false, false, false, 0, 1.1, 1.4, 0.05, 0.4, 1, 0, 1},
        {0, 0, 1, false, false, false, false, 0, 1.1, 2.1, 0.062, 0.55, 1, 0, 1.18},
        {1, 0, 1, false, false, false, false, 0, 1.3, 1.3, 0.23, 0.466, 1, 0, 0.84},
        // The derived brush default: size 24 between the keys 8 and 32,
        // opacity 0.95 on its own row.
        {2, 2, 1, false, false, false, false, 0, 18, 24, 0.885, 0.885, 1, 0, 0.96666664},
        {3, 0, 1, false, false, false, false, 0, 50, 50, 0, 0.019932203, 1, 0, 0.96949154},
        {4, 2, 1, false, false, true, true, 0, 16, 16, 0.66, 0.66, 0.6, 120, 2.5},
        {5, 2, 1, true, false, false, false, 0, 14, 14, 0.77142859, 0.77142859, 1, 0, 0.43428576},
        {6, 2, 0, false, true, false, false, 0, 6, 8, 0.855, 0.855, 1, 0, 1},
        {7, 0, 1.2f, false, false, false, false, 0, 6, 6, 0.74, 0.82, 0.09, 41, 1},
        {8, 0, 1, false, false, true, true, 0, 1.95, 3.2, 0.25, 0.6, 1, 0, 1},
        {9, 0, 0, false, true, false, false, 0, 25, 25, 0, 0.08421875, 1, 0, 1},
        {10, 2, 1, true, false, false, false, 0, 96, 96, 1, 1, 1, 0, 1},
        {11, 2, 1, true, false, false, false, 0, 96, 96, 1, 1, 1, 0, 1},
        {12, 0, 1, false, false, false, false, 0, 18, 24, 0.98333335, 0.98333335, 1, 20, 1},
        {13, 0, 1, false, false, false, false, 0, 18, 24, 0.98333335, 0.98333335, 5, 2.5, 1},
        {20, 2, 1, false, false, false, false, 2, 24, 24, 0.8, 0.8, 1, 0, 0.1},
        {21, 2, 1, false, false, false, false, 3, 36, 36, 0.8, 0.8, 1, 0, 0.1},
        {22, 2, 1, false, false, false, false, 4, 24, 24, 0.8, 0.8, 1, 0, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const TpBrushParameters p = defaultBrushParameters(c.type);
        EXPECT_EQ(p.profile, c.profile);
        EXPECT_EQ(p.paintOpacity, c.paintOpacity);
        EXPECT_EQ(p.smear, c.smear);
        EXPECT_EQ(p.eraser, c.eraser);
        EXPECT_EQ(p.useMarkerBlend, c.marker);
        EXPECT_EQ(p.useStrokeTimer, c.timer);
        EXPECT_EQ(p.stampBlendStyle, c.style);
        EXPECT_FALSE(p.rotateToStroke);
        EXPECT_EQ(p.spacingNoise, 0);
        EXPECT_EQ(p.rotationJitter, 0);
        // Of the types listed, the marker (4) alone sets this flag.
        EXPECT_EQ(p.scaleSaturation, c.type == 4);
        // Compared with near because interpolation rounds; the flags and whole numbers above are
        // plain copies and must match exactly.
        EXPECT_TRUE(near(p.minRadius, c.minRadius)) << "minRadius";
        EXPECT_TRUE(near(p.maxRadius, c.maxRadius)) << "maxRadius";
        EXPECT_TRUE(near(p.minOpacity, c.minOpacity)) << "minOpacity";
        EXPECT_TRUE(near(p.maxOpacity, c.maxOpacity)) << "maxOpacity";
        EXPECT_TRUE(near(p.squish, c.squish)) << "squish";
        EXPECT_TRUE(near(p.angle, c.angle)) << "angle";
        EXPECT_TRUE(near(p.spacingBias, c.spacing)) << "spacingBias";
        // In this table the types from 20 up are the smudge family, the ones whose stamp comes
        // from a texture.
        const bool textured = c.type >= 20;
        EXPECT_EQ(utf8(p.customBrushType), textured ? "shape" : "");
        // True for every templated type, where the do-it-yourself brushes have false.
        EXPECT_TRUE(p.useTextureIcon);
    }
    // Types 20 and 22 share a texture and the same default sliders; what tells their records apart
    // is the media type and the blend style, 2 against 4.
    EXPECT_EQ(utf8(defaultBrushParameters(20).customBrushName), "Web.tif");
    EXPECT_EQ(utf8(defaultBrushParameters(21).customBrushName), "Paintbrush 1.tif");
    EXPECT_EQ(utf8(defaultBrushParameters(22).customBrushName), "Web.tif");
}

// A type without a template does not keep its number: it starts from a default record, whose media
// type is 0, the pencil. That record has no sliders, so applying the curves adds a "size" of 0,
// and 0 lies below the first key 0.1 and takes the first row, radii 0.6 to 0.8. Types 14 and 19 do
// have size tables, yet end up here because the template decides.
TEST(defaultBrushParameters, TypesWithoutTemplateGiveTheFirstPencilRow) {
    for (int32_t type : {14, 19, 23, 24, -2}) {
        SCOPED_TRACE(type);
        const TpBrushParameters p = defaultBrushParameters(type);
        EXPECT_EQ(p.mediaType, 0);
        EXPECT_EQ(p.minRadius, 0.6f);
        EXPECT_EQ(p.maxRadius, 0.8f);
        EXPECT_EQ(p.maxOpacity, 0.2f);
        expectMeta(p, {{u"size", 0, 0, 0, 0}});
    }
}

// A template is the raw record before sliders and curves, and its address stays the same from call
// to call. The pen shows the difference: radius 1.7 here, but 1.3 once defaultBrushParameters has
// added the size slider and applied the curve.
TEST(brushTemplate, RecordsBuiltOnceAndThePenTemplate) {
    const TpBrushParameters& pen = brushTemplate(1);
    EXPECT_EQ(&pen, &brushTemplate(1));
    EXPECT_EQ(pen.mediaType, 1);
    EXPECT_EQ(pen.minRadius, 1.7f);
    EXPECT_EQ(pen.maxRadius, 1.7f);
    EXPECT_EQ(pen.minOpacity, 0.4f);
    EXPECT_EQ(pen.maxOpacity, 0.5f);
    EXPECT_EQ(pen.wetness, 1);
    EXPECT_EQ(pen.strength, 1);
    // The sliders are added by defaultBrushParameters, so a template used directly offers none.
    EXPECT_TRUE(pen.metaParameters.empty());
    EXPECT_EQ(brushTemplate(9).paintOpacity, 0);
    EXPECT_TRUE(brushTemplate(9).eraser);
    EXPECT_EQ(brushTemplate(22).stampBlendStyle, 4);
    // A type without a template gives a default-constructed record. Type 17 counts as one of these
    // although it is a marker nib.
    expectSameBrush(brushTemplate(17), TpBrushParameters());
    expectSameBrush(brushTemplate(1000), TpBrushParameters());

    // A record of its own and not the pen template: radius 1.4 against 1.7, with lower opacities.
    const TpBrushParameters& fixed = fixedPenBrushParameters();
    EXPECT_EQ(fixed.minRadius, 1.4f);
    EXPECT_EQ(fixed.maxRadius, 1.4f);
    EXPECT_EQ(fixed.minOpacity, 0.35f);
    EXPECT_EQ(fixed.maxOpacity, 0.4f);
    EXPECT_EQ(fixed.mediaType, 1);
    EXPECT_FALSE(fixed.useMarkerBlend || fixed.useStrokeTimer || fixed.rotateToStroke ||
                 fixed.smear || fixed.eraser);

    // Returned as a changeable reference to one record, so a write through it is seen by every
    // later caller.
    TpBrushParameters& replay = replayBrushParameters();
    EXPECT_EQ(&replay, &replayBrushParameters());
    replay.maxRadius = 9;
    EXPECT_EQ(replayBrushParameters().maxRadius, 9);
    // The record outlives this test; without the reset, the radius of 9 would still be there for
    // any later test in the same process.
    replay = TpBrushParameters();
}

// Goes through the ids one by one. Icon, texture and slider set are compared for each brush, while
// the stamp values are held to ranges and totals; eight brushes have their exact stamps checked in
// the next test.
TEST(doItYourselfBrushParameters, EveryBuiltInBrush) {
    // Icons and textures by id from 201.
    const struct {
        const char* icon;
        // Empty where the brush has no stamp texture.
        const char* texture;
        const char* meta; // F fine size, M marker, E soft eraser, O opacity+size,
                          // S small size, W wide, H hatch, L flow, T hatching,
                          // P pencil size, C chisel
    } rows[] = {
        {"Pencil_Sharp", "", "F"},
        {"Soft_Airbrush", "", "F"},
        {"Medium_Brush", "", "F"},
        {"Marker_Large", "", "M"},
        {"Soft_Eraser", "", "E"},
        {"Chisel_Tip", "", "F"},
        {"Hard_Airbrush", "", "F"},
        {"PaintBrush", "PaintBrush.tif", "F"},
        {"Ball_Point_Pen", "", "F"},
        {"Felt_Pen", "", "F"},
        {"Pencil_1", "", "F"},
        {"Pencil_2", "Pencil 2.tif", "F"},
        {"Pencil_3", "Pencil 3.tif", "F"},
        {"Pencil_4", "Pencil 4.tif", "F"},
        {"Paint_Splatter_1", "Paint Splatter 1.tif", "O"},
        {"Paint_Splatter_2", "Paint Splatter 2.tif", "S"},
        {"Paint_Splatter_3", "Paint Splatter 3.tif", "S"},
        {"Paint_Splatter_4", "Ink Splatter.tif", "S"},
        {"Charcoal", "Charcoal.tif", "O"},
        {"Hatching_1", "Hatching 1.tif", "O"},
        {"Thorny", "Thorny.tif", "O"},
        {"Dotted_1", "Dotted_1.tif", "O"},
        {"Dotted_2", "Dotted_2.tif", "O"},
        {"Brush_1", "Brush 1.tif", "O"},
        {"Brush_2", "Brush 2.tif", "O"},
        {"Brush_3", "Brush 3.tif", "O"},
        {"Brush_4", "Brush 4.tif", "W"},
        {"Brush_5", "Brush 5.tif", "O"},
        {"Brush_6", "Brush 6.tif", "O"},
        {"Brush_7", "Brush 7.tif", "O"},
        {"Dotted_3", "Dotted 3.tif", "O"},
        {"Shape_1", "Pencil dragonfly.tif", "S"},
        {"Tube", "Tube.tif", "S"},
        {"PaintBrush_1", "Paintbrush 1.tif", "O"},
        {"PaintBrush_2", "Paintbrush 2.tif", "O"},
        {"PaintBrush_3", "Paintbrush 3.tif", "O"},
        {"Dry_Ink", "Dry Ink.tif", "S"},
        {"Hatch", "Hatch.tif", "H"},
        {"Hr", "Hr.tif", "O"},
        {"Fibre", "Fibre.tif", "L"},
        {"Hatching_2", "Hatching 2.tif", "T"},
        {"Feather", "feathery.tif", "O"},
        {"Spider_web", "Web.tif", "P"},
        {"Camo", "Camo.tif", "O"},
        {"Splatter", "Splatter.tif", "C"},
        {"M_Pencil_3", "M_Pencil_3.tif", "L"},
        {"Sparkle", "Sparkle.tif", "O"},
        {"Anemone_2", "Anemone_2.tif", "O"},
        {"Drops", "Drops.tif", "L"},
        {"Scrathes", "Scrathes.tif", "O"},
        {"Abstract_1", "Abstract 1.tif", "S"},
        {"Abstract_2", "Abstract 2.tif", "S"},
        {"Spline_1", "Spline 1.tif", "S"},
        {"Spline_02", "Spline 2.tif", "S"},
    };
    // Ties the table to the loop below, which counts to 54 by number; a missing row would
    // otherwise be read past the end of the array.
    static_assert(sizeof rows / sizeof rows[0] == 54);
    int rotating = 0;
    int timed = 0;
    for (int32_t i = 0; i < 54; ++i) {
        // Rows are matched to ids by position, so their order here has to follow the ids. Row 44,
        // for example, is brush 245.
        const int32_t id = 201 + i;
        SCOPED_TRACE(id);
        const TpBrushParameters p = doItYourselfBrushParameters(id);
        EXPECT_EQ(p.mediaType, 23);
        EXPECT_EQ(p.cmdId, 0);
        EXPECT_EQ(p.stampBlendStyle, 0);
        EXPECT_FALSE(p.smear);
        EXPECT_FALSE(p.scaleSaturation);
        EXPECT_FALSE(p.useTextureIcon);
        EXPECT_EQ(utf8(p.personalizedIcon), rows[i].icon);
        EXPECT_EQ(utf8(p.customBrushName), rows[i].texture);
        // Tests the first character of the name, so an empty text counts as no texture and expects
        // no type either.
        EXPECT_EQ(utf8(p.customBrushType), *rows[i].texture ? "shape" : "");
        // Each letter stands for a whole slider set. The sets with a single slider also show that
        // the empty second entry of the factory's array added nothing to the map.
        switch (rows[i].meta[0]) {
        case 'F':
            expectMeta(p, {{u"size", 5.808264f, 0.1f, 14, 0.1f}});
            break;
        case 'M':
            expectMeta(p, {{u"size", 16, 2, 80, 0.1f}, {u"slant", 120, 0, 180, 1}});
            break;
        case 'E':
            expectMeta(p, {{u"flow", 0.35f, 0.01f, 1, 0.01f}, {u"size", 25, 5, 255, 0.1f}});
            break;
        case 'O':
            expectMeta(p, {{u"opacity", 0.95f, 0.01f, 1, 0.01f}, {u"size", 24, 2, 255, 0.1f}});
            break;
        case 'S':
            expectMeta(p, {{u"size", 1.252081f, 0.1f, 14, 0.1f}});
            break;
        case 'W':
            expectMeta(p,
                       {{u"opacity", 0.95f, 0.01f, 1, 0.01f}, {u"size", 253.94014f, 2, 255, 0.1f}});
            break;
        case 'H':
            expectMeta(p, {{u"size", 3.5f, 1, 20, 0.1f}});
            break;
        case 'L':
            expectMeta(p, {{u"flow", 0.1f, 0.01f, 1, 0.01f}, {u"size", 50, 5, 255, 0.1f}});
            break;
        case 'T':
            expectMeta(p,
                       {{u"opacity", 0.95f, 0.01f, 1, 0.01f}, {u"size", 37.89498f, 2, 255, 0.1f}});
            break;
        case 'P':
            expectMeta(p, {{u"size", 2.1f, 0.1f, 14, 0.1f}});
            break;
        case 'C':
            expectMeta(p, {{u"size", 6, 2, 24, 0.1f}, {u"slant", 41, 0, 180, 1}});
            break;
        default:
            // Reached by a letter that is in no case, so a typing error in the table stops the
            // test and does not pass unnoticed.
            FAIL();
        }
        // Our own rows stay inside the factory's ranges too.
        EXPECT_TRUE(p.profile == 0 || p.profile == 2 || p.profile == 4);
        EXPECT_GE(p.spacingBias, 0.1f);
        EXPECT_LE(p.spacingBias, 10);
        EXPECT_GE(p.spacingNoise, 0);
        EXPECT_LE(p.spacingNoise, 2.83f);
        EXPECT_GE(p.rotationJitter, 0);
        EXPECT_LE(p.rotationJitter, 180);
        EXPECT_GE(p.minRadius, 0.1f);
        EXPECT_LE(p.maxRadius, 255);
        // Equal radii are allowed, as in brush 202 with 20 and 20: such a stamp has one fixed
        // radius.
        EXPECT_LE(p.minRadius, p.maxRadius);
        EXPECT_GE(p.minOpacity, 0.01f);
        EXPECT_LE(p.maxOpacity, 1);
        EXPECT_GE(p.squish, 0.2f);
        EXPECT_LE(p.squish, 1);
        EXPECT_GE(p.angle, 0);
        EXPECT_LE(p.angle, 360);
        // The two exceptions are the eraser, which lays down no paint, and brush 245, the one
        // value above 1.
        EXPECT_EQ(p.paintOpacity, id == 205 ? 0.0f : id == 245 ? 1.2f : 1.0f);
        EXPECT_EQ(p.eraser, id == 205);
        // In this table the two flags go together, both set or both clear.
        EXPECT_EQ(p.useMarkerBlend, p.useStrokeTimer);
        // A bool adds 0 or 1, so the sums count the brushes that have the flag.
        rotating += p.rotateToStroke;
        timed += p.useStrokeTimer;
    }
    // The totals guard flags that are not listed brush by brush: a single flipped value changes
    // the count. The two timed brushes are 204 and 238.
    EXPECT_EQ(rotating, 36);
    EXPECT_EQ(timed, 2);
}

// Exact comparison is right here because no curve recalculates these fields: type 23 has none, so
// each number arrives just as the table row holds it.
TEST(doItYourselfBrushParameters, TheFactoryStampValues) {
    const struct {
        int32_t id;
        // Named after the columns of the factory row; a value that slipped into a neighbouring
        // column there shows up as two failures here.
        float spacing, noise, jitter;
        bool marker, timer, rotate;
        int32_t profile;
        float minR, maxR, minO, maxO, squish, angle, paint;
    } cases[] = {
        {201, 2.6f, 0, 0, false, false, false, 0, 1, 2, 0.2f, 0.9f, 1, 0, 1},
        {204, 1, 0, 0, true, true, false, 2, 20, 20, 0.66f, 0.66f, 0.6f, 120, 1},
        {205, 1, 0, 0, false, false, false, 0, 5, 20, 0.1f, 0.2f, 1, 0, 0},
        {208, 1, 0, 0, false, false, true, 4, 25, 25, 0.9f, 0.9f, 0.5f, 0, 1},
        {211, 3, 2, 45, false, false, false, 2, 1, 4, 0.5f, 0.5f, 0.25f, 0, 1},
        {215, 1.084353f, 1.6f, 90, false, false, true, 4, 80, 140, 0.571429f, 0.747945f, 1, 123, 1},
        {238, 1, 0, 0, true, true, true, 0, 20, 30, 0.22f, 1, 1, 55, 1},
        {245, 0.9f, 0, 140, false, false, true, 0, 50, 50, 0.2f, 0.2f, 1, 41, 1.2f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const TpBrushParameters p = doItYourselfBrushParameters(c.id);
        EXPECT_EQ(p.spacingBias, c.spacing);
        EXPECT_EQ(p.spacingNoise, c.noise);
        EXPECT_EQ(p.rotationJitter, c.jitter);
        EXPECT_EQ(p.useMarkerBlend, c.marker);
        EXPECT_EQ(p.useStrokeTimer, c.timer);
        EXPECT_EQ(p.rotateToStroke, c.rotate);
        EXPECT_EQ(p.profile, c.profile);
        EXPECT_EQ(p.minRadius, c.minR);
        EXPECT_EQ(p.maxRadius, c.maxR);
        EXPECT_EQ(p.minOpacity, c.minO);
        EXPECT_EQ(p.maxOpacity, c.maxO);
        EXPECT_EQ(p.squish, c.squish);
        EXPECT_EQ(p.angle, c.angle);
        EXPECT_EQ(p.paintOpacity, c.paint);
    }
}

// The expected record repeats the builder's steps on the default pencil, so a change to the pencil
// alone does not break this test. The ids 200 and 255 are the direct neighbours of the valid range
// and catch a bound that is off by one.
TEST(doItYourselfBrushParameters, OtherIdsGiveThePencilRelabelled) {
    TpBrushParameters expected = defaultBrushParameters(0);
    expected.mediaType = 23;
    expected.customBrushType = IString(u"shape");
    expected.useTextureIcon = false;
    for (int32_t id : {200, 255, 0, -1, 10001}) {
        SCOPED_TRACE(id);
        expectSameBrush(doItYourselfBrushParameters(id), expected);
    }
}

// The nibs have their own builder, since defaultBrushParameters has no template for them. Each
// starts at the smallest size its slider allows, and the slant slider belongs to types 16 and 17
// alone.
TEST(markerNibBrushParameters, TheSixNibs) {
    const struct {
        int32_t type;
        const char* icon;
        const char* texture;
        // True for the oval nib alone.
        bool textureIcon;
        int32_t profile;
        float spacing, minR, maxR, minO, maxO;
        float size, sizeMin, sizeMax;
        bool slant;
    } cases[] = {
        {14, "palette_nuvex_oval", "", true, 0, 1, 1, 5, 0.15f, 0.15f, 5, 5, 25, false},
        {15, "palette_nuvex_square_fine", "fine.tif", false, 4, 1, 3, 3, 0.15f, 0.15f, 3, 3, 15,
         false},
        {16, "palette_nuvex_square_medium", "mediumbroad.tif", false, 2, 1, 10, 10, 0.27f, 0.27f,
         10, 10, 50, true},
        {17, "palette_nuvex_wide", "wide.tif", false, 2, 0.4f, 40, 40, 0.58f, 0.58f, 40, 40, 200,
         true},
        {18, "palette_nuvex_threadpoint", "", false, 0, 1, 0.6f, 1.1f, 0.07f, 0.24f, 0.1f, 0.1f, 4,
         false},
        {19, "palette_nuvex_threadpointSP", "", false, 0, 1, 1.1f, 1.1f, 0.07f, 0.24f, 0.1f, 0.1f,
         4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const TpBrushParameters p = markerNibBrushParameters(c.type);
        EXPECT_EQ(p.mediaType, c.type);
        EXPECT_EQ(utf8(p.personalizedIcon), c.icon);
        EXPECT_EQ(utf8(p.customBrushName), c.texture);
        // As with the do-it-yourself brushes, a texture name and the type "shape" come together:
        // types 14, 18 and 19 have neither.
        EXPECT_EQ(utf8(p.customBrushType), *c.texture ? "shape" : "");
        EXPECT_EQ(p.useTextureIcon, c.textureIcon);
        EXPECT_EQ(p.profile, c.profile);
        EXPECT_EQ(p.spacingBias, c.spacing);
        EXPECT_EQ(p.minRadius, c.minR);
        EXPECT_EQ(p.maxRadius, c.maxR);
        EXPECT_EQ(p.minOpacity, c.minO);
        EXPECT_EQ(p.maxOpacity, c.maxO);
        // All six nibs have the marker blend and the stroke timer, with or without a texture.
        EXPECT_TRUE(p.useMarkerBlend);
        EXPECT_TRUE(p.useStrokeTimer);
        EXPECT_FALSE(p.rotateToStroke);
        EXPECT_EQ(p.squish, 1);
        EXPECT_EQ(p.angle, 0);
        EXPECT_EQ(p.paintOpacity, 1);
        EXPECT_EQ(p.wetness, 1);
        EXPECT_EQ(p.stampBlendStyle, 0);
        EXPECT_EQ(p.cmdId, 0);
        // The third slider has to be expected or left out as a whole, because expectMeta compares
        // the number of sliders too.
        if (c.slant)
            expectMeta(p, {{u"size", c.size, c.sizeMin, c.sizeMax, 1},
                           {u"wetness", 1, 0, 1, 0.01f},
                           {u"slant", 0, 0, 180, 1}});
        else
            expectMeta(p,
                       {{u"size", c.size, c.sizeMin, c.sizeMax, 1}, {u"wetness", 1, 0, 1, 0.01f}});
        // The nib's stamp is the first row of its curve: applying its own
        // meta parameters changes nothing.
        TpBrushParameters applied = p;
        // Works on a copy, so that p stays as the builder made it for the comparison. It holds
        // because the start size is the first key of the nib's table and a slant of 0 matches the
        // angle of 0; raising a default size without changing the stamp would break it.
        applyMetaParameters(applied);
        expectSameBrush(applied, p);
    }
    // A type that is not a nib gives the default pencil and not its own default: 3 and 20 have
    // templates, yet they are not used here.
    expectSameBrush(markerNibBrushParameters(3), defaultBrushParameters(0));
    expectSameBrush(markerNibBrushParameters(20), defaultBrushParameters(0));
}
