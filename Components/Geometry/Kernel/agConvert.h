#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Conversions of curve-like and surface-like objects into a new curve,
/// face, shell, surface or B-spline. The input is never changed; the result
/// belongs to the caller. Each takes (object, address of the output) and
/// returns 0 on success (a null output then means there was nothing to
/// convert) or a negative code: -1 null output address, -2 null object, -3
/// other class or a failed step, further codes per function, -99 a result
/// that failed the structural check while the conversion check is on.
/// Threads: one thread at a time.

int ag_to_curve(void* ob, AG_CURVE** out);
int ag_to_face(void* ob, AG_FACE** out);
int ag_to_shell(void* ob, AG_SHELL** out);
int ag_to_surface(void* ob, AG_SURFACE** out);
/// 1 when the result's only fault is a kink (not G1 with degree 2 or more).
int ag_to_spline(void* ob, AG_SPLINE** out);
