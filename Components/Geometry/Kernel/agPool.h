#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Recycling pools of boxes (by dimension 0..4), one-span B-splines (by
/// degree 0..32 and control-point width 0..4) and one-patch surfaces (by the
/// two degrees and width). A pool switches on at its first release and
/// registers its clearing with the clean-up list; every operation runs
/// between the lock and unlock hooks, and without a lock hook nothing is
/// pooled. Surfaces are made and freed through the service table.
/// Threads: guarded only by the lock hooks (no-ops by default).

AG_BOX* ag_box_new_pooled(int n);
void ag_box_release(AG_BOX** box, int n);
AG_BOX* ag_box_pool_take(int n);
void ag_box_pool_put(int n, AG_BOX** box);
void ag_box_pool_clear();

AG_SPLINE* ag_spline_new_bezier(int m, int rational, int ctype, int dim);
AG_SPLINE* ag_spline_bezier_alloc(int dim, int ctype, int m, int rational, int withKnots);
AG_SPLINE* ag_spline_free(AG_SPLINE** bs);
void ag_spline_pool_put(AG_SPLINE** bs);
/// A pooled one-span spline of degree m and control-point width w as
/// ag_spline_pool_put left it (no box, no attributes, its own links cleared,
/// `rat`, `ctype` and `form` 0, `dim` the width), for a maker that sets every
/// field itself; null when the pool holds none.
AG_SPLINE* ag_spline_pool_take(int m, int w);
void ag_spline_pool_clear();

AG_SURFACE* ag_srf_new_bezier(int mu, int mv, int ratu, int ratv, int dim);
void ag_srf_free(AG_SURFACE** srf);
void ag_srf_pool_put(AG_SURFACE** srf);
void ag_srf_pool_clear();

/// Objects pooled now (for tests): boxes of dimension n, one-span splines
/// of degree m and width w, surfaces of degrees mu, mv and width w.
int ag_box_pool_count(int n);
int ag_spline_pool_count(int m, int w);
int ag_srf_pool_count(int mu, int mv, int w);
