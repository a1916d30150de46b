#pragma once

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agRecords.h"

/// Trimming-edge crossings of a face pair: which 3-D curve a trimming edge
/// is scanned with, and the pruning of the face pairs' boundary points
/// after the scan (points the edge scans flagged that are no true
/// crossings of a face boundary go; a pair left without points goes too).
///
/// Boundary points are the face pair's AG_FFX_POINT records: `codeA` the
/// sense (+-3 a crossing of a face boundary), `i0` and `i1` the edge flags
/// of the two faces.
/// Threads: one thread at a time.

/// The 3-D curve to scan trimming edge te with: its own ->edge; without
/// one and with flag set, its twin's ->edge when both edges have owner
/// boundaries and those boundaries belong to different faces (a seam's
/// twin lies on the same face and lends nothing); otherwise null.
void* ag_tedge_scan_edge(AG_TEDGE* te, int flag);

/// Removes from every face pair of *pairs (visited once each, from the
/// head) the boundary points with an edge flag set and a sense other than
/// 3 or -3; a pair whose last point goes is unlinked and freed (*pairs
/// follows a removed head, and becomes null when no pair is left).
void ag_ffx_bpoints_prune(AG_FFX_PAIR** pairs);
