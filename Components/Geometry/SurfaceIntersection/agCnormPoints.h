#pragma once

#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_PATCH_FORMS;

/// Common normal points of the surface/surface engine: places where the
/// normals of the two surfaces are parallel and the segment between the
/// two points runs along them. They are where intersection curves shrink
/// to an isolated touching point, cross each other or close into small
/// loops, so they are found for every pair of overlapping leaves before
/// any curve is traced. A found point that is a contact (within the point
/// tolerance) becomes a reference point of the result (ptype 1 when the
/// normals agree, -1 when opposite); where the surfaces cross there, four
/// seed points leave the contact along the two crossing directions. Every
/// point is then recorded in each span pair whose bispans hold it.
///
/// Pairs of analytic surfaces (the special set, work->holder->state not
/// -1) take their points from the closed-form set instead of the numeric
/// search. The working record's treeA and treeB hold the bispan tree roots.
/// Threads: one thread at a time per working record (evaluation moves the
/// surfaces' current patches).

/// The phase: every leaf pair of tree A, in leaf and pair order. tol is the
/// caller's tolerance (unused: the run uses the larger of work->eps and the
/// point tolerance); *counter advances by one per accepted point. Status -1
/// on an interrupt; a status of a callee ends the phase, points recorded so
/// far stay.
void ag_ssx_cnorm_phase(AG_SSX_WORK* work, AG_XSS_HEADER* segs, double tol, int* counter,
                        int* status);
/// The numeric search of one span pair: new points appended to *out in the
/// order found; answers their number (0 on a status).
int ag_ssx_cnorm_search(AG_SSX_WORK* work, AG_SSX_SPAB* pair, AG_CNORM** out, int* counter,
                        int* status);

/// The edge-contact ring of side k of the pair's bispan of A (onB 0) or of
/// B (onB 1) against the other bispan, from the leaf that owns that edge;
/// null when there is none.
AG_XCSD* ag_cnorm_edge_ring(AG_SSX_WORK* work, AG_SSX_SPAB* pair, int onB, int k);
/// Start pairs (uA, vA, uB, vB) from the records of an edge ring: on the
/// edge's bispan node (surface srf) the point of side k at the record's t,
/// on the other the record's uv. Appends at starts[4 * n...], at most max
/// entries in all; answers the new n.
int ag_cnorm_from_edge_ring(AG_XCSD* ring, AG_SURFACE* srf, AG_SNODE* node, int k, int onB,
                            double* starts, int n, int max);
void ag_cnorm_edge_rec_start(const AG_XCSD* rec, AG_SURFACE* srf, AG_SNODE* node, int k, int onB,
                             double* start);
/// Both bispans' four sides in turn (A's first).
int ag_cnorm_edge_start(AG_SSX_WORK* work, AG_SSX_SPAB* pair, double* starts, int n, int max);
/// Entry 0 pairs the two rectangles' midpoints; against a planar patch the
/// other patch's control-net extrema over the plane follow. Answers the
/// number of entries written (at most max); a status leaves 0.
int ag_cnorm_start_grid(AG_SURFACE* PA, AG_SURFACE* PB, double eps, double* starts, int max,
                        int* status);
/// Control-net extrema of patch S over the plane (P, unit N) of the planar
/// patch plane: each a start pair (S's (u, v) first when sFirst, else the
/// plane's first). Appends after n; answers the new n.
int ag_cnorm_plane_grid(AG_SURFACE* S, AG_SURFACE* plane, const double* P, const double* N,
                        double eps, int sFirst, double* starts, int n, int max);
/// One Newton search from (uvA, uvB) and its acceptance tests; a new point
/// goes to the end of *out (id *counter + 1, the counter advancing) unless
/// the ring already holds it. 1 when a point was added, else 0.
int ag_cnorm_from_start(AG_SURFACE* PA, AG_SURFACE* PB, const double* uvA, const double* uvB,
                        double eps, AG_CNORM** out, int* counter);
/// Newton's method for a common normal of two patches (normals parallel,
/// gap along them), each parameter pair kept in its patch's rectangle:
/// non-zero when it settled (parameters changed by at most ptol, or both
/// points by at most tol), the parameters updated in place.
int ag_cnorm_newton(AG_SURFACE* A, double* uvA, AG_SURFACE* B, double* uvB, double tol, double ptol,
                    int limit);
/// 1 when the root slabs' normal cones admit a common normal, 0 when not,
/// -1 when a tree could not be made (status set).
int ag_cnorm_cone_test(AG_PATCH_FORMS* a, AG_PATCH_FORMS* b, int* status);

/// The new points of one span pair: duplicates of the pair's points
/// skipped, contacts made reference points (and seed points), every point
/// recorded in the span pairs holding it.
void ag_ssx_cnorms_process(AG_SSX_WORK* work, AG_XSS_HEADER* segs, AG_SSX_SPAB* pair,
                           AG_CNORM* ring, double tol2, int* status);
/// 0 no contact, 1 isolated touching contact, 2 crossing contact (its four
/// seed points in *seeds, a ring owned by the caller).
int ag_cnorm_classify(AG_SSX_WORK* work, AG_CNORM* Q, AG_SSX_POINT** seeds, int* status);
/// The four seed points along d1, -d1, d2, -d2 (s_e_i 2, 2, -2, -2), or null
/// with the status set.
AG_SSX_POINT* ag_cnorm_seed_points(AG_SSX_WORK* work, AG_CNORM* Q, const double* d1,
                                   const double* d2, int* status);
/// (du, dv) whose du Su + dv Sv is the tangential part of r; the unit form
/// sets the status (and answers 0) when that part vanishes.
void ag_cnorm_param_dir(const double* r, const double* Su, const double* Sv, double* duv);
int ag_cnorm_param_dir_unit(const double* r, const double* Su, const double* Sv, double* duv,
                            int* status);
/// Records Q in every span pair whose bispans hold it, each copy with the
/// point's parameters written with that pair's own knots.
void ag_cnorm_distribute(AG_SSX_WORK* work, AG_CNORM* Q, int* status);
/// The bispans of srf holding uv (1, 2 or 4) with uv in each; 0 when it
/// lies off the surface.
int ag_cnorm_locate(AG_SURFACE* srf, const double* uv, AG_SNODE** nodes, double* uvs);
void ag_cnorm_uvboxes(AG_CNORM* Q);
/// 0 both boxes outside their bispans (enlarged by 1e-10), 2 only A's, 1
/// only B's; 4 both strictly inside (shrunk by 1e-10), else 3.
int ag_cnorm_in_bispans(AG_CNORM* Q, AG_SNODE* bispanA, AG_SNODE* bispanB);
/// The same against two parameter rectangles {u0, v0, u1, v1}.
int ag_cnorm_in_rects(AG_CNORM* Q, const double* rectA, const double* rectB);
int ag_cnorm_boxes_meet(AG_CNORM* a, AG_CNORM* b);
int ag_cnorm_is_duplicate(AG_CNORM* Q, AG_CNORM* ring, double tol);
