#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Candidate point pairs where the distance between two analytic surfaces
/// is stationary: the segment joining the two points is normal to both
/// surfaces. They seed the surface/surface tracing with touching points
/// that subdivision may miss. Each routine treats its surfaces as
/// unbounded, appends point i of the first-named surface to listA and its
/// partner to listB, and may over-generate: callers keep only pairs whose
/// points lie on their surfaces (within 1e-7). Surfaces without the named
/// analytic description, or with careless data, add nothing; *status
/// stays 0 then (it is raised only when list storage cannot be had).
/// Threads: one thread at a time (descriptions are cached on the surface).

int ag_crit_sphere_plane(AG_SURFACE* sphere, AG_SURFACE* plane, AG_CP_LIST* listA,
                         AG_CP_LIST* listB, int* status);
int ag_crit_sphere_sphere(AG_SURFACE* A, AG_SURFACE* B, AG_CP_LIST* listA, AG_CP_LIST* listB,
                          int* status);
int ag_crit_sphere_cylinder(AG_SURFACE* sphere, AG_SURFACE* cyl, AG_CP_LIST* listA,
                            AG_CP_LIST* listB, int* status);
int ag_crit_cylinder_cylinder(AG_SURFACE* A, AG_SURFACE* B, AG_CP_LIST* listA, AG_CP_LIST* listB,
                              int* status);
int ag_crit_torus_plane(AG_SURFACE* torus, AG_SURFACE* plane, AG_CP_LIST* listA, AG_CP_LIST* listB,
                        int* status);
int ag_crit_torus_sphere(AG_SURFACE* torus, AG_SURFACE* sphere, AG_CP_LIST* listA,
                         AG_CP_LIST* listB, int* status);

/// Closest points P on the line p + s u and Q on q + t v: 1, or 0 when the
/// lines are parallel (1 - (u.v)^2 < 1e-10) or the joining vector is not
/// normal to both within 1e-7.
int ag_crit_line_pair(const double* p, const double* u, const double* q, const double* v, double* P,
                      double* Q);
