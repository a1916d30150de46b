/*
 * Tests common normal points, the point pairs where one segment stands normal to both surfaces,
 * from their search to their recording. A fixture builds the bispan trees of two surfaces, walks
 * the paired leaves and gathers what the numeric search returns, which is then compared with
 * distances worked out by hand. Later tests skip the search: they hand a ready-made contact at the
 * origin to the classification and to the processing, over a flat patch and a quadratic one whose
 * contact is known exactly. Fixture and tests release what they build, with the trees going before
 * the working record.
 */
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSpanPairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cnt = agsweeptest;

namespace {

// A working record over A and B with both bispan trees and the leaf-edge
// rings, freed with the fixture.
struct CnormRun {
    AG_SSX_WORK work{};
    // The fixture owns both trees; the working record only borrows the same pointers.
    AG_BISPAN_NODE* ta = nullptr;
    AG_BISPAN_NODE* tb = nullptr;
    // The record must hold surfaces, tolerance and trees before the leaf-edge pass, which receives
    // everything through it. The checks are EXPECT because a fatal ASSERT cannot be used in a
    // constructor.
    CnormRun(AG_SURFACE* A, AG_SURFACE* B, bool edges = true) {
        int status = 0;
        ag_bispan_trees_build(A, B, 0, ag_tol_point, &ta, &tb, &status);
        EXPECT_EQ(status, 0);
        work.srfA = A;
        work.srfB = B;
        work.eps = ag_tol_point;
        work.treeA = ta;
        work.treeB = tb;
        if (edges) {
            ag_xss_leaf_edges(&work, ag_tol_point, &status);
            EXPECT_EQ(status, 0);
        }
    }
    ~CnormRun() {
        ag_bispan_tree_free(&ta);
        ag_bispan_tree_free(&tb);
        // The trees are already gone here, so the record's borrowed pointers are cleared before
        // the record itself is released.
        work.treeA = work.treeB = nullptr;
        ag_ssx_work_free(&work);
    }
    // Every point of the numeric search over all leaf pairs, duplicates
    // across pairs dropped.
    std::vector<AG_CNORM> searchAll() {
        std::vector<AG_CNORM> all;
        // Declared outside the loops so that its value carries over from one leaf pair to the
        // next.
        int counter = 0;
        AG_BISPAN_NODE* L = ag_bispan_first_leaf(ta);
        for (; L != nullptr; L = ag_bispan_next_leaf(L))
            for (AG_LEAF_PAIR* lp = L->pairs; lp != nullptr; lp = lp->next) {
                AG_SSX_SPAB* pair = nullptr;
                // The search works on a span pair of the record, so each pair of meeting leaves is
                // entered by its two corner nodes first.
                EXPECT_EQ(ag_bispan_point_insert(&work, L->corner, lp->tnode->corner, &pair), 0);
                AG_CNORM* ring = nullptr;
                int status = 0;
                ag_ssx_cnorm_search(&work, pair, &ring, &counter, &status);
                EXPECT_EQ(status, 0);
                // A pair may yield no point; the do loop below needs at least one element.
                if (ring != nullptr) {
                    AG_CNORM* q = ring;
                    do {
                        // Both feet must agree for a duplicate, because different normals can
                        // share one. In the nested spheres, one point of the big sphere pairs with
                        // the near and the far side of the small one, at distances 0.5 - (-0.5) =
                        // 1 apart.
                        const bool seen =
                            std::any_of(all.begin(), all.end(), [&](const AG_CNORM& c) {
                                return ag_v_dist(c.Va, q->Va, 3) < 1e-6 &&
                                       ag_v_dist(c.Vb, q->Vb, 3) < 1e-6;
                            });
                        if (!seen) {
                            all.push_back(*q);
                            // The copy would otherwise share its parameter boxes with the ring,
                            // which is freed below. Its links still refer to that ring, so callers
                            // may read only the copied values and must not walk from them.
                            all.back().uvboxa = all.back().uvboxb = nullptr;
                        }
                        q = q->next;
                    } while (q != ring);
                }
                ag_cnorm_ring_free(&ring);
            }
        return all;
    }
};

// The segment between the two points is normal to both surfaces.
void cnormExpectNormal(const AG_CNORM& c) {
    double D[3];
    ag_v_sub(c.Vb, c.Va, D, 3);
    const double len = ag_v_len(D, 3);
    // The absolute value accepts opposed normals as well as equal ones. For unit normals, 1 -
    // |cos| below 1e-10 allows an angle of about 1.4e-5 radians.
    EXPECT_LT(1.0 - std::fabs(ag_v_dot(c.Na, c.Nb, 3)), 1e-10);
    // At a contact the two feet coincide and the segment has no usable direction, so only the
    // normals are compared.
    if (len > 1e-9) {
        EXPECT_LT(1.0 - std::fabs(ag_v_dot(D, c.Na, 3)) / len, 1e-10);
        EXPECT_LT(1.0 - std::fabs(ag_v_dot(D, c.Nb, 3)) / len, 1e-10);
    }
}

// Signs are dropped and the values sorted, so the comparison depends neither on the side a surface
// lies on nor on the order in which leaves are visited.
std::vector<double> cnormDistances(const std::vector<AG_CNORM>& all) {
    std::vector<double> d;
    for (const AG_CNORM& c : all)
        d.push_back(std::fabs(c.dist));
    std::sort(d.begin(), d.end());
    return d;
}

} // namespace

TEST(agCnormPoints, SpecialPairsTakeTheClosedFormPathOthersTheSearch) {
    cnt::Rigid id;
    AG_SURFACE* sph = cnt::sphere(1.0, id);
    AG_SURFACE* plane = cnt::rectangle(-2, 2, -2, 2, id);
    AG_SURFACE* cyl = cnt::cylinder(1.0, -1, 1, id);
    struct Case {
        AG_SURFACE* a;
        AG_SURFACE* b;
        int state;
    } cases[] = {
        {sph, plane, 0}, {plane, sph, 0}, {cyl, plane, -1}, {plane, cyl, -1}, {cyl, sph, 0}};
    // Only the two surfaces are set, so the resulting state can depend on nothing else in the
    // record. Sphere and plane, and cylinder and plane, are tried in both orders.
    for (const Case& c : cases) {
        AG_SSX_WORK work{};
        work.srfA = c.a;
        work.srfB = c.b;
        ag_cnorm_holder_init(&work);
        ASSERT_NE(work.holder, nullptr);
        EXPECT_EQ(work.holder->state, c.state);
        ag_ssx_work_free(&work);
    }
    cnt::freeSrf(sph);
    cnt::freeSrf(plane);
    cnt::freeSrf(cyl);
}

TEST(agCnormPoints, NumericSearchMatchesClosedForms) {
    cnt::Rigid id;
    {
        SCOPED_TRACE("sphere inside a cylinder, off its axis by 0.3");
        cnt::Rigid m = cnt::placeAxis({0, 0, 1}, {0.3, 0, 0});
        AG_SURFACE* sph = cnt::sphere(1.0, m);
        AG_SURFACE* cyl = cnt::cylinder(2.0, -2, 2, id);
        CnormRun run(sph, cyl);
        const auto all = run.searchAll();
        for (const AG_CNORM& c : all)
            cnormExpectNormal(c);
        const auto d = cnormDistances(all);
        // The normal through the sphere's centre and across the axis meets the sphere at x = 1.3
        // and x = -0.7, giving 2 - 1.3 = 0.7 and 2 - 0.7 = 1.3. The far-side combinations on that
        // line, 2.7 and 3.3, must not appear.
        ASSERT_EQ(d.size(), 2u);
        EXPECT_NEAR(d[0], 0.7, 1e-9);
        EXPECT_NEAR(d[1], 1.3, 1e-9);
        cnt::freeSrf(sph);
        cnt::freeSrf(cyl);
    }
    {
        SCOPED_TRACE("torus against a tilted plane");
        const double a = 2.0, b = 0.5, th = 0.35;
        AG_SURFACE* tor = cnt::torus(a, b, id);
        cnt::Rigid tilt;
        const double c = std::cos(th), s = std::sin(th);
        // Rotation about x by th: the plane's normal becomes (0, -s, c).
        const double R[9] = {1, 0, 0, 0, c, -s, 0, s, c};
        std::copy(R, R + 9, tilt.R);
        AG_SURFACE* pl = cnt::rectangle(-4, 4, -4, 4, tilt);
        CnormRun run(tor, pl);
        const auto all = run.searchAll();
        for (const AG_CNORM& q : all)
            cnormExpectNormal(q);
        // Closed form: the tube points whose normal is +-n lie at
        // phi = +-90 degrees, psi = 90 degrees +- th (and opposite).
        std::vector<double> expect;
        const double n[3] = {0, -s, c};
        for (double phi : {M_PI / 2, -M_PI / 2})
            for (int k = 0; k < 2; ++k) {
                // N = (cos psi cos phi, cos psi sin phi, sin psi) = +-n.
                const double sinphi = std::sin(phi);
                // With cos phi = 0 the normal's x part vanishes, leaving cos psi = n[1] / sin phi
                // and sin psi = n[2]. Adding half a turn gives the point whose normal is -n.
                const double psi = std::atan2(n[2], n[1] / sinphi) + k * M_PI;
                const double P[3] = {(a + b * std::cos(psi)) * std::cos(phi),
                                     (a + b * std::cos(psi)) * sinphi, b * std::sin(psi)};
                // The plane passes through the origin, so |P . n| is the distance. The four values
                // are 2 sin(0.35) -+ 0.5, about 0.186 and 1.186, each occurring twice; equal
                // distances survive because duplicates are judged by position.
                expect.push_back(std::fabs(ag_v_dot(P, n, 3)));
            }
        std::sort(expect.begin(), expect.end());
        const auto d = cnormDistances(all);
        ASSERT_EQ(d.size(), expect.size());
        for (size_t i = 0; i < d.size(); ++i)
            EXPECT_NEAR(d[i], expect[i], 1e-9);
        cnt::freeSrf(tor);
        cnt::freeSrf(pl);
    }
    {
        SCOPED_TRACE("a small sphere inside a larger one");
        AG_SURFACE* big = cnt::sphere(2.0, id);
        cnt::Rigid m = cnt::placeAxis({0, 0, 1}, {0.5, 0.2, 0});
        AG_SURFACE* small = cnt::sphere(0.5, m);
        CnormRun run(big, small);
        const auto all = run.searchAll();
        ASSERT_FALSE(all.empty());
        // Every common normal lies on the line of the centres: distances
        // 2 -+ |c| -+ 0.5.
        const double cl = std::hypot(0.5, 0.2);
        // With |c| about 0.539 these are about 0.961, 1.961, 2.039 and 3.039. Each point found
        // must match one of them, but not all four have to be found.
        const double forms[4] = {2 - cl - 0.5, 2 - cl + 0.5, 2 + cl - 0.5, 2 + cl + 0.5};
        for (const AG_CNORM& q : all) {
            cnormExpectNormal(q);
            double best = 1e9;
            for (double f : forms)
                best = std::min(best, std::fabs(std::fabs(q.dist) - f));
            EXPECT_LT(best, 1e-9);
        }
        cnt::freeSrf(big);
        cnt::freeSrf(small);
    }
}

namespace {

// Degree 2 both ways over [-1, 1]^2 with parameters [0, 1]^2, z = f(x, y)
// given by the Bernstein coefficients of its x and y parts (each {1, -1,
// 1} for x^2); spans splits each direction into that many equal spans
// (A: the plane z = 0).
AG_SURFACE* cnormQuadratic(int spans, double sx, double sy) {
    agalgtest::Flat f;
    f.mu = f.mv = 2;
    f.nu = f.nv = spans;
    // End knots are repeated as often as the degree, so two spans give {0, 0, 0.5, 1, 1} and spans
    // + 2 = 4 control points each way.
    f.U = {0, 0};
    for (int i = 1; i < spans; ++i)
        f.U.push_back(double(i) / spans);
    f.U.insert(f.U.end(), {1, 1});
    f.V = f.U;
    const int n = spans + 2;
    f.P.resize(static_cast<size_t>(n * n * 3));
    // Control abscissae of the parameter line x = -1 + 2 t (Greville).
    std::vector<double> g(n);
    for (int i = 0; i < n; ++i)
        g[i] = -1 + 2 * (f.U[i] + f.U[i + 1]) / 2;
    const double c[3] = {1, -1, 1};
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double* P = f.at(i, j);
            P[0] = g[i];
            P[1] = g[j];
            // The three coefficients describe the square only on a single span, since (1-t)^2 -
            // 2t(1-t) + t^2 = (2t-1)^2. With more spans the patch is flat and sx and sy have no
            // effect.
            P[2] = spans == 1 ? sx * c[i] + sy * c[j] : 0.0;
        }
    return agalgtest::build(f);
}

AG_CNORM* cnormAtOrigin(int id) {
    // Parameters (0.5, 0.5) map to x = y = 0 on either patch: the middle of the one-span patch,
    // but the inner knot corner of the two-span plane.
    const double O[3] = {0, 0, 0}, N[3] = {0, 0, 1}, uv[2] = {0.5, 0.5};
    return ag_cnorm_new(nullptr, 0, id, O, O, N, N, uv, uv, uv, uv);
}

} // namespace

TEST(agCnormPoints, ContactsBecomeReferencePointsAndCrossingsSeed) {
    AG_SURFACE* plane = cnormQuadratic(2, 0, 0);
    struct Case {
        const char* name;
        double sx, sy, dist;
        int cls, seeds;
    } cases[] = {
        {"saddle: two crossing lines", 1, -1, 0, 2, 4},
        {"bowl: isolated touching point", 1, 1, 0, 1, 0},
        {"saddle lifted 0.5 eps: no contact kept", 1, -1, 0.5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* B = cnormQuadratic(1, c.sx, c.sy);
        AG_SSX_WORK work{};
        work.srfA = plane;
        work.srfB = B;
        work.eps = ag_tol_point;
        AG_CNORM* Q = cnormAtOrigin(7);
        // Only the record is lifted; surface B still touches the plane at the origin. The third
        // case therefore differs from the first in the recorded gap alone.
        Q->Vb[2] = Q->dist = c.dist * ag_tol_point;
        AG_SSX_POINT* seeds = nullptr;
        int status = 0;
        EXPECT_EQ(ag_cnorm_classify(&work, Q, &seeds, &status), c.cls);
        EXPECT_EQ(status, 0);
        int n = 0;
        if (seeds != nullptr) {
            // The saddle x^2 - y^2 vanishes along two lines, so four half-lines leave the origin.
            // The order in the ring matters: the two seeds marked 2 come before the two marked -2.
            const int sei[4] = {2, 2, -2, -2};
            AG_SSX_POINT* p = seeds;
            do {
                EXPECT_EQ(p->s_e_i, sei[n]);
                EXPECT_EQ(p->V_id, 7);
                // Each direction runs along one of the lines y = +-x of
                // the plane, on which both surfaces lie.
                EXPECT_NEAR(std::fabs(p->dV[0]), std::sqrt(0.5), 1e-9);
                EXPECT_NEAR(std::fabs(p->dV[1]), std::sqrt(0.5), 1e-9);
                EXPECT_NEAR(p->dV[2], 0.0, 1e-9);
                ++n;
                p = p->next;
            } while (p != seeds);
        }
        EXPECT_EQ(n, c.seeds);
        ag_ssx_point_ring_free(&seeds);
        ag_cnorm_ring_free(&Q);
        cnt::freeSrf(B);
    }
    cnt::freeSrf(plane);
}

TEST(agCnormPoints, ProcessingRecordsOnceInEveryPairAroundASharedCorner) {
    AG_SURFACE* A = cnormQuadratic(2, 0, 0);
    AG_SURFACE* B = cnormQuadratic(1, 1, -1);
    AG_SSX_WORK work{};
    work.srfA = A;
    work.srfB = B;
    work.eps = ag_tol_point;
    AG_XSS_HEADER segs{};
    AG_SSX_SPAB* pair = nullptr;
    // Only the pair of the first bispans is entered by hand; the other three around the corner
    // have to come from the processing.
    ASSERT_EQ(ag_bispan_point_insert(&work, A->node0, B->node0, &pair), 0);
    int status = 0;
    // The same contact is processed twice, and the counts below must come out as after one round.
    // Each round frees its own point, so whatever the record keeps has to outlive it.
    for (int round = 0; round < 2; ++round) {
        AG_CNORM* Q = cnormAtOrigin(3);
        ag_ssx_cnorms_process(&work, &segs, pair, Q, ag_tol_point, &status);
        EXPECT_EQ(status, 0);
        ag_cnorm_ring_free(&Q);
    }
    // One reference point (normals agree: ptype 1), four seeds, and the
    // point in the four span pairs around A's inner corner.
    auto* ref = static_cast<AG_XPT*>(segs.refpt0);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->next, ref);
    EXPECT_EQ(ref->ptype, 1);
    int seeds = 0;
    // The seeds == 0 term lets the walk start although p is already the ring's head; an empty ring
    // counts as zero.
    for (AG_SSX_POINT* p = work.points; p != nullptr && (seeds == 0 || p != work.points);
         p = p->next)
        ++seeds;
    EXPECT_EQ(seeds, 4);
    int pairs = 0;
    AG_SSX_SPANA* a = work.spans;
    do {
        AG_SSX_SPAB* b = a->pairs;
        ASSERT_NE(b->cnorms, nullptr);
        EXPECT_EQ(b->cnorms->next, b->cnorms);
        EXPECT_EQ(ag_cnorm_in_bispans(b->cnorms, a->bispanA, b->bispanB), 3);
        double u0, v0, u1, v1;
        ag_bispan_corner_uv(a->bispanA, 0, &u0, &v0);
        ag_bispan_corner_uv(a->bispanA, 2, &u1, &v1);
        // The comparison is exact: A's bispans end at the knot 0.5, and the point's parameters
        // must be that very value, at whichever corner it is for the bispan.
        EXPECT_TRUE(b->cnorms->pVa[0] == u0 || b->cnorms->pVa[0] == u1);
        EXPECT_TRUE(b->cnorms->pVa[1] == v0 || b->cnorms->pVa[1] == v1);
        ++pairs;
        a = a->next;
    } while (a != work.spans);
    EXPECT_EQ(pairs, 4);
    // Reference points hang on the segment header, not on the working record, so they are freed
    // separately.
    ag_xpt_list_free(reinterpret_cast<AG_XPT**>(&segs.refpt0));
    ag_ssx_work_free(&work);
    cnt::freeSrf(A);
    cnt::freeSrf(B);
}
