#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"

#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/agTolFit.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRevolveTwoPi = 6.283185307179586;

void revolveStatus(int* status, int v) {
    if (status != nullptr)
        *status = v;
}

bool revolveFinite(const double* P, int n = 3) {
    if (P == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

// The profile's distinct domain ends.
void revolveDomain(const AG_SPLINE* bs, double* a, double* b) {
    *a = *bs->node0->t;
    *b = *bs->noden->t;
}

// Largest distance of the profile's control points from the axis: a bound
// on every radius of the surface.
double revolveMaxRadius(AG_SPLINE* profile, const AG_REVOLVE_AXIS& axis) {
    double r = 0;
    for (AG_CNODE* nd = profile->node0; nd != nullptr && nd->Pw != nullptr; nd = nd->next)
        r = std::max(r, ag_v_dist_to_line(nd->Pw, axis.A, axis.U, 3));
    return r;
}

// Every control point of the profile within the point tolerance of the
// axis: the turn sweeps no area (a line or a point, not a surface).
bool revolveOnAxis(AG_SPLINE* profile, const AG_REVOLVE_AXIS& axis) {
    for (AG_CNODE* nd = profile->node0; nd != nullptr && nd->Pw != nullptr; nd = nd->next) {
        double P[3] = {nd->Pw[0], nd->Pw[1], nd->Pw[2]};
        if (profile->rat < 0 && nd->Pw[3] != 0)
            for (double& x : P)
                x /= nd->Pw[3];
        if (!(ag_v_dist_to_line(P, axis.A, axis.U, 3) <= AG_TOL_PT))
            return false;
    }
    return true;
}

// The plane circle (or arc) replaced by its approximation within tol when
// tol is positive. Null and the fit's status when that failed.
AG_SPLINE* revolveApprox(AG_SPLINE* circle, double tol, int* fitStatus) {
    *fitStatus = 0;
    if (!(tol > 0))
        return circle;
    AG_SPLINE* approx = ag_spline_approx_tol(circle, tol, fitStatus);
    ag_spline_free(&circle);
    if (approx != nullptr && *fitStatus != 0)
        ag_spline_free(&approx);
    if (approx == nullptr && *fitStatus == 0)
        *fitStatus = 1;
    return approx;
}

// The common tail of the revolution builders: the surface of the profile
// and the turn, typed, its turn's knots scaled to arc lengths at the
// profile's typical radius, u and v exchanged when swap is set.
AG_SURFACE* revolveBuild(AG_SPLINE* profile, AG_SPLINE* turn, AG_REVOLVE_AXIS& axis, int swap,
                         bool exact) {
    AG_SURFACE* srf = ag_srf_from_crv_pair(profile, turn, ag_srf_revolve_eval, &axis);
    if (srf == nullptr)
        return nullptr;
    srf->stype = exact ? 6 : 0;
    double a = 0, b = 0;
    revolveDomain(profile, &a, &b);
    double P[3], Q[3];
    ag_eval_point(a, profile, P);
    ag_eval_point(b, profile, Q);
    double d = 0.5 * (ag_v_dist_to_line(P, axis.A, axis.U, 3) +
                      ag_v_dist_to_line(Q, axis.A, axis.U, 3));
    if (d < AG_TOL_T) {
        ag_eval_point(0.5 * (a + b), profile, P);
        d = ag_v_dist_to_line(P, axis.A, axis.U, 3);
    }
    if (d < AG_TOL_T)
        d = (b - a) / kRevolveTwoPi;
    if (d != 1.0 && d > 0) {
        const double v0 = *srf->node0->v, v1 = *srf->noden->v;
        ag_srf_reparam_v(srf, v0 * d, v1 * d);
    }
    if (swap != 0)
        ag_srf_swap_uv(srf);
    return srf;
}

// A profile usable by the revolution: 3-D, its control points as plain
// coordinates (a homogeneous profile is converted on a copy, *owned set).
AG_SPLINE* revolveProfile(AG_SPLINE* profile, AG_SPLINE** owned) {
    *owned = nullptr;
    if (profile == nullptr || profile->dim != 3 || profile->node0 == nullptr ||
        profile->noden == nullptr)
        return nullptr;
    if (profile->rat != AG_RAT_HOMOGENEOUS)
        return profile;
    *owned = ag_spline_dup(profile);
    if (*owned != nullptr)
        ag_spline_to_nonhomogeneous(*owned);
    return *owned;
}

// The exact full turn is the same unit circle in the plane every time (one
// for each sense). Making it and freeing it was two fifths of a revolve's
// instructions: a few dozen records allocated and freed one by one for a
// spline that only lends its points and knots to the new surface. Each
// thread keeps a copy of each sense in plain storage, made from the
// kernel's own circle the first time (so its values are the same bits),
// and hands that out instead (made again when the tolerances its form was
// judged under have changed); nothing frees it and it never reaches a
// caller.
struct RevolveCircleCopy {
    static constexpr int kNodes = 24;
    static constexpr int kWidth = 4;
    bool made = false;
    // The tolerances its form was worked out under.
    double tolPt = 0, tolT = 0;
    AG_SPLINE head{};
    AG_CNODE nodes[kNodes]{};
    double points[kNodes][kWidth]{};
    double knots[kNodes]{};
};

// The copy of bs into c: false, c left unmade, when bs does not fit it or
// carries what a plain copy cannot hold (attributes).
bool revolveCopyCircle(AG_SPLINE* bs, RevolveCircleCopy* c) {
    const int width = ag_spline_width(bs);
    AG_CNODE* first = ag_spline_first_node(bs);
    if (first == nullptr || bs->attr != nullptr || width < 1 || width > RevolveCircleCopy::kWidth)
        return false;
    AG_CNODE* from[RevolveCircleCopy::kNodes];
    int count = 0;
    for (AG_CNODE* nd = first; nd != nullptr; nd = nd->next) {
        if (count == RevolveCircleCopy::kNodes || (count > 0 && nd == first))
            return false;
        from[count++] = nd;
    }
    auto indexOf = [&](const AG_CNODE* nd) {
        for (int k = 0; k < count; ++k)
            if (from[k] == nd)
                return k;
        return -1;
    };
    const int i0 = indexOf(bs->node0), in = indexOf(bs->noden);
    if (i0 < 0 || in < 0)
        return false;
    // Knot records shared by neighbouring nodes stay shared: the surface's
    // builder reads a repeated knot from the sharing.
    const double* knotFrom[RevolveCircleCopy::kNodes];
    int knotCount = 0;
    for (int k = 0; k < count; ++k) {
        AG_CNODE& to = c->nodes[k];
        to.prev = k > 0 ? &c->nodes[k - 1] : nullptr;
        to.next = k + 1 < count ? &c->nodes[k + 1] : nullptr;
        to.Pw = nullptr;
        if (from[k]->Pw != nullptr) {
            std::copy(from[k]->Pw.get(), from[k]->Pw.get() + width, c->points[k]);
            to.Pw = c->points[k];
        }
        to.t = nullptr;
        const double* t = from[k]->t;
        if (t == nullptr)
            continue;
        int j = knotCount - 1;
        if (j < 0 || knotFrom[j] != t) {
            j = knotCount++;
            knotFrom[j] = t;
            c->knots[j] = *t;
        }
        to.t = &c->knots[j];
    }
    if (first->prev != nullptr)
        return false;
    c->head = *bs;
    c->head.next = &c->head;
    c->head.prev = &c->head;
    c->head.node0 = &c->nodes[i0];
    c->head.noden = &c->nodes[in];
    c->head.node = c->head.node0;
    c->head.box = nullptr;
    c->head.attr = nullptr;
    c->tolPt = AG_TOL_PT;
    c->tolT = AG_TOL_T;
    c->made = true;
    return true;
}

// The unit circle of the exact full turn in the sense swap asks for, and
// whether the caller owns it (to free) or it is the thread's copy.
AG_SPLINE* revolveUnitCircle(int swap, bool* owned, int* status) {
    thread_local RevolveCircleCopy copies[2];
    RevolveCircleCopy& c = copies[swap != 0 ? 1 : 0];
    *owned = false;
    if (c.made && c.tolPt == AG_TOL_PT && c.tolT == AG_TOL_T)
        return &c.head;
    c.made = false;
    const double P1[2] = {1, 0}, Pa[2] = {0, 1}, Pb[2] = {0, -1};
    AG_SPLINE* circle = swap != 0 ? ag_spline_circle_3pt(P1, Pb, Pa, 2, status)
                                  : ag_spline_circle_3pt(P1, Pa, Pb, 2, status);
    if (circle == nullptr)
        return nullptr;
    // Its form is worked out on the kernel's spline, which may make its
    // box for it; the copy keeps the answer and no box.
    (void)ag_spline_form(circle);
    if (revolveCopyCircle(circle, &c)) {
        ag_spline_free(&circle);
        return &c.head;
    }
    *owned = true;
    return circle;
}

bool revolveAxis(const double* A, const double* U, AG_REVOLVE_AXIS* axis) {
    if (!revolveFinite(A) || !revolveFinite(U))
        return false;
    ag_v_copy(A, axis->A, 3);
    ag_v_copy(U, axis->U, 3);
    return ag_v_normalize(axis->U, 3) != 0;
}

} // namespace

int ag_srf_revolve_eval(void* data, const double* p, const double* c, double* out) {
    const auto* axis = static_cast<const AG_REVOLVE_AXIS*>(data);
    double d[3], F[3], R[3], W[3];
    ag_v_sub(p, axis->A, d, 3);
    const double h = ag_v_dot(d, axis->U, 3);
    for (int i = 0; i < 3; ++i)
        F[i] = axis->A[i] + h * axis->U[i];
    ag_v_sub(p, F, R, 3);
    ag_v_cross(axis->U, R, W);
    for (int i = 0; i < 3; ++i)
        out[i] = F[i] + c[0] * W[i] + c[1] * R[i];
    return 0;
}

AG_SURFACE* ag_srf_revolve(AG_SPLINE* profile, const double* A, const double* U, int swap,
                           double tol, int* status) {
    revolveStatus(status, 0);
    AG_REVOLVE_AXIS axis{};
    AG_SPLINE* owned = nullptr;
    AG_SPLINE* prof = revolveProfile(profile, &owned);
    if (prof == nullptr || !revolveAxis(A, U, &axis) || !std::isfinite(tol)) {
        ag_spline_free(&owned);
        return nullptr;
    }
    if (revolveOnAxis(prof, axis)) {
        ag_spline_free(&owned);
        revolveStatus(status, 3);
        return nullptr;
    }
    int cst = 0;
    bool circleOwned = true;
    AG_SPLINE* circle = nullptr;
    if (tol > 0) {
        const double P1[2] = {1, 0}, Pa[2] = {0, 1}, Pb[2] = {0, -1};
        circle = swap != 0 ? ag_spline_circle_3pt(P1, Pb, Pa, 2, &cst)
                           : ag_spline_circle_3pt(P1, Pa, Pb, 2, &cst);
    } else {
        circle = revolveUnitCircle(swap, &circleOwned, &cst);
    }
    if (circle == nullptr) {
        ag_spline_free(&owned);
        revolveStatus(status, 1);
        return nullptr;
    }
    // The tolerance holds for the surface: the unit circle is met the
    // tighter, the farther the profile lies from the axis.
    const double reach = std::max(1.0, revolveMaxRadius(prof, axis));
    int fst = 0;
    circle = revolveApprox(circle, tol / reach, &fst);
    if (circle == nullptr) {
        ag_spline_free(&owned);
        revolveStatus(status, 2);
        return nullptr;
    }
    AG_SURFACE* srf = revolveBuild(prof, circle, axis, swap, !(tol > 0));
    if (circleOwned)
        ag_spline_free(&circle);
    ag_spline_free(&owned);
    return srf;
}

AG_SURFACE* ag_srf_revolve_angles(AG_SPLINE* profile, const double* A, const double* U,
                                  double start, double end, int swap, double tol, int* status) {
    revolveStatus(status, 0);
    AG_REVOLVE_AXIS axis{};
    AG_SPLINE* owned = nullptr;
    AG_SPLINE* prof = revolveProfile(profile, &owned);
    if (prof == nullptr || !revolveAxis(A, U, &axis) || !std::isfinite(tol) ||
        !std::isfinite(start) || !std::isfinite(end)) {
        ag_spline_free(&owned);
        return nullptr;
    }
    if (revolveOnAxis(prof, axis)) {
        ag_spline_free(&owned);
        revolveStatus(status, 3);
        return nullptr;
    }
    // The map sends the plane point (sin a, cos a) to the profile turned by
    // a about U, right-handed; the plane arc measured from (0, 1) runs
    // counter-clockwise through (-sin a, cos a), so it is taken over the
    // negated angles. From -end to -start, the turn runs from end back to
    // start, the sense of the full turn, so that the normal points the
    // same way as the full turn's; with swap set it is reversed below and
    // runs from start to end.
    const double O[2] = {0, 0}, D[2] = {0, 1};
    AG_SPLINE* arc = ag_spline_arc_angles_2d(O, 1.0, D, -end, -start);
    if (arc == nullptr) {
        ag_spline_free(&owned);
        revolveStatus(status, 1);
        return nullptr;
    }
    const double reach = std::max(1.0, revolveMaxRadius(prof, axis));
    int fst = 0;
    arc = revolveApprox(arc, tol / reach, &fst);
    if (arc == nullptr) {
        ag_spline_free(&owned);
        revolveStatus(status, fst);
        return nullptr;
    }
    if (swap != 0) {
        const double t0 = *arc->node0->t;
        ag_spline_reverse(arc);
        ag_spline_shift_start(t0, arc);
    }
    AG_SURFACE* srf = revolveBuild(prof, arc, axis, swap, !(tol > 0));
    ag_spline_free(&arc);
    ag_spline_free(&owned);
    if (srf == nullptr)
        revolveStatus(status, 2);
    return srf;
}

AG_SURFACE* ag_srf_cone_cyl_tol(const double* P, const double* Q, double r1, double r2, double tol,
                                int* status) {
    revolveStatus(status, 0);
    if (!revolveFinite(P) || !revolveFinite(Q) || !std::isfinite(r1) || !std::isfinite(r2) ||
        !std::isfinite(tol))
        return nullptr;
    // Coinciding axis points leave the axis without a direction, whatever
    // the radii; negative radii and two vanishing ones make no surface.
    if (ag_v_dist(P, Q, 3) <= AG_TOL_PT) {
        revolveStatus(status, 3);
        return nullptr;
    }
    if (r1 < 0 || r2 < 0 || (r1 <= AG_TOL_PT && r2 <= AG_TOL_PT)) {
        revolveStatus(status, 4);
        return nullptr;
    }
    double d[3], T[3], E1[3], E2[3];
    ag_v_sub(Q, P, d, 3);
    if (ag_v_frame3(d, T, E1, E2) == nullptr) {
        revolveStatus(status, 3);
        return nullptr;
    }
    double A[3], B[3];
    for (int i = 0; i < 3; ++i) {
        A[i] = P[i] + r1 * E1[i];
        B[i] = Q[i] + r2 * E1[i];
    }
    AG_SPLINE* line = ag_spline_line(A, B, 3);
    if (line == nullptr)
        return nullptr;
    AG_SURFACE* srf = ag_srf_revolve(line, P, T, 1, tol, status);
    ag_spline_free(&line);
    if (srf != nullptr && !(tol > 0))
        srf->stype = std::fabs(r1 - r2) < AG_TOL_PT ? 2 : 3;
    return srf;
}

AG_SURFACE* ag_srf_cone_cyl(const double* P, const double* Q, double r1, double r2, int* status) {
    return ag_srf_cone_cyl_tol(P, Q, r1, r2, 0.0, status);
}

AG_SURFACE* ag_srf_cylinder(const double* P, const double* Q, double r, int* status) {
    return ag_srf_cone_cyl_tol(P, Q, r, r, 0.0, status);
}

AG_SURFACE* ag_srf_sphere_tol(const double* C, double r, double tol, int* status) {
    revolveStatus(status, 0);
    if (!revolveFinite(C) || !std::isfinite(r) || !std::isfinite(tol))
        return nullptr;
    if (r < AG_EPS) {
        revolveStatus(status, 1);
        return nullptr;
    }
    const double P[3] = {C[0] - r, C[1], C[2]}, M[3] = {C[0], C[1] + r, C[2]},
                 Q[3] = {C[0] + r, C[1], C[2]};
    int st = 0;
    AG_SPLINE* arc = ag_spline_arc_3pt(P, M, Q, 3, &st);
    if (arc == nullptr)
        return nullptr;
    if (tol > 0) {
        int fst = 0;
        AG_SPLINE* approx = ag_spline_approx_tol(arc, tol, &fst);
        ag_spline_free(&arc);
        if (approx == nullptr || fst != 0) {
            ag_spline_free(&approx);
            revolveStatus(status, 3);
            return nullptr;
        }
        arc = approx;
    }
    const double X[3] = {1, 0, 0};
    AG_SURFACE* srf = ag_srf_revolve(arc, C, X, 1, tol, status);
    ag_spline_free(&arc);
    if (srf != nullptr && !(tol > 0))
        srf->stype = 4;
    return srf;
}

AG_SURFACE* ag_srf_sphere(const double* C, double r, int* status) {
    return ag_srf_sphere_tol(C, r, 0.0, status);
}

AG_SURFACE* ag_srf_torus_tol(const double* C, const double* Ax, double R, double r, double tol,
                             int* status) {
    revolveStatus(status, 0);
    if (!revolveFinite(C) || !revolveFinite(Ax) || !std::isfinite(R) || !std::isfinite(r) ||
        !std::isfinite(tol))
        return nullptr;
    if (R < AG_EPS || r < AG_EPS) {
        revolveStatus(status, 1);
        return nullptr;
    }
    double T[3], E1[3], E2[3];
    if (ag_v_frame3(Ax, T, E1, E2) == nullptr) {
        revolveStatus(status, 2);
        return nullptr;
    }
    double M[3], P1[3], P2[3], P3[3];
    for (int i = 0; i < 3; ++i) {
        M[i] = C[i] + R * E1[i];
        P1[i] = M[i] - r * T[i];
        P2[i] = M[i] + r * E1[i];
        P3[i] = M[i] + r * T[i];
    }
    int st = 0;
    AG_SPLINE* tube = ag_spline_circle_3pt(P1, P2, P3, 3, &st);
    if (tube == nullptr) {
        revolveStatus(status, 3);
        return nullptr;
    }
    if (tol > 0) {
        int fst = 0;
        AG_SPLINE* approx = ag_spline_approx_tol(tube, tol, &fst);
        ag_spline_free(&tube);
        if (approx == nullptr || fst != 0) {
            ag_spline_free(&approx);
            revolveStatus(status, 4);
            return nullptr;
        }
        tube = approx;
    }
    int rst = 0;
    AG_SURFACE* srf = ag_srf_revolve(tube, C, T, 1, tol, &rst);
    ag_spline_free(&tube);
    if (srf == nullptr) {
        revolveStatus(status, 5);
        return nullptr;
    }
    if (!(tol > 0))
        srf->stype = 5;
    return srf;
}

AG_SURFACE* ag_srf_torus(const double* C, const double* Ax, double R, double r, int* status) {
    return ag_srf_torus_tol(C, Ax, R, r, 0.0, status);
}

AG_SURFACE* ag_srf_revolve_seam(AG_SPLINE* profile, const double* A, const double* U, double angle,
                                int swap, int* status) {
    revolveStatus(status, 0);
    AG_REVOLVE_AXIS axis{};
    AG_SPLINE* owned = nullptr;
    AG_SPLINE* prof = revolveProfile(profile, &owned);
    if (prof == nullptr || !revolveAxis(A, U, &axis) || !std::isfinite(angle)) {
        ag_spline_free(&owned);
        return nullptr;
    }
    const double step = 2.0943951023931953;
    double p[3][2];
    for (int k = 0; k < 3; ++k) {
        p[k][0] = std::cos(angle + k * step);
        p[k][1] = std::sin(angle + k * step);
    }
    int cst = 0;
    AG_SPLINE* circle = swap != 0 ? ag_spline_circle_3pt_quartic(p[0], p[1], p[2], 2, &cst)
                                  : ag_spline_circle_3pt_quartic(p[0], p[2], p[1], 2, &cst);
    if (circle == nullptr) {
        ag_spline_free(&owned);
        revolveStatus(status, 1);
        return nullptr;
    }
    if (swap != 0) {
        const double t0 = *circle->node0->t;
        ag_spline_reverse(circle);
        ag_spline_shift_start(t0, circle);
    }
    AG_SURFACE* srf = revolveBuild(prof, circle, axis, swap, true);
    ag_spline_free(&circle);
    ag_spline_free(&owned);
    return srf;
}

AG_SURFACE* ag_srf_sphere_zone_tol(const double* C, double r, const double* Ax, const double* P,
                                   double b, double c, double d, double e, double tol, int* status) {
    revolveStatus(status, 0);
    if (!revolveFinite(C) || !revolveFinite(Ax) || !revolveFinite(P) || !std::isfinite(r) ||
        !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d) || !std::isfinite(e) ||
        !std::isfinite(tol))
        return nullptr;
    if (r < AG_EPS) {
        revolveStatus(status, 1);
        return nullptr;
    }
    double U[3], CP[3], W[3], D[3];
    ag_v_copy(Ax, U, 3);
    if (ag_v_normalize(U, 3) == 0) {
        revolveStatus(status, 2);
        return nullptr;
    }
    ag_v_sub(C, P, CP, 3);
    ag_v_cross(CP, U, W);
    for (int i = 0; i < 3; ++i)
        D[i] = C[i] + U[i];
    AG_SPLINE* arc = ag_v_normalize(W, 3) != 0 ? ag_spline_arc_angles_3d(C, W, r, D, b, c) : nullptr;
    if (arc == nullptr) {
        revolveStatus(status, 3);
        return nullptr;
    }
    if (tol > 0) {
        int fst = 0;
        AG_SPLINE* approx = ag_spline_approx_tol(arc, tol, &fst);
        ag_spline_free(&arc);
        if (approx == nullptr || fst != 0) {
            ag_spline_free(&approx);
            revolveStatus(status, 4);
            return nullptr;
        }
        arc = approx;
    }
    int rst = 0;
    AG_SURFACE* srf = ag_srf_revolve_angles(arc, C, U, e, d, 1, tol, &rst);
    ag_spline_free(&arc);
    if (srf == nullptr) {
        revolveStatus(status, 5);
        return nullptr;
    }
    if (!(tol > 0))
        srf->stype = 4;
    return srf;
}

AG_SURFACE* ag_srf_sphere_zone(const double* C, double r, const double* Ax, const double* P,
                               double b, double c, double d, double e, int* status) {
    return ag_srf_sphere_zone_tol(C, r, Ax, P, b, c, d, e, 0.0, status);
}

AG_SURFACE* ag_srf_torus_zone_tol(const double* C, const double* Ax, double R, double r,
                                  const double* P, double c, double d, double e, double f,
                                  double tol, int* status) {
    revolveStatus(status, 0);
    if (!revolveFinite(C) || !revolveFinite(Ax) || !revolveFinite(P) || !std::isfinite(R) ||
        !std::isfinite(r) || !std::isfinite(c) || !std::isfinite(d) || !std::isfinite(e) ||
        !std::isfinite(f) || !std::isfinite(tol))
        return nullptr;
    if (R < AG_EPS || r < AG_EPS) {
        revolveStatus(status, 1);
        return nullptr;
    }
    double U[3], CP[3], W[3], V[3];
    ag_v_copy(Ax, U, 3);
    if (ag_v_normalize(U, 3) == 0) {
        revolveStatus(status, 2);
        return nullptr;
    }
    ag_v_sub(C, P, CP, 3);
    ag_v_cross(U, CP, W);
    ag_v_cross(U, W, V);
    if (ag_v_normalize(V, 3) == 0 || ag_v_normalize(W, 3) == 0) {
        revolveStatus(status, 3);
        return nullptr;
    }
    double M[3], D[3];
    for (int i = 0; i < 3; ++i) {
        M[i] = C[i] + R * V[i];
        D[i] = M[i] + V[i];
    }
    AG_SPLINE* arc = ag_spline_arc_angles_3d(M, W, r, D, e, f);
    if (arc == nullptr) {
        revolveStatus(status, 4);
        return nullptr;
    }
    if (tol > 0) {
        int fst = 0;
        AG_SPLINE* approx = ag_spline_approx_tol(arc, tol, &fst);
        ag_spline_free(&arc);
        if (approx == nullptr || fst != 0) {
            ag_spline_free(&approx);
            revolveStatus(status, 5);
            return nullptr;
        }
        arc = approx;
    }
    int rst = 0;
    AG_SURFACE* srf = ag_srf_revolve_angles(arc, C, U, c, d, 1, tol, &rst);
    ag_spline_free(&arc);
    if (srf == nullptr) {
        revolveStatus(status, 6);
        return nullptr;
    }
    if (!(tol > 0))
        srf->stype = 5;
    return srf;
}

AG_SURFACE* ag_srf_torus_zone(const double* C, const double* Ax, double R, double r,
                              const double* P, double c, double d, double e, double f,
                              int* status) {
    return ag_srf_torus_zone_tol(C, Ax, R, r, P, c, d, e, f, 0.0, status);
}
