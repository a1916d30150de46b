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

int ag_crit_sphere_cone(AG_SURFACE* sphere, AG_SURFACE* cone, AG_CP_LIST* listA, AG_CP_LIST* listB,
                        int* status);
int ag_crit_cylinder_cone(AG_SURFACE* cyl, AG_SURFACE* cone, AG_CP_LIST* listA, AG_CP_LIST* listB,
                          int* status);
int ag_crit_cone_cone(AG_SURFACE* A, AG_SURFACE* B, AG_CP_LIST* listA, AG_CP_LIST* listB,
                      int* status);
int ag_crit_torus_cylinder(AG_SURFACE* torus, AG_SURFACE* cyl, AG_CP_LIST* listA, AG_CP_LIST* listB,
                           int* status);
int ag_crit_torus_torus(AG_SURFACE* A, AG_SURFACE* B, AG_CP_LIST* listA, AG_CP_LIST* listB,
                        int* status);
int ag_crit_torus_cone(AG_SURFACE* torus, AG_SURFACE* cone, AG_CP_LIST* listA, AG_CP_LIST* listB,
                       int* status);

/// Points X of the circle c + R (cos t e1 + sin t e2) ((e1, e2) unit and
/// perpendicular) whose perpendicular foot Y on the line q + s A (A unit)
/// makes X - Y normal to the circle (within 1e-7): X[3 i], Y[3 i] for each
/// of the count found. X and Y hold room for 8 points.
int ag_crit_circle_line(const double* c, const double* e1, const double* e2, double R,
                        const double* q, const double* A, double* X, double* Y);
/// Point pairs of two circles (centre, unit axis, radius) joined by a
/// segment normal to both circles (within 1e-7): PA[3 i], PB[3 i]. PA and
/// PB hold room for 64 pairs.
int ag_crit_circle_pair(const double* cA, const double* nA, double RA, const double* cB,
                        const double* nB, double RB, double* PA, double* PB);
/// Angles t of the unit circle c + cos t f1 + sin t f2 (in the frame of a
/// cone with its apex at the origin and its axis along z, cot2 = cot^2 of
/// the half-angle) where X(t) - (0, 0, z) is normal to the circle for z =
/// Xz + H tan or Xz - H tan (H the distance from the axis), within 1e-6.
/// angles holds room for 16.
int ag_crit_circle_cone_angles(const double* c, const double* f1, const double* f2, double tanA,
                               double* angles);
/// The four unit directions normal to V whose component along the z axis
/// is +-sinA: (+,+), (+,-), (-,+), (-,-) of (+-sinA, +-e); 0 when V is
/// (nearly) along z.
int ag_crit_cyl_cone_normals(const double* V, double sinA, double* dirs);
/// Common normal directions of a cone along z (sinA) and a cone with unit
/// axis K (tanB, secB): up to four in dirs.
int ag_crit_cone_cone_normals(const double* K, double sinA, double tanB, double secB, double* dirs);
/// Roots lambda of the cylinder axis B + lambda V (B divided by the
/// cylinder's radius) where a normal line of the cone (apex at the origin,
/// axis z, cot2 = cot^2 of its half-angle) meets it at right angles.
int ag_crit_cyl_cone_axis_params(const double* V, const double* B, double cot2, double* lambda);
/// Roots lambda of the axis J + lambda K of a second cone (cot2B) where a
/// normal line of the first cone (axis z, cot2A) meets it at the second
/// cone's normal angle, sigma +1 or -1.
int ag_crit_cone_cone_axis_params(const double* K, const double* J, double cot2A, double cot2B,
                                  int sigma, double* lambda);

/// Closest points P on the line p + s u and Q on q + t v: 1, or 0 when the
/// lines are parallel (1 - (u.v)^2 < 1e-10) or the joining vector is not
/// normal to both within 1e-7.
int ag_crit_line_pair(const double* p, const double* u, const double* q, const double* v, double* P,
                      double* Q);
