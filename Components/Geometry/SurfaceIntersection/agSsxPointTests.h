#pragma once

#include "Components/Geometry/Kernel/agXss.h"

struct AG_SSX_LEAF;

/// Tests on the engine's intersection points and on the special points of
/// a span pair, shared by the linking rules and the split choice: how many
/// points of each kind a pair holds, whether two points are joined by a
/// chord that follows both tangents, whether the curve between two points
/// runs along an iso-parameter line, which point continues another's
/// curve, and how a point is placed into a given span pair.
/// Threads: one thread at a time (evaluation moves current patches).

/// A patch form's parameter rectangle {u lo, v lo, u hi, v hi}; false
/// without its corner nodes.
bool ag_ssx_form_rect(AG_SURFACE* s, double* r);

/// n: points of the ring; c: touching common normal points of the pair
/// inside or on both leaves' bispans; i: inactive points in both bispans.
void ag_ssx_pair_counts(AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB, AG_SSX_POINT* ring,
                        AG_SSX_SPAB* pair, int* n, int* c, int* i);
/// 1 when the inactive point lies in both forms' knot rectangles (within
/// 1e-10); on a singular side the whole side of its pair's bispan counts.
int ag_inactive_in_patches(AG_INACTIVE_PT* I, AG_SURFACE* formA, AG_SURFACE* formB);
/// 1 when (u, v) lies in the form's knot rectangle enlarged by tol.
int ag_patch_uv_inside(double u, double v, double tol, AG_SURFACE* form);
/// The nearest point of the ring that continues P's curve (opposite sign,
/// ahead of an entry or behind an exit, both tangents along the chord), or
/// null.
AG_SSX_POINT* ag_ssx_nearest_ahead(AG_SSX_POINT* P, AG_SSX_POINT* ring);
/// Normalises P.dV and Q.dV in place; 1, 2 or 3 when P.dV, Q.dV or the
/// chord is shorter than the zero-length limit, else 0 with the cosines of
/// each tangent with the chord and of the two tangents.
int ag_ssx_chord_dots(AG_SSX_POINT* P, AG_SSX_POINT* Q, double* cP, double* cQ, double* cPQ);
/// +1 / -1 when P and Q lie on one iso-line (coordinate k constant) of
/// side s's surface, the curve runs along it and the line's midpoint lies
/// on the other surface; 0 otherwise (also on a status).
int ag_ssx_iso_direction(int side, int k, AG_SSX_POINT* P, AG_SURFACE* A, AG_SURFACE* B,
                         AG_SSX_POINT* Q, int* status);
/// The two sides' iso-line codes (+-1 along u-lines, +-2 along v-lines)
/// combined: -1, +1 or 0.
int ag_ssx_iso_link_test(AG_SURFACE* A, AG_SURFACE* B, AG_SSX_POINT* P, AG_SSX_POINT* Q, int* codeA,
                         int* codeB, int* status);
/// With code non-zero: the side's pc_on_s becomes +-1 (the sign of du)
/// when |dv| < |du|, else +-2 (the sign of dv).
void ag_ssx_set_pc_on_s(AG_SSX_POINT* P, int side, int code);
/// Places P in the pair: parameters outside a form are projected onto it
/// (within tol) or, on a pole side, taken from the branch leaving the
/// pole along P's direction; directions recomputed. 1 placed, 0 not.
int ag_ssx_point_rehome(AG_SURFACE* A, AG_SURFACE* B, AG_SURFACE* formA, AG_SURFACE* formB,
                        AG_SSX_POINT* P, AG_SSX_SPAB* pair, double tol, int* status);
