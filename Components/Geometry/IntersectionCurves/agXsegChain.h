#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agXss.h"

struct AG_SRF_EVAL_REQ;

/// A traced branch of an intersection (a ring of intersection points) as
/// three curves: the 3-D curve and its images in the parameter planes of
/// the two surfaces. The ring is walked from a first point to a last
/// point; each link (a point whose role `s_e_i` is negative and its
/// successor, whose role is zero or more) is fitted by the engine's
/// segment fitter, and the pieces are joined end to end, keeping the
/// largest error bound of each curve. A positive role at a link's end lets
/// the branch go on at the point after it; zero ends it (only at the last
/// point).
/// Threads: one thread at a time.

/// The segment fitter between two intersection points: start and end 3-D
/// point and unit direction, (u, v) and (du, dv) on A and on B, the two
/// surfaces, their parameter boxes (u lo, v lo, u hi, v hi) and the
/// tolerance; the three pieces (3-D, on A, on B) and their error bounds.
/// 0, 1 or 2 (a straight fallback) with the pieces; -1 (or a missing
/// piece) on failure.
using AG_XSEG_FIT_FN = int (*)(const double* X0, const double* T0, const double* X1,
                               const double* T1, const double* uvA0, const double* duvA0,
                               const double* uvA1, const double* duvA1, const double* uvB0,
                               const double* duvB0, const double* uvB1, const double* duvB1,
                               AG_SURFACE* A, AG_SURFACE* B, const double* boxA, const double* boxB,
                               double tol, AG_CURVE** c3, AG_CURVE** cA, AG_CURVE** cB, double* e3,
                               double* eA, double* eB);

/// The walk from first to last with the given fitter: surfaces A and B
/// (null: the requests' surfaces), each surface's domain narrowed to its
/// request's box (->extra, u lo, v lo, u hi, v hi) in each direction where
/// the box lies strictly inside it. 1 with the three curves (owned by the
/// caller) and bounds; 1 with nothing for a null first point; 0 when a
/// role breaks the alternation, a fit fails, or the walk would pass the
/// first point again without reaching last (then no curve is left).
int ag_xseg_chain_join(AG_XSEG_FIT_FN fit, AG_SRF_EVAL_REQ* reqA, AG_SRF_EVAL_REQ* reqB,
                       AG_SURFACE* A, AG_SURFACE* B, double tol, AG_SSX_POINT* first,
                       AG_SSX_POINT* last, AG_CURVE** c3, AG_CURVE** cA, AG_CURVE** cB, double* e3,
                       double* eA, double* eB);

/// The walk with the engine's segment fitter (`ag_ssx_segment_fit`).
int ag_xseg_chain_to_curves(AG_SRF_EVAL_REQ* reqA, AG_SRF_EVAL_REQ* reqB, AG_SURFACE* A,
                            AG_SURFACE* B, double tol, AG_SSX_POINT* first, AG_SSX_POINT* last,
                            AG_CURVE** c3, AG_CURVE** cA, AG_CURVE** cB, double* e3, double* eA,
                            double* eB);

/// The walk with the fitter kept to tol itself (`ag_ssx_segment_fit_within`).
int ag_xseg_chain_to_curves_within(AG_SRF_EVAL_REQ* reqA, AG_SRF_EVAL_REQ* reqB, AG_SURFACE* A,
                                   AG_SURFACE* B, double tol, AG_SSX_POINT* first,
                                   AG_SSX_POINT* last, AG_CURVE** c3, AG_CURVE** cA,
                                   AG_CURVE** cB, double* e3, double* eA, double* eB);
