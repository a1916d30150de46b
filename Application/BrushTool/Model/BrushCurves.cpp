/*
 * Turns the settings a user sees (size, opacity, flow, hardness and so on) into the stamp fields
 * the brush paints with. `applyMetaParameters` picks a size table by media type, reads a row from
 * it at the current size and, for some types, scales that row by a second one read from a meta
 * table. Both lookups take the end rows unchanged and run linearly between neighbouring rows, so
 * each table's keys must rise strictly. The smudge family has no table: its size and blending are
 * used directly, with per-preset ratios for the smallest stamp.
 */
#include "Application/BrushTool/Model/BrushCurves.h"

#include <iterator>

namespace {

// Media types the curves dispatch on.
enum : int32_t {
    // These are compared with the parameters' `mediaType`, so the values must not be renumbered.
    // 10 and 11 have no name here; such types get no table and keep their stamp fields.
    kCurvePencil = 0,
    kCurvePen = 1,
    kCurveBrush = 2,
    kCurveAirbrush = 3,
    kCurveMarker = 4,
    kCurveSmear = 5,
    kCurveEraser = 6,
    kCurveChiselTip = 7,
    kCurveFeltPen = 8,
    kCurveSoftEraser = 9,
    kCurveBlur = 12,
    kCurveSharpen = 13,
    kCurveNuvexOval = 14,
    kCurveNuvexSquareFine = 15,
    kCurveNuvexSquareMedium = 16,
    kCurveNuvexWide = 17,
    kCurveNuvexThreadpoint = 18,
    kCurveNuvexDrawingPen = 19,
    kCurveSmudge = 20,
    kCurveSyntheticPaint = 21,
    kCurveColorlessBlender = 22,
};

// Stamp blend styles the smudge family sets.
enum : int32_t { kBlendSmudge = 2, kBlendAcrylic = 3, kBlendColorless = 4 };

// Size tables: key, minRadius, maxRadius, minOpacity, maxOpacity, squish,
// angle, spacingBias. The key 12.51 row of the pencil keeps the largest
// grades' radius growing evenly up to the last key.
const BrushCurveRow kPencilCurve[] = {
    {0.1f, 0.6f, 0.8f, 0.01f, 0.2f, 1.0f, 0.0f, 1.0f},
    {1.2f, 1.1f, 1.4f, 0.05f, 0.4f, 1.0f, 0.0f, 1.0f},
    {1.8f, 1.1f, 1.8f, 0.05f, 0.55f, 1.0f, 0.0f, 1.0f},
    {2.3f, 1.1f, 2.3f, 0.07f, 0.55f, 1.0f, 0.0f, 1.3f},
    {4.0f, 1.2f, 3.8f, 0.1f, 0.55f, 0.66f, 75.0f, 1.5f},
    {6.0f, 1.8f, 5.8f, 0.1f, 0.56f, 0.66f, 75.0f, 1.7f},
    {8.0f, 2.0f, 7.8f, 0.1f, 0.57f, 0.66f, 75.0f, 1.9f},
    {10.0f, 2.2f, 9.8f, 0.1f, 0.58f, 0.66f, 75.0f, 2.0f},
    {12.0f, 2.4f, 11.8f, 0.1f, 0.59f, 0.66f, 75.0f, 2.0f},
    {12.51f, 2.4f, 12.51f, 0.1f, 0.6f, 0.66f, 75.0f, 2.0f},
    {14.0f, 2.6f, 13.8f, 0.1f, 0.61f, 0.66f, 75.0f, 2.1f},
};

// Both radii are equal in each row, so only the opacity has a range. The pen's case doesn't read
// the squish and angle columns.
const BrushCurveRow kPenCurve[] = {
    {0.1f, 0.8f, 0.8f, 0.1f, 0.22f, 1.0f, 0.0f, 1.0f},
    {1.3f, 1.3f, 1.3f, 0.2f, 0.5f, 1.0f, 0.0f, 1.0f},
    {2.0f, 1.8f, 1.8f, 0.3f, 0.6f, 1.0f, 0.0f, 1.0f},
    {4.0f, 2.8f, 2.8f, 0.4f, 0.7f, 1.0f, 0.0f, 1.0f},
};

// Brush, eraser, blur and sharpen.
const BrushCurveRow kBrushCurve[] = {
    {2.0f, 1.4f, 1.5f, 0.75f, 0.75f, 1.0f, 0.0f, 1.0f},
    {8.0f, 6.0f, 8.0f, 0.95f, 0.95f, 1.0f, 0.0f, 1.0f},
    {32.0f, 24.0f, 32.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.95f},
    {150.0f, 120.0f, 150.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.6f},
    {255.0f, 204.0f, 255.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.6f},
};

// Airbrush and soft eraser: the larger the spray, the thinner each stamp.
const BrushCurveRow kAirbrushCurve[] = {
    {5.0f, 5.0f, 5.0f, 0.0f, 0.04f, 1.0f, 0.0f, 1.0f},
    {16.0f, 16.0f, 16.0f, 0.0f, 0.02f, 1.0f, 0.0f, 1.0f},
    {32.0f, 32.0f, 32.0f, 0.0f, 0.015f, 1.0f, 0.0f, 1.0f},
    {150.0f, 150.0f, 150.0f, 0.0f, 0.01f, 1.0f, 0.0f, 0.8f},
    {255.0f, 255.0f, 255.0f, 0.0f, 0.01f, 1.0f, 0.0f, 0.8f},
};

// The marker's angle column is not used: its angle is the "slant".
const BrushCurveRow kMarkerCurve[] = {
    {2.0f, 2.2f, 2.2f, 0.8f, 0.8f, 0.6f, 120.0f, 3.5f},
    {5.0f, 5.0f, 5.0f, 0.66f, 0.66f, 0.6f, 120.0f, 2.5f},
    {10.0f, 10.0f, 10.0f, 0.66f, 0.66f, 0.6f, 120.0f, 2.5f},
    {16.0f, 16.0f, 16.0f, 0.66f, 0.66f, 0.6f, 120.0f, 2.5f},
    {30.0f, 30.0f, 30.0f, 0.55f, 0.55f, 0.6f, 120.0f, 1.2f},
    {40.0f, 40.0f, 40.0f, 0.4f, 0.4f, 0.6f, 120.0f, 0.8f},
    {80.0f, 80.0f, 80.0f, 0.4f, 0.4f, 0.6f, 120.0f, 0.8f},
};

// Only the radius and spacing columns are used: the smear amount sets the
// opacities.
const BrushCurveRow kSmearCurve[] = {
    {2.0f, 2.0f, 2.0f, 0.2f, 0.2f, 1.0f, 0.0f, 8.0f},
    {8.0f, 8.0f, 8.0f, 0.4f, 0.4f, 1.0f, 0.0f, 3.0f},
    {14.0f, 14.0f, 14.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f},
    {32.0f, 32.0f, 32.0f, 0.6f, 0.6f, 1.0f, 0.0f, 0.9f},
    {64.0f, 64.0f, 64.0f, 0.8f, 0.8f, 1.0f, 0.0f, 0.8f},
    {100.0f, 100.0f, 100.0f, 0.9f, 0.9f, 1.0f, 0.0f, 0.7f},
    {200.0f, 200.0f, 200.0f, 0.9f, 0.9f, 1.0f, 0.0f, 0.7f},
};

// Squish grows with the size, so larger tips are less flat: size 9 lies halfway between 6 and 12
// and gives radius 9 and squish 0.105. The angle column is not read, as the "slant" setting
// supplies it.
const BrushCurveRow kChiselTipCurve[] = {
    {2.0f, 2.7f, 2.7f, 0.74f, 0.82f, 0.01f, 41.0f, 1.0f},
    {6.0f, 6.0f, 6.0f, 0.74f, 0.82f, 0.09f, 41.0f, 1.0f},
    {12.0f, 12.0f, 12.0f, 0.74f, 0.82f, 0.12f, 41.0f, 1.0f},
    {24.0f, 24.0f, 24.0f, 0.74f, 0.82f, 0.16f, 41.0f, 1.0f},
};

// The distance between the two radii is what the hardness setting later narrows, so these are the
// widest ranges the pen can have.
const BrushCurveRow kFeltPenCurve[] = {
    {1.0f, 1.4f, 2.4f, 0.25f, 0.8f, 1.0f, 0.0f, 1.0f},
    {6.0f, 2.5f, 6.5f, 0.25f, 0.8f, 1.0f, 0.0f, 1.0f},
    {10.0f, 4.0f, 12.0f, 0.3f, 0.85f, 1.0f, 0.0f, 1.0f},
    {20.0f, 8.0f, 24.0f, 0.4f, 0.85f, 1.0f, 0.0f, 1.0f},
};

// The marker nibs: each runs straight from its finest to its broadest mark.
const BrushCurveRow kNuvexOvalCurve[] = {
    {5.0f, 1.0f, 5.0f, 0.15f, 0.15f, 1.0f, 0.0f, 1.0f},
    {25.0f, 5.0f, 25.0f, 0.36f, 0.36f, 1.0f, 0.0f, 1.0f},
};
const BrushCurveRow kNuvexSquareFineCurve[] = {
    {3.0f, 3.0f, 3.0f, 0.15f, 0.15f, 1.0f, 0.0f, 1.0f},
    {15.0f, 15.0f, 15.0f, 0.25f, 0.25f, 1.0f, 0.0f, 1.0f},
};
// Spacing bias falls from 1.0 to 0.5 as the nib grows, while the opacity barely changes. The angle
// comes from "slant", not from this table.
const BrushCurveRow kNuvexSquareMediumCurve[] = {
    {10.0f, 10.0f, 10.0f, 0.27f, 0.27f, 1.0f, 0.0f, 1.0f},
    {50.0f, 50.0f, 50.0f, 0.33f, 0.33f, 1.0f, 0.0f, 0.5f},
};
// The one nib here whose opacity falls with size: 120 is halfway and gives opacity 0.45 and
// spacing bias 0.3.
const BrushCurveRow kNuvexWideCurve[] = {
    {40.0f, 40.0f, 40.0f, 0.58f, 0.58f, 1.0f, 0.0f, 0.4f},
    {200.0f, 200.0f, 200.0f, 0.32f, 0.32f, 1.0f, 0.0f, 0.2f},
};
// Both rows have the same opacities, so size changes only the radii.
const BrushCurveRow kNuvexThreadpointCurve[] = {
    {0.1f, 0.6f, 1.1f, 0.07f, 0.24f, 1.0f, 0.0f, 1.0f},
    {4.0f, 1.4f, 2.8f, 0.07f, 0.24f, 1.0f, 0.0f, 1.0f},
};
// The opacities of the thread point, but with equal radii in each row, so the line has a single
// width.
const BrushCurveRow kNuvexDrawingPenCurve[] = {
    {0.1f, 1.1f, 1.1f, 0.07f, 0.24f, 1.0f, 0.0f, 1.0f},
    {4.0f, 2.8f, 2.8f, 0.07f, 0.24f, 1.0f, 0.0f, 1.0f},
};

// Meta tables: key, then the factors on minOpacity, maxOpacity and
// spacingBias (the smear's give the opacities themselves).
const MetaCurveRow kPenOpacityCurve[] = {
    {0.01f, 0.05f, 0.1f, 0.5f},
    {0.5f, 0.33f, 0.5f, 0.8f},
    {0.75f, 1.0f, 0.75f, 0.8f},
    {1.0f, 1.75f, 1.66f, 1.0f},
};
// Most of the change sits at the top: the opacity factors climb only to 0.1 by 0.75, then jump
// from 0.5 to 0.9 between 0.94 and 0.95. A setting of 0.945 gives 0.7, 0.7 and a spacing factor of
// 0.75.
const MetaCurveRow kBrushOpacityCurve[] = {
    {0.01f, 0.005f, 0.005f, 0.3f}, {0.75f, 0.1f, 0.1f, 0.3f}, {0.9f, 0.2f, 0.2f, 0.4f},
    {0.94f, 0.5f, 0.5f, 0.5f},     {0.95f, 0.9f, 0.9f, 1.0f}, {1.0f, 0.95f, 0.95f, 0.8f},
};
// The eraser's flow has the brush's curve, kept apart so that either can
// be tuned alone.
const MetaCurveRow kEraserFlowCurve[] = {
    {0.01f, 0.005f, 0.005f, 0.3f}, {0.75f, 0.1f, 0.1f, 0.3f}, {0.9f, 0.2f, 0.2f, 0.4f},
    {0.94f, 0.5f, 0.5f, 0.5f},     {0.95f, 0.9f, 0.9f, 1.0f}, {1.0f, 0.95f, 0.95f, 0.8f},
};
// The two opacities are equal in each row, so a smear has one opacity. Above 0.5 the spacing
// factor drops and the stamps move closer together.
const MetaCurveRow kSmearAmountCurve[] = {
    {0.01f, 0.1f, 0.1f, 1.0f},  {0.25f, 0.4f, 0.4f, 1.0f}, {0.5f, 0.6f, 0.6f, 1.0f},
    {0.85f, 0.8f, 0.8f, 0.34f}, {1.0f, 1.0f, 1.0f, 0.2f},
};
// The factor on the lower opacity grows much faster than the one on the upper. At size 1 the range
// goes from 0.05 to 0.48 at the softest to 0.65 to 0.928 at the hardest, so a hard tip varies
// less.
const MetaCurveRow kFeltPenHardnessCurve[] = {
    {0.01f, 0.2f, 0.6f, 1.0f},
    {0.5f, 1.0f, 0.75f, 1.0f},
    {0.8f, 2.5f, 1.1f, 1.0f},
    {1.0f, 2.6f, 1.16f, 0.7f},
};

// The smudge family's presets whose smallest stamp is a fraction of the
// largest: cmdId, radius factor, opacity factor.
struct SmudgeRatioRow {
    // Each id may appear once only: the lookups below stop at the first match. An id that is not
    // listed gets a factor of 1.
    int32_t cmdId;
    // A share of the largest radius, not a radius in pixels; `minOpacity` below is likewise a
    // share of the largest opacity.
    float minRadius;
    float minOpacity;
};
const SmudgeRatioRow kSmudgeRatios[] = {
    {102, 0.6312057f, 0.25609756f}, {103, 0.21542555f, 0.375f}, {105, 0.31914896f, 0.08f},
    {107, 0.6427221f, 0.59375f},    {109, 1.0f, 0.60784316f},   {111, 0.50574714f, 1.0f},
    {112, 1.0f, 0.37837836f},       {114, 0.753f, 0.56f},       {115, 1.0f, 0.16f},
    {155, 1.0f, 0.25609756f},       {156, 0.21474358f, 0.375f},
};

// x clamped into [inLow, inHigh], then carried linearly onto
// [outLow, outHigh]; inHigh is always above inLow here.
float curveMapRange(float x, float inLow, float inHigh, float outLow, float outHigh) {
    if (x < inLow)
        x = inLow;
    else if (x > inHigh)
        x = inHigh;
    // Carries 9 from [8, 10] onto [7.8, 9.8] as 7.8 + 0.5 * 2 = 8.8. Equal bounds would divide by
    // zero, so no two rows of a table may share a key.
    return outLow + (x - inLow) / (inHigh - inLow) * (outHigh - outLow);
}

// The index of the first row whose key is not below x, for an x strictly
// inside the table (so the answer lies in 1 .. count-1).
template <class Row> int32_t upperRowIndex(float x, const Row* rows, int32_t count) {
    // Starts at 1 so that the caller can always read the row before it. For the pencil, a size of
    // 5.0 stops at index 5 (key 6.0), with index 4 (key 4.0) as the lower neighbour.
    int32_t i = 1;
    while (i < count - 1 && rows[i].key < x)
        ++i;
    return i;
}

// Where the lookup takes a row unchanged: first row for values not above
// its key (a value that is not a number among them), last row for values
// not below its key. Answers null for a value strictly inside.
template <class Row> const Row* endRow(float x, const Row* rows, int32_t count) {
    // Written as a negated "greater than" because each ordered comparison with a NaN is false; a
    // plain "not above" test would let NaN through to the interpolation.
    if (!(x > rows[0].key))
        return &rows[0];
    // Also settles a table of one row: what is above its key is not below it either, so the search
    // for two neighbours is not reached.
    if (!(x < rows[count - 1].key))
        return &rows[count - 1];
    return nullptr;
}

float metaValue(TpBrushParameters& p, const char16_t* name) {
    return p.metaParameters[ktString::IString(name)].value;
}

// The length is deduced from the array, so rows can be added without keeping a count in step. A
// plain pointer would not compile here.
template <size_t N> const MetaCurveRow* metaTable(const MetaCurveRow (&rows)[N], int32_t* count) {
    *count = static_cast<int32_t>(N);
    return rows;
}

} // namespace

// Reads all columns at one place in the table. No table gives a default row, which is what a media
// type without a size table would get.
BrushCurveRow interpolateBrushCurve(float x, const BrushCurveRow* rows, int32_t count) {
    if (!rows || count < 1)
        return BrushCurveRow{};
    // The row is copied whole, so its key is the table's and not `x`; only an interpolated row
    // carries `x` as its key.
    if (const BrushCurveRow* end = endRow(x, rows, count))
        return *end;
    const int32_t i = upperRowIndex(x, rows, count);
    const BrushCurveRow& a = rows[i - 1];
    const BrushCurveRow& b = rows[i];
    // Takes a column as a pointer to member, so that each one is blended with the same neighbours
    // and the same fraction. Pencil size 5 lies halfway between 4 and 6: minRadius becomes 1.5 and
    // maxRadius 4.8.
    auto column = [&](float BrushCurveRow::*c) {
        return curveMapRange(x, a.key, b.key, a.*c, b.*c);
    };
    // The values are matched by position, so this order has to follow the struct's fields, as the
    // table rows do.
    return BrushCurveRow{x,
                         column(&BrushCurveRow::minRadius),
                         column(&BrushCurveRow::maxRadius),
                         column(&BrushCurveRow::minOpacity),
                         column(&BrushCurveRow::maxOpacity),
                         column(&BrushCurveRow::squish),
                         column(&BrushCurveRow::angle),
                         column(&BrushCurveRow::spacingBias)};
}

// The same lookup for the four-column meta tables: end rows unchanged, linear in between, a
// default row when there is no table.
MetaCurveRow interpolateMetaCurve(float x, const MetaCurveRow* rows, int32_t count) {
    if (!rows || count < 1)
        return MetaCurveRow{};
    if (const MetaCurveRow* end = endRow(x, rows, count))
        return *end;
    const int32_t i = upperRowIndex(x, rows, count);
    const MetaCurveRow& a = rows[i - 1];
    const MetaCurveRow& b = rows[i];
    return MetaCurveRow{x, curveMapRange(x, a.key, b.key, a.first, b.first),
                        curveMapRange(x, a.key, b.key, a.second, b.second),
                        curveMapRange(x, a.key, b.key, a.third, b.third)};
}

// Answers null and a count of 0 for types without a size table, the smudge family among them.
// `count` may be null if the caller needs only the rows.
const BrushCurveRow* brushCurveTable(int32_t mediaType, int32_t* count) {
    const BrushCurveRow* rows = nullptr;
    int32_t n = 0;
    // The table is taken by reference to keep its array type; as a pointer it would have lost the
    // length that std::size reads.
    auto take = [&](const auto& table) {
        rows = table;
        n = static_cast<int32_t>(std::size(table));
    };
    switch (mediaType) {
    case kCurvePencil:
        take(kPencilCurve);
        break;
    case kCurvePen:
        take(kPenCurve);
        break;
    // These four share one table, so a change to it moves all of them. They differ only in what
    // `applyMetaParameters` does with the row.
    case kCurveBrush:
    case kCurveEraser:
    case kCurveBlur:
    case kCurveSharpen:
        take(kBrushCurve);
        break;
    case kCurveAirbrush:
    case kCurveSoftEraser:
        take(kAirbrushCurve);
        break;
    case kCurveMarker:
        take(kMarkerCurve);
        break;
    case kCurveSmear:
        take(kSmearCurve);
        break;
    case kCurveChiselTip:
        take(kChiselTipCurve);
        break;
    case kCurveFeltPen:
        take(kFeltPenCurve);
        break;
    case kCurveNuvexOval:
        take(kNuvexOvalCurve);
        break;
    case kCurveNuvexSquareFine:
        take(kNuvexSquareFineCurve);
        break;
    case kCurveNuvexSquareMedium:
        take(kNuvexSquareMediumCurve);
        break;
    case kCurveNuvexWide:
        take(kNuvexWideCurve);
        break;
    case kCurveNuvexThreadpoint:
        take(kNuvexThreadpointCurve);
        break;
    case kCurveNuvexDrawingPen:
        take(kNuvexDrawingPenCurve);
        break;
    // Leaves the null and zero set above, which `interpolateBrushCurve` accepts.
    default:
        break;
    }
    if (count)
        *count = n;
    return rows;
}

// The factor that turns the largest radius into the smallest. 1, the answer for presets not in the
// table, means that the radius has no range.
float minRadiusRatio(const TpBrushParameters& parameters) {
    for (const SmudgeRatioRow& r : kSmudgeRatios)
        if (r.cmdId == parameters.cmdId)
            return r.minRadius;
    return 1.0f;
}

// The opacity counterpart, from the same rows. The two factors are independent: preset 109 has a
// full radius but 0.608 of the opacity.
float minOpacityRatio(const TpBrushParameters& parameters) {
    for (const SmudgeRatioRow& r : kSmudgeRatios)
        if (r.cmdId == parameters.cmdId)
            return r.minOpacity;
    return 1.0f;
}

// Works in place and returns the same object. Results come from the settings and the tables, not
// from the stamp fields written earlier, so a second call with unchanged settings gives the same
// values. A field that a type's case doesn't write keeps what it held, which matters after a
// change of media type.
TpBrushParameters& applyMetaParameters(TpBrushParameters& p) {
    const int32_t type = p.mediaType;
    int32_t rowCount = 0;
    const BrushCurveRow* table = brushCurveTable(type, &rowCount);

    // The size row, read only for the types that have a size table.
    auto sizeRow = [&]() { return interpolateBrushCurve(metaValue(p, u"size"), table, rowCount); };
    // Copies the four range fields only. Squish, angle and spacing are left to the cases, as
    // several types fill them from elsewhere.
    auto setRangesFrom = [&](const BrushCurveRow& r) {
        p.minRadius = r.minRadius;
        p.maxRadius = r.maxRadius;
        p.minOpacity = r.minOpacity;
        p.maxOpacity = r.maxOpacity;
    };
    // Pen, brush and eraser: the size row scaled by the second meta table.
    auto scaledBy = [&](const char16_t* name, const MetaCurveRow* rows, int32_t n) {
        const BrushCurveRow r = sizeRow();
        const MetaCurveRow m = interpolateMetaCurve(metaValue(p, name), rows, n);
        p.minRadius = r.minRadius;
        p.maxRadius = r.maxRadius;
        // A pen of size 4 with opacity 0.75 gets 0.4 * 1.0 = 0.4, 0.7 * 0.75 = 0.525 and spacing
        // 1.0 * 0.8 = 0.8. Radii are not scaled, and squish and angle are not touched.
        p.minOpacity = r.minOpacity * m.first;
        p.maxOpacity = r.maxOpacity * m.second;
        p.spacingBias = r.spacingBias * m.third;
    };

    int32_t n = 0;
    switch (type) {
    case kCurvePencil: {
        // The pencil takes its whole row as it is; size is the only setting it reads.
        const BrushCurveRow r = sizeRow();
        setRangesFrom(r);
        p.squish = r.squish;
        p.angle = r.angle;
        p.spacingBias = r.spacingBias;
        break;
    }
    case kCurvePen: {
        // A statement of its own because it also fills `n`: inside the call below, `n` could be
        // read before it was set, as the order in which arguments are evaluated is not fixed.
        const MetaCurveRow* rows = metaTable(kPenOpacityCurve, &n);
        scaledBy(u"opacity", rows, n);
        break;
    }
    case kCurveBrush: {
        const MetaCurveRow* rows = metaTable(kBrushOpacityCurve, &n);
        scaledBy(u"opacity", rows, n);
        break;
    }
    case kCurveEraser: {
        const MetaCurveRow* rows = metaTable(kEraserFlowCurve, &n);
        // The eraser's setting is called "flow", where the pen and the brush read "opacity".
        scaledBy(u"flow", rows, n);
        break;
    }
    case kCurveAirbrush:
    case kCurveSoftEraser: {
        const BrushCurveRow r = sizeRow();
        const float flow = metaValue(p, u"flow");
        // Sets maxOpacity as well, which the flow then replaces; the smallest opacity stays the
        // table's 0.
        setRangesFrom(r);
        // The spray's stamps stay visible however low the flow.
        p.maxOpacity = r.maxOpacity * flow * 14.0f;
        // At size 150 a full flow gives 0.01 * 14 = 0.14, while a flow of 0.02 gives 0.0028 and is
        // raised to 0.005.
        if (p.maxOpacity < 0.005f)
            p.maxOpacity = 0.005f;
        p.spacingBias = r.spacingBias;
        break;
    }
    case kCurveMarker:
    case kCurveChiselTip: {
        const BrushCurveRow r = sizeRow();
        setRangesFrom(r);
        p.squish = r.squish;
        p.spacingBias = r.spacingBias;
        // Used instead of the row's angle, so turning the tip doesn't depend on its size.
        p.angle = metaValue(p, u"slant");
        break;
    }
    case kCurveSmear: {
        const BrushCurveRow r = sizeRow();
        const MetaCurveRow m =
            interpolateMetaCurve(metaValue(p, u"smear_amount"), kSmearAmountCurve,
                                 static_cast<int32_t>(std::size(kSmearAmountCurve)));
        p.minRadius = r.minRadius;
        p.maxRadius = r.maxRadius;
        // The opacities come from the smear amount alone and are not multiplied by the size row's,
        // unlike those of the pen and the brush.
        p.minOpacity = m.first;
        p.maxOpacity = m.second;
        // Size and amount both act on the spacing: size 8 with an amount of 0.85 gives 0.34 * 3.0
        // = 1.02.
        p.spacingBias = m.third * r.spacingBias;
        break;
    }
    case kCurveFeltPen: {
        const BrushCurveRow r = sizeRow();
        const float hardness = metaValue(p, u"hardness");
        const MetaCurveRow m =
            interpolateMetaCurve(hardness, kFeltPenHardnessCurve,
                                 static_cast<int32_t>(std::size(kFeltPenHardnessCurve)));
        // A harder tip narrows the pressure range towards the thinnest line.
        p.minRadius = r.minRadius;
        // At size 10 the radii are 4 and 12: a hardness of 0.5 brings the larger down to 4 + 8 *
        // 0.5 = 8, and a hardness of 1 makes both 4, a line of one width.
        p.maxRadius = r.minRadius + (r.maxRadius - r.minRadius) * (1.0f - hardness);
        p.minOpacity = r.minOpacity * m.first;
        p.maxOpacity = r.maxOpacity * m.second;
        p.spacingBias = r.spacingBias * m.third;
        break;
    }
    case kCurveBlur: {
        // The blur's strength travels to the paint core as its radius in
        // `angle`.
        p.angle = metaValue(p, u"strength");
        // Only the ranges are taken from the row. Copying its angle too would overwrite the
        // strength just stored there.
        setRangesFrom(sizeRow());
        break;
    }
    case kCurveSharpen: {
        // Two stamp fields are borrowed here: `angle` carries the strength and `squish` the
        // sharpness. Neither may be filled from the size row.
        p.angle = metaValue(p, u"strength");
        p.squish = metaValue(p, u"sharpness");
        setRangesFrom(sizeRow());
        break;
    }
    case kCurveNuvexOval:
    case kCurveNuvexSquareFine:
    case kCurveNuvexThreadpoint:
    case kCurveNuvexDrawingPen:
    case kCurveNuvexSquareMedium:
    case kCurveNuvexWide: {
        const BrushCurveRow r = sizeRow();
        // Wetness is passed on as it is and has no effect on the row's opacities or spacing.
        const float wetness = metaValue(p, u"wetness");
        setRangesFrom(r);
        p.squish = r.squish;
        p.spacingBias = r.spacingBias;
        p.wetness = wetness;
        // Only these two nibs take an angle from the settings; the other four keep the angle they
        // already had.
        if (type == kCurveNuvexSquareMedium || type == kCurveNuvexWide)
            p.angle = metaValue(p, u"slant");
        break;
    }
    case kCurveSmudge:
    case kCurveSyntheticPaint:
    case kCurveColorlessBlender: {
        // The size is itself the largest radius here, and the blending the largest opacity; no
        // table bends them.
        const float size = metaValue(p, u"size");
        const float strength = metaValue(p, u"smudge_strength");
        const float blending = metaValue(p, u"smudge_blending");
        p.maxRadius = size;
        // Preset 103 at size 40 gets a smallest radius of about 8.6, and with a blending of 0.8 a
        // smallest opacity of 0.8 * 0.375 = 0.3.
        p.minRadius = size * minRadiusRatio(p);
        p.maxOpacity = blending;
        p.minOpacity = blending * minOpacityRatio(p);
        // The three types differ only in this style; the rest of the case is common to them.
        p.stampBlendStyle = type == kCurveSmudge           ? kBlendSmudge
                            : type == kCurveSyntheticPaint ? kBlendAcrylic
                                                           : kBlendColorless;
        // Switched off here, as `smear` is below, so that a value left from earlier can't combine
        // with the blend style just chosen.
        p.useMarkerBlend = false;
        p.strength = strength;
        p.blending = blending;
        p.smear = false;
        break;
    }
    default:
        // Disabled, flood fills, the do-it-yourself type and anything
        // unknown keep their stamp fields.
        break;
    }
    return p;
}
