/*
 * Builds small analytic surfaces as control nets and checks the description the library derives
 * from them: its type, its data and when it is derived anew. A profile from line or quarterArcs
 * goes to revolve, which combines it with a unit circle in a Flat, builds the surface and writes
 * the claimed type into stype; planeNet does so for four corners. The tests ask for type and data,
 * then spoil or edit the net and ask again. The edit tests read the description beforehand, so
 * that a stale cached one would show. Direct writes to Pw bypass the library, so they can be
 * noticed from the net alone.
 */
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfExtend.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agSurfaceClass.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using agalgtest::Flat;

namespace {

// The cosine of 45 degrees, about 0.7071, is the weight of the middle control point of a quarter
// arc. Its inverse, about 1.4142, is that point's distance from the centre of a unit arc.
const double kRootHalf = std::sqrt(2.0) / 2;

// A profile in the (radius, height) plane with its weights and knots.
struct Profile {
    // Degree m and span count n, where n also counts the empty spans between repeated knots. There
    // are n + m control points: four quarter arcs have m = 2 and n = 7, so 9 points and 7 + 4 - 1
    // = 10 knots.
    int m;
    int n;
    std::vector<double> knots; // n + 2m - 1
    // Coordinates are plain, not multiplied by their weights; revolve relies on this when it
    // multiplies radii and weights separately.
    std::vector<double> rho, z, w;
};

// Degree 1 with one span over 0 to 1 and unit weights, so the height at parameter t is z0 + (z1 -
// z0) * t. The edit tests take their expected end heights from this.
Profile line(double r0, double z0, double r1, double z1) {
    return {1, 1, {0, 1}, {r0, r1}, {z0, z1}, {1, 1}};
}

// A circle of radius r about (c, zc) in the profile plane, from angle a in
// quarters (the full circle: four quarter spans).
Profile quarterArcs(double c, double zc, double r, double a0, int quarters) {
    Profile p{2, 2 * quarters - 1, {}, {}, {}, {}};
    // Each integer is a knot twice. At the ends this clamps the degree 2 curve; inside it makes
    // the curve pass through the joint of two quarters, so quarter k covers the parameters k to k
    // + 1.
    for (int k = 0; k <= quarters; ++k) {
        p.knots.push_back(k);
        p.knots.push_back(k);
    }
    for (int k = 0; k <= 2 * quarters; ++k) {
        const double a = a0 + k * M_PI / 4;
        // Even points lie on the circle. Odd ones lie where the tangents at the two ends of a
        // quarter meet, at r / cos 45 degrees: for r = 1.5 at about 2.1213, and the weight 0.7071
        // brings the curve back to 1.5.
        const double s = k % 2 == 1 ? 1 / kRootHalf : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? kRootHalf : 1.0);
    }
    return p;
}

// The profile revolved about the z axis by a full circle of four quarter
// spans; the circle runs in u unless profileInU.
AG_SURFACE* revolve(const Profile& p, int stype, bool profileInU) {
    // The radius of 1 lets the profile's radius act as a plain factor below. The last of the nine
    // points falls on the first up to rounding, which closes the surface.
    const Profile circle = quarterArcs(0, 0, 1, 0, 4);
    Flat f;
    f.dim = 3;
    f.rational = true;
    const Profile& pu = profileInU ? p : circle;
    const Profile& pv = profileInU ? circle : p;
    f.mu = pu.m;
    f.nu = pu.n;
    f.mv = pv.m;
    f.nv = pv.n;
    f.U = pu.knots;
    f.V = pv.knots;
    // The net must have its full size before f.at gives out addresses into it. A point takes four
    // values: three coordinates and the weight.
    f.P.assign(static_cast<size_t>(f.cu() * f.cv() * 4), 0.0);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            // The circle's index and the profile's index trade places with the direction, so the
            // formulas below need no second version.
            const int ic = profileInU ? j : i, ip = profileInU ? i : j;
            double* P = f.at(i, j);
            const double rho = p.rho[static_cast<size_t>(ip)];
            // Radii multiply and weights multiply, as in a tensor product of two rational curves.
            // For a cylinder of radius 2, the circle's first corner (1, 1) becomes (2, 2, z) with
            // weight 0.7071.
            P[0] = circle.rho[static_cast<size_t>(ic)] * rho;
            P[1] = circle.z[static_cast<size_t>(ic)] * rho;
            P[2] = p.z[static_cast<size_t>(ip)];
            P[3] = circle.w[static_cast<size_t>(ic)] * p.w[static_cast<size_t>(ip)];
        }
    AG_SURFACE* s = agalgtest::build(f);
    if (s != nullptr) {
        // The type is a claim that the recogniser tests against the net, so a caller may pass a
        // wrong one on purpose, as the sphere net typed 5 does.
        s->stype = stype;
        ag_srf_set_poles(s);
    }
    return s;
}

// Takes the twelve coordinates of the corners with u running fastest: P(0, 0), P(1, 0), P(0, 1),
// P(1, 1). The corners need not lie in one plane.
AG_SURFACE* planeNet(std::initializer_list<double> pts, int stype) {
    Flat f;
    f.dim = 3;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = pts;
    AG_SURFACE* s = agalgtest::build(f);
    s->stype = stype;
    return s;
}

// Moves the control point at the middle of the domain radially (in x, y)
// by d: the net's row j, all points of column i.
void pushOut(AG_SURFACE* s, int i, int j, double d) {
    // Starts at the first corner and takes i steps in u, then j in v, so both indices must lie
    // inside the net.
    AG_SNODE* n = s->node0;
    for (int k = 0; k < i; ++k)
        n = n->unext;
    for (int k = 0; k < j; ++k)
        n = n->vnext;
    double* P = n->Pw;
    // A value of -1 marks a net whose points are stored multiplied by their weight. The move is
    // made on the divided coordinates and multiplied back, so d is a true distance in either
    // storage.
    const bool homogeneous = s->ratu == -1 || s->ratv == -1;
    const double w = homogeneous ? P[3] : 1.0;
    // The point must lie off the z axis, since len divides below. A point at (-1, 0) with d = 1e-3
    // goes to (-1.001, 0).
    const double x = P[0] / w, y = P[1] / w, len = std::hypot(x, y);
    P[0] = (x + d * x / len) * w;
    P[1] = (y + d * y / len) * w;
}

} // namespace

// The expected values come straight from the profile or the corners, and the tolerances leave room
// for little more than rounding.
TEST(SurfaceAnalytic, RecognisesExactSurfaces) {
    {
        SCOPED_TRACE("cylinder");
        AG_SURFACE* s = revolve(line(2, -1, 2, 3), 2, true);
        ASSERT_EQ(ag_srf_analytic_type(s), 2);
        // Starts at a value that is not the expected 0, so the check below proves that the call
        // wrote it.
        int status = 9;
        auto* c = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(s, &status));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(status, 0);
        // With the profile in u the circles run in v, and the cylinder reports that as direction
        // 1.
        EXPECT_EQ(c->direction, 1);
        // Counts the four quarter arcs, not the n = 7 of the circle's knot vector, which includes
        // three empty spans.
        EXPECT_EQ(c->spans, 4);
        EXPECT_NEAR(c->radius, 2, 1e-13);
        EXPECT_NEAR(c->height, 4, 1e-13);
        EXPECT_NEAR(c->C0[2], -1, 1e-13);
        EXPECT_NEAR(c->C1[2], 3, 1e-13);
        EXPECT_NEAR(c->axis[2], 1, 1e-13);
        // The sign itself is left open here; the reversed cylinder below fixes how it must change.
        EXPECT_EQ(std::abs(c->sense), 1);
        // The same cylinder with its rulings reversed faces the other way.
        AG_SURFACE* r = revolve(line(2, 3, 2, -1), 2, true);
        ASSERT_EQ(ag_srf_analytic_type(r), 2);
        auto* rc = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(r, nullptr));
        EXPECT_EQ(rc->sense, -c->sense);
        // The axis runs from C0 to C1. The profile now starts at z = 3 and ends at z = -1, so the
        // axis points down.
        EXPECT_NEAR(rc->axis[2], -1, 1e-13);
        agalgtest::freeSrf(r);
        agalgtest::freeSrf(s);
    }
    {
        SCOPED_TRACE("cone, large end first");
        AG_SURFACE* s = revolve(line(3, 0, 1, 2), 3, true);
        ASSERT_EQ(ag_srf_analytic_type(s), 3);
        auto* c = static_cast<AG_CONE_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(c, nullptr);
        // The small end comes first whatever the order in the net. The profile starts with radius
        // 3 at z = 0, yet r0 is the radius 1 at z = 2, and the axis points from there down to the
        // large end.
        EXPECT_NEAR(c->r0, 1, 1e-13);
        EXPECT_NEAR(c->r1, 3, 1e-13);
        EXPECT_NEAR(c->C0[2], 2, 1e-13);
        EXPECT_NEAR(c->axis[2], -1, 1e-13);
        EXPECT_EQ(c->direction, 1);
        agalgtest::freeSrf(s);
    }
    {
        SCOPED_TRACE("cone with an apex");
        AG_SURFACE* s = revolve(line(0, 0, 2, 2), 3, true);
        ASSERT_EQ(ag_srf_analytic_type(s), 3);
        auto* c = static_cast<AG_CONE_DATA*>(ag_srf_analytic_data(s, nullptr));
        // The apex radius is compared exactly: a tiny non-zero remainder would fail here.
        EXPECT_EQ(c->r0, 0.0);
        EXPECT_NEAR(c->r1, 2, 1e-13);
        EXPECT_NEAR(c->height, 2, 1e-13);
        agalgtest::freeSrf(s);
    }
    {
        SCOPED_TRACE("sphere");
        // Two quarters from -90 to 90 degrees give the half circle from the lower pole to the
        // upper one, with its ends on the axis of revolution.
        AG_SURFACE* s = revolve(quarterArcs(0, 0, 1.5, -M_PI / 2, 2), 4, false);
        ASSERT_EQ(ag_srf_analytic_type(s), 4);
        auto* c = static_cast<AG_SPHERE_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(c, nullptr);
        // Here the circles run in u and the answer is still 1, as it is for the cylinder with
        // circles in v. The number must therefore be read together with the type.
        EXPECT_EQ(c->direction, 1);
        EXPECT_NEAR(c->radius, 1.5, 1e-13);
        // Either direction of the axis is accepted, so its absolute value is compared.
        EXPECT_NEAR(std::fabs(c->axis[2]), 1, 1e-13);
        EXPECT_NEAR(ag_v_len(c->centre, 3), 0, 1e-13);
        // The reference direction is +x, where the circle of revolution starts at angle 0.
        EXPECT_NEAR(c->ref[0], 1, 1e-13);
        agalgtest::freeSrf(s);
    }
    {
        SCOPED_TRACE("torus");
        // A full circle of radius 1 about the point at radius 3 and height 0.5, which gives the
        // major and minor radii and the centre's height below.
        AG_SURFACE* s = revolve(quarterArcs(3, 0.5, 1, 0, 4), 5, false);
        ASSERT_EQ(ag_srf_analytic_type(s), 5);
        auto* c = static_cast<AG_TORUS_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->direction, 1);
        EXPECT_NEAR(c->major, 3, 1e-13);
        EXPECT_NEAR(c->minor, 1, 1e-13);
        EXPECT_NEAR(c->centre[2], 0.5, 1e-13);
        EXPECT_NEAR(c->ref[0], 1, 1e-13);
        agalgtest::freeSrf(s);
    }
    {
        SCOPED_TRACE("surface of revolution");
        // One quadratic span with unit weights is a parabola, so the surface has circles round the
        // axis but is no cylinder, cone, sphere or torus.
        Profile bulb{2, 1, {0, 0, 1, 1}, {1, 3, 1}, {0, 1, 2}, {1, 1, 1}};
        AG_SURFACE* s = revolve(bulb, 6, false);
        ASSERT_EQ(ag_srf_analytic_type(s), 6);
        auto* c = static_cast<AG_SRF_REV_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->direction, 1);
        // The profile's radius is 1 at both ends but 0.25 * 1 + 0.5 * 3 + 0.25 * 1 = 2 halfway, so
        // the radius reported is not the widest one.
        EXPECT_NEAR(c->radius, 1, 1e-13);
        EXPECT_NEAR(std::fabs(c->axis[2]), 1, 1e-13);
        EXPECT_EQ(c->spans, 4);
        agalgtest::freeSrf(s);
    }
    {
        SCOPED_TRACE("planes");
        AG_SURFACE* p = planeNet({0, 0, 1, 2, 0, 1, 1, 3, 1, 3, 3, 1}, 1);
        ASSERT_EQ(ag_srf_analytic_type(p), 1);
        auto* d = static_cast<AG_PLANE_DATA*>(ag_srf_analytic_data(p, nullptr));
        // The fourth corner (3, 3, 1) equals P(1, 0) + P(0, 1) - P(0, 0), which is what makes the
        // net a parallelogram.
        EXPECT_EQ(d->parallelogram, 1);
        EXPECT_NEAR(d->normal[2], 1, 1e-15);
        EXPECT_EQ(d->gram[0], 4.0);
        // The edges are (2, 0, 0) and (1, 3, 0), with products 4, 2 and 10. The last entry is the
        // square of the mixed product less the product of the squared lengths: 4 - 40 = -36.
        EXPECT_EQ(d->gram[3], 2.0 * 2.0 - 4.0 * 10.0);
        agalgtest::freeSrf(p);
        // A parallelogram would need its fourth corner at (2, 3); with (5, 4) the net is still
        // flat but has no single pair of edge vectors, and gram[3] is expected to be 0.
        AG_SURFACE* q = planeNet({0, 0, 0, 2, 0, 0, 0, 3, 0, 5, 4, 0}, 21);
        ASSERT_EQ(ag_srf_analytic_type(q), 21);
        d = static_cast<AG_PLANE_DATA*>(ag_srf_analytic_data(q, nullptr));
        EXPECT_EQ(d->gram[3], 0.0);
        EXPECT_NEAR(std::fabs(d->normal[2]), 1, 1e-15);
        agalgtest::freeSrf(q);
        // P(0, 0) = P(1, 0): the frame comes from the opposite corner.
        AG_SURFACE* t = planeNet({0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 2, 0}, 1);
        ASSERT_EQ(ag_srf_analytic_type(t), 1);
        d = static_cast<AG_PLANE_DATA*>(ag_srf_analytic_data(t, nullptr));
        EXPECT_EQ(d->origin[0], 0.0);
        // The edge at v = 0 has no length, but the one at v = 1 runs from (0, 2) to (2, 2), hence
        // the 2 in x.
        EXPECT_EQ(d->U[0], 2.0);
        EXPECT_NEAR(std::fabs(d->normal[2]), 1, 1e-15);
        agalgtest::freeSrf(t);
    }
}

TEST(SurfaceAnalytic, RejectsNetsOffTheirShape) {
    // A type of 0 means that the net was refused. Two rows expect something else: the slightly
    // moved sphere stays type 4, and type 7 is handed back untouched.
    struct Case {
        const char* name;
        AG_SURFACE* s;
        int type;
    } cases[] = {
        {"cylinder mid point 2e-7 off", nullptr, 0},
        {"sphere mid point 5e-7 off", nullptr, 4},
        {"cylinder of five spans", nullptr, 0},
        {"cone with equal radii", revolve(line(2, 0, 2, 1), 3, true), 0},
        {"twisted plane", planeNet({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}, 1), 0},
        {"sphere net typed as torus", revolve(quarterArcs(0, 0, 1, -M_PI / 2, 2), 5, false), 0},
        {"other types unchanged", revolve(line(2, 0, 2, 1), 7, true), 7},
    };
    // The null slots of the table are filled here, since these surfaces need more than one
    // expression to build.
    cases[0].s = revolve(line(2, 0, 2, 1), 2, true);
    // Both ends of the ruling at 180 degrees move by the same amount, so the ruling stays parallel
    // to the axis and only the roundness of the circles is off.
    pushOut(cases[0].s, 0, 4, 2e-7);
    pushOut(cases[0].s, 1, 4, 2e-7);
    cases[1].s = revolve(quarterArcs(0, 0, 1, -M_PI / 2, 2), 4, false);
    // Column 4, row 2 lies on the equator at 180 degrees. This larger move is still accepted on
    // the sphere, so its limit is wider than the cylinder's.
    pushOut(cases[1].s, 4, 2, 5e-7);
    {
        // Five spans: a circle in five arcs of 72 degrees.
        Flat f;
        f.dim = 3;
        f.rational = true;
        f.mu = 1;
        f.nu = 1;
        f.U = {0, 1};
        f.mv = 2;
        f.nv = 9;
        for (int k = 0; k <= 5; ++k) {
            f.V.push_back(k);
            f.V.push_back(k);
        }
        // Each arc spans 72 degrees, so its corner point lies 36 degrees from either end, with
        // weight cos 36 = 0.809 and distance 1 / 0.809 = 1.236. The shape is a true cylinder; its
        // number of arcs is what gets it refused.
        const double half = M_PI / 5, wm = std::cos(half);
        for (int j = 0; j < 11; ++j)
            for (int i = 0; i < 2; ++i) {
                const double a = j * half, s = j % 2 == 1 ? 1 / wm : 1.0;
                f.P.insert(f.P.end(),
                           {std::cos(a) * s, std::sin(a) * s, double(i), j % 2 == 1 ? wm : 1.0});
            }
        cases[2].s = agalgtest::build(f);
        cases[2].s->stype = 2;
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.s, nullptr);
        EXPECT_EQ(ag_srf_analytic_type(c.s), c.type);
        int status = 3;
        void* data = ag_srf_analytic_data(c.s, &status);
        // Refusing a net is an answer and not an error, so the status is 0 even where no data
        // comes back.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(data != nullptr, c.type != 0 && c.type != 7);
        agalgtest::freeSrf(c.s);
    }
}

// Moving a surface's control points moves the surface it is: a cached
// description of the old one must not answer for it.
TEST(SurfaceAnalytic, MovedSurfaceIsDescribedAfresh) {
    struct Case {
        const char* name;
        // Returns 0 on success, as the library's transforms do.
        int (*move)(AG_SURFACE* s);
        double centre[3];
        double radius;
    };
    const Case cases[] = {
        {"translate",
         [](AG_SURFACE* s) {
             const double V[3] = {2, -1, 4};
             return ag_translate(s, V);
         },
         {2, -1, 4},
         1.5},
        {"scale",
         [](AG_SURFACE* s) {
             // A point x goes to 1 + 2 * (x - 1), so the centre 0 lands at -1 and the radius 1.5
             // becomes 3.
             const double P[3] = {1, 0, 0};
             return ag_scale(s, P, 2.0);
         },
         {-1, 0, 0},
         3.0},
        {"mirror",
         [](AG_SURFACE* s) {
             // The mirror plane is z = 5, so the centre at height 0 goes to 2 * 5 - 0 = 10.
             const double P[3] = {0, 0, 5}, N[3] = {0, 0, 1};
             return ag_mirror(s, P, N);
         },
         {0, 0, 10},
         1.5},
        {"transform",
         [](AG_SURFACE* s) {
             // The translation stands in the fourth column: the 7 in r1 moves y.
             double r0[4] = {1, 0, 0, 0}, r1[4] = {0, 1, 0, 7}, r2[4] = {0, 0, 1, 0},
                    r3[4] = {0, 0, 0, 1};
             double* rows[4] = {r0, r1, r2, r3};
             return ag_transform(s, rows);
         },
         {0, 7, 0},
         1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* s = revolve(quarterArcs(0, 0, 1.5, -M_PI / 2, 2), 4, false);
        ASSERT_EQ(ag_srf_analytic_type(s), 4);
        // This read fills the cache; without it the move would have no old description to outlive.
        ASSERT_NE(ag_srf_analytic_data(s, nullptr), nullptr);
        ASSERT_EQ(c.move(s), 0);
        const auto* sphere = static_cast<AG_SPHERE_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(sphere, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(sphere->centre[k], c.centre[k], 1e-12) << k;
        EXPECT_NEAR(sphere->radius, c.radius, 1e-12);
        agalgtest::freeSrf(s);
    }
}

// A cylinder's description read before an edit must not answer for the
// surface after it: the ends and height are checked against the edited
// cylinder as built: radius 1 about z, z = 2u for u in [0, 1].
TEST(SurfaceAnalytic, EditedSurfaceIsDescribedAfresh) {
    struct Case {
        const char* name;
        // Returns true when the edit itself went through, so a failed edit is not taken for a
        // stale description.
        bool (*edit)(AG_SURFACE* s);
        double c0z; // centre of the u-min circle
        double c1z; // centre of the u-max circle
    };
    // Heights follow from z = 2u: a u max of 0.5 ends at 1, a u min of 0.25 starts at 0.5, and a u
    // max of 1.5 carries the rulings on to 3.
    const Case cases[] = {
        {"shorten at u max", [](AG_SURFACE* s) { return ag_srf_set_umax(s, 0.5) == 1; }, 0.0, 1.0},
        {"shorten at u min", [](AG_SURFACE* s) { return ag_srf_set_umin(s, 0.25) == 1; }, 0.5, 2.0},
        {"lengthen at u max", [](AG_SURFACE* s) { return ag_srf_set_umax(s, 1.5) == 1; }, 0.0, 3.0},
        {"control points raised by 1",
         [](AG_SURFACE* s) {
             // In a homogeneous net the stored height is z * w, so raising z by 1 means adding w.
             // The corner points have a weight below 1, and adding 1 to them would bend the
             // circles.
             const bool homogeneous = s->ratu == -1 || s->ratv == -1;
             for (AG_SNODE* row = s->node0; row != nullptr; row = row->vnext)
                 for (AG_SNODE* n = row; n != nullptr; n = n->unext)
                     n->Pw[2] += homogeneous ? n->Pw[3] : 1.0;
             return true;
         },
         1.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* s = revolve(line(1, 0, 1, 2), 2, true);
        ASSERT_NE(s, nullptr);
        // Degree 1 in u confirms that u runs along the rulings, which the edits at u min and u max
        // depend on.
        ASSERT_EQ(s->mu, 1);
        ASSERT_EQ(ag_srf_analytic_type(s), 2);
        const auto* before = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(before, nullptr);
        EXPECT_NEAR(before->height, 2.0, 1e-12);
        ASSERT_TRUE(c.edit(s));
        ASSERT_EQ(ag_srf_analytic_type(s), 2);
        const auto* cyl = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(cyl, nullptr);
        const double C0[3] = {0, 0, c.c0z}, C1[3] = {0, 0, c.c1z};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(cyl->C0[k], C0[k], 1e-9) << k;
            EXPECT_NEAR(cyl->C1[k], C1[k], 1e-9) << k;
        }
        EXPECT_NEAR(cyl->height, c.c1z - c.c0z, 1e-9);
        EXPECT_NEAR(cyl->radius, 1.0, 1e-9);
        agalgtest::freeSrf(s);
    }
}

TEST(SurfaceAnalytic, DescriptionIsCachedOnce) {
    AG_SURFACE* s = revolve(quarterArcs(0, 0, 1.5, -M_PI / 2, 2), 4, false);
    // The counter is shared by all surfaces and tests in the process, so only differences from
    // this value mean anything.
    const long before = ag_srf_analytic_runs;
    EXPECT_EQ(ag_srf_analytic_type(s), 4);
    void* first = ag_srf_analytic_data(s, nullptr);
    EXPECT_EQ(ag_srf_analytic_type(s), 4);
    // The same address shows that the second request was served from the cache.
    EXPECT_EQ(ag_srf_analytic_data(s, nullptr), first);
    EXPECT_EQ(ag_srf_analytic_runs, before + 1);
    // The description is kept among the surface's attributes. Freeing them drops it, so the
    // pointer in first must not be used from here on, and the next request derives it again.
    ag_attr_free_all(&s->attr);
    EXPECT_EQ(ag_srf_analytic_type(s), 4);
    EXPECT_EQ(ag_srf_analytic_runs, before + 2);

    // A surface evaluated by a custom evaluator gets no analytic treatment.
    AG_SURFACE* custom = revolve(quarterArcs(0, 0, 1.5, -M_PI / 2, 2), 4, false);
    // The attribute is set before the first request, so no earlier description exists. The request
    // must answer 0 without starting a derivation, as the unchanged counter shows.
    ag_attr_set(&custom->attr, ag_alloc(16), AG_ATTR_SRF_CUSTOM_EVAL, 16, 2);
    const long runs = ag_srf_analytic_runs;
    EXPECT_EQ(ag_srf_analytic_type(custom), 0);
    EXPECT_EQ(ag_srf_analytic_runs, runs);
    agalgtest::freeSrf(custom);

    // Deriving without the cache, and a surface of revolution's own nodes.
    AG_SRF_ANALYTIC out;
    ASSERT_EQ(ag_srf_analytic_derive(s, &out), 1);
    EXPECT_EQ(out.type, 4);
    EXPECT_NEAR(out.sphere.radius, 1.5, 1e-13);
    agalgtest::freeSrf(s);

    Profile bulb{2, 1, {0, 0, 1, 1}, {1, 3, 1}, {0, 1, 2}, {1, 1, 1}};
    AG_SURFACE* r = revolve(bulb, 6, false);
    ASSERT_EQ(ag_srf_analytic_derive(r, &out), 1);
    // A surface of revolution's description carries nodes of its own, so one derived by hand must
    // be released before out is dropped or used again.
    EXPECT_NE(out.rev.owned.nodes[0], nullptr);
    ag_srf_analytic_release(&out);
    EXPECT_EQ(ag_srf_analytic_type(r), 6); // cached; freed with the surface
    agalgtest::freeSrf(r);
}

namespace {

// What the cylinder of radius 1 about z, z = 2u for u in [0, 1] (circles
// in v), is after an edit, in closed form: a cylinder with the centres of
// its node0 and noden end circles, its radius and the sense relative to
// the unedited one's; or no cylinder at all.
struct CylinderAfter {
    // When false, the remaining fields are not looked at and may stay zero.
    bool cylinder;
    double C0[3], C1[3];
    double radius;
    int senseFactor; // +1 same sense as before the edit, -1 turned
};

// A description must be that of the surface as it is now: either none or
// the closed form, whatever was cached before the edit.
void expectCylinder(AG_SURFACE* s, const CylinderAfter& want, int senseBefore) {
    const int type = ag_srf_analytic_type(s);
    const auto* cyl = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(s, nullptr));
    if (!want.cylinder) {
        EXPECT_EQ(type, 0);
        EXPECT_EQ(cyl, nullptr);
        return;
    }
    ASSERT_EQ(type, 2);
    ASSERT_NE(cyl, nullptr);
    // The description must name the record it was asked for. After a copy or an exchange, one
    // carried over from the other surface would fail here.
    EXPECT_EQ(cyl->srf, s);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(cyl->C0[k], want.C0[k], 1e-9) << k;
        EXPECT_NEAR(cyl->C1[k], want.C1[k], 1e-9) << k;
    }
    EXPECT_NEAR(cyl->radius, want.radius, 1e-9);
    EXPECT_NEAR(cyl->height, ag_v_dist(want.C0, want.C1, 3), 1e-9);
    EXPECT_EQ(cyl->sense, want.senseFactor * senseBefore);
}

AG_SURFACE* unitCylinder(double z0 = 0, double z1 = 2) {
    return revolve(line(1, z0, 1, z1), 2, true);
}

} // namespace

// Every entry that changes a surface in place (transforms, orientation,
// parameters, knots, trimming, extending, splitting, copying over and
// swapping, the seam's turn, a moved control point) leaves no description
// of the surface it was: the cylinder's description, cached before the
// edit, is checked after it against the closed form of what the edit made.
TEST(SurfaceAnalytic, EveryEditDescribesTheSurfaceAsItIsNow) {
    // As in the tests above, edit returns true on success; want describes the surface in terms of
    // the starting cylinder.
    struct Case {
        const char* name;
        bool (*edit)(AG_SURFACE* s);
        CylinderAfter want;
    };
    // Inserting a knot keeps the shape but changes the layout of the net, so no cylinder is
    // expected there. Reversing one direction or swapping the two turns the normal, hence the
    // factor -1.
    const Case cases[] = {
        {"reverse u",
         [](AG_SURFACE* s) { return ag_srf_reverse_u(s) == 0; },
         {true, {0, 0, 2}, {0, 0, 0}, 1, -1}},
        {"reverse v",
         [](AG_SURFACE* s) { return ag_srf_reverse_v(s) == 0; },
         {true, {0, 0, 0}, {0, 0, 2}, 1, -1}},
        {"swap u and v",
         [](AG_SURFACE* s) {
             // The call's result is not used; the degree 1 of the rulings showing up in v proves
             // the swap.
             ag_srf_swap_uv(s);
             return s->mv == 1;
         },
         {true, {0, 0, 0}, {0, 0, 2}, 1, -1}},
        {"new parameters",
         [](AG_SURFACE* s) {
             return ag_srf_reparam(s, 0, 3, 5) == 1 && ag_srf_reparam(s, 1, 0, 1) == 1;
         },
         {true, {0, 0, 0}, {0, 0, 2}, 1, 1}},
        {"trimmed to a quarter to three quarters in u",
         [](AG_SURFACE* s) {
             // A quarter to three quarters of u is z = 0.5 to 1.5, while 0 to 4 in v keeps all
             // four quarter arcs.
             const double lo[2] = {0.25, 0}, hi[2] = {0.75, 4};
             ag_srf_trim_to_domain(lo, hi, s);
             return true;
         },
         {true, {0, 0, 0.5}, {0, 0, 1.5}, 1, 1}},
        {"extended by half its width at u max",
         [](AG_SURFACE* s) { return ag_srf_extend_sides(s, 0, 0, 0.5, 0, 0) == s; },
         {true, {0, 0, 0}, {0, 0, 3}, 1, 1}},
        {"split at u = 0.5, the first part kept",
         [](AG_SURFACE* s) {
             // The first part is asked for in the record of s itself, so s can be examined
             // afterwards; the second part is a new surface that must be freed here.
             AG_SURFACE* a = s;
             AG_SURFACE* b = nullptr;
             const bool ok = ag_srf_split_at(0.5, 1, &a, &b) == 0 && a == s && b != nullptr;
             agalgtest::freeSrf(b);
             return ok;
         },
         {true, {0, 0, 0}, {0, 0, 1}, 1, 1}},
        {"a knot inserted along the rulings",
         [](AG_SURFACE* s) { return ag_srf_insert_knot(0.5, 1, s, 0, 1e-10) == 1; },
         {false, {}, {}, 0, 0}},
        {"a knot inserted along the circles",
         [](AG_SURFACE* s) { return ag_srf_insert_knot(0.5, 1, s, 1, 1e-10) == 1; },
         {false, {}, {}, 0, 0}},
        {"turned a quarter about x",
         [](AG_SURFACE* s) {
             // A turn of 90 degrees about x takes (0, 0, 2) to (0, -2, 0).
             const double P[3] = {0, 0, 0}, X[3] = {1, 0, 0};
             return ag_rotate(s, P, X, 90) == 0;
         },
         {true, {0, 0, 0}, {0, -2, 0}, 1, 1}},
        {"stretched in x",
         [](AG_SURFACE* s) {
             // Doubling x alone makes the circles ellipses, so no cylinder is left.
             double r0[4] = {2, 0, 0, 0}, r1[4] = {0, 1, 0, 0}, r2[4] = {0, 0, 1, 0},
                    r3[4] = {0, 0, 0, 1};
             double* rows[4] = {r0, r1, r2, r3};
             return ag_transform(s, rows) == 0;
         },
         {false, {}, {}, 0, 0}},
        {"scaled by 3 about the origin",
         [](AG_SURFACE* s) {
             const double P[3] = {0, 0, 0};
             return ag_scale(s, P, 3) == 0;
         },
         {true, {0, 0, 0}, {0, 0, 6}, 3, 1}},
        {"one control point pushed out by 1e-3",
         [](AG_SURFACE* s) {
             pushOut(s, 1, 4, 1e-3);
             return true;
         },
         {false, {}, {}, 0, 0}},
        {"copied over by a cylinder of radius 1 from z = 5 to 7",
         [](AG_SURFACE* s) {
             AG_SURFACE* other = unitCylinder(5, 7);
             const bool ok = ag_srf_copy(other, s) == s;
             // The source goes away before s is examined, so s may not lean on anything the source
             // owned.
             agalgtest::freeSrf(other);
             return ok;
         },
         {true, {0, 0, 5}, {0, 0, 7}, 1, 1}},
        {"swapped with a described cylinder from z = -3 to -1",
         [](AG_SURFACE* s) {
             AG_SURFACE* other = unitCylinder(-3, -1);
             // The other's description is cached before the swap too, and
             // the other must be described as the net it now holds.
             const auto* was = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(other, nullptr));
             const bool ok = was != nullptr && ag_srf_exchange(s, other) == 1;
             if (ok) {
                 SCOPED_TRACE("the other surface");
                 expectCylinder(other, {true, {0, 0, 0}, {0, 0, 2}, 1, 1}, was->sense);
             }
             agalgtest::freeSrf(other);
             return ok;
         },
         {true, {0, 0, -3}, {0, 0, -1}, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* s = unitCylinder();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(ag_srf_analytic_type(s), 2);
        const auto* before = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(before, nullptr);
        // Copied out before the edit, because the edit may free the description that before points
        // to.
        const int sense = before->sense;
        ASSERT_TRUE(c.edit(s));
        expectCylinder(s, c.want, sense);
        agalgtest::freeSrf(s);
    }
}

// Inside a scope a description is checked against the net once; a
// transform inside it (which frees the surface's attributes) is still
// seen, and once the scope ends a point moved by hand is seen again.
TEST(SurfaceAnalytic, AScopeChecksEachSurfaceOnceAndStillSeesDroppedDescriptions) {
    AG_SURFACE* s = unitCylinder();
    ASSERT_NE(s, nullptr);
    {
        // The scope lasts until the closing brace, and the hand-made move has to wait until after
        // it.
        AG_SRF_ANALYTIC_SCOPE scope;
        ASSERT_EQ(ag_srf_analytic_type(s), 2);
        const double V[3] = {0, 0, 1};
        ASSERT_EQ(ag_translate(s, V), 0);
        const auto* moved = static_cast<AG_CYLINDER_DATA*>(ag_srf_analytic_data(s, nullptr));
        ASSERT_NE(moved, nullptr);
        // The ends at 0 and 2 move up by 1.
        EXPECT_NEAR(moved->C0[2], 1.0, 1e-12);
        EXPECT_NEAR(moved->C1[2], 3.0, 1e-12);
    }
    // This write frees no attributes, so nothing but the comparison with the net, which is made
    // again outside the scope, can reveal it.
    pushOut(s, 1, 4, 1e-3);
    EXPECT_EQ(ag_srf_analytic_type(s), 0);
    EXPECT_EQ(ag_srf_analytic_data(s, nullptr), nullptr);
    agalgtest::freeSrf(s);
}
