#pragma once

#include "Components/Geometry/Kernel/agXss.h"

/// Reference points from boundary contacts: a contact of the two surfaces
/// on the open boundary of one of them, at a corner of a bispan, that no
/// intersection curve passes through is reported to the caller as an
/// isolated point (ptype 0) once the curve segments are built.
/// Threads: one thread at a time per working record.

/// Walks the inactive points of the span pairs whose bispans touch an open
/// surface boundary and turns the qualifying ones into reference points of
/// segs. Nothing when both surfaces are closed both ways.
void ag_ssx_refpts_collect(AG_XSS_HEADER* segs, AG_SSX_WORK* work);
/// 1 when a side of bispan P lies on an open, non-singular side of S.
int ag_bispan_on_open_boundary(AG_SURFACE* S, AG_SNODE* P);
/// 1 when an inactive point at corner (or on side) of bispan P lies on an
/// open side of S; boundary is P's ag_bispan_on_open_boundary answer, sing
/// the point's singular flag (side then names the singular side).
int ag_inactive_on_open_boundary(AG_SNODE* P, int corner, int side, AG_SURFACE* S, int boundary,
                                 int sing);
/// Adds (2) or replaces (1) a reference point for I; 0 when I is no
/// contact, lies on a point segment, or a nearer reference point exists.
int ag_refpt_from_inactive(AG_INACTIVE_PT* I, AG_XSS_HEADER* segs);
/// 1 when a point of some point segment lies within tol of P.
int ag_psegs_near_point(AG_PSEG* ring, const double* P, double tol);
/// The first reference point whose Va/Vb midpoint lies within tol of P.
AG_XPT* ag_refpt_near_point(AG_XPT* ring, const double* P, double tol);
