/*
 * Relates points to trimmed faces: whether a (u, v) lies inside, where a 3-D point lands on a face
 * or shell, and how a (u, v) stands to the boundary within a tolerance. Containment goes through
 * the boundary rings by parity, and projection falls back to the nearest trimming edge when the
 * surface foot is trimmed away. ag_face_classify_uv first measures against nearby edges with
 * ag_edge_probe and asks parity only when none is close. The shell search repeats the face
 * projection, skipping faces by their boxes.
 */
#include "Components/Geometry/Projection/agFacePoint.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agEdgeProbe.h"
#include "Components/Geometry/Projection/agTedgeEval.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <cmath>
#include <vector>

namespace {

template <class T> std::vector<T*> fpMembers(T* first) {
    return agring::members(first, 10000000);
}

// A boundary without a parameter box counts as not containing the point.
bool fpInBox(AG_BOUNDARY* b, double u, double v) {
    AG_BOX* box = ag_boundary_param_box(b);
    const double P[2] = {u, v};
    return box != nullptr && ag_box_contains_point(P, box, 2) != 0;
}

AG_SURFACE* fpSurface(AG_FACE* face) {
    auto* s = face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
    return s != nullptr && s->id == AG_SURFACE_ID ? s : nullptr;
}

} // namespace

// Treats the first boundary as the outer loop and the others as holes. The result starts with the
// outer loop and is updated by each hole whose box holds the point, stopping once it is no longer
// positive.
int ag_face_uv_inside(double u, double v, AG_BOUNDARY* first, int* tangential) {
    if (tangential != nullptr)
        *tangential = 0;
    // A face without boundaries is untrimmed, so every parameter pair is inside.
    if (first == nullptr)
        return 1;
    if (!std::isfinite(u) || !std::isfinite(v))
        return AG_UV_PARITY_FAIL;
    int r = 0;
    const std::vector<AG_BOUNDARY*> ring = fpMembers(first);
    for (size_t i = 0; i < ring.size(); ++i) {
        if (i > 0 && r <= 0)
            break;
        AG_BOUNDARY* b = ring[i];
        if (!fpInBox(b, u, v)) {
            // Missing the outer box settles the matter, whereas missing a hole's box just means
            // that hole has no say and the earlier result stands.
            if (i == 0)
                return 0;
            continue;
        }
        int tang = 0;
        r = ag_boundary_uv_parity(u, v, b->te0, i == 0 ? 1 : 0, &tang);
        if (tang != 0 && tangential != nullptr)
            *tangential = 1;
    }
    return r;
}

// No face gives 0, unlike a face without boundaries, which gives 1.
int ag_face_contains_uv(AG_FACE* face, double u, double v, int* tangential) {
    if (tangential != nullptr)
        *tangential = 0;
    if (face == nullptr)
        return 0;
    return ag_face_uv_inside(u, v, face->ob, tangential);
}

// Takes the closest surface point if the trimming keeps it, otherwise the closest point on any
// trimming edge. uv is also the working store: a return of 0 may leave the untrimmed foot in it.
int ag_face_project_point(AG_FACE* face, const double* P, double* uv) {
    AG_SURFACE* srf = fpSurface(face);
    if (srf == nullptr || P == nullptr || uv == nullptr)
        return 0;
    int err = 0;
    if (ag_srf_closest_uv(srf, P, uv, &err) == 0 || err != 0)
        return 0;
    int tang = 0;
    const int in = ag_face_contains_uv(face, uv[0], uv[1], &tang);
    // Any nonzero answer accepts the foot, not just 1.
    if (in != 0)
        return 1;
    if (tang != 0)
        return 0;
    AG_TEDGE* best = nullptr;
    double bestT = 0.0, bestD = 0.0;
    for (AG_BOUNDARY* b : fpMembers(face->ob))
        for (AG_TEDGE* te : fpMembers(b->te0)) {
            auto* c = static_cast<AG_CURVE*>(ag_tedge_edge(te));
            if (c == nullptr || c->id != AG_CURVE_ID)
                continue;
            double t = 0.0, Q[3];
            int flag = 0;
            if (ag_curve_closest_param(c, P, &t, &flag) < 0 || ag_eval_point(t, c, Q) < 0)
                continue;
            // Squared distances suffice, as they are only compared with each other.
            const double d = ag_v_dist2(P, Q, 3);
            if (best == nullptr || d < bestD) {
                best = te;
                bestT = t;
                bestD = d;
            }
        }
    if (best == nullptr)
        return 0;
    int status = 0, zero = 0;
    // Evaluated into a copy, so a failed evaluation does not overwrite uv.
    double uvA[2] = {uv[0], uv[1]};
    // Converts the parameter on the 3-D curve into the face's own (u, v).
    ag_tedge_eval(bestT, 0, best, 0, nullptr, uvA, nullptr, nullptr, nullptr, &status, &zero);
    if (status != 0 || zero != 0)
        return 0;
    uv[0] = uvA[0];
    uv[1] = uvA[1];
    return 1;
}

// On entry *face may name a face to try first; on success it holds the face found. The outputs are
// overwritten with each improvement, and dist stays -1 when no face accepts the point.
int ag_shell_closest_point(AG_SHELL* shell, const double* P, AG_FACE** face, double* uv,
                           double* point, double* dist) {
    if (dist != nullptr)
        *dist = -1.0;
    if (shell == nullptr || shell->face0 == nullptr || P == nullptr)
        return 0;
    const std::vector<AG_FACE*> ring = fpMembers(shell->face0);
    size_t start = 0;
    bool hinted = false;
    if (face != nullptr && *face != nullptr)
        for (size_t i = 0; i < ring.size(); ++i)
            if (ring[i] == *face) {
                start = i;
                hinted = true;
            }
    // Without a usable hint the search begins at the face whose surface box centre is nearest.
    // This affects speed, since a small first distance lets more boxes be skipped below.
    if (!hinted && ring.size() > 1) {
        double best = 0.0;
        bool any = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            AG_BOX* box = ag_box_of(ring[i]->srf);
            if (box == nullptr)
                continue;
            double c[3];
            ag_box_center(box, c, 3);
            const double d = ag_v_dist2(c, P, 3);
            if (!any || d < best) {
                best = d;
                start = i;
                any = true;
            }
        }
    }
    bool have = false;
    double bestD = 0.0;
    for (size_t k = 0; k < ring.size(); ++k) {
        // Wraps round so that every face gets its turn: four faces starting at 2 go 2, 3, 0, 1.
        AG_FACE* f = ring[(start + k) % ring.size()];
        if (have) {
            AG_BOX* box = ag_box_of(f->srf);
            // A face cannot be closer than the box around its surface. bestD is a plain distance,
            // so it is squared to match.
            if (box != nullptr && ag_box_point_dist2(box, P, 3) > bestD * bestD)
                continue;
        }
        double fuv[2] = {0, 0}, Q[3];
        if (ag_face_project_point(f, P, fuv) == 0)
            continue;
        AG_SURFACE* srf = fpSurface(f);
        if (srf == nullptr || ag_srf_point(fuv[0], fuv[1], srf, Q) < 0)
            continue;
        const double d = std::sqrt(ag_v_dist2(P, Q, 3));
        if (!have || d < bestD) {
            have = true;
            bestD = d;
            if (face != nullptr)
                *face = f;
            if (uv != nullptr) {
                uv[0] = fuv[0];
                uv[1] = fuv[1];
            }
            if (point != nullptr)
                ag_v_copy(Q, point, 3);
            if (dist != nullptr)
                *dist = d;
        }
        // A point within tolerance is taken as lying on the face, and the remaining faces are not
        // tried.
        if (d < ag_tol_point)
            return 1;
    }
    return have ? 1 : 0;
}

// Returns -1 at the start, 1 at the end, 0 between and 2 for an unusable curve. Values beyond the
// domain count as the nearer end: on [0, 1], t = -3 gives -1. The start is tested first, so it
// wins on a domain shorter than the tolerance.
int ag_curve_param_at_end(double t, AG_CURVE* curve) {
    double d[2];
    if (curve == nullptr || curve->id != AG_CURVE_ID || curve->bs0 == nullptr ||
        ag_curve_domain(curve, d) != 0)
        return 2;
    if (t <= d[0] + ag_tol_param)
        return -1;
    if (t >= d[1] - ag_tol_param)
        return 1;
    return 0;
}

// t must belong to the 3-D curve when there is one; the parameter curve's range is used only in
// its absence. The two can differ in sign on a reversed edge.
int ag_tedge_param_at_end(double t, AG_TEDGE* te) {
    if (te == nullptr)
        return 2;
    void* c = ag_tedge_edge(te);
    if (c == nullptr)
        c = te->pedge;
    return ag_curve_param_at_end(t, static_cast<AG_CURVE*>(c));
}

// Classes 1 and -1 lie on the boundary within tol, 2 and -2 near an edge but beyond tol inside or
// outside, 3 and -3 come from parity alone, 4 means parity failed and -4 bad input. The flag is 1
// for failed parity, 2 for a failed probe and 3 for a tangential parity test. The edge outputs are
// written only when an edge decided the class.
void ag_face_classify_uv(AG_FACE* face, const double* uv, double tol, int* cls, double* point,
                         AG_TEDGE** edge, double* t, double* tt, double* dist, int* flag) {
    int localCls = 0, localFlag = 0;
    int& c = cls != nullptr ? *cls : localCls;
    int& fl = flag != nullptr ? *flag : localFlag;
    fl = 0;
    AG_SURFACE* srf = fpSurface(face);
    double S[3];
    if (srf == nullptr || uv == nullptr || !std::isfinite(uv[0]) || !std::isfinite(uv[1]) ||
        ag_srf_point(uv[0], uv[1], srf, S) < 0) {
        c = -4;
        return;
    }
    // Also catches a NaN tolerance, which would make the comparisons below fail.
    if (!(tol >= 0.0))
        tol = 0.0;
    c = 0;
    double dom[4] = {0, 0, 0, 0};
    const bool closed = srf->formu != 0 || srf->formv != 0;
    if (closed)
        (void)ag_domain(srf, dom);
    const double uRange = dom[2] - dom[0], vRange = dom[3] - dom[1];
    // The nearest edge whose box lies within `reach` tolerances (plus the
    // edge's own tolerances) of the point, by signed distance.
    auto nearestEdge = [&](double reach, AG_EDGE_PROBE& best) {
        bool have = false;
        best = AG_EDGE_PROBE{};
        best.dist = 1e11;
        for (AG_BOUNDARY* b : fpMembers(face->ob))
            for (AG_TEDGE* te : fpMembers(b->te0)) {
                void* c3 = ag_tedge_edge(te);
                if (c3 == nullptr)
                    continue;
                const AG_TEDGE* carrier = te->edge != nullptr ? te : te->twin;
                // With e_tol 0.01, tol 0.001 and reach 4 this is 0.014 plus the point tolerance,
                // before the parameter curve's tolerance is added.
                double r = (carrier != nullptr ? carrier->e_tol : 0.0) + reach * tol + ag_tol_point;
                if (te->pedge != nullptr)
                    r += te->pe_tol;
                AG_BOX* box = ag_box_of(c3);
                // A cheap filter ahead of the costly probe; the box test takes the squared
                // distance.
                if (box == nullptr || ag_box_near_point(box, S, r * r, 3) == 0)
                    continue;
                AG_EDGE_PROBE pr{};
                pr.te = te;
                pr.u = uv[0];
                pr.v = uv[1];
                pr.tol = reach * tol;
                int st = 0;
                ag_edge_probe(&pr, &st);
                // One failed probe does not stop the search; the flag just records that an edge
                // could not be measured.
                if (st != 0)
                    fl = 2;
                if (pr.found == 0)
                    continue;
                // On a closed surface, points on both sides of the seam coincide in space. With a
                // u range of 10, a point at u = 0.1 and an edge image at u = 9.9 differ by 9.8,
                // more than the allowed 2, so the edge is passed over.
                if (closed) {
                    auto* pc = static_cast<AG_CURVE*>(te->pedge);
                    double q[2];
                    if (pc != nullptr && ag_eval_point(pr.tt, pc, q) >= 0 &&
                        !(std::fabs(uv[0] - q[0]) < 0.2 * uRange &&
                          std::fabs(uv[1] - q[1]) < 0.2 * vRange))
                        continue;
                }
                const double a = std::fabs(pr.dist), bd = std::fabs(best.dist);
                // The smaller distance wins. When two are almost equal, as at a corner shared by
                // two edges, a later outside reading replaces an inside one.
                if (!have || a < bd ||
                    (std::fabs(a - bd) < ag_sqrt_eps && pr.dist < 0.0 && best.dist > 0.0)) {
                    best = pr;
                    have = true;
                }
            }
        return have && best.dist < 1e10;
    };
    AG_EDGE_PROBE best{};
    if (nearestEdge(1.0, best)) {
        if (point != nullptr)
            ag_v_copy(best.C, point, 3);
        if (edge != nullptr)
            *edge = best.te;
        if (t != nullptr)
            *t = best.t;
        if (tt != nullptr)
            *tt = best.tt;
        // Rounding of coordinates of the face's size and place: a point on
        // the boundary to within it is never called outside.
        AG_BOX* fbox = ag_box_of(srf);
        double s = 0.0;
        if (fbox != nullptr)
            for (int k = 0; k < 3; ++k)
                s += std::fabs(fbox->max[k] - fbox->min[k]) + std::fabs(fbox->min[k]);
        // A box from (1000, 0, 0) to (1010, 10, 10) sums to 1030, so the allowance is 1030 times
        // ag_eps.
        s *= ag_eps;
        const double d = best.dist;
        // With tol 0.01, ignoring the rounding allowance, d = 0.02 gives 2, 0.005 gives 1, -0.005
        // gives -1 and -0.02 gives -2. Distances beyond tol do occur, because the search radius
        // also includes the edge's own tolerances.
        if (d > tol)
            c = 2;
        else if (d >= -s)
            c = 1;
        else if (d >= -tol)
            c = -1;
        else
            c = -2;
        // The true signed distance is given only within tol; beyond it the value is just a sign of
        // 1 or -1.
        if (dist != nullptr)
            *dist = d < -tol ? -1.0 : (d > tol ? 1.0 : d);
        return;
    }
    int tang = 0;
    // No edge is near, so the trimming loops alone decide.
    const int r = ag_face_uv_inside(uv[0], uv[1], face->ob, &tang);
    if (tang != 0)
        fl = 3;
    if (r == 1) {
        c = 3;
        if (dist != nullptr)
            *dist = 1.0;
    } else if (r == 0) {
        // Outside by parity: a point a few tolerances past an edge is still
        // measured from it (class -2), since its box lay just beyond the
        // reach of the search above; only points away from every edge keep
        // the parity class.
        AG_EDGE_PROBE out{};
        // Only an outside reading beyond tol is accepted; anything else leaves parity's verdict in
        // place.
        if (nearestEdge(4.0, out) && out.dist < -tol) {
            c = -2;
            if (point != nullptr)
                ag_v_copy(out.C, point, 3);
            if (edge != nullptr)
                *edge = out.te;
            if (t != nullptr)
                *t = out.t;
            if (tt != nullptr)
                *tt = out.tt;
            if (dist != nullptr)
                *dist = -1.0;
            return;
        }
        c = -3;
        if (dist != nullptr)
            *dist = -1.0;
    } else {
        c = 4;
        // Replaces any flag set earlier by a probe or a tangential test.
        fl = 1;
        if (dist != nullptr)
            *dist = 0.0;
    }
}

// A shorter form for callers that need just the class and the flag; the outputs passed as null are
// skipped.
void ag_face_classify_uv_service(AG_FACE* face, double u, double v, double tol, int* cls,
                                 int* flag) {
    const double uv[2] = {u, v};
    ag_face_classify_uv(face, uv, tol, cls, nullptr, nullptr, nullptr, nullptr, nullptr, flag);
}
