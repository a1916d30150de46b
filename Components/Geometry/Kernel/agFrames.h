#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Frenet frames, curvature, plane normals and small geometric tests of
/// curves. Vectors are arrays of the stated dimension; status codes as per
/// function. Threads: one thread at a time.

int ag_curve_frenet(double t, AG_CURVE* curve, double* T, double* kappa, double* N, double* B,
                    double* tau);
int ag_spline_frenet(double t, AG_SPLINE* bs, double* T, double* kappa, double* N, double* B,
                     double* tau);
int ag_frenet_from_derivs(const double* d1, const double* d2, const double* d3, double tol,
                          double* T, double* N, double* B, double* kappa, double* tau);
int ag_eval_curvature_mag(double t, AG_SPLINE* bs, int fromBelow, double* kappa, double* K);
double ag_signed_curvature(const double* d1, const double* d2, const double* normal, int flip);
int ag_plane_normal(const double* P, const double* Q, const double* R, int dim, double* N);
int ag_plane_normal3(const double* P, const double* Q, const double* R, double* N);
int ag_v_parallel_ang(const double* a, const double* b, int dim);
int ag_rects_near(const double* P, const double* U, const double* V, double a, double b,
                  const double* N1, const double* Q, const double* X, const double* Y, double c,
                  double d, const double* N2, double tol);
int ag_equal_digits(double x, double y, int k);
double ag_spline_chord_length(AG_SPLINE* bs);
int ag_splines_meet(AG_SPLINE* A, AG_SPLINE* B);

/// A record holding the head and tail of a doubly linked sequence whose
/// elements start with next and prev.
struct AG_LIST_ENDS {
    void* head;
    void* tail;
};
void ag_list_reverse(AG_LIST_ENDS* list);
