#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

/// The directions in which two surfaces touching at a point cross each
/// other: both written as height functions over the first surface's
/// tangent plane, the difference of their second-order parts vanishes
/// along at most two tangent directions.
/// Threads: any; only the caller's records are touched.

/// From second-order derivative grids of A and B at the contact (S, Su,
/// Sv, Suu, Suv, Svv). Answers 0 (no direction: the contact is isolated;
/// d1, d2 zero), 1 (one direction, d1 = d2), 2 (two directions, ordered
/// by the turn of the difference form) or -1 (the two surfaces agree to
/// second order: every direction). The status word is set to -1 and 0
/// answered when a direction or A's normal has no length.
int ag_cnorm_directions(AG_DERIV_NODE* gridA, AG_DERIV_NODE* gridB, double* d1, double* d2,
                        int* status);
