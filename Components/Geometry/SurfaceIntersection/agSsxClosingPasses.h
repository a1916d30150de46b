#pragma once

#include "Components/Geometry/Kernel/agXss.h"

/// The two passes that finish the point segments after every leaf pair has
/// been solved: the entries and exits no pair could place (the working
/// record's undistributed ring) are paired with the nearest exit ahead and
/// linked where an iso-line or the chord allows; then segments running
/// along a side of a surface's domain are moved onto the low side of a
/// closed direction (so the two copies of a curve lying on a seam
/// coincide), sorted by the domain sides they run along and merged where
/// their ends meet.
///
/// Domain side codes are those of a bispan: 0 v = vmin, 1 u = umax, 2 v =
/// vmax, 3 u = umin; -1 none.
/// Threads: one thread at a time per working record.

/// Pass 1. A status stops it with the rings as they are.
void ag_ssx_link_undistributed(AG_SSX_WORK* work, AG_XSS_HEADER* segs, int* status);
/// 1 when entry P lies on a domain side of surface side (0 A, 1 B) and
/// points out of the domain; 1 when exit P lies on one and points in.
int ag_ssx_entry_leaves_domain(AG_SSX_POINT* P, int side, AG_SURFACE* A, AG_SURFACE* B);
int ag_ssx_exit_enters_domain(AG_SSX_POINT* P, int side, AG_SURFACE* A, AG_SURFACE* B);
/// Places P and Q in the span pair holding their curve's estimated
/// midpoint on both surfaces.
void ag_ssx_rehome_pair(AG_SSX_WORK* work, AG_SSX_POINT* P, AG_SSX_POINT* Q, int* status);

/// Pass 2. A status frees the segments already sorted into buckets.
void ag_ssx_pseg_seams(AG_SSX_WORK* work, AG_XSS_HEADER* segs, int* status);
/// The domain side of A and of B the segment runs along (-1 none).
void ag_ssx_pseg_domain_side(AG_SURFACE* A, AG_SURFACE* B, AG_PSEG* S, int* sideA, int* sideB,
                             int* status);
/// The domain sides the curve from P to Q runs along (iso-lines only);
/// sets P's pc_on_s on a surface where a side was found.
void ag_ssx_pair_on_domain_side(AG_SURFACE* A, AG_SURFACE* B, AG_SSX_POINT* P, AG_SSX_POINT* Q,
                                int* sideA, int* sideB, int* status);
/// Moves every point of S onto domain side code (0 or 3; 1 and 2 move to
/// the high sides) of surface side (0 A, 1 B) and gives placed points the
/// span pair of the bispan touching that side.
void ag_ssx_pseg_to_seam(AG_SSX_WORK* work, AG_PSEG* S, int side, int code);

/// Places a run of two, P and Q, by the bispans holding the midpoints of
/// their (u, v) on each surface (no pair when a midpoint is off a surface).
void ag_ssx_pair_by_midpoints(AG_SSX_WORK* work, AG_SSX_POINT* P, AG_SSX_POINT* Q);
