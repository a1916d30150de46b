#include "Components/Geometry/IntersectionCurves/agFfxMergeBpoints.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agPtOnCurve.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <cmath>
#include <cstring>

AG_SSX_POINT* ag_ssx_point_from_bpoint(AG_FACE* faceA, AG_FACE* faceB, const AG_FFX_POINT* bp) {
    if (faceA == nullptr || faceB == nullptr || bp == nullptr)
        return nullptr;
    auto* A = static_cast<AG_SURFACE*>(faceA->srf);
    auto* B = static_cast<AG_SURFACE*>(faceB->srf);
    if (A == nullptr || B == nullptr)
        return nullptr;
    AG_SNODE* savedA = A->node;
    AG_SNODE* savedB = B->node;
    AG_SNODE* nodeA = ag_srf_find_patch(bp->uvA[0], bp->uvA[1], A) >= 0 ? A->node : nullptr;
    AG_SNODE* nodeB = ag_srf_find_patch(bp->uvB[0], bp->uvB[1], B) >= 0 ? B->node : nullptr;
    A->node = savedA;
    B->node = savedB;
    if (nodeA == nullptr || nodeB == nullptr)
        return nullptr;
    auto* p = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
    if (p == nullptr)
        return nullptr;
    std::memset(p, 0, sizeof(AG_SSX_POINT));
    p->next = p->prev = p;
    const int s = (faceA->flipnorm != 0) == (faceB->flipnorm != 0) ? 1 : -1;
    p->V_id = bp->idA;
    p->ss_tan = bp->codeB;
    p->s_e_i = s * bp->codeA;
    ag_v_copy(bp->point, p->V, 3);
    ag_v_scale(s, bp->dir, p->dV, 3);
    ag_v_copy(bp->uvA, p->sideA.pV, 2);
    ag_v_copy(bp->uvB, p->sideB.pV, 2);
    ag_v_scale(s, bp->duvA, p->sideA.dpV, 2);
    ag_v_scale(s, bp->duvB, p->sideB.dpV, 2);
    p->sideA.patch = nodeA;
    p->sideB.patch = nodeB;
    return p;
}

int ag_bez3_plane_points(const double* n, const double* O, const double* P, double* out) {
    if (n == nullptr || O == nullptr || P == nullptr || out == nullptr)
        return 0;
    double c[4];
    for (int i = 0; i < 4; ++i) {
        double d[3];
        ag_v_sub(P + 3 * i, O, d, 3);
        c[i] = ag_v_dot(d, n, 3);
    }
    double roots[5];
    const int k = ag_bern_roots(c, 3, 0.0, 1, 1.0, 1, roots);
    int count = 0;
    for (int r = 0; r < k && count < 3; ++r) {
        const double t = roots[r];
        if (!(t >= 0.0 && t <= 1.0))
            continue;
        // de Casteljau's construction.
        double w[12];
        std::memcpy(w, P, sizeof(w));
        for (int level = 3; level > 0; --level)
            for (int i = 0; i < level; ++i)
                ag_v_combine(1 - t, w + 3 * i, t, w + 3 * (i + 1), w + 3 * i, 3);
        ag_v_copy(w, out + 3 * count, 3);
        ++count;
    }
    return count;
}

namespace {

int ffxMergeBpointsCode(AG_FACE* face, const double* uv) {
    int cls = -4, flag = 0;
    ag_face_classify_uv_service(face, uv[0], uv[1], ag_tol_point, &cls, &flag);
    if (cls >= 2)
        return 1;
    if (cls >= -1)
        return -1;
    return 0;
}

} // namespace

int ag_ffx_uv_pair_inside(int* codes, AG_FACE* faceA, AG_FACE* faceB, const double* uvA,
                          const double* uvB) {
    int local[2];
    int* c = codes != nullptr ? codes : local;
    c[0] = faceA != nullptr && uvA != nullptr ? ffxMergeBpointsCode(faceA, uvA) : 0;
    c[1] = faceB != nullptr && uvB != nullptr ? ffxMergeBpointsCode(faceB, uvB) : 0;
    return c[0] == 1 && c[1] == 1 ? 1 : 0;
}

int ag_ffx_bpoint_domain_side(AG_FACE* faceA, AG_FACE* faceB, int side, const AG_FFX_POINT* bp) {
    AG_FACE* f = side == 0 ? faceA : faceB;
    if (f == nullptr || bp == nullptr)
        return -1;
    auto* S = static_cast<AG_SURFACE*>(f->srf);
    if (S == nullptr || S->node0 == nullptr || S->noden == nullptr)
        return -1;
    const double umin = *S->node0->u, umax = *S->noden->u;
    const double vmin = *S->node0->v, vmax = *S->noden->v;
    const double* uv = side == 0 ? bp->uvA : bp->uvB;
    const double* duv = side == 0 ? bp->duvA : bp->duvB;
    if (std::fabs(duv[0]) > 0.5)
        return std::fabs(uv[1] - vmax) > std::fabs(uv[1] - vmin) ? 0 : 2;
    return std::fabs(uv[0] - umax) > std::fabs(uv[0] - umin) ? 3 : 1;
}
