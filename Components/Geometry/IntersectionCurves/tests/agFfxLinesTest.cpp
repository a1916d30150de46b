/*
 * Checks the straight intersection lines of two faces, for pairs of planes and pairs of cylinders.
 * A test builds a Pair of faces, adds boundary points by hand, each with a position, a direction,
 * a sense (-1 entering, 1 leaving) and a vertex id, and then calls the intersection function. That
 * joins entering to leaving points and returns two rings of records, one per face, which step
 * together as twins. FlRings holds the rings, and flExpectPairs compares their curves with both
 * surfaces.
 */
#include "Components/Geometry/IntersectionCurves/agAnalyticPair.h"
#include "Components/Geometry/IntersectionCurves/agFfxLines.h"
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using agffxtest::Pair;
using agffxtest::V3;

// Owns both rings, so they are released even when a failed ASSERT leaves the test early. The tests
// declare it after the faces; locals are destroyed in reverse order, so the rings go while the
// faces still exist.
struct FlRings {
    AG_TEDL* A = nullptr;
    AG_TEDL* B = nullptr;
    // Needed because declaring the copy constructor, even as deleted, suppresses the implicit
    // default one. Copying is barred since two copies would free the same rings.
    FlRings() = default;
    FlRings(const FlRings&) = delete;
    FlRings& operator=(const FlRings&) = delete;
    ~FlRings() {
        ag_tedl_ring_free(&A);
        ag_tedl_ring_free(&B);
    }
};

V3 flAlong(V3 P, double t, V3 d) {
    return {P[0] + t * d[0], P[1] + t * d[1], P[2] + t * d[2]};
}

// A NaN coordinate gives NaN or infinity, and neither passes an EXPECT_LT against a tolerance.
double flDist(const V3& a, const V3& b) {
    return std::hypot(a[0] - b[0], std::hypot(a[1] - b[1], a[2] - b[2]));
}

// Every pair of the rings: twins in step, and the 3-D edge followed by the
// surface images of both parameter curves (so it lies on both surfaces).
void flExpectPairs(const FlRings& r, const Pair& p, double tol) {
    const std::vector<AG_TEDL*> a = agffxtest::ring(r.A), b = agffxtest::ring(r.B);
    // The loop indexes b by a's size, so unequal rings must stop here. A failed ASSERT returns
    // from this helper only; the calling test carries on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "pair " << i);
        ASSERT_NE(a[i]->te, nullptr);
        ASSERT_NE(b[i]->te, nullptr);
        EXPECT_EQ(a[i]->te->twin, b[i]->te);
        EXPECT_EQ(b[i]->te->twin, a[i]->te);
        // Only the A record holds the 3-D edge, which is why the samples below are taken from a[i]
        // for both sides.
        EXPECT_EQ(b[i]->te->edge, nullptr);
        EXPECT_EQ(a[i]->V_id0, b[i]->V_id0);
        EXPECT_EQ(a[i]->V_id1, b[i]->V_id1);
        EXPECT_EQ(a[i]->ff_tan0, b[i]->ff_tan0);
        EXPECT_EQ(a[i]->ff_tan1, b[i]->ff_tan1);
        // Asking for 64 steps gives 65 points, both ends included. Edge and surface images are
        // compared index by index, so the curves must agree in parametrisation as well as in
        // shape.
        const std::vector<V3> e = agffxtest::samples(a[i]->te->edge, 64, 3);
        const struct {
            AG_FACE* f;
            AG_TEDL* d;
        } sides[] = {{p.A(), a[i]}, {p.B(), b[i]}};
        for (const auto& s : sides) {
            const std::vector<V3> img =
                agffxtest::imageSamples(static_cast<AG_SURFACE*>(s.f->srf), s.d->te->pedge, 64);
            ASSERT_EQ(img.size(), e.size());
            for (size_t k = 0; k < e.size(); ++k)
                EXPECT_LT(flDist(img[k], e[k]), tol) << "sample " << k;
        }
    }
}

// One step gives two samples, so end must be 0 for the start or 1 for the finish.
V3 flEdgeEnd(AG_TEDL* d, int end) {
    const std::vector<V3> e = agffxtest::samples(d->te->edge, 1, 3);
    return e[static_cast<size_t>(end)];
}

TEST(agFfxLines, PlanePlaneLine) {
    // Plane A is z = 0 and plane B is x = 2, so nB x nA = (1, 0, 0) x (0, 0, 1) = (0, -1, 0). The
    // line is x = 2, z = 0; y of L0 is left unchecked because it may be anywhere along the line.
    const V3 oA{0, 0, 0}, nA{0, 0, 1}, oB{2, 0, 0}, nB{1, 0, 0};
    double d[3], L0[3];
    ASSERT_EQ(ag_ffx_plane_plane_line(oA.data(), nA.data(), oB.data(), nB.data(), d, L0), 0);
    EXPECT_NEAR(d[0], 0, 1e-15);
    EXPECT_NEAR(d[1], -1, 1e-15) << "nB x nA";
    EXPECT_NEAR(L0[0], 2, 1e-15);
    EXPECT_NEAR(L0[2], 0, 1e-15);
    // A unit normal, as 0.36 + 0.64 = 1. Plane B is now 0.6 (x - 2) + 0.8 z = 0, which meets z = 0
    // at x = 2 again.
    const V3 tilt{0.6, 0, 0.8};
    ASSERT_EQ(ag_ffx_plane_plane_line(oA.data(), nA.data(), oB.data(), tilt.data(), d, L0), 0);
    EXPECT_NEAR(L0[2], 0, 1e-15) << "on plane A";
    EXPECT_NEAR((L0[0] - 2) * 0.6 + L0[2] * 0.8, 0, 1e-15) << "on plane B";
    // Opposite to nA, so the cross product vanishes and there is no line. L0 held x = 2 from the
    // call before, so the 0 checked below shows that it was written in this case too.
    const V3 up{0, 0, -1};
    EXPECT_EQ(ag_ffx_plane_plane_line(oA.data(), nA.data(), oB.data(), up.data(), d, L0), -1);
    EXPECT_EQ(L0[0], 0.0) << "origin A for parallel planes";
}

} // namespace

namespace {

// Face A on z = 0 over [-1, 1]^2, face B on x = 0 over [-1, 1]^2 (y, z).
struct FlCross {
    Pair p;
    double d[3] = {}, L0[3] = {};
    // bOffset shifts plane B along x. bNormalAxis is passed as the plane's u direction; with v
    // along z the default gives the normal (1, 0, 0).
    explicit FlCross(double bOffset = 0, V3 bNormalAxis = {0, 1, 0})
        : p(agffxtest::face(agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 1, 1}), 0,
                            true),
            agffxtest::face(
                agffxtest::plane({bOffset, 0, 0}, bNormalAxis, {0, 0, 1}, {-1, -1, 1, 1}), 0,
                true)) {}
};

TEST(agFfxLines, CrossingSquaresGiveOnePiece) {
    // Declared outside the inner block, so that the faces and rings have been destroyed by the
    // time live() is read.
    agalgtest::AllocCounter counter;
    {
        FlCross c;
        const auto* pa = static_cast<const AG_PLANE_DATA*>(
            ag_srf_analytic_data(static_cast<AG_SURFACE*>(c.p.A()->srf), nullptr));
        const auto* pb = static_cast<const AG_PLANE_DATA*>(
            ag_srf_analytic_data(static_cast<AG_SURFACE*>(c.p.B()->srf), nullptr));
        ASSERT_NE(pa, nullptr);
        ASSERT_NE(pb, nullptr);
        // The direction is computed from the surfaces' own normals, because its sign depends on
        // them and decides which end of the line is the entering one.
        ASSERT_EQ(
            ag_ffx_plane_plane_line(pa->origin, pa->normal, pb->origin, pb->normal, c.d, c.L0), 0);
        const V3 d{c.d[0], c.d[1], c.d[2]};
        // The common line is the y axis; it enters both squares at -d and
        // leaves at +d.
        c.p.add({-d[0], -d[1], -d[2]}, d, -1, 11, 0);
        // The last two arguments come back in the record: id 11 and tangent flag 0 at its start,
        // id 12 and flag 1 at its end.
        c.p.add({d[0], d[1], d[2]}, d, 1, 12, 1);
        FlRings r;
        EXPECT_EQ(ag_ffx_plane_plane(c.p.pair, 1e-6, &r.A, &r.B), 1);
        ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
        // The sides are mirrored: what is 1 on the left of face A's record is -1 on the left of
        // face B's.
        EXPECT_EQ(r.A->lhs, 1);
        EXPECT_EQ(r.A->rhs, -1);
        EXPECT_EQ(r.B->lhs, -1);
        EXPECT_EQ(r.B->rhs, 1);
        EXPECT_EQ(r.A->V_id0, 11);
        EXPECT_EQ(r.A->V_id1, 12);
        EXPECT_EQ(r.A->ff_tan1, 1);
        EXPECT_EQ(r.A->te->gcon, 0);
        EXPECT_EQ(r.A->te->e_tol, 0.0) << "exact on planes";
        flExpectPairs(r, c.p, 1e-12);
        for (const V3& P : agffxtest::samples(r.A->te->edge, 50, 3)) {
            EXPECT_LT(std::fabs(P[2]), 1e-12) << "on plane A";
            EXPECT_LT(std::fabs(P[0]), 1e-12) << "on plane B";
        }
        // The ends are (0, -1, 0) and (0, 1, 0), the middles of opposite sides of both squares, so
        // each end must be found on a boundary edge of A and of B.
        for (int end = 0; end < 2; ++end) {
            const V3 E = flEdgeEnd(r.A, end);
            AG_TEDGE* te = nullptr;
            double t = 0;
            int err = 0;
            EXPECT_NE(ag_face_point_on_edge(E.data(), c.p.A(), &te, &t, &err), 0)
                << "end " << end << " on a boundary edge of face A";
            EXPECT_NE(ag_face_point_on_edge(E.data(), c.p.B(), &te, &t, &err), 0)
                << "end " << end << " on a boundary edge of face B";
        }
        EXPECT_LT(flDist(flEdgeEnd(r.A, 0), {-d[0], -d[1], -d[2]}), 1e-15)
            << "from the entering point";
    }
    EXPECT_EQ(counter.live(), 0);
}

// The planes are 0.5 apart in the first round and the same in the second. Well-formed points are
// added, so the empty rings come from the lack of a common line and not from a lack of points. The
// return value is still 1.
TEST(agFfxLines, ParallelAndCoincidentPlanesGiveNothing) {
    for (double z : {0.5, 0.0}) {
        SCOPED_TRACE(z);
        Pair p(agffxtest::face(agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 1, 1}), 0,
                               true),
               agffxtest::face(agffxtest::plane({0, 0, z}, {1, 0, 0}, {0, 1, 0}, {-2, -2, 2, 2}), 1,
                               true));
        p.add({-1, 0, 0}, {1, 0, 0}, -1, 1);
        p.add({1, 0, 0}, {1, 0, 0}, 1, 2);
        FlRings r;
        EXPECT_EQ(ag_ffx_plane_plane(p.pair, 1e-6, &r.A, &r.B), 1);
        EXPECT_EQ(r.A, nullptr);
        EXPECT_EQ(r.B, nullptr);
    }
}

// Face A: the L made of [0, 2] x [0, 1] and [0, 1] x [0, 2] on z = 0 (its
// points given by hand), face B the vertical plane x + y = 2.4, which meets
// the L twice.
TEST(agFfxLines, LineThroughAnLShapedFaceGivesTwoPieces) {
    const double s = std::sqrt(0.5);
    // The plane of face A spans the whole square [0, 2] x [0, 2]; the L shape enters the test
    // through the four points alone.
    Pair p(
        agffxtest::face(agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2, 2}), 0, false),
        agffxtest::face(agffxtest::plane({2.4, 0, 0}, {-s, s, 0}, {0, 0, 1}, {-1, -1, 5, 1}), 0,
                        false));
    const V3 d{s, -s, 0}, L0{2.4, 0, 0};
    // Sorted along d. The line is inside the L from x = 0.4 to 1 and from 1.4 to 2; between them,
    // for example at (1.2, 1.2), both coordinates exceed 1 and it is outside. So the senses must
    // alternate: in, out, in, out.
    const V3 pts[4] = {{0.4, 2, 0}, {1, 1.4, 0}, {1.4, 1, 0}, {2, 0.4, 0}};
    // Given out of order: the ring's order does not matter.
    p.add(pts[2], d, -1, 3);
    p.add(pts[1], d, 1, 2);
    p.add(pts[0], d, -1, 1);
    p.add(pts[3], d, 1, 4);
    FlRings r;
    ag_ffx_line_pieces(p.pair, L0.data(), d.data(), 1e-6, ag_tol_angle_cos, 0, 1, -1, -1, 1, &r.A,
                       &r.B);
    const std::vector<AG_TEDL*> a = agffxtest::ring(r.A);
    ASSERT_EQ(a.size(), 2u);
    // Pieces come in the order in which their entering points were added: pts[2] went in first, so
    // the piece from 3 to 4 precedes the one from 1 to 2.
    EXPECT_EQ(a[0]->V_id0, 3);
    EXPECT_EQ(a[0]->V_id1, 4);
    EXPECT_EQ(a[1]->V_id0, 1);
    EXPECT_EQ(a[1]->V_id1, 2);
    EXPECT_LT(flDist(flEdgeEnd(a[1], 0), pts[0]), 1e-15);
    EXPECT_LT(flDist(flEdgeEnd(a[1], 1), pts[1]), 1e-15);
    flExpectPairs(r, p, 1e-12);
}

TEST(agFfxLines, WhichBoundaryPointsStartAndEndAPiece) {
    const V3 d{0, 1, 0}, L0{0, 0, 0};
    const double tol = ag_tol_point;
    struct Case {
        const char* what;
        std::vector<std::pair<double, int>> pts; // parameter, sense
        std::vector<V3> dirs;                    // empty: all along d
        std::vector<std::pair<int, int>> want;   // vertex ids of pieces
    };
    // Vertex ids are positions in pts. In the first row the point at half the tolerance is too
    // near the start, so the piece runs from 0 to 2. In the fourth, 0.7 is nearer than 1.5 and
    // wins although it was added later. In the last, the leaving point at -1 lies behind the start
    // and cannot end anything.
    const std::vector<Case> cases = {
        {"a leaving point within the point tolerance does not end the piece",
         {{0, -1}, {0.5 * tol, 1}, {1, 1}},
         {},
         {{0, 2}}},
        {"a point whose tangent runs against the line is neither start nor end",
         {{0, -1}, {0.5, 1}, {1, 1}},
         {d, {0, -1, 0}, d},
         {{0, 2}}},
        {"a leaving point may close two pieces",
         {{0, -1}, {0.4, -1}, {1, 1}},
         {},
         {{0, 2}, {1, 2}}},
        {"the nearest leaving point ends the piece", {{0, -1}, {1.5, 1}, {0.7, 1}}, {}, {{0, 2}}},
        {"no leaving point: nothing", {{0, -1}, {-1, 1}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both faces reach from y = -5 to y = 5 along the line, so the parameters used above, -1
        // to 1.5, fall well inside them.
        Pair p(agffxtest::face(agffxtest::plane({0, -5, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 1, 10}),
                               0, false),
               agffxtest::face(agffxtest::plane({0, -5, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 10, 1}),
                               0, false));
        for (size_t i = 0; i < c.pts.size(); ++i)
            p.add(flAlong(L0, c.pts[i].first, d), c.dirs.empty() ? d : c.dirs[i], c.pts[i].second,
                  int(i));
        FlRings r;
        ag_ffx_line_pieces(p.pair, L0.data(), d.data(), tol, ag_tol_angle_cos, 0, 1, -1, -1, 1,
                           &r.A, &r.B);
        const std::vector<AG_TEDL*> a = agffxtest::ring(r.A);
        // Must be fatal, since the loop below indexes want by the size of the ring.
        ASSERT_EQ(a.size(), c.want.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->V_id0, c.want[i].first);
            EXPECT_EQ(a[i]->V_id1, c.want[i].second);
        }
        flExpectPairs(r, p, 1e-12);
    }
}

// At 1000 along the line an offset of 900 tol passes and one of 1100 tol does not, so the
// allowance there is about tol times the distance. A fixed allowance of 1e-6 would turn down both,
// as 900 tol is already 9e-4.
TEST(agFfxLines, DistanceToleranceGrowsWithDistance) {
    const V3 d{1, 0, 0}, L0{0, 0, 0};
    const double tol = 1e-6;
    // The braces zero the remaining fields, so the point differs from the line only in its y
    // offset.
    const AG_FFX_BPOINT near = [&] {
        AG_FFX_BPOINT b{};
        b.point[0] = 1000;
        b.point[1] = 900 * tol;
        b.dir[0] = 1;
        return b;
    }();
    AG_FFX_BPOINT far = near;
    far.point[1] = 1100 * tol;
    double t = 0;
    EXPECT_EQ(ag_ffx_bpoint_on_line(&near, L0.data(), d.data(), tol, ag_tol_angle_cos, &t), 1);
    EXPECT_NEAR(t, 1000, 1e-9);
    EXPECT_EQ(ag_ffx_bpoint_on_line(&far, L0.data(), d.data(), tol, ag_tol_angle_cos, &t), 0);
    AG_FFX_BPOINT bad = near;
    // Comparisons with NaN are false, so a test written as "reject if too far" would let this
    // point through; the expected answer is 0.
    bad.point[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ag_ffx_bpoint_on_line(&bad, L0.data(), d.data(), tol, ag_tol_angle_cos, &t), 0);
}

struct FlCylinders {
    Pair p;
    FlCylinders(V3 a0, V3 a1, double ra, V3 b0, V3 b1, double rb, int flipA = 0, int flipB = 0)
        : p(agffxtest::face(flCylinder(a0, a1, ra), flipA, true),
            agffxtest::face(flCylinder(b0, b1, rb), flipB, true)) {}
    // Static because the constructor calls it while p is still being initialised. P and Q are the
    // two ends of the axis.
    static AG_SURFACE* flCylinder(V3 P, V3 Q, double r) {
        int st = 0;
        return ag_srf_cylinder(P.data(), Q.data(), r, &st);
    }
    const AG_CYLINDER_DATA* data(AG_FACE* f) const {
        return static_cast<const AG_CYLINDER_DATA*>(
            ag_srf_analytic_data(static_cast<AG_SURFACE*>(f->srf), nullptr));
    }
};

// Pythagoras: the squared distance to C0 less the squared part along the axis, which must have
// unit length. With C0 at the origin and the axis along z, P = (3, 4, 2) gives sqrt(29 - 4) = 5.
double flAxisDist(const AG_CYLINDER_DATA* c, const V3& P) {
    const V3 r{P[0] - c->C0[0], P[1] - c->C0[1], P[2] - c->C0[2]};
    const double t = r[0] * c->axis[0] + r[1] * c->axis[1] + r[2] * c->axis[2];
    return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] - t * t);
}

TEST(agFfxLines, ParallelCylindersCutInTwoLines) {
    agalgtest::AllocCounter counter;
    {
        // Unit circles with centres 1.5 apart cross at x = 0.75, y = +-sqrt(1 - 0.5625), about
        // +-0.661, so the cylinders share two lines parallel to z.
        FlCylinders c({0, 0, 0}, {0, 0, 2}, 1, {1.5, 0, 0}, {1.5, 0, 2}, 1);
        const AG_CYLINDER_DATA* ca = c.data(c.p.A());
        const AG_CYLINDER_DATA* cb = c.data(c.p.B());
        ASSERT_NE(ca, nullptr);
        ASSERT_NE(cb, nullptr);
        double P[3], Q[3], R[3], S[3], T[3], U[3], V[3], dev;
        // Result 5 is the two-line case: P and Q are the ends of the first line with direction R,
        // S and T those of the second with direction U. They are used below as boundary points, so
        // they need not be worked out by hand.
        ASSERT_EQ(ag_cyl_pair_test(ca, cb, ag_tol_point, P, Q, R, S, T, U, V, &dev), 5);
        c.p.add({P[0], P[1], P[2]}, {R[0], R[1], R[2]}, -1, 1);
        c.p.add({Q[0], Q[1], Q[2]}, {R[0], R[1], R[2]}, 1, 2);
        c.p.add({S[0], S[1], S[2]}, {U[0], U[1], U[2]}, -1, 3);
        c.p.add({T[0], T[1], T[2]}, {U[0], U[1], U[2]}, 1, 4);
        FlRings r;
        int status = 0;
        EXPECT_EQ(ag_ffx_cylinder_cylinder(c.p.pair, &r.A, &r.B, &status), 1);
        EXPECT_EQ(status, 0);
        const std::vector<AG_TEDL*> a = agffxtest::ring(r.A), b = agffxtest::ring(r.B);
        ASSERT_EQ(a.size(), 2u);
        EXPECT_EQ(a[0]->V_id0, 1);
        EXPECT_EQ(a[1]->V_id0, 3);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(a[i]->lhs, 1);
            EXPECT_EQ(a[i]->rhs, -1);
            EXPECT_EQ(b[i]->lhs, -1);
            EXPECT_EQ(b[i]->rhs, 1);
            EXPECT_EQ(a[i]->te->gcon, 0);
            for (const V3& X : agffxtest::samples(a[i]->te->edge, 40, 3)) {
                EXPECT_NEAR(flAxisDist(ca, X), 1, 1e-12);
                EXPECT_NEAR(flAxisDist(cb, X), 1, 1e-12);
            }
            // Unlike the plane case, where e_tol is exactly 0, a deviation up to the point
            // tolerance is accepted here.
            EXPECT_LE(a[i]->te->e_tol, ag_tol_point);
        }
        flExpectPairs(r, c.p, 1e-9);
    }
    EXPECT_EQ(counter.live(), 0);
}

// The axes are 2 apart, the sum of the radii, so there is one common line and the surfaces are
// tangent along it. That shows as gcon 1 instead of 0, and as equal left and right values of size
// 2 instead of 1 and -1. The sign is left open by taking the absolute value.
TEST(agFfxLines, CylindersTouchingAlongALine) {
    for (int flipA = 0; flipA < 2; ++flipA) {
        SCOPED_TRACE(flipA);
        // B outside A, touching along x = 0, y = 1.
        FlCylinders c({0, 0, 0}, {0, 0, 2}, 1, {0, 2, 0}, {0, 2, 2}, 1, flipA, 0);
        c.p.add({0, 1, 0}, {0, 0, 1}, -1, 1, 0);
        c.p.add({0, 1, 2}, {0, 0, 1}, 1, 2, 0);
        FlRings r;
        int status = 0;
        EXPECT_EQ(ag_ffx_cylinder_cylinder(c.p.pair, &r.A, &r.B, &status), 1);
        ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
        EXPECT_EQ(r.A->te->gcon, 1);
        EXPECT_EQ(r.B->te->gcon, 1);
        EXPECT_EQ(std::abs(r.A->lhs), 2);
        EXPECT_EQ(r.A->lhs, r.A->rhs);
        EXPECT_EQ(std::abs(r.B->lhs), 2);
        EXPECT_EQ(r.B->lhs, r.B->rhs);
        flExpectPairs(r, c.p, 1e-9);
    }
}

// The axes are perpendicular, so the cylinders do not meet in straight lines. Here the function
// returns 0, against 1 in the other tests, and leaves both rings null. A point is added so that
// this is not just the result of an empty pair.
TEST(agFfxLines, CrossingCylindersAreHandedOn) {
    FlCylinders c({0, 0, -2}, {0, 0, 2}, 1, {-2, 0, 0.5}, {2, 0, 0.5}, 0.5);
    c.p.add({0, 0.5, 0.5}, {1, 0, 0}, -1, 1);
    FlRings r;
    int status = 0;
    EXPECT_EQ(ag_ffx_cylinder_cylinder(c.p.pair, &r.A, &r.B, &status), 0);
    EXPECT_EQ(r.A, nullptr);
    EXPECT_EQ(r.B, nullptr);
}

// The same rings go through every call, so each null check also shows that no earlier call left a
// record behind. A return value of 1 does not mean that records were made: it also comes back for
// an empty pair, a null pair and planes given to the cylinder function.
TEST(agFfxLines, CarelessInputGivesNoRecords) {
    FlCross c;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    FlRings r;
    // No boundary points at all.
    EXPECT_EQ(ag_ffx_plane_plane(c.p.pair, 1e-6, &r.A, &r.B), 1);
    EXPECT_EQ(r.A, nullptr);
    // Points with NaN data.
    c.p.add({0, nan, 0}, {0, -1, 0}, -1, 1);
    c.p.add({0, -1, 0}, {nan, -1, 0}, 1, 2);
    // The tolerance is NaN as well as the points, so no comparison in the call can rely on it.
    EXPECT_EQ(ag_ffx_plane_plane(c.p.pair, nan, &r.A, &r.B), 1);
    EXPECT_EQ(r.A, nullptr);
    EXPECT_EQ(ag_ffx_plane_plane(nullptr, 1e-6, &r.A, &r.B), 1);
    int status = 0;
    EXPECT_EQ(ag_ffx_cylinder_cylinder(c.p.pair, &r.A, &r.B, &status), 1)
        << "planes, not cylinders";
    EXPECT_EQ(r.A, nullptr);
    const V3 L0{0, 0, 0}, d{0, 1, 0};
    ag_ffx_line_piece_build(nullptr, nullptr, 0, 1, -1, -1, 1, c.p.pair, &r.A, &r.B);
    EXPECT_EQ(r.A, nullptr);
    (void)L0;
    (void)d;
}

} // namespace

namespace {

TEST(agFfxLines, PieceOnAPlanarBilinearQuadGetsItsExactCurve) {
    // Face A: a twisted planar quad on z = 0 (type 21); face B: the plane
    // x = 1 over y, z in [-1, 3] x [-1, 1].
    const V3 P00{0, 0, 0}, P10{3, 0, 0}, P11{2.5, 2, 0}, P01{-0.5, 1.5, 0};
    // The corners form no parallelogram, so height is not proportional to v: y = 1.5 v + 0.5 u v.
    // On x = 1 at v = 0.5, u is 1.25 / 3 and y about 0.854, not half of the top height 1.75. A
    // curve even in v would therefore not run evenly along the edge.
    AG_SURFACE* quad = ag_srf_bilinear_4pt(P00.data(), P10.data(), P11.data(), P01.data(), 1, 1);
    ASSERT_NE(quad, nullptr);
    ASSERT_EQ(quad->stype, 21);
    Pair p(agffxtest::face(quad, 0, false),
           agffxtest::face(agffxtest::plane({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -1, 3, 1}), 0,
                           false));
    const auto* pa = static_cast<const AG_PLANE_DATA*>(ag_srf_analytic_data(quad, nullptr));
    const auto* pb = static_cast<const AG_PLANE_DATA*>(
        ag_srf_analytic_data(static_cast<AG_SURFACE*>(p.B()->srf), nullptr));
    ASSERT_NE(pa, nullptr);
    ASSERT_NE(pb, nullptr);
    double d[3], L0[3];
    ASSERT_EQ(ag_ffx_plane_plane_line(pa->origin, pa->normal, pb->origin, pb->normal, d, L0), 0);
    // The line x = 1, z = 0 crosses the quad from y = 0 to the top side.
    const double yTop = 1.5 + 0.5 * (1 + 0.5) / 3.0; // on P01 -> P11
    const V3 lo{1, 0, 0}, hi{1, yTop, 0};
    // The sign of d depends on the two normals, so the entering point is chosen to be the one that
    // d leads away from.
    const bool up = d[1] > 0;
    const V3 dir{d[0], d[1], d[2]};
    p.add(up ? lo : hi, dir, -1, 1);
    p.add(up ? hi : lo, dir, 1, 2);
    FlRings r;
    ag_ffx_plane_plane(p.pair, 1e-6, &r.A, &r.B);
    ASSERT_EQ(agffxtest::ring(r.A).size(), 1u);
    const AG_SPLINE* onA = static_cast<AG_CURVE*>(r.A->te->pedge)->bs0;
    const AG_SPLINE* onB = static_cast<AG_CURVE*>(r.B->te->pedge)->bs0;
    EXPECT_EQ(onA->m, 2);
    EXPECT_NE(onA->rat, 0) << "rational quadratic on the quad";
    EXPECT_EQ(onB->m, 1) << "straight on the other plane";
    // The quad's curve meets the edge's points at its ends and middle and
    // runs along it in between (the two parametrisations differ there).
    const std::vector<V3> e = agffxtest::samples(r.A->te->edge, 64, 3);
    // flExpectPairs would not do here, as it wants every sample of the image to coincide with the
    // edge's. On the quad only the distance to the line is checked for all samples.
    const std::vector<V3> img = agffxtest::imageSamples(quad, r.A->te->pedge, 64);
    const V3 along{d[0], d[1], d[2]};
    for (size_t k = 0; k < img.size(); ++k)
        EXPECT_LT(agffxtest::lineDist(img[k], e.front(), along), 1e-12) << k;
    // Of the 65 samples these are the start, the middle and the end.
    for (size_t k : {size_t(0), size_t(32), size_t(64)})
        EXPECT_LT(flDist(img[k], e[k]), 1e-12) << k;
    const std::vector<V3> imgB =
        agffxtest::imageSamples(static_cast<AG_SURFACE*>(p.B()->srf), r.B->te->pedge, 64);
    // On plane B the curve is straight and evenly run, so here every sample must match the edge's
    // own.
    for (size_t k = 0; k < imgB.size(); ++k)
        EXPECT_LT(flDist(imgB[k], e[k]), 1e-12) << k;
}

} // namespace
