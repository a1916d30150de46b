/*
 * Computes unit normals, planarity and normal curvature for surfaces in three dimensions. The
 * point and frame functions evaluate the partials and hand them to ag_srf_normal_from_partials,
 * which takes their cross product and switches to the mixed partial where a side collapses to a
 * pole. The request functions skip that pole handling and work on buffers the caller supplies.
 * Curvature comes from a grid of derivatives up to second order. Return conventions differ: the
 * frame functions answer -1 on failure, while the request and planarity functions answer 0.
 */
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPower.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <cmath>

using namespace agalg;

namespace {

bool normalsUsable(AG_SURFACE* srf) {
    // The arrays and cross products below have three components, so other dimensions are refused
    // here.
    return srfUsable(srf) && srf->dim == 3;
}

bool normalsFinite(const double* a) {
    return a != nullptr && std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

// The cross product with its verdict, normalised: 0, 1 or -1 (zero).
int normalsUnitCross(const double* a, const double* b, double* N) {
    const int code = ag_v_cross_test(a, b, N);
    // A zero, NaN or infinite length gives a zero vector and -1. A non-zero verdict of the cross
    // test alone still yields a unit vector, marked by the answer 1.
    const double len = ag_v_len(N, 3);
    if (!(len > 0.0) || !std::isfinite(len)) {
        ag_v_zero(N, 3);
        return -1;
    }
    ag_v_scale(1.0 / len, N, N, 3);
    return code != 0 ? 1 : 0;
}

void normalsPatchEval2(AG_SURFACE* srf, double u, double v, int k, AG_DERIV_NODE* grid) {
    // Power forms go to the direct evaluator, other types to the patch evaluator; k is the highest
    // order asked for in both directions.
    if (srf->stype == AG_CTYPE_POWER || srf->stype == AG_CTYPE_POWER01)
        ag_srf_eval_direct(u, v, k, k, srf, grid);
    else
        ag_srf_patch_eval_grid(u, v, k, k, srf, grid);
}

} // namespace

int ag_srf_normal_from_partials(double u, double v, AG_SURFACE* srf, const double* Su,
                                const double* Sv, const double* Suv, double* N) {
    if (N == nullptr)
        return -1;
    // N is cleared first, so a refused call leaves a zero vector and not an old normal.
    ag_v_zero(N, 3);
    if (!normalsUsable(srf) || !normalsFinite(Su) || !normalsFinite(Sv) || !finite2(u, v))
        return -1;
    // The size against which a partial counts as vanishing: the box (made
    // when not cached yet) and the distance of the surface from the origin,
    // since rounding in the partials grows with both.
    double s = 1.0;
    if (!ag_box_valid(srf->box))
        ag_srf_box_update(srf);
    if (ag_box_valid(srf->box)) {
        const double d = ag_v_dist(srf->box->min, srf->box->max, 3);
        const double far = std::fmax(ag_v_len(srf->box->min, 3), ag_v_len(srf->box->max, 3));
        s = std::fmax(d, far);
        if (!(s > 0.0))
            s = 1.0;
    }
    // The plain cross product is computed at once and serves as the answer wherever the pole
    // treatment does not apply.
    const int r = normalsUnitCross(Su, Sv, N);
    const double umin = *srf->node0->u, umax = *srf->noden->u;
    const double vmin = *srf->node0->v, vmax = *srf->noden->v;
    // Multiplying by the length of the domain makes the test independent of the parametrisation:
    // stretching u from 0..1 to 0..100 makes Su a hundred times shorter and the product stays the
    // same.
    const bool uDeg = ag_v_len(Su, 3) * (umax - umin) <= ag_eps10 * s;
    const bool vDeg = ag_v_len(Sv, 3) * (vmax - vmin) <= ag_eps10 * s;
    if ((!uDeg && !vDeg) || (srf->poleu == 0 && srf->polev == 0))
        return r;
    const double tol = ag_tol_param;
    // Sides are numbered 0 for the least v, 1 for the greatest u, 2 for the greatest v and 3 for
    // the least u. In poleu and polev, 1 marks the low end, 2 the high end and 3 both. At a corner
    // of two poles the first match in this order decides.
    int side = -1;
    if ((srf->polev == 1 || srf->polev == 3) && std::fabs(v - vmin) <= tol)
        side = 0;
    else if ((srf->poleu == 2 || srf->poleu == 3) && std::fabs(u - umax) <= tol)
        side = 1;
    else if ((srf->polev == 2 || srf->polev == 3) && std::fabs(v - vmax) <= tol)
        side = 2;
    else if ((srf->poleu == 1 || srf->poleu == 3) && std::fabs(u - umin) <= tol)
        side = 3;
    // The flags only suggest a side; it has to pass the pole test itself before the normal is
    // replaced.
    if (side < 0 || ag_srf_side_is_pole(srf, side) == 0)
        return r;
    // The partial along a pole side is the one that vanishes.
    if ((side == 0 || side == 2) ? !uDeg : !vDeg)
        return r;
    // Without a mixed partial from the caller the patch is evaluated again to second order, with
    // the parameters of closed directions wrapped into the domain first. Entry 4 of the list is
    // the one used afterwards; the others are scratch.
    double mixed[3];
    if (Suv == nullptr) {
        double uu = u, vv = v;
        if (srf->formu > 0)
            ag_wrap_param(umin, umax, &uu);
        if (srf->formv > 0)
            ag_wrap_param(vmin, vmax, &vv);
        double P[3], a[3], b[3], c[3], d[3], e[3];
        double* list[6] = {P, a, c, b, mixed, e};
        (void)d;
        if (ag_srf_patch_eval(uu, vv, 2, 2, srf, list) != 0)
            return -1;
        Suv = mixed;
    }
    // The limit of Su x Sv when the pole is approached from inside.
    switch (side) {
    // At the least v, Su vanishes and just inside it is about (v - vmin) Suv. That factor is
    // positive, so Su x Sv has the direction of Suv x Sv.
    case 0:
        return normalsUnitCross(Suv, Sv, N);
    case 1:
        return normalsUnitCross(Suv, Su, N);
    // At the greatest v the factor (v - vmax) is negative inside the domain, which swaps the
    // operands to Sv x Suv. The two u sides follow in the same way with Sv vanishing.
    case 2:
        return normalsUnitCross(Sv, Suv, N);
    default:
        return normalsUnitCross(Su, Suv, N);
    }
}

int ag_srf_point_frame(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                       double* N) {
    if (!normalsUsable(srf) || N == nullptr)
        return -1;
    // Outputs the caller leaves out are computed into local arrays, since the normal needs both
    // partials in any case. The mixed partial is passed as null, so it costs a second evaluation
    // only at a pole.
    double p[3], a[3], b[3];
    if (ag_srf_point_deriv(u, v, srf, P != nullptr ? P : p, Su != nullptr ? Su : a,
                           Sv != nullptr ? Sv : b) < 0)
        return -1;
    return ag_srf_normal_from_partials(u, v, srf, Su != nullptr ? Su : a, Sv != nullptr ? Sv : b,
                                       nullptr, N);
}

int ag_srf_point_frame2(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                        double* Suu, double* Suv, double* Svv, double* N) {
    if (!normalsUsable(srf) || N == nullptr)
        return -1;
    double p[3], a[3], b[3], c[3], d[3], e[3];
    double* su = Su != nullptr ? Su : a;
    double* sv = Sv != nullptr ? Sv : b;
    // The mixed partial is at hand here and goes on to the normal, which saves the second
    // evaluation at a pole.
    double* suv = Suv != nullptr ? Suv : d;
    if (ag_srf_point_deriv2(u, v, srf, P != nullptr ? P : p, su, sv, Suu != nullptr ? Suu : c, suv,
                            Svv != nullptr ? Svv : e) < 0)
        return -1;
    return ag_srf_normal_from_partials(u, v, srf, su, sv, suv, N);
}

int ag_srf_point_grid_frame(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                            double* Suu, double* Suv, double* Svv, double* N) {
    return ag_srf_point_frame2(u, v, srf, P, Su, Sv, Suu, Suv, Svv, N);
}

int ag_srf_unit_normal_at(double u, double v, AG_SURFACE* srf, double* N) {
    return ag_srf_point_frame(u, v, srf, nullptr, nullptr, nullptr, N);
}

int ag_srf_point_unit_normal(double u, double v, AG_SURFACE* srf, double* P, double* N) {
    return ag_srf_point_frame(u, v, srf, P, nullptr, nullptr, N);
}

int ag_srf_mid_normal(AG_SURFACE* srf, double* P, double* N) {
    if (!srfUsable(srf))
        return -1;
    // The dimension and a null N are checked further down in ag_srf_point_frame; P may be null.
    return ag_srf_point_unit_normal(0.5 * (*srf->node0->u + *srf->noden->u),
                                    0.5 * (*srf->node0->v + *srf->noden->v), srf, P, N);
}

int ag_srf_req_normal(AG_SRF_EVAL_REQ* req) {
    if (req == nullptr || req->srf == nullptr || req->uv == nullptr || req->grid == nullptr ||
        req->su == nullptr || req->sv == nullptr || req->normal == nullptr ||
        !normalsUsable(req->srf))
        return 0;
    // Nothing here copies from the grid to su and sv, so they have to point at the storage that
    // the grid's nodes fill.
    normalsPatchEval2(req->srf, req->uv[0], req->uv[1], 1, req->grid);
    ag_v_cross(req->su, req->sv, req->normal);
    const double len = ag_v_len(req->normal, 3);
    // At or below ag_eps the answer is 0 and normal keeps the raw, unscaled cross product.
    if (len > ag_eps) {
        ag_v_scale(1.0 / len, req->normal, req->normal, 3);
        return 1;
    }
    return 0;
}

int ag_srf_req_normal2(AG_SRF_EVAL_REQ2* req) {
    if (req == nullptr || req->srf == nullptr || req->uv == nullptr || req->grid == nullptr ||
        req->su == nullptr || req->sv == nullptr || req->normal == nullptr ||
        !normalsUsable(req->srf))
        return 0;
    // The same as ag_srf_req_normal, but the grid is filled to second order and so must have room
    // for it.
    normalsPatchEval2(req->srf, req->uv[0], req->uv[1], 2, req->grid);
    ag_v_cross(req->su, req->sv, req->normal);
    const double len = ag_v_len(req->normal, 3);
    if (len > ag_eps) {
        ag_v_scale(1.0 / len, req->normal, req->normal, 3);
        return 1;
    }
    return 0;
}

// Answers 1 when the control points from node0 on lie within tol of the plane through P with
// normal N. N should have unit length, or tol is no longer a distance: with N (0, 0, 2) a point
// 0.01 above the plane measures 0.02. A surface with a custom evaluation attribute is refused,
// since its shape need not follow its control points.
int ag_srf_cvs_in_plane(AG_SURFACE* srf, double tol, const double* P, const double* N) {
    if (!srfUsable(srf) || srf->dim < 3 || P == nullptr || N == nullptr ||
        (srf->attr != nullptr && ag_attr_find(&srf->attr, AG_ATTR_SRF_CUSTOM_EVAL) != nullptr))
        return 0;
    for (AG_SNODE* c = srf->node0; c != nullptr; c = c->unext)
        for (AG_SNODE* nd = c; nd != nullptr; nd = nd->vnext) {
            if (nd->Pw == nullptr)
                return 0;
            const double d =
                (nd->Pw[0] - P[0]) * N[0] + (nd->Pw[1] - P[1]) * N[1] + (nd->Pw[2] - P[2]) * N[2];
            // Written as a negated comparison so that a NaN distance also fails.
            if (!(std::fabs(d) <= tol))
                return 0;
        }
    return 1;
}

int ag_srf_is_planar(AG_SURFACE* srf, double tol, double* P, double* N) {
    if (!normalsUsable(srf) || P == nullptr || N == nullptr)
        return 0;
    // The verdict 1 is refused as well as -1, because the plane is only as good as this one
    // normal. P and N are filled even when the surface then turns out not to be planar.
    if (ag_srf_mid_normal(srf, P, N) != 0)
        return 0;
    return ag_srf_cvs_in_plane(srf, tol, P, N);
}

void ag_srf_normal_curvature(double du, double dv, int flip, AG_DERIV_NODE* grid, double* kappa,
                             int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    *st = 0;
    if (kappa != nullptr)
        *kappa = 0.0;
    const double* Su = ag_deriv_grid_value(grid, 1, 0);
    const double* Sv = ag_deriv_grid_value(grid, 0, 1);
    const double* Suu = ag_deriv_grid_value(grid, 2, 0);
    const double* Suv = ag_deriv_grid_value(grid, 1, 1);
    const double* Svv = ag_deriv_grid_value(grid, 0, 2);
    if (kappa == nullptr || Su == nullptr || Sv == nullptr || Suu == nullptr || Suv == nullptr ||
        Svv == nullptr || !finite2(du, dv)) {
        // The status is written after the ag_status call, so the caller gets 1 whatever that call
        // stores there.
        ag_status(4245, 1, 904, 2, st);
        *st = 1;
        return;
    }
    double N[3];
    ag_v_cross(Su, Sv, N);
    const double len = ag_v_len(N, 3);
    if (!(len >= ag_eps)) {
        ag_status(4245, 1, 904, 2, st);
        *st = 1;
        return;
    }
    // A flipped normal changes the sign of L, M and Nn and with them the sign of the curvature.
    ag_v_scale((flip != 0 ? -1.0 : 1.0) / len, N, N, 3);
    const double L = ag_v_dot(N, Suu, 3), M = ag_v_dot(N, Suv, 3), Nn = ag_v_dot(N, Svv, 3);
    const double E = ag_v_dot(Su, Su, 3), F = ag_v_dot(Su, Sv, 3), G = ag_v_dot(Sv, Sv, 3);
    // d is the squared length of du Su + dv Sv, so the quotient does not depend on the length of
    // (du, dv). For the cylinder (2 cos u, 2 sin u, v) at u = 0 and direction (1, 0), E is 4 and L
    // is -2, which gives -0.5, or 0.5 when flipped.
    const double d = E * du * du + 2.0 * F * du * dv + G * dv * dv;
    if (!(std::fabs(d) >= ag_eps)) {
        ag_status(4245, 2, 904, 2, st);
        *st = 2;
        return;
    }
    *kappa = (L * du * du + 2.0 * M * du * dv + Nn * dv * dv) / d;
}

void ag_srf_normal_curvature_across(const double* uv, const double* T, int negate, int side,
                                    AG_SURFACE* srf, double* kappa, int* status) {
    if (kappa != nullptr)
        *kappa = 0.0;
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (uv == nullptr || kappa == nullptr || !normalsUsable(srf) || !normalsFinite(T)) {
        *st = 1;
        return;
    }
    AG_DERIV_NODE e[6];
    double v[6][3];
    // The six nodes store into the rows of v, where the code below takes v[1] as Su and v[2] as
    // Sv. A later evaluation into grid therefore refreshes both.
    AG_DERIV_NODE* grid = ag_deriv_grid2_init(&e[0], &e[1], &e[2], &e[3], &e[4], &e[5], v[0], v[1],
                                              v[2], v[3], v[4], v[5]);
    const int found = ag_srf_eval_derivs(uv[0], uv[1], 2, 2, srf, grid);
    if (found < 0) {
        *st = 1;
        return;
    }
    // Remembered after the first evaluation, so that a change of patch can be noticed below.
    AG_SNODE* before = srf->node;
    double N[3], D[3], duv[2];
    // D is perpendicular to T within the tangent plane. With N (0, 0, 1) and T (1, 0, 0), side 0
    // gives (0, 1, 0) and another side (0, -1, 0); negate 1 turns it round. D is then expressed as
    // a step in u and v.
    auto direction = [&]() {
        ag_v_cross(v[1], v[2], N);
        if (side != 0)
            ag_v_cross(T, N, D);
        else
            ag_v_cross(N, T, D);
        if (negate == 1)
            ag_v_negate(D, D, 3);
        int dst = 0;
        ag_dir_to_uv(D, v[1], v[2], duv, &dst);
        return dst == 0;
    };
    if (!direction()) {
        *st = 1;
        return;
    }
    if (found == 1) {
        (void)ag_srf_find_patch_dir(uv[0], uv[1], duv[0], duv[1], srf);
        // If the direction leads into another patch, the derivatives are taken again there. The
        // step has to be recomputed as well, because it was expressed in the partials of the old
        // patch.
        if (srf->node != before) {
            ag_srf_patch_eval_grid(uv[0], uv[1], 2, 2, srf, grid);
            if (!direction()) {
                *st = 1;
                return;
            }
        }
    }
    int code = 0;
    // side serves as the flip argument too, so a non-zero side reverses both D and the normal. A
    // failure in this call is reported as 2 whatever its own code was.
    ag_srf_normal_curvature(duv[0], duv[1], side, grid, kappa, &code);
    if (code != 0)
        *st = 2;
}

void ag_srf_dir_measure(const double* uv, const double* D, int side, int flipnorm, AG_SURFACE* srf,
                        double* value, int* status) {
    // The value is measured across D and not along it, because D takes the place of T; flipnorm
    // goes to negate.
    ag_srf_normal_curvature_across(uv, D, flipnorm, side, srf, value, status);
}
