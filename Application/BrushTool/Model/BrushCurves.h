#pragma once

#include "Components/Base/Values/TpBrushParameters.h"

#include <cstdint>

/// The curves of the brush model: per media type a size table maps the
/// "size" meta parameter to the stamp's radius and opacity ranges, squish,
/// angle and spacing, and a smaller table maps a second meta parameter
/// (opacity, flow, smear amount, hardness) to three factors on that result.
/// `applyMetaParameters` runs both whenever a brush's meta parameters
/// change and at the end of every factory default.
///
/// Every table is a constant built into the program; the routines work on
/// the record they are given and keep no state. All arithmetic is single
/// precision, in the order written below, so results are the same on every
/// build. Threads: any.

/// One row of a size table: the size it stands for and the stamp fields at
/// that size.
struct BrushCurveRow {
    float key;
    float minRadius;
    float maxRadius;
    float minOpacity;
    float maxOpacity;
    float squish;
    float angle;
    float spacingBias;
};

/// One row of a meta table: the meta parameter's value and three factors.
struct MetaCurveRow {
    float key;
    float first;
    float second;
    float third;
};

/// The row for x on a table whose keys rise strictly:
///
///     x <= rows[0].key           rows[0] unchanged (its own key included)
///     x >= rows[count-1].key     rows[count-1] unchanged
///     otherwise                  key x; each column linear between the two
///                                rows whose keys enclose x
///
/// A value that is not a number takes the first row, so no value read from
/// a file can reach past either end. A null table or a count below 1 gives
/// a row of zeros.
BrushCurveRow interpolateBrushCurve(float x, const BrushCurveRow* rows, int32_t count);
MetaCurveRow interpolateMetaCurve(float x, const MetaCurveRow* rows, int32_t count);

/// The size table of a media type and its row count: pencil (0), pen (1),
/// the brush table shared by brush, eraser, blur and sharpen (2, 6, 12, 13),
/// the airbrush table shared with the soft eraser (3, 9), marker (4), smear
/// (5), chisel tip (7), felt pen (8) and the six marker nibs (14 to 19).
/// Null and 0 for every other type. The first and last keys are the range
/// of the factory "size" slider.
const BrushCurveRow* brushCurveTable(int32_t mediaType, int32_t* count);

/// The factors of the smudge family's presets on their smallest radius and
/// opacity, by the record's `cmdId`; 1 for every preset not in the table.
float minRadiusRatio(const TpBrushParameters& parameters);
float minOpacityRatio(const TpBrushParameters& parameters);

/// Rewrites the stamp fields of the record from its meta parameters as its
/// media type says (radius and opacity ranges, squish, angle, spacing, and
/// for the smudge family the blend style, strength and blending) and
/// returns it. A meta parameter the type reads but the record lacks is
/// inserted with four zeros and read as 0. The disabled, flood fill and
/// do-it-yourself types, and any type outside -1..23, are left untouched.
TpBrushParameters& applyMetaParameters(TpBrushParameters& parameters);
