/*
 * Builds lines, polylines, arcs and circles as splines, with curve versions that wrap the result.
 * The arc builders check their input, find centre, radius and normal where needed, and split the
 * sweep into pieces of about a quarter turn or less. Pieces are written through a cursor,
 * bs->node: ag_spline_cp_start must come first, then ag_spline_cp_append once per control point in
 * order, and finally the cursor goes back to the first node. A spline filled this way is returned
 * through knotsComplete, which gives null if a knot is missing. Failures are reported by null and,
 * where there is one, by an optional status code.
 */
#include "Components/Geometry/Kernel/agCircle.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agFrames.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

namespace {

bool finite(const double* P, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

// P widened to three coordinates (third 0 in 2-D).
void widen(const double* P, int dim, double* out) {
    out[0] = P[0];
    out[1] = P[1];
    out[2] = dim >= 3 ? P[2] : 0.0;
}

// Unit vector of a into out; false when it has no direction.
bool unit3(const double* a, double* out) {
    ag_v_copy(a, out, 3);
    return ag_v_normalize(out, 3) != 0;
}

void setStatus(int* status, int value) {
    if (status != nullptr)
        *status = value;
}

// The circle through three points (dimension 2 or 3): false with status 1
// for another dimension, 2 for non-finite or degenerate points.
bool circleOf(const double* P, const double* Q, const double* R, int dim, int* status, double* C,
              double* r, double* N) {
    // Any non-zero result of ag_circle_3pts becomes status 2 here, including its 4 for bisectors
    // that do not meet. C receives dim coordinates but N three, so callers preset C to zeros.
    setStatus(status, 0);
    if (dim != 2 && dim != 3) {
        setStatus(status, 1);
        return false;
    }
    if (!finite(P, dim) || !finite(Q, dim) || !finite(R, dim) ||
        ag_circle_3pts(P, Q, R, dim, C, r, N) != 0) {
        setStatus(status, 2);
        return false;
    }
    return true;
}

// A new degree-m spline of n spans with the given rat code, nodes without
// knots, to be filled by the node helpers.
AG_SPLINE* blank(int dim, int ctype, int m, int n, int rat, int form) {
    // The list has n + m control points, which is how callers derive n from the number of pieces.
    return ag_spline_alloc(dim, nullptr, nullptr, ctype, m, n, rat, form);
}

// Appends the quadratic piece E0 -> E1 about C (3-D points) with its apex
// and weight from the arc construction; knot runs on from *K.
void appendArcPiece(AG_SPLINE* bs, const double* E0, const double* E1, const double* C, int dim,
                    double* K, int* flag) {
    // The flag is only ever raised, so one bad piece marks the whole spline however many good ones
    // follow.
    double M[3] = {0, 0, 0}, w = 1;
    int f = 0;
    ag_circle_arc_apex(E0, E1, C, M, &w, &f);
    if (f != 0 && flag != nullptr)
        *flag = 1;
    *K += ag_arc_knot_step(E0, M, E1, w, dim);
    // The middle point opens a new knot and the end point shares it. That makes the knot double,
    // and a quadratic passes through its control point at a double knot, so neighbouring pieces
    // meet exactly at E1.
    ag_spline_cp_append(bs, K, M, w);
    ag_spline_cp_append(bs, nullptr, E1, 1.0);
}

// Appends the piece E0 -> E1 with the given middle point and weight.
void appendPieceWith(AG_SPLINE* bs, const double* E0, const double* M, const double* E1, double w,
                     int dim, double* K) {
    *K += ag_arc_knot_step(E0, M, E1, w, dim);
    ag_spline_cp_append(bs, K, M, w);
    ag_spline_cp_append(bs, nullptr, E1, 1.0);
}

// bs when every node of its list holds its knot, else null with bs freed:
// a knot record that could not be made leaves its node without one, and
// nothing that evaluates the spline survives that.
AG_SPLINE* knotsComplete(AG_SPLINE* bs) {
    if (bs == nullptr)
        return nullptr;
    // Bounds the walk even if the next links do not end in null.
    int guard = bs->n + 2 * bs->m;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr && guard-- > 0; nd = nd->next)
        if (nd->t == nullptr) {
            ag_spline_free(&bs);
            return nullptr;
        }
    return bs;
}

// A quadratic arc spline through the given piece ends (3-D, count + 1 of
// them) about C.
AG_SPLINE* arcThrough(const double (*E)[3], int count, const double* C, int dim, int form,
                      int* status) {
    // A chain of count quadratic pieces has 2 * count + 1 control points, and degree 2 adds 2 to
    // the spans, hence 2 * count - 1. Four pieces give 7 spans and 9 points.
    AG_SPLINE* bs = blank(dim, AG_CTYPE_CIRCLE, 2, 2 * count - 1, AG_RAT_WEIGHTED, form);
    if (bs == nullptr)
        return nullptr;
    ag_spline_cp_start(bs, 0.0, E[0], 1.0);
    double K = 0;
    int flag = 0;
    for (int i = 0; i < count; ++i)
        appendArcPiece(bs, E[i], E[i + 1], C, dim, &K, &flag);
    bs->node = bs->node0;
    // Status 3 comes together with a spline, not instead of it; the caller decides whether to keep
    // the result, and ag_curve_arc_3pt throws it away.
    if (flag != 0)
        setStatus(status, 3);
    return knotsComplete(bs);
}

} // namespace

// ---------------------------------------------------------------------------
// Circle constructions

int ag_lines_closest_mid(const double* P, const double* U, const double* Q, const double* V,
                         double* out, int n) {
    // The midpoint is written whatever the return value, so a caller may use it even when the
    // lines miss each other. The local arrays limit n to 3.
    double A[3], B[3], d = 0;
    const int parallel = ag_lines_closest(P, U, Q, V, &d, A, B, n);
    ag_v_midpoint(A, B, out, n);
    return parallel == 0 && d < AG_TOL_PT ? 1 : 0;
}

// P and Q are the arc's ends and R its centre, all with three coordinates. The apex is where the
// tangents at P and Q cross, and the weight is the mean radius divided by the distance from apex
// to centre, the cosine of half the arc's angle. Ends (1,0,0) and (0,1,0) about the origin give
// apex (1,1,0) and weight 1/1.4142 = 0.7071.
void ag_circle_arc_apex(const double* P, const double* Q, const double* R, double* apex,
                        double* weight, int* status) {
    setStatus(status, 0);
    double e1[3], e2[3], n[3], tQ[3], tP[3], c[3];
    ag_v_sub(Q, R, e1, 3);
    ag_v_sub(P, R, e2, 3);
    ag_v_cross(e1, e2, c);
    // With P, Q and R on one line there is no plane to work in. Apex and weight then keep the
    // values the caller gave them, so preset both before the call.
    if (!unit3(c, n))
        return;
    ag_v_cross(n, e1, c);
    if (!unit3(c, tQ))
        return;
    ag_v_cross(e2, n, c);
    if (!unit3(c, tP))
        return;
    ag_lines_closest_mid(P, tP, Q, tQ, apex, 3);
    const double d = ag_v_dist(apex, R, 3);
    if (d < AG_TOL_PT2) {
        int s = 0;
        ag_status(1141, 1, 904, 1, &s);
        *weight = 1.0;
        setStatus(status, 1);
        return;
    }
    *weight = ((ag_v_len(e1, 3) + ag_v_len(e2, 3)) / 2) / d;
}

void ag_arc_middle_cp(const double* E0, const double* E1, const double* C, double* M, double* w,
                      int* flag) {
    ag_circle_arc_apex(E0, E1, C, M, w, flag);
}

// Crosses the perpendicular bisectors of PQ and QR inside the plane of the points. (1,0), (0,1)
// and (-1,0) give midpoints (0.5,0.5) and (-0.5,0.5), centre (0,0) and radius 1. The result is 0
// on success, 3 when the points give no plane, 1 or 2 when a bisector has no direction, and 4 when
// the bisectors do not meet; with 4, C and r are still written.
int ag_circle_3pts(const double* P, const double* Q, const double* R, int dim, double* C, double* r,
                   double* N) {
    double p[3], q[3], s[3];
    widen(P, dim, p);
    widen(Q, dim, q);
    widen(R, dim, s);
    if (ag_plane_normal(p, q, s, 3, N) != 0)
        return 3;
    double a[3], b[3], d1[3], d2[3], M1[3], M2[3];
    ag_v_sub(q, p, a, 3);
    // The chord crossed with the plane normal lies in the plane at right angles to the chord,
    // which is the bisector's direction.
    ag_v_cross(a, N, b);
    const bool ok1 = unit3(b, d1);
    ag_v_sub(s, q, a, 3);
    ag_v_cross(a, N, b);
    const bool ok2 = unit3(b, d2);
    if (!ok1 || !ok2) {
        ag_v_copy(P, C, dim);
        *r = 0.0;
        return !ok2 ? 2 : 1;
    }
    ag_v_midpoint(p, q, M1, 3);
    ag_v_midpoint(q, s, M2, 3);
    double centre[3];
    const bool meet = 0 != ag_lines_closest_mid(M1, d1, M2, d2, centre, 3);
    ag_v_copy(centre, C, dim);
    *r = ag_v_dist(centre, q, 3);
    return meet ? 0 : 4;
}

int ag_circle_3pt(const double* P, const double* Q, const double* R, int dim, double* C, double* r,
                  double* N) {
    return ag_circle_3pts(P, Q, R, dim, C, r, N);
}

// G is the piece's point at its middle parameter, (E0 + 2wM + E1) / (2 + 2w), and the step is the
// length of the two chords through it. Knots therefore grow roughly with arc length: a unit
// quarter circle gives 1.5307 against a true 1.5708. A weight of -1 would divide by zero and uses
// the chord's midpoint instead.
double ag_arc_knot_step(const double* E0, const double* M, const double* E1, double w, int dim) {
    const double c = w == -1.0 ? 0.0 : w / (w + 1);
    double G[3] = {0, 0, 0};
    for (int i = 0; i < dim && i < 3; ++i)
        G[i] = (1 - c) * (E0[i] + E1[i]) / 2 + c * M[i];
    return ag_v_dist(E0, G, dim) + ag_v_dist(G, E1, dim);
}

// ---------------------------------------------------------------------------
// Filling node lists

int ag_spline_cp_start(AG_SPLINE* bs, double t, const double* P, double w) {
    // The return value is 0 on every path and tells nothing. A knot that could not be made is
    // found later by knotsComplete.
    if (bs == nullptr || bs->node0 == nullptr)
        return 0;
    AG_CNODE* nd = bs->node0;
    bs->node = nd;
    ag_v_copy(P, nd->Pw, bs->dim);
    if (bs->rat != 0)
        nd->Pw[bs->dim] = w;
    if (ag_cnode_set_knot(nd, t) == nullptr)
        return 0;
    // The m - 1 nodes before the first control point share its knot, giving the start knot
    // multiplicity m. The spline therefore starts at P.
    AG_CNODE* q = nd->prev;
    for (int i = 0; i < bs->m - 1 && q != nullptr; ++i, q = q->prev)
        ag_cnode_share_knot(q, nd);
    return 0;
}

void ag_spline_cp_append(AG_SPLINE* bs, const double* t, const double* P, double w) {
    // Needs a cursor set by ag_spline_cp_start. At the end of the list the call does nothing.
    if (bs == nullptr || bs->node == nullptr || bs->node->next == nullptr)
        return;
    AG_CNODE* prev = bs->node;
    AG_CNODE* nd = prev->next;
    bs->node = nd;
    if (t != nullptr)
        ag_cnode_set_knot(nd, *t);
    else
        ag_cnode_share_knot(nd, prev);
    if (nd->Pw != nullptr) {
        // The point is stored as given, not multiplied by its weight; the weight goes into the
        // slot after the coordinates.
        ag_v_copy(P, nd->Pw, bs->dim);
        if (bs->rat != 0)
            nd->Pw[bs->dim] = w;
    }
}

// On null the spline has already been freed, so the caller must not touch its old pointer again.
AG_SPLINE* ag_spline_filled_or_free(AG_SPLINE* bs) {
    return knotsComplete(bs);
}

void ag_spline_cp_copy_list(AG_SPLINE* bs, int count, AG_PNODE* first) {
    if (bs == nullptr)
        return;
    // Starts at the cursor if one is set, and does not move it. Only the dim coordinates are
    // overwritten, so weights and knots stay, and the shortest of count, nodes and points ends the
    // copy.
    AG_CNODE* nd = bs->node != nullptr ? bs->node : bs->node0;
    for (int i = 0; i < count && nd != nullptr && first != nullptr;
         ++i, nd = nd->next, first = first->next)
        if (nd->Pw != nullptr && first->P != nullptr)
            ag_v_copy(first->P, nd->Pw, bs->dim);
}

// Brings the value into [a, b] by whole periods; a value already on a or b stays there. The floor
// step makes the large jump and the loop finishes: with [0, 1], -2.3 becomes -0.3 and then 0.7.
// Infinite or NaN input and an empty interval leave the value alone, since the loops could not end
// properly on them.
void ag_wrap_periods(double* p, double a, double b) {
    if (p == nullptr || !std::isfinite(*p) || !(b - a > 0) || !std::isfinite(b - a))
        return;
    const double w = b - a;
    if (*p < a) {
        *p += std::floor((a - *p) / w) * w;
        while (*p < a)
            *p += w;
    } else if (*p > b) {
        *p -= std::floor((*p - b) / w) * w;
        while (*p > b)
            *p -= w;
    }
}

// ---------------------------------------------------------------------------
// Segments and polylines

AG_SPLINE* ag_spline_line(const double* P, const double* Q, int dim) {
    if (P == nullptr || Q == nullptr || dim < 1 || !finite(P, dim) || !finite(Q, dim))
        return nullptr;
    const double d = ag_v_dist(P, Q, dim);
    if (d < AG_TOL_PT)
        return nullptr;
    // The parameter runs from 0 to the segment's length, so it measures distance from P.
    return ag_spline_line_on(0.0, d, P, Q, dim);
}

// Takes the parameters and points as they come, without testing that t0 is below t1 or that P and
// Q differ. Callers must see to that.
AG_SPLINE* ag_spline_line_on(double t0, double t1, const double* P, const double* Q, int dim) {
    if (P == nullptr || Q == nullptr || dim < 1)
        return nullptr;
    AG_SPLINE* bs = blank(dim, AG_CTYPE_LINE, 1, 1, 0, 0);
    if (bs == nullptr)
        return nullptr;
    ag_v_copy(P, bs->node0->Pw, dim);
    ag_v_copy(Q, bs->noden->Pw, dim);
    ag_cnode_set_knot(bs->node0, t0);
    ag_cnode_set_knot(bs->noden, t1);
    bs->node = bs->node0;
    return bs;
}

AG_SPLINE* ag_spline_polyline(AG_CP_LIST* list) {
    if (list == nullptr || list->n < 2 || list->dim < 1 || list->cp1 == nullptr)
        return nullptr;
    const int dim = list->dim;
    int count = 0;
    // The whole list is tested before anything is allocated, so a refusal leaves nothing to free.
    // Neighbours no further apart than the point tolerance are refused; the distance test reads
    // the prev links, which must be set.
    for (AG_CPOINT* p = list->cp1; p != nullptr && count < list->n; p = p->next, ++count) {
        if (p->P == nullptr || !finite(p->P, dim))
            return nullptr;
        if (count > 0 && ag_v_dist2(p->prev->P, p->P, dim) <= AG_TOL_PT2)
            return nullptr;
    }
    if (count < list->n)
        return nullptr;
    const int n = list->n - 1;
    AG_SPLINE* bs = blank(dim, n == 1 ? AG_CTYPE_LINE : 0, 1, n, 0, 0);
    if (bs == nullptr)
        return nullptr;
    AG_CPOINT* p = list->cp1;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && p != nullptr; nd = nd->next, p = p->next)
        ag_v_copy(p->P, nd->Pw, dim);
    ag_knots_from_points(bs, list->cp1, 0);
    bs->node = bs->node0;
    return bs;
}

AG_CURVE* ag_curve_line(const double* P, const double* Q, int dim) {
    return ag_curve_from_spline(ag_spline_line(P, Q, dim));
}

AG_CURVE* ag_curve_line_on(double t0, double t1, const double* P, const double* Q, int dim) {
    // The distance test is needed here because ag_spline_line_on accepts coincident points.
    if (P == nullptr || Q == nullptr || dim < 1 || ag_v_dist2(P, Q, dim) <= AG_TOL_PT2)
        return nullptr;
    return ag_curve_from_spline(ag_spline_line_on(t0, t1, P, Q, dim));
}

AG_CURVE* ag_curve_polyline(AG_CP_LIST* list) {
    return ag_curve_from_spline(ag_spline_polyline(list));
}

// ---------------------------------------------------------------------------
// Arcs and circles

AG_SPLINE* ag_spline_arc_normal(const double* P0, const double* P1, const double* C,
                                const double* N, double r, int dim, int* status) {
    // Runs from P0 to P1 clockwise as seen from the tip of N. The end points must lie at distance
    // r from C: r is not compared with them, and it places the inner piece ends. Equal end points
    // have no chord direction and give status 2, so a full circle cannot be made here.
    setStatus(status, 0);
    if (dim != 2 && dim != 3) {
        setStatus(status, 1);
        return nullptr;
    }
    double p0[3], p1[3], c[3], u[3], v[3], a[3];
    widen(P0, dim, p0);
    widen(P1, dim, p1);
    widen(C, dim, c);
    if (!finite(p0, 3) || !finite(p1, 3) || !finite(c, 3) || !finite(N, 3) || !std::isfinite(r)) {
        setStatus(status, 2);
        return nullptr;
    }
    ag_v_sub(p1, p0, a, 3);
    double b[3];
    // N crossed with the chord points from the centre to the middle of the arc, also when the arc
    // is longer than half a turn.
    ag_v_cross(N, a, b);
    ag_v_sub(p1, c, a, 3);
    if (!unit3(b, u) || !unit3(a, v)) {
        setStatus(status, 2);
        return nullptr;
    }
    // f is the cosine of half the sweep, so the limits 0.7071, 0 and -0.7071 stand for sweeps of
    // 90, 180 and 270 degrees, and pieces stay at about 90 degrees or less. The slack h keeps an
    // exact quarter from being split by rounding.
    const double f = ag_v_dot(u, v, 3);
    const double h = AG_SQRT_EPS;
    double E[5][3];
    ag_v_copy(p0, E[0], 3);
    int j;
    auto onCircle = [&](const double* dir, double* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = c[i] + r * dir[i];
    };
    if (f > 0.7071067811865476 - h) {
        j = 1;
    } else if (f > -h) {
        j = 2;
        onCircle(u, E[1]);
    } else if (f > -0.7071067811865476 - h) {
        j = 3;
        // phi is a sixth of the sweep, so the two inner ends sit that far on either side of the
        // middle. A sweep of 270 degrees gives 45 and three pieces of 90.
        const double phi = std::acos(f) / 3;
        double nu[3], d[3];
        ag_v_cross(N, u, nu);
        for (int i = 0; i < 3; ++i)
            d[i] = std::cos(phi) * u[i] + std::sin(phi) * nu[i];
        onCircle(d, E[1]);
        for (int i = 0; i < 3; ++i)
            d[i] = std::cos(phi) * u[i] - std::sin(phi) * nu[i];
        onCircle(d, E[2]);
    } else {
        j = 4;
        // The middle of the arc comes first; each half is then split by the same cross product of
        // N and its chord.
        onCircle(u, E[2]);
        double d[3], x[3];
        ag_v_sub(E[2], p0, d, 3);
        ag_v_cross(N, d, x);
        if (!unit3(x, d)) {
            setStatus(status, 2);
            return nullptr;
        }
        onCircle(d, E[1]);
        ag_v_sub(p1, E[2], d, 3);
        ag_v_cross(N, d, x);
        if (!unit3(x, d)) {
            setStatus(status, 2);
            return nullptr;
        }
        onCircle(d, E[3]);
    }
    // The given end point is copied instead of computed, so the arc ends exactly on it.
    ag_v_copy(p1, E[j], 3);
    return arcThrough(E, j, c, dim, 0, status);
}

AG_SPLINE* ag_spline_arc_3pt(const double* P, const double* Q, const double* R, int dim,
                             int* status) {
    double C[3] = {0, 0, 0}, N[3], r = 0;
    if (!circleOf(P, Q, R, dim, status, C, &r, N))
        return nullptr;
    // Q only helps to fix the circle and its normal; the spline need not have a piece end there.
    return ag_spline_arc_normal(P, R, C, N, r, dim, status);
}

// Angles are in radians, counted from the direction of D as seen from C; the distance of D does
// not matter. In 2-D the sweep e - s may be negative and then runs clockwise, while in 3-D it must
// be positive and turns about A.
AG_SPLINE* ag_spline_arc_angles(const double* C, const double* A, double r, const double* D,
                                double s, double e, int dim) {
    if ((dim != 2 && dim != 3) || C == nullptr || D == nullptr || (dim == 3 && A == nullptr))
        return nullptr;
    if (!std::isfinite(r) || !std::isfinite(s) || !std::isfinite(e) || !finite(C, dim) ||
        !finite(D, dim) || (dim == 3 && !finite(A, 3)))
        return nullptr;
    if (r < AG_TOL_PT)
        return nullptr;
    // The angle that moves a point on the circle by the point tolerance. Shorter sweeps are
    // refused, and sweeps within it of a full turn, or beyond one, become exactly a full turn.
    const double a = AG_TOL_PT / r;
    double S = e - s;
    bool full = false;
    if (dim == 2) {
        if (std::fabs(S) < a)
            return nullptr;
        if (std::fabs(S) > 2 * M_PI - a) {
            full = true;
            S = S > 0 ? 2 * M_PI : -2 * M_PI;
        }
    } else {
        if (S < a)
            return nullptr;
        if (S > 2 * M_PI - a) {
            full = true;
            S = 2 * M_PI;
        }
    }
    double c[3], x[3], y[3], d[3], t[3];
    widen(C, dim, c);
    widen(D, dim, d);
    ag_v_sub(d, c, t, 3);
    if (dim == 3) {
        // Makes both axes perpendicular to A, so a D off the circle's plane still works: A (0,0,1)
        // with D - C = (2,0,5) gives y = (0,1,0) and x = (1,0,0).
        ag_v_cross(A, t, x);
        if (!unit3(x, y))
            return nullptr;
        ag_v_cross(y, A, t);
        if (!unit3(t, x))
            return nullptr;
    } else {
        if (!unit3(t, x))
            return nullptr;
        ag_v3_set(y, -x[1], x[0], 0);
    }
    const double req = std::fabs(e - s);
    // Keeps each piece near a quarter turn or less, which holds the weight at about 0.7071 or more
    // and the middle point near the circle. A half turn gives two pieces with delta = pi/2.
    const int j = req < a + M_PI / 2 ? 1 : (req < a + M_PI ? 2 : (req < a + 3 * M_PI / 2 ? 3 : 4));
    const double delta = S / j;
    const double w = std::cos(delta / 2);
    AG_SPLINE* bs = blank(dim, AG_CTYPE_CIRCLE, 2, 2 * j - 1, AG_RAT_WEIGHTED, 0);
    if (bs == nullptr)
        return nullptr;
    auto pointAt = [&](double ang, double* out) {
        for (int i = 0; i < 3; ++i)
            out[i] = c[i] + r * std::cos(ang) * x[i] + r * std::sin(ang) * y[i];
        ag_v_flush_zero(out, out, 3);
    };
    double start[3], prev[3], next[3], M[3], mid[3];
    pointAt(s, start);
    ag_v_copy(start, prev, 3);
    ag_spline_cp_start(bs, 0.0, start, 1.0);
    double ang = s, K = 0;
    for (int k = 0; k < j; ++k) {
        ang += delta;
        // A full turn ends on a copy of its start, so rounding in the angles cannot leave a gap.
        if (full && k == j - 1)
            ag_v_copy(start, next, 3);
        else
            pointAt(ang, next);
        // The tangents at both ends cross on the ray through the chord's midpoint at distance r /
        // w from the centre. For a quarter of a unit circle that is 1.4142.
        ag_v_midpoint(prev, next, mid, 3);
        ag_v_sub(mid, c, mid, 3);
        ag_v_normalize(mid, 3);
        for (int i = 0; i < 3; ++i)
            M[i] = c[i] + (r / w) * mid[i];
        ag_v_flush_zero(M, M, 3);
        appendPieceWith(bs, prev, M, next, w, dim, &K);
        ag_v_copy(next, prev, 3);
    }
    bs->node = bs->node0;
    bs->form = -2;
    return knotsComplete(bs);
}

AG_SPLINE* ag_spline_arc_angles_2d(const double* C, double r, const double* D, double s, double e) {
    return ag_spline_arc_angles(C, nullptr, r, D, s, e, 2);
}

AG_SPLINE* ag_spline_arc_angles_3d(const double* C, const double* A, double r, const double* D,
                                   double s, double e) {
    return ag_spline_arc_angles(C, A, r, D, s, e, 3);
}

AG_CURVE* ag_curve_arc_angles(const double* C, const double* A, double r, const double* D, double s,
                              double e, int dim) {
    return ag_curve_from_spline(ag_spline_arc_angles(C, A, r, D, s, e, dim));
}

AG_SPLINE* ag_spline_circle_3pt(const double* P, const double* Q, const double* R, int dim,
                                int* status) {
    double C[3] = {0, 0, 0}, N[3], r = 0;
    if (!circleOf(P, Q, R, dim, status, C, &r, N))
        return nullptr;
    double p[3], c[3], u[3], nu[3], a[3];
    widen(P, dim, p);
    widen(C, dim, c);
    ag_v_sub(p, c, a, 3);
    if (!unit3(a, u)) {
        setStatus(status, 2);
        return nullptr;
    }
    ag_v_cross(N, u, a);
    if (!unit3(a, nu)) {
        setStatus(status, 2);
        return nullptr;
    }
    double E[5][3];
    // Starts and ends on P, with quarter points in between. The step against nu gives the same
    // sense about N as ag_spline_arc_normal.
    for (int i = 0; i < 3; ++i) {
        E[0][i] = p[i];
        E[1][i] = c[i] - r * nu[i];
        E[2][i] = c[i] - r * u[i];
        E[3][i] = c[i] + r * nu[i];
        E[4][i] = p[i];
    }
    AG_SPLINE* bs = arcThrough(E, 4, c, dim, 1, status);
    if (bs != nullptr)
        bs->form = -2;
    return bs;
}

AG_SPLINE* ag_spline_circle(const double* C, double r, double* N, int dim, int* status) {
    setStatus(status, 0);
    if (!(r > AG_TOL_PT) || !std::isfinite(r)) {
        setStatus(status, 1);
        return nullptr;
    }
    double n[3];
    if (dim == 3) {
        // In 3-D the caller's N is normalised in place and stays changed after the call. In 2-D N
        // is not read and may be null.
        if (N == nullptr || !finite(N, 3) || ag_v_normalize(N, 3) == 0) {
            setStatus(status, 2);
            return nullptr;
        }
        ag_v_copy(N, n, 3);
    } else if (dim == 2) {
        ag_v3_set(n, 0, 0, 1);
    } else {
        setStatus(status, 4);
        return nullptr;
    }
    if (C == nullptr || !finite(C, dim)) {
        setStatus(status, 3);
        return nullptr;
    }
    double T[3], u[3], w[3];
    if (ag_v_frame3(n, T, u, w) == nullptr) {
        setStatus(status, 2);
        return nullptr;
    }
    // Three points a quarter or half turn apart are enough to rebuild the circle, which then
    // starts at C + r * w.
    double A[3], B[3], D[3];
    for (int i = 0; i < dim; ++i) {
        A[i] = C[i] + r * w[i];
        B[i] = C[i] + r * u[i];
        D[i] = C[i] - r * u[i];
    }
    // A separate status is used so that the codes of ag_spline_circle_3pt, which mean other things
    // there, reach the caller as 3.
    int s = 0;
    AG_SPLINE* bs = ag_spline_circle_3pt(A, B, D, dim, &s);
    if (s != 0)
        setStatus(status, 3);
    return bs;
}

AG_SPLINE* ag_spline_circle_3pt_quartic(const double* P, const double* Q, const double* R, int dim,
                                        int* status) {
    double C[3] = {0, 0, 0}, N[3], r = 0;
    if (!circleOf(P, Q, R, dim, status, C, &r, N))
        return nullptr;
    double p[3], c[3], u[3], v[3], a[3], mN[3];
    widen(P, dim, p);
    widen(C, dim, c);
    ag_v_sub(p, c, a, 3);
    // The reversed normal gives this circle the same direction of travel as ag_spline_circle_3pt.
    ag_v_negate(N, mN, 3);
    if (!unit3(a, u)) {
        setStatus(status, 2);
        return nullptr;
    }
    ag_v_cross(mN, u, a);
    if (!unit3(a, v)) {
        setStatus(status, 2);
        return nullptr;
    }
    double Qk[12][3];
    double ang = 0;
    for (int k = 0; k < 12; ++k) {
        for (int i = 0; i < 3; ++i)
            Qk[k][i] = c[i] + r * std::cos(ang) * u[i] + r * std::sin(ang) * v[i];
        ang += 0.5235987755982988;
    }
    const double g = std::cos(ag_clamp(0.2 * M_PI / 12, -1.0, 1.0));
    const double D = 8 * g * g * g - 1 - 4 * g;
    if (D < AG_EPS) {
        setStatus(status, 3);
        return nullptr;
    }
    const double x = (g + 4 - 2 * g * g * g) / D;
    const double h = x * x;
    // Twelve quartic pieces of 30 degrees need 12 * 4 + 1 = 49 control points, and 45 spans plus
    // degree 4 gives that number.
    AG_SPLINE* bs = blank(dim, AG_CTYPE_CIRCLE, 4, 45, AG_RAT_WEIGHTED, 0);
    if (bs == nullptr)
        return nullptr;
    ag_spline_cp_start(bs, 0.0, Qk[0], 1.0);
    double knot = 0;
    for (int k = 0; k < 12; ++k) {
        const double* A = Qk[k];
        // The last piece wraps to the first point, which closes the circle exactly.
        const double* B = Qk[(k + 1) % 12];
        double M[3] = {0, 0, 0}, w = 1;
        int flag = 0;
        ag_circle_arc_apex(A, B, c, M, &w, &flag);
        const double b = ag_v_dist(B, M, 3), cc = ag_v_dist(B, A, 3), d = ag_v_dist(A, M, 3);
        if (flag != 0 || 2 * d * cc < AG_EPS) {
            ag_spline_destroy(&bs);
            setStatus(status, 1);
            return nullptr;
        }
        // The law of cosines gives the cosine of the angle at A between chord and tangent. It
        // equals half the piece's angle, so this is the weight of the quadratic arc, cos 15
        // degrees = 0.9659.
        const double kk = (d * d + cc * cc - b * b) / (2 * d * cc);
        const double K = kk + h * (1 + kk);
        double P1[3], P2[3], P3[3];
        // These are the inner points of the quadratic arc A, M, B after its two linear factors are
        // replaced by (1-t)^2 + x*t*(1-t) and x*t*(1-t) + t^2. The substitution raises the degree
        // to 4 but changes only the speed along the arc, so the points stay on the circle for this
        // x. Points and weights must be changed together.
        for (int i = 0; i < 3; ++i) {
            P1[i] = (A[i] + kk * M[i]) / (1 + kk);
            P2[i] = (h * A[i] + 2 * kk * (1 + h) * M[i] + h * B[i]) / (2 * K);
            P3[i] = (B[i] + kk * M[i]) / (1 + kk);
        }
        // Steps of a twelfth run the knots from 0 to 1. The four points of a piece share one knot,
        // so the curve passes through B.
        knot += 0.08333333333333333;
        ag_spline_cp_append(bs, &knot, P1, x * (1 + kk) / 2);
        ag_spline_cp_append(bs, nullptr, P2, K / 3);
        ag_spline_cp_append(bs, nullptr, P3, x * (1 + kk) / 2);
        ag_spline_cp_append(bs, nullptr, B, 1.0);
    }
    bs->node = bs->node0;
    bs->form = -2; // closed; computed on demand like the other full circles
    return knotsComplete(bs);
}

AG_CURVE* ag_curve_arc_3pt(const double* P, const double* Q, const double* R, int dim,
                           int* status) {
    int s = 0;
    AG_SPLINE* bs = ag_spline_arc_3pt(P, Q, R, dim, &s);
    setStatus(status, s);
    // A positive status discards the spline even when one was built, unlike in ag_spline_arc_3pt.
    if (s > 0) {
        ag_spline_destroy(&bs);
        return nullptr;
    }
    return ag_curve_from_spline(bs);
}

AG_CURVE* ag_curve_arc_3pt_closed(const double* P, const double* Q, const double* R, int type,
                                  int dim, int* status) {
    AG_CURVE* curve = ag_curve_arc_3pt(P, Q, R, dim, status);
    if (curve == nullptr)
        return nullptr;
    // Type 1 closes the arc with its chord from R to P, and type 2 goes from R to the centre and
    // on to P. Other types add nothing, nor is anything added when P and R already coincide within
    // tolerance.
    if ((type == 1 || type == 2) && ag_v_dist(P, R, dim) > AG_TOL_PT) {
        if (type == 1) {
            ag_curve_append_spline(curve, ag_spline_line(R, P, dim));
        } else {
            double C[3], N[3], r = 0;
            if (ag_circle_3pts(P, Q, R, dim, C, &r, N) != 0) {
                setStatus(status, 4);
                ag_free(&curve);
                return nullptr;
            }
            AG_SPLINE* a = ag_spline_line(R, C, dim);
            AG_SPLINE* b = ag_spline_line(C, P, dim);
            if (a != nullptr)
                ag_curve_append_spline(curve, a);
            if (b != nullptr)
                ag_curve_append_spline(curve, b);
        }
    }
    curve->form = -2;
    return curve;
}

// P comes in as the centre and goes out as the middle of the shorter arc from A to B. V is the sum
// of the two radius vectors, scaled to the radius: A (1,0), B (0,1) and centre (0,0) give (0.7071,
// 0.7071). For opposite points V is zero, and the result is -1 with P unchanged.
int ag_arc_midpoint_2d(const double* A, const double* B, double* P) {
    double V[2] = {A[0] + B[0] - 2 * P[0], A[1] + B[1] - 2 * P[1]};
    const double len2 = V[0] * V[0] + V[1] * V[1];
    if (len2 == 0.0)
        return -1;
    const double f = ag_v_dist(A, P, 2) / std::sqrt(len2);
    P[0] += f * V[0];
    P[1] += f * V[1];
    return 0;
}
