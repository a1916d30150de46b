#pragma once

#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agRecords.h"

/// Completion of a face pair's intersection edges: the ends of every edge
/// pair are tied to the pair's boundary crossings (the old trimming edge
/// and parameter each end lies on), every pair is oriented for its faces by
/// the crossings' reverse flags, and pieces where the two faces share a
/// stretch of boundary become edge pairs of their own (side codes 3 / 0).
/// Crossings are the pair's AG_FFX_CROSS records: idA the vertex id,
/// codeA the side (negative where an edge starts), codeB the tangency,
/// flagA / flagB the reverse flags, edgeA / edgeB the old trimming edges
/// with paramA / paramB on their 3-D edges and i0 / i1 their valid flags.
/// Threads: one thread at a time.

/// Sine of the library's angle tolerance (half a degree).
inline constexpr double AG_FFX_ANG_SIN = 0.008726535498373935;

/// The first crossing of the ring with vertex id vid, a side of sign's
/// sign (0 never matches) and dir . tangent > 1 - angtol; null when none.
AG_FFX_CROSS* ag_ffx_find_cross(int vid, int sign, const double* tangent, AG_FFX_CROSS* ring,
                                double angtol);
/// Fills ote / t / eonf of both ends of every edge pair from the matching
/// crossings.
void ag_ffx_match_ends(AG_FFX_PAIR* pair, AG_TEDL* listA, AG_TEDL* listB);
/// Reverses one record's parameter curve (its edge's sense toggles) and
/// exchanges its end data; the 3-D edge is not touched.
void ag_tedl_reverse(AG_TEDL* tedl);
/// Orients every edge pair by its start (else end) crossing's reverse
/// flags, or without one by the faces' flips.
void ag_ffx_orient_by_cross(AG_FFX_PAIR* pair, AG_TEDL* listA, AG_TEDL* listB);
/// Among the pair's ending crossings but exclude on tedge (key 0: the A
/// edges, 1: the B edges), the nearest beyond t + 1e-10 (dir 1) or below
/// t - 1e-10 (dir -1); null when none.
AG_FFX_CROSS* ag_ffx_next_on_tedge(AG_FFX_PAIR* pair, AG_FFX_CROSS* exclude, int key, double t,
                                   AG_TEDGE* tedge, int dir);
/// Where a shared boundary piece starting at cross (side < 0) ends; its
/// dir is set along the piece. Null when none.
AG_FFX_CROSS* ag_ffx_partner(AG_FFX_CROSS* cross, AG_FFX_PAIR* pair);
/// 1 when an edge of the lists passes within tol of the piece's point
/// 63% of the way from start to partner.
int ag_ffx_piece_covered(AG_FFX_CROSS* partner, AG_FFX_CROSS* start, AG_TEDL* listA,
                         AG_TEDL* listB, double tol);
/// One edge pair along the shared piece from s to p (lhs 3, rhs 0); both
/// outputs null when it cannot be built or when the piece does not lie on
/// the other face's surface within max(tol, the old edge's tolerance) (a
/// side that crosses the other surface twice is no shared boundary).
void ag_ffx_overlap_tedl(AG_FFX_PAIR* pair, double tol, AG_TEDL** outA, AG_TEDL** outB,
                         int* status, AG_FFX_CROSS* p, AG_FFX_CROSS* s);
/// Adds every shared-boundary edge pair not yet covered; their number.
int ag_ffx_overlap_edges(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                         int* status);
