/*
 * Checks the crossings of a curve with a surface: exact planes, cylinders, cones, spheres and tori
 * in random or fixed poses, then a free-form surface, careless input, the point records and the
 * plane crossing of a parameter curve. The random tests build a shape with its implicit function,
 * find the sign changes of that function along the curve, and match them with what ag_xcs_compute
 * reports. Most runs go through xtRun, which makes the header, computes, tidies, copies the ring
 * and frees it. Tests that need the header itself do those steps by hand, in the same order.
 */
#include "Components/Geometry/Projection/agXcsCompute.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agPcrvPlane.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace {

using agccxtest::V3;

// ---------------------------------------------------------------------------
// Exact surfaces in a pose: revolved rational profiles about z, moved by a
// rotation R and a translation T, so the implicit equations below can be
// written in the surface's own frame.

struct XtPose {
    // The default is the identity, so a plain XtPose leaves a shape in world coordinates.
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double T[3] = {0, 0, 0};
    V3 apply(const V3& p) const {
        V3 q{};
        for (int i = 0; i < 3; ++i)
            q[i] = R[i][0] * p[0] + R[i][1] * p[1] + R[i][2] * p[2] + T[i];
        return q;
    }
    // Undoes apply by subtracting T and multiplying with the transpose of R. The transpose is the
    // inverse only while R is a pure rotation, so a pose with scaling or shear would give wrong
    // reference values.
    V3 local(const V3& p) const {
        V3 d{p[0] - T[0], p[1] - T[1], p[2] - T[2]}, q{};
        for (int i = 0; i < 3; ++i)
            q[i] = R[0][i] * d[0] + R[1][i] * d[1] + R[2][i] * d[2];
        return q;
    }
};

XtPose xtRandomPose(std::mt19937& rng) {
    std::normal_distribution<double> n(0.0, 1.0);
    std::uniform_real_distribution<double> off(-2.0, 2.0);
    // Four normal deviates scaled to unit length give a uniformly distributed rotation as a
    // quaternion. The scaling also makes the matrix below orthonormal, which local() relies on.
    double q[4] = {n(rng), n(rng), n(rng), n(rng)};
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (double& c : q)
        c /= l;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    XtPose p;
    const double M[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            p.R[i][j] = M[i][j];
        p.T[i] = off(rng);
    }
    return p;
}

// A rational curve in the (rho, z) half plane with degree m, n spans counted by knots, and m + n
// control points. rho and z are plain coordinates, not multiplied by w. Each end knot is repeated
// m times: the straight profiles have knots 0, 1 and two points.
struct XtProfile {
    int m, n;
    std::vector<double> knots, rho, z, w;
};

// Joins quarter circles around (c, zc), beginning at angle a0. Two quarters give five points at
// steps of 45 degrees, knots 0, 0, 1, 1, 2, 2 and n = 3.
XtProfile xtArcs(double c, double zc, double r, double a0, int quarters) {
    const double h = std::sqrt(0.5);
    XtProfile p{2, 2 * quarters - 1, {}, {}, {}, {}};
    // Doubling every knot of this quadratic makes each quarter an arc of its own, with one unit of
    // parameter, so a full circle runs from 0 to 4.
    for (int k = 0; k <= quarters; ++k)
        p.knots.insert(p.knots.end(), {double(k), double(k)});
    for (int k = 0; k <= 2 * quarters; ++k) {
        // Odd points are the corners where the tangents of neighbouring arc ends meet. They lie at
        // r / h, about 1.414 r, and carry weight h: for a unit quarter from angle 0 the corner is
        // (1, 1) with weight 0.707.
        const double a = a0 + k * M_PI / 4, s = k % 2 == 1 ? 1 / h : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? h : 1.0);
    }
    return p;
}

AG_SURFACE* xtRevolve(const XtProfile& p, int stype, const XtPose& pose) {
    const XtProfile circle = xtArcs(0, 0, 1, 0, 4);
    agalgtest::Flat f;
    f.rational = true;
    f.mu = circle.m;
    f.nu = circle.n;
    f.mv = p.m;
    f.nv = p.n;
    f.U = circle.knots;
    f.V = p.knots;
    // The profile index is the outer loop and the circle index the inner one, so u varies fastest
    // in the point list, in step with U being the circle's knots.
    for (size_t j = 0; j < p.rho.size(); ++j)
        for (size_t i = 0; i < circle.rho.size(); ++i) {
            // A point of the unit circle is scaled by rho and lifted to z, and the two weights are
            // multiplied. The pose may act on the control points alone because a rational surface
            // moves with its points under a rotation and translation.
            const V3 X = pose.apply({circle.rho[i] * p.rho[j], circle.z[i] * p.rho[j], p.z[j]});
            f.P.insert(f.P.end(), {X[0], X[1], X[2], circle.w[i] * p.w[j]});
        }
    AG_SURFACE* s = agalgtest::build(f);
    // The type code is set here by hand: the makers below pass 2 for a cylinder, 3 for a cone, 4
    // for a sphere and 5 for a torus, and xtPlane sets 1.
    s->stype = stype;
    ag_srf_set_poles(s);
    return s;
}

// A surface with its implicit function in its own frame (zero on it).
struct XtShape {
    // Owned by the shape and freed in its destructor. A copied XtShape would free the same surface
    // twice, which is why the makers fill a reference instead of returning a shape.
    AG_SURFACE* srf = nullptr;
    XtPose pose;
    // The sign tells the side: negative inside a round shape or below the plane, positive on the
    // other side. The reference search uses only the sign and nearness to zero, so this need not
    // be a true distance.
    std::function<double(const V3&)> f; ///< of local coordinates
    std::function<bool(const V3&)> inside; ///< local point within the patch's extent
    ~XtShape() {
        if (srf != nullptr)
            agalgtest::freeSrf(srf);
    }
};

void xtPlane(XtShape& s, const XtPose& pose) {
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    // An 8 by 8 square centred on the origin, with u along x, so that x maps to u = 0.5 + x / 8.
    for (const V3& c : {V3{-4, -4, 0}, V3{4, -4, 0}, V3{-4, 4, 0}, V3{4, 4, 0}}) {
        const V3 X = pose.apply(c);
        f.P.insert(f.P.end(), X.begin(), X.end());
    }
    s.srf = agalgtest::build(f);
    s.srf->stype = 1;
    s.pose = pose;
    s.f = [](const V3& q) { return q[2]; };
    // The implicit function describes the endless plane, so roots beyond the square have to be
    // sorted out separately.
    s.inside = [](const V3& q) { return std::fabs(q[0]) < 4 && std::fabs(q[1]) < 4; };
}

void xtCylinder(XtShape& s, const XtPose& pose, double r) {
    s.srf = xtRevolve({1, 1, {0, 1}, {r, r}, {-3, 3}, {1, 1}}, 2, pose);
    s.pose = pose;
    s.f = [r](const V3& q) { return std::hypot(q[0], q[1]) - r; };
    s.inside = [](const V3& q) { return std::fabs(q[2]) < 3; };
}

void xtCone(XtShape& s, const XtPose& pose, double r0, double r1) {
    s.srf = xtRevolve({1, 1, {0, 1}, {r0, r1}, {-2, 2}, {1, 1}}, 3, pose);
    s.pose = pose;
    // Radial gap to the radius at this height: with radii 0.5 and 2 the radius at z = 0 is 0.5 +
    // 1.5 * 2 / 4 = 1.25. The perpendicular distance is smaller, but it has the same zeros.
    s.f = [r0, r1](const V3& q) {
        return std::hypot(q[0], q[1]) - (r0 + (r1 - r0) * (q[2] + 2) / 4);
    };
    s.inside = [](const V3& q) { return std::fabs(q[2]) < 2; };
}

void xtSphere(XtShape& s, const XtPose& pose, double r) {
    // The half circle starts at -90 degrees and ends at +90, so rho is zero up to rounding at both
    // ends and the first and last rows of points each shrink to one point.
    s.srf = xtRevolve(xtArcs(0, 0, r, -M_PI / 2, 2), 4, pose);
    s.pose = pose;
    s.f = [r](const V3& q) { return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]) - r; };
    // A closed surface has no border, so no root is dropped.
    s.inside = [](const V3&) { return true; };
}

void xtTorus(XtShape& s, const XtPose& pose, double R, double r) {
    s.srf = xtRevolve(xtArcs(R, 0, r, 0, 4), 5, pose);
    s.pose = pose;
    s.f = [R, r](const V3& q) {
        // a is the offset from the centre circle of the tube in the radial direction; together
        // with z it gives the distance from that circle.
        const double a = std::hypot(q[0], q[1]) - R;
        return std::sqrt(a * a + q[2] * q[2]) - r;
    };
    s.inside = [](const V3&) { return true; };
}

// One reported crossing, copied out of the ring. In from and to, -1 and 1 are the two sides, 0 is
// running within the surface and -2 means that the curve starts or ends there. parallel is 1 where
// the curve only touches.
struct XtHit {
    double t;
    double uv[2];
    V3 C;
    int from, to, parallel;
};

// Copies the points before the header is freed, so callers may keep them. An empty ring gives an
// empty vector, and status is handed on unchecked for the caller to judge.
std::vector<XtHit> xtRun(AG_CURVE* crv, AG_SURFACE* srf, int* status, bool tidy = true,
                         double eps = 1e-9) {
    AG_XCS_HEADER* h = ag_xcs_header_new(crv, srf, eps, nullptr);
    ag_xcs_compute(h, status);
    if (tidy)
        ag_xcs_pts_tidy(h);
    std::vector<XtHit> out;
    if (h->xcsd0 != nullptr) {
        AG_XCS_POINT* p = h->xcsd0;
        do {
            out.push_back({p->t, {p->uv[0], p->uv[1]}, {p->C[0], p->C[1], p->C[2]}, p->from, p->to,
                           p->parallel});
            p = p->next;
        } while (p != h->xcsd0);
    }
    ag_xcs_header_free(&h);
    return out;
}

// Crossings of the curve with the shape found independently: sign changes
// of the implicit function along a dense sampling, refined by bisection.
std::vector<double> xtReference(AG_CURVE* crv, const XtShape& s, double t0, double t1,
                                bool* clean) {
    // Each sample goes from the curve to world space and then into the shape's own frame, where
    // the implicit function holds.
    auto g = [&](double t) { return s.f(s.pose.local(agccxtest::pointAt(crv, t))); };
    const int n = 20000;
    std::vector<double> roots;
    *clean = true;
    double a = t0, ga = g(a);
    for (int i = 1; i <= n; ++i) {
        const double b = t0 + (t1 - t0) * i / n, gb = g(b);
        // Rounding could put such a sample on either side, so the sign test could gain or lose a
        // root; the caller then skips the curve.
        if (std::fabs(gb) < 1e-7 && i < n)
            *clean = false; // a sample (nearly) on the surface: ambiguous
        // Comparing the two signs counts an exact zero as positive, so a root that falls on a
        // sample is found in one interval only.
        if ((ga < 0) != (gb < 0)) {
            double lo = a, hi = b, glo = ga;
            for (int k = 0; k < 200 && hi - lo > 0; ++k) {
                const double mid = 0.5 * (lo + hi);
                // Once no double lies between lo and hi, the midpoint equals one of them and
                // further halving would change nothing.
                if (mid <= lo || mid >= hi)
                    break;
                const double gm = g(mid);
                // The half whose ends differ in sign is kept; lo moves only to points with its own
                // sign, so the root stays between lo and hi.
                if ((gm < 0) == (glo < 0)) {
                    lo = mid;
                    glo = gm;
                } else {
                    hi = mid;
                }
            }
            const double r = 0.5 * (lo + hi);
            // On the cylinder, for example, a root at local z = 4 solves the equation but lies
            // beyond the patch, which ends at 3.
            if (s.inside(s.pose.local(agccxtest::pointAt(crv, r))))
                roots.push_back(r);
        }
        a = b;
        ga = gb;
    }
    for (size_t i = 1; i < roots.size(); ++i)
        if (roots[i] - roots[i - 1] < 1e-5)
            *clean = false; // nearly double: leave it to the tangency tests
    return roots;
}

// Returns the end of the curve's domain and writes its start through t0.
double xtRange(AG_CURVE* crv, double* t0) {
    double d[2];
    ag_domain(crv, d);
    *t0 = d[0];
    return d[1];
}

// Compares one curve with the reference and raises the counter only when the comparison ran to its
// end. The ASSERT macros return from this function alone, so it has to stay void and the calling
// test goes on.
void xtCheckAgainstReference(XtShape& s, AG_CURVE* crv, int* compared) {
    double t0 = 0.0;
    const double t1 = xtRange(crv, &t0);
    bool clean = true;
    const std::vector<double> ref = xtReference(crv, s, t0, t1, &clean);
    if (!clean)
        return;
    int status = -1;
    const std::vector<XtHit> got = xtRun(crv, s.srf, &status);
    EXPECT_EQ(status, 0);
    // The lists are matched by index: the reference has rising t, so the tidied ring must have it
    // too. Equal sizes must be assured before got[i] is read.
    ASSERT_EQ(got.size(), ref.size());
    for (size_t i = 0; i < ref.size(); ++i) {
        EXPECT_NEAR(got[i].t, ref[i], 1e-12);
        double S[3];
        ASSERT_GE(ag_srf_point(got[i].uv[0], got[i].uv[1], s.srf, S), 0);
        const V3 C = agccxtest::pointAt(crv, got[i].t);
        EXPECT_LT(agccxtest::distance(C, {S[0], S[1], S[2]}), 1e-12);
        // A transversal crossing goes from one side to the other.
        EXPECT_EQ(got[i].from * got[i].to, got[i].from == -2 || got[i].to == -2 ? got[i].from * got[i].to : -1);
    }
    ++*compared;
}

using XtMaker = std::function<void(XtShape&, std::mt19937&)>;

} // namespace

// Lines, circles and cubic splines against planes, cylinders, cones,
// spheres and tori in random poses: the crossings solved independently
// from the implicit equations.
TEST(agXcsCompute, ClosedFormsAgainstImplicitEquations) {
    std::mt19937 rng(1321);
    std::uniform_real_distribution<double> box(-3.0, 3.0), rad(0.5, 2.0);
    const std::vector<std::pair<const char*, XtMaker>> shapes = {
        {"plane", [](XtShape& s, std::mt19937& g) { xtPlane(s, xtRandomPose(g)); }},
        {"cylinder", [](XtShape& s, std::mt19937& g) { xtCylinder(s, xtRandomPose(g), 1.5); }},
        {"cone", [](XtShape& s, std::mt19937& g) { xtCone(s, xtRandomPose(g), 0.5, 2.0); }},
        {"sphere", [](XtShape& s, std::mt19937& g) { xtSphere(s, xtRandomPose(g), 2.0); }},
        {"torus", [](XtShape& s, std::mt19937& g) { xtTorus(s, xtRandomPose(g), 2.0, 0.7); }},
    };
    // One generator feeds the whole test, so inserting a shape or an extra draw changes the random
    // cases that come after it.
    for (const auto& [name, make] : shapes) {
        SCOPED_TRACE(name);
        int compared = 0;
        for (int trial = 0; trial < 6; ++trial) {
            XtShape s;
            make(s, rng);
            // The test is about the closed forms; a surface without an analytic type would go to
            // the general method instead.
            ASSERT_NE(ag_srf_analytic_type(s.srf), 0);
            // Curves through the shape's neighbourhood.
            const V3 c = {s.pose.T[0], s.pose.T[1], s.pose.T[2]};
            auto around = [&]() { return V3{c[0] + box(rng), c[1] + box(rng), c[2] + box(rng)}; };
            {
                auto line = agccxtest::segmentCurve(around(), around(), 3);
                xtCheckAgainstReference(s, line.get(), &compared);
            }
            {
                auto circle = agccxtest::circleCurve(around(), rad(rng), 3);
                xtCheckAgainstReference(s, circle.get(), &compared);
            }
            {
                std::vector<V3> ctl;
                for (int i = 0; i < 7; ++i)
                    ctl.push_back(around());
                auto cubic = agccxtest::cubicCurve(ctl, 3);
                xtCheckAgainstReference(s, cubic.get(), &compared);
            }
        }
        // Six trials with three curves make 18 comparisons; at least 12 must remain after the
        // ambiguous ones are skipped, so that the test cannot pass by comparing nothing.
        EXPECT_GE(compared, 12);
    }
}

// The Part's rows: a line across a plane, a line in it, a circle touching
// a sphere, lines along and across a cylinder's axis, a tangent line.
TEST(agXcsCompute, LinesAndCirclesAgainstSimpleShapes) {
    XtPose id;
    XtShape plane;
    xtPlane(plane, id);
    {
        auto line = agccxtest::segmentCurve({0.3, 0.2, -1}, {0.5, 0.1, 2}, 3);
        int status = -1;
        const auto got = xtRun(line.get(), plane.srf, &status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(got.size(), 1u);
        // z runs from -1 to 2 over t from 0 to 1, so z = -1 + 3t is zero at t = 1/3; the line
        // comes from below, code -1, and leaves above, code 1.
        EXPECT_NEAR(got[0].t, 1.0 / 3.0, 1e-14);
        EXPECT_EQ(got[0].parallel, 0);
        EXPECT_EQ(got[0].from, -1);
        EXPECT_EQ(got[0].to, 1);
    }
    {
        // Lying in the plane: both candidate lists are -1.
        auto line = agccxtest::segmentCurve({0.3, 0.2, 0}, {1.5, -1, 0}, 3);
        double trans[AG_XCS_LIST_MAX], tang[AG_XCS_LIST_MAX];
        // Both counts start at 7, so the -1 checked below must have been written by the call.
        int nt = 7, ng = 7;
        const double O[3] = {0, 0, 0}, N[3] = {0, 0, 1};
        ag_span_x_plane(line->bs0, O, N, trans, &nt, tang, &ng);
        EXPECT_EQ(nt, -1);
        EXPECT_EQ(ng, -1);
        int status = -1;
        const auto got = xtRun(line.get(), plane.srf, &status);
        EXPECT_EQ(status, 0);
        // Only its ends are reported, running within the surface between.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].from, -2);
        EXPECT_EQ(got[0].to, 0);
        EXPECT_EQ(got[1].from, 0);
        EXPECT_EQ(got[1].to, -2);
    }
    XtShape sphere;
    xtSphere(sphere, id, 1.0);
    {
        // Away from the seam, which would report the point from both sides.
        const double c = std::sqrt(0.5);
        // The centre is 2 from the origin and both radii are 1, so the circle touches the sphere
        // from outside at (c, c, 0).
        auto circle = agccxtest::circleCurve({2 * c, 2 * c, 0}, 1.0, 3);
        int status = -1;
        const auto got = xtRun(circle.get(), sphere.srf, &status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].parallel, 1);
        EXPECT_NEAR(got[0].C[0], c, 1e-12);
        EXPECT_NEAR(got[0].C[1], c, 1e-12);
        EXPECT_EQ(got[0].from, 1);
        EXPECT_EQ(got[0].to, 1);
    }
    XtShape cyl;
    xtCylinder(cyl, id, 1.0);
    {
        auto along = agccxtest::segmentCurve({0, 0, -2}, {0, 0, 2}, 3);
        int status = -1;
        // The axis keeps a distance of 1 from the wall, and the cylinder patch has no end caps to
        // hit.
        EXPECT_TRUE(xtRun(along.get(), cyl.srf, &status).empty());
        auto across = agccxtest::segmentCurve({-2, 0.5, 1}, {2, 0.5, 1}, 3);
        const auto got = xtRun(across.get(), cyl.srf, &status);
        ASSERT_EQ(got.size(), 2u);
        // At y = 0.5 the unit circle has x = +-sqrt(1 - 0.25). The codes go from outside to inside
        // at the first point and back at the second.
        const double x = std::sqrt(0.75);
        EXPECT_NEAR(got[0].C[0], -x, 1e-12);
        EXPECT_NEAR(got[1].C[0], x, 1e-12);
        EXPECT_EQ(got[0].from, 1);
        EXPECT_EQ(got[0].to, -1);
        EXPECT_EQ(got[1].from, -1);
        EXPECT_EQ(got[1].to, 1);
        // Touching from outside, away from the knot lines: above on both
        // sides.
        const double c = std::sqrt(0.5);
        // At its midpoint the line passes through (c, c), and its direction (-1, 1) is
        // perpendicular to the radius there.
        auto tangent = agccxtest::segmentCurve({c + 2, c - 2, 0.5}, {c - 2, c + 2, 0.5}, 3);
        const auto touch = xtRun(tangent.get(), cyl.srf, &status);
        ASSERT_EQ(touch.size(), 1u);
        EXPECT_EQ(touch[0].parallel, 1);
        EXPECT_EQ(touch[0].from, 1);
        EXPECT_EQ(touch[0].to, 1);
        // Starting on the surface: the start code.
        auto start = agccxtest::segmentCurve({c, c, 0.25}, {3 * c, 3 * c, 0.25}, 3);
        // The line begins at radius 1 and moves straight out to radius 3, so nothing precedes the
        // point and the outside follows it.
        const auto s0 = xtRun(start.get(), cyl.srf, &status);
        ASSERT_EQ(s0.size(), 1u);
        EXPECT_EQ(s0[0].from, -2);
        EXPECT_EQ(s0[0].to, 1);
    }
}

// Radii that differ by less than the tolerance make a cylinder.
TEST(agXcsCompute, NearlyEqualConeRadiiActAsCylinder) {
    XtPose id;
    const double h[3] = {0, 0, 1};
    double trans[AG_XCS_LIST_MAX], tang[AG_XCS_LIST_MAX], trans2[AG_XCS_LIST_MAX],
        tang2[AG_XCS_LIST_MAX];
    int nt = 0, ng = 0, nt2 = 0, ng2 = 0;
    auto across = agccxtest::segmentCurve({-2, 0.5, 1}, {2, 0.5, 1}, 3);
    // The base point sits at z = -2, the cone's lower end, and the radius is the cone's lower
    // radius, so both calls describe the same wall.
    const double A[3] = {0, 0, -2};
    ag_span_x_cylinder(across->bs0, A, h, 1.0, trans, &nt, tang, &ng);
    ASSERT_EQ(nt, 2);
    XtShape cone;
    xtCone(cone, id, 1.0, 1.0 + 1e-12);
    AG_XCS_HEADER* hd = ag_xcs_header_new(across.get(), cone.srf, 1e-9, nullptr);
    int flag = -1;
    // The radii differ by only 1e-12, so the surface need not be classed as a cone. The span
    // routine for cones is called only if it is; the full computation below runs either way.
    if (ag_srf_analytic_type(cone.srf) == 3) {
        ag_xcs_span_cone(across->bs0, hd, trans2, &nt2, tang2, &ng2, &flag);
        EXPECT_EQ(flag, 0);
        ASSERT_EQ(nt2, 2);
        EXPECT_NEAR(trans2[0], trans[0], 1e-12);
        EXPECT_NEAR(trans2[1], trans[1], 1e-12);
    }
    int status = -1;
    ag_xcs_compute(hd, &status);
    EXPECT_EQ(status, 0);
    ag_xcs_header_free(&hd);
    const auto got = xtRun(across.get(), cone.srf, &status);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NEAR(got[0].C[0], -std::sqrt(0.75), 1e-9);
}

// Signed distances: positive on the normal's side, negated by the sense.
TEST(agXcsCompute, SignedDistanceOfAnalyticSurfaces) {
    XtPose id;
    XtShape sphere;
    xtSphere(sphere, id, 2.0);
    const double P[3] = {0, 3, 0};
    int err = -1;
    // The point is 3 from the centre of a sphere of radius 2, so the size is 1 and only the sign
    // depends on the sense.
    const double d = ag_srf_signed_dist(P, sphere.srf, &err);
    EXPECT_EQ(err, 0);
    int st = 0;
    // The returned pointer is untyped; the cast to sphere data is valid only because this surface
    // was built as a sphere.
    void* a = (ag_srf_analytic_data(sphere.srf, &st));
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(d, static_cast<AG_SPHERE_DATA*>(a)->sense == -1 ? -1.0 : 1.0, 1e-12);
    const int keep = static_cast<AG_SPHERE_DATA*>(a)->sense;
    // The data belongs to the surface, so the change shows in the next distance call; the old
    // sense is put back afterwards.
    static_cast<AG_SPHERE_DATA*>(a)->sense = -keep;
    EXPECT_NEAR(ag_srf_signed_dist(P, sphere.srf, &err), -d, 1e-12);
    static_cast<AG_SPHERE_DATA*>(a)->sense = keep;
    // Torus and cone against their closed forms.
    XtShape torus;
    xtTorus(torus, id, 3.0, 1.0);
    const double Q[3] = {0, 5, 0};
    // Q is 5 from the axis: 2 from the centre circle of radius 3, less the tube radius 1. The
    // absolute value leaves the sign open.
    EXPECT_NEAR(std::fabs(ag_srf_signed_dist(Q, torus.srf, &err)), 1.0, 1e-12);
    XtShape cone;
    xtCone(cone, id, 1.0, 2.0);
    const double R[3] = {3, 0, 0}; // radius 1.5 at z = 0, slope 1/4
    // The radial gap is 3 - 1.5 = 1.5; dividing by sqrt(1 + slope^2) turns it into the
    // perpendicular distance, about 1.455.
    EXPECT_NEAR(std::fabs(ag_srf_signed_dist(R, cone.srf, &err)), 1.5 / std::sqrt(1 + 1.0 / 16),
                1e-12);
    EXPECT_EQ(err, 0);
    const double c2[3] = {0, 0, 2}, Dz[3] = {0, 0, 1};
    // Q is 2 below the circle's plane and 5 - 3 = 2 outside the circle, hence sqrt(4 + 4). The
    // planar form below needs no axis.
    EXPECT_NEAR(ag_pt_circle_dist(Q, c2, Dz, 3.0, 3), std::sqrt(4.0 + 4.0), 1e-12);
    const double O2[2] = {0, 0}, P2[2] = {0, 5};
    EXPECT_NEAR(ag_pt_circle_dist(P2, O2, nullptr, 3.0, 2), 2.0, 1e-12);
    // A surface without a description reports it.
    agalgtest::Flat f;
    f.mu = f.mv = 3;
    std::mt19937 rng(5);
    f = agalgtest::randomFlat(rng, 3, 3, 3, 1, 1, false);
    AG_SURFACE* free = agalgtest::build(f);
    free->stype = 0;
    ag_srf_signed_dist(P, free, &err);
    EXPECT_EQ(err, 1);
    agalgtest::freeSrf(free);
}

// Careless input: no crash, the Part's answers.
TEST(agXcsCompute, CarelessInput) {
    XtPose id;
    XtShape plane;
    xtPlane(plane, id);
    int status = -1;
    // A curve holding NaN: the flag, no points.
    {
        auto line = agccxtest::segmentCurve({0, 0, -1}, {0, 0, 1}, 3);
        line->bs0->node0->Pw[0] = NAN;
        // The control point was changed directly in its node, so the reset has to follow that
        // change.
        ag_curve_box_reset(line.get());
        const auto got = xtRun(line.get(), plane.srf, &status);
        EXPECT_TRUE(got.empty());
    }
    // A zero-length line on the plane and off it.
    {
        auto on = agccxtest::segmentCurve({1, 1, 0}, {1, 1, 0}, 3);
        const auto got = xtRun(on.get(), plane.srf, &status);
        // A curve with no length may report its start and its end as separate points, so up to two
        // are accepted, provided they lie at (1, 1, 0).
        EXPECT_LE(got.size(), 2u);
        for (const XtHit& x : got)
            EXPECT_LT(agccxtest::distance(x.C, {1, 1, 0}), 1e-12);
        auto off = agccxtest::segmentCurve({1, 1, 1}, {1, 1, 1}, 3);
        EXPECT_TRUE(xtRun(off.get(), plane.srf, &status).empty());
    }
    // A tolerance at or below zero reads the point tolerance.
    {
        auto line = agccxtest::segmentCurve({0.3, 0.2, -1}, {0.5, 0.1, 2}, 3);
        // NaN compares false with everything, so a plain test for eps <= 0 would let it through;
        // the header must still end up with a positive tolerance.
        for (double eps : {0.0, -1.0, static_cast<double>(NAN)}) {
            AG_XCS_HEADER* h = ag_xcs_header_new(line.get(), plane.srf, eps, nullptr);
            ag_xcs_compute(h, &status);
            EXPECT_EQ(status, 0);
            EXPECT_GT(h->eps, 0.0);
            ASSERT_NE(h->xcsd0, nullptr);
            // A single point is a ring of one, linked to itself.
            EXPECT_EQ(h->xcsd0->next, h->xcsd0);
            ag_xcs_header_free(&h);
        }
    }
    // Missing pieces.
    ag_xcs_compute(nullptr, &status);
    EXPECT_EQ(status, 0);
    // The header can be made without a curve; computing then reports no error and leaves the ring
    // empty.
    AG_XCS_HEADER* h = ag_xcs_header_new(nullptr, plane.srf, 1e-9, nullptr);
    ag_xcs_compute(h, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(h->xcsd0, nullptr);
    ag_xcs_header_free(&h);
    EXPECT_EQ(h, nullptr);
}

// A surface without an analytic description goes to the general method;
// until that is linked in, the request says it was not handled.
TEST(agXcsCompute, GeneralSurfacesGoToTheSubdivision) {
    // A surface without an analytic description: every crossing the
    // general method reports lies on the line and on the surface.
    std::mt19937 rng(77);
    agalgtest::Flat f = agalgtest::randomFlat(rng, 3, 3, 3, 1, 1, false);
    AG_SURFACE* s = agalgtest::build(f);
    s->stype = 0;
    auto line = agccxtest::segmentCurve({-2, -2, -2}, {2, 2, 2}, 3);
    int status = -1;
    const auto got = xtRun(line.get(), s, &status);
    EXPECT_EQ(status, 0);
    // The number of crossings is not known here, so only the reported points are checked, within
    // 1e-6 instead of the 1e-12 used for the closed forms.
    for (const XtHit& hit : got) {
        double S[3];
        ASSERT_GE(ag_srf_point(hit.uv[0], hit.uv[1], s, S), 0);
        const V3 C = agccxtest::pointAt(line.get(), hit.t);
        EXPECT_LT(agccxtest::distance(C, {S[0], S[1], S[2]}), 1e-6) << hit.t;
    }
    agalgtest::freeSrf(s);
}

// The point records: constructors, freeing one of three, sorted lists.
TEST(agXcsRecords, HeadersPointsAndSortedLists) {
    AG_XCS_HEADER* h = ag_xcs_header_new(nullptr, nullptr, 1e-6, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->id, 22);
    AG_XCS_POINT* a = ag_xcs_point_alloc();
    a->t = 1;
    h->xcsd0 = a;
    for (double t : {2.0, 3.0}) {
        AG_XCS_POINT* p = ag_xcs_point_alloc();
        p->t = t;
        EXPECT_EQ(p->from, -2);
        p->next = a;
        // Inserts before the head, which appends at the tail. The first insertion works only
        // because a new point is linked to itself. a->prev must be overwritten last, since the
        // line before still needs the old tail.
        p->prev = a->prev;
        a->prev->next = p;
        a->prev = p;
    }
    AG_XCS_POINT* mid = a->next;
    // The address is passed so that the call can clear the pointer; the neighbours 1 and 3 must
    // then be linked to each other.
    ag_xcs_pt_unlink_free(&mid);
    EXPECT_EQ(mid, nullptr);
    EXPECT_EQ(a->next->t, 3.0);
    EXPECT_EQ(a->next->next, a);
    EXPECT_EQ(a->prev->t, 3.0);
    ag_xcs_header_free(&h);
    EXPECT_EQ(h, nullptr);

    AG_XSS_3D_HEADER* x = ag_xss_3d_header_new(nullptr, nullptr, nullptr, nullptr, nullptr, 1e-3);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->id, 23);
    EXPECT_NE(x->x_crvs, nullptr);
    EXPECT_NE(x->x_pts, nullptr);
    EXPECT_NE(x->x_crvs_ov, nullptr);
    ag_xss_3d_header_free(&x);
    EXPECT_EQ(x, nullptr);

    AG_CP_LIST* list = nullptr;
    // The first call gets a null list and has to create it.
    for (double v : {0.9, 0.2, 0.5})
        ag_cp_list_add_sorted(v, &list);
    ASSERT_NE(list, nullptr);
    // The address of P identifies the node, since after the next insertion two entries hold the
    // same value 0.5.
    const double* old05 = list->cp1->next->P;
    ag_cp_list_add_sorted(0.5, &list);
    EXPECT_EQ(list->n, 4);
    std::vector<double> vals;
    std::vector<const double*> ptrs;
    for (AG_CPOINT* p = list->cp1; p != nullptr; p = p->next) {
        vals.push_back(p->P[0]);
        ptrs.push_back(p->P);
    }
    EXPECT_EQ(vals, (std::vector<double>{0.2, 0.5, 0.5, 0.9}));
    EXPECT_NE(ptrs[1], old05); // the new one goes before the existing 0.5
    EXPECT_EQ(ptrs[2], old05);
    // Values below the first and above the last must move both end pointers, cp1 and cpn.
    ag_cp_list_add_sorted(0.1, &list);
    ag_cp_list_add_sorted(1.5, &list);
    EXPECT_EQ(list->cp1->P[0], 0.1);
    EXPECT_EQ(list->cpn->P[0], 1.5);
    // The list is freed through an untyped copy of the pointer; list itself keeps the old address
    // and must not be used afterwards.
    void* ob = list;
    ag_free(&ob);
}

// Two planes crossing in a line: the knot-line points, each once, and the
// stop when the caller's array is full.
TEST(agXcsRecords, KnotLinePointsOfTwoPlanes) {
    auto quad = [](std::initializer_list<V3> c) {
        agalgtest::Flat f;
        f.mu = f.mv = 1;
        f.U = {0, 1};
        f.V = {0, 1};
        for (const V3& p : c)
            f.P.insert(f.P.end(), p.begin(), p.end());
        AG_SURFACE* s = agalgtest::build(f);
        s->stype = 1;
        return s;
    };
    // A is the square z = 0 and B the upright square x = 1, so they meet along x = 1, z = 0 from y
    // = 0 to 2. The borders y = 0 and y = 2 of both surfaces meet that line at the same two
    // points, yet each may be returned only once.
    AG_SURFACE* A = quad({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}});
    AG_SURFACE* B = quad({{1, 0, -1}, {1, 2, -1}, {1, 0, 1}, {1, 2, 1}});
    double pts[3 * 16];
    int status = -1;
    const int n = ag_srf_knot_line_points(A, B, pts, 16, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(n, 2);
    std::vector<V3> got = {{pts[0], pts[1], pts[2]}, {pts[3], pts[4], pts[5]}};
    // Sorting makes the check independent of the order in which the points were found.
    std::sort(got.begin(), got.end());
    EXPECT_LT(agccxtest::distance(got[0], {1, 0, 0}), 1e-12);
    EXPECT_LT(agccxtest::distance(got[1], {1, 2, 0}), 1e-12);
    // The capacity counts points, not doubles. With room for one the call stops there, returns 1
    // and sets status 4.
    const int one = ag_srf_knot_line_points(A, B, pts, 1, &status);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(one, 1);
    // Collecting frees the ring and keeps new points only.
    AG_XCS_HEADER* h = ag_xcs_header_new(nullptr, nullptr, 1e-6, nullptr);
    for (int i = 0; i < 3; ++i) {
        AG_XCS_POINT* p = ag_xcs_point_alloc();
        // The points are at x = 5, 5 and 0, so one is a duplicate. The last is the origin, equal
        // to the zeroed, still unused slot of arr: comparing beyond count would wrongly drop it.
        p->C[0] = i == 2 ? 0.0 : 5.0;
        if (h->xcsd0 == nullptr) {
            h->xcsd0 = p;
        } else {
            p->next = h->xcsd0;
            p->prev = h->xcsd0->prev;
            h->xcsd0->prev->next = p;
            h->xcsd0->prev = p;
        }
    }
    double arr[6] = {};
    int count = 0;
    EXPECT_EQ(ag_xcs_collect_points(arr, &count, 2, h), 0);
    EXPECT_EQ(count, 2);
    // The ring is used up by the call, but the header remains and still has to be freed.
    EXPECT_EQ(h->xcsd0, nullptr);
    ag_xcs_header_free(&h);
    agalgtest::freeSrf(A);
    agalgtest::freeSrf(B);
}

// A point whose (u, v) lies on a knot line gets its flag and the knot.
TEST(agXcsCompute, PointsOnKnotLinesCarryTheirFlags) {
    XtPose id;
    XtShape cyl;
    xtCylinder(cyl, id, 1.0);
    // Through the seam at (1, 0, z), reported from both of its sides
    // (u = 0 and u = 4), and across u = 2 at (-1, 0, z).
    auto line = agccxtest::segmentCurve({2, 0, 0.5}, {-2, 0, 0.5}, 3);
    int status = -1;
    AG_XCS_HEADER* h = ag_xcs_header_new(line.get(), cyl.srf, 1e-9, nullptr);
    ag_xcs_compute(h, &status);
    ag_xcs_pts_tidy(h);
    EXPECT_EQ(status, 0);
    ASSERT_NE(h->xcsd0, nullptr);
    int n = 0;
    AG_XCS_POINT* p = h->xcsd0;
    do {
        ++n;
        EXPECT_EQ(p->at_u_knot, 1);
        const double u = p->uv[0];
        // Exact comparison is intended: a point on a knot line must carry the knot value itself,
        // not one close to it.
        EXPECT_TRUE(u == 0.0 || u == 2.0 || u == 4.0) << u;
        p = p->next;
    } while (p != h->xcsd0);
    // Two reports at the seam and one at u = 2. Tidying must not merge the seam pair, although
    // both are the same point in space.
    EXPECT_EQ(n, 3);
    ag_xcs_header_free(&h);
}

// The plane crossing of a parameter curve on a surface.
TEST(agPcrvPlane, NewtonWithBracketAndBounds) {
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    // The unit square gives S(u, v) = (u, v, 0), so surface points and parameters can be read off
    // from each other.
    f.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    AG_SURFACE* s = agalgtest::build(f);
    auto pc = agccxtest::segmentCurve({0, 0.5, 0}, {1, 0.5, 0}, 2);
    // N is deliberately not of unit length; the crossing must still be found at u = 0.5.
    const double P[3] = {0.5, 0, 0}, N[3] = {2, 0, 0};
    double t = 0.5, uv[2] = {}, S[3] = {};
    // The start is already on the plane, which gives 1; the start at 0.1 below has to move and
    // gives 2.
    EXPECT_EQ(ag_pcrv_plane_cross(s, pc.get(), &t, P, N, uv, S, 1e-12), 1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    t = 0.1;
    EXPECT_EQ(ag_pcrv_plane_cross(s, pc.get(), &t, P, N, uv, S, 1e-12), 2);
    EXPECT_NEAR(t, 0.5, 1e-15);
    EXPECT_NEAR(uv[0], 0.5, 1e-15);
    EXPECT_NEAR(S[0], 0.5, 1e-15);
    // A plane beyond the open curve's end: two exits at the same end.
    const double Far[3] = {1.5, 0, 0};
    t = 0.5;
    // Failure still moves t to the end of the curve and evaluates the surface there, unlike the
    // spline form further down.
    EXPECT_EQ(ag_pcrv_plane_cross(s, pc.get(), &t, Far, N, uv, S, 1e-12), 0);
    EXPECT_EQ(t, 1.0);
    EXPECT_NEAR(S[0], 1.0, 1e-15);
    // The spline form writes nothing when it gives up.
    t = 0.25;
    // The value -7 cannot come from the curve, so finding it again shows that nothing was written.
    uv[0] = uv[1] = -7;
    EXPECT_EQ(ag_pspl_plane_cross(s, pc->bs0, &t, Far, N, uv, S, 1e-12), 0);
    EXPECT_EQ(t, 0.25);
    EXPECT_EQ(uv[0], -7);
    t = 0.9;
    EXPECT_GT(ag_pspl_plane_cross(s, pc->bs0, &t, P, N, uv, S, 1e-12), 0);
    EXPECT_NEAR(t, 0.5, 1e-15);
    // A plane along the curve: the derivative vanishes.
    const double Nz[3] = {0, 1, 0}, Pz[3] = {0, 0.2, 0};
    // The curve stays at y = 0.5 while the plane is y = 0.2, so a step in t does not change the
    // distance; t must come back untouched.
    t = 0.3;
    EXPECT_EQ(ag_pcrv_plane_cross(s, pc.get(), &t, Pz, Nz, uv, S, 1e-12), 0);
    EXPECT_EQ(t, 0.3);
    // A curved crossing: a circle in the parameter plane, started far.
    auto circle = agccxtest::circleCurve({0.5, 0.5, 0}, 0.4, 2);
    const double Pc[3] = {0.8, 0, 0}, Nc[3] = {1, 0, 0};
    double t0 = 0.0;
    const double t1 = xtRange(circle.get(), &t0);
    int crossings = 0;
    for (int k = 0; k < 8; ++k) {
        t = t0 + (t1 - t0) * k / 8.0;
        // Not every start has to converge. Those that do must land on u = 0.8, which is 0.3 from
        // the centre, so v is 0.5 +- sqrt(0.16 - 0.09), about 0.265 away.
        if (ag_pcrv_plane_cross(s, circle.get(), &t, Pc, Nc, uv, S, 1e-13) > 0) {
            EXPECT_NEAR(uv[0], 0.8, 1e-12);
            EXPECT_NEAR(std::fabs(uv[1] - 0.5), std::sqrt(0.16 - 0.09), 1e-12);
            ++crossings;
        }
    }
    EXPECT_GT(crossings, 0);
    agalgtest::freeSrf(s);
}

// The tidy pass: a near-duplicate pair merges (first point's from, second's
// to), and a point inside a stretch on the surface goes.
TEST(agXcsCompute, TidyMergesPairsAndDropsOverlapInteriors) {
    XtPose id;
    XtShape plane;
    xtPlane(plane, id);
    auto line = agccxtest::segmentCurve({0, 0, 0}, {2, 0, 0}, 3);
    // Builds a point by hand so that the tidy pass can be tested without a computation. uv follows
    // the plane's mapping: x = 0.5 gives u = 0.5625.
    auto make = [](double t, double x, int from, int to, double dist) {
        AG_XCS_POINT* p = ag_xcs_point_alloc();
        p->t = t;
        p->C[0] = p->S[0] = x;
        p->uv[0] = 0.5 + x / 8;
        p->uv[1] = 0.5;
        p->from = from;
        p->to = to;
        p->dist = dist;
        return p;
    };
    // Appends at the tail, so the points must be pushed in rising t to form an ordered ring.
    auto push = [](AG_XCS_HEADER* h, AG_XCS_POINT* p) {
        if (h->xcsd0 == nullptr) {
            h->xcsd0 = p;
            return;
        }
        p->next = h->xcsd0;
        p->prev = h->xcsd0->prev;
        h->xcsd0->prev->next = p;
        h->xcsd0->prev = p;
    };
    AG_XCS_HEADER* h = ag_xcs_header_new(line.get(), plane.srf, 1e-9, nullptr);
    // The two points share a position and nearly share t. Their codes -1, 0 and 0, 1 join to -1,
    // 1, and the survivor keeps t = 0.25 from the first.
    push(h, make(0.25, 0.5, -1, 0, 1e-9));
    push(h, make(0.2501, 0.5, 0, 1, 2e-9));
    ag_xcs_pts_tidy(h);
    ASSERT_NE(h->xcsd0, nullptr);
    EXPECT_EQ(h->xcsd0->next, h->xcsd0);
    EXPECT_EQ(h->xcsd0->t, 0.25);
    EXPECT_EQ(h->xcsd0->from, -1);
    EXPECT_EQ(h->xcsd0->to, 1);
    // Empties the ring but keeps the header. The head must be null again, because push starts a
    // new ring only then.
    ag_xcs_points_free(&h->xcsd0);
    push(h, make(0.1, 0.2, -1, 0, 0));
    // This point has 0 on both sides, so it lies within the stretch from t = 0.1 to 0.9 and adds
    // nothing to its two ends.
    push(h, make(0.5, 1.0, 0, 0, 0));
    push(h, make(0.9, 1.8, 0, 1, 0));
    ag_xcs_pts_tidy(h);
    ASSERT_NE(h->xcsd0, nullptr);
    EXPECT_EQ(h->xcsd0->t, 0.1);
    EXPECT_EQ(h->xcsd0->next->t, 0.9);
    EXPECT_EQ(h->xcsd0->next->next, h->xcsd0);
    ag_xcs_header_free(&h);
}
