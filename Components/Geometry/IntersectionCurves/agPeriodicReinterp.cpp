/*
 * Bends a closed cubic through new points over a cyclic run of knots by recomputing just the
 * control points that run governs. The entry point at the end validates the spline, optionally
 * respaces the run's knots, then solves a tridiagonal system for the control points. The knot step
 * has to come first: it measures chords to neighbours on the old curve, and the solve takes its
 * coefficients from whatever knots are then in place. Range indices wrap modulo the span count s,
 * and work is done on copies that are written back after the checks pass.
 */
#include "Components/Geometry/IntersectionCurves/agPeriodicReinterp.h"

#include "Components/Geometry/IntersectionCurves/agArcPrivate.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agC2Cubic.h"

#include <cmath>
#include <vector>

namespace {

// The nodes node0 .. noden with their knots, or empty when the spline is
// not a usable periodic cubic.
std::vector<AG_CNODE*> periodicReinterpKnotNodes(AG_SPLINE* bs) {
    std::vector<AG_CNODE*> out;
    if (bs == nullptr || bs->m != 3 || bs->form != 2 || bs->n < 3 || bs->node0 == nullptr ||
        bs->noden == nullptr)
        return out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->t == nullptr || nd->Pw == nullptr)
            return {};
        out.push_back(nd);
        if (nd == bs->noden)
            break;
    }
    // The cubic basis functions that are nonzero at a knot reach two knots to either side, so
    // node0 needs two predecessors just as noden needs two successors.
    if (static_cast<int>(out.size()) != bs->n + 1 || out.back() != bs->noden ||
        bs->node0->prev == nullptr || bs->node0->prev->prev == nullptr)
        return {};
    // The three control points after noden (the periodic tail).
    AG_CNODE* tail = bs->noden;
    for (int k = 0; k < 2; ++k) {
        tail = tail->next;
        if (tail == nullptr || tail->Pw == nullptr || tail->t == nullptr)
            return {};
    }
    return out;
}

// Number of points of the range, 0 when the indices are unusable.
int periodicReinterpCount(int s, int i0, int i1) {
    if (i0 < 0 || i1 < 0 || i0 >= s || i1 >= s)
        return 0;
    // With s = 8, the range 6 to 1 gives 1 - 6 + 8 + 1 = 4 points, at knots 6, 7, 0 and 1. An i1
    // just below i0, such as 3 to 2, gives 8, the whole loop.
    return i1 >= i0 ? i1 - i0 + 1 : i1 - i0 + s + 1;
}

// The first count points of the chain (width doubles each), or empty.
std::vector<std::vector<double>> periodicReinterpPoints(AG_CPOINT* first, int count, int width) {
    std::vector<std::vector<double>> out;
    AG_CPOINT* p = first;
    for (int k = 0; k < count; ++k, p = p->next) {
        if (p == nullptr || p->P == nullptr)
            return {};
        std::vector<double> row(p->P, p->P + width);
        for (double v : row)
            if (!std::isfinite(v))
                return {};
        out.push_back(std::move(row));
    }
    return out;
}

// Knot of the unwrapped index i (any integer) on the knots T[0 .. s].
double periodicReinterpKnot(const std::vector<double>& T, int i) {
    const int s = static_cast<int>(T.size()) - 1;
    const double P = T[static_cast<size_t>(s)] - T[0];
    // Division rounded towards minus infinity, since C++ integer division truncates towards zero.
    // With s = 8, i = -1 gives q = -1 and so T[7] - P, while i = 8 gives q = 1 and so T[0] + P.
    const int q = i >= 0 ? i / s : -((-i + s - 1) / s);
    return T[static_cast<size_t>(i - q * s)] + q * P;
}

// The spline's point at an unwrapped parameter.
void periodicReinterpPoint(AG_SPLINE* bs, const std::vector<double>& T, double t, double* P) {
    const double period = T.back() - T.front();
    // A neighbour's parameter can fall outside the stored knots: below T[0] when the range starts
    // at index 0, above the last knot when it wraps.
    while (t < T.front())
        t += period;
    while (t > T.back())
        t -= period;
    ag_eval_point(t, bs, P);
}

} // namespace

int ag_spline_periodic_range_knots(AG_SPLINE* bs, int i0, int i1, AG_CPOINT* points) {
    const std::vector<AG_CNODE*> nodes = periodicReinterpKnotNodes(bs);
    if (nodes.empty())
        return 1;
    const int s = bs->n, dim = bs->dim;
    int m = periodicReinterpCount(s, i0, i1);
    if (m < 1)
        return 1;
    // Read with dim rather than the full width, so a rational spline's weights stay out of the
    // chord lengths.
    const std::vector<std::vector<double>> Q = periodicReinterpPoints(points, m, dim);
    if (Q.empty())
        return 1;
    std::vector<double> T;
    for (AG_CNODE* nd : nodes)
        T.push_back(*nd->t);
    const double period = T.back() - T.front();
    std::vector<double> before(static_cast<size_t>(dim)), after(static_cast<size_t>(dim));
    double ta = periodicReinterpKnot(T, i0 - 1);
    double tb = 0;
    if (m >= s) {
        // The whole loop: the last new point is both ends of the run, and
        // its knot stays where it is.
        m = s - 1;
        before = Q.back();
        after = Q.back();
        tb = ta + period;
    } else {
        // Both neighbours are evaluated on the curve as it stands, so this must run before the
        // control points are replaced.
        tb = periodicReinterpKnot(T, i0 + m);
        periodicReinterpPoint(bs, T, ta, before.data());
        periodicReinterpPoint(bs, T, tb, after.data());
    }
    const double h = tb - ta;
    std::vector<double> c(static_cast<size_t>(m) + 1, 0.0);
    const double* prev = before.data();
    // c[k] is the chord length from the point before the range to its k-th point, and C below
    // closes the sum with the chord to the point after it.
    for (int k = 1; k <= m; ++k) {
        c[static_cast<size_t>(k)] =
            c[static_cast<size_t>(k) - 1] + ag_v_dist(prev, Q[static_cast<size_t>(k) - 1].data(), dim);
        prev = Q[static_cast<size_t>(k) - 1].data();
    }
    const double C = c[static_cast<size_t>(m)] + ag_v_dist(prev, after.data(), dim);
    if (!(C > 0) || !std::isfinite(C) || !(h > 0))
        return 1;
    // Knots are placed on the unwrapped axis and shifted back by whole periods. With knots 0 to 8,
    // s = 8, range 6 to 1 and equal chords, ta = 5 and h = 5 give 6, 7, 8, 9, stored as T[6] = 6,
    // T[7] = 7, T[0] = 0, T[1] = 1.
    for (int k = 1; k <= m; ++k) {
        const int idx = i0 + k - 1;
        const int q = idx / s;
        T[static_cast<size_t>(idx - q * s)] = ta + h * c[static_cast<size_t>(k)] / C - q * period;
    }
    // A range that holds index 0 moves the first knot, and the closing knot has to move with it to
    // keep the period.
    T[static_cast<size_t>(s)] = T[0] + period;
    // Coinciding consecutive points give a zero chord and thus equal knots, which are refused here
    // while the spline is still untouched.
    for (size_t k = 1; k < T.size(); ++k)
        if (!(T[k] > T[k - 1]))
            return 1;
    for (size_t k = 0; k < nodes.size(); ++k)
        *nodes[k]->t = T[k];
    ag_spline_periodic_knots(bs);
    return 0;
}

void ag_spline_periodic_range_solve(AG_SPLINE* bs, int i0, int i1, AG_CPOINT* points,
                                    int* status) {
    ag_arc_status(status, 0);
    const std::vector<AG_CNODE*> nodes = periodicReinterpKnotNodes(bs);
    if (nodes.empty()) {
        ag_arc_status(status, 1);
        return;
    }
    const int s = bs->n;
    const int m = periodicReinterpCount(s, i0, i1);
    const int width = ag_spline_width(bs);
    std::vector<std::vector<double>> Q = periodicReinterpPoints(points, m, width);
    if (m < 1 || Q.empty() || s < 3) {
        ag_arc_status(status, 1);
        return;
    }
    // Control points 0 .. s + 2 from node0; index j and j + s are one point.
    std::vector<double*> cp;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && static_cast<int>(cp.size()) < s + 3;
         nd = nd->next)
        cp.push_back(nd->Pw);
    if (static_cast<int>(cp.size()) != s + 3) {
        ag_arc_status(status, 1);
        return;
    }
    // The system is linear only in homogeneous coordinates, so each point is multiplied by its
    // weight. This touches the copies in Q, not the caller's chain.
    if (bs->rat != 0)
        for (auto& q : Q)
            for (int g = 0; g < bs->dim; ++g)
                q[static_cast<size_t>(g)] *= q[static_cast<size_t>(bs->dim)];
    // A spline stored in weighted form is converted for the solve, and every exit from here on has
    // to convert it back.
    const bool homogeneous = bs->rat == AG_RAT_WEIGHTED;
    if (homogeneous)
        ag_spline_to_homogeneous(bs);
    std::vector<double> alpha(static_cast<size_t>(m)), beta(static_cast<size_t>(m)),
        gamma(static_cast<size_t>(m));
    int err = 0;
    // Row j states alpha * cp[i0 + j] + beta * cp[i0 + j + 1] + gamma * cp[i0 + j + 2] = Q[j],
    // indices taken modulo s.
    for (int j = 0; j < m; ++j) {
        const int r = (i0 + j) % s;
        ag_c2_coeffs(1, nodes[static_cast<size_t>(r)]->prev, &alpha[static_cast<size_t>(j)],
                     &beta[static_cast<size_t>(j)], &gamma[static_cast<size_t>(j)], 1, 1, &err);
    }
    if (err != 0) {
        if (homogeneous)
            ag_spline_to_nonhomogeneous(bs);
        ag_arc_status(status, 1);
        return;
    }
    // The right-hand sides in a private chain, overwritten by the solution.
    std::vector<AG_CNODE> chain(static_cast<size_t>(m));
    for (size_t j = 0; j < chain.size(); ++j) {
        chain[j].Pw = Q[j].data();
        chain[j].t = nullptr;
        chain[j].prev = j > 0 ? &chain[j - 1] : nullptr;
        chain[j].next = j + 1 < chain.size() ? &chain[j + 1] : nullptr;
    }
    int serr = 0;
    // For the whole loop the first and last rows refer to each other's unknowns, so no control
    // point is known beforehand and the cyclic solver is needed.
    if (m >= s) {
        ag_tridiag_solve_cyclic(m, alpha.data(), beta.data(), gamma.data(), chain.data(), width,
                                &serr);
    } else {
        // The control points on either side of the unknowns stay fixed, so their terms move to the
        // right-hand side. With s = 8, i0 = 6 and m = 4 the unknowns are 7, 0, 1, 2 and the fixed
        // ones 6 and 3. For m = 1 both terms come off the same row.
        const double* before = cp[static_cast<size_t>(i0 % s)];
        const double* after = cp[static_cast<size_t>((i0 + m + 1) % s)];
        ag_v_sub_scaled_to(alpha[0], before, Q.front().data(), width);
        ag_v_sub_scaled_to(gamma[static_cast<size_t>(m) - 1], after, Q.back().data(), width);
        ag_tridiag_solve(m, alpha.data(), beta.data(), gamma.data(), chain.data(), width, &serr);
    }
    bool finite = true;
    for (const auto& q : Q)
        for (double v : q)
            finite = finite && std::isfinite(v);
    // Control points are overwritten only after a finite solution, so solver trouble leaves them
    // at their old values.
    if (serr == 0 && finite) {
        for (int j = 0; j < m; ++j)
            ag_v_copy(Q[static_cast<size_t>(j)].data(), cp[static_cast<size_t>((i0 + j + 1) % s)],
                      width);
        // The solution was written to indices 0 to s - 1 alone, so the repeated points s to s + 2
        // are refreshed from the first three.
        for (int k = 0; k < 3; ++k)
            ag_v_copy(cp[static_cast<size_t>(k)], cp[static_cast<size_t>(s + k)], width);
    } else {
        ag_arc_status(status, 2);
    }
    if (homogeneous)
        ag_spline_to_nonhomogeneous(bs);
}

void ag_spline_periodic_reinterp(AG_SPLINE* bs, int i0, int i1, int reparam, AG_CPOINT* points,
                                 int* status) {
    ag_arc_status(status, 0);
    if (bs == nullptr)
        return;
    const std::vector<AG_CNODE*> nodes = periodicReinterpKnotNodes(bs);
    if (nodes.empty() || periodicReinterpCount(bs->n, i0, i1) < 1) {
        ag_arc_status(status, 1);
        return;
    }
    bs->node = nodes[static_cast<size_t>(i0)]->prev;
    // Unusable knots end the edit here, before any control point changes.
    if (reparam != 0 && ag_spline_periodic_range_knots(bs, i0, i1, points) != 0) {
        ag_arc_status(status, 1);
        return;
    }
    // The solve reports into its own status because its codes 1 and 2 both reach the caller as 1.
    int sstat = 0;
    ag_spline_periodic_range_solve(bs, i0, i1, points, &sstat);
    if (sstat != 0)
        ag_arc_status(status, 1);
    bs->node = bs->node0;
    ag_box_reset(bs);
}
