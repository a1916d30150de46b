#pragma once

#include "Components/Geometry/IntersectionCurves/agArcReq.h"

/// Rational arc fitting of curves known through an evaluator (point and
/// unit tangent at a parameter): a chain of arcs that stays within a
/// distance tolerance of the curve. In 3-D the arcs are rational cubics
/// whose inner control points lie on the end tangents; in a plane (2-D, or
/// 3-D with a known normal) they are conics. Each arc passes through the
/// curve's end points and a shoulder point between them; an arc whose
/// halves' shoulders are not reproduced within the tolerance is split in
/// two, at most 16 levels deep.
///
/// The fitters return one new B-spline (->rat 1: coordinates followed by
/// the weight), one span per accepted arc, parametrised from 0 by the
/// polygon length through the shoulder points, the arcs meeting at knots
/// of full multiplicity. `ag_spline_to_arcs` applies them span by span to a
/// B-spline or to a parameter-space B-spline's image on a surface.
/// A tolerance that is not above 0 (or not finite), a null evaluator and
/// non-finite interval ends are refused with the fitter's first status.
/// Threads: not re-entrant: every fitter writes the traversal flag
/// `ag_arc_reversed` (1 when a > b, else 0; see agArcReq.h).

/// Data of the surface evaluators: a curve in the surface's (u, v) space,
/// the surface and an offset along the surface normal.
struct AG_SRF_CURVE_REC {
    AG_SPLINE* uv;
    AG_SURFACE* srf;
    double offset;
};

/// Image of the (u, v) curve on the surface, (u, v) clamped into the
/// domain in open directions; the offset is not used.
int ag_srf_curve_eval(double t, void* data, double* P, double* T);
/// The same displaced by offset along the unit surface normal; (u, v) is
/// not clamped. Returns 0.
int ag_offset_srf_curve_eval(double t, void* data, double* P, double* T);

/// Status: 1 start tangent, 2 end tangent cannot be normalised (work goes
/// on); 3 / 4 the first / second half of a closed piece failed; 5 the
/// first arc cannot be built (or the input is refused); 6 the refinement
/// failed (or a closed piece's first half gave nothing); 7 a closed
/// piece's mid tangent cannot be normalised; 8 a closed piece is
/// degenerate (null).
AG_SPLINE* ag_curve_fit_arcs_3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol,
                                int* status);
/// normal null for a 2-D curve. Status: 1 an end tangent cannot be
/// normalised, or the input is refused (null); 2 a half of a closed piece
/// failed; 3 the first arc cannot be built; 4 the refinement failed.
AG_SPLINE* ag_curve_fit_arcs_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data,
                                    const double* normal, double tol, int* status);
/// Refines in place the arc at bs->node built from req over [a, b], tmid
/// the curve parameter of its shoulder. Status 1 split failed, 2 / 3 the
/// first / second half failed, 4 the depth limit was reached (that arc is
/// kept as it is).
void ag_arc_refine_3d(double a, double b, AG_ARC_EVAL_FN eval, void* data, double tol, double tmid,
                      AG_ARC_REQ* req, AG_SPLINE* bs, int* status);
/// Status 4 no spline, 1 split failed, 2 a half failed, 5 the depth limit
/// was reached.
void ag_arc_refine_planar(double a, double b, AG_ARC_EVAL_FN eval, void* data, const double* normal,
                          double tol, double tmid, AG_ARC_REQ* req, AG_SPLINE* bs, int* status);

/// Arcs of a B-spline of dimension 2 or 3 (a 3-D one taken to lie in a
/// plane normal to z), or with a surface of its (u, v) image in 3-D,
/// displaced by offset along the normal. Knots are first inserted into bs
/// at its turning points in x and y, so no span turns back. Status 0; 1 a
/// turning-point search failed (the fit goes on); 2 a span failed (the
/// other spans' curve is returned) or nothing was produced (null); 3 the
/// tolerance is not above 0 (null).
AG_CURVE* ag_spline_to_arcs(AG_SPLINE* bs, AG_SURFACE* srf, double tol, double offset, int* status);
