/*
 * Projects pen positions onto a guide curve and hands out stamp positions along it, working in arc
 * length until a coordinate is needed. addPoint() turns a position into an arc length and sets the
 * current segment; nextAt() and nextPoint() then move the shared cursor along that segment, and
 * pointAt() converts the cursor into a position. That conversion also stores the curve parameter
 * direction() needs, so a direction belongs to the position handed out last.
 */
#include "Components/PaintCore/Brushes/CurveInterpolate2D.h"

#include <cmath>

#include "Components/PaintCore/Memory/PaintCoreContext.h"

namespace {

const PaintHostCallbacks& host() {
    return paintCoreContext().host();
}

} // namespace

CurveInterpolate2D::CurveInterpolate2D(AG_SPLINE* guide) {
    if (host().ag_curve_from_spline && guide)
        curve_ = host().ag_curve_from_spline(guide);
    // The interpolator adopts the guide; one it cannot wrap is freed here.
    if (!curve_ && guide && host().ag_free) {
        // ag_free takes the address of a void pointer, so the typed pointer is copied into a local
        // first.
        void* spline = guide;
        host().ag_free(&spline);
    }
    reset();
}

CurveInterpolate2D::~CurveInterpolate2D() {
    if (curve_ && host().ag_free) {
        void* curve = curve_;
        host().ag_free(&curve);
    }
    curve_ = nullptr;
}

void CurveInterpolate2D::reset() {
    started_ = false;
    closed_ = curve_ && host().ag_curve_ends_meet && host().ag_curve_ends_meet(curve_) != 0;
}

bool CurveInterpolate2D::usable() const {
    const PaintHostCallbacks& h = host();
    return curve_ && h.ag_length_to && h.ag_curve_length && h.ag_curve_param_at_length;
}

void CurveInterpolate2D::addPoint(const float p[2]) {
    ++count_;
    if (!usable())
        return;
    double point[3] = {p[0], p[1], 0.0};
    double s = 0.0;
    (void)host().ag_length_to(curve_, point, nullptr, &s);
    if (count_ == 1) {
        segmentStart_ = segmentEnd_ = cursor_ = s;
        int pieces = 0;
        // The length is measured at the first point only; every later wrap and clamp relies on it.
        curveLength_ = host().ag_curve_length(curve_, 0.0, &pieces);
        endHandedOut_ = false;
        return;
    }
    if (s == cursor_)
        return;
    const double length = curveLength_;
    if (length > 0.0) {
        while (cursor_ < 0.0)
            cursor_ += length;
        while (cursor_ > length)
            cursor_ -= length;
    }
    // The segment starts at the last position handed out, not at the previous projection, so
    // distance too short for a stamp counts towards the next one.
    segmentStart_ = cursor_;
    segmentEnd_ = s;
    endHandedOut_ = false;
    // With length 100, going from 90 to 10 spans 80, more than half, so the end becomes 110 and
    // the walk runs upwards through the start; pointAt() later maps 105 back to 5.
    if (closed_ && std::fabs(segmentStart_ - segmentEnd_) > length / 2.0) {
        // The shorter way round, through the curve's start.
        if (segmentStart_ > length / 2.0)
            segmentEnd_ += length;
        else
            segmentEnd_ -= length;
    }
}

bool CurveInterpolate2D::pointAt(double c, float position[2]) {
    const double length = curveLength_;
    if (closed_ && length > 0.0) {
        while (c < 0.0)
            c += length;
        while (c > length)
            c -= length;
    } else {
        c = c < 0.0 ? 0.0 : c > length ? length : c;
    }
    double point[3] = {0.0, 0.0, 0.0};
    int flag = 0;
    (void)host().ag_curve_param_at_length(curve_, c, 0.0, point, &curveParameter_, &flag);
    position[0] = float(point[0]);
    position[1] = float(point[1]);
    return true;
}

bool CurveInterpolate2D::nextAt(float distance, float position[2], float* t) {
    if (count_ < 1 || !usable())
        return false;
    // The first call hands out the cursor itself, whatever the distance, so a single point already
    // gives a stamp.
    if (!started_) {
        started_ = true;
        if (t)
            *t = 0.0f;
        return pointAt(cursor_, position);
    }
    const double span = segmentEnd_ - segmentStart_;
    const double step = segmentStart_ > segmentEnd_ ? -double(distance) : double(distance);
    if (std::fabs(step) > std::fabs(span))
        return false;
    const double c = cursor_ + step;
    // For a segment from 20 to 50 and a distance of 12, the cursor goes to 32 (w 0.4) and 44 (w
    // 0.8); 56 gives w 1.2 and is refused, leaving the cursor at 44.
    const double w = span == 0.0 ? 0.0 : (c - segmentStart_) / span;
    if (w < 0.0 || w > 1.0)
        return false;
    cursor_ = c;
    if (t)
        *t = float(w);
    return pointAt(c, position);
}

bool CurveInterpolate2D::nextPoint(float position[2], float* t) {
    if (count_ < 2 || !usable() || endHandedOut_)
        return false;
    endHandedOut_ = true;
    cursor_ = segmentEnd_;
    if (t)
        *t = 1.0f;
    return pointAt(cursor_, position);
}

bool CurveInterpolate2D::direction(float& dx, float& dy) {
    if (!curve_ || !host().ag_eval_derivative)
        return false;
    double d[3] = {0.0, 0.0, 0.0};
    (void)host().ag_eval_derivative(curve_, curveParameter_, d);
    // The derivative follows increasing arc length, so it is turned round when the segment runs
    // backwards.
    if (segmentStart_ > segmentEnd_) {
        d[0] = -d[0];
        d[1] = -d[1];
    }
    const double norm = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (!(norm > 0.0))
        return false;
    dx = float(d[0] / norm);
    dy = float(d[1] / norm);
    return true;
}
