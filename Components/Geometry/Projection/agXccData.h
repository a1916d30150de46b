#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// Data points (`AG_CCXD`) of the curve/curve intersection result
/// `AG_XCC_HEADER`: making them, their order along the ring (by `s`, then
/// the knot side, then `t`), ordered insertion that merges a repeated point
/// into the stored one, and the classification of every point (parameter at
/// a knot, parallel tangents, mutual perpendicular feet).
///
/// Points come from the allocation hook through the ring allocator and go
/// back through the free hook; a header owns its ring. The classification
/// reads the current spline (`->bs`) of both curves of the header.
/// Threads: one thread at a time.

/// New point linked before next / after prev (alone when both are null);
/// with swap the two curves change roles. All flags 0.
AG_CCXD* ag_ccxd_new(AG_CCXD* next, AG_CCXD* prev, double s, double t, const double* A,
                     const double* B, double dist, int swap, int dim);
/// Unlinks and frees *p; *p ends null.
void ag_ccxd_unlink_free(AG_CCXD** p);
/// -1 p before q, 1 after, 0 the same place; may move p's s onto q's to
/// keep stored parameters monotone.
int ag_ccxd_compare(AG_CCXD* p, const AG_CCXD* q);
void ag_ccxd_locate(AG_CCXD* p, AG_CCXD** cursor, AG_XCC_HEADER* xcc, AG_CCXD** pred,
                    AG_CCXD** succ);
/// Inserts *p in order from the cursor; an equal stored point absorbs it
/// (*p then ends null).
void ag_ccxd_insert(AG_XCC_HEADER* xcc, AG_CCXD** cursor, AG_CCXD** p);
/// The same under the name the special cases use.
void ag_xcc_insert(AG_XCC_HEADER* xcc, AG_CCXD** cursor, AG_CCXD** p);
/// 1 when t lies within the parameter tolerance of a knot of bs.
int ag_spline_knot_at(double t, AG_SPLINE* bs);
/// Fills the knot, parallel and perpendicular-foot flags of every point;
/// *bad 1 when a point had to be skipped (a tangent vanishing to second
/// order). Returns *bad.
int ag_ccxd_classify(AG_XCC_HEADER* xcc, int* bad);
/// The classification under the name the special cases use.
void ag_ccxd_mark(AG_XCC_HEADER* xcc, int* flag);
/// Number of points in the header's ring.
int ag_xcc_count(const AG_XCC_HEADER* xcc);
