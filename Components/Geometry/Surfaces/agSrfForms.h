#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Conversions between the two stored rational forms, extraction of one
/// patch as a one-patch Bezier surface, and conversions of one-patch
/// surfaces between Bezier and power (monomial) coefficients.
/// Threads: one thread at a time.

/// Homogeneous (-1) to plain (1): coordinates divided by weights other
/// than 0 and 1; the box is reset.
void ag_srf_to_nonhomogeneous(AG_SURFACE* srf);
/// Plain (1) to homogeneous (-1); the box is reset. 0, or the reset's
/// result; 0 for null.
int ag_srf_to_homogeneous(AG_SURFACE* srf);
/// The current patch (->node) as a one-patch Bezier surface over the
/// patch's own parameter rectangle, into B when given (it must have S's
/// degrees, dimension and rational presence, else err 1 and null), else a
/// new surface. err: 0, 1 invalid dimension or unusable target, 2 custom
/// evaluator not transferable; null with err 0 for a zero-width patch.
AG_SURFACE* ag_srf_patch_bezier(AG_SURFACE* srf, AG_SURFACE* B, int* err);
/// In place to monomial coefficients (of the homogeneous polynomial when
/// rational); type 102 from 104, else 101.
AG_SURFACE* ag_srf_bezier_to_power(AG_SURFACE* P);
/// In place back to Bezier points; type 103.
void ag_srf_power_to_bezier(AG_SURFACE* P);
/// The current patch in power form.
AG_SURFACE* ag_srf_patch_power(AG_SURFACE* srf, AG_SURFACE* B, int* err);
