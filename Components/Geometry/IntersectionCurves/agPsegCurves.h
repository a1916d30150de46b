#pragma once

#include "Components/Geometry/Kernel/agXss.h"

struct AG_PATCH_FORMS;

/// Curve segments from the point segments of a surface/surface run: every
/// point segment of the header's `pseg0` ring becomes a curve segment of its
/// `cseg0` ring whose 3-D curve is a chain of rational cubic arcs, one arc
/// from each traced point to the next (the arcs' shoulders are found on
/// both surfaces). The chain is built run by run, a run being consecutive
/// points whose sides lie in the same pair of bispans (`sideA.patch`,
/// `sideB.patch`), so that a run whose arcs cannot be built on the whole
/// surfaces can be built again on the power forms of its two patches.
///
/// A point with a positive `s_e_i` that is followed by one with a negative
/// `s_e_i` marks a pair standing for one place (an exit and the entry of
/// the next region): no arc is built between the two.
///
/// Ownership: the curve segments and their curves belong to the header.
/// The surfaces' periodic forms are read as closed while the arcs are
/// built and are restored before `ag_xss_psegs_to_csegs` returns.
/// Threads: one thread at a time (the surfaces' current patches move).

/// Builds a curve segment for every point segment of the header (the
/// earlier curve segments of the header are freed first) with the header's
/// fitting tolerance. Every arc is checked against both surfaces at the
/// shoulders of its halves and split until it follows them within the
/// tolerance; with check non-zero an arc the check cannot settle (deeper
/// than its split limit) fails its run, without it the arc is kept as far
/// as it was refined. Returns the number of curve segments made; a
/// status ends the work and keeps those made so far.
int ag_xss_psegs_to_csegs(AG_SSX_WORK* work, AG_XSS_HEADER* header, int check, int* status);

/// The 3-D curve through the point segment's points, or null (fewer than
/// two points, no run gave arcs, or a status).
AG_CURVE* ag_pseg_curve(AG_SSX_WORK* work, double tol, AG_PSEG* pseg, int check, int* status);

/// The arcs of one run from first to last, evaluated on the surfaces, or
/// with usePatches on the power forms of the run's patch holders. Null
/// when the run gives no arc, on failure and on a status.
AG_SPLINE* ag_pseg_run_spline(AG_SURFACE* A, AG_SURFACE* B, AG_PATCH_FORMS* formsA,
                              AG_PATCH_FORMS* formsB, AG_SSX_POINT* first, AG_SSX_POINT* last,
                              double tol, int check, int usePatches, int* status);
