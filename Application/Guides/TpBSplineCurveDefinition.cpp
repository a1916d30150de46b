/*
 * Keeps a curve guide's outline as a spline whose geometry is itself scaled, turned and mirrored
 * about the origin. The stored scale and rotation record what has already been applied to it, so
 * each change is made as a step from the old value and both must be updated together. Setting a
 * shape rebuilds the spline and brings it to the current state; snapping and sampling then
 * evaluate it directly, with no further transform.
 */
#include "Application/Guides/TpBSplineCurveDefinition.h"

#include "Application/Guides/TpBSplineDataProvider.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"

#include "Components/Base/OS/ktLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The point offset to the left of the outline's direction at it.
void offsetLeft(double* P, const double* T, float offset) {
    // With no offset the point is left alone, and the direction is not needed.
    if (offset == 0.0f)
        return;
    double up[3], N[3];
    ag_v3_set(up, 0.0, 0.0, 1.0);
    // The normal is made one unit long so that the offset counts in pixels whatever the length of
    // the derivative. A direction of (1, 0) gives the normal (0, 1), so an offset of 5 adds 5 to
    // y.
    ag_v_cross(up, T, N);
    (void)ag_v_normalize(N, 3);
    ag_v_axpy(double(offset), N, P, P, 3);
}

} // namespace

TpBSplineCurveDefinition::TpBSplineCurveDefinition() {
    scale_ = 12.0f;
    (void)ag_library_init();
}

TpBSplineCurveDefinition::~TpBSplineCurveDefinition() {
    // The spline is freed before the library is cleaned up.
    if (spline_)
        ag_free(&spline_);
    (void)ag_library_cleanup();
}

void TpBSplineCurveDefinition::setShape(TpBSplineDataProvider* provider) {
    if (!provider)
        return;
    provider_ = provider;
    // The scaled height carries over to the next shape: a height of 10 at scale 12 is 120 pixels,
    // so a new shape of height 8 gets scale 15. On the first call the height is still 0, and the
    // scale is used as it stands.
    const float kept = height_ > 0.0f ? height_ * scale_ : -1.0f;
    if (spline_)
        ag_free(&spline_);
    int status = 0;
    const int degree = provider->degree();
    // A B-spline of degree p with n control points has n − p spans: 13 points of degree 3 give 10.
    spline_ = ag_spline_from_data(degree, provider->controlPointCount() - degree, nullptr, 0,
                                  provider->controlPoints(), provider->dimension(),
                                  provider->isRational() ? 1 : 0, &status);
    // The outline's box about the origin (the box of its control points).
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    if (spline_ && ag_box_get(spline_, lo, hi) == 0) {
        // Twice the farther reach makes the box symmetric about the origin: sides at -3 and 5 give
        // a width of 10. The sizes are taken before scaling, so they stay in curve units.
        width_ = float(2.0 * std::max(std::fabs(lo[0]), std::fabs(hi[0])));
        height_ = float(2.0 * std::max(std::fabs(lo[1]), std::fabs(hi[1])));
    } else if (AG_BOX* box = spline_ ? ag_box_of(spline_) : nullptr) {
        width_ = float(2.0 * std::max(std::fabs(box->min[0]), std::fabs(box->max[0])));
        height_ = float(2.0 * std::max(std::fabs(box->min[1]), std::fabs(box->max[1])));
    }
    const float target = kept > 0.0f ? kept / height_ : scale_;
    const float turned = rotation_;
    // The fresh spline is unscaled and unturned, and the fields must say so before the two setters
    // work out their steps from them. Mirroring comes last because its axis follows the rotation.
    scale_ = 1.0f;
    rotation_ = 0.0f;
    (void)setScale(target);
    (void)setRotation(turned);
    if (provider->isFlipped())
        mirror();
    imageName_ = provider->imageName();
    texturePixelsPerUnit_ = provider->texturePixelsPerUnit();
}

bool TpBSplineCurveDefinition::setScale(float scale) {
    const float d = std::fabs(scale - scale_);
    // A skipped step leaves scale_ alone, so small steps add up against the last applied value:
    // from 12, 12.01 is dropped but 12.03 is applied.
    if (d < 0.02f) {
        // A note for whoever follows the guide's steps in the log; the
        // painter's console stays quiet.
        ktLog::log("Guides", "skip scale within %f.\n", double(d));
        return false;
    }
    const float old = scale_;
    scale_ = scale;
    const double origin[3] = {0.0, 0.0, 0.0};
    if (spline_)
        (void)ag_scale(spline_, origin, double(scale) / double(old));
    return true;
}

bool TpBSplineCurveDefinition::setRotation(float radians) {
    const float d = std::fabs(rotation_ - radians);
    if (d < 0.017f) {
        ktLog::log("Guides", "skip rotate within %f.\n", double(d));
        return false;
    }
    const float old = rotation_;
    rotation_ = radians;
    const double origin[3] = {0.0, 0.0, 0.0}, axis[3] = {0.0, 0.0, 1.0};
    // The library call takes degrees, hence the conversion of the step.
    if (spline_)
        (void)ag_rotate(spline_, origin, axis, double(radians - old) * 180.0 / std::numbers::pi);
    return true;
}

void TpBSplineCurveDefinition::mirror() {
    if (!spline_)
        return;
    const double origin[3] = {0.0, 0.0, 0.0};
    // The mirror plane's normal is the outline's own horizontal axis as turned now; at rotation 0
    // it is (1, 0), which swaps left and right.
    const double normal[3] = {std::cos(double(rotation_)), std::sin(double(rotation_)), 0.0};
    (void)ag_mirror(spline_, origin, normal);
}

void TpBSplineCurveDefinition::flip() {
    if (!provider_)
        return;
    // The flag lives in the provider, so setShape can mirror the outline again when it rebuilds
    // that shape.
    provider_->setFlipped(!provider_->isFlipped());
    mirror();
}

bool TpBSplineCurveDefinition::isFlipped() const {
    return provider_ && provider_->isFlipped();
}

bool TpBSplineCurveDefinition::snapPoint(float& x, float& y, float offset) {
    if (!spline_)
        return false;
    const double Q[3] = {double(x), double(y), 0.0};
    double t = 0.0;
    if (ag_param_of_point(spline_, Q, &t) != 0)
        return false;
    double P[3] = {0, 0, 0}, T[3] = {0, 0, 0};
    if (ag_eval_deriv(t, spline_, P, T) != 0)
        return false;
    offsetLeft(P, T, offset);
    // Written only after both library calls succeed, which keeps the caller's point intact on
    // failure.
    x = float(P[0]);
    y = float(P[1]);
    return true;
}

void TpBSplineCurveDefinition::samplePoints(std::vector<CurvePoint>& points, float offset,
                                            bool coarse) {
    if (!spline_)
        return;
    const int n = coarse ? 100 : 200;
    double domain[2] = {0.0, 0.0};
    (void)ag_domain(spline_, domain);
    // Points are appended, so a caller wanting only this outline passes an empty vector. The steps
    // are equal in parameter, not in length along the curve.
    points.reserve(points.size() + size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = domain[0] + (domain[1] - domain[0]) / n * i;
        double P[3] = {0, 0, 0}, T[3] = {0, 0, 0};
        (void)ag_eval_deriv(t, spline_, P, T);
        offsetLeft(P, T, offset);
        points.push_back({float(P[0]), float(P[1])});
    }
}

void TpBSplineCurveDefinition::handleOffsets(int margin, CurvePoint& at90, CurvePoint& at180,
                                             CurvePoint& at0, CurvePoint& at270) const {
    const float r = rotation_;
    // The margin is added after scaling, so it stays the same in pixels at any size: height 10,
    // scale 12 and margin 20 give 60 + 20 = 80.
    const float a = float(margin) + (height_ / 2.0f) * scale_;
    const float b = (width_ / 2.0f) * scale_ + float(margin);
    const float pi = std::numbers::pi_v<float>;
    at90 = {a * std::cos(r + pi / 2.0f), a * std::sin(r + pi / 2.0f)};
    at180 = {b * std::cos(r + pi), b * std::sin(r + pi)};
    at0 = {b * std::cos(r), b * std::sin(r)};
    at270 = {a * std::cos(r + 3.0f * pi / 2.0f), a * std::sin(r + 3.0f * pi / 2.0f)};
}

bool TpBSplineCurveDefinition::setPosition(float x, float y) {
    // Only recorded: the spline stays about the origin, and snapping and sampling do not add this
    // position.
    x_ = x;
    y_ = y;
    return true;
}
