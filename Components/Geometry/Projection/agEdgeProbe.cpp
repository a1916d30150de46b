/*
 * Measures a point on a face against one of the face's trimming edges. ag_edge_probe evaluates the
 * surface point, finds a nearby parameter on the 3-D curve, then gets the edge point and direction
 * from whichever form of the edge is exact. All branches end in one direction D that runs in the
 * edge's own sense, from which the sign of the distance is taken. Everything is written into the
 * caller's record, whose results count only when found is 1.
 */
#include "Components/Geometry/Projection/agEdgeProbe.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agPtNear.h"
#include "Components/Geometry/Projection/agTedgeClosest.h"
#include "Components/Geometry/Projection/agTedgeEval.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>

namespace {

// Accepts an untyped object only if its id says curve and it has at least one spline; callers
// treat null as no usable curve.
AG_CURVE* edgeProbeCurve(void* ob) {
    auto* c = static_cast<AG_CURVE*>(ob);
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

// Climbs from the edge to its boundary and on to the face, giving null as soon as a link is absent
// or the object is not a surface.
AG_SURFACE* edgeProbeFaceSurface(AG_TEDGE* te) {
    AG_FACE* f = te != nullptr && te->owner != nullptr ? te->owner->owner : nullptr;
    auto* s = f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
    return s != nullptr && s->id == AG_SURFACE_ID ? s : nullptr;
}

// A control point in plain coordinates.
void edgeProbeControl(const AG_SPLINE* bs, const AG_CNODE* n, double* out) {
    const int dim = bs->dim;
    // For a rational spline the stored coordinates are multiplied by the weight, which follows
    // them at index dim. With dim 2, (4, 6, 2) gives (2, 3, 0). A zero weight is replaced by 1 to
    // avoid dividing by zero.
    const double w = bs->rat == -1 && n->Pw[dim] != 0.0 ? n->Pw[dim] : 1.0;
    for (int k = 0; k < 3; ++k)
        out[k] = k < dim ? n->Pw[k] / w : 0.0;
}

// The surface point of the pedge at parameter s and the tangent
// du Su + dv Sv of the pedge's image there.
bool edgeProbePedgeFrame(AG_TEDGE* te, double s, double* C, double* D) {
    // Applies the chain rule to the parameter curve and the surface. D is not normalised and runs
    // with the parameter curve.
    AG_CURVE* pc = edgeProbeCurve(te != nullptr ? te->pedge : nullptr);
    AG_SURFACE* srf = edgeProbeFaceSurface(te);
    double uv[2], duv[2], Su[3], Sv[3];
    if (pc == nullptr || srf == nullptr || ag_eval_deriv(s, pc, uv, duv) < 0 ||
        ag_srf_point_deriv(uv[0], uv[1], srf, C, Su, Sv) < 0)
        return false;
    for (int k = 0; k < 3; ++k)
        D[k] = duv[0] * Su[k] + duv[1] * Sv[k];
    return true;
}

// Reports the error to the library and sets the caller's status: 1 for position 1, otherwise 4.
// The library's own status is dropped.
int edgeProbeFail(int position, int* status) {
    int st = 0;
    ag_status(4336, position, 904, 2, &st);
    *status = position == 1 ? 1 : 4;
    return *status;
}

} // namespace

void ag_edge_probe(AG_EDGE_PROBE* pr, int* status) {
    int localStatus = 0;
    int& st = status != nullptr ? *status : localStatus;
    st = 0;
    if (pr == nullptr)
        return;
    // Cleared before any return, so an early exit cannot leave an old result looking valid.
    pr->found = 0;
    pr->end = 0;
    AG_TEDGE* te = pr->te;
    pr->face = te != nullptr && te->owner != nullptr ? te->owner->owner : nullptr;
    pr->srf = edgeProbeFaceSurface(te);
    AG_CURVE* C3 = edgeProbeCurve(ag_tedge_edge(te));
    // Unusable input is not an error: status stays 0 and only found tells the caller that there is
    // no result.
    if (te == nullptr || pr->srf == nullptr || C3 == nullptr || !std::isfinite(pr->u) ||
        !std::isfinite(pr->v))
        return;
    if (ag_srf_point(pr->u, pr->v, pr->srf, pr->S) < 0) {
        st = 4;
        return;
    }
    // The edge tolerance is read from whichever of the two twins carries the 3-D curve.
    const AG_TEDGE* carrier = te->edge != nullptr ? te : te->twin;
    const double eTol = carrier != nullptr ? carrier->e_tol : 0.0;
    const double reach = eTol + pr->tol + te->pe_tol + ag_tol_point;
    AG_PT_NEAR near{};
    if (ag_curve_point_near(pr->S, C3, nullptr, reach, &near) == 0)
        return;
    double t = 0.0;
    // A foot inside the curve wins unless a nearby end is strictly closer.
    if (near.has_foot != 0)
        t = near.near_end != 0 && near.end_dist < near.foot_dist ? near.end_t : near.foot_t;
    else
        t = near.near_end != 0 ? near.end_t : near.foot_t;
    const bool rev = te->revedge != 0;
    AG_CURVE* pc = edgeProbeCurve(te->pedge);
    double dom[2];
    if (ag_curve_domain(C3, dom) != 0) {
        st = 4;
        return;
    }
    pr->t = t;
    // The own parameter curve of a reversed edge runs with the negated parameter: t = 2 on the 3-D
    // curve is -2 there.
    pr->tt = rev ? -t : t;
    pr->tw = 1e11;
    // Starting from the face point means that without a parameter curve there is no offset to
    // react to further down.
    double P[2] = {pr->u, pr->v};
    if (pc != nullptr)
        (void)ag_eval_point(pr->tt, pc, P);
    double D[3] = {0, 0, 0};
    // Tells whether D still follows the 3-D curve and needs turning for a reversed edge. Branches
    // that already deliver the edge's own sense clear it.
    bool flipAfter = true;
    const bool atStart = std::fabs(t - dom[0]) <= ag_tol_param;
    const bool atEnd = std::fabs(t - dom[1]) <= ag_tol_param;
    if (near.has_foot != 0 && (atStart || atEnd)) {
        // On a curve so short that both ends are within tolerance, the closer end is taken, and
        // the start on a tie.
        bool start = atStart && (!atEnd || std::fabs(t - dom[0]) <= std::fabs(t - dom[1]));
        if (C3->form >= 1 && pc != nullptr) {
            // A closed curve: the end whose parameter-plane point lies near
            // the face point is the one that counts.
            AG_BOX* pbox = ag_box_of(pc);
            double diag = 0.0;
            if (pbox != nullptr)
                diag = std::fabs(pbox->max[0] - pbox->min[0]) +
                       std::fabs(pbox->max[1] - pbox->min[1]);
            // Both ends of a closed curve share one 3-D point, so the parameter plane decides. For
            // a box of 10 by 5 the other end is chosen once the offset exceeds 3.
            if (std::fabs(P[0] - pr->u) + std::fabs(P[1] - pr->v) > 0.2 * diag) {
                start = !start;
                t = start ? dom[0] : dom[1];
                pr->t = t;
                pr->tt = rev ? -t : t;
                (void)ag_eval_point(pr->tt, pc, P);
            }
        }
        // The splines form a ring, so the one before the first is the last.
        AG_SPLINE* bs = start ? C3->bs0 : C3->bs0->prev;
        if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr) {
            st = 4;
            return;
        }
        // The outermost control point serves as the end point and the leg to its neighbour as the
        // direction, so nothing is evaluated. If the two coincide, the zero length is caught below
        // with status 3.
        double A[3], B[3];
        if (start) {
            edgeProbeControl(bs, bs->node0, A);
            edgeProbeControl(bs, bs->node0->next, B);
            ag_v_copy(A, pr->C, 3);
            ag_v_sub(B, A, D, 3);
        } else {
            edgeProbeControl(bs, bs->noden->prev, A);
            edgeProbeControl(bs, bs->noden, B);
            ag_v_copy(B, pr->C, 3);
            ag_v_sub(B, A, D, 3);
        }
        // The sign refers to the edge's own sense: the start of the 3-D curve gives -1, but 1 when
        // the edge is reversed.
        pr->end = (start ? -1 : 1) * (rev ? -1 : 1);
        if (rev)
            ag_v_negate(D, D, 3);
        flipAfter = false; // already along the edge
    } else {
        const int kind = ag_tedge_exact_kind(te);
        switch (kind) {
        case 1: {
            if (ag_eval_deriv(t, C3, pr->C, D) < 0) {
                st = 4;
                return;
            }
            break;
        }
        case 2: {
            double s = pr->tt;
            (void)ag_tedge_pedge_foot(pr->S, te, &s, nullptr, 1);
            pr->tt = s;
            if (!edgeProbePedgeFrame(te, s, pr->C, D)) {
                st = 4;
                return;
            }
            flipAfter = false;
            break;
        }
        // The twin runs along the shared edge the opposite way, so its tangent is negated to suit
        // this edge. The start value for the foot search follows the twin's own reversal flag.
        case 3: {
            AG_TEDGE* tw = te->twin;
            double s = tw->revedge != 0 ? -t : t;
            (void)ag_tedge_pedge_foot(pr->S, tw, &s, nullptr, 1);
            pr->tw = s;
            if (!edgeProbePedgeFrame(tw, s, pr->C, D)) {
                st = 4;
                return;
            }
            ag_v_negate(D, D, 3);
            flipAfter = false;
            break;
        }
        case 4:
        case 5:
        case 6: {
            double pt[3], d1[3];
            // A two-node ring on the stack receives the results: the point in pt, the first
            // derivative in d1.
            AG_OUT_NODE n0{}, n1{};
            n0.next = n0.prev = &n1;
            n1.next = n1.prev = &n0;
            n0.value = pt;
            n1.value = d1;
            double pa = 0.0, pb = 0.0;
            int est = 0, zero = 0;
            ag_tedge_eval(t, 1, te, kind == 6 ? -6 : -kind, &n0, nullptr, nullptr, &pa, &pb, &est,
                          &zero);
            if (est != 0 || zero != 0) {
                // Only kind 6 may fall back to the 3-D curve; tt then keeps its first estimate and
                // tw stays at 1e11.
                if (kind != 6 || ag_eval_deriv(t, C3, pt, d1) < 0) {
                    st = 4;
                    return;
                }
            } else {
                pr->tt = pa;
                if (te->twin != nullptr)
                    pr->tw = pb;
            }
            if (kind == 6) {
                // The crossing direction of the two tangent planes, turned
                // to run with the 3-D curve.
                double T3[3];
                if (ag_eval_deriv(t, C3, nullptr, T3) >= 0 && ag_v_dot(T3, d1, 3) < 0)
                    ag_v_negate(d1, d1, 3);
            }
            ag_v_copy(pt, pr->C, 3);
            ag_v_copy(d1, D, 3);
            break;
        }
        default:
            edgeProbeFail(1, &st);
            return;
        }
    }
    double len = ag_v_len(D, 3);
    // Written this way, the test rejects a NaN length as well as zero.
    if (!(len > 0.0)) {
        st = 3;
        return;
    }
    for (double& x : D)
        x /= len;
    if (flipAfter && rev)
        ag_v_negate(D, D, 3);
    // D now runs along the edge. The own pedge parameter follows the face
    // point's foot when it left the point.
    if (pc != nullptr && ag_eval_point(pr->tt, pc, P) >= 0 &&
        (std::fabs(P[0] - pr->u) > ag_tol_param || std::fabs(P[1] - pr->v) > ag_tol_param)) {
        double s = pr->tt;
        if (ag_tedge_pedge_foot(pr->S, te, &s, nullptr, 1) != 0)
            pr->tt = s;
    }
    double Sp[3], Su[3], Sv[3], N[3];
    if (ag_srf_point_frame(pr->u, pr->v, pr->srf, Sp, Su, Sv, N) < 0) {
        edgeProbeFail(2, &st);
        return;
    }
    double d[3], NxD[3];
    ag_v_sub(pr->S, pr->C, d, 3);
    ag_v_cross(N, D, NxD);
    const double dist = ag_v_len(d, 3);
    // N x D points to the face's side of the edge. With N = (0,0,1) and D = (1,0,0) it is (0,1,0),
    // so an offset of (0,2,0) gives 2 and (0,-2,0) gives -2.
    pr->dist = ag_v_dot(d, NxD, 3) < 0.0 ? -dist : dist;
    pr->found = 1;
    // D is in the edge's own sense here, while T is promised along the 3-D curve, so a reversed
    // edge is turned back.
    if (rev)
        ag_v_negate(D, D, 3);
    ag_v_copy(D, pr->T, 3);
}
