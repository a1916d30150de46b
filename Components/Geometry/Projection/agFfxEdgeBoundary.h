#pragma once

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// Pieces of the boundary-crossing classification of face/face
/// intersections: the cleaning of a curve/curve point ring where a
/// trimming edge meets another face's boundary edge, the sort and merge of
/// the edge points found along one edge (any number of them), and the
/// direction-ordering tests the classifiers rest on.
///
/// An edge point's first partner is its face-side record: code0 is the
/// region code before the point along the edge, code1 after it (4: that
/// side runs along the other face's boundary edge, whose trimming edge and
/// parameter the partner holds).
/// Threads: one thread at a time.

/// Cleans the point ring of a curve/curve result in place: the extra
/// point of two straight one-span segments, near-duplicates (merged into
/// the better one), the start/end flags (from -1 at the start of the stretch
/// along crvB, to -1 at its end), and inner points of three or more that
/// carry neither flag.
void ag_xcc_clean_ends(AG_XCC_HEADER* xcc);
/// Sorts a ring of edge points by t and merges duplicates (points within
/// 1e-6, t within 1e-9, face-side (u, v) within 1e-9). Any ring length.
void ag_efx_sort_merge(AG_EDGE_POINT** ring);

/// Order of two directions leaving a point about an axis (null: z); k1,
/// k2 curvature vectors as tie-break (null when missing): 0 same, +1 or -1
/// by the turn from d1 to d2, 4 exactly perpendicular test, 3 opposite
/// without curvatures, 2 opposite with equal curvature turns.
int ag_dir_turn_order(const double* axis, int dim, const double* k1, const double* d1,
                      const double* d2, const double* k2);
/// Whether m lies between k and n turning about the axis.
int ag_dir_between(const double* k, const double* m, const double* axis, const double* n);
/// Same (1), opposite (-1) or neither (0) within half a degree.
int ag_v_dir_compare(const double* a, const double* b, int dim);
