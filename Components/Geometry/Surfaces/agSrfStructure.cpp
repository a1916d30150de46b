/*
 * Answers structural questions about a spline surface by walking its linked node net: span counts,
 * clamped or periodic ends, closed directions, and sides that shrink to a point. The domain runs
 * from node0 to noden, and nodes linked beyond them carry the outer knots. Knot multiplicity is
 * read by comparing knot pointers, not values, so nodes at a multiple knot must share one knot
 * address. Sides are numbered 0 for lowest v, 1 for highest u, 2 for highest v and 3 for lowest u.
 * Pole tests consult the stored flags first and measure control points otherwise. Closedness
 * detection temporarily changes the surface's form field.
 */
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>
#include <vector>

using namespace agalg;

namespace {

// Doubles for two Euclidean points: on the stack for small dimensions.
class StructPointPair {
public:
    // Two points of up to 8 coordinates fit the 16 local doubles. If the allocation for a larger
    // dimension fails, a_ falls back to local_, which is too small, so callers must test ok()
    // before touching a() or b().
    explicit StructPointPair(int dim) : n_(static_cast<size_t>(dim)) {
        if (dim > 8)
            heap_ = ag_dbl_alloc(2 * n_);
        a_ = heap_ != nullptr ? heap_ : local_;
        b_ = a_ + n_;
    }
    ~StructPointPair() {
        if (heap_ != nullptr)
            ag_dbl_free(&heap_, 2 * n_);
    }
    // Copying is barred because a_ and b_ may point into the object's own local_, and a copied
    // heap_ would be freed twice.
    StructPointPair(const StructPointPair&) = delete;
    StructPointPair& operator=(const StructPointPair&) = delete;
    bool ok() const { return n_ <= 8 || heap_ != nullptr; }
    double* a() { return a_; }
    double* b() { return b_; }

private:
    size_t n_;
    double local_[16];
    double* heap_ = nullptr;
    double* a_;
    double* b_;
};

// The first node of a side's control points and the link to walk along.
AG_SNODE* structSideStart(AG_SURFACE* S, int side) {
    switch (side) {
    case 0:
    case 3:
        return S->node0;
    case 1:
        return srfBottomRight(S);
    case 2:
        return srfTopLeft(S);
    default:
        return nullptr;
    }
}

// Sides 0 and 2 run along u, sides 1 and 3 along v. The walk follows the links to their end, so it
// also covers control points beyond noden.
AG_SNODE* structSideNext(AG_SNODE* nd, int side) {
    return side == 0 || side == 2 ? nd->unext : nd->vnext;
}

// Squared diagonal of the stored box, or -1 without a valid box. Callers test the sign and then
// fall back to the fixed point tolerance.
double structBoxDiag2(AG_SURFACE* S) {
    if (!ag_box_valid(S->box))
        return -1.0;
    return ag_v_dist2(S->box->min, S->box->max, S->dim);
}

// A pole field holds 1 for the low end, 2 for the high end and 3 for both. With polev == 2, side 2
// is flagged and side 0 is not.
bool structPoleFlag(AG_SURFACE* S, int side) {
    const int p = side == 0 || side == 2 ? S->polev : S->poleu;
    const bool minSide = side == 0 || side == 3;
    return p == 3 || (p == 1 && minSide) || (p == 2 && !minSide);
}

// Counts only spans of nonzero length: a step between two nodes sharing a knot pointer is skipped.
// With knots 0, 1, 1, 2 there are three steps but the result is 2.
template <bool U> int structNumSpans(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!srfUsable(S))
        return 0;
    const int n = D::spans(S);
    if (n < 2)
        return n;
    int count = 0;
    AG_SNODE* nd = S->node0;
    for (int i = 0; i < n && nd != nullptr && D::next(nd) != nullptr; ++i, nd = D::next(nd))
        if (D::knot(nd) != D::knot(D::next(nd)))
            ++count;
    return count;
}

// An end is clamped when the m - 1 nodes outside it share its knot, which makes m nodes there
// including the end itself. For a cubic, two steps are taken beyond each end. Degree 1 needs no
// outer nodes and passes at once.
template <bool U> int structClamped(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!srfUsable(S))
        return 0;
    const int m = D::deg(S);
    if (m == 1)
        return 1;
    AG_SNODE* nd = S->node0;
    for (int i = 0; i < m - 1; ++i) {
        nd = D::prev(nd);
        if (nd == nullptr || D::knot(nd) != D::knot(S->node0))
            return 0;
    }
    nd = S->noden;
    for (int i = 0; i < m - 1; ++i) {
        nd = D::next(nd);
        if (nd == nullptr || D::knot(nd) != D::knot(S->noden))
            return 0;
    }
    return 1;
}

// Needs form 2 and m - 1 outer nodes at each end, none of them sharing the end knot. This looks at
// the knots alone; whether the control points repeat is tested in structDetectDir.
template <bool U> int structPeriodicKnots(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!srfUsable(S) || D::form(S) != 2)
        return 0;
    const int m = D::deg(S);
    AG_SNODE* nd = S->node0;
    for (int i = 0; i < m - 1; ++i) {
        nd = D::prev(nd);
        if (nd == nullptr || D::knot(nd) == D::knot(S->node0))
            return 0;
    }
    nd = S->noden;
    for (int i = 0; i < m - 1; ++i) {
        nd = D::next(nd);
        if (nd == nullptr || D::knot(nd) == D::knot(S->noden))
            return 0;
    }
    return 1;
}

// Compares the first and the last control line across direction U (the
// first and last columns for u): stored coordinates, and proportional
// weights when the other direction is rational.
template <bool U> int structClosedTol(AG_SURFACE* S, double tol2) {
    using D = SrfDir<U>;
    // Unclamped ends give -1, not 0: there the outer control points need not lie on the boundary,
    // so comparing them would decide nothing.
    if (!srfUsable(S) || structClamped<U>(S) == 0)
        return -1;
    AG_SNODE* first = S->node0;
    AG_SNODE* last = S->node0;
    while (D::next(last) != nullptr)
        last = D::next(last);
    const int dim = S->dim;
    const bool weights = (U ? S->ratv : S->ratu) != 0;
    double a = 0.0, b = 0.0;
    bool firstPair = true;
    for (; first != nullptr && last != nullptr; first = D::across(first), last = D::across(last)) {
        if (first->Pw == nullptr || last->Pw == nullptr)
            return -1;
        if (ag_v_dist2(first->Pw, last->Pw, dim) > tol2)
            return 0;
        if (!weights)
            continue;
        const double wf = first->Pw[dim], wl = last->Pw[dim];
        // The first pair fixes the ratio between the two lines' weights, and later pairs must keep
        // it. With 1 and 2 first, a pair 0.5 and 1 passes since 0.5 * 2 - 1 * 1 = 0, while 1 and 1
        // gives 1 * 2 - 1 * 1 = 1 and fails. The result -2 means the coordinates matched up to
        // here but the weights did not.
        if (firstPair) {
            a = wf;
            b = wl;
            firstPair = false;
        }
        if (std::fabs(wf * b - wl * a) > 2.0 * a * b * tol2)
            return -2;
    }
    return 1;
}

template <bool U>
int structDetectDir(AG_SURFACE* S, double knotTol, double d2, const double* dom, int n) {
    using D = SrfDir<U>;
    // Periodic structure: the control points repeat a period on and the
    // knots outside the domain continue those inside.
    if (D::deg(S) >= 2) {
        const int len = S->dim + ((U ? S->ratu : S->ratv) != 0 ? 1 : 0);
        const double lo = D::lo(S), hi = D::hi(S);
        bool periodic = true;
        for (AG_SNODE* A = S->node0; A != nullptr && periodic; A = D::across(A)) {
            // B starts one period, that is spans(S) nodes, after A, and must hold the same control
            // point.
            AG_SNODE* B = A;
            for (int i = 0; i < D::spans(S) && B != nullptr; ++i)
                B = D::next(B);
            if (B == nullptr || A->Pw == nullptr || B->Pw == nullptr ||
                ag_v_dist2(A->Pw, B->Pw, len) > d2) {
                periodic = false;
                break;
            }
            AG_SNODE* A1 = A;
            AG_SNODE* Ap = A;
            AG_SNODE* Bp = B;
            // Four nodes move together: B onward past the domain end with A1 onward from the
            // start, Ap back before the start with Bp back from the end. On a domain 0 to 4, B at
            // knot 5 is matched with A1 at 1 (both offset 1), and Ap at -1 with Bp at 3 (both
            // offset -1). The number of nodes after B sets how many are checked.
            while (periodic && D::next(B) != nullptr) {
                B = D::next(B);
                A1 = D::next(A1);
                Bp = D::prev(Bp);
                Ap = D::prev(Ap);
                if (A1 == nullptr || Ap == nullptr || Bp == nullptr || B->Pw == nullptr ||
                    A1->Pw == nullptr) {
                    periodic = false;
                    break;
                }
                if (std::fabs((*D::knot(B) - hi) - (*D::knot(A1) - lo)) > knotTol ||
                    std::fabs((*D::knot(Ap) - lo) - (*D::knot(Bp) - hi)) > knotTol ||
                    ag_v_dist2(B->Pw, A1->Pw, len) > d2)
                    periodic = false;
            }
        }
        if (periodic)
            return 2;
    }
    // Closedness by evaluation along the boundary lines at the knots across.
    const int saved = D::form(S);
    // The form is zeroed while the two ends are evaluated, so S is briefly altered and must not be
    // used elsewhere meanwhile. A new return below has to restore the saved value, as the two
    // present ones do.
    D::form(S) = 0;
    std::vector<double> P(static_cast<size_t>(2 * n));
    int result = 1;
    // dom is ordered low u, low v, high u, high v.
    const double lo = U ? dom[0] : dom[1], hi = U ? dom[2] : dom[3];
    for (AG_SNODE* nd = S->node0; nd != nullptr; nd = D::across(nd)) {
        const double x = U ? *nd->v : *nd->u;
        const int r1 =
            U ? ag_srf_eval_point(lo, x, S, P.data()) : ag_srf_eval_point(x, lo, S, P.data());
        const int r2 = U ? ag_srf_eval_point(hi, x, S, P.data() + n)
                         : ag_srf_eval_point(x, hi, S, P.data() + n);
        if (r1 < 0 || r2 < 0) {
            D::form(S) = saved;
            return -1;
        }
        // A zero distance tolerance selects the relative comparison instead of an absolute one.
        const bool same = d2 > 0.0 ? ag_v_eq_tol2(P.data(), P.data() + n, d2, n) != 0
                                   : ag_v_eq_rel(P.data(), P.data() + n, n) != 0;
        if (!same) {
            result = 0;
            break;
        }
        // Only the nv + 1 (nu + 1) knot lines of the domain are sampled.
        if ((U ? nd->v : nd->u) == (U ? S->noden->v : S->noden->u))
            break;
    }
    D::form(S) = saved;
    return result;
}

// Other two-parameter objects: five lines across each direction.
int structDetectGeneric(void* obj, double d2, const double* dom, int n, bool uDir) {
    std::vector<double> P(static_cast<size_t>(2 * n));
    // Samples at quarters of the other direction, ends included: for a range 0 to 8 the lines lie
    // at 0, 2, 4, 6 and 8. A gap between these lines goes unnoticed, so 1 is a sampled result, and
    // periodicity (2) is not reported.
    for (int k = 0; k <= 4; ++k) {
        const double x =
            uDir ? dom[1] + (dom[3] - dom[1]) * k / 4.0 : dom[0] + (dom[2] - dom[0]) * k / 4.0;
        const int r1 = uDir ? ag_srf_eval_point(dom[0], x, obj, P.data())
                            : ag_srf_eval_point(x, dom[1], obj, P.data());
        const int r2 = uDir ? ag_srf_eval_point(dom[2], x, obj, P.data() + n)
                            : ag_srf_eval_point(x, dom[3], obj, P.data() + n);
        if (r1 < 0 || r2 < 0)
            return -1;
        const bool same = d2 > 0.0 ? ag_v_eq_tol2(P.data(), P.data() + n, d2, n) != 0
                                   : ag_v_eq_rel(P.data(), P.data() + n, n) != 0;
        if (!same)
            return 0;
    }
    return 1;
}

} // namespace

int ag_srf_num_spans_u(AG_SURFACE* srf) {
    return structNumSpans<true>(srf);
}

int ag_srf_num_spans_v(AG_SURFACE* srf) {
    return structNumSpans<false>(srf);
}

int ag_srf_clamped_u(AG_SURFACE* srf) {
    return structClamped<true>(srf);
}

int ag_srf_clamped_v(AG_SURFACE* srf) {
    return structClamped<false>(srf);
}

// Counts the end node plus the nodes outside the domain that share its knot, stepping away from
// the domain. A usable side therefore gives at least 1, and a clamped cubic end gives 3 or more.
int ag_srf_side_knot_mult(AG_SURFACE* srf, int side) {
    if (!srfUsable(srf) || side < 0 || side > 3)
        return 0;
    AG_SNODE* start = side == 0 || side == 3 ? srf->node0 : srf->noden;
    const bool vKnot = side == 0 || side == 2;
    auto step = [side](AG_SNODE* nd) {
        return side == 0 ? nd->vprev : side == 1 ? nd->unext : side == 2 ? nd->vnext : nd->uprev;
    };
    const double* k = vKnot ? start->v : start->u;
    int count = 0;
    for (AG_SNODE* nd = start; nd != nullptr && (vKnot ? nd->v : nd->u) == k; nd = step(nd))
        ++count;
    return count;
}

int ag_srf_periodic_knots_u(AG_SURFACE* srf) {
    return structPeriodicKnots<true>(srf);
}

int ag_srf_periodic_knots_v(AG_SURFACE* srf) {
    return structPeriodicKnots<false>(srf);
}

int ag_srf_closed_u_tol(AG_SURFACE* srf, double tol2) {
    return structClosedTol<true>(srf, tol2);
}

int ag_srf_closed_v_tol(AG_SURFACE* srf, double tol2) {
    return structClosedTol<false>(srf, tol2);
}

// Folds -2 into -1, so callers cannot tell mismatched weights from a surface that could not be
// compared; the _tol form keeps them apart.
int ag_srf_closed_u(AG_SURFACE* srf) {
    const int r = structClosedTol<true>(srf, ag_tol_point2);
    return r == -2 ? -1 : r;
}

int ag_srf_closed_v(AG_SURFACE* srf) {
    const int r = structClosedTol<false>(srf, ag_tol_point2);
    return r == -2 ? -1 : r;
}

int ag_srf_side_is_pole(AG_SURFACE* srf, int side) {
    if (side < 0 || side > 3 || !srfUsable(srf))
        return 0;
    // Once either pole field is set, the flags alone decide for all four sides and no control
    // point is measured.
    if (srf->poleu != 0 || srf->polev != 0)
        return structPoleFlag(srf, side) ? 1 : 0;
    // The degree across the side is what counts: with lower knot multiplicity the outer control
    // points need not lie on the surface's edge, and their coincidence would not prove a pole.
    const int across = side == 0 || side == 2 ? srf->mv : srf->mu;
    if (ag_srf_side_knot_mult(srf, side) < across)
        return 0;
    const double diag2 = structBoxDiag2(srf);
    // This is a squared tolerance, so the distance allowed is the box diagonal times the square
    // root of ag_eps. For a diagonal of 10, t2 is 100 * ag_eps.
    const double t2 = diag2 >= 0.0 ? diag2 * ag_eps : ag_tol_point2;
    StructPointPair pts(srf->dim);
    if (!pts.ok())
        return 0;
    AG_SNODE* nd = structSideStart(srf, side);
    if (nd == nullptr || nd->Pw == nullptr)
        return 0;
    srfEuclid(srf, nd->Pw, pts.a());
    // Each point is compared with the first one, not with its neighbour, so small steps cannot add
    // up to a long side that still passes.
    for (nd = structSideNext(nd, side); nd != nullptr; nd = structSideNext(nd, side)) {
        if (nd->Pw == nullptr)
            return 0;
        srfEuclid(srf, nd->Pw, pts.b());
        if (ag_v_dist2(pts.a(), pts.b(), srf->dim) > t2)
            return 0;
    }
    return 1;
}

// Weaker than a pole: it is enough that the first two or the last two control points of the side
// coincide. A flagged side answers 1 directly, but flags on other sides do not stop the
// measurement here.
int ag_srf_side_end_collapsed(AG_SURFACE* srf, int side) {
    if (side < 0 || side > 3 || !srfUsable(srf))
        return 0;
    if (structPoleFlag(srf, side))
        return 1;
    const int along = side == 0 || side == 2 ? srf->mv : srf->mu;
    if (ag_srf_side_knot_mult(srf, side) < along)
        return 0;
    const double diag2 = structBoxDiag2(srf);
    // Here the tolerance is a length, the diagonal times ag_eps, unlike the squared one in
    // ag_srf_side_is_pole.
    const double tol = diag2 >= 0.0 ? std::sqrt(diag2) * ag_eps : ag_tol_point;
    std::vector<AG_SNODE*> nodes;
    for (AG_SNODE* nd = structSideStart(srf, side); nd != nullptr; nd = structSideNext(nd, side))
        nodes.push_back(nd);
    if (nodes.size() < 2)
        return 0;
    std::vector<double> a(static_cast<size_t>(srf->dim)), b(static_cast<size_t>(srf->dim));
    auto same = [&](AG_SNODE* p, AG_SNODE* q) {
        if (p->Pw == nullptr || q->Pw == nullptr)
            return false;
        srfEuclid(srf, p->Pw, a.data());
        srfEuclid(srf, q->Pw, b.data());
        return ag_v_eq_tol(a.data(), b.data(), tol, srf->dim) != 0;
    };
    return same(nodes[0], nodes[1]) || same(nodes[nodes.size() - 2], nodes.back()) ? 1 : 0;
}

// Looks for equal neighbours anywhere along the side, without asking for a clamped end. A side
// flagged as a pole gives 0, since its points are expected to coincide.
int ag_srf_side_repeated_cvs(AG_SURFACE* srf, int side, double tol) {
    if (side < 0 || side > 3 || !srfUsable(srf) || structPoleFlag(srf, side))
        return 0;
    const bool homog = srfHomogeneous(srf);
    std::vector<double> a(static_cast<size_t>(srf->dim)), b(static_cast<size_t>(srf->dim));
    AG_SNODE* prev = nullptr;
    for (AG_SNODE* nd = structSideStart(srf, side); nd != nullptr;
         prev = nd, nd = structSideNext(nd, side)) {
        if (nd->Pw == nullptr)
            return 0;
        // A weight near zero counts as a hit, and is tested before srfEuclid is given the point.
        if (homog && std::fabs(nd->Pw[srf->dim]) <= ag_eps)
            return 1;
        if (prev == nullptr)
            continue;
        srfEuclid(srf, prev->Pw, a.data());
        srfEuclid(srf, nd->Pw, b.data());
        if (ag_v_eq_tol(a.data(), b.data(), tol, srf->dim) != 0)
            return 1;
    }
    return 0;
}

int ag_srf_side_repeated_cvs_check(AG_SURFACE* srf, int side) {
    if (!srfUsable(srf))
        return 0;
    const double diag2 = structBoxDiag2(srf);
    return ag_srf_side_repeated_cvs(srf, side,
                                    diag2 >= 0.0 ? std::sqrt(diag2) * ag_eps : ag_tol_point);
}

// The margin scales with the domain: for u from 0 to 4 it is 4 * ag_eps10. Near a corner where two
// pole sides meet, the lower side number wins; -1 means no pole side or unusable input.
int ag_srf_uv_pole_side(AG_SURFACE* srf, double u, double v) {
    if (!srfUsable(srf) || !finite2(u, v))
        return -1;
    const double umin = *srf->node0->u, vmin = *srf->node0->v;
    const double umax = *srf->noden->u, vmax = *srf->noden->v;
    const double tu = ag_eps10 * (umax - umin), tv = ag_eps10 * (vmax - vmin);
    if (std::fabs(v - vmin) <= tv && ag_srf_side_is_pole(srf, 0))
        return 0;
    if (std::fabs(u - umax) <= tu && ag_srf_side_is_pole(srf, 1))
        return 1;
    if (std::fabs(v - vmax) <= tv && ag_srf_side_is_pole(srf, 2))
        return 2;
    if (std::fabs(u - umin) <= tu && ag_srf_side_is_pole(srf, 3))
        return 3;
    return -1;
}

// The sign gives the direction, positive for u sides and negative for v sides; the size is 1 for
// the low end and 2 for the high end. Surfaces without pole flags give 0 even if a side is
// collapsed geometrically.
int ag_srf_uv_pole_code(AG_SURFACE* srf, double u, double v) {
    if (!srfUsable(srf) || (srf->poleu == 0 && srf->polev == 0))
        return 0;
    switch (ag_srf_uv_pole_side(srf, u, v)) {
    case 0:
        return -1;
    case 1:
        return 2;
    case 2:
        return -2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// Both ends belong to the domain and no tolerance is applied. A NaN parameter fails the
// comparisons and gives 0.
int ag_srf_uv_in_domain(AG_SURFACE* srf, double u, double v) {
    if (!srfUsable(srf))
        return 0;
    return *srf->node0->u <= u && u <= *srf->noden->u && *srf->node0->v <= v && v <= *srf->noden->v
               ? 1
               : 0;
}

int ag_srf_corner_sides_equal(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return 0;
    AG_SNODE* n00 = srf->node0;
    AG_SNODE* n10 = n00->unext;
    AG_SNODE* n01 = n00->vnext;
    if (n10 == nullptr || n01 == nullptr || n10->vnext == nullptr)
        return 0;
    AG_SNODE* n11 = n10->vnext;
    if (n00->Pw == nullptr || n10->Pw == nullptr || n01->Pw == nullptr || n11->Pw == nullptr)
        return 0;
    // Only the net's first cell is examined, in at most three stored coordinates. The differences
    // are between squared lengths: opposite edges of 3 and 3.1 differ by 0.61, not 0.1.
    const int n = srf->dim < 3 ? srf->dim : 3;
    const double a = ag_v_dist2(n10->Pw, n00->Pw, n), b = ag_v_dist2(n11->Pw, n01->Pw, n);
    const double c = ag_v_dist2(n01->Pw, n00->Pw, n), d = ag_v_dist2(n11->Pw, n10->Pw, n);
    return std::fabs(a - b) <= ag_tol_point && std::fabs(c - d) <= ag_tol_point ? 1 : 0;
}

int ag_srf_is_bezier_patch(AG_SURFACE* srf) {
    if (!srfUsable(srf) || srf->nu != 1 || srf->nv != 1)
        return 0;
    // The type settles these cases before any knots are looked at; other single-span surfaces must
    // be clamped both ways.
    if (srf->stype == AG_CTYPE_BEZIER01)
        return 1;
    if (srf->stype == AG_CTYPE_POWER || srf->stype == AG_CTYPE_POWER01)
        return 0;
    return ag_srf_clamped_u(srf) && ag_srf_clamped_v(srf) ? 1 : 0;
}

int ag_srf_has_nonunit_weights(AG_SURFACE* srf, double tol) {
    // Without the rational mark in u the slot after the coordinates is not read.
    if (!srfUsable(srf) || srf->ratu < 1)
        return 0;
    for (AG_SNODE* c = srf->node0; c != nullptr; c = c->unext)
        for (AG_SNODE* nd = c; nd != nullptr; nd = nd->vnext)
            if (nd->Pw != nullptr && std::fabs(nd->Pw[srf->dim] - 1.0) > tol)
                return 1;
    return 0;
}

// Reports 0 open, 1 closed or 2 periodic per direction, and returns 1 if either is nonzero. The
// outputs are cleared first and filled only after both directions succeed, so a failure looks the
// same as an open surface.
int ag_srf_detect_closed(void* obj, double knotTol, double distTol, int* cu, int* cv) {
    if (cu != nullptr)
        *cu = 0;
    if (cv != nullptr)
        *cv = 0;
    if (obj == nullptr || std::isnan(knotTol) || std::isnan(distTol))
        return 0;
    if (knotTol < 0.0)
        knotTol = 0.0;
    // Squaring drops the sign, so -0.1 acts like 0.1, while 0 leads to the relative comparison.
    const double d2 = distTol * distTol;
    const int n = ag_dim(obj);
    double dom[4];
    if (n < 1 || ag_domain(obj, dom) != 0)
        return 0;
    int ru = 0, rv = 0;
    if (ag_class_id(obj) == AG_SURFACE_ID) {
        auto* S = static_cast<AG_SURFACE*>(obj);
        if (!srfUsable(S))
            return 0;
        ru = structDetectDir<true>(S, knotTol, d2, dom, n);
        if (ru < 0)
            return 0;
        rv = structDetectDir<false>(S, knotTol, d2, dom, n);
        if (rv < 0)
            return 0;
    } else {
        ru = structDetectGeneric(obj, d2, dom, n, true);
        rv = structDetectGeneric(obj, d2, dom, n, false);
        if (ru < 0 || rv < 0)
            return 0;
    }
    if (cu != nullptr)
        *cu = ru;
    if (cv != nullptr)
        *cv = rv;
    return ru != 0 || rv != 0 ? 1 : 0;
}
