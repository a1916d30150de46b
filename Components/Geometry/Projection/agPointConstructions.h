#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Centres of curvature and best-fit planes of point sets. The circle
/// through three points and the apex of a circular arc are the kernel's
/// (agCircle.h). No state; reentrant.

/// 0 with centre and radius, 1 curvature negligible (below about 3.2e-8),
/// 2 zero derivative (centre the point, radius 0).
int ag_curvature_centre(const double* P, const double* D1, const double* D2, double* centre,
                        double* radius, int dim);
/// The same at parameter t of a spline; 3 for a null spline.
int ag_spline_curvature_centre(AG_SPLINE* bs, double t, double* centre, double* radius);
/// Best-fit plane of 3-D points: centroid, unit normal and the RMS distance
/// from the plane; flag 1 when the plane is not well defined (collinear or
/// evenly spread points), -1 (result 0) when the fit failed or the input is
/// unusable.
double ag_points_plane_fit(int n, const double* const* points, double* centroid, double* normal,
                           int* flag);
double ag_point_nodes_plane_fit(int n, AG_PNODE* first, double* centroid, double* normal,
                                int* flag);
double ag_cp_list_plane_fit(AG_CP_LIST* list, double* centroid, double* normal, int* flag);
