#pragma once

#include "Components/Geometry/IntersectionCurves/agBxing.h"
#include "Components/Geometry/IntersectionCurves/agPcrvPair.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// New trimming edges from a curve lying on a face: the curve (in the
/// face's (u, v), in 3-D, or both) is cut at its crossings with the face's
/// trimming edges, and every piece that runs inside the face becomes a new
/// trimming edge in an AG_TEDL record, its ends tied to the edges they lie
/// on (null for an end inside the face). Also for every face of a shell,
/// chains of the new 3-D edges, the side of the parameter rectangle a
/// (u, v) curve runs along, and the nearest boundary point of a face.
/// Status outputs: 0, or 1 when some piece could not be given its missing
/// form (the other pieces are still returned).
/// Threads: one thread at a time.

/// The crossing ring of the curve with the face, with start and end
/// markers, its gaps classified.
AG_BXING* ag_face_xcrv_bxings(AG_FACE* face, AG_CURVE* A, AG_CURVE* B, double tol);
/// The new edges of the inside pieces; *ring, *A and *B are consumed.
AG_TEDL* ag_bxings_to_tedls(AG_BXING** ring, AG_FACE* face, AG_CURVE** A, AG_CURVE** B,
                            double tol, int flag, int* status);
AG_TEDL* ag_face_pcurve_tedls(AG_FACE* face, AG_CURVE* pcurve, double tol, int* status);
/// The pairs' curves are consumed (the nodes stay with the caller).
AG_TEDL* ag_face_pcrv_ring_tedls(AG_PCRV_PAIR* pairs, double tol, int flag, int* status,
                                 AG_FACE* face);
AG_TEDL* ag_face_curve_tedls(AG_FACE* face, AG_CURVE* curve, double tol, int keep3d,
                             int* status);
AG_TEDL* ag_face_xcurve_tedls(AG_FACE* face, AG_CURVE* pcurve, AG_CURVE* curve, double tol,
                              int keep3d, int* status);
/// 1 when any face reported a failure, else 0; the rings of all faces are
/// appended to *out.
int ag_shell_curve_tedls(AG_CURVE* curve, AG_SHELL* shell, double tol, AG_TEDL** out);
/// -1 when *list is not null on entry.
int ag_shell_curve_edge_chains(AG_CURVE* curve, AG_SHELL* shell, double tol,
                               AG_CRVS_LIST** list);
/// The records' 3-D edges joined end to start within tol into chains.
AG_CRVS_LIST* ag_tedl_ring_edge_chains(AG_TEDL* ring, double tol);
/// 1 (u = u0), 2 (v = v0), 3 (u = u1), 4 (v = v1) for a (u, v) curve that
/// runs along that side of the surface's domain, else 0.
int ag_pcurve_domain_side(AG_CURVE* pcurve, AG_SURFACE* srf);
/// Distance from (u, v) to the nearest boundary point of the face; with
/// end 1 / -1 a point next to an edge end moves to the following /
/// preceding edge's end.
double ag_face_closest_bpoint(double* point, AG_FACE* face, const double* uv, int end,
                              AG_TEDGE** edge, AG_BOUNDARY** boundary, double* param);
/// 1 when the (u, v) curve of face A's surface runs along one boundary
/// loop of the shell's face F that holds face A's inside: F, the number of
/// edges from the start edge to the end edge (1 for one edge), both edges
/// with the curve's end parameters on them, and the direction (1 along the
/// loop, -1 against it). 0 otherwise.
int ag_shell_pcurve_on_boundary(AG_FACE* faceA, AG_CURVE* pcurve, AG_SHELL* shell,
                                AG_FACE** faceOut, int* count, AG_TEDGE** startEdge,
                                AG_TEDGE** endEdge, double* startParam, double* endParam,
                                int* direction);
