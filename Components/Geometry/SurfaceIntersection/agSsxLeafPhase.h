#pragma once

#include "Components/Geometry/Kernel/agXss.h"

struct AG_SSX_LEAF;

/// The leaf-against-leaf phase of the surface/surface engine. Every pair of
/// leaves of the two bispan trees is first offered to the resolution rules
/// (agSsxPairResolve.h); a pair they cannot finish is split in two (one of
/// its bispans, where the split choice says), its points distributed to the
/// halves, the crossings of the split line with the other leaf added as new
/// points (one in each half, one vertex), and both half pairs solved in
/// turn, down to a depth limit that grows with the surfaces' degrees
/// (2 * degree + 1 for rational surfaces, 5 for custom evaluators, +1 below
/// a split through a common normal point, never beyond 16). Points a half
/// pair cannot place go to the working record's undistributed ring, and
/// the closing passes (agSsxClosingPasses.h) run at the end.
///
/// The interrupt hook is asked once per leaf of A (status -1) and on every
/// 50th pair solve of the process (status 5875). Whatever a recursion made
/// (halves, their forms, their point rings) is released on every way out,
/// an interrupt below the top level included.
/// Threads: one thread at a time; the pair solve's call counter is
/// process-wide.

/// The phase: tol is the run's point tolerance, *counter the point-id
/// counter. A status frees the point segments made so far. A leaf pair
/// left unresolved whose two patches coincide (within tol) ends the phase
/// with 5881 through the status hook: the engine traces curves, not
/// regions of coincidence.
void ag_ssx_leaf_phase(AG_SSX_WORK* work, AG_XSS_HEADER* segs, double tol, int* counter,
                       int* status);
/// The depth limit of a surface pair (before the cap of 16).
int ag_ssx_leaf_depth_limit(AG_SURFACE* A, AG_SURFACE* B);

/// Solves one pair of leaves. *result: 0 resolved, 1 a descendant stayed
/// unresolved, 2 no split could be chosen, 6 depth limit reached (the ring
/// keeps its points for 2 and 6).
void ag_ssx_pair_solve(int depth, int limit, AG_SSX_WORK* work, AG_XSS_HEADER* segs,
                       AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB, AG_SSX_POINT** ring, double tol,
                       AG_CNORM** cnorms, AG_PSEG** pseg0, AG_SSX_SPAB* pair, int* counter,
                       int* result, int* status);
/// The pair solve's process-wide call counter (it only paces the interrupt
/// poll); the reset is for tests that count polls.
int ag_ssx_pair_solve_calls();
void ag_ssx_pair_solve_calls_reset();

/// Splits leaf A (which 0) or B (1) at u = value (dir 0) or v = value (dir
/// 1) into two new contexts; the lower half is marked (half 1, split_dir).
/// A value not inside the leaf by more than 1e-10 reports 5880 through the
/// status hook and makes nothing.
void ag_ssx_leaf_split(int which, int dir, double value, AG_SSX_LEAF* leafB, int* status,
                       AG_SSX_LEAF* leafA, AG_SSX_LEAF* lower, AG_SSX_LEAF* upper);
/// The crossings of the split line (the lower half's upper boundary) with
/// the other leaf: for each, unless near a touching common normal point or
/// a point already in a half's ring, on an end of the line or a side of
/// the other leaf, or on a pole side, two points of one new vertex id, one
/// in each half's ring. Common normal points are searched from every
/// crossing and from the start grid of each half pair.
void ag_ssx_split_line_points(AG_SSX_WORK* work, AG_XSS_HEADER* segs, int which, int dir,
                              double value, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                              AG_SSX_LEAF* lower, AG_SSX_LEAF* upper, AG_SSX_POINT** lowerRing,
                              AG_SSX_POINT** upperRing, AG_CNORM** cnorms, AG_SSX_SPAB* pair,
                              int* counter, double tol, int* status);
