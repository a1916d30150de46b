#pragma once

#include <cstdint>

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

/// The shape code's use of the geometry library's curves. The paint core
/// never computes on a curve: it reads the ring of B-splines a curve holds
/// (plain record fields) and asks the host for everything else: copies,
/// frees, boxes, edges, sample points and matched points.

namespace shapecurves {

inline const PaintHostCallbacks& host() {
    return paintCoreContext().host();
}

/// A copy of the curve through the host; null for a null curve or without
/// the host's copy entry.
inline AG_CURVE* copy(AG_CURVE* curve) {
    if (!curve || !host().ag_curve_copy)
        return nullptr;
    return host().ag_curve_copy(curve, nullptr);
}

/// Frees the curve through the host and nulls the pointer. Without the
/// host's free entry the curve is only let go of: it came from the host.
inline void release(AG_CURVE*& curve) {
    if (curve && host().ag_free) {
        void* object = curve;
        (void)host().ag_free(&object);
    }
    curve = nullptr;
}

/// The host's box of the curve as floats; false when the host answers none.
inline bool box(AG_CURVE* curve, float min[2], float max[2]) {
    if (!curve || !host().getShapeOutlineCache)
        return false;
    const auto* record = static_cast<const AG_BOX*>(host().getShapeOutlineCache(curve));
    if (!record || !record->min || !record->max)
        return false;
    min[0] = float(record->min[0]);
    min[1] = float(record->min[1]);
    max[0] = float(record->max[0]);
    max[1] = float(record->max[1]);
    return true;
}

/// The host's sample points along one B-spline: (x, y) pairs, freed with
/// delete[]; null and a count of 0 when there are none.
inline float* samplePoints(AG_SPLINE* spline, int32_t* count) {
    *count = 0;
    if (!spline || !host().getShapeStrokeItems)
        return nullptr;
    int32_t n = 0;
    auto* points = static_cast<float*>(host().getShapeStrokeItems(spline, &n));
    *count = points ? (n > 0 ? n : 0) : 0;
    return points;
}

/// Calls f with each B-spline of the curve's ring, from the first one, at
/// most as many as the curve says it holds.
template <class F> void forEachSpline(AG_CURVE* curve, F&& f) {
    if (!curve)
        return;
    AG_SPLINE* spline = curve->bs0;
    for (int32_t k = 0; k < curve->nbs && spline; ++k, spline = spline->next)
        f(spline);
}

} // namespace shapecurves
