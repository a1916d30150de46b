/*
 * Finds common normals of two surfaces (point pairs whose normals run along the line joining them)
 * and turns those where the surfaces touch into starting points for intersection curves.
 * ag_ssx_cnorm_phase walks the paired leaves of the trees; each pair gets a fresh ring of
 * candidates, from the numeric search on the leaves' patch copies or from the analytic seeds.
 * ag_ssx_cnorms_process skips known points, classifies the rest and records them in segs,
 * work->points and the bispan pairs holding them. Those stored copies make later pairs skip the
 * same point. The trees must be prepared and paired beforehand.
 */
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"

#include "Components/Geometry/IntersectionCurves/agAnalyticSeeds.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormDirections.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/SurfaceIntersection/agSsxNewton.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Counted in starts of four doubles (u, v on A, then u, v on B); it limits the edge starts and the
// grid starts separately.
constexpr int kCnormPointsGridMax = 1024;
constexpr double kCnormPointsMachEps = std::numeric_limits<double>::epsilon();

struct CnormPointsRect {
    double lo[2], hi[2];
};

// The first and last grid nodes give the range. An empty or NaN range answers false, so callers
// can rely on a positive width in u and v.
bool cnormPointsRect(AG_SURFACE* s, CnormPointsRect* r) {
    if (s == nullptr || s->node0 == nullptr || s->noden == nullptr)
        return false;
    r->lo[0] = *s->node0->u;
    r->lo[1] = *s->node0->v;
    r->hi[0] = *s->noden->u;
    r->hi[1] = *s->noden->v;
    return r->lo[0] < r->hi[0] && r->lo[1] < r->hi[1];
}

// The rectangle of the bispan whose lower-left node is P.
void cnormPointsBispanRect(AG_SNODE* P, CnormPointsRect* r) {
    ag_bispan_corner_uv(P, 0, &r->lo[0], &r->lo[1]);
    ag_bispan_corner_uv(P, 2, &r->hi[0], &r->hi[1]);
}

// Null for a leaf that was not prepared. The form belongs to the leaf's patch forms and is not
// freed by the callers here.
AG_SURFACE* cnormPointsLeafForm(AG_BISPAN_NODE* leaf) {
    return leaf != nullptr && leaf->forms != nullptr ? ag_patch_forms_rational(leaf->forms)
                                                     : nullptr;
}

// Second-order evaluation at one point. The values are written through rec and read through grid,
// so the object has to stay in place while grid is in use.
struct CnormPointsGrid2 {
    AG_DERIV_REC2 rec{};
    AG_DERIV_NODE* grid = nullptr;
    double N[3];
    bool eval(AG_SURFACE* srf, const double* uv) {
        grid = ag_deriv_rec2_init(&rec);
        return srf != nullptr && std::isfinite(uv[0]) && std::isfinite(uv[1]) &&
               ag_srf_point_frame2(uv[0], uv[1], srf, rec.d[0], rec.d[1], rec.d[2], rec.d[3],
                                   rec.d[4], rec.d[5], N) >= 0;
    }
};

// Moves (u, v) on S to where S's normal is parallel to N: Su.N = Sv.N = 0
// by Newton's method inside S's rectangle.
bool cnormPointsNormalAlong(AG_SURFACE* S, double* uv, const double* N, double tol) {
    CnormPointsRect r;
    if (!cnormPointsRect(S, &r))
        return false;
    // Each step solves the 2x2 system of second derivatives along N for the change that brings
    // Su.N and Sv.N to zero. uv is changed in place even when the answer is false; a singular
    // system, as on a surface flat along N, ends the search.
    for (int it = 0; it < 30; ++it) {
        double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
        if (ag_srf_point_deriv2(uv[0], uv[1], S, P, Su, Sv, Suu, Suv, Svv) < 0)
            return false;
        double step[2];
        if (ag_solve2x2(step, ag_v_dot(Suu, N, 3), ag_v_dot(Suv, N, 3), -ag_v_dot(Su, N, 3),
                        ag_v_dot(Suv, N, 3), ag_v_dot(Svv, N, 3), -ag_v_dot(Sv, N, 3)) == 0)
            return false;
        for (int c = 0; c < 2; ++c)
            uv[c] = std::clamp(uv[c] + step[c], r.lo[c], r.hi[c]);
        // The step is measured as a length on the surface, and before clamping: a step of 0.001 in
        // u with |Su| = 5 counts as 0.005. A point held at the border by a step that still points
        // outwards therefore never settles and fails after 30 rounds.
        const double moved =
            std::fabs(step[0]) * ag_v_len(Su, 3) + std::fabs(step[1]) * ag_v_len(Sv, 3);
        if (!std::isfinite(moved))
            return false;
        if (moved <= tol)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Boxes and positions

void ag_cnorm_uvboxes(AG_CNORM* Q) {
    ag_cnorm_boxes_init(Q);
}

int ag_cnorm_boxes_meet(AG_CNORM* a, AG_CNORM* b) {
    if (a == nullptr || b == nullptr)
        return 0;
    ag_cnorm_uvboxes(a);
    ag_cnorm_uvboxes(b);
    if (a->uvboxa == nullptr || b->uvboxa == nullptr || a->uvboxb == nullptr ||
        b->uvboxb == nullptr)
        return 0;
    // Overlap on either surface is enough. The margin 1e-10 is in parameter units, and a record
    // without boxes meets nothing.
    return ag_box_overlap(a->uvboxa, b->uvboxa, 1e-10, 2) != 0 ||
                   ag_box_overlap(a->uvboxb, b->uvboxb, 1e-10, 2) != 0
               ? 1
               : 0;
}

// Q may itself be a member of the ring, since it is skipped by address. Besides the boxes, the 3-D
// points are compared on both surfaces, which also catches one point reached with different
// parameters, as on the two sides of a seam. An empty ring answers 0.
int ag_cnorm_is_duplicate(AG_CNORM* Q, AG_CNORM* ring, double tol) {
    if (Q == nullptr || ring == nullptr)
        return 0;
    AG_CNORM* R = ring;
    int guard = 0;
    do {
        if (R != Q && (ag_cnorm_boxes_meet(Q, R) != 0 ||
                       (ag_v_dist(R->Va, Q->Va, 3) <= tol && ag_v_dist(R->Vb, Q->Vb, 3) <= tol)))
            return 1;
        R = R->next;
    } while (R != nullptr && R != ring && ++guard < 1000000);
    return 0;
}

int ag_cnorm_in_bispans(AG_CNORM* Q, AG_SNODE* bispanA, AG_SNODE* bispanB) {
    if (Q == nullptr || bispanA == nullptr || bispanB == nullptr)
        return 0;
    CnormPointsRect ra, rb;
    cnormPointsBispanRect(bispanA, &ra);
    cnormPointsBispanRect(bispanB, &rb);
    // Rectangles are passed as (u low, v low, u high, v high), the layout ag_cnorm_in_rects reads
    // with r[c] and r[2 + c].
    const double a[4] = {ra.lo[0], ra.lo[1], ra.hi[0], ra.hi[1]};
    const double b[4] = {rb.lo[0], rb.lo[1], rb.hi[0], rb.hi[1]};
    return ag_cnorm_in_rects(Q, a, b);
}

// Tells where Q's parameter boxes lie: 0 outside both rectangles (or no boxes), 1 outside B's
// only, 2 outside A's only, 4 strictly inside both, 3 for the rest. A point at u = 1 of a
// rectangle ending at 1 is neither outside nor strictly inside, so it gives 3 unless the other
// surface rules it out.
int ag_cnorm_in_rects(AG_CNORM* Q, const double* rectA, const double* rectB) {
    if (Q == nullptr || rectA == nullptr || rectB == nullptr)
        return 0;
    ag_cnorm_uvboxes(Q);
    if (Q->uvboxa == nullptr || Q->uvboxb == nullptr)
        return 0;
    const double t = 1e-10;
    auto outside = [t](const AG_BOX* b, const double* r) {
        for (int c = 0; c < 2; ++c)
            if (b->max[c] < r[c] - t || b->min[c] > r[2 + c] + t)
                return true;
        return false;
    };
    auto strictly = [t](const AG_BOX* b, const double* r) {
        for (int c = 0; c < 2; ++c)
            if (!(b->min[c] > r[c] + t && b->max[c] < r[2 + c] - t))
                return false;
        return true;
    };
    const bool oa = outside(Q->uvboxa, rectA), ob = outside(Q->uvboxb, rectB);
    if (oa && ob)
        return 0;
    if (oa)
        return 2;
    if (ob)
        return 1;
    return strictly(Q->uvboxa, rectA) && strictly(Q->uvboxb, rectB) ? 4 : 3;
}

// ---------------------------------------------------------------------------
// Search

int ag_cnorm_newton(AG_SURFACE* A, double* uvA, AG_SURFACE* B, double* uvB, double tol, double ptol,
                    int limit) {
    // The parameters are moved in place and keep their last values when the answer is 0, so
    // callers that need the start must pass a copy.
    CnormPointsRect ra, rb;
    if (uvA == nullptr || uvB == nullptr || !cnormPointsRect(A, &ra) || !cnormPointsRect(B, &rb))
        return 0;
    // The points at the new parameters come from the evaluation the next
    // step reads, where that evaluation's point is the plain one to the bit;
    // most searches run all their steps, and the separate points cost a
    // third of them.
    auto plainKernel = [](AG_SURFACE* s) {
        return ag_srf_is_bilinear_plane(s) == 0 && ag_srf_has_custom_eval(s) == 0;
    };
    const bool reuse = plainKernel(A) && plainKernel(B);
    AG_SSX_NEWTON_EVAL EA{}, EB{};
    bool held = false;
    double PA[3], PB[3];
    bool havePoints = false;
    // Parameters after each step. A step depends only on where it starts
    // (its points are those of its parameters), so once the parameters
    // come back to where an earlier step left them (bit for bit), every
    // later step repeats one already made without settling: the search
    // cannot succeed. Between patches with no common normal the steps
    // fall into such a cycle within a few steps and would go round it to
    // the limit.
    constexpr int kSeen = 128;
    double seen[kSeen][4];
    int seenCount = 0;
    for (int it = 0; it < limit; ++it) {
        const double sA[2] = {uvA[0], uvA[1]}, sB[2] = {uvB[0], uvB[1]};
        // held means that EA and EB already describe the current parameters, evaluated at the end
        // of the previous round; otherwise both are evaluated afresh.
        if (!held && (!ag_ssx_newton_eval(A, uvA, 2, &EA) || !ag_ssx_newton_eval(B, uvB, 2, &EB)))
            return 0;
        if (ag_ssx_newton_step_at(&EA, &EB, uvA, ra.lo, ra.hi, 1.0, uvB, rb.lo, rb.hi, 1.0, 1) == 2)
            return 0;
        const double change = ag_v_dist_l1(uvA, sA, 2) + ag_v_dist_l1(uvB, sB, 2);
        double QA[3], QB[3];
        held = reuse && ag_ssx_newton_eval(A, uvA, 2, &EA) && ag_ssx_newton_eval(B, uvB, 2, &EB);
        if (held) {
            ag_v_copy(EA.P, QA, 3);
            ag_v_copy(EB.P, QB, 3);
        } else if (ag_srf_point(uvA[0], uvA[1], A, QA) < 0 ||
                   ag_srf_point(uvB[0], uvB[1], B, QB) < 0) {
            return 0;
        }
        // havePoints is false in the first round because there is no earlier point to compare
        // with, so the first step can settle only by its parameter change.
        const bool still = havePoints && ag_v_dist(QA, PA, 3) <= tol && ag_v_dist(QB, PB, 3) <= tol;
        ag_v_copy(QA, PA, 3);
        ag_v_copy(QB, PB, 3);
        havePoints = true;
        if (!std::isfinite(change))
            return 0;
        // A larger parameter change, up to 1e-7, is accepted once both 3-D points have stopped
        // moving: 5e-8 misses a ptol of 1e-10 but settles when the points moved by no more than
        // tol. This test must come before the search for repeats, since a step of zero length
        // leaves the parameters just stored and would be taken for a cycle.
        if (change <= ptol || (still && change <= 1e-7))
            return 1;
        const double now[4] = {uvA[0], uvA[1], uvB[0], uvB[1]};
        for (int i = 0; i < seenCount; ++i)
            if (std::memcmp(seen[i], now, sizeof now) == 0)
                return 0;
        // Once the table is full, new positions are no longer stored but are still compared with
        // the stored ones. Searches limited to 100 steps never fill it.
        if (seenCount < kSeen)
            std::memcpy(seen[seenCount++], now, sizeof now);
    }
    return 0;
}

// Refines one start and, when it ends on a common normal not yet in the ring, appends a record to
// *out. Answers 1 only for an appended point. The starts are left as they are; the search works on
// copies.
int ag_cnorm_from_start(AG_SURFACE* PA, AG_SURFACE* PB, const double* uvA, const double* uvB,
                        double eps, AG_CNORM** out, int* counter) {
    if (PA == nullptr || PB == nullptr || uvA == nullptr || uvB == nullptr || out == nullptr)
        return 0;
    // The cosine limit is about 1 - 1.5e-10, an angle of roughly 1.7e-5 radians between directions
    // that count as parallel.
    const double c = 1.0 - 0.01 * std::sqrt(kCnormPointsMachEps);
    double a[2] = {uvA[0], uvA[1]}, b[2] = {uvB[0], uvB[1]};
    if (ag_cnorm_newton(PA, a, PB, b, 0.01 * eps, 1e-10, 100) == 0)
        return 0;
    double Va[3], Vb[3], Na[3], Nb[3];
    if (ag_srf_point_unit_normal(a[0], a[1], PA, Va, Na) < 0 ||
        ag_srf_point_unit_normal(b[0], b[1], PB, Vb, Nb) < 0)
        return 0;
    // A settled search only says that the parameters stopped moving, so the common normal is
    // checked here. The absolute value admits normals of opposite sense.
    if (std::fabs(ag_v_dot(Na, Nb, 3)) < c)
        return 0;
    double D[3];
    ag_v_sub(Va, Vb, D, 3);
    const double len = ag_v_len(D, 3);
    // The line joining the points has to follow the normal as well. Below 0.01 eps the points
    // nearly coincide and the direction of D is mostly rounding, so the test is left out.
    if (len > 0.01 * eps && std::fabs(ag_v_dot(D, Na, 3)) < c * len)
        return 0;
    const int id = (counter != nullptr ? *counter : 0) + 1;
    AG_CNORM* Q = ag_cnorm_new(nullptr, 0, id, Va, Vb, Na, Nb, a, b, uvA, uvB);
    if (Q == nullptr)
        return 0;
    // Q is not linked yet and has to be freed here. The counter moves only for a kept point, so
    // the number of a rejected one is given out again.
    if (ag_cnorm_is_duplicate(Q, *out, eps) != 0) {
        ag_cnorm_ring_free(&Q);
        return 0;
    }
    if (counter != nullptr)
        *counter = id;
    if (*out == nullptr) {
        *out = Q;
    } else {
        // Q is a ring of its own: link it in at the end.
        Q->next = *out;
        Q->prev = (*out)->prev;
        (*out)->prev->next = Q;
        (*out)->prev = Q;
    }
    return 1;
}

// Returns the intersections of side k of one bispan with the other bispan's patch, or null. The
// ring stays the property of the leaf pair that holds it and must not be freed or relinked.
AG_XCSD* ag_cnorm_edge_ring(AG_SSX_WORK* work, AG_SSX_SPAB* pair, int onB, int k) {
    if (work == nullptr || pair == nullptr || pair->owner == nullptr || k < 0 || k > 3)
        return nullptr;
    auto* tree = static_cast<AG_BISPAN_NODE*>(onB ? work->treeB : work->treeA);
    auto* srf = static_cast<AG_SURFACE*>(onB ? work->srfB : work->srfA);
    AG_SNODE* own = onB ? pair->bispanB : pair->owner->bispanA;
    AG_SNODE* other = onB ? pair->owner->bispanA : pair->bispanB;
    AG_BISPAN_NODE* leaf = ag_bispan_tree_find(tree, own);
    int side = k;
    if (leaf == nullptr)
        return nullptr;
    // An edge curve is built by one of the two leaves that share it, and its intersections hang on
    // the builder's pairs. When this leaf did not build side k, the leaf across is asked under its
    // own side number: side 1 here is side 3 of the right-hand neighbour.
    if (leaf->edge_owned[k] == 0) {
        AG_SNODE* across = nullptr;
        int s2 = -1;
        if (ag_srf_bispan_across(srf, own, k, &across, &s2) == 0)
            return nullptr;
        leaf = ag_bispan_tree_find(tree, across);
        side = s2;
        if (leaf == nullptr || side < 0 || leaf->edge_owned[side] == 0)
            return nullptr;
    }
    // The builder may not be paired with the other bispan at all; the loop then runs out and the
    // edge gives no starts.
    for (AG_LEAF_PAIR* lp = leaf->pairs; lp != nullptr; lp = lp->next)
        if (lp->tnode != nullptr && lp->tnode->corner == other)
            return lp->rings[side];
    return nullptr;
}

void ag_cnorm_edge_rec_start(const AG_XCSD* rec, AG_SURFACE* srf, AG_SNODE* node, int k, int onB,
                             double* start) {
    double uv[2] = {0.0, 0.0};
    // The position t on the edge is converted with the asking bispan's node and side, even when
    // the neighbour built the curve, so across a seam the parameters are those of this side.
    ag_patch_side_uv(srf, node, k, rec->t, uv);
    // A start holds A's (u, v) first and B's second, whichever surface the edge lies on.
    double* mine = onB ? start + 2 : start;
    double* theirs = onB ? start : start + 2;
    mine[0] = uv[0];
    mine[1] = uv[1];
    theirs[0] = rec->uv[0];
    theirs[1] = rec->uv[1];
}

// Appends one start for each record of the ring at position n and returns the new count. A null
// ring leaves the count alone, and a full buffer drops the remaining records.
int ag_cnorm_from_edge_ring(AG_XCSD* ring, AG_SURFACE* srf, AG_SNODE* node, int k, int onB,
                            double* starts, int n, int max) {
    if (ring == nullptr)
        return n;
    AG_XCSD* r = ring;
    do {
        if (n >= max)
            return n;
        ag_cnorm_edge_rec_start(r, srf, node, k, onB, starts + 4 * n);
        ++n;
        r = r->next;
    } while (r != nullptr && r != ring);
    return n;
}

// Gathers the starts of all eight sides, four on each surface. work, pair and pair->owner must not
// be null, as they are read before ag_cnorm_edge_ring tests them.
int ag_cnorm_edge_start(AG_SSX_WORK* work, AG_SSX_SPAB* pair, double* starts, int n, int max) {
    for (int onB = 0; onB < 2; ++onB) {
        auto* srf = static_cast<AG_SURFACE*>(onB ? work->srfB : work->srfA);
        AG_SNODE* node = onB ? pair->bispanB : pair->owner->bispanA;
        for (int k = 0; k < 4; ++k)
            n = ag_cnorm_from_edge_ring(ag_cnorm_edge_ring(work, pair, onB, k), srf, node, k, onB,
                                        starts, n, max);
    }
    return n;
}

// Proposes starts where the control net of S has a lowest or highest point over a plane. S has to
// be a single patch, and N has to be a unit vector because the heights are used as distances along
// it. New starts go after the n already present, and the new count is returned.
int ag_cnorm_plane_grid(AG_SURFACE* S, AG_SURFACE* plane, const double* P, const double* N,
                        double eps, int sFirst, double* starts, int n, int max) {
    if (S == nullptr || plane == nullptr || S->mu < 2)
        return n;
    const int mu = S->mu, mv = S->mv;
    const int cu = mu + 1, cv = mv + 1;
    // The net of a one-patch surface, row by row (u fastest), cartesian.
    std::vector<double> h(static_cast<size_t>(cu) * cv, 0.0);
    std::vector<double> pts(static_cast<size_t>(cu) * cv * 3, 0.0);
    AG_SNODE* row = S->node0;
    const bool homogeneous = S->ratu == -1 || S->ratv == -1;
    for (int j = 0; j < cv; ++j) {
        AG_SNODE* node = row;
        for (int i = 0; i < cu; ++i) {
            // A missing node ends the work without adding starts. Since node begins each row as
            // row, this covers a missing row as well as a short one.
            if (node == nullptr || node->Pw == nullptr)
                return n;
            double X[3];
            ag_v_copy(node->Pw, X, 3);
            if (homogeneous && node->Pw[3] != 0.0)
                ag_v_scale(1.0 / node->Pw[3], X, X, 3);
            ag_v_copy(X, &pts[(static_cast<size_t>(j) * cu + i) * 3], 3);
            h[static_cast<size_t>(j) * cu + i] = ag_v_diff_dot(X, P, N, 3);
            node = node->unext;
        }
        row = row->vnext;
    }
    CnormPointsRect rs, rp;
    if (!cnormPointsRect(S, &rs) || !cnormPointsRect(plane, &rp))
        return n;
    const double slack = 0.01 * eps;
    // Only inner control points have four neighbours, so a net with mu = mv = 3 offers four
    // candidates and one with mv = 1 none.
    for (int j = 1; j <= mv - 1; ++j)
        for (int i = 1; i <= mu - 1; ++i) {
            if (n >= max)
                return n;
            const double x = h[static_cast<size_t>(j) * cu + i];
            const double nb[4] = {
                h[static_cast<size_t>(j) * cu + i - 1], h[static_cast<size_t>(j) * cu + i + 1],
                h[static_cast<size_t>(j - 1) * cu + i], h[static_cast<size_t>(j + 1) * cu + i]};
            bool low = true, high = true;
            // The slack lets equal heights pass, so every point of a level stretch stays a
            // candidate, as both low and high. One neighbour on the wrong side by more than the
            // slack removes that property.
            for (double y : nb) {
                if (!(x < y + slack))
                    low = false;
                if (!(x > y - slack))
                    high = false;
            }
            if (!low && !high)
                continue;
            // The first guess comes from the position in the net: i = 1 with mu = 3 begins at a
            // quarter of the u range. The Newton search then moves it to where the normal of S
            // follows N, and a candidate that does not settle is dropped.
            double uv[2] = {rs.lo[0] + (rs.hi[0] - rs.lo[0]) * i / (mu + 1.0),
                            rs.lo[1] + (rs.hi[1] - rs.lo[1]) * j / (mv + 1.0)};
            if (!cnormPointsNormalAlong(S, uv, N, 0.01 * eps))
                continue;
            double foot[3];
            // Subtracting the height x along N drops the control point onto the plane; that foot
            // is then projected to find the plane's parameters.
            ag_v_sub_scaled(&pts[(static_cast<size_t>(j) * cu + i) * 3], x, N, foot, 3);
            double puv[2] = {0.5 * (rp.lo[0] + rp.hi[0]), 0.5 * (rp.lo[1] + rp.hi[1])};
            int err = 0;
            // The projection works on a copy, so that when it fails the start keeps the middle of
            // the plane's rectangle.
            double tmp[2] = {puv[0], puv[1]};
            if (ag_srf_closest_uv(plane, foot, tmp, &err) != 0 && err == 0) {
                puv[0] = tmp[0];
                puv[1] = tmp[1];
            }
            double* e = starts + 4 * n;
            const double* first = sFirst ? uv : puv;
            const double* second = sFirst ? puv : uv;
            e[0] = first[0];
            e[1] = first[1];
            e[2] = second[0];
            e[3] = second[1];
            ++n;
        }
    return n;
}

// Writes the pair of rectangle middles as the first start, then adds the extreme points over a
// plane when one of the patches is flat. PA is asked first, so it serves as the plane when both
// are. Answers 0 when a rectangle is empty or there is no room for one start.
int ag_cnorm_start_grid(AG_SURFACE* PA, AG_SURFACE* PB, double eps, double* starts, int max,
                        int* status) {
    CnormPointsRect ra, rb;
    if (max < 1 || !cnormPointsRect(PA, &ra) || !cnormPointsRect(PB, &rb))
        return 0;
    starts[0] = 0.5 * (ra.lo[0] + ra.hi[0]);
    starts[1] = 0.5 * (ra.lo[1] + ra.hi[1]);
    starts[2] = 0.5 * (rb.lo[0] + rb.hi[0]);
    starts[3] = 0.5 * (rb.lo[1] + rb.hi[1]);
    int n = 1;
    auto flat = [](int t) { return t == 1 || t == 21; };
    const int ta = ag_srf_analytic_type(PA);
    AG_SURFACE* plane = nullptr;
    AG_SURFACE* other = nullptr;
    if (flat(ta)) {
        plane = PA;
        other = PB;
    } else if (flat(ag_srf_analytic_type(PB))) {
        plane = PB;
        other = PA;
    }
    if (plane != nullptr) {
        double P[3], N[3];
        // The normal is the same everywhere on a plane, so the middle of its rectangle will do. If
        // it cannot be evaluated, the middle start remains the only one.
        if (ag_srf_point_unit_normal(
                0.5 * (plane == PA ? ra.lo[0] + ra.hi[0] : rb.lo[0] + rb.hi[0]),
                0.5 * (plane == PA ? ra.lo[1] + ra.hi[1] : rb.lo[1] + rb.hi[1]), plane, P, N) < 0)
            return n;
        n = ag_cnorm_plane_grid(other, plane, P, N, eps, plane == PB ? 1 : 0, starts, n, max);
    }
    if (status != nullptr && *status != 0)
        return 0;
    return n;
}

int ag_cnorm_cone_test(AG_PATCH_FORMS* a, AG_PATCH_FORMS* b, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    AG_PRTREE_NODE* ta = ag_patch_forms_tree(a, st);
    AG_PRTREE_NODE* tb = *st == 0 ? ag_patch_forms_tree(b, st) : nullptr;
    if (*st != 0 || ta == nullptr || tb == nullptr || ta->slab == nullptr || tb->slab == nullptr) {
        if (*st == 0)
            *st = 1;
        return -1;
    }
    const double c = ag_v_dot(ta->slab->normal, tb->slab->normal, 3);
    // The squared cosine of the slab normals ignores their sense. With cones of 0.1 each, normals
    // 60 degrees apart give 0.4 + 0.25 = 0.65 and the answer 0; at 30 degrees 0.4 + 0.75 = 1.15
    // gives 1. Without both trees the answer is -1 with a status set.
    return 2.0 * (ta->slab->cone + tb->slab->cone) + c * c >= 1.0 ? 1 : 0;
}

// Collects the common normals of one bispan pair in *out and returns how many were added. Both
// leaves have to be prepared, otherwise nothing is searched and no status is set.
int ag_ssx_cnorm_search(AG_SSX_WORK* work, AG_SSX_SPAB* pair, AG_CNORM** out, int* counter,
                        int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (work == nullptr || pair == nullptr || pair->owner == nullptr || out == nullptr)
        return 0;
    AG_BISPAN_NODE* la =
        ag_bispan_tree_find(static_cast<AG_BISPAN_NODE*>(work->treeA), pair->owner->bispanA);
    AG_BISPAN_NODE* lb =
        ag_bispan_tree_find(static_cast<AG_BISPAN_NODE*>(work->treeB), pair->bispanB);
    // The search runs on the leaf copies with starts computed on the surfaces, and its results are
    // later evaluated on the surfaces. This works only as long as a copy keeps the parameter range
    // of its bispan.
    AG_SURFACE* PA = cnormPointsLeafForm(la);
    AG_SURFACE* PB = cnormPointsLeafForm(lb);
    if (PA == nullptr || PB == nullptr)
        return 0;
    // The cone test is asked for its trees (and a status) only: the
    // search's starts are cheap enough to try either way.
    ag_cnorm_cone_test(la->forms, lb->forms, st);
    if (*st != 0)
        return 0;
    const double eps = std::max(work->eps, ag_tol_point);
    std::vector<double> starts(4 * (kCnormPointsGridMax + 1));
    int n = ag_cnorm_edge_start(work, pair, starts.data(), 0, kCnormPointsGridMax);
    std::vector<double> grid(4 * kCnormPointsGridMax);
    const int g = ag_cnorm_start_grid(PA, PB, eps, grid.data(), kCnormPointsGridMax, st);
    if (*st != 0)
        return 0;
    int found = 0;
    auto tryAll = [&](const double* s, int count) {
        for (int i = 0; i < count; ++i)
            found += ag_cnorm_from_start(PA, PB, s + 4 * i, s + 4 * i + 2, eps, out, counter);
    };
    // The order matters for duplicates: when an edge start and a grid start lead to the same
    // point, the record from the edge start is kept.
    tryAll(starts.data(), n);
    tryAll(grid.data(), g);
    return found;
}

// ---------------------------------------------------------------------------
// Processing

void ag_cnorm_param_dir(const double* r, const double* Su, const double* Sv, double* duv) {
    // Solves r = du Su + dv Sv for the tangential part of r. a is perpendicular to Sv and b to Su,
    // so each dot product leaves one unknown. With Su = (2,0,0), Sv = (0,1,0) and r = (1,1,0) the
    // result is (0.5, 1). Parallel or zero derivatives give zeros.
    double w[3], a[3], b[3];
    ag_v_cross(Su, Sv, w);
    ag_v_cross(Sv, w, a);
    ag_v_cross(Su, w, b);
    const double da = ag_v_dot(Su, a, 3), db = ag_v_dot(Sv, b, 3);
    duv[0] = da != 0.0 ? ag_v_dot(r, a, 3) / da : 0.0;
    duv[1] = db != 0.0 ? ag_v_dot(r, b, 3) / db : 0.0;
}

int ag_cnorm_param_dir_unit(const double* r, const double* Su, const double* Sv, double* duv,
                            int* status) {
    ag_cnorm_param_dir(r, Su, Sv, duv);
    const double len = std::hypot(duv[0], duv[1]);
    // The result has length 1 in the parameter plane, not in space. A direction without a usable
    // length is returned as zeros with status -1.
    if (!(len > 0.0) || !std::isfinite(len)) {
        duv[0] = duv[1] = 0.0;
        if (status != nullptr)
            *status = -1;
        return 0;
    }
    duv[0] /= len;
    duv[1] /= len;
    return 1;
}

// Builds a ring of four seeds at the contact, one each way along d1 and d2; the caller owns it.
// When d1 equals d2 there are still four, the second pair differing from the first only in s_e_i.
AG_SSX_POINT* ag_cnorm_seed_points(AG_SSX_WORK* work, AG_CNORM* Q, const double* d1,
                                   const double* d2, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (work == nullptr || Q == nullptr || d1 == nullptr || d2 == nullptr)
        return nullptr;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    double PA[3], SuA[3], SvA[3], PB[3], SuB[3], SvB[3];
    if (ag_srf_find_patch(Q->pVa[0], Q->pVa[1], A) < 0 ||
        ag_srf_point_deriv(Q->pVa[0], Q->pVa[1], A, PA, SuA, SvA) < 0 ||
        ag_srf_find_patch(Q->pVb[0], Q->pVb[1], B) < 0 ||
        ag_srf_point_deriv(Q->pVb[0], Q->pVb[1], B, PB, SuB, SvB) < 0) {
        *st = -1;
        return nullptr;
    }
    ag_srf_find_patch(Q->pVa[0], Q->pVa[1], A);
    // The search leaves its result in the surface's current patch, so node is read at once: the
    // next search would move it if both sides were the same surface.
    AG_SNODE* nodeA = A->node;
    ag_srf_find_patch(Q->pVb[0], Q->pVb[1], B);
    AG_SNODE* nodeB = B->node;
    AG_SSX_POINT* ring = nullptr;
    const double* dirs[4] = {d1, d1, d2, d2};
    const double sgn[4] = {1.0, -1.0, 1.0, -1.0};
    const int sei[4] = {2, 2, -2, -2};
    for (int i = 0; i < 4; ++i) {
        auto* p = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
        if (p == nullptr) {
            *st = -1;
            ag_ssx_point_ring_free(&ring);
            return nullptr;
        }
        std::memset(p, 0, sizeof(AG_SSX_POINT));
        p->next = p->prev = p;
        p->V_id = Q->V_id;
        p->ss_tan = 1;
        p->s_e_i = sei[i];
        ag_v_midpoint(Q->Va, Q->Vb, p->V, 3);
        ag_v_scale(sgn[i], dirs[i], p->dV, 3);
        if (ag_v_normalize(p->dV, 3) == 0 || !std::isfinite(p->dV[0])) {
            *st = -1;
        }
        p->sideA.patch = nodeA;
        p->sideB.patch = nodeB;
        ag_v_copy(Q->pVa, p->sideA.pV, 2);
        ag_v_copy(Q->pVb, p->sideB.pV, 2);
        if (*st == 0)
            ag_cnorm_param_dir_unit(p->dV, SuA, SvA, p->sideA.dpV, st);
        if (*st == 0)
            ag_cnorm_param_dir_unit(p->dV, SuB, SvB, p->sideB.dpV, st);
        // The point joins the ring before the status is looked at, so that a failure frees it
        // together with the earlier ones.
        ag_ssx_ring_append(p, &ring);
        if (*st != 0) {
            ag_ssx_point_ring_free(&ring);
            return nullptr;
        }
    }
    return ring;
}

// Answers 1 for an isolated contact, 2 for a contact with crossing directions (the seeds then pass
// to the caller, or are freed when seeds is null), and 0 otherwise, including surfaces that agree
// to second order. *seeds is null for every answer but 2.
int ag_cnorm_classify(AG_SSX_WORK* work, AG_CNORM* Q, AG_SSX_POINT** seeds, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (seeds != nullptr)
        *seeds = nullptr;
    if (work == nullptr || Q == nullptr)
        return 0;
    const double eps = ag_tol_point;
    if (!(std::fabs(Q->dist) <= eps))
        return 0;
    CnormPointsGrid2 ga, gb;
    if (!ga.eval(static_cast<AG_SURFACE*>(work->srfA), Q->pVa) ||
        !gb.eval(static_cast<AG_SURFACE*>(work->srfB), Q->pVb))
        return 0;
    double d1[3], d2[3];
    const int r = ag_cnorm_directions(ga.grid, gb.grid, d1, d2, st);
    if (*st != 0)
        return 0;
    if (r == 0)
        return 1;
    if (r < 0)
        return 0;
    // Seeds need a contact ten times tighter than the one accepted above: a gap of half the point
    // tolerance can still be an isolated contact but never starts a curve.
    if (!(std::fabs(Q->dist) < 0.1 * eps))
        return 0;
    AG_SSX_POINT* ring = ag_cnorm_seed_points(work, Q, d1, d2, st);
    if (*st != 0 || ring == nullptr) {
        ag_ssx_point_ring_free(&ring);
        return 0;
    }
    if (seeds != nullptr)
        *seeds = ring;
    else
        ag_ssx_point_ring_free(&ring);
    return 2;
}

// nodes needs room for 4 entries and uvs for 8 doubles. Answers 0 when no patch holds the
// parameters.
int ag_cnorm_locate(AG_SURFACE* srf, const double* uv, AG_SNODE** nodes, double* uvs) {
    if (srf == nullptr || uv == nullptr || ag_srf_find_patch(uv[0], uv[1], srf) < 0 ||
        srf->node == nullptr)
        return 0;
    return ag_bispans_at_uv(srf, srf->node, uv[0], uv[1], nodes, uvs);
}

void ag_cnorm_distribute(AG_SSX_WORK* work, AG_CNORM* Q, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (work == nullptr || Q == nullptr)
        return;
    // Points are recorded by the bispans that hold their parameters. A
    // placement on a leaf's corner or edge was once tried first, but its
    // test read the leaves' overlap mark, which the tree construction has
    // cleared by now, so it never applied; it is left out.
    ag_cnorm_uvboxes(Q);
    AG_SNODE* na[4] = {};
    AG_SNODE* nb[4] = {};
    double ua[8], ub[8];
    const int ca = ag_cnorm_locate(static_cast<AG_SURFACE*>(work->srfA), Q->pVa, na, ua);
    const int cb = ag_cnorm_locate(static_cast<AG_SURFACE*>(work->srfB), Q->pVb, nb, ub);
    // A point on a corner of A's grid and on an inner edge of B's lies in 4 and 2 bispans, so 8
    // pairs receive a copy. Q stays with the caller, and copies already placed remain if a later
    // one fails.
    for (int i = 0; i < ca; ++i)
        for (int j = 0; j < cb; ++j) {
            AG_SSX_SPAB* pair = nullptr;
            if (ag_bispan_point_insert(work, na[i], nb[j], &pair) != 0 || pair == nullptr) {
                *st = -1;
                return;
            }
            AG_CNORM* R = ag_cnorm_append_to(&pair->cnorms);
            if (R == nullptr) {
                *st = -1;
                return;
            }
            ag_cnorm_copy(Q, R);
            R->pVa[0] = ua[2 * i];
            R->pVa[1] = ua[2 * i + 1];
            R->pVb[0] = ub[2 * j];
            R->pVb[1] = ub[2 * j + 1];
            // The boxes shrink to the copy's own parameters, which may differ from Q's across a
            // seam; ag_cnorm_is_duplicate compares these boxes.
            if (R->uvboxa != nullptr)
                for (int c = 0; c < 2; ++c)
                    R->uvboxa->min[c] = R->uvboxa->max[c] = R->pVa[c];
            if (R->uvboxb != nullptr)
                for (int c = 0; c < 2; ++c)
                    R->uvboxb->min[c] = R->uvboxb->max[c] = R->pVb[c];
        }
}

// Works through the fresh ring without changing or freeing it; copies go to the pairs. A failure
// stops the loop and leaves the points already recorded in place.
void ag_ssx_cnorms_process(AG_SSX_WORK* work, AG_XSS_HEADER* segs, AG_SSX_SPAB* pair,
                           AG_CNORM* ring, double tol2, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (work == nullptr || pair == nullptr || ring == nullptr)
        return;
    AG_CNORM* Q = ring;
    do {
        AG_CNORM* next = Q->next;
        // pair->cnorms can grow during the loop, as ag_cnorm_distribute may add to this very pair,
        // so each candidate is also compared with earlier ones of its own ring.
        if (ag_cnorm_is_duplicate(Q, pair->cnorms, tol2) == 0) {
            AG_SSX_POINT* seeds = nullptr;
            const int r = ag_cnorm_classify(work, Q, &seeds, st);
            if (*st != 0)
                return;
            if ((r == 1 || r == 2) && segs != nullptr) {
                auto* head = static_cast<AG_XPT*>(segs->refpt0);
                AG_XPT* x = ag_xpt_new(head, Q->V_id, Q->Va, Q->Vb, Q->pVa, Q->pVb, Q->dist,
                                       Q->samedir == 1 ? 1 : -1);
                // A new point becomes the list's head only when there was none; otherwise the head
                // stays and x is reached through it.
                if (head == nullptr)
                    segs->refpt0 = x;
            }
            // Joining hands the seeds over to work->points, so they are not freed here.
            if (r == 2 && seeds != nullptr)
                ag_ssx_ring_join(&work->points, seeds);
            // Points with answer 0 are distributed too: the pairs keep every new common normal,
            // whether or not the surfaces touch there.
            ag_cnorm_distribute(work, Q, st);
            if (*st != 0)
                return;
        }
        Q = next;
    } while (Q != ring);
}

void ag_ssx_cnorm_phase(AG_SSX_WORK* work, AG_XSS_HEADER* segs, double /*tol*/, int* counter,
                        int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (work == nullptr)
        return;
    // The holder must exist before the loop, which reads its state to choose between the numeric
    // search and the analytic seeds.
    ag_cnorm_holder_init(work);
    if (work->holder == nullptr) {
        *st = -1;
        return;
    }
    const double tol2 = std::max(work->eps, ag_tol_point);
    auto* treeA = static_cast<AG_BISPAN_NODE*>(work->treeA);
    const int leaves = ag_bispan_leaf_count(treeA);
    AG_BISPAN_NODE* L = ag_bispan_first_leaf(treeA);
    for (int li = 0; L != nullptr && li < leaves; ++li, L = ag_bispan_next_leaf(L)) {
        if (ag_interrupt_check() != nullptr) {
            *st = -1;
            return;
        }
        // Only the lists of A's leaves are walked. Each entry already names the leaf of B, so B's
        // own lists would repeat the same combinations.
        for (AG_LEAF_PAIR* lp = L->pairs; lp != nullptr; lp = lp->next) {
            if (lp->tnode == nullptr)
                continue;
            AG_SSX_SPAB* pair = nullptr;
            // The pair record comes first because both ways of finding candidates take their
            // bispans from it, and its cnorms hold the points that neighbouring pairs have already
            // placed there.
            if (ag_bispan_point_insert(work, L->corner, lp->tnode->corner, &pair) != 0) {
                *st = -1;
                return;
            }
            AG_CNORM* fresh = nullptr;
            if (work->holder->state == -1)
                ag_ssx_cnorm_search(work, pair, &fresh, counter, st);
            else
                ag_bispan_analytic_seeds(work, pair, &fresh, counter, st);
            if (*st == 0 && fresh != nullptr)
                ag_ssx_cnorms_process(work, segs, pair, fresh, tol2, st);
            // The fresh ring is freed before the status is tested, so it is released on failure as
            // well; the pairs hold their own copies.
            ag_cnorm_ring_free(&fresh);
            if (*st != 0)
                return;
        }
    }
}
