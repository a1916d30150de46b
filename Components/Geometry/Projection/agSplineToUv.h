#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_CCXD;

/// Parameter-space image of a 3-D B-spline lying on a B-spline surface: the
/// curve is cut where it crosses the sides of the surface's patches, each
/// piece is fitted in the parameter plane against the Bezier copy of its
/// patch, and the pieces are joined. On a closed surface a walk reaching a
/// domain side carries on across the seam (the image then jumps by one
/// period); a spline of degree at most 2 on a plane is mapped exactly,
/// control point by control point.
/// Memory: the grid belongs to its creator and is released through
/// `ag_srf_cell_grid_free`; results are the caller's.
/// Threads: one thread per surface (patch location moves its current node).

/// One patch of the surface's grid of patches.
struct AG_SRF_CELL {
    AG_SRF_CELL* unext;
    AG_SRF_CELL* vnext;
    AG_SRF_CELL* uprev;
    AG_SRF_CELL* vprev;
    AG_SNODE* node;        ///< the surface node at the patch's lower-left corner
    AG_SURFACE* patch;     ///< one-patch Bezier copy, made on first need
    int side_state[4];     ///< 0 not computed, 1 owned here, 2 the neighbour's
    AG_CCXD* side_ring[4]; ///< curve/side intersections (sides v0, u1, v1, u0)
    AG_SURFACE* srf;       ///< the surface the grid was made for
};

/// The 2-D image, or null (error codes in *status, which the caller clears).
/// a: on-surface tolerance of the walk; b: fitting tolerance.
AG_SPLINE* ag_spline_to_uv(AG_SPLINE* bs, AG_SURFACE* srf, double a, double b, int* status);
/// The walk on a grid the caller keeps; *result 1 pieces made, 0 empty
/// domain (or the exact planar map), -1 failure.
AG_SPLINE* ag_spline_to_uv_walk(AG_SPLINE* bs, AG_SURFACE* srf, AG_SRF_CELL* grid, double a,
                                double b, int* result, int* status);
/// One fit over the spline's whole domain on the surface, face or one-face
/// shell in the record's first field; *result 1 made, -1 not.
AG_SPLINE* ag_spline_to_uv_fit(AG_SPLINE* bs, void** record, double tol, int* result);

/// The first cell (first u-span, first v-span), or null for an empty domain.
AG_SRF_CELL* ag_srf_cell_grid_new(AG_SURFACE* srf);
/// mode 0 everything (clears *grid), 1 the owned rings only, 2 the patches.
void ag_srf_cell_grid_free(int mode, AG_SRF_CELL** grid);
/// The cell whose patch corner has the node's knots, reached from cell.
AG_SRF_CELL* ag_cell_find(AG_SRF_CELL* cell, AG_SNODE* node);
void ag_cell_side_intersect(AG_SPLINE* bs, double tol, int* status, AG_SURFACE* srf,
                            AG_SRF_CELL* cell);
/// mode 0: a crossing exactly at t; 1: the first crossing after t. 1 found.
int ag_cell_next_crossing(double t, int mode, double* sideParam, int* side, AG_SRF_CELL* cell,
                          double* curveParam);
AG_SRF_CELL* ag_cell_choose(AG_SPLINE* bs, double t, AG_SRF_CELL* A, AG_SRF_CELL* B, double tol,
                            int* tie, int* status, AG_SURFACE* srf);
AG_SRF_CELL* ag_cell_exit(AG_SURFACE* srf, AG_SPLINE* bs, double tol, double t, double u, double v,
                          int* ambiguous, int* status, AG_SRF_CELL* cell);
AG_SRF_CELL* ag_cell_next(AG_SPLINE* bs, double tol, double t, double* u, double* v,
                          AG_SRF_CELL* cell, int* status, AG_SURFACE* srf);

/// The corner frame of a plane surface: P00 at (u0, v0) and the partials
/// Su, Sv of the parallelogram; 0, or -1 when degenerate.
struct AG_PLANE_FRAME {
    AG_SURFACE* srf;
    double P00[3];
    double Su[3];
    double Sv[3];
    double u0, v0;
};
int ag_plane_frame_set(AG_PLANE_FRAME* frame, AG_SURFACE* srf);
/// The exact planar map of a spline (null and status 6095 when singular).
AG_SPLINE* ag_plane_spline_to_uv(AG_SPLINE* bs, AG_PLANE_FRAME* frame, int* status);
/// (u, v) of frame's point P written to uv; 0, or -1 when singular.
int ag_plane_point_to_uv(AG_PLANE_FRAME* frame, const double* P, double* uv, int* status);
