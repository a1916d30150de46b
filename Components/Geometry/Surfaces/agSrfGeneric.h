#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

namespace ktAG {
class agCompactSurface;
class agCompactSurfaceEval;
} // namespace ktAG

/// Generic evaluation of two-parameter objects, the compact-evaluator
/// cache that can redirect up to two chosen surfaces to their compact
/// forms, and the test of a parameter point on a pole side.
///
/// The cache is one process-wide record, empty from start-up until a
/// setter is called; it owns the evaluators it acquired and never the
/// surfaces. Threads: one thread at a time.

struct AG_COMPACT_EVAL_CACHE {
    AG_SURFACE* srf0;
    AG_SURFACE* srf1;
    ktAG::agCompactSurface* compact0;
    ktAG::agCompactSurface* compact1;
    ktAG::agCompactSurfaceEval* eval0;
    ktAG::agCompactSurfaceEval* eval1;
};

/// S, Su, Sv, Suu, Suv, Svv, ... to order k from quadrant 1..4 (1 from
/// above in u and v, 2 below in u, 3 below in both, 4 below in v). -1 for
/// k < 0, null outputs or a non two-parameter object; 0 after a cached
/// evaluation (nothing evaluated for a quadrant outside 1..4); otherwise
/// the class record's result.
int ag_srf_eval(double u, double v, void* obj, int quadrant, int k, double** out);
AG_COMPACT_EVAL_CACHE* ag_compact_eval_cache_clear(AG_COMPACT_EVAL_CACHE* cache);
void ag_compact_eval_cache_free();
ktAG::agCompactSurfaceEval* ag_compact_eval_cache_set(AG_SURFACE* srf,
                                                      ktAG::agCompactSurface* compact);
ktAG::agCompactSurfaceEval* ag_compact_eval_cache_set2(AG_SURFACE* srf0,
                                                       ktAG::agCompactSurface* compact0,
                                                       AG_SURFACE* srf1,
                                                       ktAG::agCompactSurface* compact1);
AG_COMPACT_EVAL_CACHE* ag_compact_eval_cache_take(AG_COMPACT_EVAL_CACHE* save, int detach);
void ag_compact_eval_cache_restore(AG_COMPACT_EVAL_CACHE* save);

/// flags[0..3]: (u, v) on the pole side 0 (v min), 1 (u max), 2 (v max),
/// 3 (u min) within the parameter tolerance, closed directions joining
/// their sides. 1 when any is set; 0 (flags untouched) without poles.
int ag_srf_uv_at_pole(AG_SURFACE* srf, const double* uv, int* flags);
/// The same for a surface or a face's surface; 0 for other classes.
int ag_uv_at_pole(void* obj, double u, double v, int* flags);
/// The caller's argument order of the same test.
int ag_srf_uv_on_pole(void* obj, double u, double v, int* flags);
/// Frees through ag_free, never through the recycling pool; null.
AG_SURFACE* ag_srf_free_direct(AG_SURFACE** srf);
