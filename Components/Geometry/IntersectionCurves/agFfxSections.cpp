/*
 * Intersects pairs of faces on planes, cylinders, cones and spheres in closed form and hands back
 * the pieces as two rings, one per face. An entry clears the rings, checks surface types and
 * tolerance, and gets a case code from a closed-form test. Circles and other plane sections are
 * cut into arcs by walking the pair's boundary points from an entering point to the nearest
 * leaving one; straight sections go to the line routine. A sphere against a plane or a sphere
 * without boundary points tests a point of the circle and may build one closed loop. A nonzero err
 * after a piece ends the walk.
 */
#include "Components/Geometry/IntersectionCurves/agFfxSections.h"

#include "Components/Geometry/IntersectionCurves/agAnalyticPair.h"
#include "Components/Geometry/IntersectionCurves/agFfxServices.h"
#include "Components/Geometry/IntersectionCurves/agSpherePair.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agCurve.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kFfxSectionsTwoPi = 2 * M_PI;

AG_FACE* ffxSectionsFaceA(AG_FFX_PAIR* p) {
    return static_cast<AG_FACE*>(p->keyA);
}
AG_FACE* ffxSectionsFaceB(AG_FFX_PAIR* p) {
    return static_cast<AG_FACE*>(p->keyB);
}
AG_SURFACE* ffxSectionsSrf(AG_FACE* f) {
    return f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
}

bool ffxSectionsFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The output heads are cleared before the pair is tested, so a refused pair leaves empty rings and
// no stale pointers. A null head refuses the pair, but the other head is cleared all the same.
bool ffxSectionsUsable(AG_FFX_PAIR* pair, AG_TEDL** nteA, AG_TEDL** nteB) {
    if (nteA != nullptr)
        *nteA = nullptr;
    if (nteB != nullptr)
        *nteB = nullptr;
    return pair != nullptr && nteA != nullptr && nteB != nullptr && pair->keyA != nullptr &&
           pair->keyB != nullptr && ffxSectionsSrf(ffxSectionsFaceA(pair)) != nullptr &&
           ffxSectionsSrf(ffxSectionsFaceB(pair)) != nullptr;
}

// Two analytic type codes count as a plane, 1 and 21. Code that depends on how the plane is stored
// must look at stype too, as ffxSectionsCircleInside does.
bool ffxSectionsIsPlane(AG_SURFACE* s) {
    const int t = ag_srf_analytic_type(s);
    return t == 1 || t == 21;
}

// A pair's faces, surfaces and the analytic data of both surfaces.
struct FfxSectionsPairOf {
    AG_FACE* fA = nullptr;
    AG_FACE* fB = nullptr;
    AG_SURFACE* sA = nullptr;
    AG_SURFACE* sB = nullptr;
    const void* a = nullptr;
    const void* b = nullptr;
};

// Clears the output rings and fills `of` when the pair is usable, face A's
// surface is of analytic type typeA and face B's of typeB (0: a plane of
// either kind) and x is a positive tolerance.
bool ffxSectionsPairOf(AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB, int typeA,
                       int typeB, FfxSectionsPairOf& of) {
    // This has to run first because it also clears the rings; a return placed before it would
    // leave the caller's old heads standing.
    if (!ffxSectionsUsable(pair, nteA, nteB))
        return false;
    of.fA = ffxSectionsFaceA(pair);
    of.fB = ffxSectionsFaceB(pair);
    of.sA = ffxSectionsSrf(of.fA);
    of.sB = ffxSectionsSrf(of.fB);
    const bool typeBOk =
        typeB == 0 ? ffxSectionsIsPlane(of.sB) : ag_srf_analytic_type(of.sB) == typeB;
    if (ag_srf_analytic_type(of.sA) != typeA || !typeBOk || !std::isfinite(x) || !(x > 0))
        return false;
    int st = 0;
    of.a = ag_srf_analytic_data(of.sA, &st);
    of.b = ag_srf_analytic_data(of.sB, &st);
    // Past a true return both data pointers are non-null, so the callers cast and use them without
    // a check of their own.
    return of.a != nullptr && of.b != nullptr && st == 0;
}

// N turned so that ((Q - C) x Q.tangent) . N > 0 for the point Q.
void ffxSectionsOrient(const AG_FFX_BPOINT* Q, const double* C, double* N) {
    double d[3], c[3];
    ag_v_sub(Q->point, C, d, 3);
    // Example: Q lies at (1,0,0) from C with dir (0,1,0), so the cross product is (0,0,1). N =
    // (0,0,-1) gives a dot of -1 and is turned to (0,0,1), about which Q's direction runs
    // counter-clockwise. A dot of zero leaves N as given.
    ag_v_cross(d, Q->dir, c);
    if (ag_v_dot(c, N, 3) < 0)
        ag_v_negate(N, N, 3);
}

// The walk: every entering point S starts one piece, built by build(S, E,
// sweep). Returns false when a start lies at the centre (the walk ends).
template <class Build>
void ffxSectionsWalk(AG_FFX_PAIR* pair, const double* C, const double* N0, double sinBound,
                     int* err, Build build) {
    // N is a copy because N0 may point into a surface's own analytic data, as pl->normal does, and
    // the steps below normalise and turn it.
    double N[3];
    ag_v_copy(N0, N, 3);
    if (ag_v_normalize(N, 3) == 0)
        return;
    // The caller must have checked that records is not null. The first point fixes the sense of N
    // for the whole walk, so the pieces all run the same way round.
    AG_FFX_BPOINT* head = pair->records;
    ffxSectionsOrient(head, C, N);
    AG_FFX_BPOINT* S = head;
    do {
        // The sign of codeA tells the ends apart: negative is where a piece starts, positive where
        // one may end (see ag_ffx_bpoint_next_on_circle). Zero is neither.
        if (S->codeA < 0) {
            double e[3], t[3];
            ag_v_sub(S->point, C, e, 3);
            // The frame axis e points from C to S and has no direction at the centre. Written as a
            // negated test, the condition also stops on a NaN length.
            if (!(ag_v_len(e, 3) >= ag_tol_point))
                return;
            ag_v_normalize(e, 3);
            // N and e are unit vectors, so for S in the curve's plane e, t, N form a right-handed
            // frame in which S has angle 0 and angles grow counter-clockwise.
            ag_v_cross(N, e, t);
            const double w = ag_ffx_bpoint_tol(S);
            double a0 = 0, sweep = 0;
            // S must pass the plane and tangent test itself before an end is looked for; the angle
            // a0 is not used further. A start that fails, or that has no leaving point, is skipped
            // and the walk goes on.
            if (ag_ffx_bpoint_circle_angle(S, C, N, e, t, w, sinBound, &a0) != 0) {
                if (AG_FFX_BPOINT* E =
                        ag_ffx_bpoint_next_on_circle(pair, S, C, N, e, t, w, sinBound, &sweep)) {
                    build(S, E, N, sweep);
                    if (err != nullptr && *err != 0)
                        return;
                }
            }
        }
        // The loop ends on a closed ring as well as on a chain that stops with null.
        S = S->next;
    } while (S != nullptr && S != head);
}

// The rim circle of a surface of revolution on the side u0 (dir 0: an iso-v
// curve at v; dir 1: an iso-u curve at u).
AG_CURVE* ffxSectionsIso(AG_SURFACE* srf, int isoV, double at) {
    return isoV != 0 ? ag_srf_iso_v_curve(at, srf, nullptr) : ag_srf_iso_u_curve(at, srf, nullptr);
}

// dir 0 reads the u knot and dir 1 the v knot, the numbering that `across` follows in
// ffxSectionsRevolvedPlane.
double ffxSectionsFirstKnot(AG_SURFACE* srf, int dir) {
    return dir == 0 ? *srf->node0->u : *srf->node0->v;
}
double ffxSectionsLastKnot(AG_SURFACE* srf, int dir) {
    return dir == 0 ? *srf->noden->u : *srf->noden->v;
}

// Radius of a circle curve about the axis through B along a.
double ffxSectionsRimRadius(AG_CURVE* c, const double* B, const double* a) {
    double P[4] = {}, dom[2] = {};
    // The -1 is below any real radius, so a rim that could not be made loses the comparison of the
    // cone's two ends.
    if (c == nullptr || ag_curve_domain(c, dom) < 0)
        return -1;
    ag_eval_point(dom[0], c, P);
    double d[3];
    ag_v_sub(P, B, d, 3);
    // Takes away the part of d along the axis, which needs a to be a unit vector. Example: d =
    // (3,4,5) and a = (0,0,1) leave (3,4,0), a radius of 5.
    ag_v_add_scaled(d, -ag_v_dot(d, a, 3), a, d, 3);
    return ag_v_len(d, 3);
}

// An evaluation request together with the arrays it is set up on. The request is given pointers
// into this object, so keep it in place: a copy would still refer to the old one's arrays. ready
// stays null when a surface of stype 1 yields no plane frame, and the piece builders then receive
// null.
struct FfxSectionsReq {
    double uv[2] = {0, 0};
    double P[3] = {0, 0, 0};
    double Su[3] = {0, 0, 0};
    double Sv[3] = {0, 0, 0};
    double N[3] = {0, 0, 0};
    AG_DERIV_NODE grid[3] = {};
    AG_SRF_EVAL_REQ req{};
    AG_SRF_EVAL_REQ* ready = nullptr;
    explicit FfxSectionsReq(AG_SURFACE* srf) {
        grid[0].unext = &grid[1];
        grid[0].vnext = &grid[2];
        ag_srf_eval_req_init(srf, uv, P, Su, Sv, N, grid, nullptr, &req);
        if (srf->stype != 1 || ag_srf_eval_req_plane_frame(&req) != 0)
            ready = &req;
    }
};

// Where a point of the whole circle lies: 1 strictly inside face A (sphere
// (u, v), clean flag word) and inside face B, -1 on a boundary of either
// within the tolerance, 0 outside (or not placed).
int ffxSectionsCircleInside(AG_FFX_PAIR* pair, const double* P, bool bSphere, int* err) {
    AG_FACE* fA = ffxSectionsFaceA(pair);
    AG_FACE* fB = ffxSectionsFaceB(pair);
    AG_SURFACE* sA = ffxSectionsSrf(fA);
    AG_SURFACE* sB = ffxSectionsSrf(fB);
    double u = 0, v = 0;
    int st = 0;
    if (ag_sphere_point_uv(sA, P, &u, &v, ag_tol_point, &st) == 0 || st != 0) {
        if (st != 0 && err != nullptr)
            *err = st;
        return 0;
    }
    int cls = 0, flag = 0;
    ag_face_classify_uv_service(fA, u, v, ag_tol_point, &cls, &flag);
    // The class is read as 1 or -1 on the boundary, above 1 inside and anything else outside. The
    // boundary test comes first, so a point on an edge gives -1 whatever the flag word says.
    if (cls == 1 || cls == -1)
        return -1;
    if (!(cls > 1) || flag != 0)
        return 0;
    int on = 0;
    // Face B's parameters come from the routine for its form: sphere, plane with stype 1, or a
    // plane stored otherwise, which goes through the bilinear inversion. That last call reports no
    // status, so st keeps its zero from above. u and v are reused, which is fine once face A has
    // been classified.
    if (bSphere)
        on = ag_sphere_point_uv(sB, P, &u, &v, ag_tol_point, &st);
    else if (sB->stype == 1)
        on = ag_plane_point_uv(sB, P, &u, &v, ag_tol_point, &st);
    else
        on = ag_bilinear_point_uv(sB, P, &u, &v, ag_tol_point);
    if (on == 0 || st != 0) {
        if (st != 0 && err != nullptr)
            *err = st;
        return 0;
    }
    cls = flag = 0;
    ag_face_classify_uv_service(fB, u, v, ag_tol_point, &cls, &flag);
    if (cls == 1 || cls == -1)
        return -1;
    // The flag word counts against the point only when B is a sphere; for a plane it is ignored.
    return cls > 1 && (!bSphere || flag == 0) ? 1 : 0;
}

// The test point of a whole circle: C + r E1 first; a point that falls on
// a face boundary (a sphere's seam edge, say) decides nothing, so the next
// of a few points around the circle is tried. 1 with P inside both faces.
int ffxSectionsLoopPoint(AG_FFX_PAIR* pair, const double* C, double r, const double* E1,
                         const double* E2, bool bSphere, int* err, double* P) {
    // The tries lie at 0 and at about 1.357, 2.613, 3.870 and 5.127 radians from E1 towards E2:
    // fifths of a turn, the later ones moved on by 0.1. Five boundary hits in a row end in 0, so
    // no loop is built.
    for (int k = 0; k < 5; ++k) {
        const double a = kFfxSectionsTwoPi * k / 5.0 + (k > 0 ? 0.1 : 0.0);
        ag_v_add_combine(C, r * std::cos(a), E1, r * std::sin(a), E2, P, 3);
        const int where = ffxSectionsCircleInside(pair, P, bSphere, err);
        // Only -1 leads to another try. An error stops the search with whatever was found, so
        // callers must compare with 1 and not just test for nonzero.
        if (where >= 0 || (err != nullptr && *err != 0))
            return where;
    }
    return 0;
}

// Plane B touching cylinder or cone A (of the given sense) along the line
// through P and Q: one piece, tangent on both sides; A's code from which
// way A's outside faces, B's turned by whether the touch is of the first
// kind (firstCode) and the faces' normals agree.
void ffxSectionsTouchLine(AG_FFX_PAIR* pair, int sense, bool firstCode, const double* P,
                          const double* Q, AG_TEDL** nteA, AG_TEDL** nteB) {
    // Q serves only to show that the ruling has length. The line runs through P in the direction
    // of the first boundary point, not along Q - P, so records must not be null.
    if (!(ag_v_dist(P, Q, 3) >= ag_tol_point))
        return;
    const AG_FACE* fA = ffxSectionsFaceA(pair);
    const AG_FACE* fB = ffxSectionsFaceB(pair);
    // Example: sense 1 with flipnorm 1 on A gives s = 2. If B's flipnorm is also 1 and the touch
    // is of the first kind, s2 = -2; with B's flipnorm 0, or with the second kind, s2 = 2.
    const int s = ((sense == 1 ? 1 : 0) == fA->flipnorm) ? 2 : -2;
    const int s2 = ((fA->flipnorm == fB->flipnorm) == firstCode) ? -s : s;
    double d[3];
    ag_v_copy(pair->records->dir, d, 3);
    if (ag_v_normalize(d, 3) == 0)
        return;
    // For a touch each face gets its code twice, with the flag before the codes at 1. The crossing
    // lines of ffxSectionsTwoLines pass 0 there and codes of opposite sign.
    ag_ffx_line_pieces(pair, P, d, ag_tol_point, ag_tol_angle_cos, 1, s, s, s2, s2, nteA, nteB);
}

// Plane B cutting cylinder or cone A along two lines, through P along R
// and through S along U, both run the other way when the faces' normals
// agree.
void ffxSectionsTwoLines(AG_FFX_PAIR* pair, const double* P, double* R, const double* S, double* U,
                         AG_TEDL** nteA, AG_TEDL** nteB) {
    // R and U are turned in the caller's own arrays, and always both together, so the two lines
    // keep their sense relative to each other.
    if (ffxSectionsFaceA(pair)->flipnorm == ffxSectionsFaceB(pair)->flipnorm) {
        ag_v_negate(R, R, 3);
        ag_v_negate(U, U, 3);
    }
    ag_ffx_line_pieces(pair, P, R, ag_tol_point, ag_tol_angle_cos, 0, 1, -1, -1, 1, nteA, nteB);
    ag_ffx_line_pieces(pair, S, U, ag_tol_point, ag_tol_angle_cos, 0, 1, -1, -1, 1, nteA, nteB);
}

} // namespace

int ag_ffx_bpoint_circle_angle(const AG_FFX_BPOINT* P, const double* C, const double* N,
                               const double* e, const double* t, double w, double sinBound,
                               double* angle) {
    if (P == nullptr || !ffxSectionsFinite(P->point, 3) || !ffxSectionsFinite(P->dir, 3))
        return 0;
    double d[3];
    ag_v_sub(P->point, C, d, 3);
    // Two separate bounds: w is a distance from the plane, sinBound a sine, which holds when dir
    // and N are unit vectors. Example: with N = (0,0,1) and w = 0.001, a point 0.002 above the
    // plane is refused however well its tangent lies.
    if (std::fabs(ag_v_dot(d, N, 3)) > w || std::fabs(ag_v_dot(P->dir, N, 3)) > sinBound)
        return 0;
    const double x = ag_v_dot(d, e, 3), y = ag_v_dot(d, t, 3);
    // Within w of the centre the angle would depend on noise alone, so such a point is refused.
    if (x * x + y * y < w * w)
        return 0;
    if (angle != nullptr)
        *angle = std::atan2(y, x);
    return 1;
}

AG_FFX_BPOINT* ag_ffx_bpoint_next_on_circle(AG_FFX_PAIR* pair, const AG_FFX_BPOINT* S,
                                            const double* C, const double* N, const double* e,
                                            const double* t, double w, double sinBound,
                                            double* sweep) {
    if (pair == nullptr || S == nullptr || pair->records == nullptr)
        return nullptr;
    AG_FFX_BPOINT* best = nullptr;
    double bestAngle = 0;
    AG_FFX_BPOINT* head = pair->records;
    AG_FFX_BPOINT* Q = head;
    do {
        double a = 0;
        // S is left out by address and not by vertex id: another record with S's id is the same
        // vertex met again, and it may close the curve.
        if (Q != S && Q->codeA > 0 &&
            ag_ffx_bpoint_circle_angle(Q, C, N, e, t, w, sinBound, &a) != 0) {
            // atan2 gives angles from -pi to pi, while the sweep is counted forward from S.
            // Example: a point a quarter turn behind S has -pi/2 and becomes 3*pi/2.
            if (a < 0)
                a += kFfxSectionsTwoPi;
            // This must follow the wrap. The shared vertex measures about 0, which would make it
            // the nearest end; set to 2*pi, it is chosen only if no leaving point comes before it.
            if (Q->idA == S->idA)
                a = kFfxSectionsTwoPi;
            // An angle of exactly 0 at another vertex is not taken, as it would give a piece
            // without length. Of equal angles the first in the ring wins.
            if (a > 0 && (best == nullptr || a < bestAngle)) {
                best = Q;
                bestAngle = a;
            }
        }
        Q = Q->next;
    } while (Q != nullptr && Q != head);
    // sweep is written only along with a result; on null it keeps the caller's value.
    if (best != nullptr && sweep != nullptr)
        *sweep = bestAngle;
    return best;
}

namespace {

// A cylinder (type 2) or cone (type 3) face A against a plane face B. The
// two closed-form tests number their cases alike: the plane sections
// first (a cylinder's 1 and 2, a cone's 1 to 4, 2 being a circle), then a
// ruling the plane touches (two codes, one per side), then two rulings.
void ffxSectionsRevolvedPlane(AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB, int* err,
                              int typeA) {
    FfxSectionsPairOf of;
    // Without boundary points nothing is built for a cylinder or cone; the closed loop exists only
    // in the sphere/plane and sphere/sphere routines.
    if (!ffxSectionsPairOf(pair, x, nteA, nteB, typeA, 0, of) || pair->records == nullptr)
        return;
    const bool cone = typeA == 3;
    AG_SURFACE *sA = of.sA, *sB = of.sB;
    auto* pl = static_cast<const AG_PLANE_DATA*>(of.b);
    FfxSectionsReq reqB(sB);
    // Which of these outputs are used depends on the code: V is the centre for the walk round a
    // section, P and Q mark a touched ruling, and P with R and S with U give the two lines.
    double P[3], Q[3], R[3], S[3], T[3], U[3], V[3];
    int code = 0, sections = 0, sense = 0;
    if (cone) {
        auto* cd = static_cast<const AG_CONE_DATA*>(of.a);
        code = ag_plane_cone_test(pl, cd, ag_tol_point, P, Q, R, S, T, U, V);
        sections = 4;
        sense = cd->sense;
    } else {
        auto* cyl = static_cast<const AG_CYLINDER_DATA*>(of.a);
        code = ag_plane_cyl_test(pl, cyl, ag_tol_point, P, Q, R, S, T, U, V);
        sections = 2;
        sense = cyl->sense;
    }
    // Example: a cylinder has sections = 2, so 1 and 2 are sections, 3 and 4 a touched ruling and
    // 5 two rulings. A cone has sections = 4, so the same cases are 1 to 4, 5 and 6, and 7. Any
    // other code leaves the rings empty.
    if (code >= 1 && code <= sections) {
        const int degU2 = sA->mu == 2 ? 1 : 0;
        const int across = degU2 != 0 ? 1 : 0;
        // With mu equal to 2 the rim is the iso-v curve at the first v knot, otherwise the iso-u
        // curve at the first u knot. `across` names the direction whose knot is read, so it has to
        // change together with degU2.
        AG_CURVE* rim = ffxSectionsIso(sA, degU2, ffxSectionsFirstKnot(sA, across));
        if (cone) {
            // The rim is the larger end circle of the cone.
            auto* cd = static_cast<const AG_CONE_DATA*>(of.a);
            AG_CURVE* rim1 = ffxSectionsIso(sA, degU2, ffxSectionsLastKnot(sA, across));
            const double r0 = ffxSectionsRimRadius(rim, cd->C0, cd->axis);
            const double r1 = ffxSectionsRimRadius(rim1, cd->C0, cd->axis);
            // If the first rim could not be made, its radius of -1 lets the other one take its
            // place. The one left in rim1 is freed at once, and rim is null only when neither end
            // gave a usable curve.
            if (r1 > r0)
                std::swap(rim, rim1);
            ag_curve_free(&rim1);
        }
        if (rim == nullptr)
            return;
        const auto piece = cone ? ag_ffx_cone_plane_piece : ag_ffx_cylinder_plane_piece;
        // The pieces share one rim, which is freed right after the walk; the builders only borrow
        // it. Code 2, the circle, reaches them as a flag.
        ffxSectionsWalk(pair, V, pl->normal, cone ? ag_sqrt_eps : ag_tol_angle_sin, err,
                        [&](const AG_FFX_BPOINT* s, const AG_FFX_BPOINT* e, const double*, double) {
                            piece(s, e, code == 2 ? 1 : 0, degU2, rim, x, pair, reqB.ready, nteA,
                                  nteB, err);
                        });
        ag_curve_free(&rim);
    } else if (code == sections + 1 || code == sections + 2) {
        ffxSectionsTouchLine(pair, sense, code == sections + 1, P, Q, nteA, nteB);
    } else if (code == sections + 3) {
        ffxSectionsTwoLines(pair, P, R, S, U, nteA, nteB);
    }
}

} // namespace

void ag_ffx_cylinder_plane(AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    ffxSectionsRevolvedPlane(pair, x, nteA, nteB, err, 2);
}

void ag_ffx_cone_plane(AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    ffxSectionsRevolvedPlane(pair, x, nteA, nteB, err, 3);
}

void ag_ffx_sphere_plane(int* counter, AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB,
                         int* err) {
    FfxSectionsPairOf of;
    if (!ffxSectionsPairOf(pair, x, nteA, nteB, 4, 0, of))
        return;
    AG_FACE *fA = of.fA, *fB = of.fB;
    AG_SURFACE *sA = of.sA, *sB = of.sB;
    auto* sph = static_cast<const AG_SPHERE_DATA*>(of.a);
    auto* pl = static_cast<const AG_PLANE_DATA*>(of.b);
    int st = 0;
    // The section test takes tagged records, so the data of both surfaces are copied into local
    // ones with their type codes set.
    AG_SRF_ANALYTIC pa{}, sa{};
    pa.type = ag_srf_analytic_type(sB);
    pa.plane = *pl;
    sa.type = 4;
    sa.sphere = *sph;
    double C[3] = {0, 0, 0}, r = 0;
    const int code = ag_plane_sphere_section(&pa, &sa, ag_tol_point, C, &r);
    // Only codes 1 to 3 go on to a circle. A radius below the point tolerance, or one that is NaN,
    // builds nothing.
    if (code < 1 || code > 3 || !ffxSectionsFinite(C, 3) || !(r >= ag_tol_point))
        return;
    const int iso = code == 2 || code == 3 ? 1 : 0;
    // One set of seam points serves all the pieces of this circle. It must be released on every
    // way out from here on, the error return included.
    AG_FFX_SPLIT_PTS seams{};
    ag_srf_circle_seam_points(sA, C, pl->normal, r, ag_sqrt_eps, &seams, &st);
    if (st != 0) {
        if (err != nullptr)
            *err = st;
        ag_ffx_split_pts_free(&seams);
        return;
    }
    FfxSectionsReq reqB(sB);
    // With boundary points the circle is cut into arcs; without them it crosses no face edge, so
    // one point clear of the edges can stand for the whole circle.
    if (pair->records != nullptr) {
        ffxSectionsWalk(
            pair, C, pl->normal, ag_tol_angle_sin, err,
            [&](const AG_FFX_BPOINT* s, const AG_FFX_BPOINT* e, const double* N, double sweep) {
                ag_ffx_sphere_plane_piece(s, e, nullptr, C, N, r, sweep, iso, &seams, x, pair,
                                          reqB.ready, counter, nteA, nteB, err);
            });
    } else {
        double N[3], E1[3], E2[3];
        ag_v_copy(pl->normal, N, 3);
        // No boundary point can orient the loop, so the faces do. Example: equal flipnorm values
        // with sense 1 keep the plane's normal, while sense other than 1 or unequal values reverse
        // it.
        if ((fA->flipnorm == fB->flipnorm) != (sph->sense == 1))
            ag_v_negate(N, N, 3);
        double P[3];
        if (ag_v_frame3(N, N, E1, E2) != nullptr &&
            ffxSectionsLoopPoint(pair, C, r, E1, E2, false, err, P) == 1)
            ag_ffx_sphere_plane_piece(nullptr, nullptr, P, C, N, r, kFfxSectionsTwoPi, iso, &seams,
                                      x, pair, reqB.ready, counter, nteA, nteB, err);
    }
    ag_ffx_split_pts_free(&seams);
}

void ag_ffx_sphere_sphere(int* counter, AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB,
                          int* err) {
    FfxSectionsPairOf of;
    if (!ffxSectionsPairOf(pair, x, nteA, nteB, 4, 4, of))
        return;
    AG_FACE *fA = of.fA, *fB = of.fB;
    AG_SURFACE *sA = of.sA, *sB = of.sB;
    auto* a = static_cast<const AG_SPHERE_DATA*>(of.a);
    auto* b = static_cast<const AG_SPHERE_DATA*>(of.b);
    int st = 0;
    double dev = 0, C[3] = {0, 0, 0}, N[3] = {0, 0, 1}, r = 0;
    int isoA = 0, isoB = 0;
    // Code 5 is the only case built here; every other relation of the two spheres returns with
    // empty rings.
    if (ag_sphere_pair_test(a, b, ag_tol_point, &dev, C, N, &r, &isoA, &isoB) != 5 ||
        !ffxSectionsFinite(C, 3) || !ffxSectionsFinite(N, 3) || !(r >= ag_tol_point))
        return;
    isoA = isoA > 1 ? 1 : 0;
    isoB = isoB > 1 ? 1 : 0;
    AG_FFX_SPLIT_PTS seams{};
    ag_srf_circle_seam_points(sA, C, N, r, ag_sqrt_eps, &seams, &st);
    // The second sphere's seam points go to the same holder, since an arc lies on both spheres.
    // They are not asked for once the first call has failed.
    if (st == 0)
        ag_srf_circle_seam_points(sB, C, N, r, ag_sqrt_eps, &seams, &st);
    if (st != 0) {
        if (err != nullptr)
            *err = st;
        ag_ffx_split_pts_free(&seams);
        return;
    }
    if (pair->records != nullptr) {
        // The arcs take Nw, the normal as the walk has turned it, and not the N of the pair test,
        // which may point the other way; the sweep is counted about Nw.
        ffxSectionsWalk(
            pair, C, N, ag_tol_angle_sin, err,
            [&](const AG_FFX_BPOINT* s, const AG_FFX_BPOINT* e, const double* Nw, double sweep) {
                ag_ffx_sphere_sphere_piece(s, e, nullptr, C, Nw, r, sweep, isoA, isoB, &seams, x,
                                           pair, counter, nteA, nteB, err);
            });
    } else {
        double M[3], E1[3], E2[3];
        ag_v_copy(N, M, 3);
        // Here equal flipnorm values keep the normal and unequal ones reverse it; the spheres' own
        // sense plays no part.
        if (fA->flipnorm != fB->flipnorm)
            ag_v_negate(M, M, 3);
        double P[3];
        if (ag_v_frame3(M, M, E1, E2) != nullptr &&
            ffxSectionsLoopPoint(pair, C, r, E1, E2, true, err, P) == 1)
            ag_ffx_sphere_sphere_piece(nullptr, nullptr, P, C, M, r, kFfxSectionsTwoPi, isoA, isoB,
                                       &seams, x, pair, counter, nteA, nteB, err);
    }
    ag_ffx_split_pts_free(&seams);
}

int ag_ffx_sphere_cylinder(AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    FfxSectionsPairOf of;
    if (!ffxSectionsPairOf(pair, x, nteA, nteB, 4, 2, of))
        return 0;
    AG_SURFACE *sA = of.sA, *sB = of.sB;
    auto* sph = static_cast<const AG_SPHERE_DATA*>(of.a);
    auto* cyl = static_cast<const AG_CYLINDER_DATA*>(of.b);
    int st = 0;
    double P[3], Q[3], R[3];
    const int code = ag_cyl_sphere_test(cyl, sph, ag_tol_point, P, Q, R);
    // Code 1 alone hands the pair back as not handled. The other codes outside 3 to 7 count as
    // handled with nothing to build.
    if (code == 1)
        return 0;
    if (code < 3 || code > 7)
        return 1;
    if (pair->records == nullptr)
        return 1;
    const double r = cyl->radius;
    // Codes 3, 4 and 5 use the circle about P, code 6 the one about Q, and code 7 both. Each has
    // the cylinder's radius and its own seam set, so that a piece is split only by the points of
    // its circle.
    const bool has[2] = {code != 6, code == 6 || code == 7};
    const double* centre[2] = {P, Q};
    AG_FFX_SPLIT_PTS seams[2] = {};
    for (int i = 0; i < 2 && st == 0; ++i)
        if (has[i]) {
            ag_srf_circle_seam_points(sA, centre[i], cyl->axis, r, ag_sqrt_eps, &seams[i], &st);
            if (st == 0)
                ag_srf_circle_seam_points(sB, centre[i], cyl->axis, r, ag_sqrt_eps, &seams[i], &st);
        }
    auto freeSeams = [&]() {
        ag_ffx_split_pts_free(&seams[0]);
        ag_ffx_split_pts_free(&seams[1]);
    };
    if (st != 0) {
        freeSeams();
        return 0;
    }
    const int tangent = code == 3 || code == 4 ? 1 : 0;
    AG_FFX_BPOINT* head = pair->records;
    AG_FFX_BPOINT* S = head;
    do {
        if (S->codeA < 0) {
            int which = code == 6 ? 1 : 0;
            // With two circles the start is matched by its distance along the axis. Example: with
            // tolerance 0.001, distances of 0 to P and 5 to Q pick the first circle. If both are
            // within tolerance the nearer wins, and the second on a tie; if neither is, the walk
            // ends and the built pieces stay.
            if (code == 7) {
                double d0[3], d1[3];
                ag_v_sub(S->point, P, d0, 3);
                ag_v_sub(S->point, Q, d1, 3);
                const double h0 = std::fabs(ag_v_dot(d0, cyl->axis, 3));
                const double h1 = std::fabs(ag_v_dot(d1, cyl->axis, 3));
                if (h0 <= ag_tol_point)
                    which = h1 <= ag_tol_point && h1 <= h0 ? 1 : 0;
                else if (h1 <= ag_tol_point)
                    which = 1;
                else
                    break;
            }
            const double* C = centre[which];
            // The axis is copied and turned afresh for each start, unlike in ffxSectionsWalk,
            // because successive starts may lie on different circles.
            double N[3];
            ag_v_copy(cyl->axis, N, 3);
            ffxSectionsOrient(S, C, N);
            double e[3], t[3];
            ag_v_sub(S->point, C, e, 3);
            if (!(ag_v_len(e, 3) >= ag_tol_point))
                break;
            ag_v_normalize(e, 3);
            ag_v_cross(N, e, t);
            const double w = ag_ffx_bpoint_tol(S);
            double a0 = 0, sweep = 0;
            if (ag_ffx_bpoint_circle_angle(S, C, N, e, t, w, ag_tol_angle_sin, &a0) != 0) {
                if (AG_FFX_BPOINT* E = ag_ffx_bpoint_next_on_circle(pair, S, C, N, e, t, w,
                                                                    ag_tol_angle_sin, &sweep)) {
                    const int iso =
                        ag_sphere_circle_iso(sph, C, N, ag_tol_point, ag_tol_angle_sin) > 1 ? 1 : 0;
                    ag_ffx_sphere_cylinder_piece(S, E, C, N, r, sweep, iso, tangent, &seams[which],
                                                 x, pair, nteA, nteB, err);
                    // Returning 0 here does not empty the rings: pieces built before the error are
                    // still in them.
                    if (err != nullptr && *err != 0) {
                        freeSeams();
                        return 0;
                    }
                }
            }
        }
        S = S->next;
    } while (S != nullptr && S != head);
    freeSeams();
    return 1;
}

int ag_ffx_cyl_plane(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB, int* status) {
    // The 1 also comes back after a failure or with empty lists, so a caller has to look at status
    // to learn of an error.
    ag_ffx_cylinder_plane(pair, tol, listA, listB, status);
    return 1;
}
