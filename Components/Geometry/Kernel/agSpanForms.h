#pragma once

#include "Components/Geometry/Kernel/agPTree.h"
#include "Components/Geometry/Kernel/agRecords.h"

/// One polynomial span held in several forms at once: rational
/// (non-homogeneous Bezier), homogeneous Bezier, power basis, and a tree of
/// bounding capsules; each derived on first use from a form that exists.
/// The holder owns its forms (the rational and Bezier forms may be one
/// spline) and holds `refs` references on its tree (0: the tree goes to the
/// first caller that asks). Threads: one thread at a time.

struct AG_SPAN_FORMS {
    int dim;
    AG_SPLINE* rational;
    AG_SPLINE* bezier;
    AG_SPLINE* power;
    AG_PTREE_NODE* tree;
    int refs;
};

AG_SPAN_FORMS* ag_span_forms_new(int dim);
void ag_span_forms_free(AG_SPAN_FORMS** holder);
AG_SPLINE* ag_span_forms_rational(AG_SPAN_FORMS* holder);
AG_SPLINE* ag_span_forms_bezier(AG_SPAN_FORMS* holder);
AG_SPLINE* ag_span_forms_power(AG_SPAN_FORMS* holder);
AG_PTREE_NODE* ag_span_forms_tree(AG_SPAN_FORMS* holder, int* flag);

/// A span of a spline to hold: the spline, the node where the span starts,
/// whether its box is wanted and where it goes.
struct AG_SPAN_REF {
    AG_SPLINE* bs;
    AG_CNODE* node;
    int wantBox;
    AG_BOX* box = nullptr; ///< receives the span's box when wantBox is set (may be null)
};
AG_SPAN_FORMS* ag_span_forms_of_span(AG_SPAN_REF* ref, AG_BOX* box, int* result, int* flag);

int ag_span_point_on(AG_SPAN_FORMS* holder, const double* P, double* t, AG_PTREE_NODE** tree,
                     int* failure);
int ag_span_newton(AG_SPAN_FORMS* holder, const double* P, double a, double b, double* t);

/// The point-on test of a single Bezier segment, the spline itself taken
/// as the holder's rational (rat 0 or 1) or Bezier form (rat -1): 1 when P
/// lies on it (its parameter in t), 0 when not or when the test fails.
int ag_span_point_on_spline(AG_SPLINE* bs, const double* P, double* t);
