/*
 * Finds the directions in which the intersection of two surfaces can leave a point where a side of
 * A, or one side each of A and B, has shrunk to a pole. ag_srf_pole_dir_curve turns the net rows
 * at a pole side into a spline of directions leading into the surface. With a regular point of B,
 * that spline is dotted with B's normal and its zeros are the branches; with two poles, the two
 * direction splines are met with each other, by a central projection or through circles on the
 * unit sphere. Each hit becomes a record in a doubly linked chain that the caller releases with
 * ag_pole_branch_chain_free. Both searches save the surfaces' current nodes, since evaluation may
 * move them, and put them back after use.
 */
#include "Components/Geometry/Projection/agPoleBranches.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agFrames.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agZeros.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/SurfaceIntersection/agCirclePlane.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The knot vector of a spline in the array layout of ag_spline_from_data.
std::vector<double> poleBranchesKnots(const AG_SPLINE* bs) {
    std::vector<double> k;
    // For degree m and n spans the domain starts at index m - 1 and ends at n + m - 1. With m = 3,
    // n = 2 and knots 0 0 0 1 2 2 2 that is index 2 (value 0) and index 4 (value 2).
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        k.push_back(*nd->t);
    return k;
}

// Control point i of row j of the net (u fastest), homogeneous.
bool poleBranchesNetPoint(AG_SURFACE* S, int i, int j, double* H) {
    AG_SNODE* nd = S->node0;
    // A walk that runs off the net ends on a null node, which the test below turns into false.
    for (int r = 0; r < j && nd != nullptr; ++r)
        nd = nd->vnext;
    for (int c = 0; c < i && nd != nullptr; ++c)
        nd = nd->unext;
    if (nd == nullptr || nd->Pw == nullptr)
        return false;
    // Points without weights get weight 1, so callers can treat both sorts alike. A form of -1
    // means the stored point is already multiplied by its weight; otherwise (2, 0, 0) with weight
    // 0.5 becomes (1, 0, 0, 0.5).
    const bool rational = S->ratu != 0 || S->ratv != 0;
    ag_v_copy(nd->Pw, H, 3);
    H[3] = rational ? nd->Pw[3] : 1.0;
    // A plain rational point is made homogeneous by its weight.
    if (rational && S->ratu != -1 && S->ratv != -1)
        ag_v_scale(H[3], H, H, 3);
    // A zero weight is refused because the caller divides by the weight of the pole's points.
    return std::isfinite(H[0]) && std::isfinite(H[1]) && std::isfinite(H[2]) && H[3] != 0.0;
}

int poleBranchesSign(double x) {
    return x > 0 ? 1 : (x < 0 ? -1 : 0);
}

// Position code of x in [lo, hi] of a patch whose bounds are the first /
// last knots of the surface when first / last.
int poleBranchesCode(double x, double lo, double hi, bool first, bool last) {
    // Exact comparison is enough only for a parameter taken over from the knot itself; one that is
    // off by rounding gets 0, the code for the inside.
    if (x == lo)
        return first ? -2 : -1;
    if (x == hi)
        return last ? 2 : 1;
    return 0;
}

void poleBranchesUnit2(double x, double y, double* out) {
    const double l = std::hypot(x, y);
    // A zero vector stays zero instead of becoming NaN, so callers can pass a direction that has
    // vanished.
    out[0] = l > 0 ? x / l : 0.0;
    out[1] = l > 0 ? y / l : 0.0;
}

} // namespace

// Puts a zeroed record between prev and next and returns it, or null without touching the chain.
// The two must be direct neighbours: to append, pass the tail and null; passing an inner record
// with null fails because its next is not null.
AG_POLE_BRANCH* ag_pole_branch_new(AG_POLE_BRANCH* prev, AG_POLE_BRANCH* next) {
    if ((prev != nullptr && prev->next != next) || (next != nullptr && next->prev != prev))
        return nullptr;
    auto* r = static_cast<AG_POLE_BRANCH*>(ag_alloc(sizeof(AG_POLE_BRANCH)));
    if (r == nullptr)
        return nullptr;
    // The zero fill matters later: a record marked degenerate is left in the chain with its
    // directions, vectors and codes never written.
    std::memset(r, 0, sizeof(AG_POLE_BRANCH));
    r->prev = prev;
    r->next = next;
    if (prev != nullptr)
        prev->next = r;
    if (next != nullptr)
        next->prev = r;
    return r;
}

// Joins the neighbours of *rec and releases it; 1 when there is nothing to remove. Pass the
// address of a separate pointer, not a neighbour's own next or prev link, because those links are
// rewritten before the release reads *rec. A caller that holds the head must move it on first.
int ag_pole_branch_unlink(AG_POLE_BRANCH** rec) {
    if (rec == nullptr || *rec == nullptr)
        return 1;
    AG_POLE_BRANCH* r = *rec;
    if (r->prev != nullptr)
        r->prev->next = r->next;
    if (r->next != nullptr)
        r->next->prev = r->prev;
    ag_dealloc(rec, sizeof(AG_POLE_BRANCH));
    return 0;
}

// Releases the whole chain from whichever record is given, by going back to the head first. Other
// pointers into the chain dangle afterwards.
void ag_pole_branch_chain_free(AG_POLE_BRANCH** rec) {
    if (rec == nullptr || *rec == nullptr)
        return;
    AG_POLE_BRANCH* r = *rec;
    while (r->prev != nullptr)
        r = r->prev;
    while (r != nullptr) {
        // The link must be read before the record that holds it is released.
        AG_POLE_BRANCH* n = r->next;
        ag_dealloc(&r, sizeof(AG_POLE_BRANCH));
        r = n;
    }
    *rec = nullptr;
}

// Builds the spline whose value at w is a positive multiple, for positive weights, of the
// direction into the surface at w on pole side k. Sides 0 and 2 are the first and last v, 3 and 1
// the first and last u. The caller owns the result; null when the net or its rows do not fit.
AG_SPLINE* ag_srf_pole_dir_curve(AG_SURFACE* S, int k) {
    if (S == nullptr || k < 0 || k > 3 || S->dim != 3 || S->node0 == nullptr || S->noden == nullptr)
        return nullptr;
    const bool alongU = k == 0 || k == 2;
    const int cu = S->nu + S->mu, cv = S->nv + S->mv;
    // The pole row and the row beside it towards the inside.
    AG_SPLINE* iso = alongU ? ag_srf_iso_v(k == 0 ? *S->node0->v : *S->noden->v, S, nullptr)
                            : ag_srf_iso_u(k == 3 ? *S->node0->u : *S->noden->u, S, nullptr);
    if (iso == nullptr)
        return nullptr;
    // The iso curve along the side is needed only for its degree and knots; the control vectors
    // are computed from the net below.
    const std::vector<double> knots = poleBranchesKnots(iso);
    const int m = iso->m, n = iso->n;
    ag_spline_destroy(&iso);
    const int count = alongU ? cu : cv;
    // The net row must have exactly one control point for each one the iso curve's knots call for,
    // or the vectors would be paired with the wrong knots.
    if (count != n + m)
        return nullptr;
    std::vector<double> D(static_cast<size_t>(count) * 3);
    for (int j = 0; j < count; ++j) {
        double P[4], Q[4];
        int pi, pj, qi, qj;
        switch (k) {
        case 0:
            pi = qi = j, pj = 0, qj = 1;
            break;
        case 2:
            pi = qi = j, pj = cv - 1, qj = cv - 2;
            break;
        case 3:
            pj = qj = j, pi = 0, qi = 1;
            break;
        default:
            pj = qj = j, pi = cu - 1, qi = cu - 2;
            break;
        }
        // P lies on the pole row and Q one row further in. For P = (1, 0, 0, 1) and Q = (4, 2, 0,
        // 2) the vector is (4, 2, 0) - 2 * (1, 0, 0) = (2, 2, 0), which is the direction (1, 1, 0)
        // from the pole to Q's point (2, 1, 0) times its weight 2.
        if (!poleBranchesNetPoint(S, pi, pj, P) || !poleBranchesNetPoint(S, qi, qj, Q))
            return nullptr;
        // Q - wQ * (P's cartesian point): with equal weights in both rows
        // this is Q - P; otherwise the direction from the pole scaled by
        // the positive weight of the row beside it.
        for (int c = 0; c < 3; ++c)
            D[static_cast<size_t>(j) * 3 + c] = Q[c] - Q[3] * P[c] / P[3];
    }
    int st = 0;
    return ag_spline_from_data(m, n, knots.data(), 3, D.data(), 3, 0, &st);
}

// Central projection of C from the origin onto the plane where coordinate i is 1: coordinate i
// moves to the last place and serves as the weight. Vectors on one ray fall on one point, so equal
// directions become equal points. Knots are kept, so a parameter of the result is a parameter of
// C. Coordinate i should not change sign along C.
AG_SPLINE* ag_dir_curve_project(AG_SPLINE* C, int i) {
    if (C == nullptr || C->dim <= 1 || i < 0 || i >= C->dim)
        return nullptr;
    const int dim = C->dim;
    const std::vector<double> knots = poleBranchesKnots(C);
    std::vector<double> pts;
    const bool rational = C->rat != 0;
    for (AG_CNODE* nd = C->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            break;
        double w = rational ? nd->Pw[dim] : 1.0;
        // Plain rational points are multiplied by their weight. The weight itself is then dropped,
        // because a common factor does not change a direction.
        const double s = rational && C->rat != -1 ? w : 1.0;
        for (int c = 0; c < dim; ++c)
            if (c != i)
                pts.push_back(nd->Pw[c] * s);
        pts.push_back(nd->Pw[i] * s);
    }
    // The loop stops early at a node without a point, so a short list is caught here.
    if (pts.size() != static_cast<size_t>(C->n + C->m) * dim)
        return nullptr;
    // Negating homogeneous data leaves the points as they are and makes the first weight positive.
    // With i = 2, (-2, 4, -4) becomes (2, -4, 4), which is the point (0.5, -1) either way.
    if (pts[static_cast<size_t>(dim - 1)] < 0)
        for (double& x : pts)
            x = -x;
    int st = 0;
    AG_SPLINE* out =
        ag_spline_from_data(C->m, C->n, knots.data(), dim, pts.data(), dim - 1, 1, &st);
    if (out == nullptr)
        return nullptr;
    // The data are homogeneous (the dropped coordinate is the weight of the
    // others as they stand); read as plain coordinates they would describe
    // another curve.
    out->rat = AG_RAT_HOMOGENEOUS;
    ag_spline_form_compute(out);
    return out;
}

// Local data of a surface at a pole side, from its derivatives there. T is the cross derivative
// turned to point into the surface; frame is the unit normal of the cone of directions along T;
// second and rate are the parts of the second cross derivative and of Suv at right angles to T,
// divided by |T| squared. Null outputs are skipped, and a zero T gives zeros.
int ag_srf_pole_frame(const double* Su, const double* Sv, const double* Suu, const double* Suv,
                      const double* Svv, int k, double* T, double* second, double* frame,
                      double* rate) {
    const bool alongU = k == 0 || k == 2;
    double t[3], X[3];
    ag_v_copy(alongU ? Sv : Su, t, 3);
    ag_v_copy(alongU ? Svv : Suu, X, 3);
    const double c = ag_v_dot(t, t, 3);
    // On the last-parameter sides the derivative points out of the surface, so it is reversed.
    if (k == 1 || k == 2)
        ag_v_negate(t, t, 3);
    double a[3], b[3];
    ag_v_cross(t, Suv, a);
    if (frame != nullptr) {
        ag_v_copy(a, frame, 3);
        if (alongU)
            ag_v_negate(frame, frame, 3);
        if (ag_v_len(frame, 3) > 0)
            ag_v_normalize(frame, 3);
    }
    const double c2 = c * c;
    if (rate != nullptr) {
        // (t x Suv) x t is |t|^2 times the part of Suv at right angles to t, hence the division by
        // c squared. For t = (2, 0, 0) and Suv = (1, 3, 0) it is (0, 12, 0), and 12 / 16 gives
        // 0.75, which is 3 / 4. Reversing t changes nothing here, as it enters twice.
        ag_v_cross(a, t, b);
        ag_v_scale(c2 > 0 ? 1.0 / c2 : 0.0, b, rate, 3);
    }
    if (second != nullptr) {
        double x[3];
        ag_v_cross(t, X, x);
        ag_v_cross(x, t, b);
        ag_v_scale(c2 > 0 ? 1.0 / c2 : 0.0, b, second, 3);
    }
    if (T != nullptr)
        ag_v_copy(t, T, 3);
    return 0;
}

// Branches at pole side k of A that start at the regular point (a, b) of B. B's current node must
// be the patch that contains (a, b). Success does not write status, so the caller should preset
// it.
AG_POLE_BRANCH* ag_srf_pole_branches(AG_SURFACE* A, int k, AG_SURFACE* B, double a, double b,
                                     int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (A == nullptr || B == nullptr || B->node == nullptr || B->node->unext == nullptr ||
        B->node->vnext == nullptr) {
        *st = 5;
        return nullptr;
    }
    AG_SNODE* savedA = A->node;
    AG_SNODE* savedB = B->node;
    AG_SNODE* N = B->node;
    const double u0 = *N->u, u1 = *N->unext->u, v0 = *N->v, v1 = *N->vnext->v;
    // The patch must have positive extent in both parameters and contain the point. Written as a
    // negated test, it also turns away NaN.
    if (u0 == u1 || v0 == v1 || !(a >= u0 && a <= u1 && b >= v0 && b <= v1)) {
        *st = 5;
        return nullptr;
    }
    // The knots are compared by address, so this asks whether the patch starts or ends at the
    // surface's own end nodes.
    const int codeBu = poleBranchesCode(a, u0, u1, N->u == B->node0->u, N->unext->u == B->noden->u);
    const int codeBv = poleBranchesCode(b, v0, v1, N->v == B->node0->v, N->vnext->v == B->noden->v);
    if (ag_srf_side_is_pole(A, k) == 0) {
        *st = 1;
        return nullptr;
    }
    double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    if (ag_srf_point_deriv2(a, b, B, P, Su, Sv, Suu, Suv, Svv) < 0) {
        B->node = savedB;
        *st = 3;
        return nullptr;
    }
    B->node = savedB;
    double Nn[3];
    ag_v_cross(Su, Sv, Nn);
    const double lN = ag_v_len(Nn, 3);
    // Without a normal at (a, b) there is no tangent plane to compare the pole's directions with.
    if (!(lN > 0.0)) {
        A->node = savedA;
        *st = 3;
        return nullptr;
    }
    double n[3], nu[3], nv[3], x1[3], x2[3];
    ag_v_scale(1.0 / lN, Nn, n, 3);
    ag_v_cross(Suu, Sv, x1);
    ag_v_cross(Su, Suv, x2);
    ag_v_add(x1, x2, nu, 3);
    // With the minus sign, nu and nv are the negated derivatives of the unit normal, once the part
    // along n is taken off below. Dotting them with a tangent direction then gives the normal
    // curvature with its usual sign.
    ag_v_scale(-1.0 / lN, nu, nu, 3);
    ag_v_sub_scaled(nu, ag_v_dot(nu, n, 3), n, nu, 3);
    ag_v_cross(Suv, Sv, x1);
    ag_v_cross(Su, Svv, x2);
    ag_v_add(x1, x2, nv, 3);
    ag_v_scale(-1.0 / lN, nv, nv, 3);
    ag_v_sub_scaled(nv, ag_v_dot(nv, n, 3), n, nv, 3);
    const double E = ag_v_dot(Su, Su, 3), F = ag_v_dot(Su, Sv, 3), G = ag_v_dot(Sv, Sv, 3);

    AG_SPLINE* D = ag_srf_pole_dir_curve(A, k);
    if (D == nullptr) {
        A->node = savedA;
        return nullptr;
    }
    // f = D . n as a scalar spline on D's knots.
    const std::vector<double> knots = poleBranchesKnots(D);
    std::vector<double> fv;
    double scale = 0.0, firstD[3] = {0, 0, 0}, lastD[3] = {0, 0, 0};
    for (AG_CNODE* nd = D->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            break;
        if (fv.empty())
            ag_v_copy(nd->Pw, firstD, 3);
        ag_v_copy(nd->Pw, lastD, 3);
        // The dot product is linear in the control vectors, so these numbers are the control
        // values of D . n on the same knots. A zero of it is a pole direction lying in B's tangent
        // plane.
        fv.push_back(ag_v_dot(nd->Pw, n, 3));
        scale = std::fmax(scale, ag_v_len(nd->Pw, 3));
    }
    const int m = D->m, ns = D->n;
    ag_spline_destroy(&D);
    int fst = 0;
    AG_SPLINE* f = ag_spline_from_data(m, ns, knots.data(), 1, fv.data(), 1, 0, &fst);
    if (f == nullptr) {
        A->node = savedA;
        return nullptr;
    }
    // The tolerance grows with the longest control vector, so scaling the model does not change
    // which zeros are found.
    AG_ZERO* zeros = ag_spline_zeros(f, 1e-12 * (scale > 0 ? scale : 1.0));
    ag_spline_destroy(&f);
    const bool alongU = k == 0 || k == 2;
    const double poleKnot = k == 0   ? *A->node0->v
                            : k == 2 ? *A->noden->v
                            : k == 3 ? *A->node0->u
                                     : *A->noden->u;
    const double wLo = knots[static_cast<size_t>(m - 1)];
    const double wHi = knots[static_cast<size_t>(ns + m - 1)];
    AG_POLE_BRANCH* first = nullptr;
    AG_POLE_BRANCH* last = nullptr;
    int guard = 0;
    // Across the seam of a closed pole side the curve's two ends are one
    // direction: a zero there is one branch, not two.
    const bool closed = (alongU ? A->formu > 0 : A->formv > 0) ||
                        ag_v_dist(firstD, lastD, 3) <= 1e-12 * (scale > 0 ? scale : 1.0);
    bool zeroAtStart = false;
    for (AG_ZERO* z = zeros; z != nullptr && ++guard < 10000; z = z->next) {
        if (z->isroot == 0 && z->ztype != 0 && z->ztype != 1)
            continue;
        const double w = z->t;
        // This relies on the zero at the start coming before the one at the end in the list. The
        // end zero is dropped only when the start one was met.
        if (w <= wLo)
            zeroAtStart = true;
        else if (closed && zeroAtStart && w >= wHi)
            continue;
        int wcode = 0;
        if (w <= wLo)
            wcode = -2;
        else if (w >= wHi)
            wcode = 2;
        else
            for (int i = m; i < ns + m - 1; ++i)
                if (knots[static_cast<size_t>(i)] == w)
                    wcode = -1;
        AG_POLE_BRANCH* r = ag_pole_branch_new(last, nullptr);
        if (r == nullptr)
            break;
        if (first == nullptr)
            first = r;
        last = r;
        r->kind = 1;
        r->uvA[0] = alongU ? w : poleKnot;
        r->uvA[1] = alongU ? poleKnot : w;
        double PA[3], aSu[3], aSv[3], aSuu[3], aSuv[3], aSvv[3];
        // The record stays in the chain with its kind and its place on A, so the caller still
        // learns that a zero was there.
        if (ag_srf_point_deriv2(r->uvA[0], r->uvA[1], A, PA, aSu, aSv, aSuu, aSuv, aSvv) < 0) {
            r->degenerate = 1;
            continue;
        }
        double T[3];
        ag_v_copy(alongU ? aSv : aSu, T, 3);
        const double e = ag_v_dot(T, T, 3);
        if (!(e > 0.0)) {
            r->degenerate = 1;
            continue;
        }
        ag_v_scale(1.0 / std::sqrt(e), T, T, 3);
        double q[3], y[3], g[3];
        ag_v_cross(T, aSuv, q);
        ag_v_copy(q, y, 3);
        if (ag_v_len(q, 3) > 0)
            ag_v_normalize(q, 3);
        // Gives vec1 the orientation of the frame in ag_srf_pole_frame. There the reversal of t
        // for sides 1 and 2 and of the result for 0 and 2 cancel on side 2, which leaves sides 0
        // and 1 negated.
        if (k == 0 || k == 1)
            ag_v_negate(q, q, 3);
        ag_v_cross(y, T, g);
        // Along u = w + r s, v = s the second derivative at a pole is 2 r Suv + Svv, as the
        // derivatives along the side vanish. Its part along n must equal B's normal curvature
        // times |Sv| squared; g2 is the factor of r in that condition.
        const double g2 = 2.0 * ag_v_dot(g, n, 3);
        double xx[3];
        ag_v_cross(T, alongU ? aSvv : aSuu, y);
        ag_v_cross(y, T, xx);
        const double g3 = ag_v_dot(xx, n, 3);
        // Solves du Su + dv Sv = T through dot products, leaving out the division by EG - F^2,
        // which equals lN squared. For Su = (2, 0, 0), Sv = (0, 1, 0) and T = (1, 0, 0) this gives
        // du = 2, dv = 0, against the true 0.5 and 0.
        double du = ag_v_dot(T, Su, 3) * G - ag_v_dot(T, Sv, 3) * F;
        double dv = ag_v_dot(T, Sv, 3) * E - ag_v_dot(T, Su, 3) * F;
        double kv[3];
        ag_v_combine(du, nu, dv, nv, kv, 3);
        // Normal curvature of B along the unit vector T; the division makes good the factor left
        // in du and dv.
        const double kk = ag_v_dot(kv, T, 3) / (lN * lN);
        // With kk = 0.5, e = 4, g3 = 1 and g2 = 2 the rate is (2 - 1) / 2 = 0.5. When g2 is zero
        // the condition does not fix a rate, and 0 stands in.
        const double rate = g2 != 0.0 ? (kk * e - g3) / g2 : 0.0;
        // Done only after the rate is found: T enters kk twice, so its sign does not matter there,
        // but dirB must follow the inward T.
        if (k == 1 || k == 2) {
            ag_v_negate(T, T, 3);
            du = -du;
            dv = -dv;
        }
        ag_v_copy(T, r->T, 3);
        r->uvB[0] = a;
        r->uvB[1] = b;
        // One unit step into A moves the parameter along the side by the rate. On sides 1 and 2
        // inward means a falling parameter, so both components change sign and the slope stays.
        switch (k) {
        case 0:
            poleBranchesUnit2(rate, 1, r->dirA);
            break;
        case 1:
            poleBranchesUnit2(-1, -rate, r->dirA);
            break;
        case 2:
            poleBranchesUnit2(-rate, -1, r->dirA);
            break;
        default:
            poleBranchesUnit2(1, rate, r->dirA);
            break;
        }
        poleBranchesUnit2(du, dv, r->dirB);
        ag_v_copy(q, r->vec1, 3);
        ag_v_copy(n, r->vec2, 3);
        int sd = 0;
        if (z->sign0 == -1 && z->sign1 == 1)
            sd = -1;
        else if (z->sign0 == 1 && z->sign1 == -1)
            sd = 1;
        // On sides 2 and 3 the sign is reversed, so a given change of sign in f counts the other
        // way round from sides 0 and 1.
        r->side = (k == 2 || k == 3) ? -sd : sd;
        const int poleCode = (k == 0 || k == 3) ? -2 : 2;
        r->c[0] = z->ztype;
        r->c[1] = 99;
        r->c[2] = poleBranchesSign(z->sign1);
        r->c[3] = poleBranchesSign(z->sign0);
        r->c[4] = r->c[5] = 99;
        r->c[6] = alongU ? wcode : poleCode;
        r->c[7] = alongU ? poleCode : wcode;
        r->c[8] = codeBu;
        r->c[9] = codeBv;
    }
    ag_zero_list_free(&zeros);
    A->node = savedA;
    B->node = savedB;
    return first;
}

namespace {

// Box of the control points of a direction curve (cartesian).
bool poleBranchesCpBox(AG_SPLINE* C, double* lo, double* hi) {
    bool any = false;
    for (AG_CNODE* nd = C->node0; nd != nullptr; nd = nd->next) {
        if (nd->Pw == nullptr)
            break;
        double P[3];
        ag_spline_cp_point(C, nd, P);
        // ag_spline_cp_point is used instead of the stored point, which may still carry its
        // weight.
        for (int c = 0; c < 3; ++c) {
            lo[c] = any ? std::fmin(lo[c], P[c]) : P[c];
            hi[c] = any ? std::fmax(hi[c], P[c]) : P[c];
        }
        any = true;
        if (nd == C->noden)
            break;
    }
    return any;
}

// One way to take a point of a pole side: the parameter along the side,
// its position code and whether the patch before it is used.
struct PoleBranchesChoice {
    // At an inner knot w is the knot value itself, not the nearby parameter that was passed in.
    double w;
    int code;
    bool below;
};

// The ways to take w along a pole side whose knot vector (the layout of
// poleBranchesKnots) has degree m and n spans: one at an end or inside a
// span, two at an inner knot (the patch before it, then the one after).
int poleBranchesChoices(const std::vector<double>& knots, int m, int n, double w,
                        PoleBranchesChoice* out) {
    const double lo = knots[static_cast<size_t>(m - 1)];
    const double hi = knots[static_cast<size_t>(n + m - 1)];
    // Intersection parameters carry rounding, so a w this close to a knot or end is moved onto it.
    // The allowance is relative for domains longer than 1 and absolute for shorter ones.
    const double tol = AG_TOL_T * std::fmax(1.0, hi - lo);
    if (w <= lo + tol) {
        out[0] = {lo, -2, false};
        return 1;
    }
    if (w >= hi - tol) {
        out[0] = {hi, 2, true};
        return 1;
    }
    for (int i = m; i < n + m - 1; ++i) {
        const double k = knots[static_cast<size_t>(i)];
        if (std::fabs(w - k) <= tol) {
            // For knots 0 0 0 1 2 2 2 with m = 3 and n = 2, w = 1 yields code 1 as the upper end
            // of the patch before and code -1 as the lower end of the patch after.
            out[0] = {k, 1, true};
            out[1] = {k, -1, false};
            return 2;
        }
    }
    out[0] = {w, 0, false};
    return 1;
}

// The parameters, evaluation quadrant and position codes of the point of
// side k at choice ch; false when the surface cannot be evaluated there.
bool poleBranchesSideEval(AG_SURFACE* S, int k, const PoleBranchesChoice& ch, double* uv,
                          int* codes, double* d) {
    const bool alongU = k == 0 || k == 2;
    const double pole = k == 0   ? *S->node0->v
                        : k == 2 ? *S->noden->v
                        : k == 3 ? *S->node0->u
                                 : *S->noden->u;
    const int poleCode = (k == 0 || k == 3) ? -2 : 2;
    uv[0] = alongU ? ch.w : pole;
    uv[1] = alongU ? pole : ch.w;
    codes[0] = alongU ? ch.code : poleCode;
    codes[1] = alongU ? poleCode : ch.code;
    // Side 1 is the last u and side 2 the last v, so the surface is there only below the pole knot
    // and must be evaluated from that patch. Quadrant 1 is above in both, 2 below in u, 3 below in
    // both, 4 below in v.
    const bool belowU = alongU ? ch.below : k == 1;
    const bool belowV = alongU ? k == 2 : ch.below;
    const int quadrant = !belowU ? (!belowV ? 1 : 4) : (!belowV ? 2 : 3);
    // d takes 18 numbers: the point, Su, Sv, Suu, Suv and Svv, three each. The caller picks its
    // derivatives by these offsets.
    double* out[6] = {d, d + 3, d + 6, d + 9, d + 12, d + 15};
    return ag_srf_eval(uv[0], uv[1], S, quadrant, 2, out) >= 0;
}

// The rates c (of A) and b (of B) with c rA - b rB = d in the
// least-squares sense, with the fall-backs for vanishing rate vectors.
void poleBranchesRates(const double* rA, const double* rB, const double* sA, const double* sB,
                       double* c, double* b) {
    double d[3];
    ag_v_sub(sB, sA, d, 3);
    // Normal equations of the fit. With rA = (2, 0, 0), rB = (0, 1, 0) and sB - sA = (4, 3, 0):
    // det = 4, p = 8, q = 3, so c = 8 / 4 = 2 and b = -12 / 4 = -3, and 2 rA + 3 rB gives the
    // difference back.
    const double a11 = ag_v_dot(rA, rA, 3), a22 = ag_v_dot(rB, rB, 3), m = ag_v_dot(rA, rB, 3);
    const double det = a11 * a22 - m * m;
    const double p = ag_v_dot(rA, d, 3), q = ag_v_dot(rB, d, 3);
    *c = *b = 0.0;
    auto largest = [](const double* v) {
        int j = 0;
        for (int i = 1; i < 3; ++i)
            if (std::fabs(v[i]) > std::fabs(v[j]))
                j = i;
        return j;
    };
    if (a11 != 0.0 && a22 != 0.0) {
        // Parallel rate vectors leave a determinant of rounding noise.
        if (std::fabs(det) > AG_EPS10 * a11 * a22) {
            *c = (a22 * p - m * q) / det;
            *b = (m * p - a11 * q) / det;
        } else if (m != 0.0) {
            *c = p / (2 * a11);
            *b = q / (2 * m);
        }
    } else if (a11 != 0.0) {
        // With the other rate vector zero there is one unknown left; the largest component is used
        // so that the divisor is nonzero.
        const int j = largest(rA);
        *c = d[j] / rA[j];
    } else if (a22 != 0.0) {
        const int j = largest(rB);
        *b = -d[j] / rB[j];
    }
}

// Unit step in (u, v) into the surface from side k when the parameter along the side moves by r
// per unit of the inward one. For r = 0.75, side 0 gives (0.6, 0.8) and side 2 gives (-0.6, -0.8).
void poleBranchesSideDir(int k, double r, double* out) {
    switch (k) {
    case 0:
        poleBranchesUnit2(r, 1, out);
        break;
    case 1:
        poleBranchesUnit2(-1, -r, out);
        break;
    case 2:
        poleBranchesUnit2(-r, -1, out);
        break;
    default:
        poleBranchesUnit2(1, r, out);
        break;
    }
}

// A plane curve of the central projection of D by coordinate i, in plain
// (non-homogeneous) rational form, as a curve owning it.
AG_CURVE* poleBranchesProjected(AG_SPLINE* D, int i) {
    AG_SPLINE* p = ag_dir_curve_project(D, i);
    if (p == nullptr)
        return nullptr;
    ag_spline_to_nonhomogeneous(p);
    AG_CURVE* c = ag_curve_from_spline(p);
    // The curve owns the spline once it exists; until then the spline has to be released here.
    if (c == nullptr)
        ag_spline_destroy(&p);
    return c;
}

// Wraps a copy, because the curve owns its spline while the caller still uses and later destroys
// D.
AG_CURVE* poleBranchesCurveOf(AG_SPLINE* D) {
    AG_SPLINE* p = ag_spline_dup(D);
    if (p == nullptr)
        return nullptr;
    AG_CURVE* c = ag_curve_from_spline(p);
    if (c == nullptr)
        ag_spline_destroy(&p);
    return c;
}

// Value of C at t scaled to unit length; false when it is too short to give a direction.
bool poleBranchesUnitAt(AG_SPLINE* C, double t, double* out) {
    if (ag_spline_point_at(t, C, out) < 0)
        return false;
    const double l2 = ag_v_dot(out, out, 3);
    if (!(l2 > AG_TOL_PT2))
        return false;
    ag_v_scale(1.0 / std::sqrt(l2), out, out, 3);
    return true;
}

} // namespace

// Three unit directions of C that fix the plane of its circle on the unit sphere: start, middle
// and end. If these are not a usable triple, as when a closed curve ends where it began, the end
// is replaced by the quarter point. A domain 0 to 4 is sampled at 0, 2, 4 and then at 0, 2, 1.
// Returns 0 on success.
int ag_dir_curve_samples(AG_SPLINE* C, double* r, double* p, double* q) {
    if (C == nullptr || C->dim != 3 || C->node0 == nullptr || C->noden == nullptr)
        return 1;
    const double t0 = *C->node0->t, t1 = *C->noden->t, tm = 0.5 * (t0 + t1);
    if (!poleBranchesUnitAt(C, t0, r) || !poleBranchesUnitAt(C, tm, p) ||
        !poleBranchesUnitAt(C, t1, q))
        return 1;
    if (ag_three_points_classify(r, p, q, AG_SIN_ANG, AG_TOL_PT, 3) == 0)
        return 0;
    if (!poleBranchesUnitAt(C, 0.5 * (t0 + tm), q))
        return 1;
    return ag_three_points_classify(r, p, q, AG_SIN_ANG, AG_TOL_PT, 3) == 0 ? 0 : 1;
}

// Common directions of two direction curves whose unit vectors each run along a circle. A's circle
// is cut with the plane of B's, and a polyline through the origin along the one or two cut points
// is then met with DA to get its parameters. The three outputs are the caller's to free, also
// after a failure. A return of 0 with *xcc null means there is no common direction.
int ag_dir_curves_on_circles(AG_SPLINE* DA, AG_SPLINE* DB, AG_CURVE** crvA, AG_CURVE** crvL,
                             AG_XCC_HEADER** xcc) {
    if (crvA == nullptr || crvL == nullptr || xcc == nullptr)
        return 1;
    *crvA = *crvL = nullptr;
    *xcc = nullptr;
    double a[9], b[9], C[3], N[3], NB[3], r = 0.0;
    if (ag_dir_curve_samples(DA, a, a + 3, a + 6) != 0 ||
        ag_circle_3pts(a, a + 3, a + 6, 3, C, &r, N) != 0 || !(r > 0.0) ||
        ag_dir_curve_samples(DB, b, b + 3, b + 6) != 0 ||
        ag_plane_normal3(b, b + 3, b + 6, NB) != 0)
        return 1;
    ag_v_normalize(N, 3);
    ag_v_normalize(NB, 3);
    double X1[3], X2[3];
    const int hits = ag_circle_plane_points(C, N, r, b, NB, AG_SQRT_EPS, AG_TOL_PT, X1, X2);
    if (hits == 0)
        return 0;
    // The polyline must reach both direction curves along the common
    // directions: its arms are as long as the larger of the two boxes.
    double lo[3], hi[3], L = 0.0;
    for (AG_SPLINE* D : {DA, DB})
        if (poleBranchesCpBox(D, lo, hi))
            L = std::fmax(L, std::sqrt(ag_v_dot(lo, lo, 3) + ag_v_dot(hi, hi, 3)));
    // Parameters 0 to 1 run along the first direction to the origin, 1 to 2 along the second away
    // from it. With one hit only the first arm is used. For a box from (-1, 0, 0) to (2, 2, 1) the
    // arms are sqrt(1 + 9), about 3.16 long, which no control point of it exceeds.
    double pts[9] = {L * X1[0], L * X1[1], L * X1[2], 0, 0, 0, L * X2[0], L * X2[1], L * X2[2]};
    const double knots[3] = {0, 1, 2};
    int st = 0;
    AG_SPLINE* line = ag_spline_from_data(1, hits == 2 ? 2 : 1, knots, 3, pts, 3, 0, &st);
    if (line == nullptr)
        return 1;
    *crvL = ag_curve_from_spline(line);
    *crvA = poleBranchesCurveOf(DA);
    if (*crvL == nullptr || *crvA == nullptr) {
        if (*crvL == nullptr)
            ag_spline_destroy(&line);
        ag_curve_free(crvL);
        ag_curve_free(crvA);
        return 1;
    }
    *xcc = ag_xcc_new(*crvA, *crvL, AG_TOL_PT, nullptr);
    if (*xcc == nullptr)
        return 1;
    int xst = 0;
    ag_xcc_compute(*xcc, &xst);
    return xst;
}

// Branches where pole side kA of A meets pole side kB of B. Status 1 or 2 names the surface whose
// side is not a pole and 3 a failed computation; it is not written on success, so the caller
// should preset it.
AG_POLE_BRANCH* ag_srf_pole_pole_branches(AG_SURFACE* A, int kA, AG_SURFACE* B, int kB,
                                          int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (A == nullptr || kA < 0 || kA > 3 || ag_srf_side_is_pole(A, kA) == 0) {
        *st = 1;
        return nullptr;
    }
    if (B == nullptr || kB < 0 || kB > 3 || ag_srf_side_is_pole(B, kB) == 0) {
        *st = 2;
        return nullptr;
    }
    AG_SNODE* savedA = A->node;
    AG_SNODE* savedB = B->node;
    AG_SPLINE* DA = ag_srf_pole_dir_curve(A, kA);
    AG_SPLINE* DB = ag_srf_pole_dir_curve(B, kB);
    AG_CURVE* cA = nullptr;
    AG_CURVE* cB = nullptr;
    AG_CURVE* cL = nullptr;
    AG_XCC_HEADER* xcc = nullptr;
    AG_XCC_HEADER* xccB = nullptr;
    auto cleanup = [&]() {
        // The intersection headers refer to the curves, so they are released before them.
        ag_xcc_free(&xcc);
        ag_xcc_free(&xccB);
        ag_curve_free(&cA);
        ag_curve_free(&cB);
        ag_curve_free(&cL);
        ag_spline_destroy(&DA);
        ag_spline_destroy(&DB);
        A->node = savedA;
        B->node = savedB;
    };
    double loA[3], hiA[3], loB[3], hiB[3];
    if (DA == nullptr || DB == nullptr || !poleBranchesCpBox(DA, loA, hiA) ||
        !poleBranchesCpBox(DB, loB, hiB)) {
        cleanup();
        *st = 3;
        return nullptr;
    }
    int fail = 0;
    bool circle = true;
    for (int i = 0; i < 3; ++i) {
        // When one curve's box is strictly positive in a coordinate and the other's strictly
        // negative, no direction can be shared, and the empty result is not a failure.
        if ((loA[i] > 0 && hiB[i] < 0) || (hiA[i] < 0 && loB[i] > 0)) {
            cleanup();
            return nullptr;
        }
        // A coordinate that vanishes throughout one curve is no weight to
        // project by.
        const bool zero = (loA[i] == 0 && hiA[i] == 0) || (loB[i] == 0 && hiB[i] == 0);
        // Both curves must keep to the same side of zero in coordinate i. Then meeting in the
        // projection means the same ray; with mixed signs, opposite directions would fall together
        // as well.
        if (zero || !((loA[i] >= 0 && loB[i] >= 0) || (hiA[i] <= 0 && hiB[i] <= 0)))
            continue;
        circle = false;
        cA = poleBranchesProjected(DA, i);
        cB = poleBranchesProjected(DB, i);
        if (cA == nullptr || cB == nullptr) {
            fail = 1;
            break;
        }
        xcc = ag_xcc_new(cA, cB, AG_TOL_PT, nullptr);
        if (xcc == nullptr) {
            fail = 1;
            break;
        }
        ag_xcc_compute(xcc, &fail);
        break;
    }
    if (circle && fail == 0) {
        fail = ag_dir_curves_on_circles(DA, DB, &cA, &cL, &xcc);
        // The polyline's parameters say which common direction a point
        // lies on; DB met with the same polyline gives B's parameters.
        if (fail == 0 && xcc != nullptr) {
            cB = poleBranchesCurveOf(DB);
            xccB = cB != nullptr ? ag_xcc_new(cB, cL, AG_TOL_PT, nullptr) : nullptr;
            if (xccB == nullptr)
                fail = 1;
            else
                ag_xcc_compute(xccB, &fail);
        }
    }
    if (fail != 0) {
        cleanup();
        *st = 3;
        return nullptr;
    }
    // (wA, wB) pairs of the common directions.
    std::vector<std::pair<double, double>> params;
    if (xcc != nullptr && xcc->ccxd0 != nullptr) {
        int guard = 0;
        AG_CCXD* x = xcc->ccxd0;
        do {
            if (xccB == nullptr) {
                // Projection keeps the knots, so the two parameters of the intersection are
                // already wA and wB.
                params.emplace_back(x->s, x->t);
            } else if (xccB->ccxd0 != nullptr) {
                // Same arm of the polyline: the same common direction.
                AG_CCXD* y = xccB->ccxd0;
                int g2 = 0;
                do {
                    // Parameters below 1 lie on the first arm and the others on the second. So
                    // hits of A and B are paired by direction, not by their order in the two
                    // lists.
                    if ((x->t < 1.0) == (y->t < 1.0)) {
                        params.emplace_back(x->s, y->s);
                        break;
                    }
                    y = y->next;
                } while (y != xccB->ccxd0 && ++g2 < 1000);
            }
            x = x->next;
        } while (x != nullptr && x != xcc->ccxd0 && ++guard < 1000);
    }
    const std::vector<double> knotsA = poleBranchesKnots(DA), knotsB = poleBranchesKnots(DB);
    const int mA = DA->m, nA = DA->n, mB = DB->m, nB = DB->n;
    AG_POLE_BRANCH* first = nullptr;
    AG_POLE_BRANCH* last = nullptr;
    for (const auto& [wA, wB] : params) {
        PoleBranchesChoice ca[2], cb[2];
        const int na = poleBranchesChoices(knotsA, mA, nA, wA, ca);
        const int nb = poleBranchesChoices(knotsB, mB, nB, wB, cb);
        // (A before, B before), (A after, B after), (A after, B before),
        // (A before, B after); with one way on a side, that one throughout.
        std::vector<std::pair<int, int>> order;
        // Second derivatives may jump at a knot, so each pairing of patches gets its own record:
        // one common direction at an inner knot of both sides can give four.
        if (na == 2 && nb == 2)
            order = {{0, 0}, {1, 1}, {1, 0}, {0, 1}};
        else if (na == 2)
            order = {{0, 0}, {1, 0}};
        else if (nb == 2)
            order = {{0, 0}, {0, 1}};
        else
            order = {{0, 0}};
        for (const auto& [ia, ib] : order) {
            double uvA[2], uvB[2], dA[18], dB[18];
            int codesA[2], codesB[2];
            if (!poleBranchesSideEval(A, kA, ca[ia], uvA, codesA, dA) ||
                !poleBranchesSideEval(B, kB, cb[ib], uvB, codesB, dB))
                continue;
            double TA[3], sA[3], bA[3], rA[3], TB[3], sB[3], bB[3], rB[3];
            ag_srf_pole_frame(dA + 3, dA + 6, dA + 9, dA + 12, dA + 15, kA, TA, sA, bA, rA);
            ag_srf_pole_frame(dB + 3, dB + 6, dB + 9, dB + 12, dB + 15, kB, TB, sB, bB, rB);
            // Without a cross derivative on A there is no direction to record, so this pairing is
            // passed over.
            if (!(ag_v_len(TA, 3) > 0.0))
                continue;
            double c = 0.0, b = 0.0;
            poleBranchesRates(rA, rB, sA, sB, &c, &b);
            AG_POLE_BRANCH* r = ag_pole_branch_new(last, nullptr);
            if (r == nullptr)
                break;
            if (first == nullptr)
                first = r;
            last = r;
            r->kind = 2;
            ag_v_copy(TA, r->T, 3);
            ag_v_normalize(r->T, 3);
            ag_v_copy(uvA, r->uvA, 2);
            ag_v_copy(uvB, r->uvB, 2);
            poleBranchesSideDir(kA, c, r->dirA);
            poleBranchesSideDir(kB, b, r->dirB);
            ag_v_copy(bA, r->vec1, 3);
            ag_v_copy(bB, r->vec2, 3);
            double x[3];
            ag_v_cross(bB, bA, x);
            // Sign of the turn from B's cone normal to A's about the common direction; 0 when the
            // normals are parallel, that is, when the cones touch along T.
            r->side = poleBranchesSign(ag_v_dot(x, TA, 3));
            r->c[0] = r->c[1] = 99;
            // Tells to which side of B's cone A's directions move as the parameter along A's side
            // grows; the entry before it is the same for a falling parameter. The next pair does
            // this with A and B exchanged.
            r->c[3] = poleBranchesSign(ag_v_dot(dA + 12, bB, 3));
            r->c[2] = -r->c[3];
            r->c[5] = poleBranchesSign(ag_v_dot(dB + 12, bA, 3));
            r->c[4] = -r->c[5];
            r->c[6] = codesA[0];
            r->c[7] = codesA[1];
            r->c[8] = codesB[0];
            r->c[9] = codesB[1];
        }
    }
    // Safe to run here because the records hold copies of the numbers and nothing that points into
    // the splines or curves.
    cleanup();
    return first;
}
