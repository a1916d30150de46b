#pragma once

#include "Components/Geometry/IntersectionCurves/agArcReq.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// Angle-sweep tracing of analytic intersection curves. Five surface pairs
/// are intersected by sweeping the angle of the rulings of a cone or a
/// cylinder: cone/sphere, cone/cone, cylinder/cone, plane/cone and
/// plane/cylinder. On the ruling at an angle the other surface is met in
/// at most two points (branches +1 and -1), or in one (the plane pairs),
/// so the curve is a function of the angle on each branch and is built
/// piece by piece between critical angles: where knot lines of either
/// surface cross the other, where the two branches meet, and where
/// rulings through an apex touch the other surface.
///
/// The shared machinery keeps its working lists (critical angles, the
/// valid angles of each branch, end and isolated points) in a context of
/// the call that grows as needed, so any number of knot lines and
/// crossings is traced; the families (agSweepConeSphere.h,
/// agSweepConeQuadric.h, agSweepPlaneConic.h) supply the point, tangent
/// and set-up of each pair. Results are appended to the header: at most
/// one curve (the traced pieces and lines, in tracing order, not
/// necessarily connected) to ->x_crvs and isolated points to ->x_pts (an
/// `AG_CP_LIST` of dimension 3, made when missing).
///
/// Entries return 1 when the pair was handled (also when nothing was
/// found), 0 when it was not (wrong or missing surfaces, a configuration
/// left to the general method, careless descriptions) or a service failed
/// (its code in *err, and nothing of this call is kept in the header).
/// Threads: one thread at a time; calls are not re-entrant where a family
/// keeps process-wide interval ends (cone/sphere, for the face routines).

/// Point of branch s (+1 or -1; the plane families ignore it) on the ruling
/// at theta: 1 and P, or 0 when there is none.
using AG_SWEEP_POINT_FN = int (*)(double theta, void* record, double* P, int s);

/// Working lists of one sweep. Arrays grow on demand through the library's
/// allocation hooks; failed growth sets ->failed.
struct AG_SWEEP_CTX {
    double* angles; ///< critical angles, then the merged list A0 .. A(n-1)
    int nAngles;
    int capAngles;
    int* valid[2]; ///< indexes into angles per branch (0: +1, 1: -1)
    int nValid[2];
    int capValid[2];
    double* pts; ///< 3 doubles each: knot-line crossings, later end and isolated points
    int nPts;
    int capPts;
    int recorded;       ///< leading entries of pts that are traced end points
    double* knotPts;    ///< the knot-line crossing points kept for the line outputs
    double* knotAngles; ///< their angles (NaN for a point on the axis)
    int nKnot;
    int capKnotPts; ///< doubles
    int capKnotAngles;
    double ends[2];   ///< start and end angle of the piece being traced
    int branches;     ///< 2, or 1 for the plane families
    int skipPlus;     ///< do not trace branch +1 (a sphere through the cone's apex)
    int conic;        ///< plane families: conic fitter, test errors ignored
    int apexTest;     ///< the midpoint test rejects the apex
    double apex[3];   ///< apex of the swept cone
    AG_SURFACE* srf1; ///< surfaces in the order the tests check them
    AG_SURFACE* srf2;
    AG_SWEEP_POINT_FN point;
    int failed;
};

void ag_sweep_ctx_init(AG_SWEEP_CTX* ctx);
void ag_sweep_ctx_free(AG_SWEEP_CTX* ctx);
/// 1, or 0 when the list could not grow.
int ag_sweep_angle_add(AG_SWEEP_CTX* ctx, double angle);
int ag_sweep_point_add(AG_SWEEP_CTX* ctx, const double* P);

/// The knot-line crossing points of the pair into ctx->pts (and the copy
/// for the line outputs): their number, or -1 with *err set.
int ag_sweep_knot_points(AG_SWEEP_CTX* ctx, AG_SURFACE* A, AG_SURFACE* B, int* err);
/// Point on surface within tol by the surface's analytic type: 1 on, 0
/// off; a test error goes to *err.
int ag_sweep_on_surface(AG_SURFACE* srf, const double* P, double tol, int* err);

/// Brings the critical angles into [0, 2 pi], sorts them, merges those
/// within 1e-7 and closes the turn, then lists per branch the angles whose
/// point lies on both surfaces (tolerance 1e-7).
void ag_sweep_merge_classify(AG_SWEEP_CTX* ctx, void* record, int* err);
/// The midpoint test of the piece between angles a and b on branch s.
int ag_sweep_interval_valid(AG_SWEEP_CTX* ctx, double a, double b, void* record, int s, int* err);
/// Traces every valid piece of each branch into curve; records its ends.
void ag_sweep_trace(AG_SWEEP_CTX* ctx, int* err, AG_ARC_EVAL_FN callback, void* recordPlus,
                    void* recordMinus, double tol, AG_CURVE* curve);
/// Points on both surfaces at critical angles that no traced piece ends
/// at, appended to ->x_pts.
void ag_sweep_isolated_points(AG_SWEEP_CTX* ctx, int* err, AG_XSS_3D_HEADER* header, void* record);
/// Straight lines between the knot-line crossing points ordered by angle
/// (the first and second; the third and fourth of four). firstOnly keeps
/// only the first line.
void ag_sweep_lines(AG_SWEEP_CTX* ctx, AG_CURVE* curve, int firstOnly);
/// Lines through the apex: as ag_sweep_lines for 2 or 4 points; for 3, the
/// two lines from the other points to the one at the apex.
void ag_sweep_apex_lines(AG_SWEEP_CTX* ctx, AG_CURVE* curve);
/// Appends curve to ->x_crvs when it holds a B-spline, else frees it.
void ag_sweep_finish(AG_XSS_3D_HEADER* header, AG_CURVE** curve);
/// The two surfaces of a pair routine in its own order: the header's A
/// first when flag is nonzero, else its B. False (and nothing set) when
/// either is missing or the first is not of analytic type first, the second
/// not of type second.
bool ag_sweep_pair_surfaces(AG_XSS_3D_HEADER* header, int flag, int first, int second,
                            AG_SURFACE** one, AG_SURFACE** two);
/// Ends a sweep: a done run hands its curve to the header (ag_sweep_finish),
/// else the curve is freed; the context is freed either way. Answers done.
int ag_sweep_end(AG_XSS_3D_HEADER* header, AG_SWEEP_CTX* ctx, AG_CURVE** curve, int done);

/// Angles (0 .. 2 pi) of rulings of the cone (slope k, frame U, V, axis A
/// pointing away from the apex) perpendicular to X; returns how many were
/// appended. Roots of the squared equation that do not solve it are left
/// out.
int ag_apex_ruling_angles(const double* X, double k, const double* U, const double* V,
                          const double* A, AG_SWEEP_CTX* ctx);

// Entries (flag as in the dispatch table of the analytic pairs).
/// flag != 0: ->srfA is the cone and ->srfB the sphere; 0 the reverse.
int ag_ssx_cone_sphere(AG_XSS_3D_HEADER* header, int flag, int* err);
/// ->srfA is cone A (swept), ->srfB cone B.
int ag_ssx_cone_cone(AG_XSS_3D_HEADER* header, int* err);
/// flag != 0: ->srfA is the cone and ->srfB the cylinder; 0 the reverse.
int ag_ssx_cylinder_cone(AG_XSS_3D_HEADER* header, int flag, int* err);
/// flag != 0: ->srfA is the plane (type 1 only) and ->srfB the cone.
int ag_ssx_plane_cone(AG_XSS_3D_HEADER* header, int flag, int* err);
/// flag != 0: ->srfA is the plane (type 1 only) and ->srfB the cylinder.
int ag_ssx_plane_cylinder(AG_XSS_3D_HEADER* header, int flag, int* err);
