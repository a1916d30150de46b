#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Conic recognition of a B-spline's current span: a straight line (degree
/// 1), or a rational quadratic span classified as a parabola, circle,
/// ellipse or hyperbola, with the terms of the classification kept in a
/// record so that the description (centre, foci, axes, radius) and repeated
/// intersection tests need only a few dot products more. Also the chord
/// rectangle of a circular-arc span, a cheap enclosing rectangle.
///
/// Every operation works on the spline's current span (`node`), which the
/// caller sets. A record stays valid while its `spline` and `node` equal the
/// spline and its current span; the describers classify again otherwise.
/// Careless input (coincident or collinear control points, zero, negative
/// or non-finite weights or coordinates) is "not a conic" (0), never a
/// division by zero. Nothing is allocated beyond a temporary span copy.
/// Threads: one thread at a time.

/// Terms of one classified quadratic span. data: P0 (0-3), P1 (4-7), P2
/// (8-11) as dim plain coordinates (third 0 in 2-D) then the weight, f = P0
/// - P1 (12-14), g = P2 - P1 (15-17), weights (18-20), f.f, f.g, g.g
/// (21-23), |P0 - P2|^2 (24), |f + g|^2 (25), q = w0 w2 / (4 w1^2) (26),
/// 4q - 1 (27), Gamma = (f.f)(g.g) - (f.g)^2 (28), B = f.g + q |P0 - P2|^2
/// (29), C = (4q - 1) Gamma (30), the span's knots (31, 32), -Gamma (33).
struct AG_CONIC_SPAN {
    int type; ///< AG_CTYPE_NONE .. AG_CTYPE_HYPERBOLA
    int dim;
    AG_SPLINE* spline;
    AG_CNODE* node;
    double normal[3];
    double data[34];
};

/// Geometric description of a conic span; which member holds depends on
/// `type` (nothing for a line or no conic).
struct AG_CONIC_DESC {
    int type;
    int dim;
    AG_SPLINE* spline;
    AG_CNODE* node;
    double normal[3];
    union {
        struct {
            double centre[3];
            double radius;
        } circle;
        struct {
            double vertex[3];
            double focus[3];
        } parabola;
        struct {
            double centre[3];
            double focus1[3];
            double focus2[3];
            double vertex1[3]; ///< end of the major axis
            double vertex2[3]; ///< end of the minor axis
            double a;
            double b;
        } ellipse;
        struct {
            double centre[3];
            double focus[3];
            double vertex[3];
            double a; ///< real semi-axis
            double corner1[3];
            double corner2[3];
        } hyperbola;
    };
};

/// Classifies the current span into rec: the type, 0 when not a conic.
int ag_spline_span_conic(AG_SPLINE* bs, AG_CONIC_SPAN* rec);
int ag_spline_span_conic_type(AG_SPLINE* bs);
/// 1 when the record (classified first when not valid for bs; a local one
/// when null) is of the operation's type, with the outputs written.
int ag_spline_span_circle(AG_SPLINE* bs, AG_CONIC_SPAN* rec, double* centre, double* radius,
                          double* normal);
int ag_spline_span_parabola(AG_SPLINE* bs, AG_CONIC_SPAN* rec, double* focus, double* vertex,
                            double* normal, int* status);
int ag_spline_span_ellipse(AG_SPLINE* bs, AG_CONIC_SPAN* rec, double* centre, double* focus1,
                           double* focus2, double* vertex1, double* vertex2, double* a, double* b,
                           double* normal, int* status);
int ag_spline_span_hyperbola(AG_SPLINE* bs, AG_CONIC_SPAN* rec, double* centre, double* focus,
                             double* vertex, double* a, double* corner1, double* corner2,
                             double* normal, int* status);
int ag_conic_desc_circle(AG_SPLINE* bs, AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc);
int ag_conic_desc_parabola(AG_SPLINE* bs, AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc, int* status);
int ag_conic_desc_ellipse(AG_SPLINE* bs, AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc, int* status);
int ag_conic_desc_hyperbola(AG_SPLINE* bs, AG_CONIC_SPAN* rec, AG_CONIC_DESC* desc, int* status);
/// The type with its description; 0 when the type's description failed.
int ag_spline_span_conic_desc(AG_SPLINE* bs, AG_CONIC_DESC* desc, int* status);
/// Unit combination alpha f + beta g along the conic axis of the root
/// lambda of lambda^2 - 2 B lambda + C; 0 when it has no length.
int ag_conic_axis_dir(const AG_CONIC_SPAN* rec, double lambda, double* alpha, double* beta);
/// Chord rectangle of a one-span circular arc: origin + [0, chord] chord_dir
/// + [0, sagitta] bisector holds the arc. 0 for a degenerate span.
int ag_arc_rect(AG_SPLINE* bs, double* origin, double* chordDir, double* bisector, double* chord,
                double* sagitta, double* normal);
