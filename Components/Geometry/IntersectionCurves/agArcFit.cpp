/*
 * Turns curves given by an evaluator, B-splines, or surface images of (u, v) B-splines into chains
 * of rational arcs within a distance tolerance. A fitter evaluates both ends, halves a piece whose
 * ends coincide, builds one arc over the rest and then refines it recursively, splitting at the
 * shoulder until both halves are accepted. The arc being worked on is the one at bs->node, so that
 * cursor is set before each split and rewound at the end. The process-wide traversal flag has to
 * be set before any tangent is evaluated. The B-spline conversion fits span by span and merges the
 * results into one spline.
 */
#include "Components/Geometry/IntersectionCurves/agArcFit.h"

#include "Components/Geometry/IntersectionCurves/agArcPrivate.h"
#include "Components/Geometry/IntersectionCurves/agArcBuild.h"
#include "Components/Geometry/IntersectionCurves/agTurningParams.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivArith.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>

namespace {

// Deepest split of one arc: 2^16 arcs per fitted piece is far beyond any
// curve a tolerance above the point tolerance asks for.
constexpr int fitKMaxDepth = 16;

// The ends may come in either order, since a > b means a backwards traversal. A NaN tolerance is
// refused as well.
bool fitUsableInput(double a, double b, AG_ARC_EVAL_FN eval, double tol) {
    return eval != nullptr && std::isfinite(a) && std::isfinite(b) && std::isfinite(tol) && tol > 0;
}

bool fitFiniteVec(const double* v, int dim) {
    for (int i = 0; i < dim; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Point and traversal tangent (negated while reversed) at t.
void fitEvalEnd(AG_ARC_EVAL_FN eval, void* data, double t, double* P, double* T, int dim) {
    // Both vectors start at zero, so an evaluator that writes no tangent yields a zero vector,
    // which the callers' normalisation test detects, and not an indeterminate one.
    ag_v_zero(P, dim);
    ag_v_zero(T, dim);
    eval(t, data, P, T);
    if (ag_arc_reversed != 0)
        ag_v_negate(T, T, dim);
}

// Tries to replace the arc at bs->node by two arcs meeting at the curve parameter tmid. If the
// splitter accepts them the work is done; otherwise each half is refined in the same way, using
// the shoulder parameters tA and tB the splitter found. Status is written only on trouble, so the
// caller must have initialised it.
void fitRefine3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol, double tmid,
                 AG_ARC_REQ* req, AG_SPLINE* bs, int depth, int* status) {
    // A shoulder this close to an end leaves no usable interval on one side, so the arc is kept
    // and no status is raised.
    if (std::fabs(a - tmid) < AG_TOL_T || std::fabs(b - tmid) < AG_TOL_T)
        return;
    if (depth >= fitKMaxDepth) {
        ag_arc_status(status, 4);
        return;
    }
    // Both nodes are remembered before the split, because they still bound the old arc after new
    // nodes have been linked between them.
    AG_CNODE* start = bs->node;
    AG_CNODE* second = start->next;
    AG_ARC_REQ H1{}, H2{};
    // The halves share the parent's storage: H1.P2 and H2.P0 both point at req->Pm. The parent's
    // points must therefore outlive the recursion, while the new shoulders live in this frame.
    ag_arc_req_split(req, &H1, &H2);
    double Pm1[3], Tm1[3], Pm2[3], Tm2[3];
    // Each half's own shoulder parameter starts midway. With t0 = 0, tm = 3 and t2 = 6 the halves
    // span 0 to 3 and 3 to 6, giving tm1 = 1.5 and tm2 = 4.5.
    double tm1 = (*H1.t0 + *H1.t2) / 2, tm2 = (*H2.t0 + *H2.t2) / 2;
    H1.Pm = Pm1;
    H1.Tm = Tm1;
    H1.tm = &tm1;
    H2.Pm = Pm2;
    H2.Tm = Tm2;
    H2.tm = &tm2;
    double tA = 0, tB = 0;
    int st = 0;
    const int accepted =
        ag_arc_split_3d(a, b, eval, data, tol, tmid, &tA, &tB, req->kind, &H1, &H2, bs, &st);
    if (st != 0) {
        ag_arc_status(status, 1);
        return;
    }
    if (accepted != 0)
        return;
    // The recursion works on the arc at bs->node, so the cursor must be back on the first half,
    // wherever the split left it.
    bs->node = start;
    st = 0;
    fitRefine3d(a, tmid, eval, data, tol, tA, &H1, bs, depth + 1, &st);
    // Reaching the depth limit (4) in the first half does not stop the second from being refined;
    // any other failure does. The 4 survives if the second half succeeds, but is replaced by 3 if
    // that half fails for another reason.
    if (st != 0) {
        ag_arc_status(status, st == 4 ? 4 : 2);
        if (st != 4)
            return;
    }
    // second->prev is read only now, because refining the first half may have linked in more
    // nodes; the node just before second is where the last half starts.
    bs->node = second->prev;
    st = 0;
    fitRefine3d(tmid, b, eval, data, tol, tB, &H2, bs, depth + 1, &st);
    if (st != 0)
        ag_arc_status(status, st == 4 ? 4 : 3);
}

// Planar counterpart of fitRefine3d, with the same cursor handling. Here the depth limit is status
// 5 and a failure in either half is 2. There is no test for a shoulder close to an end, so
// recursion ends by acceptance, by failure or at the depth limit.
void fitRefinePlanar(double a, double b, AG_ARC_EVAL_FN eval, void* data, const double* normal,
                     double tol, double tmid, AG_ARC_REQ* req, AG_SPLINE* bs, int depth,
                     int* status) {
    if (bs == nullptr) {
        ag_arc_status(status, 4);
        return;
    }
    if (depth >= fitKMaxDepth) {
        ag_arc_status(status, 5);
        return;
    }
    AG_CNODE* start = bs->node;
    AG_CNODE* second = start->next;
    AG_ARC_REQ H1{}, H2{};
    ag_arc_req_split(req, &H1, &H2);
    double Pm1[3] = {0, 0, 0}, Tm1[3] = {0, 0, 0}, Pm2[3] = {0, 0, 0}, Tm2[3] = {0, 0, 0};
    double tm1 = (*H1.t0 + *H1.t2) / 2, tm2 = (*H2.t0 + *H2.t2) / 2;
    H1.Pm = Pm1;
    H1.Tm = Tm1;
    H1.tm = &tm1;
    H2.Pm = Pm2;
    H2.Tm = Tm2;
    H2.tm = &tm2;
    double tA = 0, tB = 0;
    int st = 0;
    const int accepted = ag_arc_split_planar(a, b, eval, data, normal, tol, tmid, &tA, &tB,
                                             req->kind, &H1, &H2, bs, &st);
    if (st != 0) {
        ag_arc_status(status, 1);
        return;
    }
    if (accepted != 0)
        return;
    bs->node = start;
    st = 0;
    fitRefinePlanar(a, tmid, eval, data, normal, tol, tA, &H1, bs, depth + 1, &st);
    if (st != 0) {
        ag_arc_status(status, st == 5 ? 5 : 2);
        if (st != 5)
            return;
    }
    bs->node = second->prev;
    st = 0;
    fitRefinePlanar(tmid, b, eval, data, normal, tol, tB, &H2, bs, depth + 1, &st);
    if (st != 0)
        ag_arc_status(status, st == 5 ? 5 : 2);
}

// Fits [a, b] after dealing with coincident ends, which offer no chord to build an arc on. Such a
// piece is halved at its middle parameter, both halves are fitted recursively and the results
// joined. A later status overwrites an earlier one, so a tangent warning can be hidden by a build
// or refinement failure.
AG_SPLINE* fitFit3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol, int depth,
                    int* status) {
    // Must precede fitEvalEnd, which reads the flag. The halves of a closed piece run in the same
    // direction, so the recursive calls set the same value again.
    ag_arc_reversed_set(a > b ? 1 : 0);
    double Pa[3], Ta[3], Pb[3], Tb[3];
    fitEvalEnd(eval, data, a, Pa, Ta, 3);
    fitEvalEnd(eval, data, b, Pb, Tb, 3);
    if (!fitFiniteVec(Pa, 3) || !fitFiniteVec(Pb, 3) || !fitFiniteVec(Ta, 3) ||
        !fitFiniteVec(Tb, 3)) {
        ag_arc_status(status, 5);
        return nullptr;
    }
    // A tangent that cannot be normalised is only reported here, whereas the planar fitter gives
    // up on it.
    if (ag_v_normalize(Ta, 3) == 0)
        ag_arc_status(status, 1);
    if (ag_v_normalize(Tb, 3) == 0)
        ag_arc_status(status, 2);
    if (ag_v_eq_tol(Pa, Pb, AG_TOL_PT, 3) != 0) {
        const double m = (a + b) / 2;
        double Pm[3], Tm[3];
        fitEvalEnd(eval, data, m, Pm, Tm, 3);
        if (ag_v_normalize(Tm, 3) == 0)
            ag_arc_status(status, 7);
        // If the middle coincides with the ends too, the piece is taken as a single point. This is
        // also where a == b ends up.
        if (ag_v_eq_tol(Pm, Pa, AG_TOL_PT, 3) != 0 && ag_v_eq_tol(Pm, Pb, AG_TOL_PT, 3) != 0) {
            ag_arc_status(status, 8);
            return nullptr;
        }
        // A piece that closes again at its middle (a curve traced twice)
        // is refused at the depth limit rather than halved for ever.
        if (depth >= fitKMaxDepth) {
            ag_arc_status(status, 3);
            return nullptr;
        }
        int s1 = 0, s2 = 0;
        AG_SPLINE* first = fitFit3d(a, m, eval, data, tol, depth + 1, &s1);
        AG_SPLINE* second = fitFit3d(m, b, eval, data, tol, depth + 1, &s2);
        if (s1 != 0)
            ag_arc_status(status, 3);
        if (s2 != 0)
            ag_arc_status(status, 4);
        // Without a first half there is nothing to join onto, so the second is destroyed and not
        // returned alone. If only the second is missing, the first is returned by itself.
        if (first == nullptr) {
            ag_arc_status(status, 6);
            ag_spline_destroy(&second);
            return nullptr;
        }
        if (second != nullptr)
            ag_spline_join(first, &second);
        first->form = 1;
        return first;
    }
    // Building and refining use three quarters of the tolerance, for example 0.0075 for 0.01,
    // which keeps a quarter in reserve.
    const double t = 0.75 * tol;
    double Pm[3] = {0, 0, 0}, Tm[3] = {0, 0, 0}, t0 = 0, tm = 0, t2 = 0, tmid = 0;
    AG_ARC_REQ req{};
    // The request points at this frame's locals. The builder's results reach the refinement
    // through them and through tmid, so both calls must finish before this function returns.
    ag_arc_req_set(Pa, Pm, Pb, Ta, Tm, Tb, &t0, &tm, &t2, &req);
    int st = 0;
    AG_SPLINE* bs = ag_arc_build_3d(a, b, eval, data, t, &tmid, &req, &st);
    if (st != 0)
        ag_arc_status(status, 5);
    if (bs == nullptr)
        return nullptr;
    st = 0;
    fitRefine3d(a, b, eval, data, t, tmid, &req, bs, 0, &st);
    // The spline is still returned when refinement fails, so a non-null result alone does not show
    // that the tolerance was met.
    if (st != 0)
        ag_arc_status(status, 6);
    bs->node = bs->node0;
    return bs;
}

// Planar counterpart of fitFit3d; a null normal selects 2-D, otherwise points have three
// coordinates. A closed piece that collapses or reaches the depth limit returns null with the
// status left as it was, so callers must test the pointer as well as the status.
AG_SPLINE* fitFitPlanar(double a, double b, AG_ARC_EVAL_FN eval, void* data, const double* normal,
                        double tol, int depth, int* status) {
    const int dim = normal != nullptr ? 3 : 2;
    ag_arc_reversed_set(a > b ? 1 : 0);
    double Pa[3], Ta[3], Pb[3], Tb[3];
    fitEvalEnd(eval, data, a, Pa, Ta, dim);
    fitEvalEnd(eval, data, b, Pb, Tb, dim);
    if (!fitFiniteVec(Pa, dim) || !fitFiniteVec(Pb, dim) || ag_v_normalize(Ta, dim) == 0 ||
        ag_v_normalize(Tb, dim) == 0 || !fitFiniteVec(Ta, dim) || !fitFiniteVec(Tb, dim)) {
        ag_arc_status(status, 1);
        return nullptr;
    }
    if (ag_v_dist(Pa, Pb, dim) < AG_TOL_PT) {
        const double m = (a + b) / 2;
        double Pm[3] = {0, 0, 0};
        ag_v_zero(Pm, dim);
        eval(m, data, Pm, nullptr);
        // The two distances are summed: legs of 0.6 tolerance each give 1.2 and the piece is still
        // halved, although each leg alone is below the limit.
        if (ag_v_dist(Pa, Pm, dim) + ag_v_dist(Pm, Pb, dim) < AG_TOL_PT || depth >= fitKMaxDepth)
            return nullptr;
        int s1 = 0, s2 = 0;
        AG_SPLINE* first = fitFitPlanar(a, m, eval, data, normal, tol, depth + 1, &s1);
        AG_SPLINE* second = fitFitPlanar(m, b, eval, data, normal, tol, depth + 1, &s2);
        if (s1 != 0 || s2 != 0)
            ag_arc_status(status, 2);
        if (first == nullptr) {
            ag_spline_destroy(&second);
            return nullptr;
        }
        if (second != nullptr)
            ag_spline_join(first, &second);
        first->form = 1;
        return first;
    }
    const double t = 0.75 * tol;
    double Pm[3] = {0, 0, 0}, Tm[3] = {0, 0, 0}, t0 = 0, tm = 0, t2 = 0, tmid = 0;
    AG_ARC_REQ req{};
    ag_arc_req_set(Pa, Pm, Pb, Ta, Tm, Tb, &t0, &tm, &t2, &req);
    int st = 0;
    AG_SPLINE* bs = ag_arc_build_planar(a, b, eval, data, normal, t, &tmid, &req, &st);
    if (st != 0)
        ag_arc_status(status, 3);
    if (bs == nullptr)
        return nullptr;
    st = 0;
    fitRefinePlanar(a, b, eval, data, normal, t, tmid, &req, bs, 0, &st);
    if (st != 0)
        ag_arc_status(status, 4);
    bs->node = bs->node0;
    return bs;
}

// Compares by value within AG_TOL_T, limit included, and looks no further than noden.
bool fitHasKnot(AG_SPLINE* bs, double t) {
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd->t != nullptr && std::fabs(*nd->t - t) <= AG_TOL_T)
            return true;
        if (nd == bs->noden)
            break;
    }
    return false;
}

// Merges consecutive B-splines of the curve into one, raising degrees and
// making rational where they differ.
void fitJoinAll(AG_CURVE* curve) {
    // A single spline needs no merging. Otherwise one pass finds the highest degree and whether
    // any spline is rational, and a second brings every spline to that form before the merge: a
    // plain line of degree 1 next to a rational cubic becomes a rational cubic too.
    if (curve == nullptr || curve->bs0 == nullptr || curve->nbs < 2)
        return;
    int m = 0;
    bool rational = false;
    AG_SPLINE* bs = curve->bs0;
    for (int i = 0; i < curve->nbs; ++i, bs = bs->next) {
        m = bs->m > m ? bs->m : m;
        rational = rational || bs->rat != 0;
    }
    bs = curve->bs0;
    for (int i = 0; i < curve->nbs; ++i, bs = bs->next) {
        if (bs->m < m)
            ag_spline_raise_degree(bs, m);
        if (rational && bs->rat == 0)
            ag_spline_make_rational(bs);
    }
    double dom[2] = {0, 0};
    ag_curve_domain(curve, dom);
    ag_curve_merge_splines(dom[0], curve);
}

} // namespace

int ag_srf_curve_eval(double t, void* data, double* P, double* T) {
    // Passes on only the curve and the surface, so rec->offset has no effect here.
    auto* rec = static_cast<AG_SRF_CURVE_REC*>(data);
    AG_CRV_ON_SRF_REC on{rec->uv, rec->srf};
    return ag_crv_on_srf_cb(t, &on, P, T);
}

// Without T only the point and the unit normal are needed. With T the offset surface's first
// partials are formed and combined by the chain rule, u' times the u partial plus v' times the v
// partial.
int ag_offset_srf_curve_eval(double t, void* data, double* P, double* T) {
    auto* rec = static_cast<AG_SRF_CURVE_REC*>(data);
    double uv[2] = {0, 0};
    if (T == nullptr) {
        ag_spline_point_at(t, rec->uv, uv);
        double S[3], N[3];
        ag_srf_point_unit_normal(uv[0], uv[1], rec->srf, S, N);
        ag_v_add_scaled(S, rec->offset, N, P, 3);
        return 0;
    }
    double duv[2] = {0, 0};
    ag_spline_deriv_at(t, rec->uv, uv, duv);
    AG_DERIV_REC2 g{};
    ag_deriv_grid2_init(&g.e[0], &g.e[1], &g.e[2], &g.e[3], &g.e[4], &g.e[5], g.d[0], g.d[1],
                        g.d[2], g.d[3], g.d[4], g.d[5]);
    // Second derivatives are requested because the first partials of the offset surface contain
    // those of the normal, which depend on the surface's second derivatives.
    ag_srf_eval_derivs(uv[0], uv[1], 2, 2, rec->srf, &g.e[0]);
    AG_DERIV_REC1 o{};
    ag_deriv_grid1_init(&o.e[0], &o.e[1], &o.e[2], o.d[0], o.d[1], o.d[2]);
    int st = 0;
    ag_deriv_grid_offset(&g.e[0], rec->offset, 0, &o.e[0], 1, 1, &st);
    ag_v_copy(o.d[0], P, 3);
    ag_v_combine(duv[0], o.d[1], duv[1], o.d[2], T, 3);
    // A shorter tangent is left unnormalised, so the result is not guaranteed to have unit length.
    if (ag_v_len(T, 3) > AG_TOL_PT)
        ag_v_normalize(T, 3);
    return 0;
}

AG_SPLINE* ag_curve_fit_arcs_3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol,
                                int* status) {
    ag_arc_status(status, 0);
    if (!fitUsableInput(a, b, eval, tol)) {
        ag_arc_status(status, 5);
        return nullptr;
    }
    return fitFit3d(a, b, eval, data, tol, 0, status);
}

AG_SPLINE* ag_curve_fit_arcs_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data,
                                    const double* normal, double tol, int* status) {
    ag_arc_status(status, 0);
    if (!fitUsableInput(a, b, eval, tol) || (normal != nullptr && !fitFiniteVec(normal, 3))) {
        ag_arc_status(status, 1);
        return nullptr;
    }
    return fitFitPlanar(a, b, eval, data, normal, tol, 0, status);
}

// Unlike the fitters, this neither clears the status nor sets ag_arc_reversed. The caller
// initialises the status and makes sure the flag matches the direction from a to b.
void ag_arc_refine_3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol, double tmid,
                      AG_ARC_REQ* req, AG_SPLINE* bs, int* status) {
    if (bs == nullptr || req == nullptr || bs->node == nullptr) {
        ag_arc_status(status, 1);
        return;
    }
    fitRefine3d(a, b, eval, data, tol, tmid, req, bs, 0, status);
}

void ag_arc_refine_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data, const double* normal,
                          double tol, double tmid, AG_ARC_REQ* req, AG_SPLINE* bs, int* status) {
    if (bs == nullptr || req == nullptr || bs->node == nullptr) {
        ag_arc_status(status, 4);
        return;
    }
    fitRefinePlanar(a, b, eval, data, normal, tol, tmid, req, bs, 0, status);
}

// Works in three stages: insert knots into bs at its turning points, fit each non-empty span as a
// Bezier piece, then merge the pieces. bs is changed for good by the insertion, and its cursor
// ends at the first node. The caller owns the returned curve.
AG_CURVE* ag_spline_to_arcs(AG_SPLINE* bs, AG_SURFACE* srf, double tol, double offset,
                            int* status) {
    ag_arc_status(status, 0);
    // This refusal returns null with status 0, unlike those below.
    if (bs == nullptr || ag_spline_form(bs) < 0)
        return nullptr;
    if (!std::isfinite(tol) || !(tol > 0) || !std::isfinite(offset)) {
        ag_arc_status(status, 3);
        return nullptr;
    }
    const int dim = bs->dim;
    if (srf == nullptr ? (dim != 2 && dim != 3) : dim != 2) {
        ag_arc_status(status, 2);
        return nullptr;
    }
    // Knots at the turning points in x and y: no span turns back, which
    // keeps every arc well below a half turn.
    const double dirs[2][3] = {{1, 0, 0}, {0, 1, 0}};
    for (const auto& d : dirs) {
        AG_TURN* ring = nullptr;
        int err = 0;
        ag_spline_turning_params(d, bs, &ring, &err);
        if (err != 0)
            ag_arc_status(status, 1);
        if (ring != nullptr) {
            AG_TURN* r = ring;
            do {
                // A knot already present is not inserted again, which would raise its
                // multiplicity; the y pass can meet a parameter the x pass has just added.
                if (!fitHasKnot(bs, r->t))
                    ag_spline_insert_knot(r->t, 1, bs, AG_TOL_T);
                r = r->next;
            } while (r != nullptr && r != ring);
        }
        ag_turn_list_free(&ring);
    }
    AG_CURVE* curve = ag_curve_new(srf != nullptr ? 3 : dim);
    if (curve == nullptr)
        return nullptr;
    AG_SPLINE* work = nullptr;
    const double zAxis[3] = {0, 0, 1};
    double t0 = ag_knot(bs->node0);
    bool failed = false;
    AG_CNODE* nd = bs->node0;
    // Knots in a run are recognised by sharing the same storage, since t is a pointer. Separate
    // knots with nearly equal values are left to the length test below.
    while (nd != nullptr && nd != bs->noden) {
        // The last node of a run of equal knots opens the span.
        while (nd->next != nullptr && nd->next->t == nd->t && nd->next != bs->noden)
            nd = nd->next;
        AG_CNODE* next = nd->next;
        if (next == nullptr)
            break;
        const double t1 = ag_knot(next);
        // t0 stays put when a span is skipped, so its small parameter range is absorbed by the
        // next span that gives arcs.
        if (t1 - t0 < AG_TOL_T) {
            nd = next;
            continue;
        }
        // The cursor tells the extraction which span to take. The work spline is handed back in on
        // each pass and freed once after the loop.
        bs->node = nd;
        work = ag_spline_span_bezier(bs, work);
        AG_SPLINE* arcs = nullptr;
        if (work != nullptr) {
            ag_spline_reparam(work, t0, t1);
            int st = 0;
            // Here the image is taken as straight, so one line between the two end images replaces
            // the fit. The normal at the start displaces both ends, which relies on it being the
            // same at the other end.
            if (srf != nullptr && srf->stype == 1 && work->m == 1) {
                double uv0[2], uv1[2], P[3], Q[3], N[3];
                ag_spline_point_at(t0, work, uv0);
                ag_spline_point_at(t1, work, uv1);
                ag_srf_point_unit_normal(uv0[0], uv0[1], srf, P, N);
                ag_srf_point(uv1[0], uv1[1], srf, Q);
                if (offset != 0) {
                    ag_v_add_scaled(P, offset, N, P, 3);
                    ag_v_add_scaled(Q, offset, N, Q, 3);
                }
                if (ag_v_dist(P, Q, 3) >= AG_TOL_PT)
                    arcs = ag_spline_line(P, Q, 3);
            } else if (srf != nullptr) {
                AG_SRF_CURVE_REC rec{work, srf, offset};
                arcs = ag_curve_fit_arcs_3d(
                    t0, t1, offset == 0 ? ag_srf_curve_eval : ag_offset_srf_curve_eval, &rec, tol,
                    &st);
                // Status 8 means the span's image is a single point, which gives no arc but is no
                // failure. Tangent warnings 1 and 2 do count, so the final status can be 2 even
                // though the span's arcs were added.
                if (st != 0 && st != 8)
                    failed = true;
            } else {
                arcs = ag_curve_fit_arcs_planar(t0, t1, ag_spline_point_tangent_at, work,
                                                dim == 3 ? zAxis : nullptr, tol, &st);
                if (st != 0)
                    failed = true;
            }
        } else {
            failed = true;
        }
        if (arcs != nullptr) {
            // The fitter's parameters start from 0 by polygon length, so they are mapped onto the
            // span's interval. t0 advances only when arcs were added, which leaves no parameter
            // gap: if span 0 to 1 gives nothing, span 1 to 2 is mapped onto 0 to 2.
            ag_spline_reparam(arcs, t0, t1);
            ag_curve_append_spline(curve, arcs);
            t0 = t1;
        }
        nd = next;
    }
    if (work != nullptr)
        ag_spline_free(&work);
    bs->node = bs->node0;
    // Replaces a status 1 left by the turning-point search.
    if (failed)
        ag_arc_status(status, 2);
    // Whatever spans succeeded are returned, so a curve with status 2 may lack some of the input.
    if (curve->nbs > 0) {
        fitJoinAll(curve);
        ag_curve_form_reset(curve);
        return curve;
    }
    ag_curve_free(&curve);
    ag_arc_status(status, 2);
    return nullptr;
}
