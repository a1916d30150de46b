/*
 * Traces the intersection curve of two analytic surfaces as a function of one angle, cutting the
 * full turn at critical angles and fitting one spline to each piece whose middle lies on both
 * surfaces. A caller fills a context with a point function and two surfaces, collects angles,
 * merges and classifies them, traces the pieces, then looks for points where no piece ends. The
 * order matters: classification fills the index lists that tracing walks, and tracing leaves the
 * end points that isolated points are compared with. Growth failures set the context's failed flag
 * while surface test errors go through err, so both need checking between steps.
 */
#include "Components/Geometry/IntersectionCurves/agSweep.h"

#include "Components/Geometry/IntersectionCurves/agArcFit.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agConicArc.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Projection/agTrigPolyRoots.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Surfaces/agPointLists.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr double kSweepMergeTol = 1e-7;
constexpr double kSweepOnTol = 1e-7;

// Grows a block of T to hold at least need entries; false when it cannot.
template <class T> bool sweepGrow(T** data, int* cap, int need) {
    if (need <= *cap)
        return true;
    int cap2 = *cap < 16 ? 16 : *cap;
    while (cap2 < need) {
        // The limit is tested before doubling, so the capacity stays at or below 2^27 entries and
        // cap2 cannot overflow an int. A first request for 20 entries goes from 16 to 32.
        if (cap2 > (1 << 26))
            return false;
        cap2 *= 2;
    }
    auto* fresh = static_cast<T*>(ag_alloc(sizeof(T) * static_cast<size_t>(cap2)));
    if (fresh == nullptr)
        return false;
    // The whole old capacity is copied bytewise, so T has to be trivially copyable. The old block
    // is released only after the copy, and a failed call leaves the old list usable.
    if (*data != nullptr && *cap > 0) {
        std::memcpy(fresh, *data, sizeof(T) * static_cast<size_t>(*cap));
        ag_dealloc(data, sizeof(T) * static_cast<size_t>(*cap));
    }
    *data = fresh;
    *cap = cap2;
    return true;
}

// The release size comes from cap, so cap must still be the count the block was allocated with.
// Resetting both lets the list be released twice or grown again.
template <class T> void sweepRelease(T** data, int* cap) {
    if (*data != nullptr)
        ag_dealloc(data, sizeof(T) * static_cast<size_t>(*cap));
    *data = nullptr;
    *cap = 0;
}

// ag_sweep_merge_classify adds indexes in ascending order, which lets ag_sweep_trace recognise
// neighbouring angles by a difference of exactly 1.
bool sweepValidAdd(AG_SWEEP_CTX* ctx, int b, int index) {
    if (!sweepGrow(&ctx->valid[b], &ctx->capValid[b], ctx->nValid[b] + 1)) {
        ctx->failed = 1;
        return false;
    }
    ctx->valid[b][ctx->nValid[b]++] = index;
    return true;
}

// The point of branch s at theta on both surfaces within the sweep's
// tolerance: 1 yes, 0 no, -1 a test error (in *err unless the family
// ignores test errors).
int sweepOnBoth(AG_SWEEP_CTX* ctx, const double* P, int* err) {
    int local = 0;
    // With conic set, an error lands in local and the point simply counts as off. Otherwise err
    // must point to an int holding 0 on entry, because *e is read after each test and an older
    // code would pass for a new error.
    int* e = ctx->conic != 0 ? &local : err;
    const int a = ag_sweep_on_surface(ctx->srf1, P, kSweepOnTol, e);
    if (*e != 0)
        return ctx->conic != 0 ? 0 : -1;
    if (a == 0)
        return 0;
    const int b = ag_sweep_on_surface(ctx->srf2, P, kSweepOnTol, e);
    if (*e != 0)
        return ctx->conic != 0 ? 0 : -1;
    return b != 0 ? 1 : 0;
}

int sweepBranchSign(int b) {
    return b == 0 ? 1 : -1;
}

void sweepAddLine(AG_CURVE* curve, const double* P, const double* Q) {
    // Coincident ends give no line, so two equal knot points add nothing to the curve.
    if (ag_v_dist(P, Q, 3) < ag_tol_point)
        return;
    AG_SPLINE* line = ag_spline_line(P, Q, 3);
    if (line != nullptr)
        ag_curve_append_spline(curve, line);
}

} // namespace

// Zeroing gives each list a null pointer and capacity 0, the state that sweepGrow and
// ag_sweep_ctx_free rely on, so a context must pass through here before any other use.
void ag_sweep_ctx_init(AG_SWEEP_CTX* ctx) {
    if (ctx == nullptr)
        return;
    *ctx = AG_SWEEP_CTX{};
    ctx->branches = 2;
}

void ag_sweep_ctx_free(AG_SWEEP_CTX* ctx) {
    if (ctx == nullptr)
        return;
    sweepRelease(&ctx->angles, &ctx->capAngles);
    for (int b = 0; b < 2; ++b)
        sweepRelease(&ctx->valid[b], &ctx->capValid[b]);
    sweepRelease(&ctx->pts, &ctx->capPts);
    sweepRelease(&ctx->knotPts, &ctx->capKnotPts);
    sweepRelease(&ctx->knotAngles, &ctx->capKnotAngles);
    ctx->nAngles = ctx->nPts = ctx->nKnot = 0;
    ctx->nValid[0] = ctx->nValid[1] = 0;
}

int ag_sweep_angle_add(AG_SWEEP_CTX* ctx, double angle) {
    // Asking for two slots while filling one leaves a spare entry behind the last angle.
    // ag_sweep_merge_classify writes its closing angle there without growing the list.
    if (ctx == nullptr || !sweepGrow(&ctx->angles, &ctx->capAngles, ctx->nAngles + 2)) {
        if (ctx != nullptr)
            ctx->failed = 1;
        return 0;
    }
    ctx->angles[ctx->nAngles++] = angle;
    return 1;
}

// P must not point into ctx->pts: growing releases the old block before P is read.
int ag_sweep_point_add(AG_SWEEP_CTX* ctx, const double* P) {
    if (ctx == nullptr || !sweepGrow(&ctx->pts, &ctx->capPts, 3 * (ctx->nPts + 1))) {
        if (ctx != nullptr)
            ctx->failed = 1;
        return 0;
    }
    ag_v_copy(P, &ctx->pts[3 * ctx->nPts], 3);
    ctx->nPts += 1;
    return 1;
}

// A return of -1 comes either with ctx->failed set, when a list could not grow, or with the
// crossing routine's status in *err.
int ag_sweep_knot_points(AG_SWEEP_CTX* ctx, AG_SURFACE* A, AG_SURFACE* B, int* err) {
    if (ctx == nullptr)
        return -1;
    int cap = 64;
    for (;;) {
        // Capacities count doubles, three to a point. The first pass asks for 192 and gets 256,
        // while the crossing routine is told of room for 64 points.
        if (!sweepGrow(&ctx->pts, &ctx->capPts, 3 * cap)) {
            ctx->failed = 1;
            return -1;
        }
        int st = 0;
        const int n = ag_srf_knot_line_points(A, B, ctx->pts, cap, &st);
        if (st == 4) {
            // The array was full: go again with room for twice as many.
            if (cap > (1 << 20)) {
                ctx->failed = 1;
                return -1;
            }
            cap *= 2;
            continue;
        }
        if (st != 0) {
            if (err != nullptr)
                *err = st;
            return -1;
        }
        ctx->nPts = n;
        // The crossings are copied because ag_sweep_trace restarts ctx->pts at entry 0 and would
        // overwrite them. With n = 0 nothing is allocated here and both copies may stay null.
        if (!sweepGrow(&ctx->knotPts, &ctx->capKnotPts, 3 * n) ||
            !sweepGrow(&ctx->knotAngles, &ctx->capKnotAngles, n)) {
            ctx->failed = 1;
            return -1;
        }
        ctx->nKnot = n;
        for (int i = 0; i < n; ++i) {
            ag_v_copy(&ctx->pts[3 * i], &ctx->knotPts[3 * i], 3);
            // NaN stands until the pair's own set-up computes an angle; ag_sweep_lines reads a
            // remaining NaN as angle 0.
            ctx->knotAngles[i] = NAN;
        }
        return n;
    }
}

// The parameters u and v are dropped; only the on/off answer counts. *err is written on an error
// and is not cleared on success, and a failed test answers 0 just like a point off the surface.
int ag_sweep_on_surface(AG_SURFACE* srf, const double* P, double tol, int* err) {
    double u = 0, v = 0;
    int st = 0, on = 0;
    switch (ag_srf_analytic_type(srf)) {
    case 1:
        on = ag_plane_point_uv(srf, P, &u, &v, tol, &st);
        break;
    case 2:
        on = ag_cylinder_point_uv(srf, P, &u, &v, tol, &st);
        break;
    case 3:
        on = ag_cone_point_uv(srf, P, &u, &v, tol, &st);
        break;
    case 4:
        on = ag_sphere_point_uv(srf, P, &u, &v, tol, &st);
        break;
    default:
        on = ag_analytic_point_uv_global(srf, P, &u, &v, tol, &st);
        break;
    }
    if (st != 0 && err != nullptr)
        *err = st;
    return st == 0 && on != 0 ? 1 : 0;
}

// Leaves neighbouring angles more than 1e-7 apart and the last one a full turn after the first,
// within 1e-7. For example 2 pi, 0.5 and 0.50000005 become 0.5, 6.283 and 6.783: the close pair is
// merged and 0.5 + 2 pi is appended. The angles 0, pi and 2 pi already span the turn and get no
// extra entry.
void ag_sweep_merge_classify(AG_SWEEP_CTX* ctx, void* record, int* err) {
    if (ctx == nullptr || ctx->point == nullptr)
        return;
    const double turn = 2 * M_PI;
    int n = ctx->nAngles;
    if (n == 0) {
        // No critical angle: the closed curve is traced from angle 0.
        if (!ag_sweep_angle_add(ctx, 0.0))
            return;
        n = 1;
    }
    double* A = ctx->angles;
    for (int i = 0; i < n; ++i) {
        double a = A[i];
        // A value that is not finite would break the ordering the sort and the merge depend on, so
        // it becomes 0.
        if (!std::isfinite(a)) {
            a = 0;
        } else {
            a = std::fmod(a, turn);
            if (a < 0)
                a += turn;
            // An angle that was a whole number of turns above 0 stays at
            // the turn's end, as repeated subtraction leaves it.
            if (a == 0 && A[i] > 0)
                a = turn;
        }
        A[i] = a;
    }
    ag_sort_dbl(A, n);
    // Each angle is compared with the last one kept, not with its direct neighbour, so a long
    // chain of close angles is thinned out and not swallowed whole.
    int kept = 1;
    for (int i = 1; i < n; ++i)
        if (A[i] - A[kept - 1] > kSweepMergeTol)
            A[kept++] = A[i];
    if (!(kept > 1 && std::fabs(std::fabs(A[0] - A[kept - 1]) - turn) <= kSweepMergeTol))
        A[kept++] = A[0] + turn; // room for two more is always kept
    ctx->nAngles = kept;
    ctx->nValid[0] = ctx->nValid[1] = 0;
    // The closing angle gives the same point as the first but is classified on its own, since the
    // last piece needs a valid index at its far end.
    for (int i = 0; i < kept; ++i) {
        for (int b = 0; b < ctx->branches; ++b) {
            double P[3];
            if (ctx->point(A[i], record, P, sweepBranchSign(b)) == 0)
                continue;
            const int on = sweepOnBoth(ctx, P, err);
            if (on < 0)
                return;
            if (on > 0 && !sweepValidAdd(ctx, b, i))
                return;
        }
    }
}

// One sample decides for the whole piece, because the places where the curve can enter or leave a
// surface are expected among the critical angles. A test error also answers 0, so the caller has
// to look at *err as well.
int ag_sweep_interval_valid(AG_SWEEP_CTX* ctx, double a, double b, void* record, int s, int* err) {
    if (ctx == nullptr || ctx->point == nullptr)
        return 0;
    double P[3];
    if (ctx->point((a + b) / 2, record, P, s) == 0)
        return 0;
    // Where the swept cone's apex lies on the other surface, one branch can stay at the apex over
    // a whole interval. It would pass the surface tests but has no length to fit.
    if (ctx->apexTest != 0 && ag_v_eq_tol(P, ctx->apex, kSweepMergeTol, 3) != 0)
        return 0;
    return sweepOnBoth(ctx, P, err) > 0 ? 1 : 0;
}

void ag_sweep_trace(AG_SWEEP_CTX* ctx, int* err, AG_ARC_EVAL_FN callback, void* recordPlus,
                    void* recordMinus, double tol, AG_CURVE* curve) {
    if (ctx == nullptr || curve == nullptr)
        return;
    // From here the knot crossings in ctx->pts are given up. Between pieces nPts equals recorded,
    // so a newly added point sits at index recorded.
    ctx->recorded = 0;
    ctx->nPts = 0;
    for (int b = 0; b < ctx->branches; ++b) {
        const int s = sweepBranchSign(b);
        if (s == 1 && ctx->skipPlus != 0)
            continue;
        // The fitter's callback gets no branch argument, so each branch needs a record of its own.
        // The point function is given s directly and can use recordPlus for both.
        void* record = s == 1 || ctx->branches == 1 ? recordPlus : recordMinus;
        for (int j = 0; j + 1 < ctx->nValid[b]; ++j) {
            // Valid neighbours with a critical angle between them whose
            // point is off a surface (or missing) are no piece: the curve
            // leaves the surfaces there, or runs off to infinity.
            if (ctx->valid[b][j + 1] != ctx->valid[b][j] + 1)
                continue;
            const double a = ctx->angles[ctx->valid[b][j]];
            const double e = ctx->angles[ctx->valid[b][j + 1]];
            // The ends must be stored before the fit: a family's tangent function may compare its
            // angle with them to choose a one-sided derivative, as ag_cnqd_tangent does.
            ctx->ends[0] = a;
            ctx->ends[1] = e;
            const int ok = ag_sweep_interval_valid(ctx, a, e, recordPlus, s, err);
            if (err != nullptr && *err != 0)
                return;
            if (ok == 0)
                continue;
            AG_SPLINE* bs = nullptr;
            if (ctx->conic != 0) {
                int st = 0;
                AG_CONIC_APPROX req{a, e, callback, record, 3, &st};
                bs = ag_conic_approx(&req);
            } else {
                int st = 0;
                // Branch -1 is fitted with its ends exchanged: for a = 1 and e = 2, branch +1 runs
                // from 1 to 2 and branch -1 from 2 to 1.
                bs = ag_curve_fit_arcs_3d(e > a && s == -1 ? e : a, e > a && s == -1 ? a : e,
                                          callback, record, tol, &st);
                // Statuses 1 and 2 only say that an end tangent had no
                // length; the fit went on.
                if (st > 2) {
                    if (bs != nullptr)
                        ag_free(&bs);
                    if (err != nullptr)
                        *err = st;
                    return;
                }
            }
            // Without a spline nothing is appended, yet the ends below are still recorded.
            if (bs != nullptr)
                ag_curve_append_spline(curve, bs);
            for (const double t : {a, e}) {
                double P[3];
                if (ctx->point(t, recordPlus, P, s) == 0)
                    continue;
                if (ag_sweep_point_add(ctx, P) == 0)
                    return;
                // A repeated end is dropped by stepping nPts back. If pieces 0 to pi and pi to 2
                // pi close a loop, their four ends leave two entries.
                if (ag_pt_is_new(reinterpret_cast<const double(*)[3]>(ctx->pts), ctx->recorded) !=
                    0)
                    ctx->recorded += 1;
                else
                    ctx->nPts -= 1;
            }
        }
    }
}

void ag_sweep_isolated_points(AG_SWEEP_CTX* ctx, int* err, AG_XSS_3D_HEADER* header, void* record) {
    if (ctx == nullptr || header == nullptr || ctx->point == nullptr)
        return;
    // Relies on ag_sweep_trace having set recorded. New points go behind the traced ends, so one
    // comparison rejects both piece ends and isolated points already found, including the repeat
    // at the closing angle.
    ctx->nPts = ctx->recorded;
    for (int i = 0; i < ctx->nAngles; ++i) {
        for (int b = 0; b < ctx->branches; ++b) {
            double P[3];
            if (ctx->point(ctx->angles[i], record, P, sweepBranchSign(b)) == 0)
                continue;
            const int on = sweepOnBoth(ctx, P, err);
            if (on < 0)
                return;
            if (on == 0)
                continue;
            if (ag_sweep_point_add(ctx, P) == 0)
                return;
            if (ag_pt_is_new(reinterpret_cast<const double(*)[3]>(ctx->pts), ctx->nPts - 1) == 0)
                ctx->nPts -= 1;
        }
    }
    // The header is touched only after all tests have passed, so an error above leaves it
    // unchanged and an empty result creates no list.
    if (ctx->nPts == ctx->recorded)
        return;
    if (header->x_pts == nullptr)
        header->x_pts = ag_cp_list_new(nullptr, nullptr, 0, 3);
    auto* list = static_cast<AG_CP_LIST*>(header->x_pts);
    if (list == nullptr)
        return;
    for (int i = ctx->recorded; i < ctx->nPts; ++i)
        ag_cp_list_append(list, &ctx->pts[3 * i], 3);
}

void ag_sweep_lines(AG_SWEEP_CTX* ctx, AG_CURVE* curve, int firstOnly) {
    if (ctx == nullptr || curve == nullptr)
        return;
    const int n = ctx->nKnot;
    // The local arrays hold four entries, so larger counts are refused here.
    if (n < 1 || n > 4)
        return;
    int order[4] = {0, 1, 2, 3};
    double keys[4];
    const double turn = 2 * M_PI;
    for (int i = 0; i < n; ++i) {
        double a = std::isfinite(ctx->knotAngles[i]) ? std::fmod(ctx->knotAngles[i], turn) : 0.0;
        if (a < 0)
            a += turn;
        keys[i] = a;
    }
    ag_sort_index(keys, order, n);
    // Points of one ruling share its angle; one seen just below a full turn
    // and one just above 0 are the same angle, so the last goes first.
    if (n >= 2 && keys[order[n - 1]] - keys[order[0]] > turn - 1e-6) {
        // With keys 6.2831853, 0.0000001, 3.1 and 3.1, the first is sorted last. Moving it to the
        // front pairs it with 0.0000001 and leaves the two 3.1 together.
        const int last = order[n - 1];
        for (int i = n - 1; i > 0; --i)
            order[i] = order[i - 1];
        order[0] = last;
    }
    if (n >= 2)
        sweepAddLine(curve, &ctx->knotPts[3 * order[0]], &ctx->knotPts[3 * order[1]]);
    if (n == 4 && firstOnly == 0)
        sweepAddLine(curve, &ctx->knotPts[3 * order[2]], &ctx->knotPts[3 * order[3]]);
}

void ag_sweep_apex_lines(AG_SWEEP_CTX* ctx, AG_CURVE* curve) {
    if (ctx == nullptr || curve == nullptr)
        return;
    if (ctx->nKnot == 2 || ctx->nKnot == 4) {
        ag_sweep_lines(ctx, curve, 0);
        return;
    }
    if (ctx->nKnot != 3)
        return;
    int at = -1;
    for (int i = 0; i < 3 && at < 0; ++i)
        if (ag_v_dist(&ctx->knotPts[3 * i], ctx->apex, 3) <= 1e-6)
            at = i;
    if (at < 0)
        return;
    // Picks the two indexes other than at: 1 and 2 for at = 0, 0 and 2 for at = 1, 0 and 1 for at
    // = 2. Both lines then meet at the apex point.
    const int o1 = at == 0 ? 1 : 0, o2 = at == 2 ? 1 : 2;
    sweepAddLine(curve, &ctx->knotPts[3 * o1], &ctx->knotPts[3 * at]);
    sweepAddLine(curve, &ctx->knotPts[3 * at], &ctx->knotPts[3 * o2]);
}

// Takes the curve over: on return *curve belongs to the header's list or has been freed, and the
// caller must not use it again.
void ag_sweep_finish(AG_XSS_3D_HEADER* header, AG_CURVE** curve) {
    if (curve == nullptr || *curve == nullptr)
        return;
    if (header == nullptr || (*curve)->bs0 == nullptr) {
        ag_curve_free(curve);
        return;
    }
    if (header->x_crvs == nullptr)
        header->x_crvs = ag_crvs_list_new(nullptr);
    if (header->x_crvs == nullptr) {
        ag_curve_free(curve);
        return;
    }
    ag_crvs_list_append(header->x_crvs, *curve);
    *curve = nullptr;
}

int ag_apex_ruling_angles(const double* X, double k, const double* U, const double* V,
                          const double* A, AG_SWEEP_CTX* ctx) {
    if (X == nullptr || U == nullptr || V == nullptr || A == nullptr || ctx == nullptr)
        return 0;
    const double ax = ag_v_dot(A, X, 3), vx = ag_v_dot(V, X, 3), ux = ag_v_dot(U, X, 3);
    // A ruling has direction -A + k (cos V + sin U). Its dot product with X gives the equation
    // P[0] + P[1] cos + Q[0] sin = 0.
    const double P[2] = {-ax, k * vx}, Q[1] = {k * ux};
    double roots[ag_trig_poly_roots_max(1, 0)];
    const int n = ag_trig_poly_roots(P, 1, Q, 0, roots);
    const double scale = std::fabs(ax) + std::fabs(k) * (std::fabs(vx) + std::fabs(ux));
    int added = 0;
    // Squaring adds false roots, so each is put back into the equation. With P = {0, 1} and Q =
    // {1}, cos + sin = 0 holds at 3 pi/4 and 7 pi/4; pi/4 solves only the squared form, gives f =
    // 1.41 and is rejected.
    for (int i = 0; i < n; ++i) {
        const double f = P[0] + P[1] * std::cos(roots[i]) + Q[0] * std::sin(roots[i]);
        if (std::fabs(f) <= 1e-6 * (1 + scale) && ag_sweep_angle_add(ctx, roots[i]) != 0)
            ++added;
    }
    return added;
}

bool ag_sweep_pair_surfaces(AG_XSS_3D_HEADER* header, int flag, int first, int second,
                            AG_SURFACE** one, AG_SURFACE** two) {
    if (header == nullptr)
        return false;
    auto* a = static_cast<AG_SURFACE*>(flag != 0 ? header->srfA : header->srfB);
    auto* b = static_cast<AG_SURFACE*>(flag != 0 ? header->srfB : header->srfA);
    if (a == nullptr || b == nullptr || ag_srf_analytic_type(a) != first ||
        ag_srf_analytic_type(b) != second)
        return false;
    *one = a;
    *two = b;
    return true;
}

// With done = 0 the pieces traced so far are freed too, so the header never receives part of a
// curve.
int ag_sweep_end(AG_XSS_3D_HEADER* header, AG_SWEEP_CTX* ctx, AG_CURVE** curve, int done) {
    if (done != 0)
        ag_sweep_finish(header, curve);
    else
        ag_curve_free(curve);
    ag_sweep_ctx_free(ctx);
    return done;
}
