#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Copies of B-spline surfaces, the exchange of two surface objects, and
/// sums, differences and linear combinations of surfaces of one grid.
///
/// Operations on two surfaces first compare their shapes (degrees, span
/// counts, rational presence and the knot-sharing pattern) and refuse a
/// mismatch (null, or 0 for the copy into an existing surface), changing
/// nothing. Threads: one thread at a time.

/// A copy of src with its own grid, knots (sharing kept), points, forms,
/// poles, a valid box and a custom evaluator; into dst when given (which
/// must have src's shape; its knot pointers stay and only values are
/// written), else a new surface. Null on refusal.
AG_SURFACE* ag_srf_copy(AG_SURFACE* src, AG_SURFACE* dst);
/// Exchanges everything but the class id; 0 for a refused argument, else 1.
int ag_srf_exchange(AG_SURFACE* a, AG_SURFACE* b);
/// a + b (add non-zero) or a - b on a new surface; weights multiplied when
/// both are rational.
AG_SURFACE* ag_srf_add_sub(AG_SURFACE* a, AG_SURFACE* b, int add);
/// s a + t b on a new surface, weights from a.
AG_SURFACE* ag_srf_lin_comb(double s, AG_SURFACE* a, double t, AG_SURFACE* b);
/// Copies count points of len doubles from the nodes from p to those from q
/// (along unext when alongU is non-zero, else vnext); 0 when p or q is null.
int ag_snode_copy_points(AG_SNODE* p, AG_SNODE* q, int alongU, int count, int len);
/// 1 when the two surfaces have the same degrees, span counts, rational
/// presence and knot-sharing pattern (values may differ).
int ag_srf_same_grid(AG_SURFACE* a, AG_SURFACE* b);

/// Passes a custom evaluator (attribute 38) from src to a copy; filled by
/// the library that owns custom evaluators. Without it copies carry none.
using AG_SRF_CUSTOM_COPY_HOOK = void (*)(AG_SURFACE* src, AG_SURFACE* dst);
AG_SRF_CUSTOM_COPY_HOOK ag_srf_set_custom_copy_hook(AG_SRF_CUSTOM_COPY_HOOK hook);
