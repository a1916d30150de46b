#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// Surface/surface intersections where one or both surfaces close on
// themselves (cylinders, spheres, tori: seams and poles), checked against
// the surfaces' own implicit forms, never against the kernel: every sample
// of every result curve must lie on both closed forms, and points found by
// sign changes of the second surface's distance along circles and
// generators of the first (a cylinder about z, walked in closed form) must
// lie on a result curve. The total length of the result is compared with
// the length of those reference points' branches, so that lost or doubled
// pieces show.

namespace {

using Pt = std::array<double, 3>;
namespace swt = agsweeptest;

double len3(const Pt& a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

// A shape in its own frame (axis z through the origin) placed by a rigid
// motion; the signed distance is taken in the shape's frame.
struct Placed {
    enum Kind { Cylinder, Sphere, Torus, Cone, Plane } kind;
    double a = 0, b = 0, c = 0, d = 0; // radius / radii / heights per kind
    swt::Rigid m;

    Pt local(const Pt& P) const {
        const Pt q = {P[0] - m.t[0], P[1] - m.t[1], P[2] - m.t[2]};
        Pt o;
        for (int i = 0; i < 3; ++i)
            o[static_cast<size_t>(i)] =
                m.R[i] * q[0] + m.R[3 + i] * q[1] + m.R[6 + i] * q[2]; // R^T q
        return o;
    }
    double dist(const Pt& P) const {
        const Pt q = local(P);
        const double rho = std::hypot(q[0], q[1]);
        switch (kind) {
        case Cylinder:
            return rho - a;
        case Sphere:
            return len3(q) - a;
        case Torus:
            return std::hypot(rho - a, q[2]) - b;
        case Cone: {
            // Radius a at z = c, radius b at z = d: distance from the line
            // of the profile in the (rho, z) half plane.
            const double dr = b - a, dz = d - c, L = std::hypot(dr, dz);
            return ((rho - a) * dz - (q[2] - c) * dr) / L;
        }
        case Plane:
            return q[2];
        }
        return 0;
    }
    // Inside the piece's extent along its axis (cylinder, cone) or its
    // rectangle (plane); spheres and tori are whole.
    bool within(const Pt& P) const {
        const Pt q = local(P);
        switch (kind) {
        case Cylinder:
            return q[2] >= b && q[2] <= c;
        case Cone:
            return q[2] >= c && q[2] <= d;
        case Plane:
            return q[0] >= a && q[0] <= b && q[1] >= c && q[1] <= d;
        default:
            return true;
        }
    }
    // The exact (tol <= 0) or approximated B-spline surface.
    AG_SURFACE* make(double tol) const {
        int st = 0;
        AG_SURFACE* s = nullptr;
        const double O[3] = {0, 0, 0}, Z[3] = {0, 0, 1};
        switch (kind) {
        case Cylinder: {
            const double P0[3] = {0, 0, b}, P1[3] = {0, 0, c};
            s = ag_srf_cone_cyl_tol(P0, P1, a, a, tol, &st);
            break;
        }
        case Cone: {
            const double P0[3] = {0, 0, c}, P1[3] = {0, 0, d};
            s = ag_srf_cone_cyl_tol(P0, P1, a, b, tol, &st);
            break;
        }
        case Sphere:
            s = ag_srf_sphere_tol(O, a, tol, &st);
            break;
        case Torus:
            s = ag_srf_torus_tol(O, Z, a, b, tol, &st);
            break;
        case Plane:
            s = swt::rectangle(a, b, c, d, swt::Rigid{});
            break;
        }
        EXPECT_EQ(st, 0);
        swt::transform(s, m);
        return s;
    }
};

swt::Rigid shifted(double x, double y, double z) {
    swt::Rigid m;
    m.t[0] = x;
    m.t[1] = y;
    m.t[2] = z;
    return m;
}

// The z axis turned by angle t about the y axis, through (x, y, z).
swt::Rigid tilted(double t, double x, double y, double z) {
    return swt::placeAxis({std::sin(t), 0, std::cos(t)}, {x, y, z});
}

// Reference points on the cylinder of radius r about z (z0 <= z <= z1)
// where B's distance changes sign: along n circles and n generators, each
// walked in 8 n steps and refined by bisection. Also the length of the
// branches the circles' points trace: per circle the points sorted by
// angle, matched to the next circle's by nearest point.
std::vector<Pt> referencePoints(double r, double z0, double z1, const Placed& B, int n) {
    std::vector<Pt> out;
    auto at = [&](double th, double z) { return Pt{r * std::cos(th), r * std::sin(th), z}; };
    auto scan = [&](const std::function<Pt(double)>& path, double s0, double s1) {
        const int steps = 8 * n;
        double prev = B.dist(path(s0)), ps = s0;
        for (int j = 1; j <= steps; ++j) {
            const double s = s0 + (s1 - s0) * j / steps;
            const double f = B.dist(path(s));
            if ((prev < 0) != (f < 0)) {
                double lo = ps, hi = s, flo = prev;
                for (int k = 0; k < 80; ++k) {
                    const double mid = 0.5 * (lo + hi), fm = B.dist(path(mid));
                    if ((fm < 0) == (flo < 0)) {
                        lo = mid;
                        flo = fm;
                    } else {
                        hi = mid;
                    }
                }
                const Pt X = path(0.5 * (lo + hi));
                if (B.within(X))
                    out.push_back(X);
            }
            prev = f;
            ps = s;
        }
    };
    for (int i = 0; i <= n; ++i) {
        const double z = z0 + (z1 - z0) * i / n;
        scan([&](double th) { return at(th, z); }, 0.0137, 0.0137 + 2 * M_PI);
    }
    for (int i = 0; i < n; ++i) {
        const double th = 0.0137 + 2 * M_PI * i / n;
        scan([&](double z) { return at(th, z); }, z0, z1);
    }
    return out;
}

// Length of the true curve on the cylinder of radius r about z: per angle
// the heights where B's distance changes sign (dense steps in z, then
// bisection), joined angle to angle by rank while their number stays, and
// by nearest points where a branch starts or ends (its tip closed by the
// chord between the two ends that appear or vanish together).
double referenceLength(double r, double z0, double z1, const Placed& B) {
    const int angles = 3000, steps = 600;
    auto roots = [&](double th) {
        std::vector<Pt> zs;
        auto P = [&](double z) { return Pt{r * std::cos(th), r * std::sin(th), z}; };
        double prev = B.dist(P(z0)), pz = z0;
        for (int j = 1; j <= steps; ++j) {
            const double z = z0 + (z1 - z0) * j / steps, f = B.dist(P(z));
            if ((prev < 0) != (f < 0)) {
                double lo = pz, hi = z, flo = prev;
                for (int k = 0; k < 60; ++k) {
                    const double mid = 0.5 * (lo + hi), fm = B.dist(P(mid));
                    if ((fm < 0) == (flo < 0)) {
                        lo = mid;
                        flo = fm;
                    } else {
                        hi = mid;
                    }
                }
                const Pt X = P(0.5 * (lo + hi));
                if (B.within(X))
                    zs.push_back(X);
            }
            prev = f;
            pz = z;
        }
        return zs;
    };
    auto dist = [](const Pt& a, const Pt& b) {
        return len3({a[0] - b[0], a[1] - b[1], a[2] - b[2]});
    };
    double total = 0;
    std::vector<Pt> last = roots(0);
    for (int i = 1; i <= angles; ++i) {
        std::vector<Pt> cur = roots(2 * M_PI * i / angles);
        if (cur.size() == last.size()) {
            for (size_t k = 0; k < cur.size(); ++k)
                total += dist(cur[k], last[k]);
        } else {
            std::vector<Pt> big = cur.size() > last.size() ? cur : last;
            const std::vector<Pt>& small = cur.size() > last.size() ? last : cur;
            for (const Pt& s : small) {
                size_t best = 0;
                for (size_t k = 1; k < big.size(); ++k)
                    if (dist(s, big[k]) < dist(s, big[best]))
                        best = k;
                total += dist(s, big[best]);
                big.erase(big.begin() + static_cast<long>(best));
            }
            for (size_t k = 0; k + 1 < big.size(); k += 2)
                total += dist(big[k], big[k + 1]);
        }
        last = std::move(cur);
    }
    return total;
}

double resultLength(AG_CRVS_LIST* list) {
    double total = 0;
    if (list == nullptr)
        return 0;
    for (AG_LINK* l = list->crvs0; l != nullptr; l = l->next) {
        auto* c = static_cast<AG_CURVE*>(l->ob);
        if (c == nullptr || c->bs0 == nullptr)
            continue;
        AG_SPLINE* bs = c->bs0;
        int guard = c->nbs;
        do {
            const double t0 = *bs->node0->t, t1 = *bs->noden->t;
            const int count = 4000;
            double prev[3];
            ag_eval_point(t0, bs, prev);
            for (int i = 1; i <= count; ++i) {
                double X[3];
                ag_eval_point(t0 + (t1 - t0) * i / count, bs, X);
                total += std::sqrt((X[0] - prev[0]) * (X[0] - prev[0]) +
                                   (X[1] - prev[1]) * (X[1] - prev[1]) +
                                   (X[2] - prev[2]) * (X[2] - prev[2]));
                std::copy(X, X + 3, prev);
            }
            bs = bs->next;
        } while (bs != nullptr && bs != c->bs0 && --guard > 0);
    }
    return total;
}

struct ClosedCase {
    std::string name;
    double r, z0, z1; // A: the cylinder of radius r about z from z0 to z1
    Placed B;
};

std::vector<ClosedCase> closedCases() {
    using P = Placed;
    return {
        {"crossing cylinders r 0.6",
         1,
         -2,
         2,
         {P::Cylinder, 0.6, -2, 2, 0, tilted(M_PI / 2, 0, 0, 0)}},
        {"crossing cylinders of equal radii",
         1,
         -2,
         2,
         {P::Cylinder, 1, -2, 2, 0, tilted(M_PI / 2, 0, 0, 0)}},
        {"cylinder r 0.5 at 60 degrees, off the axis",
         1,
         -2,
         2,
         {P::Cylinder, 0.5, -3, 3, 0, tilted(M_PI / 3, 0.2, 0.1, 0.3)}},
        {"cylinder r 0.8 at 30 degrees",
         1,
         -2,
         2,
         {P::Cylinder, 0.8, -3, 3, 0, tilted(M_PI / 6, 0, 0, 0)}},
        {"unit sphere about (1, 0, 0)", 1, -2, 2, {P::Sphere, 1, 0, 0, 0, shifted(1, 0, 0)}},
        {"coaxial torus", 1, -2, 2, {P::Torus, 1.2, 0.4, 0, 0, shifted(0, 0, 0.2)}},
        {"coaxial cone", 1, -2, 2, {P::Cone, 0.5, 1.5, -1, 1, swt::Rigid{}}},
        {"tilted plane", 1, -2, 2, {P::Plane, -3, 3, -3, 3, tilted(0.4, 0, 0, 0.1)}},
    };
}

void checkClosedPair(const ClosedCase& c, double approx) {
    const Placed A{Placed::Cylinder, c.r, c.z0, c.z1, 0, swt::Rigid{}};
    AG_SURFACE* sa = A.make(approx);
    AG_SURFACE* sb = c.B.make(approx);
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sb, nullptr);
    const double ftol = 1e-3;
    AG_XSS_3D_HEADER* h = swt::header(sa, sb, ftol);
    int status = 0;
    ag_xss_compute(h, 0, 0, 0, &status);
    EXPECT_EQ(status, 0);
    // Every sample on both closed forms.
    const double onTol = ftol + 2 * std::max(approx, 0.0);
    double worstA = 0, worstB = 0;
    const std::vector<Pt> samples = swt::curveSamples(h->x_crvs, 200);
    for (const Pt& P : samples) {
        worstA = std::max(worstA, std::fabs(A.dist(P)));
        worstB = std::max(worstB, std::fabs(c.B.dist(P)));
    }
    EXPECT_LE(worstA, onTol);
    EXPECT_LE(worstB, onTol);
    // Every reference point on a result curve.
    const std::vector<Pt> ref = referencePoints(c.r, c.z0, c.z1, c.B, 24);
    ASSERT_FALSE(ref.empty());
    const std::vector<double> d = swt::distToCurves(ref, h->x_crvs);
    int missed = 0;
    double worstMiss = 0;
    for (double x : d) {
        if (!(x <= onTol))
            ++missed;
        worstMiss = std::max(worstMiss, std::isfinite(x) ? x : 1e9);
    }
    EXPECT_EQ(missed, 0) << "of " << ref.size() << ", worst " << worstMiss;
    // Neither lost nor doubled.
    const double want = referenceLength(c.r, c.z0, c.z1, c.B);
    EXPECT_NEAR(resultLength(h->x_crvs), want, 0.01 * want);
    swt::freeHeader(h);
    swt::freeSrf(sa);
    swt::freeSrf(sb);
}

} // namespace

TEST(XssClosedSurfaces, ExactPairsFollowTheWholeCurve) {
    for (const ClosedCase& c : closedCases()) {
        SCOPED_TRACE(c.name);
        checkClosedPair(c, 0);
    }
}

TEST(XssClosedSurfaces, ApproximatedPairsFollowTheWholeCurve) {
    for (const ClosedCase& c : closedCases()) {
        SCOPED_TRACE(c.name);
        checkClosedPair(c, 1e-5);
    }
}

TEST(XssClosedSurfaces, EqualCylindersApproximatedCoarsely) {
    // Where the two branches cross the cylinders touch: no shoulder there
    // may end the run.
    const ClosedCase c = closedCases()[1];
    SCOPED_TRACE(c.name);
    checkClosedPair(c, 1e-4);
}
