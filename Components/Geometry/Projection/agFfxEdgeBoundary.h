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

/// Tangency of faces B and A at a common point from their surfaces' unit
/// normals (without the faces' flips): 0 transversal (|nA x nB|^2 above
/// 1e-12 over the smaller squared box diagonal), +-2 coinciding locally
/// (both planar, or equal normal curvatures across the tangent plane within
/// 1e-6), +-1 only tangent; the sign tells whether the faces' oriented
/// normals agree.
int ag_face_tangency(AG_FACE* faceB, const double* uvB, const double* nB, AG_FACE* faceA,
                     const double* uvA, const double* nA);

/// A new edge point (kind 1) with every coordinate and parameter at the
/// unset marker and its face-side record for the other face (uv unset,
/// region and tangency codes 11111, flag 0), linked at the end of *ring
/// (ring may be null).
AG_EDGE_POINT* ag_efx_point_new(AG_EDGE_POINT** ring, AG_FACE* other);

/// Where a trimming edge lying in face B's surface meets and runs along
/// B's boundary edges: the edge's curve crossed with every boundary edge
/// curve of B (curve/curve tolerance tol), each accepted point an edge
/// point with its face-side record for B (B's edge and parameter, (u, v)
/// on B, the tangency codes with A and the twin face, region code 4 on a
/// side that runs along B's edge, 100 otherwise), sorted by t and merged.
/// *out gets the ring (null when none); *result ends 0, or 2 on failure
/// (status 4347: 4 intersection or refinement, 5/6 edge evaluation on A/B,
/// 1/2/3 normal of B/A/twin face), *out then untouched.
void ag_ffx_edge_on_face_bdry(AG_TEDGE* tedge, AG_FACE* faceB, double tol, AG_EDGE_POINT** out,
                              int* result, int* status);
