#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/Interpolate2D.h"

struct AG_CURVE;
struct AG_SPLINE;

/// Follows a guide curve (the French curves and ellipse guides): each pen
/// position is projected onto the curve as an arc length, and stamps are
/// placed along the curve between the projections, the shorter way round a
/// closed curve. The curve services are the geometry library's, reached
/// through the host table (entries 42-45 and 47-49); while an entry it needs
/// is empty the interpolator hands out no position. Arc lengths in double.
/// Ownership: owns the host's arc-length curve (freed through the host).
class CurveInterpolate2D : public Interpolate2D {
public:
    explicit CurveInterpolate2D(AG_SPLINE* guide);
    ~CurveInterpolate2D() override;

    /// Starts over on the same curve: nothing handed out yet, closedness
    /// asked again.
    void reset();

    void addPoint(const float position[2]) override;
    bool nextPoint(float position[2], float* t) override;
    bool nextAt(float distance, float position[2], float* t) override;
    bool direction(float& dx, float& dy) override;

    bool closed() const { return closed_; }
    double curveLength() const { return curveLength_; }
    double segmentStart() const { return segmentStart_; }
    double segmentEnd() const { return segmentEnd_; }
    double cursor() const { return cursor_; }

private:
    /// The curve and the entries that walk it are all there.
    bool usable() const;
    bool pointAt(double arcLength, float position[2]);

    int32_t count_ = 0;
    double segmentStart_ = 0;
    double segmentEnd_ = 0;
    double cursor_ = 0;
    double curveParameter_ = 0;
    double curveLength_ = 0;
    AG_CURVE* curve_ = nullptr;
    bool started_ = false;
    bool closed_ = false;
    /// nextPoint has handed out the current segment's end.
    bool endHandedOut_ = false;
};
