/*
 * Answers two questions about trimmed faces: which way a boundary loop runs in the parameter
 * plane, and whether two faces meet smoothly along a shared edge. For the first, the sign of the
 * loop's area decides, and a probe line is tried when that sign is 0. For the second, the normals
 * of both surfaces are compared at the edge's two ends and its middle, and the result is cached in
 * gcon of both twins. The register call puts the probe and the cached lookup into ag_services.
 */
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"

#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Projection/agLowestCross.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <cmath>

namespace {

constexpr double kProbeFraction = 0.65717610598;

// The returned 1 is also the answer for clockwise, so a caller tells failure apart by *err, which
// becomes non-zero here even when ag_status leaves st at 0.
int ecFail(int sub, int* err) {
    int st = 0;
    ag_status(7760, sub, 904, 2, &st);
    if (err != nullptr)
        *err = st != 0 ? st : 7760;
    return 1;
}

AG_SURFACE* ecSurface(AG_TEDGE* te) {
    AG_FACE* f = te != nullptr && te->owner != nullptr ? te->owner->owner : nullptr;
    auto* s = f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
    return s != nullptr && s->id == AG_SURFACE_ID ? s : nullptr;
}

AG_CURVE* ecCurve(void* ob) {
    auto* c = static_cast<AG_CURVE*>(ob);
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

// Unit normal of the edge's surface at the (u, v) of its pedge at one end.
bool ecEndNormal(AG_TEDGE* te, int end, double* N) {
    AG_CURVE* pc = ecCurve(te->pedge);
    AG_SURFACE* srf = ecSurface(te);
    double uv[2];
    if (pc == nullptr || srf == nullptr || ag_curve_end_point(pc, end, uv) != 0)
        return false;
    double P[3];
    return ag_srf_point_frame(uv[0], uv[1], srf, P, nullptr, nullptr, N) >= 0;
}

// Unit normal where the surface passes nearest X, from the pedge's point at
// parameter s.
bool ecNormalNear(AG_TEDGE* te, double s, const double* X, double* N) {
    AG_CURVE* pc = ecCurve(te->pedge);
    AG_SURFACE* srf = ecSurface(te);
    double uv[2];
    if (pc == nullptr || srf == nullptr || ag_eval_point(s, pc, uv) < 0)
        return false;
    (void)ag_srf_project_local(srf, X, &uv[0], &uv[1], nullptr, ag_tol_point);
    double P[3];
    return ag_srf_point_frame(uv[0], uv[1], srf, P, nullptr, nullptr, N) >= 0;
}

int ecStore(AG_TEDGE* a, AG_TEDGE* b, int g) {
    a->gcon = g;
    if (b != nullptr)
        b->gcon = g;
    return g;
}

} // namespace

int ag_boundary_orientation_probe(AG_BOUNDARY* b, int* err) {
    if (err != nullptr)
        *err = 0;
    if (b == nullptr)
        return -2;
    AG_BOX* box = ag_boundary_param_box(b);
    if (box == nullptr)
        return -1;
    const double m = 10 * ag_tol_param;
    double W = box->max[0] - box->min[0], H = box->max[1] - box->min[1];
    // The probe line cuts across the longer side of the box: a box from 0 to 10 in u and 0 to 2 in
    // v is probed at u = 6.57.
    const bool vertical = H < W;
    // An undecided probe shrinks the range towards the box minimum, so for a range of 1 the lines
    // fall at 0.657, 0.432 and so on, each missing the vertex met before.
    for (int probe = 0; probe < 20; ++probe) {
        if (W < m && H < m)
            return ecFail(2, err);
        const int k = vertical ? 0 : 1;
        const double line = box->min[k] + kProbeFraction * (k == 0 ? W : H);
        double best = box->max[1 - k] + 1.0, t = 0.0;
        AG_TEDGE* te = nullptr;
        int hit = 0, st = 0;
        const int r = k == 0 ? ag_boundary_lowest_cross_u(line, b, 0, &best, &te, &t, &hit, &st)
                             : ag_boundary_lowest_cross_v(line, b, 0, &best, &te, &t, &hit, &st);
        if (st != 0)
            return ecFail(1, err);
        if (r < 0)
            return -1;
        if (r == 0 || hit != 0 || te == nullptr) {
            // Through a vertex or along a piece: probe a narrower range.
            (k == 0 ? W : H) = line - box->min[k];
            continue;
        }
        AG_CURVE* pc = ecCurve(te->pedge);
        double P[2], D[2];
        if (pc == nullptr || ag_eval_deriv(t, pc, P, D) < 0)
            return ecFail(1, err);
        // Just above the lowest crossing lies the loop's inside, so a counter-clockwise loop runs
        // towards +u there. On a horizontal line the leftmost crossing of such a loop runs towards
        // -v.
        if (k == 0)
            return D[0] > 0 ? 0 : 1;
        return D[1] < 0 ? 0 : 1;
    }
    return ecFail(3, err);
}

int ag_boundary_classify(AG_BOUNDARY* b) {
    if (b == nullptr || b->te0 == nullptr)
        return -1;
    const int o = ag_boundary_orientation(b);
    if (o != 0)
        return o > 0 ? 0 : 1;
    int err = 0;
    const int p = ag_boundary_orientation_probe(b, &err);
    return err == 0 && (p == 0 || p == 1) ? p : -1;
}

int ag_tedge_gcon(AG_TEDGE* te, int* err) {
    if (err != nullptr)
        *err = 0;
    if (te == nullptr)
        return -1;
    // A failed computation stores -1 again, so the next call retries it; the other classes are
    // returned from the cache.
    return te->gcon != -1 ? te->gcon : ag_tedge_gcon_compute(te, err);
}

int ag_tedge_gcon_compute(AG_TEDGE* te, int* err) {
    if (err != nullptr)
        *err = 0;
    if (te == nullptr)
        return -1;
    AG_TEDGE* tw = te->twin != te ? te->twin : nullptr;
    AG_CURVE* C = ecCurve(ag_tedge_edge(te));
    if (tw == nullptr || C == nullptr || ecSurface(te) == nullptr || ecSurface(tw) == nullptr)
        return ecStore(te, tw, -1);
    const double bound = 1 - ag_tol_point;
    // Both ends: the end each pedge's revedge selects, then the other.
    for (int pass = 0; pass < 2; ++pass) {
        double nE[3], nT[3];
        // A reversed pedge runs over the negated edge parameters: edge [0, 2] has pedge [-2, 0],
        // whose end 1 is the edge's start. Choosing the end by revedge makes both sides measure
        // the same 3-D point, the edge's start in pass 0 and its end in pass 1.
        const int eEnd = (te->revedge != 0) != (pass == 1) ? 1 : 0;
        const int tEnd = (tw->revedge != 0) != (pass == 1) ? 1 : 0;
        if (!ecEndNormal(te, eEnd, nE) || !ecEndNormal(tw, tEnd, nT))
            return ecStore(te, tw, -1);
        // The absolute value lets normals that point opposite ways count as tangent, since the two
        // surfaces may be oriented differently.
        if (std::fabs(ag_v_dot(nE, nT, 3)) < bound)
            return ecStore(te, tw, 0);
    }
    double dom[2];
    if (ag_curve_domain(C, dom) != 0)
        return ecStore(te, tw, -1);
    const double mid = 0.5 * (dom[0] + dom[1]);
    double X[3], nE[3], nT[3];
    if (ag_eval_point(mid, C, X) < 0 || !ecNormalNear(te, te->revedge != 0 ? -mid : mid, X, nE) ||
        !ecNormalNear(tw, tw->revedge != 0 ? -mid : mid, X, nT))
        return ecStore(te, tw, -1);
    return ecStore(te, tw, std::fabs(ag_v_dot(nE, nT, 3)) < bound ? 0 : 1);
}

namespace {

int ecOrientationEntry(AG_BOUNDARY* b) {
    return ag_boundary_orientation_probe(b, nullptr);
}

} // namespace

void ag_edge_continuity_register_services() {
    ag_services.boundary_orientation = ecOrientationEntry;
    ag_services.tedge_gcon = ag_tedge_gcon;
}
