/*
 * Fits cubic B-splines through a list of points. The open fit checks the points, resolves the two
 * end codes into tangent vectors, builds knots from the points, sets the end control data and then
 * solves a tridiagonal system for the interior. The closed fit solves a cyclic system instead, and
 * its knots must be made periodic before that solve. Coinciding neighbours or non-finite input
 * give a null result with a status, while a zero pivot in the open solve sets a status and still
 * returns the spline. A separate builder makes a one-span rational cubic directly from four points
 * and two weights.
 */
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"

#include "Components/Geometry/IntersectionCurves/agArcPrivate.h"
#include "Components/Geometry/IntersectionCurves/agTangentEstimates.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agC2Cubic.h"

#include <cmath>
#include <vector>

namespace {

// The list's points in order, or empty when the chain is shorter than its
// count says or a point is missing.
std::vector<const double*> interpCplPoints(const AG_CP_LIST* cpl) {
    std::vector<const double*> out;
    if (cpl == nullptr || cpl->n < 1 || cpl->dim < 1)
        return out;
    int k = 0;
    for (AG_CPOINT* p = cpl->cp1; p != nullptr && k < cpl->n; p = p->next, ++k) {
        if (p->P == nullptr)
            return {};
        out.push_back(p->P);
    }
    // A chain with more nodes than its count passes, since the loop stops at n and the surplus
    // points are ignored.
    if (k != cpl->n)
        out.clear();
    return out;
}

// The width is dim for the coordinates alone, or dim + 1 when the parameter stored behind them
// will be read too.
bool interpFinitePoints(const std::vector<const double*>& pts, int width) {
    for (const double* P : pts)
        for (int i = 0; i < width; ++i)
            if (!std::isfinite(P[i]))
                return false;
    return true;
}

// A missing vector passes here because interpResolveCode later turns its code into 0.
bool interpFiniteVector(const double* v, int dim) {
    if (v == nullptr)
        return true;
    for (int i = 0; i < dim; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Resolves the codes 2 and -2 into T (dim doubles); returns the code.
int interpResolveCode(int code, const double* given, double* T, int dim) {
    if (code == 2) {
        if (given == nullptr)
            return 0;
        ag_v_copy(given, T, dim);
        // A vector that cannot be normalised gives code 0, and the caller then overwrites T with a
        // tangent taken from the points.
        return ag_v_normalize(T, dim) != 0 ? 2 : 0;
    }
    if (code == -2) {
        if (given == nullptr || !(ag_v_len_l1(given, dim) > AG_TOL_PT))
            return 0;
        ag_v_copy(given, T, dim);
        return -2;
    }
    // Codes such as 0, 1 and 3 pass through and leave T untouched, which means zero in the
    // caller's arrays.
    return code;
}

bool interpGivenCode(int code) {
    return code == 2 || code == -2;
}

// A private chain of nodes over the list's points for the tridiagonal
// solver, which reads only their coordinates.
std::vector<AG_CNODE> interpDataChain(const std::vector<const double*>& pts, size_t from,
                                      size_t count) {
    // The vector gets its full size at once, because the nodes point at each other and a later
    // reallocation would leave those links dangling.
    std::vector<AG_CNODE> nodes(count);
    for (size_t i = 0; i < count; ++i) {
        nodes[i].Pw = const_cast<double*>(pts[from + i]);
        nodes[i].t = nullptr;
        nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
        nodes[i].next = i + 1 < count ? &nodes[i + 1] : nullptr;
    }
    return nodes;
}

} // namespace

// With n points the spline has r = n - 1 spans. The two end points and their tangents fix the
// outer control data, and the interior points supply the r - 1 rows of the solve. Fewer than two
// usable points return null with status 0.
AG_SPLINE* ag_cpl_interp_cubic(AG_CP_LIST* cpl, const double* T0, int code0, const double* T1,
                               int code1, int type, int* status) {
    ag_arc_status(status, 0);
    const std::vector<const double*> pts = interpCplPoints(cpl);
    const int n = static_cast<int>(pts.size());
    if (n < 2)
        return nullptr;
    const int dim = cpl->dim;
    // A parameter stored after the coordinates is read only by type 3.
    if (!interpFinitePoints(pts, dim) || (type == 3 && !interpFinitePoints(pts, dim + 1)) ||
        (interpGivenCode(code0) && !interpFiniteVector(T0, dim)) ||
        (interpGivenCode(code1) && !interpFiniteVector(T1, dim))) {
        ag_arc_status(status, 4);
        return nullptr;
    }
    // Only neighbours are compared, as a zero chord would leave a span without length or
    // direction. The same point may appear again further along the list.
    for (int i = 0; i + 1 < n; ++i)
        if (ag_v_dist2(pts[static_cast<size_t>(i)], pts[static_cast<size_t>(i) + 1], dim) <
            AG_TOL_PT2) {
            ag_arc_status(status, 2);
            return nullptr;
        }
    // Two points without a given tangent describe a straight segment. It is raised to degree 3 so
    // that callers get a cubic here as well.
    if (n == 2 && !interpGivenCode(code0) && !interpGivenCode(code1)) {
        AG_SPLINE* line = ag_spline_line(pts[0], pts[1], dim);
        if (line != nullptr && ag_spline_raise_degree(line, 3) != 0)
            ag_spline_destroy(&line);
        return line;
    }
    std::vector<double> A(static_cast<size_t>(dim), 0.0), B(static_cast<size_t>(dim), 0.0);
    // From here on the codes are the resolved ones, so a given tangent that proved unusable is
    // handled as code 0 below.
    code0 = interpResolveCode(code0, T0, A.data(), dim);
    code1 = interpResolveCode(code1, T1, B.data(), dim);
    const int r = n - 1;
    auto P = [&](int i) { return pts[static_cast<size_t>(i)]; };
    int flag = 0;
    // With two points the chord direction stands in for the missing tangent. Code 1 needs four
    // points, so with three (r = 2) it falls back to the three-point tangent, because P(3) would
    // lie beyond the list.
    if (!interpGivenCode(code0)) {
        if (r == 1) {
            ag_v_sub(P(1), P(0), A.data(), dim);
            if (ag_v_normalize(A.data(), dim) == 0) {
                ag_arc_status(status, 3);
                return nullptr;
            }
        } else if (code0 == 0 || (code0 == 1 && r == 2)) {
            ag_tangent_3pt(0, P(0), P(1), P(2), A.data(), dim, &flag);
        } else if (code0 == 1) {
            ag_tangent_4pt(0, P(0), P(1), P(2), P(3), A.data(), dim, &flag);
        }
    }
    // The far end mirrors the start: it uses the last three or four points, and the first argument
    // of the estimator selects the last point instead of the first.
    if (!interpGivenCode(code1)) {
        if (r == 1) {
            ag_v_sub(P(1), P(0), B.data(), dim);
            if (ag_v_normalize(B.data(), dim) == 0) {
                ag_arc_status(status, 3);
                return nullptr;
            }
        } else if (code1 == 0 || (code1 == 1 && r == 2)) {
            ag_tangent_3pt(2, P(n - 3), P(n - 2), P(n - 1), B.data(), dim, &flag);
        } else if (code1 == 1) {
            ag_tangent_4pt(1, P(n - 4), P(n - 3), P(n - 2), P(n - 1), B.data(), dim, &flag);
        }
    }
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, AG_CTYPE_NONE, 3, r, 0, 0);
    if (bs == nullptr)
        return nullptr;
    // The knots come from the caller's own chain and not from a private copy, since type 3 reads
    // the extra value behind the coordinates.
    ag_knots_from_points(bs, cpl->cp1, type);
    bs->node = bs->node0;
    const bool bothFree = r == 1 && code0 == 3 && code1 == 3;
    // Tangents are per unit of the end chord; the end setup wants them per
    // unit of parameter.
    if (code0 != 3 || bothFree) {
        // The factor is chord length over knot span: a chord of 6 across a span of 2 makes a unit
        // tangent 3 long. It applies to a vector given with code -2 as well. The test on h keeps a
        // vanishing span out of the division.
        const double h = ag_knot(bs->node0->next) - ag_knot(bs->node0);
        if (code0 != 3 && h > AG_EPS)
            ag_v_scale(ag_v_dist(P(1), P(0), dim) / h, A.data(), A.data(), dim);
    }
    if (code1 != 3) {
        const double h = ag_knot(bs->noden) - ag_knot(bs->noden->prev);
        if (h > AG_EPS)
            ag_v_scale(ag_v_dist(P(n - 1), P(n - 2), dim) / h, B.data(), B.data(), dim);
    }
    const bool startTangent = code0 < 3 || bothFree;
    const bool endTangent = code1 <= 2 || bothFree;
    // Bit 1 stands for a start tangent and bit 2 for an end tangent, so 3 sets both and 0 neither.
    const int mode = (startTangent ? 1 : 0) | (endTangent ? 2 : 0);
    ag_c2_set_end_tangents(bs, P(0), A.data(), P(n - 1), B.data(), mode);
    // The end points are already placed, so the chain holds the interior points alone. Five points
    // give r = 4 and a chain of points 1 to 3; two points leave nothing to solve.
    if (r > 1) {
        std::vector<AG_CNODE> chain = interpDataChain(pts, 1, static_cast<size_t>(r - 1));
        int err = 0;
        ag_c2_solve_open(bs, r - 1, chain.data(), startTangent ? 1 : AG_C2_NATURAL,
                         endTangent ? 1 : AG_C2_NATURAL, &err);
        if (err != 0)
            ag_arc_status(status, 1);
    }
    bs->form = 0;
    bs->node = bs->node0;
    return bs;
}

AG_SPLINE* ag_cpl_interp_cubic_default(AG_CP_LIST* cpl, const double* T0, int code0,
                                       const double* T1, int code1, int* status) {
    return ag_cpl_interp_cubic(cpl, T0, code0, T1, code1, 0, status);
}

AG_CURVE* ag_cpl_interp_cubic_curve(AG_CP_LIST* cpl, const double* T0, int code0, const double* T1,
                                    int code1, int type, int* status) {
    AG_SPLINE* bs = ag_cpl_interp_cubic(cpl, T0, code0, T1, code1, type, status);
    return bs != nullptr ? ag_curve_from_spline(bs) : nullptr;
}

// The n data points are written into control points 1 to n as right-hand sides, and the cyclic
// solve replaces them in place with the real control points. Point n + 1 of a closed list, the
// repeat of the first, is not read.
void ag_spline_periodic_solve(AG_SPLINE* bs, AG_CPOINT* first, int* status) {
    ag_arc_status(status, 0);
    if (bs == nullptr || first == nullptr || bs->m != 3 || bs->n < 3 || bs->node0 == nullptr) {
        ag_arc_status(status, 2);
        return;
    }
    const int n = bs->n, dim = bs->dim;
    // Control point k + 1 is centred on data point k; its row has the
    // basis values at that point's knot, from the node before it.
    std::vector<AG_CNODE*> cp;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && static_cast<int>(cp.size()) < n + 3;
         nd = nd->next)
        cp.push_back(nd);
    // The cubic needs n + 3 control nodes, and the coefficient setup starts from the node before
    // node0, so both must exist before anything is written.
    if (static_cast<int>(cp.size()) != n + 3 || bs->node0->prev == nullptr) {
        ag_arc_status(status, 2);
        return;
    }
    std::vector<double> alpha(static_cast<size_t>(n)), beta(static_cast<size_t>(n)),
        gamma(static_cast<size_t>(n));
    int err = 0;
    ag_c2_coeffs(n, bs->node0->prev, alpha.data(), beta.data(), gamma.data(), 1, 1, &err);
    if (err != 0)
        ag_arc_status(status, 1);
    AG_CPOINT* p = first;
    for (int k = 0; k < n; ++k, p = p->next) {
        if (p == nullptr || p->P == nullptr) {
            ag_arc_status(status, 2);
            return;
        }
        ag_v_copy(p->P, cp[static_cast<size_t>(k) + 1]->Pw, dim);
    }
    int serr = 0;
    ag_tridiag_solve_cyclic(n, alpha.data(), beta.data(), gamma.data(), cp[1], dim, &serr);
    if (serr != 0)
        ag_arc_status(status, 2);
    // The last three control points repeat the first three.
    ag_v_copy(cp[static_cast<size_t>(n)]->Pw, cp[0]->Pw, dim);
    // The solve fills cp[1] to cp[n], so the wrap runs both ways. With n = 4, cp[0] takes cp[4],
    // while cp[5] and cp[6] take cp[1] and cp[2].
    ag_v_copy(cp[1]->Pw, cp[static_cast<size_t>(n) + 1]->Pw, dim);
    ag_v_copy(cp[2]->Pw, cp[static_cast<size_t>(n) + 2]->Pw, dim);
}

AG_SPLINE* ag_cpl_interp_periodic(AG_CP_LIST* cpl, int type, int* status) {
    ag_arc_status(status, 0);
    const std::vector<const double*> pts = interpCplPoints(cpl);
    const int n = static_cast<int>(pts.size());
    // Four points are three distinct ones plus the closing repeat. They give n - 1 = 3 spans, the
    // least the periodic solve accepts.
    if (n < 4)
        return nullptr;
    const int dim = cpl->dim;
    if (!interpFinitePoints(pts, dim) || (type == 3 && !interpFinitePoints(pts, dim + 1))) {
        ag_arc_status(status, 4);
        return nullptr;
    }
    for (int i = 0; i + 1 < n; ++i)
        if (ag_v_dist2(pts[static_cast<size_t>(i)], pts[static_cast<size_t>(i) + 1], dim) <
            AG_TOL_PT2) {
            ag_arc_status(status, 2);
            return nullptr;
        }
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, AG_CTYPE_NONE, 3, n - 1, 0, 2);
    if (bs == nullptr)
        return nullptr;
    ag_knots_from_points(bs, cpl->cp1, type);
    // This must precede the solve, whose coefficients depend on knots from beyond the ends of the
    // closed range.
    ag_spline_periodic_knots(bs);
    bs->node = bs->node0;
    ag_spline_periodic_solve(bs, cpl->cp1, status);
    bs->form = 2;
    bs->node = bs->node0;
    return bs;
}

AG_CURVE* ag_cpl_interp_periodic_curve(AG_CP_LIST* cpl, int type, int* status) {
    AG_SPLINE* bs = ag_cpl_interp_periodic(cpl, type, status);
    if (bs == nullptr)
        return nullptr;
    AG_CURVE* curve = ag_curve_from_spline(bs);
    // The curve record carries a form of its own besides the one already set on the spline.
    if (curve != nullptr)
        curve->form = 2;
    return curve;
}

AG_SPLINE* ag_cubic_rational_bezier(const double* P0, const double* P1, const double* P2,
                                    const double* P3, double w1, double w2, double t0, double t1,
                                    int dim) {
    if (P0 == nullptr || P1 == nullptr || P2 == nullptr || P3 == nullptr || dim < 1 ||
        !std::isfinite(w1) || !std::isfinite(w2) || !(w1 > 0) || !(w2 > 0) || !std::isfinite(t0) ||
        !std::isfinite(t1) || !(t1 > t0))
        return nullptr;
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, AG_CTYPE_NONE, 3, 1, AG_RAT_WEIGHTED, 0);
    if (bs == nullptr)
        return nullptr;
    // The end weights are fixed at 1 and the inner two come from the caller. t0 enters with the
    // first point and t1 with the second; the other two bring no new knot.
    ag_spline_cp_start(bs, t0, P0, 1.0);
    ag_spline_cp_append(bs, &t1, P1, w1);
    ag_spline_cp_append(bs, nullptr, P2, w2);
    ag_spline_cp_append(bs, nullptr, P3, 1.0);
    bs->node = bs->node0;
    return ag_spline_filled_or_free(bs);
}
