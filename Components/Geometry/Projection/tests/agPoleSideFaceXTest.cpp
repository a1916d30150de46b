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
