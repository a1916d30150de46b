#pragma once

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Projection/agCcxPair.h"

#include <array>
#include <memory>
#include <vector>

/// Builders and readers of the curve/curve intersection tests: curves that
/// free themselves, the nodes of a result ring as plain values, clamped
/// cubic splines from control points, and a brute-force intersection of two
/// curves (dense polylines crossed, each crossing refined by Newton on the
/// exact curves).

namespace agccxtest {

using V3 = std::array<double, 3>;

struct CurveFree {
    void operator()(AG_CURVE* c) const;
};
using Curve = std::unique_ptr<AG_CURVE, CurveFree>;

Curve wrapSpline(AG_SPLINE* bs);
Curve segmentCurve(const V3& P, const V3& Q, int dim, double t0 = 0.0, double t1 = 1.0);
Curve circleCurve(const V3& C, double r, int dim);
Curve arc2dCurve(const V3& C, double r, double s, double e);
/// Clamped cubic through the given control points on [0, count - 3].
Curve cubicCurve(const std::vector<V3>& ctl, int dim);

struct Node {
    double a, b;
    V3 P;
    int ovl;
};

/// Runs the light intersection, returns its nodes in ring order and frees
/// the ring.
std::vector<Node> ccxIntersect(AG_CURVE* A, AG_CURVE* B, int* status = nullptr);
std::vector<Node> ccxRingNodes(const AG_CCX_PAIR& pair);

V3 pointAt(AG_CURVE* c, double t);
double distance(const V3& a, const V3& b);

/// Crossings of A and B as (a, b) parameter pairs, sorted by a.
std::vector<std::array<double, 2>> bruteCrossings(AG_CURVE* A, AG_CURVE* B, int samples);

} // namespace agccxtest
