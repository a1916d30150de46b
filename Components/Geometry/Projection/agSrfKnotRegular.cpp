/*
 * Repairs a surface's knot grid in place, one parameter direction at a time; SrfDir<U> lets the
 * same templates walk u or v. Multiplicity is a matter of storage: neighbouring lines holding the
 * same knot pointer form one multiple knot, while equal values in separate storages count as
 * separate knots. A change of storage must therefore reach a whole line across the grid, which
 * regularSetLine does. Regularising unshares the lines, merges close knots, splits off the domain
 * ends and then caps multiplicities, in that order. Excess removal and spreading are separate
 * operations on the same grid.
 */
#include "Components/Geometry/Projection/agSrfKnotRegular.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agSrfKnotRemove.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>

using namespace agalg;

namespace {

// Used as an absolute gap in the cap and, multiplied by the knot scale, as a relative one in the
// merge.
constexpr double kRegularTol = 1e-10;
// Passes of the multiplicity cap before it gives up on a grid that keeps
// changing (only malformed grids get there).
constexpr int kRegularMaxPasses = 100000;

// Only the two domain corners are checked, so passing says nothing about the knot pointers of
// other lines.
bool regularOk(AG_SURFACE* S) {
    return S != nullptr && S->node0 != nullptr && S->noden != nullptr && S->node0->u != nullptr &&
           S->node0->v != nullptr && S->noden->u != nullptr && S->noden->v != nullptr;
}

// node0 need not lie on the first line; the walk backs up over lines holding knots before the
// domain start.
template <bool U> AG_SNODE* regularLineStart(AG_SNODE* n) {
    using D = SrfDir<U>;
    while (D::prev(n) != nullptr)
        n = D::prev(n);
    return n;
}

// Points every node of the line across through n (its column for u) at p.
template <bool U> void regularSetLine(AG_SNODE* n, double* p) {
    using D = SrfDir<U>;
    // n may be any node of its line, so the walk first backs up to the start. A node left out
    // would keep the old pointer and disagree with the rest of its line.
    while (D::acrossPrev(n) != nullptr)
        n = D::acrossPrev(n);
    for (; n != nullptr; n = D::across(n))
        D::knot(n) = p;
}

template <bool U> AG_SNODE* regularFirstLine(AG_SURFACE* S) {
    using D = SrfDir<U>;
    AG_SNODE* n = S->node0;
    while (D::acrossPrev(n) != nullptr)
        n = D::acrossPrev(n);
    return regularLineStart<U>(n);
}

// Takes the outermost knots of the grid, beyond the domain corners where further lines exist.
// Knots running from -5 to 2 give 5.
template <bool U> double regularScale(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!regularOk(S))
        return 0.0;
    AG_SNODE* first = regularLineStart<U>(S->node0);
    AG_SNODE* last = S->noden;
    while (D::next(last) != nullptr)
        last = D::next(last);
    if (D::knot(first) == nullptr || D::knot(last) == nullptr)
        return 0.0;
    const double s = std::fmax(std::fabs(*D::knot(first)), std::fabs(*D::knot(last)));
    return s < kRegularTol ? kRegularTol : s;
}

template <bool U> void regularUnshare(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!regularOk(S))
        return;
    AG_SNODE* n = regularFirstLine<U>(S);
    // r stays at the run's original storage while copies are handed out. Of three lines sharing
    // it, the first keeps r and the other two get a copy each; moving r on to the copy would end
    // the run after one split.
    double* r = D::knot(n);
    for (n = D::next(n); n != nullptr && D::knot(n) != nullptr; n = D::next(n)) {
        if (D::knot(n) != r) {
            r = D::knot(n);
            continue;
        }
        double* fresh = ag_dbl_alloc(1);
        if (fresh == nullptr)
            return;
        *fresh = *r;
        regularSetLine<U>(n, fresh);
    }
}

// A new storage of the value for the run of lines from n on that share
// n's storage.
template <bool U> void regularSplitFrom(AG_SNODE* n, double value) {
    using D = SrfDir<U>;
    double* old = D::knot(n);
    double* fresh = ag_dbl_alloc(1);
    if (fresh == nullptr)
        return;
    *fresh = value;
    // Lines before n keep the old storage, so one multiple knot becomes two knots.
    for (; n != nullptr && D::knot(n) == old; n = D::next(n))
        regularSetLine<U>(n, fresh);
}

template <bool U> void regularCap(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!regularOk(S))
        return;
    const int m = D::deg(S);
    for (int pass = 0; pass < kRegularMaxPasses; ++pass) {
        bool changed = false;
        AG_SNODE* p = regularLineStart<U>(S->node0);
        while (p != nullptr && D::knot(p) != nullptr) {
            int i = 0;
            AG_SNODE* r = p;
            AG_SNODE* beyond = nullptr;
            for (; r != nullptr && D::knot(r) == D::knot(p); r = D::next(r)) {
                ++i;
                if (i == m + 1)
                    beyond = r;
            }
            if (i > m) {
                // Near 1e7 adding 1e-10 rounds back to the same value. The next pass then finds
                // two storages without a gap, and the branch below separates them.
                regularSplitFrom<U>(beyond, *D::knot(p) + kRegularTol);
                changed = true;
                break;
            }
            // The difference is signed, so a knot lying below its predecessor is lifted above it
            // as well.
            if (r != nullptr && D::knot(r) != nullptr && *D::knot(r) - *D::knot(p) < kRegularTol) {
                // c passes 1e-10 once the mean magnitude exceeds 1e5. Two knots at 1e7 are set
                // 1e-8 apart, since 2e-10 would be lost to rounding there.
                const double c = (std::fabs(*D::knot(r)) + std::fabs(*D::knot(p))) * 0.5 * 1e-15;
                *D::knot(r) = *D::knot(p) + (c <= kRegularTol ? 2.0 * kRegularTol : c);
                changed = true;
                break;
            }
            p = r;
        }
        if (!changed)
            return;
    }
}

template <bool U> void regularise(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!regularOk(S))
        return;
    // The merge below repoints one line and frees its old storage, so no later line may still
    // share that storage; this is why sharing is undone first.
    regularUnshare<U>(S);
    const double d = std::fmax(kRegularTol, kRegularTol * regularScale<U>(S));
    AG_SNODE* n = regularFirstLine<U>(S);
    for (n = D::next(n); n != nullptr; n = D::next(n)) {
        AG_SNODE* before = D::prev(n);
        if (D::knot(n) == nullptr || D::knot(before) == nullptr || D::knot(n) == D::knot(before))
            continue;
        // The comparison is with the knot the previous line now holds, so a cluster does not
        // chain: of 0, 0.6d and 1.2d the second merges into 0 and the third stays distinct.
        if (*D::knot(n) - *D::knot(before) < d) {
            double* own = D::knot(n);
            regularSetLine<U>(n, D::knot(before));
            ag_dbl_free(&own, 1);
        }
    }
    // The line after the domain start gets a storage of its own with an equal value. The cap at
    // the end sees the zero gap and lifts that knot, so the first span does not stay empty.
    AG_SNODE* right = D::next(S->node0);
    if (right != nullptr && D::knot(right) == D::knot(S->node0))
        regularSplitFrom<U>(right, *D::knot(S->node0));
    // At the domain end noden and the lines sharing with it beyond are split off, so the cap lifts
    // these and leaves the run to their left in place.
    AG_SNODE* left = D::prev(S->noden);
    if (left != nullptr && D::knot(left) == D::knot(S->noden))
        regularSplitFrom<U>(S->noden, *D::knot(S->noden));
    regularCap<U>(S);
}

// A run of i lines gets i - m removals, so five copies at degree 3 lose two. An error ends the
// work on that run only.
template <bool U> void regularRemoveExcess(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!regularOk(S))
        return;
    const int m = D::deg(S);
    AG_SNODE* p = regularLineStart<U>(S->node0);
    while (p != nullptr && D::knot(p) != nullptr) {
        int i = 0;
        for (AG_SNODE* r = p; r != nullptr && D::knot(r) == D::knot(p); r = D::next(r))
            ++i;
        AG_SNODE* before = D::prev(p);
        for (int k = 0; k < i - m; ++k) {
            // The removal is given no node, so the current node is set to the run in question
            // first.
            S->node = p;
            int err = 0;
            (void)ag_srf_remove_knot(S, U ? 0 : 1, -1, 0, &err);
            if (err != 0)
                break;
            // The removal may drop p's own node, so the run is found again from the line before
            // it, or from the grid's start for the first run.
            p = before != nullptr ? D::next(before) : regularLineStart<U>(S->node0);
        }
        AG_SNODE* r = p;
        while (r != nullptr && D::knot(r) == D::knot(p))
            r = D::next(r);
        p = r;
    }
    S->node = S->node0;
}

// Every line from the one after from, over count lines, that shares the
// previous line's storage gets a storage of its own with the same value.
template <bool U> void regularUnshareRun(AG_SNODE* from, int count) {
    using D = SrfDir<U>;
    // r is the storage the previous line had before it was given its own,
    // so that a whole run of sharing lines is split.
    double* r = D::knot(from);
    AG_SNODE* n = from;
    for (int k = 0; k < count && n != nullptr && D::next(n) != nullptr; ++k) {
        AG_SNODE* q = D::next(n);
        if (D::knot(q) != nullptr && D::knot(q) == r) {
            double* fresh = ag_dbl_alloc(1);
            if (fresh == nullptr)
                return;
            *fresh = *r;
            regularSetLine<U>(q, fresh);
        } else {
            // A different storage starts a new run, whose first line keeps it.
            r = D::knot(q);
        }
        n = q;
    }
}

// The runs of lines sharing the grid's first knot and its last knot get
// storages of their own.
template <bool U> void regularUnshareEnds(AG_SURFACE* S) {
    using D = SrfDir<U>;
    if (!regularOk(S))
        return;
    AG_SNODE* first = regularFirstLine<U>(S);
    int run = 0;
    // Counts the lines after the first that share its storage: four sharing lines give 3 and so
    // three new storages, a simple knot gives none.
    for (AG_SNODE* n = D::next(first); n != nullptr && D::knot(n) == D::knot(first); n = D::next(n))
        ++run;
    regularUnshareRun<U>(first, run);
    AG_SNODE* last = first;
    while (D::next(last) != nullptr)
        last = D::next(last);
    AG_SNODE* start = last;
    while (D::prev(start) != nullptr && D::knot(D::prev(start)) == D::knot(last))
        start = D::prev(start);
    int count = 0;
    for (AG_SNODE* n = start; n != last; n = D::next(n))
        ++count;
    regularUnshareRun<U>(start, count);
}

// Distinct knots closer than the knot tolerance times the knot range are
// pushed apart by that much; everything after a push moves with it, so
// the order of the knots is kept.
template <bool U> void regularSpread(AG_SURFACE* S) {
    using D = SrfDir<U>;
    AG_SNODE* first = regularLineStart<U>(S->node0);
    AG_SNODE* last = S->noden;
    while (D::next(last) != nullptr)
        last = D::next(last);
    if (D::knot(first) == nullptr || D::knot(last) == nullptr)
        return;
    // Needs a surface that passed regularOk, as node0 and noden are used unchecked.
    const double d = std::fmax(kRegularTol, ag_tol_knot * (*D::knot(last) - *D::knot(first)));
    double e = *D::knot(first);
    double shift = 0.0;
    for (AG_SNODE* n = D::next(first); n != nullptr && D::knot(n) != nullptr; n = D::next(n)) {
        if (D::knot(n) == D::knot(D::prev(n)))
            continue;
        // Gaps are measured between the original values, while shift carries the pushes made so
        // far. With d = 0.01 the knots 0, 0.004, 1 become 0, 0.014, 1.01, so the domain grows.
        // Lines sharing a storage are skipped above, otherwise a multiple knot would be shifted
        // once per line.
        const double value = *D::knot(n);
        if (std::fabs(value - e) < d)
            shift += d;
        e = value;
        *D::knot(n) = value + shift;
    }
}

} // namespace

AG_SNODE* ag_srf_first_node(AG_SURFACE* srf) {
    if (srf == nullptr || srf->node0 == nullptr)
        return nullptr;
    // Goes past node0 to the grid's corner, which differs from it when lines precede the domain
    // start.
    return ag_snode_col_first(ag_snode_row_first(srf->node0));
}

AG_SNODE* ag_srf_last_node(AG_SURFACE* srf) {
    if (srf == nullptr || srf->noden == nullptr)
        return nullptr;
    return ag_snode_col_last(ag_snode_row_last(srf->noden));
}

AG_SNODE* ag_snode_row_first(AG_SNODE* node) {
    if (node == nullptr)
        return nullptr;
    while (node->uprev != nullptr)
        node = node->uprev;
    return node;
}

AG_SNODE* ag_snode_row_last(AG_SNODE* node) {
    if (node == nullptr)
        return nullptr;
    while (node->unext != nullptr)
        node = node->unext;
    return node;
}

AG_SNODE* ag_snode_col_first(AG_SNODE* node) {
    if (node == nullptr)
        return nullptr;
    while (node->vprev != nullptr)
        node = node->vprev;
    return node;
}

AG_SNODE* ag_snode_col_last(AG_SNODE* node) {
    if (node == nullptr)
        return nullptr;
    while (node->vnext != nullptr)
        node = node->vnext;
    return node;
}

double ag_srf_u_scale(AG_SURFACE* srf) {
    return regularScale<true>(srf);
}

double ag_srf_v_scale(AG_SURFACE* srf) {
    return regularScale<false>(srf);
}

void ag_srf_unshare_knots_u(AG_SURFACE* srf) {
    regularUnshare<true>(srf);
}

void ag_srf_unshare_knots_v(AG_SURFACE* srf) {
    regularUnshare<false>(srf);
}

void ag_srf_regularise_u(AG_SURFACE* srf) {
    regularise<true>(srf);
}

void ag_srf_regularise_v(AG_SURFACE* srf) {
    regularise<false>(srf);
}

void ag_srf_cap_mult_u(AG_SURFACE* srf) {
    regularCap<true>(srf);
}

void ag_srf_cap_mult_v(AG_SURFACE* srf) {
    regularCap<false>(srf);
}

void ag_srf_remove_excess_u(AG_SURFACE* srf) {
    regularRemoveExcess<true>(srf);
}

void ag_srf_remove_excess_v(AG_SURFACE* srf) {
    regularRemoveExcess<false>(srf);
}

void ag_srf_normalize_u_knots(AG_SURFACE* srf) {
    ag_srf_regularise_u(srf);
}

void ag_srf_normalize_v_knots(AG_SURFACE* srf) {
    ag_srf_regularise_v(srf);
}

void ag_srf_limit_u_multiplicity(AG_SURFACE* srf) {
    ag_srf_remove_excess_u(srf);
}

void ag_srf_limit_v_multiplicity(AG_SURFACE* srf) {
    ag_srf_remove_excess_v(srf);
}

void ag_srf_unshare_end_knots_u(AG_SURFACE* srf) {
    regularUnshareEnds<true>(srf);
}

void ag_srf_unshare_end_knots_v(AG_SURFACE* srf) {
    regularUnshareEnds<false>(srf);
}

void ag_srf_spread_knots(AG_SURFACE* srf, int unshare) {
    if (!regularOk(srf))
        return;
    // The runs start at node0 and take nu or nv steps, so lines outside the domain keep their
    // storage.
    if (unshare != 0) {
        regularUnshareRun<true>(srf->node0, srf->nu);
        regularUnshareRun<false>(srf->node0, srf->nv);
    }
    regularSpread<true>(srf);
    regularSpread<false>(srf);
}

// Ten spans on [0, 1] are stretched to [0, 10]; ten spans on [0, 20] stay as they are unless
// forced.
void ag_srf_normalise_knots(AG_SURFACE* srf, int force) {
    if (!regularOk(srf))
        return;
    // Domains shorter than their span count are stretched so that a span
    // is about one unit long; the spread then works on sensible gaps.
    if (force != 0 || srf->nu > *srf->noden->u - *srf->node0->u)
        (void)ag_srf_reparam_u(srf, 0.0, srf->nu);
    if (force != 0 || srf->nv > *srf->noden->v - *srf->node0->v)
        (void)ag_srf_reparam_v(srf, 0.0, srf->nv);
    ag_srf_spread_knots(srf, 0);
}
