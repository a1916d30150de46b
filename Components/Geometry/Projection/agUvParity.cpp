/*
 * Tells on which side of a trimming loop a parameter point lies, where an axis-parallel line cuts
 * a face's boundaries, and picks an interior point from those cuts. The answers rest on one solver
 * that assumes a piece crosses a line at most once, so the parity test vets each piece and the
 * loop's closure before it counts. A vertex on the line is settled by the piece that ends there,
 * which walks along the ring to the piece that leaves the line. Solving moves the current span
 * stored in the spline.
 */
#include "Components/Geometry/Projection/agUvParity.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Surfaces/agPointLists.h"

#include <algorithm>
#include <cmath>

namespace {

// Control point k (plain coordinates) of a 2-D spline.
void upCtl(const AG_SPLINE* bs, const AG_CNODE* nd, double* P) {
    // The weight sits right after the coordinates, and only the homogeneous form stores
    // coordinates multiplied by it: Pw = {4, 6, 2} reads as (2, 3) there and as (4, 6) in another
    // rational form.
    const double w = bs->rat != 0 ? nd->Pw[bs->dim] : 1.0;
    const bool homog = bs->rat == AG_RAT_HOMOGENEOUS;
    P[0] = homog ? nd->Pw[0] / w : nd->Pw[0];
    P[1] = homog ? nd->Pw[1] / w : nd->Pw[1];
}

const AG_CNODE* upLastCtl(const AG_SPLINE* bs) {
    const AG_CNODE* nd = bs->node0;
    for (int i = 0; i < bs->n + bs->m - 1 && nd != nullptr && nd->next != nullptr; ++i)
        nd = nd->next;
    return nd;
}

// The gate before upCtl and upLastCtl, which read node fields without tests of their own: a piece
// passes only if it is 2-D, of degree one or more, and yields n + m nodes with finite knots and
// coordinates.
bool upUsable(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->dim != 2 || bs->node0 == nullptr || bs->noden == nullptr || bs->m < 1)
        return false;
    int count = 0;
    for (const AG_CNODE* nd = bs->node0; nd != nullptr && count < bs->n + bs->m;
         nd = nd->next, ++count) {
        if (nd->Pw == nullptr || nd->t == nullptr || !std::isfinite(*nd->t) ||
            !std::isfinite(nd->Pw[0]) || !std::isfinite(nd->Pw[1]))
            return false;
    }
    return count == bs->n + bs->m;
}

// Whether the control polygon runs one way in each coordinate (a spline
// whose polygon does so is monotone in both). Steps below the parameter
// tolerance count as flat, as they do where pieces are made monotone: a
// piece split at a turn keeps rounding noise of that size beside the turn,
// which moves no crossing by more than the tolerance.
bool upMonotone(const AG_SPLINE* bs) {
    // su and sv hold the last direction that was not flat, so a flat step does not forget it: u
    // steps of +1, 0, +0.5 pass, while +1, 0, -0.5 fail on the third.
    int su = 0, sv = 0;
    double prev[2];
    bool first = true;
    int count = 0;
    for (const AG_CNODE* nd = bs->node0; nd != nullptr && count < bs->n + bs->m;
         nd = nd->next, ++count) {
        double P[2];
        upCtl(bs, nd, P);
        if (!first) {
            const double du = P[0] - prev[0], dv = P[1] - prev[1];
            const double flat = ag_tol_param;
            const int cu = du > flat ? 1 : du < -flat ? -1 : 0;
            const int cv = dv > flat ? 1 : dv < -flat ? -1 : 0;
            if ((cu != 0 && su != 0 && cu != su) || (cv != 0 && sv != 0 && cv != sv))
                return false;
            if (cu != 0)
                su = cu;
            if (cv != 0)
                sv = cv;
        }
        prev[0] = P[0];
        prev[1] = P[1];
        first = false;
    }
    return true;
}

// The crossing of the line (coordinate k fixed at a) with a monotone
// spline: found flag, the other coordinate and the parameter.
int upSolve(int k, double a, AG_SPLINE* bs, double tol, double* other, double* tpar, int* status) {
    *status = 0;
    if (!upUsable(bs))
        return 0;
    double F[2], L[2];
    upCtl(bs, bs->node0, F);
    upCtl(bs, upLastCtl(bs), L);
    const bool inc = L[k] > F[k];
    // The line must meet the control polygon.
    const AG_CNODE* C = nullptr;
    // C becomes the first control point at or past the line and Pn the one before it: values 0, 2,
    // 5 with a = 3 give 5 and 2. A line before the start is not turned away by this search, so
    // callers in this file first compare a with the end box.
    const AG_CNODE* Pn = bs->node0;
    int count = 1;
    for (const AG_CNODE* nd = bs->node0->next; nd != nullptr && count < bs->n + bs->m;
         nd = nd->next, ++count) {
        double Q[2];
        upCtl(bs, nd, Q);
        if (inc ? Q[k] >= a : Q[k] <= a) {
            C = nd;
            break;
        }
        Pn = nd;
    }
    if (C == nullptr)
        return 0;
    if (bs->m == 1) {
        double Pc[2], Pp[2];
        upCtl(bs, C, Pc);
        upCtl(bs, Pn, Pp);
        if (std::fabs(a - Pc[k]) < tol) {
            *other = Pc[1 - k];
            *tpar = *C->t;
            return 1;
        }
        if (std::fabs(Pc[k] - Pp[k]) < tol) {
            *status = 2;
            return 0;
        }
        // From (0, 0) at parameter 0 to (4, 2) at parameter 1, the line u = 1 gives l = 0.25,
        // hence v = 0.5 and parameter 0.25.
        const double l = (a - Pp[k]) / (Pc[k] - Pp[k]);
        *other = Pp[1 - k] + l * (Pc[1 - k] - Pp[1 - k]);
        *tpar = *Pn->t + l * (*C->t - *Pn->t);
        return 1;
    }
    // Higher degrees: the span whose end values bracket a, then a
    // safeguarded secant/bisection on the monotone coordinate.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
        if (nd->next == nullptr || !(*nd->next->t > *nd->t))
            continue;
        const double t0 = *nd->t, t1 = *nd->next->t;
        double E0[2], E1[2];
        // Setting the current span writes to the spline itself, so two threads must not solve on
        // the same spline.
        bs->node = nd;
        if (ag_spline_eval_point(t0, bs, E0) != 0 || ag_spline_eval_point(t1, bs, E1) != 0) {
            *status = 2;
            return 0;
        }
        // Outside this span (-2 or 2) the search moves on, at an end (-1 or 1) that end is the
        // answer without iterating, and 0 means the two end values bracket the line.
        const int c = ag_interval_classify(inc ? 1 : 0, a, E0[k], E1[k], tol);
        if (c == -2 || c == 2)
            continue;
        if (c == -1 || c == 1) {
            *other = c == -1 ? E0[1 - k] : E1[1 - k];
            *tpar = c == -1 ? t0 : t1;
            return 1;
        }
        double lo = t0, hi = t1, flo = E0[k] - a, fhi = E1[k] - a;
        double t = 0.5 * (lo + hi), X[2] = {E0[0], E0[1]};
        for (int it = 0; it < 200; ++it) {
            // The secant guess, for instance 0.25 for lo = 0, hi = 1, flo = -1, fhi = 3, can leave
            // one end of the bracket fixed for long. Every third step therefore halves the
            // bracket, which allows 66 halvings within the 200 steps, and a guess outside the
            // bracket is replaced by the middle too.
            const double s = fhi != flo ? lo - flo * (hi - lo) / (fhi - flo) : 0.5 * (lo + hi);
            t = (s > lo && s < hi && it % 3 != 2) ? s : 0.5 * (lo + hi);
            if (ag_spline_eval_point(t, bs, X) != 0) {
                *status = 2;
                return 0;
            }
            const double f = X[k] - a;
            // The coordinate meets the line to rounding: the secant steps
            // get there long before the bracket closes.
            if (std::fabs(f) <= 2e-16 * std::max(1.0, std::fabs(a)) ||
                hi - lo <= 4e-16 * std::max(1.0, std::fabs(t)))
                break;
            if ((f < 0) == (flo < 0)) {
                lo = t;
                flo = f;
            } else {
                hi = t;
                fhi = f;
            }
        }
        *other = X[1 - k];
        *tpar = t;
        return 1;
    }
    return 0;
}

// Absolute up to |a| = 1 and relative beyond: a = 250 is compared within 250 times ag_eps10.
double upTol(double a) {
    return std::fabs(a) > 1.0 ? ag_eps10 * std::fabs(a) : ag_eps10;
}

AG_CURVE* upPcurve(AG_TEDGE* te) {
    auto* c = te != nullptr ? static_cast<AG_CURVE*>(te->pedge) : nullptr;
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

} // namespace

// The start is tested before the end, so where the two tolerance zones overlap the start wins. On
// [1, 3] with d = 0.1, x = 0.8 gives -2, 1.05 gives -1, 2 gives 0, 2.95 gives 1 and 3.2 gives 2.
int ag_interval_classify(int increasing, double x, double a, double b, double d) {
    if (increasing != 0) {
        if (x < a - d)
            return -2;
        if (x < a + d)
            return -1;
        if (x > b + d)
            return 2;
        if (x > b - d)
            return 1;
        return 0;
    }
    if (x > a + d)
        return -2;
    if (x > a - d)
        return -1;
    if (x < b - d)
        return 2;
    if (x < b + d)
        return 1;
    return 0;
}

// For a monotone piece the two end points span its whole box; for other shapes the interior may
// reach beyond it.
void ag_spline_end_box2(AG_SPLINE* bs, double* min, double* max) {
    if (bs == nullptr || bs->node0 == nullptr)
        return;
    double F[2], L[2];
    upCtl(bs, bs->node0, F);
    upCtl(bs, upLastCtl(bs), L);
    for (int k = 0; k < 2; ++k) {
        min[k] = std::min(F[k], L[k]);
        max[k] = std::max(F[k], L[k]);
    }
}

int ag_spline_v_at_u(double a, AG_SPLINE* bs, double* v, double* t, int* status) {
    int st = 0;
    const int r = upSolve(0, a, bs, upTol(a), v, t, &st);
    if (status != nullptr)
        *status = st;
    return r;
}

int ag_spline_u_at_v(double a, AG_SPLINE* bs, double* u, double* t, int* status) {
    int st = 0;
    const int r = upSolve(1, a, bs, upTol(a), u, t, &st);
    if (status != nullptr)
        *status = st;
    return r;
}

int ag_spline_ray_test(double a, double b, AG_SPLINE* bs, int* status) {
    double v = 0.0, t = 0.0;
    int st = 0;
    const int found = upSolve(0, a, bs, ag_tol_param, &v, &t, &st);
    if (status != nullptr)
        *status = st;
    if (found == 0)
        return 0;
    if (std::fabs(b - v) < ag_tol_param)
        return -1;
    return b < v ? 1 : 0;
}

// c is the smallest power of two not below i and p its half, so i - p numbers the odd numerators:
// i = 6 gives c = 8, p = 4 and 3 / 8. The series starts at i = 2, as i = 1 would give 1.
double ag_dyadic_fraction(int i) {
    int c = 1;
    while (c < i)
        c *= 2;
    const int p = c / 2;
    return double(2 * i - 2 * p - 1) / double(c);
}

// Judges only the vertex where bs ends; one where bs merely starts belongs to the piece before it,
// which keeps a shared vertex from being counted twice. bs must be usable and te must carry a
// curve, since both are read untested.
int ag_boundary_vertex_parity(double a, double b, double o, AG_TEDGE* te, AG_SPLINE* bs) {
    double F[2], L[2];
    upCtl(bs, bs->node0, F);
    upCtl(bs, upLastCtl(bs), L);
    if (std::fabs(a - L[0]) >= o)
        return 0;
    // A piece lying along the line adds no crossing itself: the piece that arrived at the line
    // walks past it. It can only report that the point is on it.
    if (std::fabs(a - F[0]) < o)
        return b >= std::min(F[1], L[1]) && b <= std::max(F[1], L[1]) ? -1 : 0;
    const bool arrive = L[0] > F[0];
    // Walk on past pieces ending on the line, into the following edges.
    AG_TEDGE* curTe = te;
    AG_SPLINE* cur = bs;
    double S[2] = {L[0], L[1]};
    for (int guard = 0; guard < 100000; ++guard) {
        AG_CURVE* pc = upPcurve(curTe);
        AG_SPLINE* nx = cur->next;
        // A null next or the curve's first spline marks the end of this edge's pieces; the walk
        // goes on with the next edge.
        if (nx == nullptr || nx == pc->bs0) {
            curTe = curTe->next;
            AG_CURVE* npc = upPcurve(curTe);
            if (npc == nullptr)
                return 0;
            nx = npc->bs0;
        }
        if (nx == bs)
            return 0;
        if (!upUsable(nx))
            return 0;
        double NF[2], E[2];
        upCtl(nx, nx->node0, NF);
        upCtl(nx, upLastCtl(nx), E);
        cur = nx;
        if (std::fabs(E[0] - a) < o)
            continue;
        // L to S is now the stretch the boundary runs along the line, a single point when the next
        // piece leaves at once.
        S[0] = NF[0];
        S[1] = NF[1];
        const bool leave = E[0] > L[0];
        if (b >= std::min(L[1], S[1]) && b <= std::max(L[1], S[1]))
            return -1;
        if (b > std::max(L[1], S[1]))
            return 0;
        // Arriving and leaving in the same u direction crosses the line: from u = 0 to 2 and on to
        // 5 counts 1 at a = 2, while turning back to 1 counts 0.
        return arrive == leave ? 1 : 0;
    }
    return 0;
}

int ag_tedge_ray_count(double a, double b, AG_TEDGE* te, int* tangential) {
    AG_CURVE* pc = upPcurve(te);
    if (pc == nullptr)
        return 0;
    int count = 0;
    AG_SPLINE* bs = pc->bs0;
    do {
        double lo[2], hi[2];
        ag_spline_end_box2(bs, lo, hi);
        if (!(b > hi[1])) {
            // The tolerance grows with the size of the u values: a piece from 100 to 104 uses 102
            // + 4 = 106 times ag_tol_param.
            const double o =
                ag_tol_param * std::max(1.0, std::fabs(lo[0] + hi[0]) / 2 + (hi[0] - lo[0]));
            // Strictly between its ends a monotone piece meets the line once. If the point is
            // below the whole box, that crossing lies above it and needs no solving.
            if (lo[0] + o <= a && a <= hi[0] - o) {
                if (b < lo[1]) {
                    ++count;
                } else {
                    int st = 0;
                    const int r = ag_spline_ray_test(a, b, bs, &st);
                    if (st != 0 && tangential != nullptr)
                        *tangential = 1;
                    if (r < 0)
                        return -1;
                    count += r;
                }
            } else {
                const int r = ag_boundary_vertex_parity(a, b, o, te, bs);
                if (r < 0)
                    return -1;
                count += r;
            }
        }
        bs = bs->next;
    } while (bs != nullptr && bs != pc->bs0);
    return count;
}

int ag_boundary_uv_parity(double a, double b, AG_TEDGE* first, int outer, int* tangential) {
    if (tangential != nullptr)
        *tangential = 0;
    if (first == nullptr || !std::isfinite(a) || !std::isfinite(b))
        return AG_UV_PARITY_FAIL;
    // Every piece must be usable and monotone, and the loop closed.
    AG_TEDGE* te = first;
    double prevEnd[2] = {}, firstStart[2] = {};
    bool any = false;
    do {
        AG_CURVE* pc = upPcurve(te);
        if (pc == nullptr)
            return AG_UV_PARITY_FAIL;
        AG_SPLINE* bs = pc->bs0;
        do {
            if (!upUsable(bs) || !upMonotone(bs))
                return AG_UV_PARITY_FAIL;
            double F[2], L[2];
            upCtl(bs, bs->node0, F);
            upCtl(bs, upLastCtl(bs), L);
            if (!any) {
                firstStart[0] = F[0];
                firstStart[1] = F[1];
            } else if (std::hypot(F[0] - prevEnd[0], F[1] - prevEnd[1]) > 10 * ag_tol_point) {
                return AG_UV_PARITY_FAIL;
            }
            prevEnd[0] = L[0];
            prevEnd[1] = L[1];
            any = true;
            bs = bs->next;
        } while (bs != nullptr && bs != pc->bs0);
        te = te->next;
    } while (te != nullptr && te != first);
    // The last end must meet the first start as well: in an open chain the ray could slip through
    // the gap and the parity would mean nothing.
    if (!any ||
        std::hypot(firstStart[0] - prevEnd[0], firstStart[1] - prevEnd[1]) > 10 * ag_tol_point)
        return AG_UV_PARITY_FAIL;
    // An inner boundary adds one to the count, which swaps the sides. One crossing gives 1 for an
    // outer loop and (1 + 1) % 2 = 0 for an inner one, where the point is in the hole.
    const int innerFlag = outer != 0 ? 0 : 1;
    double u0 = 0.0, u1 = 0.0;
    AG_BOX* box = first->owner != nullptr ? ag_boundary_param_box(first->owner) : nullptr;
    if (box != nullptr) {
        const double P[2] = {a, b};
        if (ag_box_contains_point(P, box, 2) == 0)
            return innerFlag;
        u0 = box->min[0];
        u1 = box->max[0];
    }
    const double s = std::max(1.0, std::fabs(u0 + u1) / 2 + (u1 - u0));
    const double tol = ag_tol_param * s;
    int count = 0;
    te = first;
    do {
        AG_CURVE* pc = upPcurve(te);
        AG_BOX* cb = pc != nullptr ? ag_box_of(pc) : nullptr;
        // The margin in u keeps edges that just reach the line, whose end vertex must still be
        // judged. An edge with no box is counted in full.
        if (cb == nullptr || (b <= cb->max[1] && a >= cb->min[0] - tol && a <= cb->max[0] + tol)) {
            const int r = ag_tedge_ray_count(a, b, te, tangential);
            if (r < 0)
                return r;
            count += r;
        }
        te = te->next;
    } while (te != nullptr && te != first);
    return (count + innerFlag) % 2;
}

// ---------------------------------------------------------------------------
// Iso-line crossings of a face's boundaries.

namespace {

void upAdd(double x, AG_CP_LIST** list) {
    if (list != nullptr)
        ag_cp_list_add_sorted(x, list);
}

// The vertex at the end of bs on the line (coordinate k fixed at a).
void upVertexCross(int k, double a, AG_SPLINE* bs, AG_TEDGE* te, AG_CP_LIST** cross,
                   AG_CP_LIST** touch) {
    const double tp = ag_tol_param;
    double F[2], L[2];
    upCtl(bs, bs->node0, F);
    upCtl(bs, upLastCtl(bs), L);
    if (std::fabs(L[k] - a) >= tp)
        return;
    if (std::fabs(F[k] - a) < tp) {
        upAdd(F[1 - k], touch);
        upAdd(L[1 - k], touch);
        return;
    }
    const bool arrive = L[k] > F[k];
    AG_TEDGE* curTe = te;
    AG_SPLINE* cur = bs;
    for (int guard = 0; guard < 100000; ++guard) {
        AG_CURVE* pc = upPcurve(curTe);
        AG_SPLINE* nx = cur->next;
        if (nx == nullptr || nx == pc->bs0) {
            curTe = curTe->next;
            if (curTe == nullptr || upPcurve(curTe) == nullptr)
                return;
            nx = upPcurve(curTe)->bs0;
        }
        if (nx == bs || !upUsable(nx))
            return;
        double S[2], E[2];
        upCtl(nx, nx->node0, S);
        upCtl(nx, upLastCtl(nx), E);
        cur = nx;
        if (std::fabs(E[k] - a) < tp)
            continue;
        const bool leave = E[k] > L[k];
        const bool run = std::fabs(S[1 - k] - L[1 - k]) >= tp;
        // Values along the line: v for a vertical line, u for a horizontal
        // one; the horizontal twin mirrors the order.
        const double l = L[1 - k], s = S[1 - k];
        const bool vert = k == 0;
        // Passing through gives one crossing even when the boundary runs along the line in
        // between. For a boundary with the face on its left, the end chosen is the one where the
        // face begins: on a vertical line, arriving rightwards with a run from v = 2 to 3 adds 3.
        if (arrive == leave) {
            const bool high = vert ? arrive : !arrive;
            upAdd(high ? std::max(l, s) : std::min(l, s), cross);
        } else if (run) {
            // Turning back after a run counts only when the run separates two stretches of a face
            // on the left: arriving rightwards at v = 3 and going down to 1 adds both values,
            // going up from 1 to 3 adds none.
            const bool both =
                vert ? (arrive ? l > s + tp : s > l + tp) : (arrive ? s > l + tp : l > s + tp);
            if (both) {
                upAdd(l, cross);
                upAdd(s, cross);
            }
        } else {
            // The boundary touches the line and turns back.
            upAdd(l, touch);
            upAdd(s, touch);
        }
        return;
    }
}

int upFaceCross(int k, double a, AG_BOUNDARY* first, AG_CP_LIST** cross, AG_CP_LIST** touch,
                int* status) {
    if (status != nullptr)
        *status = 0;
    if (first == nullptr || !std::isfinite(a))
        return 0;
    const double d = upTol(a);
    AG_BOUNDARY* b = first;
    do {
        AG_BOX* box = ag_boundary_param_box(b);
        if (box == nullptr || (box->min[k] - a <= d && a - box->max[k] <= d)) {
            AG_TEDGE* te = b->te0;
            if (te != nullptr) {
                do {
                    AG_CURVE* pc = upPcurve(te);
                    if (pc != nullptr) {
                        AG_SPLINE* bs = pc->bs0;
                        do {
                            // An unusable piece raises the status and is passed over; the other
                            // pieces still give their crossings.
                            if (upUsable(bs)) {
                                double lo[2], hi[2];
                                ag_spline_end_box2(bs, lo, hi);
                                if (a > lo[k] + d && a < hi[k] - d) {
                                    double x = 0.0, t = 0.0;
                                    int st = 0;
                                    const int found = k == 0 ? ag_spline_v_at_u(a, bs, &x, &t, &st)
                                                             : ag_spline_u_at_v(a, bs, &x, &t, &st);
                                    if (st != 0 && status != nullptr)
                                        *status = 1;
                                    if (found != 0)
                                        upAdd(x, cross);
                                } else if (std::fabs(a - lo[k]) <= d || std::fabs(a - hi[k]) <= d) {
                                    // Near an end the vertex rule decides; it adds nothing when
                                    // only the start of bs is on the line.
                                    upVertexCross(k, a, bs, te, cross, touch);
                                }
                            } else if (status != nullptr) {
                                *status = 1;
                            }
                            bs = bs->next;
                        } while (bs != nullptr && bs != pc->bs0);
                    }
                    te = te->next;
                } while (te != nullptr && te != b->te0);
            }
        }
        b = b->next;
    } while (b != nullptr && b != first);
    // The lists hold the free coordinate, so a line u = a clamps its v values, hence 1 - k.
    if (cross != nullptr)
        ag_cross_list_clamp(first, 1 - k, *cross);
    if (touch != nullptr)
        ag_cross_list_clamp(first, 1 - k, *touch);
    return 0;
}

} // namespace

int ag_face_cross_u(double a, AG_BOUNDARY* first, AG_CP_LIST** cross, AG_CP_LIST** touch,
                    int* status) {
    return upFaceCross(0, a, first, cross, touch, status);
}

int ag_face_cross_v(double a, AG_BOUNDARY* first, AG_CP_LIST** cross, AG_CP_LIST** touch,
                    int* status) {
    return upFaceCross(1, a, first, cross, touch, status);
}

int ag_cross_list_clamp(AG_BOUNDARY* b, int index, AG_CP_LIST* list) {
    if (b == nullptr || list == nullptr || b->owner == nullptr || b->owner->srf == nullptr)
        return 0;
    auto* srf = static_cast<AG_SURFACE*>(b->owner->srf);
    if (srf->id != AG_SURFACE_ID || srf->node0 == nullptr || srf->noden == nullptr)
        return 0;
    // The domain runs from the surface's first node to its last. Clamping cannot reorder an
    // ascending list, so the list stays sorted.
    const double lo = index == 0 ? *srf->node0->u : *srf->node0->v;
    const double hi = index == 0 ? *srf->noden->u : *srf->noden->v;
    int changed = 0;
    // Every entry, a value of exactly 0.0 included.
    for (AG_CPOINT* p = list->cp1; p != nullptr; p = p->next) {
        if (p->P[0] < lo) {
            p->P[0] = lo;
            ++changed;
        } else if (p->P[0] > hi) {
            p->P[0] = hi;
            ++changed;
        }
    }
    return changed;
}

int ag_face_interior_uv(AG_FACE* face, double* u, double* v, double tol, int* tangential) {
    if (tangential != nullptr)
        *tangential = 0;
    if (face == nullptr || face->ob == nullptr || u == nullptr || v == nullptr)
        return 0;
    AG_BOX* box = ag_boundary_param_box(face->ob);
    if (box == nullptr || !std::isfinite(box->min[0]) || !std::isfinite(box->min[1]) ||
        !std::isfinite(box->max[0]) || !std::isfinite(box->max[1]) ||
        !(box->max[0] > box->min[0]) || !(box->max[1] > box->min[1]))
        return 0;
    int found = 0;
    // pass 0: iso-u lines i = 2..16; pass 1: iso-v lines i = 2..128.
    for (int pass = 0; pass < 2 && found == 0; ++pass) {
        const int k = pass;
        const int last = pass == 0 ? 16 : 128;
        for (int i = 2; i <= last && found == 0; ++i) {
            // The first seven lines are drawn slightly towards the low side: in a box from 0 to 10
            // the line i = 2 lies at 4.9, not 5, so a vertex at the exact middle does not fall on
            // it.
            const double s = i <= 8 ? 0.98 : 1.0;
            const double a = box->min[k] + ag_dyadic_fraction(i) * (box->max[k] - box->min[k]) * s;
            AG_CP_LIST* list = nullptr;
            int st = 0;
            (void)(k == 0 ? ag_face_cross_u(a, face->ob, &list, nullptr, &st)
                          : ag_face_cross_v(a, face->ob, &list, nullptr, &st));
            if (st != 0 && tangential != nullptr)
                *tangential = 1;
            double p0[1] = {0.0}, p1[1] = {0.0};
            if (list != nullptr && list->dim == 1 &&
                ag_cp_list_widest_pair(list, p0, p1, tol) != 0) {
                // Crossings at 1 and 3 give 0.48 + 1.56 = 2.04, a little past the middle.
                const double mid = 0.48 * p0[0] + 0.52 * p1[0];
                *u = k == 0 ? a : mid;
                *v = k == 0 ? mid : a;
                found = 1;
            }
            ag_cp_list_free(&list);
        }
    }
    return found;
}
