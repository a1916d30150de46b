#pragma once

#include "Components/Geometry/Kernel/agXss.h"

struct AG_BISPAN_NODE;

/// The corner/edge cache of the leaf-edge phase (V for a bispan corner, E
/// for a bispan edge): a corner of A against a patch of B (VAonSB) and the
/// reverse (VBonSA), a corner against an edge of the other surface (VAonEB,
/// VBonEA) and an edge of A against an edge of B (EAxEB, with EBxEA the same
/// result seen from B). Each is computed once per run: results are found
/// by canonical keys of knot pointers (a corner or an edge line has one key
/// whichever bispan names it, across the seam of a closed surface and along
/// a pole), in a four-level tree of rings sorted by pointer (A's u, A's v,
/// B's u, B's v), with the last leaf found short-cutting the next search.
///
/// Records are the kernel's AG_VE_DATA, AG_VE_NODE and AG_VE_VB; results
/// belong to the cache and are freed with it (ag_ve_free). A result of null
/// with its state set means nothing lies within the tolerance.
/// Threads: one thread at a time.

/// Key modes of a lookup: a corner, a side, the bispan's own lower-left
/// knots.
enum : int { AG_VE_KEY_CORNER = 0, AG_VE_KEY_SIDE = 1, AG_VE_KEY_BISPAN = 2 };

/// State bit positions of an AG_VE_VB's results (one 2-bit state each).
enum : int {
    AG_VE_Q_VASB = 0,
    AG_VE_Q_VBSA = 2,
    AG_VE_Q_VAEB = 4,  ///< + 2d
    AG_VE_Q_VBEA = 8,  ///< + 2d
    AG_VE_Q_EAEB = 12, ///< + 2(2l + j)
    AG_VE_Q_EBEA = 20, ///< + 2(2l + j)
};
int ag_ve_state(const AG_VE_VB* vb, int bit);

/// Knot-pointer key of corner k of the bispan at N.
void ag_ve_corner_key(int k, AG_SNODE* N, AG_SURFACE* srf, double** u, double** v);
/// Key of side k of the bispan at N (its lower or left end) and its
/// direction (0 along u, 1 along v).
void ag_ve_edge_key(AG_SNODE* N, AG_SURFACE* srf, int k, double** u, double** v, int* dir);

/// Makes the matching leaf current (created with its missing levels unless
/// lookOnly) and returns it; null when lookOnly and absent.
AG_VE_VB* ag_ve_lookup(AG_VE_DATA* ve, AG_SNODE* nA, int modeA, int indexA, AG_SURFACE* A,
                       AG_SNODE* nB, int modeB, int indexB, AG_SURFACE* B, int lookOnly);
/// One level of the tree: the record of `knot` in the ring owned by
/// `owner` (inserted in order unless lookOnly).
AG_VE_NODE* ag_ve_ua_find(AG_VE_DATA* owner, double* knot, int lookOnly);
AG_VE_NODE* ag_ve_va_find(AG_VE_NODE* owner, double* knot, int lookOnly);
AG_VE_NODE* ag_ve_ub_find(AG_VE_NODE* owner, double* knot, int lookOnly);
AG_VE_VB* ag_ve_vb_find(AG_VE_NODE* owner, double* knot, int lookOnly);

/// The six results; each null when nothing lies within tol (or on a
/// status). Indices: corners and sides of the leaves as named.
AG_POINT_ON_SURFACE* ag_ve_va_on_sb(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                    AG_BISPAN_NODE* LA, int cornerA, AG_BISPAN_NODE* LB, int,
                                    double tol);
AG_POINT_ON_SURFACE* ag_ve_vb_on_sa(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                    AG_BISPAN_NODE* LA, int, AG_BISPAN_NODE* LB, int cornerB,
                                    double tol);
AG_POINT_ON_CURVE* ag_ve_va_on_eb(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                  AG_BISPAN_NODE* LA, int cornerA, AG_BISPAN_NODE* LB, int sideB,
                                  double tol);
AG_POINT_ON_CURVE* ag_ve_vb_on_ea(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                                  AG_BISPAN_NODE* LA, int sideA, AG_BISPAN_NODE* LB, int cornerB,
                                  double tol);
AG_CCXD* ag_ve_ea_x_eb(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                       AG_BISPAN_NODE* LA, int sideA, AG_BISPAN_NODE* LB, int sideB, double tol);
AG_CCXD* ag_ve_eb_x_ea(int* status, AG_VE_DATA* ve, AG_SURFACE* A, AG_SURFACE* B,
                       AG_BISPAN_NODE* LA, int sideA, AG_BISPAN_NODE* LB, int sideB, double tol);

/// Exchanges the two curves' roles in every record of the ring.
void ag_ccxd_ring_swap(AG_CCXD* ring);
void ag_poncrv_copy(const AG_POINT_ON_CURVE* from, AG_POINT_ON_CURVE* to);
/// Copies the side parts whose flags are set, and the surface part.
void ag_ponsrf_copy(const AG_POINT_ON_SURFACE* from, AG_POINT_ON_SURFACE* to);
/// Tags a leaf edge as a line or circular arc for the span/span methods
/// (alongU 1 for sides 0 and 2; type the analytic type of its surface).
void ag_edge_tag_ctype(AG_SPLINE* edge, int alongU, int type);

/// Computations made (not answered from the cache) since start-up, by
/// kind: 0 corner/patch, 1 corner/edge, 2 edge/edge. For diagnostics.
long ag_ve_compute_count(int kind);
