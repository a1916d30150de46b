#include "Components/Geometry/IntersectionCurves/agPatchEdge.h"

#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

using namespace agalg;

namespace {

// fixedU: the side at u = u0 / u1 (a column of the net, running in v).
AG_SPLINE* patchEdgeCopy(bool fixedU, int side, AG_SURFACE* S, AG_SPLINE* out) {
    if ((side != 0 && side != 1) || !srfUsable(S))
        return nullptr;
    if (ag_srf_has_custom_eval(S) != 0) {
        const double t = fixedU ? (side == 0 ? *S->node0->u : *S->noden->u)
                                : (side == 0 ? *S->node0->v : *S->noden->v);
        return ag_srf_iso_curve(fixedU ? 0 : 1, t, S, out);
    }
    // Walking deg steps from the first row or column reaches the last one
    // only on a single patch.
    if (S->nu != 1 || S->nv != 1)
        return nullptr;
    const int m = fixedU ? S->mv : S->mu;
    const bool runRational = (fixedU ? S->ratv : S->ratu) != 0;
    const int kind = srfRatKind(S);
    AG_SPLINE* bs = out;
    if (bs != nullptr) {
        if (bs->id != AG_SPLINE_ID || bs->m != m || bs->n != 1 || bs->dim != S->dim ||
            (bs->rat != 0) != runRational || bs->node0 == nullptr || bs->node0->t == nullptr ||
            bs->noden == nullptr || bs->noden->t == nullptr)
            return nullptr;
    } else {
        bs = ag_spline_new_bezier(m, runRational ? 1 : 0, 0, S->dim);
        if (bs == nullptr)
            return nullptr;
    }
    AG_SNODE* sn =
        side == 0 ? S->node0 : (fixedU ? stepU(S->node0, S->mu) : stepV(S->node0, S->mv));
    AG_CNODE* cn = bs->node0;
    for (int k = 0; k <= m; ++k) {
        if (sn == nullptr || sn->Pw == nullptr || cn == nullptr || cn->Pw == nullptr) {
            if (bs != out)
                ag_spline_free(&bs);
            return nullptr;
        }
        if (runRational) {
            // The stored values with the weight, in the surface's own
            // storage kind.
            for (int g = 0; g <= S->dim; ++g)
                cn->Pw[g] = sn->Pw[g];
        } else {
            // A patch rational only across the side has constant weight
            // along it: the side is polynomial in its plain coordinates.
            srfEuclid(S, sn->Pw, cn->Pw);
        }
        sn = fixedU ? sn->vnext : sn->unext;
        cn = cn->next;
    }
    if (runRational)
        bs->rat = kind;
    *bs->node0->t = fixedU ? *S->node0->v : *S->node0->u;
    *bs->noden->t = fixedU ? *S->noden->v : *S->noden->u;
    bs->node = bs->node0;
    return bs;
}

} // namespace

AG_SPLINE* ag_patch_edge_at_u(int side, AG_SURFACE* srf, AG_SPLINE* out) {
    return patchEdgeCopy(true, side, srf, out);
}

AG_SPLINE* ag_patch_edge_at_v(int side, AG_SURFACE* srf, AG_SPLINE* out) {
    return patchEdgeCopy(false, side, srf, out);
}

AG_SPLINE* ag_srf_side_curve_u(int side, AG_SURFACE* srf, AG_SPLINE* out) {
    return ag_patch_edge_at_u(side, srf, out);
}

AG_SPLINE* ag_srf_side_curve_v(int side, AG_SURFACE* srf, AG_SPLINE* out) {
    return ag_patch_edge_at_v(side, srf, out);
}
