/*
 * Fits one arc to a stretch of an evaluated curve, then checks or splits it. A build call finds
 * the shoulder point, sets the knots from chord lengths and makes a one-span spline. A split call
 * finds the shoulders of the two halves, compares them with the span at bs->node, and either keeps
 * it or inserts nodes for two arcs. The request records carry points, tangents and pointers to
 * knot values between the steps. A split call returns 0 both for a split and for a half that
 * failed, which the status tells apart.
 */
#include "Components/Geometry/IntersectionCurves/agArcBuild.h"

#include "Components/Geometry/IntersectionCurves/agArcPrivate.h"
#include "Components/Geometry/IntersectionCurves/agArcCubic.h"
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agSplinePlane.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <initializer_list>
#include <cmath>

namespace {

// Straight inner points of a cubic: a third (as the literal 0.3333333333)
// of the chord along the end tangents.
constexpr double buildKThird = 0.3333333333;

// Coordinates go in as given, not multiplied by w; the weight takes the slot after them, which is
// written only in a rational spline.
void buildWriteCp(AG_SPLINE* bs, AG_CNODE* nd, const double* P, double w) {
    ag_v_copy(P, nd->Pw, bs->dim);
    if (bs->rat != 0)
        nd->Pw[bs->dim] = w;
}

// The 3-D shoulder of one half with its tangent-line points, code, ratios
// and kind: false when no shoulder point is found.
struct buildHalfShape {
    double X0[3], X2[3];
    double sigma = 0.5, alpha = 0.5;
    int code = 0;
};

bool buildHalfShape3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol,
                      AG_ARC_REQ* H, double* t, buildHalfShape& s, int* status) {
    s.code = ag_tangent_lines_closest(H->P0, H->T0, H->P2, H->T2, s.X0, s.X2);
    double M[3], D[3];
    if (ag_arc_mid_plane(H->P0, s.X0, s.X2, H->P2, s.code, M, D) == 0)
        return false;
    // The tilted plane may miss the curve or meet it at an end. The plane normal to the chord is
    // tried next, and code 0 then leaves the kind to the straightness test alone.
    if (ag_arc_mid_solve_3d(a, b, M, D, H, eval, data, t) == 0) {
        ag_v_sub(H->P2, H->P0, D, 3);
        if (ag_v_normalize(D, 3) == 0) {
            ag_arc_status(status, 1);
            return false;
        }
        s.code = 0;
        if (ag_arc_mid_solve_3d(a, b, M, D, H, eval, data, t) == 0) {
            ag_arc_status(status, 2);
            return false;
        }
    }
    const int found = ag_arc_shape_ratios(s.X0, s.X2, s.code, M, H->Pm, tol, &s.sigma, &s.alpha);
    H->kind = ag_arc_req_kind(s.code, found, H, tol);
    return true;
}

// Where the span crosses the plane through the half's shoulder normal to
// its tangent, from the half's tm: 1 found (X the point), 0 not.
int buildCheckProjection(AG_SPLINE* bs, const AG_ARC_REQ* H, double* X) {
    // The current span is put back after the search, and t is a copy, so neither bs->node nor the
    // request's tm changes for the caller.
    AG_CNODE* keep = bs->node;
    double t = *H->tm;
    const int found = ag_span_plane_param(bs, &t, H->Pm, H->Tm, X, 0.01 * AG_TOL_PT);
    bs->node = keep;
    return found;
}

// The shared acceptance rule: 1 accept, 0 split; searchStatus is the
// status a failed search reports.
int buildCheckHalves(AG_SPLINE* bs, const AG_ARC_REQ* H1, const AG_ARC_REQ* H2, double within,
                     int searchStatus, int dim, int* status) {
    double X[3] = {0, 0, 0};
    // A failed search counts in favour of the arc: for H1 it sets the status and leaves the
    // verdict to H2, for H2 it accepts at once. A shoulder found but further off than the
    // tolerance asks for a split.
    if (buildCheckProjection(bs, H1, X) == 0)
        ag_arc_status(status, searchStatus);
    else if (ag_v_eq_tol(X, H1->Pm, within, dim) == 0)
        return 0;
    if (buildCheckProjection(bs, H2, X) == 0) {
        ag_arc_status(status, searchStatus);
        return 1;
    }
    return ag_v_eq_tol(X, H2->Pm, within, dim) != 0 ? 1 : 0;
}

} // namespace

AG_CNODE* ag_spline_node_insert(AG_SPLINE* bs, AG_CNODE* after, const double* P, double w,
                                double* t) {
    if (bs == nullptr || after == nullptr)
        return nullptr;
    const int width = ag_spline_width(bs);
    double* Pw = ag_dbl_alloc(static_cast<size_t>(width));
    if (Pw == nullptr)
        return nullptr;
    // The node takes over Pw once it is made. On failure Pw is released here, but the knot t stays
    // with the caller, who may have hung it on other nodes.
    AG_CNODE* nd = ag_cnode_new(after->next, after, Pw, t);
    if (nd == nullptr) {
        ag_dbl_free(&Pw, static_cast<size_t>(width));
        return nullptr;
    }
    buildWriteCp(bs, nd, P, w);
    return nd;
}

AG_SPLINE* ag_conic_bezier(const double* P0, const double* apex, double w, const double* P2,
                           double t0, double t2, int dim) {
    if (!std::isfinite(w) || !(w > 0) || !std::isfinite(t0) || !std::isfinite(t2) || !(t2 > t0))
        return nullptr;
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, AG_CTYPE_NONE, 2, 1, AG_RAT_WEIGHTED, 0);
    if (bs == nullptr)
        return nullptr;
    ag_spline_cp_start(bs, t0, P0, 1.0);
    ag_spline_cp_append(bs, &t2, apex, w);
    ag_spline_cp_append(bs, nullptr, P2, 1.0);
    // The splitters start from bs->node, so a new arc must leave it on its first node.
    bs->node = bs->node0;
    return ag_spline_filled_or_free(bs);
}

int ag_arc_mid_solve(double a, double b, const double* M, const double* D, int dim, double* Pm,
                     double* Tm, AG_ARC_EVAL_FN eval, void* data, double* t) {
    AG_ARC_MID_REC rec{};
    ag_v_copy(M, rec.M, dim);
    ag_v_copy(D, rec.D, dim);
    rec.dim = dim;
    rec.eval = eval;
    rec.data = data;
    const double fa = ag_arc_mid_func(a, &rec);
    double root = 0;
    // An end that already lies on the plane is taken as the root; otherwise Brent's method needs a
    // sign change. Values -2 and 3 go on to it, while 1 and 4 return 0 with t, Pm and Tm
    // unwritten.
    if (std::fabs(fa) < AG_EPS) {
        root = a;
    } else {
        const double fb = ag_arc_mid_func(b, &rec);
        if (std::fabs(fb) < AG_EPS)
            root = b;
        else if (!((fa < 0) != (fb < 0)) || !std::isfinite(fa) || !std::isfinite(fb))
            return 0;
        else
            root = ag_root_brent(a, b, fa, fb, 0.0, ag_arc_mid_func, &rec);
    }
    *t = root;
    eval(root, data, Pm, Tm);
    if (ag_arc_reversed != 0 && Tm != nullptr)
        ag_v_negate(Tm, Tm, dim);
    return 1;
}

int ag_arc_mid_solve_3d(double a, double b, const double* M, const double* D, AG_ARC_REQ* req,
                        AG_ARC_EVAL_FN eval, void* data, double* t) {
    if (ag_arc_mid_solve(a, b, M, D, 3, req->Pm, req->Tm, eval, data, t) == 0)
        return 0;
    // A root at an end would leave one half with no length, so unlike the general solver this one
    // refuses it. Pm and Tm are already overwritten by then and must not be used after a 0.
    if (std::fabs(*t - a) < AG_EPS || std::fabs(*t - b) < AG_EPS)
        return 0;
    return ag_v_normalize(req->Tm, 3) != 0 ? 1 : 0;
}

int ag_arc_mid_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data, const double* normal,
                      double tol, double* t, AG_ARC_REQ* req, int* status) {
    const int dim = normal != nullptr ? 3 : 2;
    double M[3] = {0, 0, 0}, D[3] = {0, 0, 0};
    ag_v_midpoint(req->P0, req->P2, M, dim);
    ag_v_sub(req->P2, req->P0, D, dim);
    const double L = ag_v_len(D, dim);
    if (!(L >= AG_TOL_PT)) {
        ag_arc_status(status, 1);
        return 0;
    }
    ag_v_scale(1 / L, D, D, dim);
    if (ag_arc_mid_solve(a, b, M, D, dim, req->Pm, req->Tm, eval, data, t) == 0) {
        ag_arc_status(status, 2);
        return 0;
    }
    *req->tm = (*req->t0 + *req->t2) / 2;
    double N[3] = {0, 0, 0};
    // N is the in-plane direction across the chord. For normal (0, 0, 1) and D = (1, 0, 0) it is
    // (0, 1, 0), and the 2-D branch gives the same quarter turn to the left.
    if (dim == 3) {
        ag_v_cross(normal, D, N);
    } else {
        N[0] = -D[1];
        N[1] = D[0];
    }
    ag_arc_req_classify(M, tol, N, req, dim);
    return 1;
}

AG_SPLINE* ag_arc_build_3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol,
                           double* tmid, AG_ARC_REQ* req, int* status) {
    buildHalfShape s;
    if (!buildHalfShape3d(a, b, eval, data, tol, req, tmid, s, status))
        return nullptr;
    ag_arc_req_chord_params(req);
    double wA = 1, wB = 1;
    // This call also moves s.X0 and s.X2 in place, from tangent-line points to control points, so
    // it must run exactly once and before the spline is made.
    ag_arc_cubic_weights(s.sigma, s.alpha, req->P0, s.X0, s.X2, req->P2, &wA, &wB);
    return ag_cubic_rational_bezier(req->P0, s.X0, s.X2, req->P2, wA, wB, *req->t0, *req->t2, 3);
}

int ag_arc_split_3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol, double tmid,
                    double* tA, double* tB, int kind, AG_ARC_REQ* H1, AG_ARC_REQ* H2, AG_SPLINE* bs,
                    int* status) {
    buildHalfShape s1, s2;
    // The half's own status is dropped in favour of 1 or 2, which names the half. The tm values of
    // H1 and H2 are not set here; they must already hold the start values for the check below.
    int st = 0;
    if (!buildHalfShape3d(a, tmid, eval, data, tol, H1, tA, s1, &st)) {
        ag_arc_status(status, 1);
        return 0;
    }
    if (!buildHalfShape3d(tmid, b, eval, data, tol, H2, tB, s2, &st)) {
        ag_arc_status(status, 2);
        return 0;
    }
    AG_CNODE* S = bs->node;
    AG_CNODE* I1 = S->next;
    AG_CNODE* I2 = I1->next;
    const double* P0 = H1->P0;
    const double* P2 = H2->P2;
    if (kind == AG_ARC_KIND_STRAIGHT && H1->kind == AG_ARC_KIND_STRAIGHT &&
        H2->kind == AG_ARC_KIND_STRAIGHT) {
        // All three fits agree on straight, so no new knot is needed. With L = 3 and unit tangents
        // the inner points lie about 1 along T0 from P0 and 1 back along T2 from P2.
        const double L = ag_v_dist(P0, P2, 3);
        double X[3];
        ag_v_add_scaled(P0, buildKThird * L, H1->T0, X, 3);
        buildWriteCp(bs, I1, X, 1.0);
        ag_v_add_scaled(P2, -buildKThird * L, H2->T2, X, 3);
        buildWriteCp(bs, I2, X, 1.0);
        return 1;
    }
    // The check measures the present arc, so it must come before I1 and I2 are overwritten. A kind
    // below AG_ARC_KIND_MEET is split without it.
    if (kind >= AG_ARC_KIND_MEET && buildCheckHalves(bs, H1, H2, 0.8 * tol, 3, 3, status) != 0)
        return 1;
    double wA1 = 1, wB1 = 1, wA2 = 1, wB2 = 1;
    ag_arc_cubic_weights(s1.sigma, s1.alpha, H1->P0, s1.X0, s1.X2, H1->P2, &wA1, &wB1);
    ag_arc_cubic_weights(s2.sigma, s2.alpha, H2->P0, s2.X0, s2.X2, H2->P2, &wA2, &wB2);
    double* knot = ag_dbl_alloc(1);
    if (knot == nullptr)
        return 1;
    *knot = *H1->t2;
    // The old inner nodes serve the second half and the new ones go in before them: S, X0 and X2
    // of s1, the joint H1->P2, X0 and X2 of s2, end. Three nodes on one knot record make a triple
    // knot, so each half is a cubic Bezier piece of its own.
    buildWriteCp(bs, I1, s2.X0, wA2);
    buildWriteCp(bs, I2, s2.X2, wB2);
    AG_CNODE* n1 = ag_spline_node_insert(bs, S, s1.X0, wA1, knot);
    AG_CNODE* n2 = n1 != nullptr ? ag_spline_node_insert(bs, n1, s1.X2, wB1, knot) : nullptr;
    AG_CNODE* n3 = n2 != nullptr ? ag_spline_node_insert(bs, n2, H1->P2, 1.0, knot) : nullptr;
    if (n3 == nullptr) {
        // Out of storage: take back what was inserted; the arc stays one
        // span with the second half's inner points.
        for (AG_CNODE* nd : {n2, n1})
            if (nd != nullptr) {
                nd->t = nullptr;
                ag_cnode_free(&nd, ag_spline_width(bs));
            }
        ag_dbl_free(&knot, 1);
        return 1;
    }
    bs->n += 3;
    return 0;
}

AG_SPLINE* ag_arc_build_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data,
                               const double* normal, double tol, double* tmid, AG_ARC_REQ* req,
                               int* status) {
    const int dim = normal != nullptr ? 3 : 2;
    // The mean that this call leaves in tm is replaced at once by chord lengths through the
    // shoulder: P0 = (0, 0), Pm = (3, 4) and P2 = (6, 0) give knots 0, 5 and 10.
    if (ag_arc_mid_planar(a, b, eval, data, normal, tol, tmid, req, nullptr) == 0) {
        ag_arc_status(status, 1);
        return nullptr;
    }
    *req->t0 = 0;
    *req->tm = ag_v_dist(req->P0, req->Pm, dim);
    *req->t2 = *req->tm + ag_v_dist(req->Pm, req->P2, dim);
    double apex[3] = {0, 0, 0};
    double w = 1;
    if (req->kind == AG_ARC_KIND_MEET) {
        int st = 0;
        if (dim == 2)
            ag_conic_weight_2d(req->P0, req->T0, req->Pm, req->P2, req->T2, apex, &w, &st);
        else
            ag_conic_weight_3d(req->P0, req->T0, req->Pm, req->P2, req->T2, normal, apex, &w, &st);
        if (st != 0) {
            ag_arc_status(status, 2);
            return nullptr;
        }
    } else {
        ag_v_copy(req->Pm, apex, dim);
    }
    return ag_conic_bezier(req->P0, apex, w, req->P2, *req->t0, *req->t2, dim);
}

int ag_arc_split_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data, const double* normal,
                        double tol, double tmid, double* tA, double* tB, int kind, AG_ARC_REQ* H1,
                        AG_ARC_REQ* H2, AG_SPLINE* bs, int* status) {
    const int dim = normal != nullptr ? 3 : 2;
    if (ag_arc_mid_planar(a, tmid, eval, data, normal, tol, tA, H1, nullptr) == 0 ||
        ag_arc_mid_planar(tmid, b, eval, data, normal, tol, tB, H2, nullptr) == 0) {
        ag_arc_status(status, 1);
        return 0;
    }
    AG_CNODE* S = bs->node;
    AG_CNODE* I = S->next;
    if (kind == AG_ARC_KIND_STRAIGHT && H1->kind == AG_ARC_KIND_STRAIGHT &&
        H2->kind == AG_ARC_KIND_STRAIGHT) {
        double* knot = ag_dbl_alloc(1);
        if (knot == nullptr)
            return 1;
        *knot = *H1->t2;
        // Two straight-running quadratic pieces joined by a simple knot: the
        // new node carries the start-side point, the existing inner node the
        // end-side one.
        double X[3] = {0, 0, 0}, E[3] = {0, 0, 0};
        // Each inner point lies half a piece's knot length from its end, since tm is here the mean
        // of t0 and t2. With knots 0, 10 and 20 and unit tangents, X is 5 along T0 from P0 and E
        // is 5 back along T2 from P2.
        ag_v_add_scaled(H1->P0, *H1->tm - *H1->t0, H1->T0, X, dim);
        ag_v_add_scaled(H2->P2, -(*H2->t2 - *H2->tm), H2->T2, E, dim);
        AG_CNODE* nd = ag_spline_node_insert(bs, S, X, 1.0, knot);
        if (nd == nullptr) {
            ag_dbl_free(&knot, 1);
            return 1;
        }
        buildWriteCp(bs, I, E, 1.0);
        bs->n += 1;
        bs->node = nd;
        return 1;
    }
    if (kind == AG_ARC_KIND_MEET && buildCheckHalves(bs, H1, H2, tol, 2, dim, status) != 0)
        return 1;
    double apex1[3] = {0, 0, 0}, apex2[3] = {0, 0, 0};
    double w1 = 1, w2 = 1;
    AG_ARC_REQ* halves[2] = {H1, H2};
    double* apexes[2] = {apex1, apex2};
    double* weights[2] = {&w1, &w2};
    // Both weights are found before anything is allocated or inserted, so a failure here returns
    // with the spline unchanged.
    for (int k = 0; k < 2; ++k) {
        AG_ARC_REQ* H = halves[k];
        if (H->kind == AG_ARC_KIND_MEET) {
            int st = 0;
            if (dim == 2)
                ag_conic_weight_2d(H->P0, H->T0, H->Pm, H->P2, H->T2, apexes[k], weights[k], &st);
            else
                ag_conic_weight_3d(H->P0, H->T0, H->Pm, H->P2, H->T2, normal, apexes[k], weights[k],
                                   &st);
            if (st != 0) {
                ag_arc_status(status, 3);
                return 0;
            }
        } else {
            ag_v_copy(H->Pm, apexes[k], dim);
        }
    }
    double* knot = ag_dbl_alloc(1);
    if (knot == nullptr)
        return 1;
    *knot = *H1->t2;
    // Two nodes on the same record make a double knot, which separates the two conics: S, apex1,
    // the joint, apex2, end.
    AG_CNODE* n1 = ag_spline_node_insert(bs, S, apex1, w1, knot);
    AG_CNODE* n2 = n1 != nullptr ? ag_spline_node_insert(bs, n1, H1->P2, 1.0, knot) : nullptr;
    if (n2 == nullptr) {
        if (n1 != nullptr) {
            n1->t = nullptr;
            ag_cnode_free(&n1, ag_spline_width(bs));
        }
        ag_dbl_free(&knot, 1);
        return 1;
    }
    // Rewritten only after both insertions have succeeded, so until then the old inner point is
    // still in place.
    buildWriteCp(bs, I, apex2, w2);
    bs->n += 2;
    return 0;
}
