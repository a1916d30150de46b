/*
 * Removes knots from a B-spline surface and measures the error this causes. For the knot at
 * S->node, removePlan collects the knot data, removeCurve works out the removal on copies of each
 * line of control points, and removeKnot either reports the largest error or takes one grid line
 * out and writes the new points back. The public functions remove a single knot, search for the
 * cheapest one, or remove knots while the error stays below a tolerance. S->node is both input and
 * output: it selects the knot and is moved by the searches.
 */
#include "Components/Geometry/Surfaces/agSrfKnotRemove.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>
#include <vector>

using namespace agalg;

namespace {

// The removal of one knot from the curves along one direction, worked out
// on copies of the lines' control points.
struct RemovePlan {
    std::vector<AG_SNODE*> line; // node0's line along the direction, first node on
    size_t groupLast = 0;        // line index of the group's last node
    int s = 0;                   // multiplicity
    std::vector<double> T;       // full knot vector (ends repeated once more)
    int r = 0;                   // index in T of the knot's last copy
    double u = 0.0;
};

// Fills the plan for the knot of at, or returns false if the line's node count does not fit degree
// and spans or the knot is not interior. For degree m and n spans a line has n + 2m - 1 nodes.
template <bool U> bool removePlan(AG_SURFACE* S, AG_SNODE* at, RemovePlan& plan) {
    using D = SrfDir<U>;
    const int m = D::deg(S), n = D::spans(S);
    AG_SNODE* first = S->node0;
    while (D::prev(first) != nullptr)
        first = D::prev(first);
    plan.line.clear();
    for (AG_SNODE* nd = first; nd != nullptr; nd = D::next(nd)) {
        if (D::knot(nd) == nullptr)
            return false;
        plan.line.push_back(nd);
    }
    if (plan.line.size() != static_cast<size_t>(n + 2 * m - 1) || at == nullptr ||
        D::knot(at) == nullptr)
        return false;
    const double* target = D::knot(at);
    size_t g = plan.line.size();
    // Knots are matched by pointer, so separate knots of equal value count as different groups.
    // With no break, g ends at the last copy.
    for (size_t i = 0; i < plan.line.size(); ++i)
        if (D::knot(plan.line[i]) == target)
            g = i;
    // Interior knots only: the group lies strictly between node0's column
    // (line index m - 1) and noden's (n + m - 1).
    if (g >= plan.line.size() || target == D::knot(S->node0) || target == D::knot(S->noden))
        return false;
    const size_t lo = static_cast<size_t>(m - 1), hi = static_cast<size_t>(n + m - 1);
    if (g <= lo || g >= hi)
        return false;
    plan.groupLast = g;
    plan.s = 0;
    for (size_t i = g + 1; i-- > 0 && D::knot(plan.line[i]) == target;)
        ++plan.s;
    plan.T.clear();
    // The extra front entry shifts indices by one: line[i] has its knot at T[i + 1], hence r = g +
    // 1 below.
    plan.T.push_back(*D::knot(plan.line.front()));
    for (AG_SNODE* nd : plan.line)
        plan.T.push_back(*D::knot(nd));
    plan.T.push_back(*D::knot(plan.line.back()));
    plan.r = static_cast<int>(g) + 1;
    plan.u = *target;
    return plan.s <= m + 1;
}

// One curve's removal: P holds N points of W values; the error of the
// removal, and (when apply) P without the dropped point.
double removeCurve(std::vector<double>& P, int W, int p, const RemovePlan& plan, bool apply) {
    const std::vector<double>& T = plan.T;
    const int r = plan.r, s = plan.s;
    // The p - s + 1 points from first to last are affected; temp also holds their unchanged
    // neighbours at both ends, and off maps a point index to temp.
    const int first = r - p, last = r - s, off = first - 1;
    std::vector<double> temp(static_cast<size_t>((last + 2 - off) * W));
    auto pt = [&](int k) { return &P[static_cast<size_t>(k * W)]; };
    auto tp = [&](int k) { return &temp[static_cast<size_t>(k * W)]; };
    for (int g = 0; g < W; ++g) {
        tp(0)[g] = pt(off)[g];
        tp(last + 1 - off)[g] = pt(last + 1)[g];
    }
    int i = first, j = last, ii = 1, jj = last - off;
    // Solves for the new points from both ends towards the middle. In this range T[i] < u < T[i +
    // p + 1], so neither divisor is zero. For p = 2, T = 0, 0, 0, 1, 2, 2, 2, u = 1 and points 0,
    // 1, 3, 4, both alphas are 0.5 and both ends give 2.
    while (j - i > 0) {
        const double ai = (plan.u - T[static_cast<size_t>(i)]) /
                          (T[static_cast<size_t>(i + p + 1)] - T[static_cast<size_t>(i)]);
        const double aj = (plan.u - T[static_cast<size_t>(j)]) /
                          (T[static_cast<size_t>(j + p + 1)] - T[static_cast<size_t>(j)]);
        for (int g = 0; g < W; ++g) {
            tp(ii)[g] = (pt(i)[g] - (1.0 - ai) * tp(ii - 1)[g]) / ai;
            tp(jj)[g] = (pt(j)[g] - aj * tp(jj + 1)[g]) / (1.0 - aj);
        }
        ++i, ++ii, --j, --jj;
    }
    double err = 0.0;
    // With an even number of affected points the two ends meet and must agree; with an odd number
    // the middle point must equal the blend of its new neighbours. The error sums absolute
    // differences over the W values, weight included, so it is not a distance.
    if (j - i < 0) {
        for (int g = 0; g < W; ++g)
            err += std::fabs(tp(ii - 1)[g] - tp(jj + 1)[g]);
    } else {
        const double ai = (plan.u - T[static_cast<size_t>(i)]) /
                          (T[static_cast<size_t>(i + p + 1)] - T[static_cast<size_t>(i)]);
        for (int g = 0; g < W; ++g)
            err += std::fabs(pt(i)[g] - (ai * tp(ii + 1)[g] + (1.0 - ai) * tp(ii - 1)[g]));
    }
    if (!apply)
        return err;
    for (i = first, j = last; j - i > 0; ++i, --j)
        for (int g = 0; g < W; ++g) {
            pt(i)[g] = tp(i - off)[g];
            pt(j)[g] = tp(j - off)[g];
        }
    // One of the affected points is now superfluous. In the example the points are 0, 2, 2, 4,
    // fout is 1, and 0, 2, 4 remain.
    const int fout = (2 * r - s - p) / 2;
    P.erase(P.begin() + fout * W, P.begin() + (fout + 1) * W);
    return err;
}

// Acts on one copy of the knot at S->node. A non-zero test only returns the largest error and
// leaves the surface alone; 0 removes the copy whatever the error and returns 0. The refusals come
// before the first change to the net. err is written only on refusal, so callers must clear it
// first.
template <bool U> double removeKnot(AG_SURFACE* S, int test, int* err) {
    using D = SrfDir<U>;
    RemovePlan plan;
    if (!removePlan<U>(S, S->node, plan)) {
        if (err != nullptr)
            *err = 1;
        return 0.0;
    }
    const int m = D::deg(S), n = D::spans(S), dim = S->dim, kind = srfRatKind(S);
    const int W = srfWidth(S), N = n + m;
    // The lines of control points across the direction, from node0's on.
    std::vector<std::vector<AG_SNODE*>> lines;
    for (AG_SNODE* start = S->node0; start != nullptr; start = D::across(start)) {
        std::vector<AG_SNODE*> line;
        for (AG_SNODE* nd = start; nd != nullptr && static_cast<int>(line.size()) < N;
             nd = D::next(nd)) {
            if (nd->Pw == nullptr)
                break;
            line.push_back(nd);
        }
        if (static_cast<int>(line.size()) != N) {
            if (err != nullptr)
                *err = 1;
            return 0.0;
        }
        lines.push_back(std::move(line));
    }
    double worst = 0.0;
    std::vector<std::vector<double>> results;
    // Works on weighted coordinates, as the removal is linear only in that form. The error of the
    // worst line counts for the whole surface.
    for (const auto& line : lines) {
        std::vector<double> P;
        for (AG_SNODE* nd : line)
            for (int g = 0; g < W; ++g)
                P.push_back(kind == 1 && g < dim ? nd->Pw[g] * nd->Pw[dim] : nd->Pw[g]);
        const double e = removeCurve(P, W, m, plan, test == 0);
        worst = e > worst ? e : worst;
        results.push_back(std::move(P));
    }
    if (test != 0)
        return worst;
    // Take out the grid line of the group's last copy, then write the new
    // points into the remaining nodes in order.
    AG_SNODE* col = plan.line[plan.groupLast];
    // Kept aside because the nodes holding this pointer are freed first; the value itself may go
    // only when no other copy shares it.
    double* knot = D::knot(col);
    const bool lastCopy = plan.s == 1;
    AG_SNODE* top = col;
    // The grid line may extend before node0's line, so the walk starts at its very first node.
    while (D::acrossPrev(top) != nullptr)
        top = D::acrossPrev(top);
    const size_t width = static_cast<size_t>(W);
    for (AG_SNODE* nd = top; nd != nullptr;) {
        AG_SNODE* nextAcross = D::across(nd);
        AG_SNODE* before = D::prev(nd);
        AG_SNODE* after = D::next(nd);
        // Neighbours are linked past nd before it is freed, and its successor across was read
        // above for the same reason.
        if (before != nullptr)
            D::next(before) = after;
        if (after != nullptr)
            D::prev(after) = before;
        // The current node must not point at freed memory; node0 survives because only interior
        // knots are accepted.
        if (S->node == nd)
            S->node = S->node0;
        if (nd->Pw != nullptr)
            ag_dbl_free(&nd->Pw, width);
        D::knot(nd) = nullptr;
        ag_dealloc(&nd, sizeof(AG_SNODE));
        nd = nextAcross;
    }
    if (lastCopy)
        ag_dbl_free(&knot, 1);
    // Each copy counts as one here, so a line loses one node and one control point.
    --D::spans(S);
    for (size_t l = 0; l < lines.size(); ++l) {
        // Other entries of the line may point at the freed node, so only the front is used and the
        // rest is reached through the links.
        AG_SNODE* nd = lines[l].front();
        for (int k = 0; k < N - 1; ++k, nd = D::next(nd)) {
            const double* q = &results[l][static_cast<size_t>(k * W)];
            // Turns weighted results back into plain coordinates for kind 1; a zero weight leaves
            // them undivided.
            for (int g = 0; g < W; ++g)
                nd->Pw[g] = kind == 1 && g < dim && q[dim] != 0.0 ? q[g] / q[dim] : q[g];
        }
    }
    (void)ag_box_reset(S);
    return 0.0;
}

// The distinct interior knots of a direction: the first node of each
// group on node0's line.
template <bool U> std::vector<AG_SNODE*> removeCandidates(AG_SURFACE* S) {
    using D = SrfDir<U>;
    std::vector<AG_SNODE*> out;
    for (AG_SNODE* nd = D::next(S->node0); nd != nullptr && D::knot(nd) != D::knot(S->noden);
         nd = D::next(nd))
        if (D::knot(nd) != D::knot(D::prev(nd)))
            out.push_back(nd);
    return out;
}

// Each test measures against the surface as already changed, so the errors of several removals can
// add up to more than tol.
template <bool U> void removeBelow(AG_SURFACE* S, double tol, int* fail) {
    using D = SrfDir<U>;
    AG_SNODE* nd = D::next(S->node0);
    while (nd != nullptr && D::knot(nd) != D::knot(S->noden)) {
        S->node = nd;
        int err = 0;
        const double e = removeKnot<U>(S, 1, &err);
        if (err != 0) {
            if (fail != nullptr)
                *fail = 1;
            return;
        }
        if (e < tol) {
            // nd itself may be the node that is freed; the node before it belongs to another knot
            // and stays.
            AG_SNODE* before = D::prev(nd);
            removeKnot<U>(S, 0, &err);
            // Continue where the removed line stood: a multiple knot is
            // offered again.
            nd = D::next(before);
            continue;
        }
        // A knot that is kept is skipped with all its copies.
        AG_SNODE* next = nd;
        while (D::next(next) != nullptr && D::knot(D::next(next)) == D::knot(nd))
            next = D::next(next);
        nd = D::next(next);
    }
}

} // namespace

double ag_srf_remove_knot(AG_SURFACE* srf, int dir, int side, int test, int* err) {
    if (err != nullptr)
        *err = 0;
    // Only side -1 is accepted; other values are reported as an error.
    if (!srfUsable(srf) || side != -1 || srf->node == nullptr) {
        if (err != nullptr)
            *err = 1;
        return 0.0;
    }
    return dir == 0 ? removeKnot<true>(srf, test, err) : removeKnot<false>(srf, test, err);
}

double ag_srf_best_knot_removal(AG_SURFACE* srf, int which, int* dir) {
    double best = AG_NO_KNOT_REMOVAL;
    if (!srfUsable(srf))
        return best;
    AG_SNODE* entry = srf->node;
    AG_SNODE* bestNode = nullptr;
    // Runs in test mode only, so the candidate nodes stay valid during the scan.
    auto scan = [&](const std::vector<AG_SNODE*>& candidates, int d) {
        for (AG_SNODE* nd : candidates) {
            srf->node = nd;
            int err = 0;
            const double e =
                d == 0 ? removeKnot<true>(srf, 1, &err) : removeKnot<false>(srf, 1, &err);
            // The strict comparison keeps the earlier candidate on a tie, so u wins over v.
            if (err == 0 && e < best) {
                best = e;
                bestNode = nd;
                if (dir != nullptr)
                    *dir = d;
            }
        }
    };
    if (which == 1 || which == 3)
        scan(removeCandidates<true>(srf), 0);
    if (which == 2 || which == 3)
        scan(removeCandidates<false>(srf), 1);
    // Leaves the current node on the best knot, ready for ag_srf_remove_knot with the returned
    // dir. If none qualified, the entry node is restored and dir is not written.
    srf->node = bestNode != nullptr ? bestNode : entry;
    return best;
}

void ag_srf_remove_knots_tol(AG_SURFACE* srf, double tol, int which, int* fail) {
    if (fail != nullptr)
        *fail = 0;
    if (!srfUsable(srf)) {
        if (fail != nullptr)
            *fail = 1;
        return;
    }
    if (which == 1 || which == 3)
        removeBelow<true>(srf, tol, fail);
    // A failure in u stops the v pass only if the caller passed fail.
    if ((which == 2 || which == 3) && (fail == nullptr || *fail == 0))
        removeBelow<false>(srf, tol, fail);
    // The entry node may have been freed, so the current node is set to one that still exists.
    srf->node = srf->node0;
}
