/*
 * Makes a rectangular array of surfaces fit together by changing them in place, in numbered stages
 * run singly or as a sequence. The stages build on each other: clamping exposes the borders as
 * control point lines, equal degrees, domains and knots make neighbouring nets match node for
 * node, and only then can weights, borders and cross derivatives be matched. Columns follow u and
 * rows follow v, and templates on the direction serve both. The same knot helpers also back the
 * functions that copy, space out or import the knots of one surface; those route through
 * compatSetKnots, which replaces the knot storage.
 */
#include "Components/Geometry/Projection/agSrfArrayCompat.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfGridNav.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace agalg;

namespace {

// Degrees the elevation's fixed tables can reach.
constexpr int kCompatDegreeLimit = 32;
// Highest stage compatStage handles. Longer sequences are cut to it, so a new stage needs both
// changed.
constexpr int kCompatLastStage = 11;

// Every grid line of the direction, by its first-row node, and the line
// count the degree and span count promise.
template <bool U> std::vector<AG_SNODE*> compatLines(AG_SURFACE* S) {
    using D = SrfDir<U>;
    std::vector<AG_SNODE*> out;
    // node0 is not the first node: lines holding the leading knots precede it, so the walk goes
    // back in both directions first.
    AG_SNODE* n = S->node0;
    while (D::prev(n) != nullptr)
        n = D::prev(n);
    while (D::acrossPrev(n) != nullptr)
        n = D::acrossPrev(n);
    for (; n != nullptr; n = D::next(n))
        out.push_back(n);
    // A cubic with 4 spans must have 4 + 6 - 1 = 9 lines. On any other count the list is emptied,
    // which callers take as a refusal.
    if (out.size() != static_cast<size_t>(D::spans(S) + 2 * D::deg(S) - 1))
        out.clear();
    return out;
}

// Gives the lines of the direction the values, a new storage wherever
// fresh[k] is set (line 0 always), shared with the previous line
// otherwise; the storages replaced are freed once each.
template <bool U>
bool compatSetKnots(AG_SURFACE* S, const std::vector<double>& values,
                    const std::vector<bool>& fresh) {
    using D = SrfDir<U>;
    const std::vector<AG_SNODE*> lines = compatLines<U>(S);
    if (lines.empty() || values.size() != lines.size() || fresh.size() != lines.size())
        return false;
    // All storage is allocated before the surface is touched, so running out of memory leaves the
    // old knots in place.
    std::vector<double*> made;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k > 0 && !fresh[k])
            continue;
        double* p = ag_dbl_alloc(1);
        if (p == nullptr) {
            for (double*& q : made)
                ag_dbl_free(&q, 1);
            return false;
        }
        *p = values[k];
        made.push_back(p);
    }
    std::vector<double*> old;
    // Lines sharing a knot are neighbours, so comparing with the last pointer collected is enough
    // to list each storage once and avoid a double free.
    for (AG_SNODE* line : lines)
        if (D::knot(line) != nullptr && (old.empty() || old.back() != D::knot(line)))
            old.push_back(D::knot(line));
    size_t next = 0;
    double* current = nullptr;
    // Takes a new storage under the same condition as the allocation loop; the two tests must stay
    // in step or next runs out of line with made.
    for (size_t k = 0; k < lines.size(); ++k) {
        if (k == 0 || fresh[k])
            current = made[next++];
        for (AG_SNODE* n = lines[k]; n != nullptr; n = D::across(n))
            D::knot(n) = current;
    }
    // Freed only now, when the nodes have been moved to the new storage.
    for (double*& q : old)
        ag_dbl_free(&q, 1);
    // Attributes can hold data derived from the old knots, such as a cached analytic description,
    // so they go too.
    ag_attr_free_all(&S->attr);
    return true;
}

template <bool U> int compatCopyKnots(AG_SURFACE* src, AG_SURFACE* dst) {
    using D = SrfDir<U>;
    // The surfaces must be distinct and agree in degree and span count, since knots are
    // transferred line by line.
    if (!srfUsable(src) || !srfUsable(dst) || src == dst || D::deg(src) != D::deg(dst) ||
        D::spans(src) != D::spans(dst))
        return 0;
    const std::vector<AG_SNODE*> lines = compatLines<U>(src);
    if (lines.empty())
        return 0;
    std::vector<double> values;
    std::vector<bool> fresh;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (D::knot(lines[k]) == nullptr)
            return 0;
        values.push_back(*D::knot(lines[k]));
        // Sharing is judged by pointer, not value, so the destination repeats the source's
        // multiplicity structure exactly.
        fresh.push_back(k == 0 || D::knot(lines[k]) != D::knot(lines[k - 1]));
    }
    return compatSetKnots<U>(dst, values, fresh) ? 1 : 0;
}

template <bool U> int compatUniformKnots(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!srfUsable(S))
        return 0;
    const int m = D::deg(S), n = D::spans(S);
    const size_t count = static_cast<size_t>(n + 2 * m - 1);
    std::vector<double> values(count);
    std::vector<bool> fresh(count, true);
    for (size_t k = 0; k < count; ++k) {
        // Degree 3 with 4 spans has nine lines, i running from -2 to 6. Form 2 keeps these
        // integers as they are; other forms clamp them to 0, 0, 0, 1, 2, 3, 4, 4, 4, with repeats
        // sharing one storage.
        const int i = static_cast<int>(k) - (m - 1); // column index from node0
        if (D::form(S) == 2) {
            values[k] = i;
        } else {
            values[k] = std::clamp(i, 0, n);
            fresh[k] = k == 0 || values[k] != values[k - 1];
        }
    }
    return compatSetKnots<U>(S, values, fresh) ? 1 : 0;
}

template <bool U> int compatKnotsFromSpline(AG_SPLINE* bs, AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (bs == nullptr || !srfUsable(S) || bs->m != D::deg(S) || bs->n != D::spans(S))
        return 0;
    std::vector<double> values;
    std::vector<bool> fresh;
    const double* prev = nullptr;
    // Starts at the spline's very first node, so the leading knots are included. A spline whose
    // node count differs from the surface's lines is refused by compatSetKnots.
    for (AG_CNODE* c = ag_spline_first_node(bs); c != nullptr; c = c->next) {
        if (c->t == nullptr)
            return 0;
        values.push_back(*c->t);
        fresh.push_back(c->t != prev);
        prev = c->t;
    }
    return compatSetKnots<U>(S, values, fresh) ? 1 : 0;
}

// Inserts A's interior knots into B and returns the sum of what the insertions report; 0 also
// stands for refused input. A itself is only read.
template <bool U> int compatMergeKnots(AG_SURFACE* A, AG_SURFACE* B, double tol) {
    using D = SrfDir<U>;
    if (!srfUsable(A) || !srfUsable(B) || A == B)
        return 0;
    // The interior knots of A with their multiplicities are read first:
    // inserting into B never touches A, but the list keeps the walk simple.
    std::vector<std::pair<double, int>> interior;
    const double* end = D::knot(A->noden);
    // Ends at the first node sharing the end knot's storage, which keeps the end knot and its
    // repeats out of the list.
    for (AG_SNODE* n = D::next(A->node0); n != nullptr && D::knot(n) != end; n = D::next(n)) {
        if (!interior.empty() && D::knot(D::prev(n)) == D::knot(n)) {
            ++interior.back().second;
            continue;
        }
        interior.emplace_back(*D::knot(n), 1);
    }
    int total = 0;
    for (const auto& [t, mult] : interior)
        total += U ? ag_srf_insert_knot_u(t, mult, B, tol) : ag_srf_insert_knot_v(t, mult, B, tol);
    return total;
}

// A view of the caller's table, indexed row first. It owns neither the table nor the surfaces, and
// at() gives access to the caller's own pointer.
struct CompatArray {
    AG_SURFACE*** rows;
    int nc, nr;
    AG_SURFACE*& at(int r, int c) const { return rows[r][c]; }
};

// Run once before any stage, which lets the stages dereference array entries without testing them.
bool compatUsable(const CompatArray& a) {
    if (a.rows == nullptr || a.nc < 1 || a.nr < 1)
        return false;
    for (int r = 0; r < a.nr; ++r) {
        if (a.rows[r] == nullptr)
            return false;
        for (int c = 0; c < a.nc; ++c)
            if (!srfUsable(a.at(r, c)))
                return false;
    }
    return true;
}

// Clamps each surface to its own current domain. In a clamped net the outer lines of control
// points define the borders, which the weight and border stages depend on.
void compatClamp(const CompatArray& a) {
    for (int r = 0; r < a.nr; ++r)
        for (int c = 0; c < a.nc; ++c) {
            AG_SURFACE* S = a.at(r, c);
            ag_srf_clamp_u(*S->node0->u, *S->noden->u, S);
            ag_srf_clamp_v(*S->node0->v, *S->noden->v, S);
        }
}

// Raises S one degree at a time until it reaches m in the direction; the
// record keeps its address (contents exchanged with the raised copy).
template <bool U> bool compatRaiseTo(AG_SURFACE* S, int m) {
    using D = SrfDir<U>;
    while (D::deg(S) < m) {
        AG_SURFACE* R = U ? ag_srf_elevate_u(S) : ag_srf_elevate_v(S);
        if (R == nullptr)
            return false;
        (void)ag_srf_exchange(S, R);
        // After the exchange R holds the former contents, so this frees the lower-degree version
        // while the array's pointer stays valid.
        ag_srf_free(&R);
    }
    return true;
}

// Raises all surfaces to the highest degree found, separately in u and v: degrees (2,3) and (5,1)
// both become (5,3). A uniform array returns early, before the limit is tested.
int compatDegrees(const CompatArray& a) {
    int mu = 0, mv = 0;
    bool differ = false;
    for (int r = 0; r < a.nr; ++r)
        for (int c = 0; c < a.nc; ++c) {
            const AG_SURFACE* S = a.at(r, c);
            differ = differ || S->mu != a.at(0, 0)->mu || S->mv != a.at(0, 0)->mv;
            mu = std::max(mu, S->mu);
            mv = std::max(mv, S->mv);
        }
    if (!differ)
        return AG_COMPAT_OK;
    // Tested before the first elevation, so this refusal leaves the array unchanged.
    if (mu >= kCompatDegreeLimit || mv >= kCompatDegreeLimit)
        return AG_COMPAT_DEGREE_LIMIT;
    for (int r = 0; r < a.nr; ++r)
        for (int c = 0; c < a.nc; ++c)
            if (!compatRaiseTo<true>(a.at(r, c), mu))
                return AG_COMPAT_RAISE_U;
    for (int r = 0; r < a.nr; ++r)
        for (int c = 0; c < a.nc; ++c)
            if (!compatRaiseTo<false>(a.at(r, c), mv))
                return AG_COMPAT_RAISE_V;
    return AG_COMPAT_OK;
}

// Acts only on a mixture; an array that is entirely rational or entirely plain passes through
// untouched.
int compatRational(const CompatArray& a) {
    const bool first = srfRational(a.at(0, 0));
    bool mixed = false;
    for (int r = 0; r < a.nr; ++r)
        for (int c = 0; c < a.nc; ++c)
            mixed = mixed || srfRational(a.at(r, c)) != first;
    if (!mixed)
        return AG_COMPAT_OK;
    for (int r = 0; r < a.nr; ++r)
        for (int c = 0; c < a.nc; ++c) {
            AG_SURFACE* S = a.at(r, c);
            // The array continues with plain rational points; a homogeneous
            // surface is divided out first so that marking it plain keeps
            // its shape.
            ag_srf_to_nonhomogeneous(S);
            (void)ag_srf_make_rational(S);
            // Without room for the weights the points keep their width, and
            // marking the surface rational would make every later stage read
            // past them.
            if (!srfRational(S))
                return AG_COMPAT_MAKE_RATIONAL;
            S->ratu = S->ratv = 1;
        }
    return AG_COMPAT_OK;
}

// Stage 4 (U) and 5 (v): each column (row) of surfaces gets one domain that
// starts where the previous column's (row's) first surface ends.
template <bool U> void compatDomains(const CompatArray& a) {
    using D = SrfDir<U>;
    const int lines = U ? a.nc : a.nr, across = U ? a.nr : a.nc;
    // Maps a line and a position within it to array indices: for u the lines are columns, for v
    // they are rows.
    auto at = [&](int line, int k) { return U ? a.at(k, line) : a.at(line, k); };
    for (int line = 0; line < lines; ++line) {
        // Averages the starts and widths across the line. Domains [0,1] and [0,3] in the first
        // column both become [0,2]; a second column of width 1 then gets [2,3].
        double start = 0.0, width = 0.0;
        for (int k = 0; k < across; ++k) {
            start += D::lo(at(line, k));
            width += D::hi(at(line, k)) - D::lo(at(line, k));
        }
        start /= across;
        width /= across;
        // The previous line already has its new domain, so consecutive lines join without a gap.
        if (line > 0)
            start = D::hi(at(line - 1, 0));
        for (int k = 0; k < across; ++k)
            (void)(U ? ag_srf_reparam_u(at(line, k), start, start + width)
                     : ag_srf_reparam_v(at(line, k), start, start + width));
    }
}

// Stage 6 (U) and 7 (v): within a column (row) the first surface collects
// every other's interior knots and then hands the union back.
template <bool U> void compatKnots(const CompatArray& a) {
    const int lines = U ? a.nc : a.nr, across = U ? a.nr : a.nc;
    auto at = [&](int line, int k) { return U ? a.at(k, line) : a.at(line, k); };
    for (int line = 0; line < lines; ++line) {
        // Two sweeps are needed, because the first surface has the full union only after visiting
        // the others. With interior knots {1} and {2}, it becomes {1, 2} and then passes both on.
        // This presumes the common domains of the earlier stages.
        AG_SURFACE* first = at(line, 0);
        for (int k = 1; k < across; ++k)
            (void)compatMergeKnots<U>(at(line, k), first, ag_tol_param);
        for (int k = 1; k < across; ++k)
            (void)compatMergeKnots<U>(first, at(line, k), ag_tol_param);
    }
}

// Mean ratio of the weights of two lines of control points walked side by
// side (a's line against b's), divided by count as the border's length.
template <bool U> double compatWeightRatio(AG_SNODE* a, AG_SNODE* b, int dim, int count) {
    using D = SrfDir<U>;
    double sum = 0.0;
    // Stops at the shorter line and leaves out zero weights in b, avoiding a division by zero.
    // Four weights of 2 against four of 1 give 8 / 4 = 2.
    for (; a != nullptr && b != nullptr && a->Pw != nullptr && b->Pw != nullptr;
         a = D::next(a), b = D::next(b))
        if (b->Pw[dim] != 0.0)
            sum += a->Pw[dim] / b->Pw[dim];
    return sum / count;
}

void compatScaleWeights(AG_SURFACE* S, double ratio) {
    const int dim = S->dim;
    // Plain points keep their coordinates; homogeneous ones carry the weight
    // in every coordinate, so all of it scales to keep the shape.
    const int from = srfHomogeneous(S) ? 0 : dim;
    for (AG_SNODE* row = S->node0; row != nullptr; row = row->vnext)
        for (AG_SNODE* n = row; n != nullptr; n = n->unext)
            if (n->Pw != nullptr)
                for (int g = from; g <= dim; ++g)
                    n->Pw[g] *= ratio;
}

// Visits rows in order and each row from left to right, so the neighbour used as reference already
// has its final weights. Later columns follow the surface on their left, and the first column
// follows the one in the row before.
int compatWeights(const CompatArray& a) {
    if (!srfRational(a.at(0, 0)))
        return AG_COMPAT_OK;
    for (int r = 0; r < a.nr; ++r)
        for (int c = 0; c < a.nc; ++c) {
            AG_SURFACE* S = a.at(r, c);
            if (!srfRational(S))
                return AG_COMPAT_NOT_RATIONAL;
            const int dim = S->dim;
            double ratio = 1.0;
            if (c > 0) {
                AG_SURFACE* L = a.at(r, c - 1);
                ratio = compatWeightRatio<false>(ag_srf_grid_node(L, 3, 1), S->node0, dim,
                                                 L->nv + L->mv);
            } else if (r == 0) {
                // The very first surface has no reference. It is only turned to a positive leading
                // weight, and that sign then spreads through the ratios.
                if (S->node0->Pw[dim] < 0.0)
                    ratio = -1.0;
            } else {
                AG_SURFACE* T = a.at(r - 1, 0);
                ratio = compatWeightRatio<true>(ag_srf_grid_node(T, 1, 3), S->node0, dim,
                                                T->nu + T->mu);
            }
            // The box is reset only where control points really changed.
            if (ratio != 1.0) {
                compatScaleWeights(S, ratio);
                (void)ag_box_reset(S);
            }
        }
    return AG_COMPAT_OK;
}

// Both lines of control points, walked side by side, set to their
// midpoints.
template <bool U> void compatAverageLines(AG_SNODE* a, AG_SNODE* b, int len) {
    using D = SrfDir<U>;
    // Equal degrees and knots give both lines the same length; otherwise the walk ends with the
    // shorter one. Values 1.0 and 1.2 both become 1.1.
    for (; a != nullptr && b != nullptr && a->Pw != nullptr && b->Pw != nullptr;
         a = D::next(a), b = D::next(b))
        for (int g = 0; g < len; ++g)
            a->Pw[g] = b->Pw[g] = 0.5 * (a->Pw[g] + b->Pw[g]);
}

void compatBorders(const CompatArray& a) {
    // Borders between rows come first, then those between columns. Where four surfaces meet,
    // corners 0 and 4 become 2, corners 2 and 6 become 4, and the second pass sets all four to 3,
    // their common mean. The joins made first therefore survive.
    for (int r = 1; r < a.nr; ++r)
        for (int c = 0; c < a.nc; ++c) {
            AG_SURFACE *S = a.at(r, c), *T = a.at(r - 1, c);
            compatAverageLines<true>(S->node0, ag_srf_grid_node(T, 1, 3), srfWidth(S));
            (void)ag_box_reset(S);
            (void)ag_box_reset(T);
        }
    for (int c = 1; c < a.nc; ++c)
        for (int r = 0; r < a.nr; ++r) {
            AG_SURFACE *S = a.at(r, c), *L = a.at(r, c - 1);
            compatAverageLines<false>(S->node0, ag_srf_grid_node(L, 3, 1), srfWidth(S));
            (void)ag_box_reset(S);
            (void)ag_box_reset(L);
        }
}

// Length of the first partial in the direction at (u, v); -1 when the
// evaluation is refused.
template <bool U> double compatPartialLength(AG_SURFACE* S, double u, double v) {
    double P[4], Su[4], Sv[4];
    // The buffers hold four coordinates, so a higher dimension is refused before evaluation.
    if (S->dim > 4 || ag_srf_point_deriv(u, v, S, P, Su, Sv) < 0)
        return -1.0;
    const double* d = U ? Su : Sv;
    double s = 0.0;
    for (int g = 0; g < S->dim; ++g)
        s += d[g] * d[g];
    return std::sqrt(s);
}

// Stage 10 (U) and 11 (v): along the middle row (column), each neighbour is
// re-parametrised so that its first derivative across the border has the
// length of the one before it.
template <bool U> int compatDerivatives(const CompatArray& a) {
    using D = SrfDir<U>;
    const int lines = U ? a.nc : a.nr;
    // One surface per line, from the middle of the array, decides the scaling for that whole line.
    const int mid = U ? a.nr / 2 : a.nc / 2;
    auto at = [&](int line) { return U ? a.at(mid, line) : a.at(line, mid); };
    const int fail = U ? AG_COMPAT_U_DERIVS : AG_COMPAT_V_DERIVS;
    for (int line = 1; line < lines; ++line) {
        // O was adjusted in the previous step, so its derivative length carries on from line to
        // line.
        AG_SURFACE *O = at(line - 1), *P = at(line);
        const double oEnd = D::hi(O), pStart = D::lo(P);
        const double oMid =
            U ? 0.5 * (*O->node0->v + *O->noden->v) : 0.5 * (*O->node0->u + *O->noden->u);
        const double pMid =
            U ? 0.5 * (*P->node0->v + *P->noden->v) : 0.5 * (*P->node0->u + *P->noden->u);
        const double S = U ? compatPartialLength<true>(O, oEnd, oMid)
                           : compatPartialLength<false>(O, oMid, oEnd);
        const double R = U ? compatPartialLength<true>(P, pStart, pMid)
                           : compatPartialLength<false>(P, pMid, pStart);
        // Written as negated comparisons so that a NaN is refused along with lengths that are too
        // small or -1. The last test refuses lengths too different in size: it fails once R/S +
        // S/R exceeds 1/ag_tol_point.
        if (!(S >= ag_eps) || !(R >= ag_eps) || (R * R + S * S) * ag_tol_point > R * S)
            return fail;
        // Stretching a domain divides the derivative by the same factor. With width 1, R = 6 and S
        // = 2, the new width is 3 and the derivative becomes 6 / 3 = 2.
        const double width = (D::hi(P) - D::lo(P)) * R / S;
        const int across = U ? a.nr : a.nc;
        // The whole line receives the same domain, which keeps its surfaces' knots in agreement
        // after the change.
        for (int k = 0; k < across; ++k)
            (void)ag_srf_reparam(U ? a.at(k, line) : a.at(line, k), U ? 0 : 1, oEnd, oEnd + width);
    }
    return AG_COMPAT_OK;
}

// Runs one stage. Numbers without a case, 0 among them, change nothing and report success.
int compatStage(const CompatArray& a, int stage) {
    switch (stage) {
    case 1:
        compatClamp(a);
        return AG_COMPAT_OK;
    case 2:
        return compatDegrees(a);
    case 3:
        return compatRational(a);
    case 4:
        compatDomains<true>(a);
        return AG_COMPAT_OK;
    case 5:
        compatDomains<false>(a);
        return AG_COMPAT_OK;
    case 6:
        compatKnots<true>(a);
        return AG_COMPAT_OK;
    case 7:
        compatKnots<false>(a);
        return AG_COMPAT_OK;
    case 8:
        return compatWeights(a);
    case 9:
        compatBorders(a);
        return AG_COMPAT_OK;
    case 10:
        return compatDerivatives<true>(a);
    case 11:
        return compatDerivatives<false>(a);
    default:
        return AG_COMPAT_OK;
    }
}

} // namespace

// The surfaces should already share a u domain, since knot values are carried over unscaled.
int ag_srf_merge_knots_u(AG_SURFACE* A, AG_SURFACE* B, double tol) {
    return compatMergeKnots<true>(A, B, tol);
}

int ag_srf_merge_knots_v(AG_SURFACE* A, AG_SURFACE* B, double tol) {
    return compatMergeKnots<false>(A, B, tol);
}

// A negative stage runs everything from 1 up to its magnitude and stops at the first failure: -3
// clamps, equalises degrees and settles rationality. Other values run that single stage. Changes
// made before a failure remain in the surfaces, and status may be null.
void ag_srf_array_compat(AG_SURFACE*** array, int columns, int rows, int stage, int* status) {
    int st = AG_COMPAT_OK;
    const CompatArray a{array, columns, rows};
    if (!compatUsable(a)) {
        st = AG_COMPAT_REFUSED;
    } else if (stage < 0) {
        const int last = std::min(-stage, kCompatLastStage);
        for (int k = 1; k <= last && st == AG_COMPAT_OK; ++k)
            st = compatStage(a, k);
    } else {
        st = compatStage(a, stage);
    }
    if (status != nullptr)
        *status = st;
}

// Returns 1 when the knots were replaced, 0 when the surfaces do not match or memory ran out.
int ag_srf_copy_knots_u(AG_SURFACE* src, AG_SURFACE* dst) {
    return compatCopyKnots<true>(src, dst);
}

int ag_srf_copy_knots_v(AG_SURFACE* src, AG_SURFACE* dst) {
    return compatCopyKnots<false>(src, dst);
}

// The control points are left alone, so changing the knots generally changes the surface's shape.
int ag_srf_uniform_knots_u(AG_SURFACE* srf) {
    return compatUniformKnots<true>(srf);
}

int ag_srf_uniform_knots_v(AG_SURFACE* srf) {
    return compatUniformKnots<false>(srf);
}

// The spline must have the surface's degree and span count in u. Its values are copied, so the
// spline keeps its own knots.
int ag_srf_knots_u_from_spline(AG_SPLINE* bs, AG_SURFACE* srf) {
    return compatKnotsFromSpline<true>(bs, srf);
}

int ag_srf_knots_v_from_spline(AG_SPLINE* bs, AG_SURFACE* srf) {
    return compatKnotsFromSpline<false>(bs, srf);
}
