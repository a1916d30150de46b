#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The closed-form stage of surface/surface intersection. When both
/// surfaces of an `AG_XSS_3D_HEADER` are analytic (plane, cylinder, cone,
/// sphere), their intersection is either the overlap of coincident
/// surfaces or the answer of one closed-form pair routine, and the general
/// marching method is not run. Coincident surfaces are answered by the
/// outline of their common region (->x_crvs_ov, ->x_pts); otherwise the
/// pair of analytic types picks one routine: plane/plane, plane/cylinder,
/// plane/cone, plane/sphere, cylinder/cylinder, cylinder/cone,
/// cylinder/sphere, cone/cone, cone/sphere or sphere/sphere. Pairs with a
/// torus, a planar quadrilateral (type 21) against a cylinder or a cone,
/// and positions a routine does not treat answer 0 and leave the header as
/// it was, so that the caller runs its coplanar test and general method.
/// Threads: one thread at a time (descriptions are cached on surfaces).

/// tol: the caller's point tolerance. 0 when the stage does not apply
/// (also for a null header, which leaves err alone), else the handling
/// routine's nonzero result. A failing service sets *err.
int ag_ssx_analytic_special(AG_XSS_3D_HEADER* header, double tol, int* err);

/// 1 when the two surfaces are coincident analytic surfaces and their
/// overlap was recorded in the header; else 0.
int ag_ssx_analytic_overlap(AG_XSS_3D_HEADER* header, double tol, int* err);

/// 1 coincident within tol, 0 not (or incompatible types, or a missing
/// description with *err set), -1 when either surface is not of analytic
/// type 1-5 or 21. dev (may be null) gets the pair test's deviation.
int ag_srf_analytic_coincide(AG_SURFACE* A, AG_SURFACE* B, double tol, double* dev, int* err);

/// The same stage under the name the surface/surface engine calls it by.
int ag_xss_analytic_special(AG_XSS_3D_HEADER* header, double tol, int* status);
