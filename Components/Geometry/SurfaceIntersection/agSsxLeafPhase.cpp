/*
 * Works out where two surfaces cross, one pair of leaf patches at a time: a pair that cannot be
 * settled directly has one patch halved and both half pairs are solved the same way. Control runs
 * from the loop over tree A into a recursive solve, which tries to resolve the pair, chooses a
 * cut, splits the leaf, divides the point ring, adds the points found on the cut and calls itself
 * twice. The recursion shares one point-id counter, one segment list, one span pair record and one
 * status, and a nonzero status skips the solving steps that follow.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxLeafPhase.h"

#include "Components/Geometry/IntersectionCurves/agPatchEdge.h"
#include "Components/Geometry/IntersectionCurves/agXcsEdgePatch.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/SurfaceIntersection/agSsxClosingPasses.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPairResolve.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointTests.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSplit.h"
#include "Components/Geometry/SurfaceIntersection/agVeData.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Paces the interrupt poll of the pair solve across the whole process.
int ssxLeafPhaseCalls = 0;

// Needed besides the caller's limit because a split through a common normal point raises the limit
// by one for the levels below it. Depth also grows by one per level, so a chain of such splits
// would keep the limit level with the depth and that test alone would not end the recursion.
constexpr int kSsxLeafPhaseDepthCap = 16;
constexpr int kSsxLeafPhasePollEvery = 50;
// Absolute margin in parameter units. It keeps a cut away from the sides of the leaf, and a
// crossing away from the ends of the cut and the sides of the partner. A leaf 2e-10 wide or less
// in one direction has no value left to cut at.
constexpr double kSsxLeafPhaseParTol = 1e-10;
// Room for the common normal start grid of one half pair.
constexpr int kSsxLeafPhaseStarts = 1024;

// Null counts as no failure, so the loops that ask this run on for a caller that passes no status.
bool ssxLeafPhaseFailed(const int* status) {
    return status != nullptr && *status != 0;
}

bool ssxLeafPhaseRational(AG_SURFACE* s) {
    return s != nullptr && (s->ratu != 0 || s->ratv != 0);
}

// A one-patch surface split in u (dir 0) or v at x: S keeps the part above
// x, below receives the part under it.
bool ssxLeafPhaseSplitForm(AG_SURFACE* S, int dir, double x, AG_SURFACE* below) {
    return (dir == 0 ? ag_srf_bezier_split_u(S, x, below) : ag_srf_bezier_split_v(S, x, below)) !=
           0;
}

// Distance from the crossing's midpoint to the nearest point of a ring
// (big when the ring is empty).
double ssxLeafPhaseNearest(AG_SSX_POINT* ring, const double* M, double none) {
    // The search starts from the fallback, so the result is the smaller of it and the nearest
    // distance. With a fallback of 100 eps, an empty ring and a ring whose points are all farther
    // away both give 100 eps, which passes the caller's test for more than eps. The walk ends at a
    // null link or back at the first point, and the step count bounds it otherwise.
    double best = none;
    int k = 0;
    for (AG_SSX_POINT* p = ring; p != nullptr && k < (1 << 20); ++k) {
        best = std::min(best, ag_v_dist(p->V, M, 3));
        p = p->next;
        if (p == ring)
            break;
    }
    return best;
}

// One common normal search from a start pair, its result processed for
// the span pair and released.
void ssxLeafPhaseCnormFrom(AG_SSX_WORK* work, AG_XSS_HEADER* segs, AG_SSX_SPAB* pair,
                           AG_SURFACE* PA, AG_SURFACE* PB, const double* uvA, const double* uvB,
                           int* counter, int* status) {
    const double eps = std::max(work->eps, ag_tol_point);
    // Whether anything was found is read from this pointer; the search's own return value is
    // dropped. The ring is released below even when processing it sets the status, so nothing may
    // keep a pointer into it.
    AG_CNORM* found = nullptr;
    (void)ag_cnorm_from_start(PA, PB, uvA, uvB, eps, &found, counter);
    if (found != nullptr)
        ag_ssx_cnorms_process(work, segs, pair, found, eps, status);
    ag_cnorm_ring_free(&found);
}

// True when the two forms coincide: every point of a 5 x 5 grid over a's
// rectangle lies within eps of b. The engine traces curves, not regions:
// such a pair has no answer here.
bool ssxLeafPhaseCoincide(AG_SURFACE* a, AG_SURFACE* b, double eps) {
    double r[4];
    if (a == nullptr || b == nullptr || !ag_ssx_form_rect(a, r))
        return false;
    // Samples sit at 0, 1/4, 1/2, 3/4 and 1 of both ranges, so sides and corners are tested too:
    // for u from 2 to 4 they lie at 2, 2.5, 3, 3.5 and 4. A failed evaluation or projection counts
    // as not coincident, and the negated comparison does the same for a distance that is not a
    // number. The test runs from a to b only, so b may reach beyond a.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            double P[3], Q[3], uv[2] = {0, 0};
            int err = 0;
            if (ag_srf_point(r[0] + (r[2] - r[0]) * i / 4.0, r[1] + (r[3] - r[1]) * j / 4.0, a, P) <
                    0 ||
                ag_srf_closest_uv(b, P, uv, &err) == 0 || err != 0 ||
                ag_srf_point(uv[0], uv[1], b, Q) < 0 || !(ag_v_dist(P, Q, 3) <= eps))
                return false;
        }
    return true;
}

} // namespace

int ag_ssx_pair_solve_calls() {
    return ssxLeafPhaseCalls;
}

void ag_ssx_pair_solve_calls_reset() {
    ssxLeafPhaseCalls = 0;
}

int ag_ssx_leaf_depth_limit(AG_SURFACE* A, AG_SURFACE* B) {
    if (A == nullptr || B == nullptr)
        return 0;
    // A custom evaluator on either surface leaves g at 5; otherwise g is the largest of the four
    // mu and mv values. With 3 as the largest, the limit is 6, or 7 when either surface is
    // rational.
    int g = 5;
    if (ag_srf_has_custom_eval(A) == 0 && ag_srf_has_custom_eval(B) == 0)
        g = std::max(std::max(A->mu, A->mv), std::max(B->mu, B->mv));
    const int r = ssxLeafPhaseRational(A) || ssxLeafPhaseRational(B) ? 1 : 0;
    return 2 * g + r;
}

void ag_ssx_leaf_split(int which, int dir, double value, AG_SSX_LEAF* leafB, int* status,
                       AG_SSX_LEAF* leafA, AG_SSX_LEAF* lower, AG_SSX_LEAF* upper) {
    AG_SSX_LEAF* leaf = which == 0 ? leafA : leafB;
    // Both halves are emptied before any check, so a caller can release them however the split
    // ends, also when it made nothing.
    if (lower != nullptr)
        *lower = AG_SSX_LEAF{0, -1, nullptr, nullptr, nullptr, nullptr};
    if (upper != nullptr)
        *upper = AG_SSX_LEAF{0, -1, nullptr, nullptr, nullptr, nullptr};
    if (leaf == nullptr || lower == nullptr || upper == nullptr || leaf->form == nullptr ||
        (dir != 0 && dir != 1))
        return;
    double r[4];
    // With an unknown rectangle both bounds are 0 and no value can pass the test below, so that
    // case reports 5880 too. The negated test also turns away a value that is not a number.
    const bool known = ag_ssx_form_rect(leaf->form, r);
    const double lo = known ? r[dir] : 0;
    const double hi = known ? r[dir + 2] : 0;
    if (!(value > lo + kSsxLeafPhaseParTol && value < hi - kSsxLeafPhaseParTol)) {
        ag_status(5880, 1, 904, 2, status);
        return;
    }
    ag_ssx_leaf_init(lower, leaf->srf, leaf->patch);
    ag_ssx_leaf_init(upper, leaf->srf, leaf->patch);
    bool ok = true;
    // A rational patch is cut in homogeneous coordinates, because the linear blends of the
    // subdivision hold for weighted control points, not for projected ones. The converted copy
    // stays on the leaf and both halves keep theirs, so splitting a half again needs no new
    // conversion.
    if (ssxLeafPhaseRational(leaf->form)) {
        if (leaf->hform == nullptr) {
            leaf->hform = ag_srf_copy(leaf->form, nullptr);
            ok = leaf->hform != nullptr && ag_srf_to_homogeneous(leaf->hform) == 0;
        }
        upper->hform = ok ? ag_srf_copy(leaf->hform, nullptr) : nullptr;
        lower->hform = ok ? ag_srf_copy(leaf->hform, nullptr) : nullptr;
        ok = ok && upper->hform != nullptr && lower->hform != nullptr &&
             ssxLeafPhaseSplitForm(upper->hform, dir, value, lower->hform);
        for (AG_SSX_LEAF* h : {lower, upper}) {
            if (!ok)
                break;
            // The ordinary form is derived from the homogeneous one after the cut, so both
            // describe the same half.
            h->form = ag_srf_copy(h->hform, nullptr);
            ok = h->form != nullptr;
            if (ok)
                ag_srf_to_nonhomogeneous(h->form);
        }
    } else {
        // Both halves start as full copies. The split trims its first argument to the part above
        // the value, so the upper half has to be passed first.
        upper->form = ag_srf_copy(leaf->form, nullptr);
        lower->form = ag_srf_copy(leaf->form, nullptr);
        ok = upper->form != nullptr && lower->form != nullptr &&
             ssxLeafPhaseSplitForm(upper->form, dir, value, lower->form);
    }
    // A failure at any step drops both halves, so the caller gets two complete halves or none.
    if (!ok) {
        ag_ssx_leaf_free(lower);
        ag_ssx_leaf_free(upper);
        ag_status(5880, 2, 904, 2, status);
        return;
    }
    // A collapsed side stays with the half that keeps it.
    const int flag = dir == 0 ? leaf->form->poleu : leaf->form->polev;
    // Bit 1 marks the low side as collapsed and bit 2 the high side. A flag of 3 gives the lower
    // half 1 and the upper half 2, and the new cut is marked in neither.
    const int lowFlag = (flag & 1) != 0 ? 1 : 0;
    const int highFlag = (flag & 2) != 0 ? 2 : 0;
    for (AG_SSX_LEAF* h : {lower, upper})
        for (AG_SURFACE* f : {h->form, h->hform}) {
            if (f == nullptr)
                continue;
            // Both flags are copied first, then the one of the split direction is replaced. The
            // other direction's flag stays whole because both halves still touch those two sides.
            // Setting both forms of a half keeps them in agreement.
            f->poleu = leaf->form->poleu;
            f->polev = leaf->form->polev;
            (dir == 0 ? f->poleu : f->polev) = h == lower ? lowFlag : highFlag;
        }
    lower->half = 1;
    lower->split_dir = dir;
    (void)which;
}

void ag_ssx_split_line_points(AG_SSX_WORK* work, AG_XSS_HEADER* segs, int which, int dir,
                              double value, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                              AG_SSX_LEAF* lower, AG_SSX_LEAF* upper, AG_SSX_POINT** lowerRing,
                              AG_SSX_POINT** upperRing, AG_CNORM** cnorms, AG_SSX_SPAB* pair,
                              int* counter, double tol, int* status) {
    if (work == nullptr || leafA == nullptr || leafB == nullptr || lower == nullptr ||
        upper == nullptr || lower->form == nullptr || upper->form == nullptr)
        return;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    AG_SSX_LEAF* partner = which == 0 ? leafB : leafA;
    const double eps = tol > 0 ? tol : ag_tol_point;
    AG_SPLINE* line = dir == 0 ? ag_srf_side_curve_u(1, lower->form, nullptr)
                               : ag_srf_side_curve_v(1, lower->form, nullptr);
    AG_SPAN_FORMS* edge = line != nullptr ? ag_span_forms_new(3) : nullptr;
    AG_PATCH_FORMS* patch = edge != nullptr ? ag_patch_forms_new() : nullptr;
    // The patch record gets a copy, so releasing it below leaves the partner's own form alone.
    if (patch != nullptr)
        patch->rational = ag_srf_copy(partner->form, nullptr);
    if (edge == nullptr || patch == nullptr || patch->rational == nullptr) {
        if (edge == nullptr)
            ag_free(&line);
        ag_span_forms_free(&edge);
        ag_patch_forms_free(&patch);
        ag_status(5880, 3, 904, 2, status);
        return;
    }
    edge->rational = line;
    AG_SURFACE* split = which == 0 ? A : B;
    ag_edge_tag_ctype(line, dir == 1 ? 1 : 0, split != nullptr ? split->stype : 0);
    AG_XCS_EDGE_JOB job{eps, edge, patch, nullptr};
    ag_xcs_edge_patch(&job, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      ag_xcs_edge_kind(line, patch->rational), status);
    double lr[4], pr[4];
    const bool rects = ag_ssx_form_rect(lower->form, lr) && ag_ssx_form_rect(partner->form, pr);
    // The line runs along the other parameter of the split leaf.
    const double t0 = lr[1 - dir], t1 = lr[3 - dir];
    std::vector<double> crossings; // uvA, uvB of each taken crossing
    int taken = 0;
    for (AG_XCSD* c = job.ring;
         c != nullptr && rects && !ssxLeafPhaseFailed(status) && taken < (1 << 16);) {
        double M[3];
        ag_v_midpoint(c->C, c->S, M, 3);
        // When there is no touching common normal to compare with, the distance stays at 100 eps
        // and passes the test for more than 10 eps.
        double dn = 100 * eps;
        AG_XCSD probe = *c;
        const AG_CNORM* near =
            cnorms != nullptr ? ag_cnorm_nearest_touching(*cnorms, &probe, &dn) : nullptr;
        if (near == nullptr)
            dn = 100 * eps;
        // With eps = 1e-6 a crossing is taken when its gap is below 1e-7, a touching common normal
        // is more than 1e-5 away and the points in both rings are more than 1e-6 away. The rings
        // grow inside this loop, so a crossing reported twice is caught by the points made for the
        // first one.
        const bool take =
            std::fabs(c->dist) < 0.1 * eps && dn > 10 * eps &&
            ssxLeafPhaseNearest(*lowerRing, M, 100 * eps) > eps &&
            ssxLeafPhaseNearest(*upperRing, M, 100 * eps) > eps &&
            c->t > t0 + kSsxLeafPhaseParTol && c->t < t1 - kSsxLeafPhaseParTol &&
            c->uv[0] > pr[0] + kSsxLeafPhaseParTol && c->uv[0] < pr[2] - kSsxLeafPhaseParTol &&
            c->uv[1] > pr[1] + kSsxLeafPhaseParTol && c->uv[1] < pr[3] - kSsxLeafPhaseParTol;
        if (take) {
            ++taken;
            double own[2];
            // The cut fixes one parameter of the split leaf and the crossing's t gives the other.
            // For dir 1, value 0.5 and t 0.2, own is (0.2, 0.5); with which 1 that pair goes to
            // uvB, and the crossing's uv goes to uvA.
            own[dir] = value;
            own[1 - dir] = c->t;
            double uvA[2], uvB[2];
            for (int k = 0; k < 2; ++k) {
                uvA[k] = which == 0 ? own[k] : c->uv[k];
                uvB[k] = which == 0 ? c->uv[k] : own[k];
            }
            // Stored before the pole test, so a crossing on a pole makes no points but still
            // starts a common normal search below.
            crossings.insert(crossings.end(), {uvA[0], uvA[1], uvB[0], uvB[1]});
            int polesA[4] = {0, 0, 0, 0}, polesB[4] = {0, 0, 0, 0};
            const bool pole =
                ag_srf_uv_at_pole(A, uvA, polesA) != 0 || ag_srf_uv_at_pole(B, uvB, polesB) != 0;
            if (!pole) {
                int err = 0;
                // The id is taken by raising the counter only once both points exist, so a failed
                // creation uses none up. The second point is a copy and carries the same id.
                const int id = *counter + 1;
                AG_SSX_POINT* lo = ag_ssx_boundary_point(A, B, leafA->patch, leafB->patch, -1, -1,
                                                         nullptr, uvA, uvB, pair, id, &err);
                AG_SSX_POINT* up = lo != nullptr ? ag_ssx_point_copy(lo) : nullptr;
                if (up == nullptr) {
                    ag_ssx_point_ring_free(&lo);
                    if (err != 0 && status != nullptr)
                        *status = err;
                    break;
                }
                ++*counter;
                // Leaving the lower half through its upper side is an exit
                // of the lower half and an entry of the upper one.
                const double along = (which == 0 ? lo->sideA : lo->sideB).dpV[dir];
                // The sign tells whether the curve moves up or down across the cut. For along =
                // 0.3 the lower point gets 1 and the upper -1; for -0.3 the signs swap. A curve
                // running along the cut, as with along = 0, has no side to leave, and both points
                // get 4.
                const int code = along > ag_sqrt_eps ? 1 : along < -ag_sqrt_eps ? -1 : 0;
                lo->s_e_i = code == 0 ? 4 : code;
                up->s_e_i = code == 0 ? 4 : -code;
                ag_ssx_ring_append(lo, lowerRing);
                ag_ssx_ring_append(up, upperRing);
            }
        }
        c = c->next;
        if (c == job.ring)
            break;
    }
    // Released before the status is looked at, so a failed crossing search gives these back too.
    ag_xcs_points_free(&job.ring);
    ag_span_forms_free(&edge);
    ag_patch_forms_free(&patch);
    if (ssxLeafPhaseFailed(status))
        return;
    // Common normal points near the new split line: from every crossing
    // and from the start grid of each half against the other leaf.
    AG_SURFACE* wholeA = leafA->form;
    AG_SURFACE* wholeB = leafB->form;
    // A crossing lies on a side of either half but inside the whole leaf, so these searches use
    // the undivided forms.
    for (size_t k = 0; k + 3 < crossings.size() && !ssxLeafPhaseFailed(status); k += 4)
        ssxLeafPhaseCnormFrom(work, segs, pair, wholeA, wholeB, &crossings[k], &crossings[k + 2],
                              counter, status);
    // A start takes four doubles: u and v on A, then u and v on B. Start 2 begins at index 8 and
    // its B part at 10. One buffer serves both halves, since the starts of the lower half are used
    // up before the grid of the upper half is written.
    std::vector<double> starts(4 * kSsxLeafPhaseStarts, 0.0);
    for (AG_SSX_LEAF* h : {lower, upper}) {
        if (ssxLeafPhaseFailed(status))
            return;
        AG_SURFACE* PA = which == 0 ? h->form : leafA->form;
        AG_SURFACE* PB = which == 0 ? leafB->form : h->form;
        const int n = ag_cnorm_start_grid(PA, PB, eps, starts.data(), kSsxLeafPhaseStarts, status);
        for (int i = 0; i < n && !ssxLeafPhaseFailed(status); ++i)
            ssxLeafPhaseCnormFrom(work, segs, pair, PA, PB, &starts[4 * static_cast<size_t>(i)],
                                  &starts[4 * static_cast<size_t>(i) + 2], counter, status);
    }
}

void ag_ssx_pair_solve(int depth, int limit, AG_SSX_WORK* work, AG_XSS_HEADER* segs,
                       AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, double tol,
                       AG_CNORM** cnorms, AG_PSEG** pseg0, AG_SSX_SPAB* pair, int* counter,
                       int* result, int* status) {
    // A caller may leave out result, status or counter; these locals then take the writes. With
    // the local counter at 1, the first new point gets id 2.
    int localResult = 0, localStatus = 0, localCounter = 1;
    if (result == nullptr)
        result = &localResult;
    if (status == nullptr)
        status = &localStatus;
    if (counter == nullptr)
        counter = &localCounter;
    // Counted across recursions and runs, so the poll falls on calls 50, 100, 150 and so on,
    // wherever in the splitting they happen. An interrupted call leaves *result as it was, so the
    // status has to be read first.
    ++ssxLeafPhaseCalls;
    if (ssxLeafPhaseCalls % kSsxLeafPhasePollEvery == 0 && ag_interrupt_check() != nullptr) {
        *status = 5875;
        return;
    }
    // Raised before the test and handed on raised: the outermost call works at depth 1, and a
    // depth equal to the limit is still worked on. With limit 6 the seventh nested level is turned
    // back, its ring untouched.
    ++depth;
    if (depth > limit || depth > kSsxLeafPhaseDepthCap) {
        *result = 6;
        return;
    }
    *result = 0;
    if (work == nullptr || leafA == nullptr || leafB == nullptr || ring == nullptr)
        return;
    // A nonzero answer means the rules finished the pair, and *result is already 0 for that way
    // out.
    if (ag_ssx_pair_resolve(depth, limit, work, leafA, leafB, ring, tol, pair, pseg0, status) !=
            0 ||
        *status != 0)
        return;
    int which = 0, dir = 0;
    double value = 0;
    const int decided =
        ag_ssx_split_decide(pair, leafB, leafA, *ring, &which, &dir, &value, status);
    if (*status != 0)
        return;
    if (decided == 0) {
        *result = 2;
        return;
    }
    // The extra level goes to the calls below, not to this one: from limit 6 the children get 7,
    // and a further split of that sort under them gives 8.
    const int childLimit = decided == 2 ? limit + 1 : limit;
    AG_SSX_LEAF lower{}, upper{};
    ag_ssx_leaf_split(which, dir, value, leafB, status, leafA, &lower, &upper);
    AG_SSX_POINT* lowRing = nullptr;
    AG_SSX_POINT* highRing = nullptr;
    int r1 = 0, r2 = 0;
    // The ring is divided before the cut's own points are sought, because that step appends to the
    // two new rings and compares crossings with the points already in them.
    if (*status == 0)
        ag_ssx_ring_split_at(which, dir, value, &lowRing, &highRing, status, ring);
    if (*status == 0)
        ag_ssx_split_line_points(work, segs, which, dir, value, leafA, leafB, &lower, &upper,
                                 &lowRing, &highRing, cnorms, pair, counter, tol, status);
    // The lower half is solved first, against the undivided partner. Segments and ids it makes are
    // already in the shared list and counter when the upper half runs.
    if (*status == 0)
        ag_ssx_pair_solve(depth, childLimit, work, segs, which == 0 ? &lower : leafA,
                          which == 0 ? leafB : &lower, &lowRing, tol, cnorms, pseg0, pair, counter,
                          &r1, status);
    if (*status == 0)
        ag_ssx_pair_solve(depth, childLimit, work, segs, which == 0 ? &upper : leafA,
                          which == 0 ? leafB : &upper, &highRing, tol, cnorms, pseg0, pair, counter,
                          &r2, status);
    if (*status == 0) {
        // If the lower half returns 6 and the upper 0, the lower points move to the undistributed
        // ring, the rest of the upper ring is freed below, and this call answers 1. Clearing the
        // pointer after the join matters: the release below would otherwise free points the
        // working record now holds.
        if (r1 != 0) {
            ag_ssx_ring_join(&work->points, lowRing);
            lowRing = nullptr;
        }
        if (r2 != 0) {
            ag_ssx_ring_join(&work->points, highRing);
            highRing = nullptr;
        }
        *result = r1 != 0 || r2 != 0 ? 1 : 0;
    }
    // Every way out releases the halves and what is left in their rings,
    // an interrupted recursion included.
    ag_ssx_leaf_free(&lower);
    ag_ssx_leaf_free(&upper);
    ag_ssx_point_ring_free(&lowRing);
    ag_ssx_point_ring_free(&highRing);
}

void ag_ssx_leaf_phase(AG_SSX_WORK* work, AG_XSS_HEADER* segs, double tol, int* counter,
                       int* status) {
    int local = 0;
    if (status == nullptr)
        status = &local;
    if (work == nullptr || segs == nullptr)
        return;
    auto* A = static_cast<AG_SURFACE*>(work->srfA);
    auto* B = static_cast<AG_SURFACE*>(work->srfB);
    // Working through the address of the header's own field lets the solve replace the head of the
    // list in the header itself.
    auto** pseg0 = reinterpret_cast<AG_PSEG**>(&segs->pseg0);
    const int limit = ag_ssx_leaf_depth_limit(A, B);
    auto* tree = static_cast<AG_BISPAN_NODE*>(work->treeA);
    // Taken once before the loop, the count ends the walk after one pass even if the leaf links do
    // not end in null.
    const int leaves = ag_bispan_leaf_count(tree);
    AG_BISPAN_NODE* L = ag_bispan_first_leaf(tree);
    for (int li = 0; L != nullptr && li < leaves && *status == 0;
         ++li, L = ag_bispan_next_leaf(L)) {
        // Leaves without partners are passed over before the poll, so the interrupt hook is asked
        // only for leaves with pairs.
        if (L->pairs == nullptr)
            continue;
        if (ag_interrupt_check() != nullptr) {
            *status = -1;
            break;
        }
        int np = 0;
        for (AG_LEAF_PAIR* p = L->pairs; p != nullptr && *status == 0 && np < (1 << 20);
             p = p->next, ++np) {
            if (p->tnode == nullptr || L->forms == nullptr || p->tnode->forms == nullptr)
                continue;
            // The solve works directly on this record's point ring and common normal list, so what
            // it leaves there outlives the two contexts below.
            AG_SSX_SPAB* sp = nullptr;
            if (ag_bispan_point_insert(work, L->corner, p->tnode->corner, &sp) != 0 ||
                sp == nullptr) {
                ag_status(5880, 4, 904, 2, status);
                break;
            }
            AG_SSX_LEAF ctxA{}, ctxB{};
            ag_ssx_leaf_init(&ctxA, A, L->corner);
            ag_ssx_leaf_init(&ctxB, B, p->tnode->corner);
            ctxA.form = ag_patch_forms_rational(L->forms);
            ctxB.form = ag_patch_forms_rational(p->tnode->forms);
            int result = 0;
            if (ctxA.form != nullptr && ctxB.form != nullptr)
                ag_ssx_pair_solve(0, limit, work, segs, &ctxA, &ctxB, &sp->points, tol, &sp->cnorms,
                                  pseg0, sp, counter, &result, status);
            // A pair left unresolved because its two patches coincide
            // (which the closed-form stage did not see) would otherwise end
            // as a run without curves: it is reported instead.
            if (*status == 0 && result != 0 &&
                ssxLeafPhaseCoincide(ctxA.form, ctxB.form, std::max(tol, ag_tol_point)))
                ag_status(5881, 1, 904, 2, status);
            // The forms are the trees'; only what a split made is ours.
            ctxA.form = ctxB.form = nullptr;
            // With the borrowed form cleared, what a context can still hold is the homogeneous
            // copy that a first split cached on it.
            ag_ssx_leaf_free(&ctxA);
            ag_ssx_leaf_free(&ctxB);
        }
    }
    // Undistributed points are linked only after the last pair, because any pair may still add to
    // that ring.
    if (*status != 0)
        ag_pseg_ring_free(pseg0);
    else
        ag_ssx_link_undistributed(work, segs, status);
    ag_ssx_pseg_seams(work, segs, status);
}
