/*
 * Builds small trimmed faces from point lists and supplies the polygon arithmetic their parity and
 * crossing results are held against. A test makes a patch, turns corners or control points into
 * loops and joins them in a face; sampleLoop turns a loop back into plain points. The reference
 * functions work on those points alone and wrap from the last to the first, so the closing point
 * need not be repeated.
 */
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <algorithm>
#include <cmath>

namespace agtrimtest {

AG_SURFACE* planePatch(double u0, double u1, double v0, double v1) {
    agalgtest::Flat f;
    f.dim = 3;
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {u0, u1};
    f.V = {v0, v1};
    // u runs fastest, and the corners repeat the parameter box, so (u, v) maps to (u, v, 0).
    f.P = {u0, v0, 0, u1, v0, 0, u0, v1, 0, u1, v1, 0};
    return agalgtest::build(f);
}

AG_BOUNDARY* polygonBoundary(const std::vector<Pt>& corners, int btype) {
    AG_TEDGE* ring = nullptr;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Pt& P = corners[i];
        const Pt& Q = corners[(i + 1) % corners.size()];
        AG_CURVE* pc = ag_curve_line_on(0, 1, P.data(), Q.data(), 2);
        // The first call starts the ring; ring then stays on that edge, so te0 runs from corner 0
        // to corner 1.
        AG_TEDGE* te = ag_tedge_new(ring, nullptr, nullptr, nullptr, 0, 0, -1, 1, pc, 0, nullptr);
        if (ring == nullptr)
            ring = te;
    }
    return ag_boundary_new(nullptr, nullptr, nullptr, btype, ring);
}

AG_BOUNDARY* cubicBoundary(const std::vector<Pt>& controls, int btype) {
    AG_TEDGE* ring = nullptr;
    const size_t n = controls.size();
    const double knots[] = {0, 0, 0, 1, 1, 1};
    // Twelve controls give i = 0, 3, 6, 9, and the last edge takes 9, 10, 11, 0. A count that is
    // not a multiple of three leaves the loop open.
    for (size_t i = 0; i + 2 < n + 1; i += 3) {
        double ctl[8];
        for (size_t j = 0; j < 4; ++j) {
            const Pt& P = controls[(i + j) % n];
            ctl[2 * j] = P[0];
            ctl[2 * j + 1] = P[1];
        }
        int status = 0;
        AG_SPLINE* bs = ag_spline_from_data(3, 1, knots, 2, ctl, 2, 0, &status);
        // The 0 before the curve, where polygonBoundary passes 1, leaves the edge not marked
        // monotone, since a cubic may turn inside.
        AG_TEDGE* te = ag_tedge_new(ring, nullptr, nullptr, nullptr, 0, 0, -1, 0,
                                    ag_curve_from_spline(bs), 0, nullptr);
        if (ring == nullptr)
            ring = te;
    }
    return ag_boundary_new(nullptr, nullptr, nullptr, btype, ring);
}

AG_FACE* faceOf(AG_SURFACE* srf, AG_BOUNDARY* ring) {
    return ag_face_new(nullptr, nullptr, nullptr, srf, 0, 0, ring);
}

void freeOb(void* ob) {
    // Clears the local copy of the pointer; the caller's own still holds the old address.
    ag_free(&ob);
}

std::vector<Pt> sampleLoop(AG_BOUNDARY* b, int n) {
    std::vector<Pt> out;
    AG_TEDGE* te = b->te0;
    do {
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        double dom[2];
        ag_curve_domain(pc, dom);
        // The end of a piece is left out because the next piece starts there.
        for (int i = 0; i < n; ++i) {
            Pt P{};
            ag_eval_point(dom[0] + (dom[1] - dom[0]) * i / n, pc, P.data());
            out.push_back(P);
        }
        te = te->next;
    } while (te != b->te0);
    return out;
}

int polygonInside(const std::vector<Pt>& poly, double a, double b) {
    // Plain pointer walk: the reference runs for thousands of points.
    const double* p = poly.empty() ? nullptr : poly.front().data();
    const size_t n = poly.size();
    int c = 0;
    for (size_t i = 0; i < n; ++i) {
        const double* P = p + 2 * i;
        const double* Q = p + 2 * (i + 1 == n ? 0 : i + 1);
        // An end on the line counts as not above it, so a vertex is not counted twice: at a = 2,
        // (3, 4)-(2, 2.5) counts and (2, 2.5)-(1, 4) does not. Edges along the line drop out,
        // which also keeps the divisor from being zero.
        if ((P[0] > a) != (Q[0] > a)) {
            const double v = P[1] + (a - P[0]) * (Q[1] - P[1]) / (Q[0] - P[0]);
            if (v > b)
                ++c;
        }
    }
    return c % 2;
}

double polygonDistance(const std::vector<Pt>& poly, double a, double b) {
    double best = 1e300;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt& P = poly[i];
        const Pt& Q = poly[(i + 1) % poly.size()];
        const double dx = Q[0] - P[0], dy = Q[1] - P[1];
        const double L2 = dx * dx + dy * dy;
        // A zero-length edge is measured as its point P.
        double s = L2 > 0 ? ((a - P[0]) * dx + (b - P[1]) * dy) / L2 : 0.0;
        s = std::clamp(s, 0.0, 1.0);
        best = std::min(best, std::hypot(P[0] + s * dx - a, P[1] + s * dy - b));
    }
    return best;
}

std::vector<double> polygonCrossings(const std::vector<Pt>& poly, int k, double a) {
    std::vector<double> out;
    const int o = 1 - k;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt& P = poly[i];
        const Pt& Q = poly[(i + 1) % poly.size()];
        if ((P[k] > a) != (Q[k] > a))
            out.push_back(P[o] + (a - P[k]) * (Q[o] - P[o]) / (Q[k] - P[k]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<double> listValues(AG_CP_LIST* list) {
    std::vector<double> out;
    if (list == nullptr)
        return out;
    for (AG_CPOINT* p = list->cp1; p != nullptr; p = p->next)
        out.push_back(p->P[0]);
    return out;
}

} // namespace agtrimtest
