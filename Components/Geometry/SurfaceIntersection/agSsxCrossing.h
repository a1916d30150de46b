#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"

struct AG_BISPAN_NODE;
struct AG_LEAF_PAIR;

/// Boundary crossings of the surface/surface engine and the nearest
/// records to one: where an intersection curve meets a side of a patch of
/// A or of B, the candidate patch pairs that hold it, and the inactive
/// point or touching common-normal point standing for it.
///
/// A crossing is the engine's edge context: `treeA` is onA (1 when the
/// side is one of A's patch, 0 of B's), `leaf` the bispan leaf whose side
/// it is, `pair` that leaf's pair entry naming the other surface's leaf
/// (`tnode`), `side` the side (0 v minimum, 1 u maximum, 2 v maximum,
/// 3 u minimum), `rec` the boundary segment (the side curve's intersection
/// record: parameter t along the side, (u, v) on the other surface, the
/// side curve's point C and the other surface's point S, and the at-knot /
/// parallel state flags), `cls` the caller's word.
/// Threads: one thread per work record.
using AG_SSX_CROSSING = AG_EDGE_CTX;

/// Fills the crossing's six fields.
void ag_ssx_crossing_init(AG_SSX_CROSSING* crossing, int onA, AG_BISPAN_NODE* leaf,
                          AG_LEAF_PAIR* pair, int side, AG_XCSD* seg, int extra);

/// The candidate patch pairs of a crossing: its own patch (with its side)
/// and, when a patch lies across that side, that one (with the opposite
/// side), each with the other surface's patch. Per candidate i: nodesA[i],
/// nodesB[i], the (u, v) on the side at the segment's parameter
/// (uvside + 2i), the segment's (u, v) on the other surface (uvother + 2i)
/// and sides[i]. PA and PB receive the segment's side point and other
/// point when onA is set, the other way round otherwise. 1 or 2; 0 for an
/// incomplete crossing (nothing written).
int ag_ssx_crossing_patches(AG_SSX_WORK* work, const AG_SSX_CROSSING* crossing, AG_SNODE** nodesA,
                            AG_SNODE** nodesB, double* uvside, double* uvother, double* PA,
                            double* PB, int* sides);

/// 1 when the crossing's side lies on its surface's domain boundary.
int ag_ssx_crossing_on_boundary(AG_SSX_WORK* work, const AG_SSX_CROSSING* crossing);

/// Among the inactive points whose type (their level) is non-zero and at
/// most level, the one whose midpoint of Va and Vb is nearest to the
/// midpoint of the crossing segment's two points; ties keep the earlier.
/// Null (*d infinite) when none qualifies.
AG_INACTIVE_PT* ag_ssx_nearest_by_level(AG_INACTIVE_PT* ring, int level,
                                        const AG_SSX_CROSSING* crossing, double* d);

/// Among the common-normal points whose offset (`dist`) is below the
/// point tolerance in magnitude, the nearest by the same midpoint
/// distance to segment seg; ties keep the earlier. Null (*d infinite)
/// when none qualifies.
AG_CNORM* ag_ssx_nearest_open(AG_CNORM* ring, const AG_XCSD* seg, double* d);
