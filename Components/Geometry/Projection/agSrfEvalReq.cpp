/*
 * Fills surface evaluation requests and turns 3-D directions into unit directions in the parameter
 * plane. A request holds only pointers, so the corner completion and the normal write straight
 * into the caller's arrays. The corner case reads the control net around node0 and calls no
 * evaluator. Both direction routines solve the 2x2 least-squares system made from the dot products
 * of D, Su and Sv; one reports failure through the status hook, the signed one through its return
 * value.
 */
#include "Components/Geometry/Projection/agSrfEvalReq.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>

namespace {

double reqDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool reqFinite(const double* a) {
    return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

} // namespace

AG_SRF_EVAL_REQ* ag_srf_eval_req_init(AG_SURFACE* srf, double* uv, double* point, double* su,
                                      double* sv, double* normal, AG_DERIV_NODE* grid, void* extra,
                                      AG_SRF_EVAL_REQ* req) {
    if (req == nullptr)
        return nullptr;
    *req = AG_SRF_EVAL_REQ{srf, uv, point, su, sv, normal, grid, extra};
    if (grid != nullptr) {
        // The nodes alias the request's own arrays, so a value written through the grid lands in
        // point, su or sv.
        grid->value = point;
        if (grid->unext != nullptr)
            grid->unext->value = su;
        if (grid->vnext != nullptr)
            grid->vnext->value = sv;
    }
    return req;
}

int ag_srf_eval_req_corner(AG_SRF_EVAL_REQ* req) {
    // point and uv are filled before the later checks, so a return of 0 can still leave the corner
    // and its parameters written.
    if (req == nullptr || req->srf == nullptr || req->srf->node0 == nullptr ||
        req->point == nullptr || req->uv == nullptr)
        return 0;
    AG_SURFACE* S = req->srf;
    AG_SNODE* n0 = S->node0;
    const int dim = S->dim;
    if (n0->Pw == nullptr || n0->u == nullptr || n0->v == nullptr)
        return 0;
    for (int g = 0; g < dim; ++g)
        req->point[g] = n0->Pw[g];
    req->uv[0] = *n0->u;
    req->uv[1] = *n0->v;
    AG_SNODE* nu = n0->unext;
    AG_SNODE* nv = n0->vnext;
    if (nu == nullptr || nv == nullptr || nu->Pw == nullptr || nv->Pw == nullptr)
        return 0;
    const double du = *nu->u - *n0->u, dv = *nv->v - *n0->v;
    if (std::fabs(du) < ag_tol_param || std::fabs(dv) < ag_tol_param)
        return 0;
    if (req->su == nullptr || req->sv == nullptr || req->normal == nullptr || dim != 3)
        return 0;
    // Differences over the first knot steps, which are the exact partials at the corner of a
    // polynomial surface of degree one both ways: from (0,0,0) to (4,0,0) over du = 2 gives su =
    // (2,0,0).
    for (int g = 0; g < dim; ++g) {
        req->su[g] = (nu->Pw[g] - n0->Pw[g]) / du;
        req->sv[g] = (nv->Pw[g] - n0->Pw[g]) / dv;
    }
    ag_v_cross(req->su, req->sv, req->normal);
    const double len = ag_v_len(req->normal, 3);
    if (len > ag_eps10) {
        ag_v_scale(1.0 / len, req->normal, req->normal, 3);
        return 1;
    }
    ag_v_zero(req->normal, 3);
    return 0;
}

int ag_v_unit_cross(const double* a, const double* b, double* out) {
    ag_v_cross(a, b, out);
    const double len = ag_v_len(out, 3);
    if (len > ag_sqrt_eps) {
        ag_v_scale(1.0 / len, out, out, 3);
        return 0;
    }
    // out must not overlap a or b, which are read again after it is cleared. A zero input vector
    // has dot product 0 and so gives -1.
    ag_v_zero(out, 3);
    return reqDot(a, b) > 0.0 ? 1 : -1;
}

int ag_v_unit_cross_test(const double* a, const double* b, double* out) {
    const int verdict = ag_v_cross_test(a, b, out);
    if (verdict == 0) {
        ag_v_normalize(out, 3);
        return 0;
    }
    ag_v_zero(out, 3);
    if (verdict == 4)
        return reqDot(b, a) > 0.0 ? 1 : -1;
    return 2;
}

void ag_dir_to_uv(const double* D, const double* Su, const double* Sv, double* duv, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (D == nullptr || Su == nullptr || Sv == nullptr || duv == nullptr || !reqFinite(D) ||
        !reqFinite(Su) || !reqFinite(Sv)) {
        ag_status(5241, 1, 904, 2, st);
        *st = 1;
        return;
    }
    const double tol = ag_eps10;
    // Normal equations of the least-squares fit of Su x + Sv y to D: a x + b y = p and b x + c y =
    // q. Any part of D off the tangent plane drops out.
    const double a = reqDot(Su, Su), c = reqDot(Sv, Sv), b = reqDot(Su, Sv);
    const double p = reqDot(D, Su), q = reqDot(D, Sv);
    const double det = a * c - b * b;
    *st = 0;
    if (std::fabs(det) > tol) {
        double xy[2];
        if (ag_solve2x2(xy, a, b, p, b, c, q) != 0) {
            if (ag_v_unit_tol(xy, duv, 2, tol) == 0) {
                ag_status(5241, 4, 904, 2, st);
                *st = 1;
                return;
            }
        } else {
            // Cramer numerators without the division by det, as only the direction matters; the
            // sign of det is put back below. Su = (2,0,0), Sv = (0,1,0), D = (1,1,0) gives a = 4,
            // c = 1, p = 2, q = 1, so (X, Y) = (2, 4) and duv is about (0.447, 0.894).
            const double X = c * p - q * b, Y = a * q - b * p;
            const double L2 = X * X + Y * Y;
            if (L2 < tol) {
                ag_status(5241, 1, 904, 2, st);
                *st = 1;
                return;
            }
            const double L = std::sqrt(L2);
            duv[0] = X / L;
            duv[1] = Y / L;
            if (det < 0.0) {
                duv[0] = -duv[0];
                duv[1] = -duv[1];
            }
        }
        // Directions within rounding of an axis are the axis.
        if (1.0 - std::fabs(duv[1]) < tol) {
            // For a unit vector 1 - |dv| is about du squared over 2, so a du up to roughly sqrt(2
            // tol) is dropped here.
            duv[0] = 0.0;
            duv[1] = duv[1] >= 0.0 ? 1.0 : -1.0;
        } else if (1.0 - std::fabs(duv[0]) < tol) {
            duv[1] = 0.0;
            duv[0] = duv[0] >= 0.0 ? 1.0 : -1.0;
        }
        return;
    }
    if (a < tol && c < tol) {
        ag_status(5241, 2, 904, 2, st);
        *st = 2;
    } else if (a < tol) {
        duv[0] = 0.0;
        duv[1] = q > 0.0 && c > 0.0 ? 1.0 : -1.0;
    } else if (c < tol) {
        duv[0] = p > 0.0 && a > 0.0 ? 1.0 : -1.0;
        duv[1] = 0.0;
    } else {
        ag_status(5241, 3, 904, 2, st);
        *st = 3;
    }
}

int ag_dir_to_uv_signed(int negate, const double* D, const double* Su, const double* Sv,
                        double* duv, int* status) {
    if (status != nullptr)
        *status = 0;
    // Returns 1 and 2 leave duv unwritten.
    if (D == nullptr || Su == nullptr || Sv == nullptr || duv == nullptr || !reqFinite(D) ||
        !reqFinite(Su) || !reqFinite(Sv))
        return 1;
    const double tol = ag_eps10;
    const double a = reqDot(Su, Su), c = reqDot(Sv, Sv), b = reqDot(Su, Sv);
    const double p = reqDot(D, Su), q = reqDot(D, Sv);
    const double det = a * c - b * b;
    if (std::fabs(det) > tol) {
        const double X = c * p - q * b, Y = a * q - b * p;
        const double L = std::sqrt(X * X + Y * Y);
        if (L < tol)
            return 1;
        const double s = det < 0.0 ? -1.0 : 1.0;
        duv[0] = X * s / L;
        duv[1] = Y * s / L;
        if (std::fabs(duv[0]) < tol)
            duv[0] = 0.0;
        else if (std::fabs(duv[1]) < tol)
            duv[1] = 0.0;
    } else if (a < tol && c < tol) {
        return 2;
    } else if (a < tol) {
        duv[0] = 0.0;
        duv[1] = q > 0.0 && c > 0.0 ? 1.0 : -1.0;
    } else {
        // Also reached when both partials have length but are parallel, the case ag_dir_to_uv
        // reports as 3; the answer is then plus or minus u by the sign of p.
        duv[0] = p > 0.0 && a > 0.0 ? 1.0 : -1.0;
        duv[1] = 0.0;
    }
    if (negate != 0) {
        duv[0] = -duv[0];
        duv[1] = -duv[1];
    }
    return 0;
}

int ag_srf_eval_req_plane_frame(AG_SRF_EVAL_REQ* req) {
    return ag_srf_eval_req_corner(req);
}

int ag_srf_eval_req_normal(AG_SRF_EVAL_REQ* req) {
    return ag_srf_req_normal(req);
}
