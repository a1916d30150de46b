#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<AG_CNODE*> srfConstructCps(const AG_SPLINE* bs) {
    std::vector<AG_CNODE*> out;
    AG_CNODE* nd = bs->node0;
    for (int i = 0; i < bs->n + bs->m && nd != nullptr; ++i, nd = nd->next)
        out.push_back(nd);
    return out;
}

bool srfConstructFinite(const double* P, int n = 3) {
    if (P == nullptr)
        return false;
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(P[i]))
            return false;
    return true;
}

// The four control points of a one-patch degree-1 surface: (u0, v0),
// (u1, v0), (u1, v1), (u0, v1).
void srfConstructCorners(AG_SURFACE* srf, const double* P00, const double* P10, const double* P11,
                         const double* P01) {
    AG_SNODE* a = srf->node0;
    ag_v_copy(P00, a->Pw, 3);
    ag_v_copy(P10, a->unext->Pw, 3);
    ag_v_copy(P11, a->unext->vnext->Pw, 3);
    ag_v_copy(P01, a->vnext->Pw, 3);
}

// A one-patch degree-1 surface on [0, du] x [0, dv] through the corners.
AG_SURFACE* srfConstructPatch(const double* P00, const double* P10, const double* P11,
                              const double* P01, double u0, double u1, double v0, double v1,
                              int stype) {
    AG_SURFACE* srf = ag_srf_new_bezier(1, 1, 0, 0, 3);
    if (srf == nullptr)
        return nullptr;
    srf->stype = stype;
    srfConstructCorners(srf, P00, P10, P11, P01);
    if ((u0 != 0 || u1 != 1) && ag_srf_reparam_u(srf, u0, u1) == 0) {
        ag_srf_free(&srf);
        return nullptr;
    }
    if ((v0 != 0 || v1 != 1) && ag_srf_reparam_v(srf, v0, v1) == 0) {
        ag_srf_free(&srf);
        return nullptr;
    }
    ag_box_reset(srf);
    return srf;
}

// Unit normal of the corner at B between the legs to A and C, or false.
bool srfConstructCornerNormal(const double* A, const double* B, const double* C, double* N) {
    double x[3], y[3];
    ag_v_sub(C, B, x, 3);
    ag_v_sub(A, B, y, 3);
    ag_v_cross(x, y, N);
    return ag_v_normalize(N, 3) != 0 && ag_v_len(x, 3) > AG_TOL_PT && ag_v_len(y, 3) > AG_TOL_PT;
}

} // namespace

AG_SURFACE* ag_srf_from_crv_pair(AG_SPLINE* A, AG_SPLINE* B, AG_CRV_PAIR_CB cb, void* data) {
    if (A == nullptr || B == nullptr || cb == nullptr)
        return nullptr;
    AG_SURFACE* srf = ag_srf_new_from_splines(3, A, B);
    if (srf == nullptr)
        return nullptr;
    srf->ratu = A->rat != 0 ? 1 : 0;
    srf->ratv = B->rat != 0 ? 1 : 0;
    const std::vector<AG_CNODE*> as = srfConstructCps(A), bs = srfConstructCps(B);
    AG_SNODE* row = srf->node0;
    for (size_t j = 0; j < bs.size() && row != nullptr; ++j, row = row->vnext) {
        AG_SNODE* nd = row;
        for (size_t i = 0; i < as.size() && nd != nullptr; ++i, nd = nd->unext) {
            cb(data, as[i]->Pw, bs[j]->Pw, nd->Pw);
            if (A->rat != 0 && B->rat != 0)
                nd->Pw[3] = as[i]->Pw[A->dim] * bs[j]->Pw[B->dim];
            else if (A->rat != 0)
                nd->Pw[3] = as[i]->Pw[A->dim];
            else if (B->rat != 0)
                nd->Pw[3] = bs[j]->Pw[B->dim];
        }
    }
    ag_srf_set_poles(srf);
    ag_srf_set_forms(srf);
    ag_box_reset(srf);
    return srf;
}

int ag_srf_translational_cb(void* data, const double* P, const double* Q, double* out) {
    const auto* O = static_cast<const double*>(data);
    for (int i = 0; i < 3; ++i)
        out[i] = P[i] + Q[i] - O[i];
    return 0;
}

AG_SURFACE* ag_srf_translational(AG_CURVE* A, AG_CURVE* B) {
    if (A == nullptr || B == nullptr || A->nbs != 1 || B->nbs != 1 || A->bs0 == nullptr ||
        B->bs0 == nullptr || A->bs0->dim != 3 || B->bs0->dim != 3 ||
        A->bs0->rat == AG_RAT_HOMOGENEOUS || B->bs0->rat == AG_RAT_HOMOGENEOUS)
        return nullptr;
    double O[3];
    ag_v_copy(B->bs0->node0->Pw, O, 3);
    return ag_srf_from_crv_pair(A->bs0, B->bs0, ag_srf_translational_cb, O);
}

AG_SURFACE* ag_srf_translational_or_null(AG_CURVE* A, AG_CURVE* B) {
    return A == nullptr || B == nullptr ? nullptr : ag_srf_translational(A, B);
}

AG_SURFACE* ag_srf_ruled_from_curves(int a, AG_SPLINE* first) {
    if (a < 2 || first == nullptr)
        return nullptr;
    AG_SPLINE* s = first;
    for (int i = 0; i < a; ++i, s = s->next)
        if (s == nullptr || s->m != first->m || s->n != first->n || s->rat != first->rat)
            return nullptr;
    AG_SURFACE* srf = ag_srf_loft_sections(a, first);
    if (srf == nullptr || first->rat == 0)
        return srf;
    // Weights that change from one curve to the next make v rational too.
    s = first;
    for (int i = 1; i < a && srf->ratv == 0; ++i, s = s->next) {
        AG_CNODE* p = s->node0;
        AG_CNODE* q = s->next->node0;
        for (; p != nullptr && q != nullptr && p->Pw != nullptr && q->Pw != nullptr;
             p = p->next, q = q->next)
            if (q->Pw[s->dim] != p->Pw[s->dim]) {
                srf->ratv = srf->ratu;
                break;
            }
    }
    return srf;
}

AG_SURFACE* ag_srf_plane_3pt(const double* P, const double* Q, const double* R) {
    if (!srfConstructFinite(P) || !srfConstructFinite(Q) || !srfConstructFinite(R))
        return nullptr;
    const double a = ag_v_dist(P, Q, 3), b = ag_v_dist(P, R, 3);
    if (!(a > AG_TOL_PT) || !(b > AG_TOL_PT))
        return nullptr;
    double S[3];
    for (int i = 0; i < 3; ++i)
        S[i] = Q[i] + R[i] - P[i];
    return srfConstructPatch(P, Q, S, R, 0, a, 0, b, 1);
}

AG_SURFACE* ag_srf_bilinear_4pt(const double* P, const double* Q, const double* R,
                                const double* S, double du, double dv) {
    if (!srfConstructFinite(P) || !srfConstructFinite(Q) || !srfConstructFinite(R) ||
        !srfConstructFinite(S) || !std::isfinite(du) || !std::isfinite(dv) || !(du > 0) ||
        !(dv > 0))
        return nullptr;
    // In one plane: S within the point tolerance of the plane of P, Q, R,
    // or P, Q, R collinear.
    double x[3], y[3], N[3], w[3];
    ag_v_sub(Q, P, x, 3);
    ag_v_sub(R, P, y, 3);
    ag_v_cross(x, y, N);
    bool planar = true;
    if (ag_v_normalize(N, 3) != 0 && ag_v_len(x, 3) > AG_TOL_PT && ag_v_len(y, 3) > AG_TOL_PT) {
        ag_v_sub(S, P, w, 3);
        planar = std::fabs(ag_v_dot(w, N, 3)) <= AG_TOL_PT;
    }
    int stype = 0;
    if (planar) {
        // Convex: the normals at the corners (those with two legs) agree.
        const double* c[4] = {P, Q, R, S};
        double first[3];
        bool have = false;
        for (int k = 0; k < 4; ++k) {
            double Nk[3];
            if (!srfConstructCornerNormal(c[(k + 3) % 4], c[k], c[(k + 1) % 4], Nk))
                continue;
            if (!have) {
                ag_v_copy(Nk, first, 3);
                have = true;
            } else if (ag_v_dot(first, Nk, 3) < ag_tol_angle_cos) {
                return nullptr;
            }
        }
        stype = 21;
    }
    return srfConstructPatch(P, Q, R, S, 0, du, 0, dv, stype);
}

AG_SURFACE* ag_srf_quad_4pt(const double* P, const double* Q, const double* R, const double* S) {
    if (P == nullptr || Q == nullptr || R == nullptr || S == nullptr)
        return nullptr;
    const double du = std::max(ag_v_dist(P, Q, 3), ag_v_dist(S, R, 3));
    const double dv = std::max(ag_v_dist(Q, R, 3), ag_v_dist(P, S, 3));
    AG_SURFACE* srf = ag_srf_bilinear_4pt(P, Q, R, S, du, dv);
    if (srf != nullptr)
        ag_srf_set_poles(srf);
    return srf;
}

AG_SURFACE* ag_srf_plane_rect(const double* O, const double* A, const double* B,
                              const double* rect) {
    if (!srfConstructFinite(O) || !srfConstructFinite(A) || !srfConstructFinite(B) ||
        !srfConstructFinite(rect, 4))
        return nullptr;
    if (ag_v_len(A, 3) < ag_sqrt_eps || ag_v_len(B, 3) < ag_sqrt_eps || !(rect[2] > rect[0]) ||
        !(rect[3] > rect[1]))
        return nullptr;
    double c[4][3];
    const double uv[4][2] = {{rect[0], rect[1]}, {rect[2], rect[1]}, {rect[2], rect[3]},
                             {rect[0], rect[3]}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            c[k][i] = O[i] + uv[k][0] * A[i] + uv[k][1] * B[i];
    return srfConstructPatch(c[0], c[1], c[2], c[3], rect[0], rect[2], rect[1], rect[3], 1);
}

AG_SURFACE* ag_srf_plane_cover_box(const double* P, const double* N, const double* boxMin,
                                   const double* boxMax) {
    if (!srfConstructFinite(P) || !srfConstructFinite(N) || !srfConstructFinite(boxMin) ||
        !srfConstructFinite(boxMax))
        return nullptr;
    double T[3], E1[3], E2[3];
    if (ag_v_len(N, 3) < AG_EPS || ag_v_frame3(N, T, E1, E2) == nullptr)
        return nullptr;
    double M[3], d[3];
    double s = 0;
    for (int i = 0; i < 3; ++i) {
        M[i] = 0.5 * (boxMin[i] + boxMax[i]);
        s += std::fabs(boxMax[i] - boxMin[i]);
    }
    s *= 1.5;
    ag_v_sub(M, P, d, 3);
    const double h = ag_v_dot(d, T, 3);
    double C[3], Q[3], R[3];
    for (int i = 0; i < 3; ++i) {
        const double centre = M[i] - h * T[i];
        C[i] = centre - 0.5 * s * E1[i] - 0.5 * s * E2[i];
        Q[i] = C[i] + s * E1[i];
        R[i] = C[i] + s * E2[i];
    }
    return ag_srf_plane_3pt(C, Q, R);
}

AG_SURFACE* ag_srf_bilinear_bezier(const double* P00, const double* P01, const double* P10,
                                   const double* P11) {
    if (!srfConstructFinite(P00) || !srfConstructFinite(P01) || !srfConstructFinite(P10) ||
        !srfConstructFinite(P11))
        return nullptr;
    AG_SURFACE* srf = srfConstructPatch(P00, P10, P11, P01, 0, 1, 0, 1, 0);
    if (srf != nullptr) {
        ag_srf_set_poles(srf);
        ag_srf_set_forms(srf);
    }
    return srf;
}
