/*
 * Builds surfaces from control points the code computes itself. The planar and bilinear builders
 * reduce their input to four corners and share one helper that makes a degree-1 patch, sets its
 * domain and resets its box. The curve builders take a grid from two or more splines and fill it
 * by a pairwise callback, by the kernel's loft, or by skinning. Skinning runs in a fixed order:
 * one cubic through each column of control points, a refit of those cubics onto common knots, a
 * measure of how far the sections may be missed, then the copy into the surface. Failures are
 * answered with null, after freeing what was made so far.
 */
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"

#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agSplineCompatSet.h"
#include "Components/Geometry/IntersectionCurves/agTangentEstimates.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agC2Cubic.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Collects the n + m control-point nodes by walking next from node0. A chain that ends early gives
// a shorter vector, so a caller that relies on the full count must compare the size, as the
// skinning does.
std::vector<AG_CNODE*> srfConstructCps(const AG_SPLINE* bs) {
    std::vector<AG_CNODE*> out;
    if (bs->n + bs->m > 0)
        out.reserve(static_cast<size_t>(bs->n + bs->m));
    AG_CNODE* nd = bs->node0;
    for (int i = 0; i < bs->n + bs->m && nd != nullptr; ++i, nd = nd->next)
        out.push_back(nd);
    return out;
}

// A null pointer counts as not finite, so one test covers missing and unusable points. The default
// covers a 3-D point; the parameter rectangle passes 4.
bool srfConstructFinite(const double* P, int n = 3) {
    if (P == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

// The four control points of a one-patch degree-1 surface: (u0, v0),
// (u1, v0), (u1, v1), (u0, v1).
void srfConstructCorners(AG_SURFACE* srf, const double* P00, const double* P10, const double* P11,
                         const double* P01) {
    // The nodes are reached by links from node0: unext steps in u, vnext in v, and the far corner
    // needs one of each.
    AG_SNODE* a = srf->node0;
    ag_v_copy(P00, a->Pw, 3);
    ag_v_copy(P10, a->unext->Pw, 3);
    ag_v_copy(P11, a->unext->vnext->Pw, 3);
    ag_v_copy(P01, a->vnext->Pw, 3);
}

// A one-patch degree-1 surface on [0, du] x [0, dv] through the corners.
AG_SURFACE* srfConstructPatch(const double* P00, const double* P10, const double* P11,
                              const double* P01, double u0, double u1, double v0, double v1,
                              int stype) {
    AG_SURFACE* srf = ag_srf_new_bezier(1, 1, 0, 0, 3);
    if (srf == nullptr)
        return nullptr;
    srf->stype = stype;
    srfConstructCorners(srf, P00, P10, P11, P01);
    // The patch starts on [0, 1] in both directions, so a range that is already 0 to 1 needs no
    // call. A reparametrization that returns 0 frees the surface, which keeps the promise that
    // nothing is left behind on a null.
    if ((u0 != 0 || u1 != 1) && ag_srf_reparam_u(srf, u0, u1) == 0) {
        ag_srf_free(&srf);
        return nullptr;
    }
    if ((v0 != 0 || v1 != 1) && ag_srf_reparam_v(srf, v0, v1) == 0) {
        ag_srf_free(&srf);
        return nullptr;
    }
    ag_box_reset(srf);
    return srf;
}

// Unit normal of the corner at B between the legs to A and C, or false.
bool srfConstructCornerNormal(const double* A, const double* B, const double* C, double* N) {
    // The cross product is (C - B) x (A - B). With B at the origin, C = (1, 0, 0) and A = (0, 1,
    // 0) it gives +z, so a ring running counterclockwise seen from +z has its normals along +z. N
    // is written even when the result is false, so use it only on true.
    double x[3], y[3];
    ag_v_sub(C, B, x, 3);
    ag_v_sub(A, B, y, 3);
    ag_v_cross(x, y, N);
    return ag_v_normalize(N, 3) != 0 && ag_v_len(x, 3) > AG_TOL_PT && ag_v_len(y, 3) > AG_TOL_PT;
}

} // namespace

AG_SURFACE* ag_srf_from_crv_pair(AG_SPLINE* A, AG_SPLINE* B, AG_CRV_PAIR_CB cb, void* data) {
    if (A == nullptr || B == nullptr || cb == nullptr)
        return nullptr;
    AG_SURFACE* srf = ag_srf_new_from_splines(3, A, B);
    if (srf == nullptr)
        return nullptr;
    // u takes its rational flag from A and v from B, whichever weights are then written to the
    // grid.
    srf->ratu = A->rat != 0 ? 1 : 0;
    srf->ratv = B->rat != 0 ? 1 : 0;
    const std::vector<AG_CNODE*> as = srfConstructCps(A), bs = srfConstructCps(B);
    AG_SNODE* row = srf->node0;
    // The outer loop climbs the rows in v along B's control points, the inner one walks u along
    // A's. The callback gets the two Pw arrays and its return value is not looked at.
    for (size_t j = 0; j < bs.size() && row != nullptr; ++j, row = row->vnext) {
        AG_SNODE* nd = row;
        for (size_t i = 0; i < as.size() && nd != nullptr; ++i, nd = nd->unext) {
            cb(data, as[i]->Pw, bs[j]->Pw, nd->Pw);
            // The callback fills three coordinates only, so the weight is written here. It sits
            // just after a spline's coordinates, at index dim. Weights 2 in A and 0.5 in B give 1
            // in the grid; with neither curve rational the fourth slot is left alone.
            if (A->rat != 0 && B->rat != 0)
                nd->Pw[3] = as[i]->Pw[A->dim] * bs[j]->Pw[B->dim];
            else if (A->rat != 0)
                nd->Pw[3] = as[i]->Pw[A->dim];
            else if (B->rat != 0)
                nd->Pw[3] = bs[j]->Pw[B->dim];
        }
    }
    // These run after the grid is complete, since poles, forms and box all depend on the final
    // control points.
    ag_srf_set_poles(srf);
    ag_srf_set_forms(srf);
    ag_box_reset(srf);
    return srf;
}

int ag_srf_translational_cb(void* data, const double* P, const double* Q, double* out) {
    const auto* O = static_cast<const double*>(data);
    // For example P = (1, 0, 0), Q = (5, 2, 0) and origin (5, 0, 0) give (1, 2, 0).
    for (int i = 0; i < 3; ++i)
        out[i] = P[i] + Q[i] - O[i];
    return 0;
}

AG_SURFACE* ag_srf_translational(AG_CURVE* A, AG_CURVE* B) {
    // Homogeneous splines are refused because the callback adds and subtracts plain coordinates,
    // which would be wrong for coordinates already multiplied by their weights.
    if (A == nullptr || B == nullptr || A->nbs != 1 || B->nbs != 1 || A->bs0 == nullptr ||
        B->bs0 == nullptr || A->bs0->dim != 3 || B->bs0->dim != 3 ||
        A->bs0->rat == AG_RAT_HOMOGENEOUS || B->bs0->rat == AG_RAT_HOMOGENEOUS)
        return nullptr;
    double O[3];
    // Subtracting B's first control point makes the row j = 0 equal to A itself: A_i + B_0 - B_0.
    // O is a local array, which is enough because the callback is only used during the call below.
    ag_v_copy(B->bs0->node0->Pw, O, 3);
    return ag_srf_from_crv_pair(A->bs0, B->bs0, ag_srf_translational_cb, O);
}

AG_SURFACE* ag_srf_translational_or_null(AG_CURVE* A, AG_CURVE* B) {
    return A == nullptr || B == nullptr ? nullptr : ag_srf_translational(A, B);
}

AG_SURFACE* ag_srf_ruled_from_curves(int a, AG_SPLINE* first) {
    if (a < 2 || first == nullptr)
        return nullptr;
    AG_SPLINE* s = first;
    // Degree, span count and rational flag must match the first curve, and a list shorter than a
    // is refused. Knots are not compared here; equal knots are up to the caller.
    for (int i = 0; i < a; ++i, s = s->next)
        if (s == nullptr || s->m != first->m || s->n != first->n || s->rat != first->rat)
            return nullptr;
    AG_SURFACE* srf = ag_srf_loft_sections(a, first);
    if (srf == nullptr || first->rat == 0)
        return srf;
    // Weights that change from one curve to the next make v rational too.
    s = first;
    // Compares the weights of neighbouring curves, control point by control point, and stops at
    // the first difference. Weights (1, 2, 1) followed by (1, 2, 1) leave v non-rational; (1, 2,
    // 1) followed by (1, 3, 1) do not. The loop above has already shown that s->next exists for
    // each i below a.
    for (int i = 1; i < a && srf->ratv == 0; ++i, s = s->next) {
        AG_CNODE* p = s->node0;
        AG_CNODE* q = s->next->node0;
        for (; p != nullptr && q != nullptr && p->Pw != nullptr && q->Pw != nullptr;
             p = p->next, q = q->next)
            if (q->Pw[s->dim] != p->Pw[s->dim]) {
                // Copies u's flag rather than writing 1, so both directions carry the same kind of
                // rational form.
                srf->ratv = srf->ratu;
                break;
            }
    }
    return srf;
}

AG_SURFACE* ag_srf_plane_3pt(const double* P, const double* Q, const double* R) {
    if (!srfConstructFinite(P) || !srfConstructFinite(Q) || !srfConstructFinite(R))
        return nullptr;
    const double a = ag_v_dist(P, Q, 3), b = ag_v_dist(P, R, 3);
    // Written as a negated comparison so that a NaN length is refused along with a short one.
    if (!(a > AG_TOL_PT) || !(b > AG_TOL_PT))
        return nullptr;
    // Three points on one line span no plane: R within the point tolerance
    // of the line through P and Q.
    double x[3], y[3], N[3];
    ag_v_sub(Q, P, x, 3);
    ag_v_sub(R, P, y, 3);
    ag_v_cross(x, y, N);
    // The length of N is a times the distance of R from the line PQ, hence the factor a on the
    // tolerance. P = (0, 0, 0), Q = (4, 0, 0), R = (1, 3, 0) give N = (0, 0, 12), and 12 / 4 = 3
    // is that distance.
    if (!(ag_v_len(N, 3) > AG_TOL_PT * a))
        return nullptr;
    double S[3];
    for (int i = 0; i < 3; ++i)
        S[i] = Q[i] + R[i] - P[i];
    // The corners go in ring order, so the computed fourth corner S comes before R. In the example
    // above S = (5, 3, 0). Domains [0, a] and [0, b] make the parameters arc lengths.
    return srfConstructPatch(P, Q, S, R, 0, a, 0, b, 1);
}

AG_SURFACE* ag_srf_bilinear_4pt(const double* P, const double* Q, const double* R, const double* S,
                                double du, double dv) {
    if (!srfConstructFinite(P) || !srfConstructFinite(Q) || !srfConstructFinite(R) ||
        !srfConstructFinite(S) || !std::isfinite(du) || !std::isfinite(dv) || !(du > 0) ||
        !(dv > 0))
        return nullptr;
    // In one plane: S within the point tolerance of the plane of P, Q, R,
    // or P, Q, R collinear.
    double x[3], y[3], N[3], w[3];
    ag_v_sub(Q, P, x, 3);
    ag_v_sub(R, P, y, 3);
    ag_v_cross(x, y, N);
    // Starts true so that collinear or coinciding P, Q, R, which define no plane for S to leave,
    // count as planar and go on to the corner test.
    bool planar = true;
    if (ag_v_normalize(N, 3) != 0 && ag_v_len(x, 3) > AG_TOL_PT && ag_v_len(y, 3) > AG_TOL_PT) {
        ag_v_sub(S, P, w, 3);
        planar = std::fabs(ag_v_dot(w, N, 3)) <= AG_TOL_PT;
    }
    int stype = 0;
    if (planar) {
        // Convex: the normals at the corners (those with two legs) agree.
        const double* c[4] = {P, Q, R, S};
        double first[3];
        bool have = false;
        // The ring index wraps: corner 0 takes corner 3 before it and corner 1 after it. A corner
        // with a short leg or with legs in one line has no normal and is skipped, so a quad
        // collapsed to a triangle can still pass.
        for (int k = 0; k < 4; ++k) {
            double Nk[3];
            if (!srfConstructCornerNormal(c[(k + 3) % 4], c[k], c[(k + 1) % 4], Nk))
                continue;
            if (!have) {
                ag_v_copy(Nk, first, 3);
                // A reflex corner turns the other way and its normal flips. For (0, 0), (2, 0),
                // (0.5, 0.5), (0, 2) in the xy plane the first corner gives +z and the third -z;
                // the dot product is -1 and the answer is null.
                have = true;
            } else if (ag_v_dot(first, Nk, 3) < ag_tol_angle_cos) {
                return nullptr;
            }
        }
        stype = 21;
    }
    return srfConstructPatch(P, Q, R, S, 0, du, 0, dv, stype);
}

AG_SURFACE* ag_srf_quad_4pt(const double* P, const double* Q, const double* R, const double* S) {
    if (P == nullptr || Q == nullptr || R == nullptr || S == nullptr)
        return nullptr;
    // Taking the longer of opposite sides keeps the range positive when one side has collapsed:
    // with P = S, dv is the length of QR. If both sides of a pair have no length the range is 0
    // and the bilinear builder returns null.
    const double du = std::max(ag_v_dist(P, Q, 3), ag_v_dist(S, R, 3));
    const double dv = std::max(ag_v_dist(Q, R, 3), ag_v_dist(P, S, 3));
    AG_SURFACE* srf = ag_srf_bilinear_4pt(P, Q, R, S, du, dv);
    if (srf != nullptr)
        ag_srf_set_poles(srf);
    return srf;
}

AG_SURFACE* ag_srf_plane_rect(const double* O, const double* A, const double* B,
                              const double* rect) {
    if (!srfConstructFinite(O) || !srfConstructFinite(A) || !srfConstructFinite(B) ||
        !srfConstructFinite(rect, 4))
        return nullptr;
    if (ag_v_len(A, 3) < ag_sqrt_eps || ag_v_len(B, 3) < ag_sqrt_eps || !(rect[2] > rect[0]) ||
        !(rect[3] > rect[1]))
        return nullptr;
    double c[4][3];
    // Corners in ring order: (u0, v0), (u1, v0), (u1, v1), (u0, v1).
    const double uv[4][2] = {
        {rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]}, {rect[0], rect[3]}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            c[k][i] = O[i] + uv[k][0] * A[i] + uv[k][1] * B[i];
    // The rectangle itself becomes the domain, so the surface at (u, v) is the point O + u A + v B
    // with no rescaling.
    return srfConstructPatch(c[0], c[1], c[2], c[3], rect[0], rect[2], rect[1], rect[3], 1);
}

AG_SURFACE* ag_srf_plane_cover_box(const double* P, const double* N, const double* boxMin,
                                   const double* boxMax) {
    if (!srfConstructFinite(P) || !srfConstructFinite(N) || !srfConstructFinite(boxMin) ||
        !srfConstructFinite(boxMax))
        return nullptr;
    double T[3], E1[3], E2[3];
    if (ag_v_len(N, 3) < AG_EPS || ag_v_frame3(N, T, E1, E2) == nullptr)
        return nullptr;
    double M[3], d[3];
    double s = 0;
    for (int i = 0; i < 3; ++i) {
        // M is the box centre, and s gathers the L1 distance between the corners before it is
        // scaled by 1.5.
        M[i] = 0.5 * (boxMin[i] + boxMax[i]);
        s += std::fabs(boxMax[i] - boxMin[i]);
    }
    s *= 1.5;
    ag_v_sub(M, P, d, 3);
    // Signed distance of the box centre from the plane along the unit normal T; taking h T off M
    // gives its projection.
    const double h = ag_v_dot(d, T, 3);
    double C[3], Q[3], R[3];
    for (int i = 0; i < 3; ++i) {
        const double centre = M[i] - h * T[i];
        // C is the low corner of the square, half a side back from the centre in both directions.
        // The square covers the box's projection whatever way E1 and E2 turn: a 2 x 2 x 1 box has
        // L1 distance 5, so half a side is 3.75, while its half diagonal is 1.5. A box shrunk to a
        // point gives s = 0, and the plane builder returns null.
        C[i] = centre - 0.5 * s * E1[i] - 0.5 * s * E2[i];
        Q[i] = C[i] + s * E1[i];
        R[i] = C[i] + s * E2[i];
    }
    return ag_srf_plane_3pt(C, Q, R);
}

AG_SURFACE* ag_srf_bilinear_bezier(const double* P00, const double* P01, const double* P10,
                                   const double* P11) {
    if (!srfConstructFinite(P00) || !srfConstructFinite(P01) || !srfConstructFinite(P10) ||
        !srfConstructFinite(P11))
        return nullptr;
    // The parameters arrive in the order P00, P01, P10, P11, but the helper wants the ring, so P10
    // goes second and P01 last.
    AG_SURFACE* srf = srfConstructPatch(P00, P10, P11, P01, 0, 1, 0, 1, 0);
    if (srf != nullptr) {
        ag_srf_set_poles(srf);
        ag_srf_set_forms(srf);
    }
    return srf;
}

namespace {

// The unit start tangent of data D[0 .. n - 1] read forwards, or zero.
void srfSkinTangent(const std::vector<const double*>& D, int code, double* T) {
    // Needs at least two data. Two give the chord; code 0 or exactly three give the three-point
    // estimate with the chord as fallback; otherwise the four-point estimate is used. T is zeroed
    // first, so an early return means no direction.
    const int n = static_cast<int>(D.size());
    ag_v_zero(T, 3);
    if (n == 2) {
        ag_v_sub(D[1], D[0], T, 3);
        if (ag_v_len(T, 3) <= AG_TOL_PT || ag_v_normalize(T, 3) == 0)
            ag_v_zero(T, 3);
        return;
    }
    if (code != 0 && n >= 4) {
        if (ag_v_dist(D[0], D[1], 3) + ag_v_dist(D[1], D[2], 3) + ag_v_dist(D[2], D[3], 3) <
            AG_TOL_T)
            return;
        int st = 0;
        ag_tangent_4pt(0, D[0], D[1], D[2], D[3], T, 3, &st);
        if (st == 1)
            ag_v_zero(T, 3);
        return;
    }
    int flag = 0;
    ag_tangent_3pt(0, D[0], D[1], D[2], T, 3, &flag);
    if (flag != 0 || ag_v_normalize(T, 3) == 0) {
        ag_v_sub(D[1], D[0], T, 3);
        if (ag_v_len(T, 3) <= AG_TOL_PT || ag_v_normalize(T, 3) == 0)
            ag_v_zero(T, 3);
    }
}

const double* srfSkinListPoint(AG_CP_LIST* list, size_t j) {
    if (list == nullptr)
        return nullptr;
    // Index j counts from 0. A missing list or one with too few points gives null, which
    // ag_skin_end_tangents reads as no prescribed point, so the end code decides.
    AG_CPOINT* p = list->cp1;
    for (size_t k = 0; k < j && p != nullptr; ++k)
        p = p->next;
    return p != nullptr ? p->P : nullptr;
}

// How far the skinned surface may lie from its sections, bounded on the
// control points. Each column j interpolated its data at its own
// parameters params[j] (mapped onto the domain [v0, v1] of the compatible
// cross curves), so a section lies on one iso curve only where the
// columns agree on its parameter. For section i and a candidate v (each
// column's parameter of it), the iso curve at v and the section share the
// u basis and weights, so their distance is at most the largest distance
// between the cross curves' points at v and the section's control points;
// the section's bound is the least over the candidates, the result the
// largest over the sections.
double srfSkinSectionMiss(const std::vector<AG_SPLINE*>& cross,
                          const std::vector<std::vector<const double*>>& cps,
                          const std::vector<std::vector<double>>& params,
                          const std::vector<char>& collapsed, double v0, double v1) {
    const size_t L = cross.size(), a = cps.size();
    double worst = 0;
    // Columns often give a section the same parameter (every column gives
    // the first and the last theirs): a parameter met before for the
    // section would give the same bound again, and is passed over.
    std::vector<double> tried;
    tried.reserve(L);
    for (size_t i = 0; i < a; ++i) {
        double best = HUGE_VAL;
        tried.clear();
        for (size_t jc = 0; jc < L; ++jc) {
            // A collapsed column is one point at every parameter and so proposes no candidate v,
            // but the distance loop below still measures it.
            if (collapsed[jc] != 0)
                continue;
            const std::vector<double>& k = params[jc];
            const double span = k.back() - k.front();
            // Maps the column's own parameter onto the common domain. Knots 0, 2, 6 on the domain
            // [0, 1] put section 1 at 2 / 6 = 1/3.
            const double v = span > 0 ? v0 + (k[i] - k.front()) / span * (v1 - v0) : v0;
            if (std::find(tried.begin(), tried.end(), v) != tried.end())
                continue;
            tried.push_back(v);
            double far = 0;
            // Stops as soon as far reaches best, since this candidate can then no longer lower the
            // section's bound.
            for (size_t j = 0; j < L && far < best; ++j) {
                double X[3];
                // A failed evaluation rules the candidate out. If that happens for each candidate
                // the bound stays at HUGE_VAL, and the caller reports the section as possibly
                // missed.
                if (ag_eval_point(v, cross[j], X) < 0) {
                    far = HUGE_VAL;
                    break;
                }
                far = std::max(far, ag_v_dist(X, cps[i][j], 3));
            }
            best = std::min(best, far);
        }
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace

int ag_skin_cross_solve(AG_SPLINE* c, const double* const* D, int n, bool periodic,
                        const std::function<void(AG_SPLINE*)>& setEnds) {
    const int spans = n - 1;
    int err = 0;
    if (periodic) {
        // The last datum repeats the first and is left out: with n = 5 the chain holds D[0] to
        // D[3]. The records only point at the data and live on this stack frame for the length of
        // the solve.
        std::vector<AG_CPOINT> chain(static_cast<size_t>(spans));
        for (size_t k = 0; k < chain.size(); ++k) {
            chain[k].P = const_cast<double*>(D[k]);
            chain[k].prev = k > 0 ? &chain[k - 1] : nullptr;
            chain[k].next = k + 1 < chain.size() ? &chain[k + 1] : nullptr;
        }
        ag_spline_periodic_solve(c, chain.data(), &err);
    } else {
        // The end legs must be in place before the C2 solve, which takes them as given. With two
        // data there is one span, whose four control points are the two ends and the two legs, so
        // no solve is needed.
        setEnds(c);
        if (spans > 1) {
            // Links the inner data only: with n = 5 there are 4 spans and the chain holds D[1] to
            // D[3].
            std::vector<AG_CNODE> chain(static_cast<size_t>(spans - 1));
            for (size_t k = 0; k < chain.size(); ++k) {
                chain[k].Pw = const_cast<double*>(D[k + 1]);
                chain[k].t = nullptr;
                chain[k].prev = k > 0 ? &chain[k - 1] : nullptr;
                chain[k].next = k + 1 < chain.size() ? &chain[k + 1] : nullptr;
            }
            c->node = c->node0;
            ag_c2_solve_open(c, spans - 1, chain.data(), 1, 1, &err);
        }
    }
    // Puts the current-span pointer back at the start, also when the solver reported an error.
    c->node = c->node0;
    return err;
}

void ag_skin_end_tangents(AG_SPLINE* F, const double* const* D, int n, const double* S0,
                          const double* S1, int startCode, int endCode) {
    if (F == nullptr || D == nullptr || n < 2 || F->node0 == nullptr || F->node0->next == nullptr)
        return;
    const std::vector<const double*> fwd(D, D + n);
    // The reversed data let the same routine serve the far end. Its tangent then points back into
    // the curve, which is why it is added and not subtracted below.
    const std::vector<const double*> back(fwd.rbegin(), fwd.rend());
    double T0[3], T1[3];
    srfSkinTangent(fwd, startCode, T0);
    srfSkinTangent(back, endCode, T1);
    AG_CNODE* c0 = F->node0;
    AG_CNODE* c1 = c0->next;
    AG_CNODE* last = c0;
    // Stops at the last node that has a control point; nodes after it carry no Pw.
    while (last->next != nullptr && last->next->Pw != nullptr)
        last = last->next;
    AG_CNODE* before = last->prev;
    ag_v_copy(D[0], c0->Pw, 3);
    ag_v_copy(D[n - 1], last->Pw, 3);
    // A clamped cubic's end derivative is 3 times the first leg over the first knot step. A chord
    // of 6 gives a leg of 2, and with a knot step of 6 the speed is 3 * 2 / 6 = 1, matching
    // chord-length knots.
    const double l0 = ag_v_dist(D[0], D[1], 3) / 3;
    const double l1 = ag_v_dist(D[n - 1], D[n - 2], 3) / 3;
    for (int g = 0; g < 3; ++g) {
        // A prescribed point wins over the code. Code 3 puts the second control point on the
        // first, which makes the end derivative zero.
        c1->Pw[g] = S0 != nullptr ? S0[g] : startCode == 3 ? D[0][g] : D[0][g] + l0 * T0[g];
        before->Pw[g] = S1 != nullptr  ? S1[g]
                        : endCode == 3 ? D[n - 1][g]
                                       : D[n - 1][g] + l1 * T1[g];
    }
}

AG_SURFACE* ag_srf_skin_curves(int a, AG_SPLINE* first, double x, AG_CP_LIST* startList,
                               AG_CP_LIST* endList, int startCode, int endCode, int uniform,
                               int* status) {
    if (status != nullptr)
        *status = 0;
    // Sets status 1 and returns null but frees nothing, so once cross curves exist freeCross must
    // be called before it.
    auto fail = [&]() -> AG_SURFACE* {
        if (status != nullptr)
            *status = 1;
        return nullptr;
    };
    // Only the start code switches to periodic. Four curves are then the least, because the last
    // repeats the first and leaves three distinct data.
    const bool periodic = startCode == 2;
    if (a < 2 || first == nullptr || (periodic && a < 4))
        return fail();
    std::vector<AG_SPLINE*> curves;
    AG_SPLINE* s = first;
    for (int i = 0; i < a; ++i, s = s->next) {
        if (s == nullptr || s->dim != 3 || s->m != first->m || s->n != first->n ||
            s->rat != first->rat || s->rat == AG_RAT_HOMOGENEOUS || s->node0 == nullptr)
            return fail();
        curves.push_back(s);
    }
    const size_t L = static_cast<size_t>(first->n + first->m);
    std::vector<std::vector<const double*>> cps(curves.size());
    for (size_t i = 0; i < curves.size(); ++i) {
        const std::vector<AG_CNODE*> nodes = srfConstructCps(curves[i]);
        cps[i] = std::vector<const double*>(nodes.size());
        if (nodes.size() != L)
            return fail();
        for (size_t j = 0; j < L; ++j) {
            if (nodes[j]->Pw == nullptr || !srfConstructFinite(nodes[j]->Pw))
                return fail();
            // Keeps pointers into the input curves instead of copies; they are read until the
            // surface is filled.
            cps[i][j] = nodes[j]->Pw;
        }
    }
    const int spans = a - 1;
    // The cross curves and their compatible copies are made and freed here:
    // each takes one block instead of records node by node.
    const agPrivate::SmallSplineBlocks workingBlocks;
    std::vector<AG_SPLINE*> cross;
    auto freeCross = [&]() {
        for (AG_SPLINE*& c : cross)
            ag_spline_free(&c);
    };
    std::vector<char> collapsed(L, 0);
    std::vector<std::vector<double>> params;
    cross.reserve(L);
    params.reserve(L);
    std::vector<const double*> D;
    D.reserve(curves.size());
    for (size_t j = 0; j < L; ++j) {
        D.clear();
        for (size_t i = 0; i < curves.size(); ++i)
            D.push_back(cps[i][j]);
        // Each cross curve on its own knots: the chord lengths of its data
        // (each step at least the point tolerance), or 0, 1, ... with the
        // uniform flag. The set is made compatible afterwards.
        std::vector<double> knots;
        knots.reserve(D.size());
        knots.push_back(0.0);
        // The floor on each step keeps the knots strictly increasing when neighbouring sections
        // share a control point. Steps of 3, 0 and 4 give 0, 3, 3 + tol, 7 + tol.
        for (size_t i = 1; i < D.size(); ++i)
            knots.push_back(
                knots.back() +
                (uniform != 0 ? 1.0 : std::max(ag_v_dist(D[i - 1], D[i], 3), AG_TOL_PT)));
        AG_SPLINE* c =
            ag_spline_alloc(3, nullptr, nullptr, AG_CTYPE_NONE, 3, spans, 0, periodic ? 2 : 0);
        if (c == nullptr) {
            freeCross();
            return fail();
        }
        c->form = periodic ? 2 : 0;
        ag_knots_uniform(knots.front(), knots.back(), c);
        AG_CNODE* nd = c->node0;
        // Overwrites the evenly spaced knots, one per section, with this column's own values.
        for (size_t k = 0; k < knots.size() && nd != nullptr; ++k, nd = nd->next)
            *nd->t = knots[k];
        // Stored before the pole test and the solve, so that index j means the same column in
        // cross, params and collapsed, and freeCross also reaches this curve if a later step
        // fails.
        cross.push_back(c);
        params.push_back(std::move(knots));
        // A collapsed row (all data within the point tolerance): a pole.
        double run = 0;
        for (size_t i = 1; i < D.size(); ++i)
            run += ag_v_dist(D[i - 1], D[i], 3);
        // Only the first and last columns can be poles, as they form the borders of the surface in
        // u. An inner column whose data coincide goes through the ordinary solve.
        if ((j == 0 || j + 1 == L) && run <= AG_TOL_PT) {
            for (AG_CNODE* q = c->node0; q != nullptr && q->Pw != nullptr; q = q->next)
                ag_v_copy(D[0], q->Pw, 3);
            collapsed[j] = 1;
            continue;
        }
        if (periodic)
            ag_spline_periodic_knots(c);
        const int err = ag_skin_cross_solve(
            c, D.data(), static_cast<int>(D.size()), periodic, [&](AG_SPLINE* f) {
                ag_skin_end_tangents(f, D.data(), static_cast<int>(D.size()),
                                     srfSkinListPoint(startList, j), srfSkinListPoint(endList, j),
                                     startCode, endCode);
            });
        if (err != 0) {
            freeCross();
            return fail();
        }
    }
    // The cross curves onto one knot vector, each within x of itself. A
    // collapsed row is one point whatever its knots: it takes the knots of
    // the others afterwards instead of being refitted.
    std::vector<AG_SPLINE*> open;
    for (size_t j = 0; j < L; ++j)
        if (collapsed[j] == 0)
            open.push_back(cross[j]);
    // Can happen with degree-1 curves of one span, which have just two columns, both collapsed.
    if (open.empty()) {
        freeCross();
        return fail();
    }
    std::vector<AG_SPLINE*> compat(open.size(), nullptr);
    // A single open column has nothing to be matched with. It is copied because the loop below
    // frees the original.
    if (open.size() == 1) {
        compat[0] = static_cast<AG_SPLINE*>(ag_copy(open[0]));
    } else if (ag_splines_make_compatible(static_cast<int>(open.size()), open.data(), x,
                                          compat.data()) != 0) {
        // Status 2 is set by hand here, since fail would report 1.
        freeCross();
        if (status != nullptr)
            *status = 2;
        return nullptr;
    }
    // Moves the compatible curves into cross, so that freeCross owns them from here on. A
    // collapsed column takes a copy of compat[0] for its knots and control-point count, then has
    // each control point set to the pole.
    for (size_t j = 0, k = 0; j < L; ++j) {
        AG_SPLINE* c = nullptr;
        if (collapsed[j] == 0) {
            c = compat[k++];
        } else {
            c = static_cast<AG_SPLINE*>(ag_copy(compat[0]));
            if (c != nullptr)
                for (AG_CNODE* q = c->node0; q != nullptr && q->Pw != nullptr; q = q->next)
                    ag_v_copy(cps[0][j], q->Pw, 3);
        }
        ag_spline_free(&cross[j]);
        cross[j] = c;
    }
    for (AG_SPLINE* c : cross)
        if (c == nullptr) {
            freeCross();
            return fail();
        }
    // Columns on different parameters cannot all hold a section on one iso
    // curve: the refit keeps each cross curve within x of itself, but a
    // section may still lie farther from the surface. That is reported.
    const double v0 = *cross.front()->node0->t, v1 = *cross.front()->noden->t;
    const double miss = srfSkinSectionMiss(cross, cps, params, collapsed, v0, v1);
    AG_SURFACE* srf = ag_srf_new_from_splines(3, first, cross.front());
    if (srf == nullptr) {
        freeCross();
        return fail();
    }
    // The negated comparison also reports a NaN miss. With x zero or negative the point tolerance
    // is the limit. The surface is still returned, so callers must look at the status and not only
    // for null.
    if (status != nullptr && !(miss <= std::max(x, AG_TOL_PT)))
        *status = 3;
    srf->stype = 0;
    AG_SNODE* col = srf->node0;
    // Column j runs up in v and takes the control points of cross curve j. The weight comes from
    // the first section and is the same along the whole column.
    for (size_t j = 0; j < L && col != nullptr; ++j, col = col->unext) {
        AG_SNODE* nd = col;
        for (AG_CNODE* q = cross[j]->node0; q != nullptr && q->Pw != nullptr && nd != nullptr;
             q = q->next, nd = nd->vnext) {
            ag_v_copy(q->Pw, nd->Pw, 3);
            if (first->rat != 0)
                nd->Pw[3] = cps[0][j][3];
        }
    }
    // The coordinates were copied into the surface's own nodes, so the cross curves can go before
    // poles, forms and box are set.
    freeCross();
    ag_srf_set_poles(srf);
    ag_srf_set_forms(srf);
    ag_box_reset(srf);
    return srf;
}
