#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/agFfxEdgeOnFace.h"
#include "Components/Geometry/Projection/agPoleSideFaceX.h"
#include "Components/Geometry/Projection/agTedgeFaceHits.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using agffxtest::V3;

// The pole edges of a face on its natural boundary: tedges without a 3-D
// curve or twin that collapse to a point.
std::vector<AG_TEDGE*> psxPoleEdges(AG_FACE* f) {
    std::vector<AG_TEDGE*> out;
    AG_TEDGE* te = f->ob->te0;
    do {
        double P[3];
        if (te->edge == nullptr && te->twin == nullptr && ag_q_te_sing(te, 0, P) != 0)
            out.push_back(te);
        te = te->next;
    } while (te != f->ob->te0);
    return out;
}

int psxCount(AG_EDGE_HIT* ring) {
    int n = 0;
    for (AG_EDGE_HIT* h = ring; h != nullptr;) {
        ++n;
        h = h->next;
        if (h == ring)
            break;
    }
    return n;
}

// A plane through the origin with unit normal N, as a big square.
AG_FACE* psxPlane(V3 N, V3 at = {0, 0, 0}) {
    V3 a = std::fabs(N[0]) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0};
    // a := unit(a - (a . N) N), b := N x a
    const double d = a[0] * N[0] + a[1] * N[1] + a[2] * N[2];
    for (int k = 0; k < 3; ++k)
        a[static_cast<size_t>(k)] -= d * N[static_cast<size_t>(k)];
    const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (double& x : a)
        x /= n;
    const V3 b{N[1] * a[2] - N[2] * a[1], N[2] * a[0] - N[0] * a[2], N[0] * a[1] - N[1] * a[0]};
    return agffxtest::face(agffxtest::plane(at, a, b, {-3, -3, 3, 3}), 0, true);
}

V3 psxUnit(V3 v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / n, v[1] / n, v[2] / n};
}

TEST(agPoleSideFaceX, FacesThroughAConeApexAndASpherePole) {
    int st = 0;
    const V3 c0{0, 0, 0}, c1{0, 0, 1};
    AG_FACE* cone = agffxtest::face(ag_srf_cone_cyl(c0.data(), c1.data(), 0, 1, &st), 0, true);
    const V3 centre{0, 0, 0};
    AG_FACE* sphere = agffxtest::face(ag_srf_sphere(centre.data(), 1, &st), 0, true);
    ASSERT_NE(cone->srf, nullptr);
    ASSERT_NE(sphere->srf, nullptr);
    const std::vector<AG_TEDGE*> conePoles = psxPoleEdges(cone);
    const std::vector<AG_TEDGE*> spherePoles = psxPoleEdges(sphere);
    ASSERT_EQ(conePoles.size(), 1u);
    ASSERT_EQ(spherePoles.size(), 2u);
    double top[3];
    AG_TEDGE* northPole = spherePoles[0];
    ag_q_te_sing(northPole, 0, top);
    ASSERT_NEAR(std::sqrt(top[0] * top[0] + top[1] * top[1] + top[2] * top[2]), 1, 1e-12);
    // The sphere's axis runs through its pole; planes are placed against it.
    const V3 a{top[0], top[1], top[2]};
    const V3 e = std::fabs(a[0]) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0};
    const V3 across =
        psxUnit({a[1] * e[2] - a[2] * e[1], a[2] * e[0] - a[0] * e[2], a[0] * e[1] - a[1] * e[0]});
    const V3 tilted =
        psxUnit({across[0] + 0.5 * a[0], across[1] + 0.5 * a[1], across[2] + 0.5 * a[2]});
    struct Row {
        const char* what;
        AG_TEDGE* pole;
        V3 normal, at;
        int hits;
    };
    const Row rows[] = {
        {"cone, plane through the axis", conePoles[0], {1, 0, 0}, {0, 0, 0}, 2},
        {"cone, plane across the axis", conePoles[0], {0, 0, 1}, {0, 0, 0}, 0},
        {"cone, plane outside the generators", conePoles[0], psxUnit({-0.5, 0, 1}), {0, 0, 0}, 0},
        {"cone, steep plane cutting two generators",
         conePoles[0],
         psxUnit({-2, 0, 1}),
         {0, 0, 0},
         2},
        {"sphere, plane through the axis", northPole, across, a, 2},
        {"sphere, tilted plane through the pole", northPole, tilted, a, 2},
        {"sphere, tangent plane at the pole", northPole, a, a, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        AG_FACE* F = psxPlane(r.normal, r.at);
        AG_EDGE_HIT* ring = nullptr;
        int flag = -1, status = -1;
        ag_tedge_face_hits(r.pole, F, 1e-9, &ring, &flag, &status);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(psxCount(ring), r.hits);
        AG_SURFACE* own = static_cast<AG_SURFACE*>(ag_face_surface(ag_tedge_face(r.pole)));
        int codes = 0, senses = 0;
        for (AG_EDGE_HIT* h = ring; h != nullptr;) {
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(h->P[k], r.at[static_cast<size_t>(k)], 1e-12);
            ASSERT_NE(h->sides, nullptr);
            EXPECT_EQ(h->sides->face, F);
            EXPECT_EQ(std::abs(h->sides->before), 1);
            EXPECT_EQ(h->sides->after, -h->sides->before);
            codes += h->sides->before;
            // Leaving the pole at the hit's (u, v), the surface runs in F's
            // plane (to first order).
            double uvIn[2] = {h->uv[0], h->uv[1]}, X[3];
            double dom[4] = {*own->node0->u, *own->node0->v, *own->noden->u, *own->noden->v};
            const double step = 1e-4;
            uvIn[1] += (std::fabs(h->uv[1] - dom[1]) < 1e-12 ? step : -step) * (dom[3] - dom[1]);
            if (std::fabs(h->uv[1] - dom[1]) > 1e-12 && std::fabs(h->uv[1] - dom[3]) > 1e-12) {
                uvIn[1] = h->uv[1];
                uvIn[0] +=
                    (std::fabs(h->uv[0] - dom[0]) < 1e-12 ? step : -step) * (dom[2] - dom[0]);
            }
            ag_srf_eval_point(uvIn[0], uvIn[1], own, X);
            const V3 off{X[0] - r.at[0], X[1] - r.at[1], X[2] - r.at[2]};
            const double len = std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]);
            const double offPlane =
                (off[0] * r.normal[0] + off[1] * r.normal[1] + off[2] * r.normal[2]) / len;
            EXPECT_LT(std::fabs(offPlane), 1e-3) << "leaves the pole within F's plane";
            // The hit keeps its entry, with the 3-D direction (in F's plane,
            // along the way the surface leaves) and the intersection's sense.
            ASSERT_NE(h->src, nullptr);
            const double* T = h->src->T;
            EXPECT_NEAR(T[0] * T[0] + T[1] * T[1] + T[2] * T[2], 1, 1e-12);
            EXPECT_LT(std::fabs(T[0] * r.normal[0] + T[1] * r.normal[1] + T[2] * r.normal[2]),
                      1e-6);
            EXPECT_GT((T[0] * off[0] + T[1] * off[1] + T[2] * off[2]) / len, 0.99);
            EXPECT_EQ(std::abs(h->src->sense), 1);
            senses += h->src->sense;
            h = h->next;
            if (h == ring)
                break;
        }
        if (r.hits == 2) {
            EXPECT_EQ(codes, 0) << "one hit goes in, the other out";
            EXPECT_EQ(senses, 0)
                << "the intersection reaches the pole on one branch, leaves on the other";
        }
        ag_edge_hit_ring_free(&ring);
        void* ob = F;
        ag_free(&ob);
    }
    void* ob = cone;
    ag_free(&ob);
    ob = sphere;
    ag_free(&ob);
}

TEST(agPoleSideFaceX, EntriesAndCarelessInput) {
    int st = 0;
    const V3 c0{0, 0, 0}, c1{0, 0, 1};
    AG_SURFACE* cone = ag_srf_cone_cyl(c0.data(), c1.data(), 0, 1, &st);
    AG_SURFACE* plane = agffxtest::plane({0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-2, -2, 2, 2});
    ASSERT_NE(cone, nullptr);
    int status = 0;
    EXPECT_EQ(ag_pole_side_face_x(cone, 7, plane, 0, 0, &status), nullptr);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ag_pole_side_face_x(nullptr, 0, plane, 0, 0, &status), nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ag_pole_side_face_x(cone, 0, plane, std::nan(""), 0, &status), nullptr);
    EXPECT_EQ(status, 1);
    AG_POLE_X* none = nullptr;
    ag_pole_x_list_free(&none);
    ag_pole_x_entry_free(&none);
    void* ob = cone;
    ag_free(&ob);
    ob = plane;
    ag_free(&ob);
}

} // namespace

// The hits where a plane through the sphere's axis meets its pole carry
// their entries on to the pole vertex: one vertex id, one record per
// branch, the intersection reaching the pole on one and leaving it on the
// other (ends -3 and +3), each along its branch.
TEST(agPoleSideFaceX, PoleHitsGiveOnePoleVertex) {
    int st = 0;
    const V3 centre{0, 0, 0};
    AG_FACE* sphere = agffxtest::face(ag_srf_sphere(centre.data(), 1, &st), 0, true);
    ASSERT_NE(sphere->srf, nullptr);
    AG_TEDGE* pole = psxPoleEdges(sphere)[0];
    double top[3];
    ag_q_te_sing(pole, 0, top);
    const V3 a{top[0], top[1], top[2]};
    const V3 e = std::fabs(a[0]) < 0.9 ? V3{1, 0, 0} : V3{0, 1, 0};
    AG_FACE* F = psxPlane(
        psxUnit({a[1] * e[2] - a[2] * e[1], a[2] * e[0] - a[0] * e[2], a[0] * e[1] - a[1] * e[0]}),
        a);
    AG_EDGE_HIT* ring = nullptr;
    int flag = 0;
    ag_tedge_face_hits(pole, F, 1e-9, &ring, &flag, &st);
    ASSERT_EQ(psxCount(ring), 2);
    AG_HIT_GROUP* g = ag_hit_group_new(nullptr, pole, ring);
    AG_HIT_GROUPS* side = ag_hit_groups_new(g);
    AG_FFX_VERTEX_GROUP* groups = nullptr;
    int counter = 10;
    EXPECT_EQ(ag_ffx_singular_edge_vertices(g, 1, side, &counter, &groups, &st), 0);
    EXPECT_EQ(st, 0);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->faceA, sphere);
    EXPECT_EQ(groups->faceB, F);
    AG_FFX_VERTEX* v = groups->vertices;
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->next, v);
    EXPECT_EQ(v->next->next, v);
    EXPECT_EQ(v->end + v->next->end, 0);
    EXPECT_EQ(std::abs(v->end), 3);
    for (AG_FFX_VERTEX* x : {v, v->next}) {
        EXPECT_EQ(x->vid0, 11);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(x->pt[k], a[static_cast<size_t>(k)], 1e-12);
    }
    EXPECT_EQ(ring->level, 11);
    EXPECT_EQ(ring->next->level, 11);
    ag_ffx_groups_free(&groups);
    ag_hit_groups_free(&side);
    void* ob = F;
    ag_free(&ob);
    ob = sphere;
    ag_free(&ob);
}

// A sphere through the apex of the cone x^2 + y^2 = z^2 (z >= 0), tangent
// there to the cone's tangent plane along the generator at angle th: its
// centre lies at distance rho from the apex along that plane's normal,
// inwards or outwards. Inwards the two meet in a loop whose two branches
// leave the apex along the generator, one to either side of it around the
// axis; outwards they meet at the apex only. The hits at the cone's pole
// are checked against the sphere's and the cone's closed forms: on a small
// circle of the cone at height w the sphere's |X - C|^2 - rho^2 changes
// sign once beside the generator on each hit's side, the chords from the
// apex to those roots turn towards the hits' direction as w shrinks, and
// the two branches make one pole vertex, reached on one and left on the
// other.
TEST(agPoleSideFaceX, ASphereTouchingTheConeAlongAGeneratorLeavesTheApexOnTwoBranchesOrNone) {
    int st = 0;
    const V3 c0{0, 0, 0}, c1{0, 0, 1};
    AG_FACE* cone = agffxtest::face(ag_srf_cone_cyl(c0.data(), c1.data(), 0, 1, &st), 0, true);
    ASSERT_NE(cone->srf, nullptr);
    const std::vector<AG_TEDGE*> poles = psxPoleEdges(cone);
    ASSERT_EQ(poles.size(), 1u);
    AG_SURFACE* own = static_cast<AG_SURFACE*>(ag_face_surface(cone));
    struct Row {
        const char* what;
        double th, rho;
        bool inwards;
    };
    const Row rows[] = {
        {"inwards, generator at 1 rad", 1.0, 0.5, true},
        {"inwards, generator at 2.5 rad, larger sphere", 2.5, 2.0, true},
        {"inwards, generator on the cone's seam", 0.0, 0.5, true},
        {"outwards, generator at 1 rad", 1.0, 0.5, false},
        {"outwards, generator on the cone's seam", 0.0, 0.5, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const V3 gen = psxUnit({std::cos(r.th), std::sin(r.th), 1});
        const V3 out = psxUnit({std::cos(r.th), std::sin(r.th), -1});
        const double s = r.inwards ? -r.rho : r.rho;
        const V3 C{s * out[0], s * out[1], s * out[2]};
        AG_FACE* F = agffxtest::face(ag_srf_sphere(C.data(), r.rho, &st), 0, true);
        ASSERT_NE(F->srf, nullptr);
        auto phi = [&](const V3& X) {
            return (X[0] - C[0]) * (X[0] - C[0]) + (X[1] - C[1]) * (X[1] - C[1]) +
                   (X[2] - C[2]) * (X[2] - C[2]) - r.rho * r.rho;
        };
        // The closed forms alone: sign changes on the cone's circle at
        // height w (two beside the generator inwards, none outwards).
        {
            const double w = 1e-3;
            int changes = 0;
            double prev = phi({w * std::cos(r.th - M_PI), w * std::sin(r.th - M_PI), w});
            for (int k = 1; k <= 20000; ++k) {
                const double a = r.th - M_PI + 2 * M_PI * k / 20000;
                const double f = phi({w * std::cos(a), w * std::sin(a), w});
                changes += (f < 0) != (prev < 0) ? 1 : 0;
                prev = f;
            }
            ASSERT_EQ(changes, r.inwards ? 2 : 0);
        }
        AG_EDGE_HIT* ring = nullptr;
        int flag = -1, status = -1;
        ag_tedge_face_hits(poles[0], F, 1e-9, &ring, &flag, &status);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(psxCount(ring), r.inwards ? 2 : 0);
        if (!r.inwards) {
            void* ob = F;
            ag_free(&ob);
            continue;
        }
        double dom[4] = {*own->node0->u, *own->node0->v, *own->noden->u, *own->noden->v};
        int senses = 0, codes = 0;
        double dirSum[2] = {0, 0};
        AG_EDGE_HIT* h = ring;
        for (int n = 0; n < 2; ++n, h = h->next) {
            SCOPED_TRACE(n);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(h->P[k], 0.0, 1e-12);
            ASSERT_NE(h->sides, nullptr);
            EXPECT_EQ(std::abs(h->sides->before), 2) << "a contact of order 2";
            EXPECT_EQ(h->sides->after, -h->sides->before);
            codes += h->sides->before;
            ASSERT_NE(h->src, nullptr);
            const AG_POLE_X* e = h->src;
            EXPECT_EQ(e->order, 2);
            EXPECT_EQ(e->mark, 1);
            // Along the generator, away from the apex.
            EXPECT_GT(e->T[0] * gen[0] + e->T[1] * gen[1] + e->T[2] * gen[2], 1 - 1e-9);
            EXPECT_EQ(std::abs(e->sense), 1);
            senses += e->sense;
            dirSum[0] += e->dir[0];
            dirSum[1] += e->dir[1];
            // The side runs along one parameter (the cone's pole is a
            // constant u or v); the hit leaves along it.
            const bool alongU = std::fabs(e->dir[0]) > 0.5;
            EXPECT_NEAR(std::fabs(alongU ? e->dir[0] : e->dir[1]), 1.0, 1e-12);
            const int k = alongU ? 0 : 1, j = 1 - k;
            const double cLo = dom[k], cHi = dom[k + 2];
            const double across = std::fabs(e->uvS[j] - dom[j]) < 1e-12 ? 1.0 : -1.0;
            const double wRange = dom[j + 2] - dom[j];
            // On the hit's side of the root, a sign change of the sphere's
            // closed form on the cone a little off the apex, nearer the root
            // as the step shrinks; the chord to it turns towards T.
            double lastOff = HUGE_VAL, lastAngle = HUGE_VAL;
            for (double w : {1e-2, 1e-3, 1e-4}) {
                auto at = [&](double d) {
                    double uv[2];
                    uv[k] = e->uvS[k] + d * (alongU ? e->dir[0] : e->dir[1]);
                    if (uv[k] > cHi)
                        uv[k] -= cHi - cLo;
                    if (uv[k] < cLo)
                        uv[k] += cHi - cLo;
                    uv[j] = e->uvS[j] + across * w * wRange;
                    V3 X{};
                    ag_srf_eval_point(uv[0], uv[1], own, X.data());
                    return X;
                };
                double lo = 0, hi = 0;
                const double f0 = phi(at(0));
                bool found = false;
                for (int q = 1; q <= 4000 && !found; ++q) {
                    hi = 0.25 * (cHi - cLo) * q / 4000;
                    if ((phi(at(hi)) < 0) != (f0 < 0))
                        found = true;
                    else
                        lo = hi;
                }
                ASSERT_TRUE(found) << "no root beside the hit at w " << w;
                for (int q = 0; q < 80; ++q) {
                    const double m = 0.5 * (lo + hi);
                    if ((phi(at(m)) < 0) == (f0 < 0))
                        lo = m;
                    else
                        hi = m;
                }
                const V3 X = at(0.5 * (lo + hi));
                EXPECT_NEAR(X[0] * X[0] + X[1] * X[1], X[2] * X[2], 1e-12) << "on the cone";
                EXPECT_LT(std::fabs(phi(X)), 1e-12) << "on the sphere";
                const double len = std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]);
                const double cosA = (X[0] * e->T[0] + X[1] * e->T[1] + X[2] * e->T[2]) / len;
                const double angle = std::acos(std::min(1.0, cosA));
                EXPECT_LT(hi, lastOff);
                EXPECT_LT(angle, lastAngle);
                lastOff = hi;
                lastAngle = angle;
            }
            EXPECT_LT(lastAngle, 0.05);
        }
        EXPECT_EQ(codes, 0) << "one hit goes in, the other out";
        EXPECT_EQ(senses, 0) << "reached on one branch, left on the other";
        EXPECT_NEAR(dirSum[0], 0.0, 1e-12);
        EXPECT_NEAR(dirSum[1], 0.0, 1e-12);
        // One pole vertex with a record per branch.
        AG_HIT_GROUP* g = ag_hit_group_new(nullptr, poles[0], ring);
        AG_HIT_GROUPS* side = ag_hit_groups_new(g);
        AG_FFX_VERTEX_GROUP* groups = nullptr;
        int counter = 10;
        EXPECT_EQ(ag_ffx_singular_edge_vertices(g, 1, side, &counter, &groups, &st), 0);
        EXPECT_EQ(st, 0);
        ASSERT_NE(groups, nullptr);
        AG_FFX_VERTEX* v = groups->vertices;
        ASSERT_NE(v, nullptr);
        ASSERT_NE(v->next, v);
        EXPECT_EQ(v->next->next, v);
        EXPECT_EQ(v->end + v->next->end, 0);
        EXPECT_EQ(std::abs(v->end), 3);
        EXPECT_EQ(v->vid0, v->next->vid0);
        ag_ffx_groups_free(&groups);
        ag_hit_groups_free(&side);
        void* ob = F;
        ag_free(&ob);
    }
    void* ob = cone;
    ag_free(&ob);
}
