/*
 * Builds new trimming edges for quadric face pairs that meet in rulings or circles: cylinder with
 * cone, cone with cone, and a sphere touching a cone along a circle. Each entry first checks
 * surface types and special position and answers 0 when they do not fit. It then orders the
 * boundary points along the curve, tests the middle of each stretch against both faces, and turns
 * the accepted stretches into pieces with a 3-D curve and two parameter curves. The pieces are
 * converted together at the end, or all freed once err is set.
 */
#include "Components/Geometry/IntersectionCurves/agFfxTangentPairs.h"

#include "Components/Geometry/IntersectionCurves/agSweepConeQuadric.h"
#include "Components/Geometry/IntersectionCurves/agSweepConeSphere.h"
#include "Components/Geometry/IntersectionCurves/agXcrvCallbacks.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kTangentPairsTwoPi = 2 * M_PI;
constexpr double kTangentPairsUvTol = 1e-7;

// Describes the latest call of ag_ffx_sphere_cone and keeps its value until the next one.
int gTangentPairsTouching = 0;

AG_FACE* tangentPairsFaceA(AG_FFX_PAIR* p) {
    return static_cast<AG_FACE*>(p->keyA);
}
AG_FACE* tangentPairsFaceB(AG_FFX_PAIR* p) {
    return static_cast<AG_FACE*>(p->keyB);
}
AG_SURFACE* tangentPairsSrf(AG_FACE* f) {
    return f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
}

// Clears the outputs before the tests, so an entry that answers 0 early leaves null in both
// instead of an old ring.
bool tangentPairsUsable(AG_FFX_PAIR* pair, AG_TEDL** nteA, AG_TEDL** nteB) {
    if (nteA != nullptr)
        *nteA = nullptr;
    if (nteB != nullptr)
        *nteB = nullptr;
    return pair != nullptr && nteA != nullptr && nteB != nullptr &&
           tangentPairsSrf(tangentPairsFaceA(pair)) != nullptr &&
           tangentPairsSrf(tangentPairsFaceB(pair)) != nullptr;
}

// The first failure is kept. The piece loops take a non-zero *err as a reason to stop, so it must
// be 0 when an entry is called; a value left from before would end the work at the first midpoint.
void tangentPairsErr(int* err, int value) {
    if (err != nullptr && *err == 0)
        *err = value;
}

// (u, v) of P on an analytic surface within 1e-7: 1 found, 0 off it, -1
// on a failure (err set).
int tangentPairsUv(AG_SURFACE* srf, const double* P, double* uv, int* err) {
    int st = 0;
    const int t = ag_srf_analytic_type(srf);
    int on = 0;
    if (t == 2)
        on = ag_cylinder_point_uv(srf, P, &uv[0], &uv[1], kTangentPairsUvTol, &st);
    else if (t == 3)
        on = ag_cone_point_uv(srf, P, &uv[0], &uv[1], kTangentPairsUvTol, &st);
    else if (t == 4)
        on = ag_sphere_point_uv(srf, P, &uv[0], &uv[1], kTangentPairsUvTol, &st);
    else
        on = ag_analytic_point_uv_global(srf, P, &uv[0], &uv[1], kTangentPairsUvTol, &st);
    // A status outranks the found flag, so a failed placement is not mistaken for a point off the
    // surface.
    if (st != 0) {
        tangentPairsErr(err, st);
        return -1;
    }
    return on != 0 ? 1 : 0;
}

// Whether P lies on the face's surface inside the face.
int tangentPairsInside(AG_FACE* f, const double* P, int* err) {
    double uv[2] = {0, 0};
    const int on = tangentPairsUv(tangentPairsSrf(f), P, uv, err);
    // Hands on 0 and -1 unchanged, so callers can tell a point outside from a failure.
    if (on <= 0)
        return on;
    // A face without ob has no boundary to test against, so lying on the surface is enough.
    if (f->ob == nullptr)
        return 1;
    int tangential = 0;
    return ag_face_uv_inside(uv[0], uv[1], f->ob, &tangential) > 0 ? 1 : 0;
}

// Copies the ring's pointers into an array, which callers sort and extend; the records and their
// links stay untouched and still belong to the pair.
std::vector<AG_FFX_BPOINT*> tangentPairsPoints(AG_FFX_PAIR* pair) {
    std::vector<AG_FFX_BPOINT*> out;
    AG_FFX_BPOINT* head = pair->records;
    if (head == nullptr)
        return out;
    AG_FFX_BPOINT* P = head;
    do {
        out.push_back(P);
        P = P->next;
    } while (P != nullptr && P != head);
    return out;
}

double tangentPairsFrameKey(void* ctx, const double* P) {
    return ag_ffx_frame_angle(static_cast<const AG_FFX_CONE_FRAME*>(ctx), P);
}

// The (u, v) of one end on a surface with the (u, v) direction of T.
bool tangentPairsUvDir(AG_SURFACE* srf, const double* P, const double* T, double* uv, double* duv,
                       int* err) {
    // False without err means that P is off the surface, the evaluation failed or T has no (u, v)
    // direction; err is set just for a failed placement. Callers use the difference to skip one
    // piece or to stop altogether.
    if (tangentPairsUv(srf, P, uv, err) <= 0)
        return false;
    double S[3], Su[3], Sv[3];
    if (ag_srf_eval_deriv(uv[0], uv[1], srf, S, Su, Sv) < 0)
        return false;
    int st = 0;
    ag_dir_to_uv(T, Su, Sv, duv, &st);
    return st == 0;
}

} // namespace

int ag_ffx_cone_frame(AG_SURFACE* cone, AG_FFX_CONE_FRAME* frame, double* sinHalf) {
    if (cone == nullptr || frame == nullptr || ag_srf_analytic_type(cone) != 3)
        return 0;
    int st = 0;
    auto* d = static_cast<const AG_CONE_DATA*>(ag_srf_analytic_data(cone, &st));
    // Written as negated comparisons so that a NaN is refused too. r1 must exceed r0: equal radii
    // would divide by zero below, and a cone that narrows along its axis is not taken.
    if (d == nullptr || st != 0 || !(d->height > 0) || !(d->r1 > d->r0) || !std::isfinite(d->r0) ||
        !std::isfinite(d->r1))
        return 0;
    // The apex lies beyond the small end: r0 h / (r1 - r0) along -axis.
    const double back = d->r0 * d->height / (d->r1 - d->r0);
    // The radius grows by (r1 - r0) / height per unit of axis, so it reaches zero at this distance
    // before C0. With r0 = 3, r1 = 6 and height 4 the apex lies 4 before C0; r0 = 0 puts it at C0
    // itself.
    ag_v_add_scaled(d->C0, -back, d->axis, frame->apex, 3);
    // W runs against the axis, from the wide end towards the apex.
    ag_v_negate(d->axis, frame->W, 3);
    double T[3];
    if (ag_v_frame3(frame->W, T, frame->U, frame->V) == nullptr)
        return 0;
    if (sinHalf != nullptr) {
        // Radius difference over slant length: radii 3 and 6 over height 4 give 3 / 5 = 0.6.
        const double dr = d->r1 - d->r0;
        *sinHalf = dr / std::sqrt(dr * dr + d->height * d->height);
    }
    return 1;
}

// Points of one ruling share this angle, because moving along the ruling just scales the vector
// from the apex; this lets a sort bring them together. The angle runs from V towards U within
// -pi..pi, and the part of the vector along W drops out.
double ag_ffx_frame_angle(const AG_FFX_CONE_FRAME* frame, const double* P) {
    double d[3];
    ag_v_sub(P, frame->apex, d, 3);
    return std::atan2(ag_v_dot(d, frame->U, 3), ag_v_dot(d, frame->V, 3));
}

// origin must point to six doubles, a point followed by a direction. The key grows along that
// direction and is a signed distance when the direction has unit length.
double ag_ffx_axis_key_cb(void* origin, const double* P) {
    const double* O = static_cast<const double*>(origin);
    double d[3];
    ag_v_sub(P, O, d, 3);
    return ag_v_dot(d, O + 3, 3);
}

int ag_ffx_sphere_cone_touching() {
    return gTangentPairsTouching;
}

// Places both ends before correcting the seam, since the correction needs their (u, v) directions;
// T0 and T1 must therefore point along the travel from P0 to P1. On the answer 0 the outputs may
// be partly filled.
int ag_cone_uv_pair_with_tangents(AG_SURFACE* cone, const double* P0, const double* T0,
                                  const double* P1, const double* T1, double tol, double* uv0,
                                  double* uv1, int* err) {
    double d0[2] = {0, 0}, d1[2] = {0, 0};
    (void)tol;
    if (!tangentPairsUvDir(cone, P0, T0, uv0, d0, err) ||
        !tangentPairsUvDir(cone, P1, T1, uv1, d1, err))
        return 0;
    ag_uv_seam_adjust(cone, uv0, d0, uv1, d1);
    return 1;
}

// Turns stretches between neighbouring boundary points on shared rulings into straight pieces. The
// frame groups the points by ruling, and key, a point and a direction as six doubles, orders them
// within one. Fewer than two points leave nteA and nteB as they came.
void ag_ffx_ruling_pieces(AG_FFX_PAIR* pair, const AG_FFX_CONE_FRAME* frame, double* key, int merge,
                          AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    std::vector<AG_FFX_BPOINT*> pts = tangentPairsPoints(pair);
    const int n = static_cast<int>(pts.size());
    if (n < 2)
        return;
    ag_ptr_sort_by_key(pts.data(), tangentPairsFrameKey, const_cast<AG_FFX_CONE_FRAME*>(frame), n);
    // A group is a chain in which each angle is within 1e-7 of the one before. Angles 0.5, 0.5 and
    // 2.0 give a group of two and a group of one, and just the first is sorted again along the
    // key's direction.
    for (int i = 0; i < n;) {
        int j = i + 1;
        while (j < n && std::fabs(ag_ffx_frame_angle(frame, pts[j]->point) -
                                  ag_ffx_frame_angle(frame, pts[j - 1]->point)) < 1e-7)
            ++j;
        if (j - i > 1)
            ag_ptr_sort_by_key(pts.data() + i, ag_ffx_axis_key_cb, key, j - i);
        i = j;
    }
    AG_FACE* fA = tangentPairsFaceA(pair);
    AG_FACE* fB = tangentPairsFaceB(pair);
    AG_FFX_PIECE* list = nullptr;
    // The last point of one ruling is paired with the first of the next as well. The midpoint test
    // discards that pair, because the chord between two rulings passes through the inside of the
    // cone and its middle is off the surface.
    for (int k = 0; k + 1 < n; ++k) {
        double M[3];
        ag_v_midpoint(pts[k]->point, pts[k + 1]->point, M, 3);
        const int inA = tangentPairsInside(fA, M, err);
        const int inB = inA > 0 ? tangentPairsInside(fB, M, err) : 0;
        if (err != nullptr && *err != 0)
            break;
        if (inA <= 0 || inB <= 0)
            continue;
        AG_FFX_BPOINT* s = nullptr;
        AG_FFX_BPOINT* e = nullptr;
        // The sort fixes which points are neighbours, but the direction of the piece comes from
        // the tangent at pts[k] and from whether the two normal flips agree.
        ag_ffx_bpoints_order(fA->flipnorm == fB->flipnorm ? 1 : 0, pts[k], pts[k + 1], &s, &e);
        // Two boundary points at one place, as where edges of both faces meet, leave no line to
        // build.
        if (ag_v_dist(s->point, e->point, 3) < ag_tol_point)
            continue;
        AG_SPLINE* bs = ag_spline_line(s->point, e->point, 3);
        // The ruling is taken as straight in both parameter planes, so the (u, v) values stored
        // with the two ends are enough.
        AG_SPLINE* bsA = ag_spline_line(s->uvA, e->uvA, 2);
        AG_SPLINE* bsB = ag_spline_line(s->uvB, e->uvB, 2);
        int c0 = 0, c1 = 0, lhs = 0, rhs = 0, tangent = 0, st = 0;
        // One sum tests four u values at once, since a NaN or an infinity in one of them carries
        // through.
        if (bs == nullptr || bsA == nullptr || bsB == nullptr ||
            !std::isfinite(s->uvA[0] + s->uvB[0] + e->uvA[0] + e->uvB[0])) {
            ag_spline_destroy(&bs);
            ag_spline_destroy(&bsA);
            ag_spline_destroy(&bsB);
            continue;
        }
        ag_ffx_spline_piece_codes(bs, fA, fB, &c0, &c1, &lhs, &rhs, &tangent, &st);
        if (st != 0) {
            tangentPairsErr(err, st);
            ag_spline_destroy(&bs);
            ag_spline_destroy(&bsA);
            ag_spline_destroy(&bsB);
            break;
        }
        // A tangent piece is stored with both side codes 0, whatever the code routine answered.
        if (tangent != 0)
            lhs = rhs = 0;
        // The list takes over the three curves when the push succeeds, so they are freed here just
        // for a failed push.
        if (ag_ffx_piece_push(bs, bsA, bsB, s->idA, e->idA, c0, c1, lhs, rhs, tangent, 0, 0, 0,
                              &list) == nullptr) {
            ag_spline_destroy(&bs);
            ag_spline_destroy(&bsA);
            ag_spline_destroy(&bsB);
        }
    }
    // A failure also drops the pieces already built, so no partial set reaches the caller.
    if (err != nullptr && *err != 0) {
        ag_ffx_pieces_free(&list);
        return;
    }
    if (merge != 0)
        list = ag_ffx_pieces_merge(list);
    ag_ffx_pieces_to_tedls(list, nteA, nteB);
}

// Needs the cylinder as A and the cone as B; the other order answers 0. The answer 1 means the
// case was settled here, even when no stretch lies in both faces and both rings are null.
int ag_ffx_cylinder_cone(AG_FFX_PAIR* pair, AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    if (!tangentPairsUsable(pair, nteA, nteB))
        return 0;
    AG_SURFACE* cyl = tangentPairsSrf(tangentPairsFaceA(pair));
    AG_SURFACE* cone = tangentPairsSrf(tangentPairsFaceB(pair));
    if (ag_srf_analytic_type(cyl) != 2 || ag_srf_analytic_type(cone) != 3)
        return 0;
    // A boundary point at the cone's apex: the general method decides.
    if (cone->poleu != 0 || cone->polev != 0)
        for (AG_FFX_BPOINT* P : tangentPairsPoints(pair))
            if (ag_srf_uv_pole_side(cone, P->uvB[0], P->uvB[1]) >= 0)
                return 0;
    int st = 0;
    auto* c = static_cast<const AG_CYLINDER_DATA*>(ag_srf_analytic_data(cyl, &st));
    AG_FFX_CONE_FRAME frame{};
    double sinHalf = 0;
    if (c == nullptr || st != 0 || ag_ffx_cone_frame(cone, &frame, &sinHalf) == 0)
        return 0;
    // Lines are all that is built below, so a common ruling must be established first, from the
    // cone's apex, axis and half-angle and the cylinder's axis and radius.
    if (ag_cycn_common_ruling(frame.apex, frame.W, c->C0, c->axis, c->radius, sinHalf) == 0)
        return 0;
    auto* cd = static_cast<const AG_CONE_DATA*>(ag_srf_analytic_data(cone, &st));
    // A ruling makes an angle below 90 degrees with the cone's axis, so the distance along that
    // axis puts the points of one ruling in order.
    double key[6];
    ag_v_copy(cd->C0, key, 3);
    ag_v_copy(cd->axis, key + 3, 3);
    // With merge 0 the pieces stay cut at the boundary points, unlike those of the cone/cone case.
    ag_ffx_ruling_pieces(pair, &frame, key, 0, nteA, nteB, err);
    return err != nullptr && *err != 0 ? 0 : 1;
}

int ag_ffx_cone_cone(AG_FFX_PAIR* pair, AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    if (!tangentPairsUsable(pair, nteA, nteB))
        return 0;
    AG_SURFACE* sA = tangentPairsSrf(tangentPairsFaceA(pair));
    AG_SURFACE* sB = tangentPairsSrf(tangentPairsFaceB(pair));
    AG_FFX_CONE_FRAME fa{}, fb{};
    // Despite their names, sA2 and sB2 receive the sines of the half-angles, not their squares.
    double sA2 = 0, sB2 = 0;
    if (ag_ffx_cone_frame(sA, &fa, &sA2) == 0 || ag_ffx_cone_frame(sB, &fb, &sB2) == 0)
        return 0;
    int st = 0;
    auto* da = static_cast<const AG_CONE_DATA*>(ag_srf_analytic_data(sA, &st));
    // Class 1 stands for shared rulings: one common apex, or a line through both apexes that is a
    // ruling of each cone. Class 2 needs both axes parallel to the line through the apexes, which
    // puts the cones on one axis, so that they meet in circles. Whatever stays 3 is answered with
    // 0.
    int cls = 3;
    if (ag_v_dist(fa.apex, fb.apex, 3) <= 1e-7) {
        cls = 1;
    } else {
        double u[3], w[3];
        ag_v_sub(fa.apex, fb.apex, u, 3);
        ag_v_normalize(u, 3);
        ag_v_negate(u, w, 3);
        const double cB = ag_v_dot(u, fb.W, 3), cA = ag_v_dot(w, fa.W, 3);
        // The line through the apexes is a ruling when its angle to the axis equals the
        // half-angle; squared sine and squared cosine then add up to 1. For a half-angle of 30
        // degrees that is 0.25 + 0.75. Squaring makes the signs of u and w irrelevant.
        if (std::fabs(1 - sB2 * sB2 - cB * cB) < 1e-7 && std::fabs(1 - sA2 * sA2 - cA * cA) < 1e-7)
            cls = 1;
        else if (std::fabs(1 - std::fabs(ag_v_dot(u, fa.W, 3))) < 1e-7 &&
                 std::fabs(1 - std::fabs(ag_v_dot(u, fb.W, 3))) < 1e-7)
            cls = 2;
    }
    if (cls == 3)
        return 0;
    // Without boundary points the case counts as settled, with both rings null.
    if (pair->records == nullptr)
        return 1;
    if (cls == 1) {
        double key[6];
        ag_v_copy(da->C0, key, 3);
        ag_v_copy(da->axis, key + 3, 3);
        // Groups by angle about B's apex but orders along A's axis. The two can be mixed because a
        // shared ruling lies on both cones.
        ag_ffx_ruling_pieces(pair, &fb, key, 1, nteA, nteB, err);
    } else {
        ag_ffx_cone_cone_circle_pieces(pair, da->C0, da->axis, nteA, nteB, err);
    }
    return err != nullptr && *err != 0 ? 0 : 1;
}

// Cuts the circle through the first boundary point into arcs at the angles of the boundary points
// and keeps the arcs lying in both faces. base and axis must describe the common axis of the two
// cones.
void ag_ffx_cone_cone_circle_pieces(AG_FFX_PAIR* pair, const double* base, const double* axis,
                                    AG_TEDL** nteA, AG_TEDL** nteB, int* err) {
    std::vector<AG_FFX_BPOINT*> pts = tangentPairsPoints(pair);
    if (pts.size() < 1)
        return;
    double T[3], E1[3], E2[3];
    if (ag_v_frame3(axis, T, E1, E2) == nullptr)
        return;
    // Angle about the axis in 0..2 pi, from E1 towards E2.
    auto angleOf = [&](const double* P) {
        double d[3];
        ag_v_sub(P, base, d, 3);
        double a = std::atan2(ag_v_dot(d, E2, 3), ag_v_dot(d, E1, 3));
        return a < 0 ? a + kTangentPairsTwoPi : a;
    };
    std::sort(pts.begin(), pts.end(), [&](AG_FFX_BPOINT* a, AG_FFX_BPOINT* b) {
        return angleOf(a->point) < angleOf(b->point);
    });
    // Repeating the first point closes the ring, so the stretch from the last point back to the
    // first is handled by the same loop. A single boundary point gives one full circle.
    pts.push_back(pts.front());
    // The circle of the first point.
    double C[3], d[3];
    // The centre is the foot of the first point on the axis. Of the other points just angle and id
    // are used, so they are taken to lie on this same circle.
    ag_v_sub(pts[0]->point, base, d, 3);
    ag_v_add_scaled(base, ag_v_dot(d, T, 3), T, C, 3);
    const double r = ag_v_dist(pts[0]->point, C, 3);
    // A first point on the axis defines no circle; the negated test turns away a NaN radius as
    // well.
    if (!(r >= ag_tol_point))
        return;
    // Angles restart at the first point, which is also handed to the arc builder. Points at 1.0,
    // 2.5 and 4.0 become 0, 1.5 and 3.0. The repeated first point would give 0 again and is set to
    // 2 pi, so the arcs are 0..1.5, 1.5..3.0 and 3.0..2 pi.
    const double a0 = angleOf(pts[0]->point);
    std::vector<double> ang;
    for (size_t i = 0; i < pts.size(); ++i) {
        double a = angleOf(pts[i]->point) - a0;
        if (a < 0)
            a += kTangentPairsTwoPi;
        ang.push_back(a);
    }
    ang.back() = kTangentPairsTwoPi;
    AG_FACE* fA = tangentPairsFaceA(pair);
    AG_FACE* fB = tangentPairsFaceB(pair);
    AG_SURFACE* sA = tangentPairsSrf(fA);
    AG_SURFACE* sB = tangentPairsSrf(fB);
    AG_FFX_PIECE* list = nullptr;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        // Angle times radius is arc length, so arcs no longer than the point tolerance are left
        // out, such as those between coinciding boundary points.
        if (!(ang[i + 1] - ang[i] > ag_tol_point / r))
            continue;
        AG_SPLINE* arc = ag_spline_arc_angles_3d(C, T, r, pts[0]->point, ang[i], ang[i + 1]);
        if (arc == nullptr)
            continue;
        const double t0 = ag_knot(arc->node0), t1 = ag_knot(arc->noden);
        double M[4], P0[4], P1[4], D0[4], D1[4];
        ag_spline_point_at((t0 + t1) / 2, arc, M);
        // The middle can stand for the whole arc because no boundary point of the pair lies
        // between its ends.
        const int inA = tangentPairsInside(fA, M, err);
        const int inB = inA > 0 ? tangentPairsInside(fB, M, err) : 0;
        if ((err != nullptr && *err != 0) || inA <= 0 || inB <= 0) {
            ag_spline_destroy(&arc);
            if (err != nullptr && *err != 0)
                break;
            continue;
        }
        ag_spline_deriv_at(t0, arc, P0, D0);
        ag_spline_deriv_at(t1, arc, P1, D1);
        double uvA0[2], uvA1[2], uvB0[2], uvB1[2];
        // The end tangents decide the side of the seam on each cone, so an end on the seam gets
        // the (u, v) reached from within the arc. An end that cannot be placed drops this arc
        // alone, unless err was set.
        if (ag_cone_uv_pair_with_tangents(sA, P0, D0, P1, D1, kTangentPairsUvTol, uvA0, uvA1,
                                          err) == 0 ||
            ag_cone_uv_pair_with_tangents(sB, P0, D0, P1, D1, kTangentPairsUvTol, uvB0, uvB1,
                                          err) == 0) {
            ag_spline_destroy(&arc);
            if (err != nullptr && *err != 0)
                break;
            continue;
        }
        // Both parameter lines take the arc's knot range, so the three curves start and end at the
        // same parameters.
        AG_SPLINE* bsA = ag_spline_line_on(t0, t1, uvA0, uvA1, 2);
        AG_SPLINE* bsB = ag_spline_line_on(t0, t1, uvB0, uvB1, 2);
        int c0 = 0, c1 = 0, lhs = 0, rhs = 0, tangent = 0, st = 0;
        if (bsA != nullptr && bsB != nullptr)
            ag_ffx_spline_piece_codes(arc, fA, fB, &c0, &c1, &lhs, &rhs, &tangent, &st);
        if (bsA == nullptr || bsB == nullptr || st != 0) {
            ag_spline_destroy(&arc);
            ag_spline_destroy(&bsA);
            ag_spline_destroy(&bsB);
            if (st != 0) {
                tangentPairsErr(err, st);
                break;
            }
            continue;
        }
        if (tangent != 0)
            lhs = rhs = 0;
        // The closing entry of pts gives the last arc the first point's id, so the circle closes
        // on one vertex.
        if (ag_ffx_piece_push(arc, bsA, bsB, pts[i]->idA, pts[i + 1]->idA, c0, c1, lhs, rhs,
                              tangent, 0, 0, 0, &list) == nullptr) {
            ag_spline_destroy(&arc);
            ag_spline_destroy(&bsA);
            ag_spline_destroy(&bsB);
        }
    }
    if (err != nullptr && *err != 0) {
        ag_ffx_pieces_free(&list);
        return;
    }
    list = ag_ffx_pieces_merge(list);
    ag_ffx_pieces_to_tedls(list, nteA, nteB);
}

namespace {

// Reverses the sense of the answer: ag_cnsp_point gives 0 on failure, this gives 0 on success and
// 1 on failure. T may be null when just the point is wanted.
int tangentPairsCnspPoint(double t, void* data, double* P, double* T) {
    auto* r = static_cast<AG_SWEEP_CONE_SPHERE*>(data);
    if (ag_cnsp_point(t, r, P, r->s) == 0)
        return 1;
    if (T != nullptr && ag_cnsp_tangent(t, r, T, r->s) == 0)
        return 1;
    return 0;
}

// *status is written on failure and left alone otherwise, so it must be 0 beforehand. It becomes 1
// when the sweep gives no point or tangent, the placement's own code if there is one, and 2 when
// the point is off srf or no (u, v) direction can be found.
void tangentPairsCnspUv(double t, void* data, double* uv, double* duv, int* status,
                        AG_SURFACE* srf) {
    auto* r = static_cast<AG_SWEEP_CONE_SPHERE*>(data);
    double P[3], T[3];
    if (ag_cnsp_point(t, r, P, r->s) == 0 || ag_cnsp_tangent(t, r, T, r->s) == 0) {
        *status = 1;
        return;
    }
    int err = 0;
    if (!tangentPairsUvDir(srf, P, T, uv, duv, &err))
        *status = err != 0 ? err : 2;
}

// Fits the sweep to the evaluator form used for piece codes and end ids, which has no status to
// return.
void tangentPairsCnspEval(double t, void* ctx, double* P, double* D) {
    tangentPairsCnspPoint(t, ctx, P, D);
}

} // namespace

// data must be an AG_SWEEP_CONE_SPHERE: it supplies both the sweep and the surface on which the
// swept point is placed. The cone callback differs just in that surface.
void ag_ffx_cnsp_sphere_uv_cb(double t, void* data, double* uv, double* duv, int* status) {
    tangentPairsCnspUv(t, data, uv, duv, status, static_cast<AG_SWEEP_CONE_SPHERE*>(data)->sphere);
}

void ag_ffx_cnsp_cone_uv_cb(double t, void* data, double* uv, double* duv, int* status) {
    tangentPairsCnspUv(t, data, uv, duv, status, static_cast<AG_SWEEP_CONE_SPHERE*>(data)->cone);
}

int ag_ffx_cnsp_point_cb(double t, void* data, double* P, double* T) {
    return tangentPairsCnspPoint(t, data, P, T);
}

// Needs the sphere as A and the cone as B. An answer of 0 has two meanings, told apart by
// ag_ffx_sphere_cone_touching(): 1 there means the touching position was recognised but the
// construction failed, 0 that the case does not apply. The answer 1 may come with both rings null.
int ag_ffx_sphere_cone(int* counter, AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB,
                       int* err) {
    gTangentPairsTouching = 0;
    if (!tangentPairsUsable(pair, nteA, nteB) || !std::isfinite(x) || !(x > 0))
        return 0;
    AG_FACE* fA = tangentPairsFaceA(pair);
    AG_FACE* fB = tangentPairsFaceB(pair);
    AG_SURFACE* sphere = tangentPairsSrf(fA);
    AG_SURFACE* cone = tangentPairsSrf(fB);
    if (ag_srf_analytic_type(sphere) != 4 || ag_srf_analytic_type(cone) != 3)
        return 0;
    // Boundary points with ids (tangents along the pieces).
    const std::vector<AG_FFX_BPOINT*> bp = tangentPairsPoints(pair);
    // The 64 slots beyond the ring's size take piece ends that are not boundary points; a piece
    // adds two at most.
    const int cap = static_cast<int>(bp.size()) + 64;
    std::vector<double> pts(3 * static_cast<size_t>(cap)), tans(3 * static_cast<size_t>(cap));
    std::vector<int> ids(static_cast<size_t>(cap));
    int count = 0;
    ag_ffx_bpoints_collect_ids(pair, pts.data(), tans.data(), ids.data(), &count);
    int st = 0;
    AG_SWEEP_CONE_SPHERE minus{}, plus{};
    auto* sd = static_cast<const AG_SPHERE_DATA*>(ag_srf_analytic_data(sphere, &st));
    AG_FFX_CONE_FRAME frame{};
    double sinHalf = 0;
    if (sd == nullptr || st != 0 || ag_ffx_cone_frame(cone, &frame, &sinHalf) == 0 ||
        ag_cnsp_records(&minus, &plus, sphere, cone, &st) == 0 || st != 0)
        return 0;
    // Touching: the centre on the axis, at the distance r / sin(half-angle)
    // from the apex.
    double d[3];
    ag_v_sub(sd->centre, frame.apex, d, 3);
    const double D = ag_v_len(d, 3);
    double off[3];
    // Removes the part of d along the axis, so off is the centre's offset from the axis. The
    // centre's distance from the cone's rulings is D times sinHalf and must equal the radius: with
    // a sine of 0.6 and radius 3, the centre lies 5 from the apex.
    ag_v_add_scaled(d, -ag_v_dot(d, frame.W, 3), frame.W, off, 3);
    if (!(ag_v_len(off, 3) <= ag_tol_point) || !(std::fabs(D * sinHalf - sd->radius) < 1e-8))
        return 0;
    gTangentPairsTouching = 1;
    // Critical angles: knot-line crossings and boundary points, on the cone.
    std::vector<double> sp(3 * 256), uvA(2 * 256), uvB(2 * 256);
    const int ns =
        ag_ffx_iso_samples(sphere, cone, sp.data(), uvA.data(), uvB.data(), pair, 256, &st);
    if (st != 0) {
        tangentPairsErr(err, st);
        return 0;
    }
    // The first ns entries come from the knot-line samples, the next count entries from the
    // boundary points. Cutting at both keeps a piece from running across a sampled knot line or a
    // face boundary.
    std::vector<double> crit(static_cast<size_t>(ns + count) + 2);
    ag_cnsp_point_angles(&plus, sp.data(), ns, crit.data());
    ag_cnsp_point_angles(&plus, pts.data(), count, crit.data() + ns);
    std::vector<double> ang;
    for (int i = 0; i < ns + count; ++i) {
        double a = crit[static_cast<size_t>(i)];
        // A point without a finite angle gives no cut.
        if (!std::isfinite(a))
            continue;
        // Both limits are allowed here, so 0 and 2 pi can stand side by side in the list; the
        // closing step below allows for that.
        while (a > kTangentPairsTwoPi)
            a -= kTangentPairsTwoPi;
        while (a < 0)
            a += kTangentPairsTwoPi;
        ang.push_back(a);
    }
    if (ang.empty())
        ang.push_back(0);
    // Must come before the duplicate pass, which expects ascending values. That pass also reports
    // one value for an empty array, which is why a lone 0 was put in when no angle was found.
    std::sort(ang.begin(), ang.end());
    int na = static_cast<int>(ang.size());
    ag_dbl_unique_sorted(ang.data(), &na);
    ang.resize(static_cast<size_t>(na));
    // Closes the circle by repeating the first angle one turn later, unless the list already spans
    // a whole turn. Angles 1 and 3 become 1, 3 and 7.283, giving the pieces 1..3 and 3..7.283; a
    // single angle gives one piece of a full turn.
    if (na == 1 || std::fabs(ang.back() - ang.front() - kTangentPairsTwoPi) > 1e-7)
        ang.push_back(ang.front() + kTangentPairsTwoPi);
    plus.s = 1;
    AG_FFX_PIECE* list = nullptr;
    for (size_t i = 0; i + 1 < ang.size(); ++i) {
        const double a = ang[i], b = ang[i + 1];
        // The call takes no record, so the interval is state shared by the sweep routines and must
        // be set before this piece is evaluated.
        ag_cnsp_set_interval(a, b);
        double M[3];
        if (ag_cnsp_point((a + b) / 2, &plus, M, 1) == 0)
            continue;
        // The middle is tested on the cone's face first; the sphere's face is asked just when that
        // succeeds.
        const int inB = tangentPairsInside(fB, M, err);
        const int inA = inB > 0 ? tangentPairsInside(fA, M, err) : 0;
        if (err != nullptr && *err != 0)
            break;
        if (inA <= 0 || inB <= 0)
            continue;
        AG_SPLINE* bs = nullptr;
        AG_SPLINE* bsA = nullptr;
        AG_SPLINE* bsB = nullptr;
        int bst = 0;
        // The curves are built from b down to a. The calls for the codes and the end ids below
        // take the same order, so their first values belong to the end at b; changing one of the
        // three means changing all.
        ag_xcrv_build_from_callbacks(b, a, ag_ffx_cnsp_point_cb, &plus, ag_ffx_cnsp_sphere_uv_cb,
                                     &plus, ag_ffx_cnsp_cone_uv_cb, &plus, &bs, &bsA, &bsB, fA, fB,
                                     x, &bst);
        if (bst != 0) {
            ag_spline_destroy(&bs);
            ag_spline_destroy(&bsA);
            ag_spline_destroy(&bsB);
            tangentPairsErr(err, bst);
            break;
        }
        int c0 = 0, c1 = 0, lhs = 0, rhs = 0, tangent = 0;
        ag_ffx_cb_piece_codes(b, a, tangentPairsCnspEval, &plus, fA, fB, &c0, &c1, &lhs, &rhs,
                              &tangent, &st);
        if (tangent != 0)
            lhs = rhs = 0;
        int id0 = 0, id1 = 0;
        // Both ends may be new, so two free slots must remain; otherwise the ids stay 0. Ends
        // stored by one piece are found again by its neighbour: with cuts at 1 and 3, both pieces
        // use the same two ids.
        if (count + 2 <= cap)
            ag_ffx_cb_piece_end_ids(b, a, tangentPairsCnspEval, &plus, pts.data(), tans.data(),
                                    ids.data(), &count, counter, &id0, &id1);
        if (ag_ffx_piece_push(bs, bsA, bsB, id0, id1, c0, c1, lhs, rhs, tangent, x, x, x, &list) ==
            nullptr) {
            ag_spline_destroy(&bs);
            ag_spline_destroy(&bsA);
            ag_spline_destroy(&bsB);
        }
    }
    // The touching flag stays at 1 here, which tells the caller that the position was right and
    // the construction failed.
    if (err != nullptr && *err != 0) {
        ag_ffx_pieces_free(&list);
        return 0;
    }
    list = ag_ffx_pieces_merge(list);
    ag_ffx_pieces_to_tedls(list, nteA, nteB);
    return 1;
}
