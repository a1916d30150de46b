#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Parameter curves of curves lying on a surface, as a ring of pairs (the
/// (u, v) curve and the 3-D curve of one piece). A 3-D curve is cut where it
/// reaches or leaves a side of the surface's domain, crosses the seam of a
/// closed direction or passes through a pole; each piece gets a straight
/// (u, v) segment when it runs along a side, else a fitted (u, v) spline.
/// The opposite direction fits the 3-D curves of given (u, v) curves.
/// Boundary classes of a point: 0 inside; bits 1 (u = u0), 2 (v = v0),
/// 4 (u = u1), 8 (v = v1), both bits of a closed direction on its seam;
/// 0x10 running along the side; 0x20 on a pole; -1 off the surface; -2 an
/// evaluation or projection failed.
/// Threads: one thread at a time (the seam-check switch is process-wide).

struct AG_PCRV_PAIR {
    AG_PCRV_PAIR* next;
    AG_PCRV_PAIR* prev;
    AG_CURVE* pcurve; ///< dimension 2, the surface's (u, v)
    AG_CURVE* curve;  ///< dimension 3
};

AG_PCRV_PAIR* ag_pcrv_pair_new(AG_CURVE* pcurve, AG_CURVE* curve);
/// A new node at the end of *ring (or the ring itself when empty).
AG_PCRV_PAIR* ag_pcrv_ring_append(AG_PCRV_PAIR** ring, AG_CURVE* pcurve, AG_CURVE* curve);
/// Frees every node, and its two curves when freeCurves is set.
void ag_pcrv_ring_free(AG_PCRV_PAIR** ring, int freeCurves);
/// Switches the extra seam checks of the cutting on (any non-zero) or off;
/// returns the stored value.
int ag_pcurve_set_seam_checks(int flag);

/// The boundary class of the curve's point at t (uv: start of the search on
/// entry, the point's (u, v) on return).
int ag_srf_boundary_class(AG_CURVE* curve, double t, AG_SURFACE* srf, double tol, double* uv);
/// Cuts the 3-D curve (consumed) into pieces and appends their pairs; 0, or
/// -1 when a classification, a cut or a fit failed.
int ag_crv_to_srf_pcurves(AG_CURVE* curve, AG_SURFACE* srf, int keep3d, double tol,
                          AG_PCRV_PAIR** ring);
/// The same on a copy of each curve of the list; 1 when any failed.
int ag_crvs_to_srf_pcurves(AG_CRVS_LIST* list, AG_SURFACE* srf, int keep3d, double tol,
                           AG_PCRV_PAIR** ring);
/// Fits the 3-D curve of the (u, v) curve (consumed) and appends the pair;
/// 0, or 1 when nothing was fitted (the (u, v) curve is then freed).
int ag_pcrv_to_srf_crv(AG_CURVE* pcurve, AG_SURFACE* srf, double tol, AG_PCRV_PAIR** ring);
/// The same for a copy of each curve of the list, split at corners first.
int ag_pcrvs_to_srf_crvs(AG_CRVS_LIST* list, AG_SURFACE* srf, double tol, AG_PCRV_PAIR** ring);
