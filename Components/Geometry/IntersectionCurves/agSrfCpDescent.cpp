/*
 * Finds the point of a surface nearest to a point P inside a parameter rectangle, by descent on
 * the squared distance. The grid search samples the rectangle and starts the descent at its
 * nearest sample; the descent then repeats rounds of up to three strategies. Newton comes first,
 * then steepest descent, then a move along one parameter axis, each tried when the one before
 * returns -1. One evaluation record travels with (u, v) and must describe the surface at that
 * pair, because the next step reads its point, normal and gradient without evaluating again. Steps
 * return 1 for finished, 0 for moved, -1 for no useful move.
 */
#include "Components/Geometry/IntersectionCurves/agSrfCpDescent.h"

#include "Components/Geometry/IntersectionCurves/agSrfCpLineSearch.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <algorithm>
#include <cmath>

namespace {

double cdDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool cdFinite3(const double* P) {
    return P != nullptr && std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]);
}

// The layout is {u low, v low, u high, v high}. Zero width is accepted, but low above high is not:
// std::clamp in cdClampInto requires ordered bounds.
bool cdRectOk(const double* rect) {
    return rect != nullptr && std::isfinite(rect[0]) && std::isfinite(rect[1]) &&
           std::isfinite(rect[2]) && std::isfinite(rect[3]) && rect[0] <= rect[2] &&
           rect[1] <= rect[3];
}

bool cdSurfaceOk(const AG_SURFACE* srf) {
    return srf != nullptr && srf->dim == 3 && srf->node0 != nullptr && srf->noden != nullptr;
}

// Puts (u, v) onto the rectangle; true when it moved.
bool cdClampInto(const double* rect, double* u, double* v) {
    const double cu = std::clamp(*u, rect[0], rect[2]), cv = std::clamp(*v, rect[1], rect[3]);
    const bool moved = cu != *u || cv != *v;
    *u = cu;
    *v = cv;
    return moved;
}

double cdKnot(const double* k) {
    return k != nullptr ? *k : 0.0;
}

// Result of a move along dir by t from the start: 1 on a hit, -1 when the
// point moved by less than sqrt(eps), else 0.
int cdMoveResult(const AG_SRF_DIST_EVAL* rec, double du, double dv) {
    if (rec->f < ag_eps)
        return 1;
    return du * du + dv * dv < ag_eps ? -1 : 0;
}

// The cell of the knot list (one direction) around x: `first` the first
// node, `next` the link to follow, `knot` the knot of a node.
template <class Node, class Next, class Knot>
void cdCell(Node* first, Next next, Knot knot, const double* lastKnot, double x, double dx,
            double* lo, double* hi) {
    const double e = ag_sqrt_eps;
    const double last = cdKnot(lastKnot);
    Node* n = first;
    Node* prev = nullptr;
    // Stops at the first node whose knot is not below x, or at the last knot, so prev ends on a
    // knot strictly below x. With knots 0, 1, 2, 3 and x = 1, n is the node of 1 and prev the node
    // of 0.
    while (n != nullptr && knot(n) < x && knot(n) < last && next(n) != nullptr) {
        prev = n;
        n = next(n);
    }
    // Steps over repeated knots, which would otherwise give a cell of zero width.
    auto nextDistinct = [&](Node* m) {
        Node* k = next(m);
        while (k != nullptr && knot(k) == knot(m) && next(k) != nullptr)
            k = next(k);
        return k;
    };
    // x lies at or before the first knot, so the first cell with any width is taken whatever the
    // direction.
    if (prev == nullptr) {
        Node* k = nextDistinct(n);
        *lo = knot(n);
        *hi = k != nullptr ? knot(k) : knot(n);
        return;
    }
    // The previous distinct knot.
    Node* g = prev;
    const double gk = knot(g);
    if (x - gk <= e && dx < -e) {
        *lo = gk;
        *hi = knot(n);
        return;
    }
    // Must come before the upward case below, because no cell follows the last knot.
    if (knot(n) >= last) {
        // [previous knot of the last, last]
        *lo = gk;
        *hi = last;
        return;
    }
    // On a knot, or just under it, and moving up, the cell above is the one the ray enters. With
    // knots 0, 1, 2, 3 and x = 1, dx = 1 gives [1, 2], while dx = -1 falls through to [0, 1].
    if (knot(n) - x <= e && dx > e) {
        Node* k = nextDistinct(n);
        *lo = knot(n);
        *hi = k != nullptr ? knot(k) : knot(n);
        return;
    }
    *lo = gk;
    *hi = knot(n);
}

} // namespace

// Fills rec with the surface point, first derivatives and normal at (u, v), the squared distance f
// = |S - P|^2 and its gradient g = (2 d.Su, 2 d.Sv) with d = S - P. A negative return can leave
// rec partly overwritten, so callers that must keep their state evaluate into a separate record.
int ag_srf_dist_eval(double u, double v, const double* P, AG_SURFACE* srf, AG_SRF_DIST_EVAL* rec) {
    const int r = ag_srf_eval_normal(u, v, srf, 1, rec->S, rec->Su, rec->Sv, rec->N);
    if (r < 0)
        return r;
    double d[3] = {rec->S[0] - P[0], rec->S[1] - P[1], rec->S[2] - P[2]};
    rec->g[0] = 2 * cdDot(d, rec->Su);
    rec->g[1] = 2 * cdDot(d, rec->Sv);
    rec->f = cdDot(d, d);
    if (!std::isfinite(rec->f) || !std::isfinite(rec->g[0]) || !std::isfinite(rec->g[1]))
        return -1;
    return r;
}

// Codes: -1 outside, 0 interior; sides 1 = v low, 2 = u high, 3 = v high, 4 = u low; corners 5 =
// (u high, v low), 6 = (u high, v high), 7 = (u low, v high), 8 = (u low, v low). Points within
// sqrt(eps) of a side, on either hand of it, count as on it. The two functions below depend on
// this numbering.
int ag_uv_rect_position(const double* rect, double u, double v) {
    const double e = ag_sqrt_eps;
    if (u > rect[2] + e || u < rect[0] - e || v > rect[3] + e || v < rect[1] - e)
        return -1;
    const bool atUmin = std::fabs(u - rect[0]) <= e, atUmax = std::fabs(u - rect[2]) <= e;
    const bool atVmin = std::fabs(v - rect[1]) <= e, atVmax = std::fabs(v - rect[3]) <= e;
    if (atUmin)
        return atVmax ? 7 : (!atVmin ? 4 : 8);
    if (atUmax)
        return atVmax ? 6 : (!atVmin ? 2 : 5);
    if (atVmin)
        return 1;
    if (atVmax)
        return 3;
    return 0;
}

// Codes of 0 or less come back unchanged, so an outside point also gives a nonzero answer. A
// direction that runs along a side has a zero component across it and counts as staying.
int ag_uv_dir_leaves_rect(int code, const double* dir) {
    if (code <= 0)
        return code;
    const double du = dir[0], dv = dir[1];
    if (du > 0 && (code == 2 || code == 5 || code == 6))
        return 1;
    if (du < 0 && (code == 4 || code == 7 || code == 8))
        return 1;
    if (dv > 0 && (code == 3 || code == 6 || code == 7))
        return 1;
    if (dv < 0 && (code == 1 || code == 5 || code == 8))
        return 1;
    return 0;
}

// Chooses an axis direction that lowers f from a side or corner, given the gradient (fu, fv).
// Returns 0 with dir set, 2 when no considered direction descends by more than the tolerance, and
// -1 for codes other than 1 to 8. On a side only the two directions along it are considered.
int ag_uv_rect_boundary_dir(double fu, double fv, int code, double* dir) {
    const double e = ag_sqrt_eps;
    auto set = [&](double du, double dv) {
        dir[0] = du;
        dir[1] = dv;
        return 0;
    };
    switch (code) {
    case 2:
    case 4:
        if (std::fabs(fv) <= e)
            return 2;
        return fv < 0 ? set(0, 1) : set(0, -1);
    case 1:
    case 3:
        if (std::fabs(fu) <= e)
            return 2;
        return fu < 0 ? set(1, 0) : set(-1, 0);
    // At a corner only the two inward axes are open, here -u and +v, which descend when fu > 0 or
    // fv < 0. The steeper one wins: fu = 3, fv = -1 sums to 2, giving (-1, 0), while fu = 1, fv =
    // -3 gives (0, 1). The other corners follow the same scheme with their own signs.
    case 5:
        if (fu <= e && fv >= -e)
            return 2;
        return fu + fv > 0 ? set(-1, 0) : set(0, 1);
    case 6:
        if (fu <= e && fv <= e)
            return 2;
        return fu >= fv ? set(-1, 0) : set(0, -1);
    case 7:
        if (fu >= -e && fv <= e)
            return 2;
        return fu < -fv ? set(1, 0) : set(0, -1);
    case 8:
        if (fu >= -e && fv >= -e)
            return 2;
        return fv > fu ? set(1, 0) : set(0, 1);
    default:
        return -1;
    }
}

// Shortens a step that would cross the rectangle, keeping its direction. From (0, 0) in [0, 10] x
// [0, 2] the step (3, 4) has t = min(10/3, 2/4) = 0.5 and L = 0.5 * 4 = 2, and becomes (1.2, 1.6).
void ag_uv_step_clip(double* step, const double* rect, double u, double v) {
    const double du = step[0], dv = step[1];
    const double len = std::sqrt(du * du + dv * dv);
    if (len < ag_sqrt_eps)
        return;
    const double roomU = du > 0 ? rect[2] - u : u - rect[0];
    const double roomV = dv > 0 ? rect[3] - v : v - rect[1];
    const double M = std::max(std::fabs(dv) * roomU, std::fabs(du) * roomV);
    if (M <= ag_eps10)
        return;
    double t = -1;
    if (du != 0)
        t = roomU / std::fabs(du);
    if (dv != 0) {
        const double tv = roomV / std::fabs(dv);
        t = t < 0 ? tv : std::min(t, tv);
    }
    if (t < 0)
        t = 0;
    // The whole step fits before the nearest side.
    if (t > 1)
        return;
    // L becomes the Euclidean length of the new step. It is at most t * len, so an oblique step
    // ends short of the side and only an axis-parallel one reaches it.
    const double L = t * std::max(std::fabs(du), std::fabs(dv));
    if (L < ag_eps10)
        return;
    step[0] = du * L / len;
    step[1] = dv * L / len;
}

// The cell has the same layout as rect, so the ray search can use either as its extent. The
// direction decides which neighbouring cell is taken when the point sits on a knot.
void ag_srf_knot_cell(double u, double v, const double* dir, double* cell, AG_SURFACE* srf) {
    auto uNext = [](AG_SNODE* n) { return n->unext; };
    auto vNext = [](AG_SNODE* n) { return n->vnext; };
    auto uKnot = [](AG_SNODE* n) { return cdKnot(n->u); };
    auto vKnot = [](AG_SNODE* n) { return cdKnot(n->v); };
    cdCell(srf->node0, uNext, uKnot, srf->noden->u, u, dir[0], &cell[0], &cell[2]);
    cdCell(srf->node0, vNext, vKnot, srf->noden->v, v, dir[1], &cell[1], &cell[3]);
}

// Searches along dir from (u, v), deriving the length passed to the line search from an extent:
// the knot cell around the point when a is negative, otherwise the whole rectangle divided by a +
// 1.
int ag_srf_cp_ray_search(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                         AG_SURFACE* srf, const double* rect, int a, const double* dir) {
    // Components this small become exact zeros, so that they take no part in the divisions by d
    // below.
    double d[2] = {std::fabs(dir[0]) <= ag_eps10 ? 0.0 : dir[0],
                   std::fabs(dir[1]) <= ag_eps10 ? 0.0 : dir[1]};
    if (d[0] == 0 && d[1] == 0)
        return -1;
    double extent[4];
    double divisor = 0;
    if (a < 0) {
        ag_srf_knot_cell(*u, *v, d, extent, srf);
        divisor = std::max(srf->mu, srf->mv) + 1;
    } else {
        std::copy(rect, rect + 4, extent);
        divisor = a + 1;
    }
    // The ray length is the smaller of extent width over component. For an extent of 1 by 2 and d
    // = (0.6, 0.8) it is min(1.667, 2.5) = 1.667, and a = 3 passes on a quarter of it.
    double ray = -1;
    if (d[0] != 0)
        ray = std::fabs((extent[2] - extent[0]) / d[0]);
    if (d[1] != 0) {
        const double r = std::fabs((extent[3] - extent[1]) / d[1]);
        ray = ray < 0 ? r : std::min(ray, r);
    }
    const double u0 = *u, v0 = *v;
    // The search runs on copies, so a failure leaves u, v and rec as they were.
    AG_SRF_DIST_EVAL work = *rec;
    double uu = u0, vv = v0;
    if (ag_srf_cp_line_search(&uu, &vv, d, P, srf, rect, ray / divisor, &work) < 0)
        return -1;
    *u = uu;
    *v = vv;
    *rec = work;
    // The move is already stored here: when it is too short and gives -1, the next strategy
    // continues from the new point with a matching record.
    return cdMoveResult(rec, uu - u0, vv - v0);
}

int ag_srf_cp_newton_step(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                          AG_SURFACE* srf, const double* rect, int a) {
    (void)a;
    const double e = ag_sqrt_eps;
    double D[3] = {P[0] - rec->S[0], P[1] - rec->S[1], P[2] - rec->S[2]};
    const double dn = cdDot(D, rec->N);
    const double tang[3] = {D[0] - dn * rec->N[0], D[1] - dn * rec->N[1], D[2] - dn * rec->N[2]};
    // Only the part of P - S tangent to the surface matters: once it vanishes, P lies along the
    // normal and the distance is stationary.
    if (std::sqrt(cdDot(tang, tang)) <= e)
        return 1;
    double X[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
    if (ag_srf_eval_deriv2(*u, *v, srf, X, Su, Sv, Suu, Suv, Svv) < 0)
        return -1;
    // Half the second derivatives of f, with D = P - S; g and h are minus half its gradient. The
    // step solves H * step = (g, h) by Cramer's rule.
    const double H11 = cdDot(Su, Su) - cdDot(D, Suu);
    const double H12 = cdDot(Su, Sv) - cdDot(D, Suv);
    const double H22 = cdDot(Sv, Sv) - cdDot(D, Svv);
    const double g = cdDot(D, Su), h = cdDot(D, Sv);
    const double det = H11 * H22 - H12 * H12;
    // Written negated so that a NaN determinant is rejected too.
    if (!(std::fabs(det) >= ag_eps))
        return -1;
    const double nu = H22 * g - H12 * h, nv = H11 * h - H12 * g;
    // A component whose quotient would exceed 1 / sqrt(eps) is dropped instead of producing a huge
    // step.
    double step[2] = {std::fabs(det) < e * std::fabs(nu) ? 0.0 : nu / det,
                      std::fabs(det) < e * std::fabs(nv) ? 0.0 : nv / det};
    if (step[0] == 0 && step[1] == 0)
        return -1;
    const double len = std::sqrt(step[0] * step[0] + step[1] * step[1]);
    if (len < e)
        return 1;
    const double dir[2] = {step[0] / len, step[1] / len};
    // H may be indefinite, in which case the Newton step can point uphill. Requiring a clearly
    // negative slope leaves such cases to the gradient step.
    const double slope = rec->g[0] * dir[0] + rec->g[1] * dir[1];
    const int code = ag_uv_rect_position(rect, *u, *v);
    if (slope > -e || code < 0 || ag_uv_dir_leaves_rect(code, dir) != 0)
        return -1;
    ag_uv_step_clip(step, rect, *u, *v);
    AG_SRF_DIST_EVAL trial{};
    if (ag_srf_dist_eval(*u + step[0], *v + step[1], P, srf, &trial) < 0)
        return -1;
    const double slope2 = trial.g[0] * dir[0] + trial.g[1] * dir[1];
    // Either f did not drop or it is rising again at the trial point, so a minimum along dir was
    // passed. The bracket runs from the current point at 0 to the trial at the step length.
    if (!(trial.f < rec->f) || slope2 > 0) {
        AG_SRF_DIST_EVAL cur = *rec;
        AG_SRF_CP_BRACKET br{0,     std::sqrt(step[0] * step[0] + step[1] * step[1]), 0, 0, &cur,
                             &trial};
        double uu = *u, vv = *v;
        int r = ag_srf_cp_bracket_from_step(uu, vv, P, srf, &br, dir);
        if (r < 0)
            return -1;
        if (r == 0) {
            if (ag_srf_cp_cubic_search(dir, &uu, &vv, P, srf, &br) < 0)
                return -1;
        } else {
            uu += br.t_lo * dir[0];
            vv += br.t_lo * dir[1];
        }
        const double du = uu - *u, dv = vv - *v;
        *u = uu;
        *v = vv;
        *rec = cur;
        return cdMoveResult(rec, du, dv);
    }
    *u += step[0];
    *v += step[1];
    *rec = trial;
    // The trial is lower and f is not yet rising, so the point is accepted and the search goes on
    // in the same direction. If this returns -1, the accepted Newton point stays in place.
    return ag_srf_cp_ray_search(rec, u, v, P, srf, rect, a, dir);
}

int ag_srf_cp_gradient_step(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                            AG_SURFACE* srf, const double* rect, int a) {
    const double gl = std::sqrt(rec->g[0] * rec->g[0] + rec->g[1] * rec->g[1]);
    if (gl < ag_sqrt_eps)
        return 1;
    const double dir[2] = {-rec->g[0] / gl, -rec->g[1] / gl};
    const int code = ag_uv_rect_position(rect, *u, *v);
    if (code < 0 || ag_uv_dir_leaves_rect(code, dir) != 0)
        return -1;
    // The direction has unit length, so distances along the ray are parameter distances.
    return ag_srf_cp_ray_search(rec, u, v, P, srf, rect, a, dir);
}

int ag_srf_cp_axis_step(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                        AG_SURFACE* srf, const double* rect, int a) {
    const double fu = rec->g[0], fv = rec->g[1];
    if (std::sqrt(fu * fu + fv * fv) <= ag_sqrt_eps)
        return 1;
    const int code = ag_uv_rect_position(rect, *u, *v);
    if (code < 0)
        return -1;
    double dir[2] = {0, 0};
    // In the interior the axis with the larger gradient component is followed against its sign, u
    // on a tie: g = (-0.5, 2) gives (0, -1).
    if (code == 0) {
        if (std::fabs(fv) > std::fabs(fu))
            dir[1] = fv >= 0 ? -1 : 1;
        else
            dir[0] = fu >= 0 ? -1 : 1;
    } else if (ag_uv_rect_boundary_dir(fu, fv, code, dir) != 0) {
        return -1;
    }
    return ag_srf_cp_ray_search(rec, u, v, P, srf, rect, a, dir);
}

int ag_srf_cp_iteration(AG_SRF_DIST_EVAL* rec, double* u, double* v, const double* P,
                        AG_SURFACE* srf, const double* rect, int a) {
    int r = ag_srf_cp_newton_step(rec, u, v, P, srf, rect, a);
    if (r == 0 || r == 1)
        return r;
    r = ag_srf_cp_gradient_step(rec, u, v, P, srf, rect, a);
    if (r == 0 || r == 1)
        return r;
    r = ag_srf_cp_axis_step(rec, u, v, P, srf, rect, a);
    // When none of the three can move the point, it is taken as final, so a round returns 0 or 1
    // and not -1.
    return r == -1 ? 1 : r;
}

// Returns 1 when a round ends the descent, 0 when 40 rounds pass without an end, and -1 on bad
// input or a failed evaluation. *dist is written only with 1.
int ag_srf_closest_point_descend(AG_SURFACE* srf, const double* rect, const double* P, double* u,
                                 double* v, int a, double* dist) {
    if (!cdSurfaceOk(srf) || !cdRectOk(rect) || !cdFinite3(P) || u == nullptr || v == nullptr ||
        !std::isfinite(*u) || !std::isfinite(*v))
        return -1;
    AG_SRF_DIST_EVAL rec{};
    if (ag_srf_dist_eval(*u, *v, P, srf, &rec) < 0)
        return -1;
    for (int i = 0; i < 40; ++i) {
        const int r = ag_srf_cp_iteration(&rec, u, v, P, srf, rect, a);
        if (r != 0) {
            // The strategies accept points within sqrt(eps) outside the
            // rectangle as on its side: the result is put back onto it.
            if (cdClampInto(rect, u, v) && ag_srf_dist_eval(*u, *v, P, srf, &rec) < 0)
                return -1;
            if (dist != nullptr)
                *dist = std::sqrt(rec.f);
            return r;
        }
    }
    cdClampInto(rect, u, v);
    return 0;
}

int ag_srf_closest_point_grid(AG_SURFACE* srf, const double* rect, const double* P, int nu, int nv,
                              double* u, double* v, double* dist) {
    if (!cdSurfaceOk(srf) || !cdRectOk(rect) || !cdFinite3(P) || nu < -1 || nv < -1 ||
        nu > AG_SRF_CP_GRID_MAX || nv > AG_SRF_CP_GRID_MAX || u == nullptr || v == nullptr ||
        dist == nullptr)
        return -1;
    // nu and nv count the samples strictly between the sides: nu = 3 on [0, 1] samples 0, 0.25,
    // 0.5, 0.75 and 1, and nu = 0 just the two sides. With -1 the divisor would be zero; the step
    // is 0 and only the low side is sampled.
    const double du = nu + 1 > 0 ? (rect[2] - rect[0]) / (nu + 1) : 0.0;
    const double dv = nv + 1 > 0 ? (rect[3] - rect[1]) / (nv + 1) : 0.0;
    double best = -1, bu = rect[0], bv = rect[1];
    bool hit = false;
    double uu = rect[0];
    for (int i = 0; i <= nu + 1 && !hit; ++i, uu += du) {
        double vv = rect[1];
        for (int j = 0; j <= nv + 1; ++j, vv += dv) {
            double X[3];
            if (ag_srf_eval_point(uu, vv, srf, X) < 0)
                return -1;
            const double d2 = (X[0] - P[0]) * (X[0] - P[0]) + (X[1] - P[1]) * (X[1] - P[1]) +
                              (X[2] - P[2]) * (X[2] - P[2]);
            if (!std::isfinite(d2))
                return -1;
            // A negative best means no sample yet; on equal distances the earlier sample stays.
            if (best < 0 || d2 < best) {
                best = d2;
                bu = uu;
                bv = vv;
            }
            // P lies on the surface here: the break ends the inner loop and hit the outer one.
            if (d2 < ag_eps) {
                hit = true;
                break;
            }
        }
    }
    *dist = std::sqrt(best);
    *u = bu;
    *v = bv;
    if (hit || *dist < ag_sqrt_eps)
        return 1;
    double d = 0;
    // With nu and nv both at most 0 the last argument is negative and selects knot cells; nu = nv
    // = 3 passes 2, a third of the rectangle's ray.
    const int r = ag_srf_closest_point_descend(srf, rect, P, u, v, std::max(nu, nv) - 1, &d);
    if (r == 1)
        *dist = d;
    return r;
}
