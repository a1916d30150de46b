#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// The surface/surface intersection entry: given two B-spline surfaces in
/// an AG_XSS_3D_HEADER it appends the 3-D intersection curves to x_crvs,
/// the curves bounding regions where the surfaces coincide to x_crvs_ov
/// and replaces x_pts by the isolated intersection points found. Cheap
/// tests come first (boxes, planes), then the analytic special cases, the
/// coplanar case, and only then the general engine. Results belong to the
/// header; the surfaces are only read.
/// Threads: one thread at a time; the library's tolerances must not change
/// during a run.

/// The entry. tol only decides whether the call runs (a negative one does
/// not); the run uses the library's point tolerance. reserved has no
/// effect. Every fitted arc is checked against both surfaces and split
/// until it follows them within the fitting tolerance; refine makes an
/// arc the check cannot settle a failure of its run. The
/// caller sets *status to 0 beforehand; a status set by a stage ends the
/// call with what was stored so far and no regrouping.
void ag_xss_compute(AG_XSS_3D_HEADER* header, double tol, int reserved, int refine, int* status);

/// 1 when the surfaces may meet within t: their boxes are not apart and,
/// for a planar one, the other's box reaches its plane; 0 when they cannot.
int ag_srf_boxes_may_meet(AG_SURFACE* A, AG_SURFACE* B, double t);
/// The coplanar case: 1 when srfB lies in srfA's plane and the overlap
/// outline was added to x_crvs_ov (on a status too), else 0.
int ag_xss_coplanar(AG_XSS_3D_HEADER* header, double eps, int* status);
/// Moves (or, with copy non-zero, copies) the segment header's curves into
/// x_crvs, or x_crvs_ov when a side code is 10 or -10, and replaces x_pts by
/// the reference points' Va when there are any.
void ag_xss_results_store(AG_XSS_3D_HEADER* header, AG_XSS_HEADER* segs, int copy);
/// Gathers the B-splines of every curve of the list into chains that meet
/// end to end, one curve per chain (the list keeps its order otherwise).
void ag_xss_regroup(AG_CRVS_LIST* list);
/// Fills the general engine's working record and segment header for one
/// run: the request's surfaces and fitting tolerance, eps, everything else
/// empty.
void ag_xss_data_init(AG_XSS_3D_HEADER* header, double eps, AG_SSX_WORK* work, AG_XSS_HEADER* segs);
