/*
 * Evaluates two-parameter objects through their class record, unless the object is one of up to
 * two surfaces registered in a process-wide cache, which are evaluated through a compact form
 * instead. The cache setters first release the evaluators held so far and then acquire new ones
 * sized for the given surfaces. A caller can take the cache contents aside and restore them later,
 * which moves ownership of the evaluators with them. Separate functions test whether a parameter
 * point lies on a degenerate side of a surface, and free a surface record directly.
 */
#include "Components/Geometry/Surfaces/agSrfGeneric.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompactSurface.h"
#include "Components/Geometry/Kernel/agCompactSurfaceEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>

using namespace agalg;

namespace {

AG_COMPACT_EVAL_CACHE gCompactCache{};

ktAG::agCompactSurfaceEval* genericAcquire(AG_SURFACE* srf) {
    if (srf == nullptr)
        return nullptr;
    // A rational surface has one more value per point for the weight, so dim 3 asks for an
    // evaluator with dimh 4.
    const int dimh = srf->dim + (srf->ratu != 0 ? 1 : 0);
    return ktAG::acquireSurfaceEval(srf->mu, srf->mv, srf->dim, dimh);
}

// Quadrant to (u side, v side), 1 from above, 0 from below.
bool genericSides(int quadrant, int& us, int& vs) {
    switch (quadrant) {
    case 1:
        us = 1, vs = 1;
        return true;
    case 2:
        us = 0, vs = 1;
        return true;
    case 3:
        us = 0, vs = 0;
        return true;
    case 4:
        us = 1, vs = 0;
        return true;
    default:
        return false;
    }
}

} // namespace

int ag_srf_eval(double u, double v, void* obj, int quadrant, int k, double** out) {
    if (k < 0 || out == nullptr || obj == nullptr ||
        ag_class_is_a(ag_class_id(obj), AG_POB2_ID) == 0 || std::isnan(u) || std::isnan(v))
        return -1;
    const AG_COMPACT_EVAL_CACHE& c = gCompactCache;
    // The match is by address, so an entry must be cleared before its surface is freed, or a new
    // object at that address would be redirected. If both slots name the same surface, the first
    // one is used.
    if (obj == c.srf0 || obj == c.srf1) {
        const bool first = obj == c.srf0;
        int us = 1, vs = 1;
        if (!genericSides(quadrant, us, vs))
            return 0;
        ktAG::agCompactSurface* compact = first ? c.compact0 : c.compact1;
        ktAG::agCompactSurfaceEval* eval = first ? c.eval0 : c.eval1;
        // A registered surface without a compact form or evaluator is refused; there is no
        // fallback to its class record.
        if (compact == nullptr || eval == nullptr)
            return -1;
        compact->evaluateWith(eval, u, v, us, vs, out, k);
        return 0;
    }
    // The quadrant is passed on unchecked here, so its handling outside 1..4 is up to the class
    // evaluator.
    AG_CLASS_RECORD* rec = ag_class_record_of(ag_class_id(obj));
    if (rec == nullptr || rec->eval2 == nullptr)
        return -1;
    return rec->eval2(u, v, obj, quadrant, k, out);
}

AG_COMPACT_EVAL_CACHE* ag_compact_eval_cache_clear(AG_COMPACT_EVAL_CACHE* cache) {
    if (cache != nullptr)
        *cache = AG_COMPACT_EVAL_CACHE{};
    return cache;
}

void ag_compact_eval_cache_free() {
    // Only the evaluators are released; the compact forms are merely dropped from the record.
    // Clearing afterwards keeps a second call from releasing the same evaluators again.
    ktAG::releaseSurfaceEval(gCompactCache.eval0);
    ktAG::releaseSurfaceEval(gCompactCache.eval1);
    ag_compact_eval_cache_clear(&gCompactCache);
}

ktAG::agCompactSurfaceEval* ag_compact_eval_cache_set(AG_SURFACE* srf,
                                                      ktAG::agCompactSurface* compact) {
    // Freeing first also empties the second slot, so after this call srf alone is redirected.
    ag_compact_eval_cache_free();
    gCompactCache.srf0 = srf;
    gCompactCache.compact0 = compact;
    gCompactCache.eval0 = genericAcquire(srf);
    return gCompactCache.eval0;
}

ktAG::agCompactSurfaceEval* ag_compact_eval_cache_set2(AG_SURFACE* srf0,
                                                       ktAG::agCompactSurface* compact0,
                                                       AG_SURFACE* srf1,
                                                       ktAG::agCompactSurface* compact1) {
    ag_compact_eval_cache_free();
    gCompactCache.srf0 = srf0;
    gCompactCache.compact0 = compact0;
    gCompactCache.eval0 = genericAcquire(srf0);
    gCompactCache.srf1 = srf1;
    gCompactCache.compact1 = compact1;
    gCompactCache.eval1 = genericAcquire(srf1);
    // The result reports the second slot only; a null evaluator in the first slot shows up later
    // as -1 from ag_srf_eval.
    return gCompactCache.eval1;
}

AG_COMPACT_EVAL_CACHE* ag_compact_eval_cache_take(AG_COMPACT_EVAL_CACHE* save, int detach) {
    if (save == nullptr)
        return nullptr;
    *save = gCompactCache;
    // With detach the evaluators belong to save from here on. Without it save and the cache name
    // the same evaluators, and the copy is good only until the cache is next freed or set.
    if (detach != 0)
        ag_compact_eval_cache_clear(&gCompactCache);
    return save;
}

void ag_compact_eval_cache_restore(AG_COMPACT_EVAL_CACHE* save) {
    // The evaluators now in the cache are released before save is copied in, so save must come
    // from a detaching take. Ownership returns to the cache while save keeps its pointers, so it
    // must not be restored twice. A null save just empties the cache.
    ag_compact_eval_cache_free();
    if (save != nullptr)
        gCompactCache = *save;
}

int ag_srf_uv_at_pole(AG_SURFACE* srf, const double* uv, int* flags) {
    if (!srfUsable(srf) || uv == nullptr || flags == nullptr ||
        (srf->poleu == 0 && srf->polev == 0))
        return 0;
    const double u = uv[0], v = uv[1], tol = ag_tol_param;
    for (int i = 0; i < 4; ++i)
        flags[i] = 0;
    // A pole value of 1 marks the lower end of the direction, 2 the upper end and 3 both.
    const bool uMinPole = srf->poleu == 1 || srf->poleu == 3;
    const bool uMaxPole = srf->poleu == 2 || srf->poleu == 3;
    const bool vMinPole = srf->polev == 1 || srf->polev == 3;
    const bool vMaxPole = srf->polev == 2 || srf->polev == 3;
    flags[0] = vMinPole && std::fabs(v - *srf->node0->v) < tol ? 1 : 0;
    flags[1] = uMaxPole && std::fabs(u - *srf->noden->u) < tol ? 1 : 0;
    flags[2] = vMaxPole && std::fabs(v - *srf->noden->v) < tol ? 1 : 0;
    flags[3] = uMinPole && std::fabs(u - *srf->node0->u) < tol ? 1 : 0;
    // In a closed direction both ends are the same place, so a hit on one side sets the other even
    // if only one is marked as a pole. With polev = 1, formv = 1 and v at the lower end, flags 0
    // and 2 are both set.
    if (flags[0] != 0 && srf->formv > 0)
        flags[2] = 1;
    if (flags[1] != 0 && srf->formu > 0)
        flags[3] = 1;
    if (flags[2] != 0 && srf->formv > 0)
        flags[0] = 1;
    if (flags[3] != 0 && srf->formu > 0)
        flags[1] = 1;
    return flags[0] + flags[1] + flags[2] + flags[3] != 0 ? 1 : 0;
}

int ag_uv_at_pole(void* obj, double u, double v, int* flags) {
    const double uv[2] = {u, v};
    const int id = ag_class_id(obj);
    if (id == AG_SURFACE_ID)
        return ag_srf_uv_at_pole(static_cast<AG_SURFACE*>(obj), uv, flags);
    if (id == AG_FACE_ID) {
        auto* face = static_cast<AG_FACE*>(obj);
        // The surface of a face is tested only when it is a plain surface object; otherwise the
        // result is 0 and flags keep their old contents.
        if (ag_class_id(face->srf) == AG_SURFACE_ID)
            return ag_srf_uv_at_pole(static_cast<AG_SURFACE*>(face->srf), uv, flags);
    }
    return 0;
}

int ag_srf_uv_on_pole(void* obj, double u, double v, int* flags) {
    return ag_uv_at_pole(obj, u, v, flags);
}

AG_SURFACE* ag_srf_free_direct(AG_SURFACE** srf) {
    if (srf != nullptr && *srf != nullptr) {
        // ag_free takes the address of a void pointer, so a copy is handed over and the caller's
        // pointer is cleared separately.
        void* ob = *srf;
        ag_free(&ob);
        *srf = nullptr;
    }
    return nullptr;
}
