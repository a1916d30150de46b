/*
 * Builds test curves, runs the intersection under test and supplies an independent reference for
 * its results. The builders pass a kernel spline through wrapSpline into a Curve that frees
 * itself. ccxIntersect copies the result ring into plain nodes before freeing it, so tests hold no
 * kernel memory from a result. bruteCrossings works apart from the tested code: it samples both
 * curves, crosses the polylines in x and y, refines each hit by Newton on the curves, drops
 * repeats and sorts.
 */
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Projection/agCcxCompute.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Projection/agCcxCompute.h"

#include <algorithm>
#include <cmath>

namespace agccxtest {

void CurveFree::operator()(AG_CURVE* c) const {
    // The free takes the address of a pointer, here that of the local copy. unique_ptr does not
    // call this when it holds null.
    ag_curve_free(&c);
}

Curve wrapSpline(AG_SPLINE* bs) {
    // A builder that failed passes null through as an empty Curve, which a test can assert on.
    return Curve(bs != nullptr ? ag_curve_from_spline(bs) : nullptr);
}

Curve segmentCurve(const V3& P, const V3& Q, int dim, double t0, double t1) {
    return wrapSpline(ag_spline_line_on(t0, t1, P.data(), Q.data(), dim));
}

Curve circleCurve(const V3& C, double r, int dim) {
    // The normal is +z, so the circle lies in the plane z = C[2].
    double N[3] = {0, 0, 1};
    int status = 0;
    return wrapSpline(ag_spline_circle(C.data(), r, N, dim, &status));
}

Curve arc2dCurve(const V3& C, double r, double s, double e) {
    const double D[2] = {1, 0};
    return wrapSpline(ag_spline_arc_angles_2d(C.data(), r, D, s, e));
}

Curve cubicCurve(const std::vector<V3>& ctl, int dim) {
    // Number of spans, and the end of the domain; it takes at least 4 control points to have one.
    // The end knots are written three times: 4 points give 0 0 0 1 1 1, and 8 points give 0 0 0 1
    // 2 3 4 5 5 5.
    const int n = static_cast<int>(ctl.size()) - 3;
    std::vector<double> knots;
    for (int i = 0; i < 3; ++i)
        knots.push_back(0.0);
    for (int i = 1; i < n; ++i)
        knots.push_back(i);
    for (int i = 0; i < 3; ++i)
        knots.push_back(n);
    std::vector<double> pts;
    for (const V3& p : ctl)
        pts.insert(pts.end(), p.begin(), p.begin() + dim);
    int status = 0;
    return wrapSpline(ag_spline_from_data(3, n, knots.data(), dim, pts.data(), dim, 0, &status));
}

std::vector<Node> ccxRingNodes(const AG_CCX_PAIR& pair) {
    std::vector<Node> out;
    if (pair.pts == nullptr)
        return out;
    const AG_CCX_NODE* n = pair.pts;
    // The ring is circular with no null at its end, so the walk stops on coming back to the head.
    // The body runs first because the head is also the stop mark.
    do {
        out.push_back(Node{n->a, n->b, {n->P[0], n->P[1], n->P[2]}, n->ovl});
        n = n->next;
    } while (n != pair.pts);
    return out;
}

std::vector<Node> ccxIntersect(AG_CURVE* A, AG_CURVE* B, int* status) {
    AG_CCX_PAIR pair{A, B, nullptr};
    int st = 0;
    ag_ccx_compute(&pair, &st);
    if (status != nullptr)
        *status = st;
    // The values must be copied out before the ring is freed in the next step.
    std::vector<Node> out = ccxRingNodes(pair);
    ag_ccx_ring_free(&pair.pts);
    return out;
}

V3 pointAt(AG_CURVE* c, double t) {
    // Starts at zero so that a plane curve gives z = 0 and can be compared with three-coordinate
    // points.
    V3 P{};
    ag_curve_point_at(t, c, P.data());
    return P;
}

double distance(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The sampled polylines are crossed segment by segment, row by row. The
// segments of B are taken in runs of agCcxBruteRun whose bounding boxes are
// tested first: a run whose box lies clear of A's segment (beyond a margin far
// above rounding) holds no crossing, so the test code, which runs without
// optimisation, checks a few thousand boxes instead of millions of pairs and
// finds the same crossings in the same order.
constexpr int agCcxBruteRun = 32;

std::vector<std::array<double, 2>> bruteCrossings(AG_CURVE* A, AG_CURVE* B, int samples) {
    double dA[2], dB[2];
    ag_curve_domain(A, dA);
    ag_curve_domain(B, dB);
    // x and y of every sample, interleaved.
    auto sample = [&](AG_CURVE* c, const double* d) {
        // One more point than there are segments: segment i joins samples i and i + 1.
        std::vector<double> xy(2 * (static_cast<size_t>(samples) + 1));
        for (int i = 0; i <= samples; ++i) {
            const V3 P = pointAt(c, d[0] + (d[1] - d[0]) * i / samples);
            xy[2 * static_cast<size_t>(i)] = P[0];
            xy[2 * static_cast<size_t>(i) + 1] = P[1];
        }
        return xy;
    };
    const std::vector<double> xyA = sample(A, dA), xyB = sample(B, dB);
    const double* PA = xyA.data();
    const double* PB = xyB.data();
    const double margin = 1e-6;
    struct Box {
        double x0, x1, y0, y1;
    };
    std::vector<Box> runs;
    for (int j0 = 0; j0 < samples; j0 += agCcxBruteRun) {
        // The box takes in sample j1, shared with the next run, because the run's last segment
        // ends there. With 600 samples there are 19 runs, the last covering samples 576 to 600.
        const int j1 = std::min(samples, j0 + agCcxBruteRun);
        Box b{PB[2 * j0], PB[2 * j0], PB[2 * j0 + 1], PB[2 * j0 + 1]};
        for (int j = j0 + 1; j <= j1; ++j) {
            b.x0 = std::min(b.x0, PB[2 * j]);
            b.x1 = std::max(b.x1, PB[2 * j]);
            b.y0 = std::min(b.y0, PB[2 * j + 1]);
            b.y1 = std::max(b.y1, PB[2 * j + 1]);
        }
        runs.push_back(b);
    }
    std::vector<std::array<double, 2>> found;
    for (int i = 0; i < samples; ++i) {
        const double* p = PA + 2 * i;
        const double* p1 = p + 2;
        const double ax0 = std::min(p[0], p1[0]) - margin, ax1 = std::max(p[0], p1[0]) + margin;
        const double ay0 = std::min(p[1], p1[1]) - margin, ay1 = std::max(p[1], p1[1]) + margin;
        for (size_t r = 0; r < runs.size(); ++r) {
            const Box& b = runs[r];
            if (b.x1 < ax0 || b.x0 > ax1 || b.y1 < ay0 || b.y0 > ay1)
                continue;
            const int jEnd = std::min(samples, static_cast<int>(r) * agCcxBruteRun + agCcxBruteRun);
            for (int j = static_cast<int>(r) * agCcxBruteRun; j < jEnd; ++j) {
                const double* q = PB + 2 * j;
                const double* q1 = q + 2;
                const double rx = p1[0] - p[0], ry = p1[1] - p[1];
                const double sx = q1[0] - q[0], sy = q1[1] - q[1];
                const double den = rx * sy - ry * sx;
                // Parallel or zero-length segments would divide by zero. Skipping them also means
                // that stretches lying on each other are not reported.
                if (den == 0.0)
                    continue;
                // Solves p + u r = q + v s with cross products. For p = (0, 0), r = (2, 0), q =
                // (1, -1), s = (0, 2), den is 4 and u = v = 0.5.
                const double u = ((q[0] - p[0]) * sy - (q[1] - p[1]) * sx) / den;
                const double v = ((q[0] - p[0]) * ry - (q[1] - p[1]) * rx) / den;
                // Both ends count, so a hit exactly on a sample is not lost between neighbours; it
                // may be found twice, which the check on found removes.
                if (u < 0 || u > 1 || v < 0 || v > 1)
                    continue;
                // The place on the polyline becomes a starting parameter: on [0, 6] with 2000
                // samples, i = 500 and u = 0.5 give 1.5015.
                double s = dA[0] + (dA[1] - dA[0]) * (i + u) / samples;
                double t = dB[0] + (dB[1] - dB[0]) * (j + v) / samples;
                // Newton on A(s) - B(t) = 0 in the plane.
                for (int it = 0; it < 30; ++it) {
                    double P[3] = {}, Pd[3] = {}, Q[3] = {}, Qd[3] = {};
                    ag_curve_deriv_at(s, A, P, Pd);
                    ag_curve_deriv_at(t, B, Q, Qd);
                    const double fx = P[0] - Q[0], fy = P[1] - Q[1];
                    const double det = -Pd[0] * Qd[1] + Pd[1] * Qd[0];
                    // The tangents are parallel and no step can be solved for; the current s and t
                    // are kept.
                    if (det == 0.0)
                        break;
                    const double ds = (-fx * Qd[1] + Qd[0] * fy) / det;
                    const double dt = (Pd[0] * fy - fx * Pd[1]) / det;
                    s -= ds;
                    t -= dt;
                    // Rounding can hold the steps above this bound, so the count of 30 is what
                    // guarantees an end.
                    if (std::fabs(ds) + std::fabs(dt) < 1e-15)
                        break;
                }
                bool seen = false;
                for (const auto& f : found)
                    seen = seen || (std::fabs(f[0] - s) < 1e-7 && std::fabs(f[1] - t) < 1e-7);
                if (!seen)
                    found.push_back({s, t});
            }
        }
    }
    // Arrays compare by first element, then second, so this orders by a, as the tests need to
    // match nodes by index.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace agccxtest
