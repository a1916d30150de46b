#include "Components/Geometry/SurfaceIntersection/agXffCompute.h"

#include "Components/Geometry/IntersectionCurves/agFfxTedgeCrossings.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLoops.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

// A plane patch O + u A + v B over [0, 1]^2 (normal A x B).
AG_SURFACE* xffServiceTestPatch(const V3& O, const V3& A, const V3& B) {
    agalgtest::Flat f;
    f.dim = 3;
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                f.P.push_back(O[k] + i * A[k] + j * B[k]);
    return agalgtest::build(f);
}

// A face over the patch bounded by its parameter square, each side with
// its 3-D line as its own edge.
AG_FACE* xffServiceTestFace(const V3& O, const V3& A, const V3& B, AG_FACE* after) {
    AG_SURFACE* srf = xffServiceTestPatch(O, A, B);
    const double c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    AG_TEDGE* ring = nullptr;
    for (int i = 0; i < 4; ++i) {
        const double* p = c[i];
        const double* q = c[(i + 1) % 4];
        double P[3], Q[3];
        for (int k = 0; k < 3; ++k) {
            P[k] = O[k] + p[0] * A[k] + p[1] * B[k];
            Q[k] = O[k] + q[0] * A[k] + q[1] * B[k];
        }
        AG_TEDGE* te = ag_tedge_new(ring, nullptr, nullptr, ag_curve_line_on(0, 1, P, Q, 3), 0, 0,
                                    -1, 1, ag_curve_line_on(0, 1, p, q, 2), 0, nullptr);
        if (ring == nullptr)
            ring = te;
    }
    AG_BOUNDARY* b = ag_boundary_new(nullptr, nullptr, nullptr, 0, ring);
    return ag_face_new(nullptr, after, nullptr, srf, 0, 0, b);
}

// A closed cube shell of side s at corner L, normals out, edges twinned.
AG_SHELL* xffServiceTestCube(const V3& L, double s) {
    const struct {
        V3 O, A, B;
    } sides[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    AG_FACE* first = nullptr;
    AG_FACE* last = nullptr;
    for (const auto& sd : sides) {
        V3 O, A, B;
        for (int k = 0; k < 3; ++k) {
            O[k] = L[k] + s * sd.O[k];
            A[k] = s * sd.A[k];
            B[k] = s * sd.B[k];
        }
        last = xffServiceTestFace(O, A, B, last);
        if (first == nullptr)
            first = last;
    }
    std::vector<AG_TEDGE*> all;
    AG_FACE* f = first;
    do {
        AG_TEDGE* te = f->ob->te0;
        do {
            all.push_back(te);
            te = te->next;
        } while (te != f->ob->te0);
        f = f->next;
    } while (f != first);
    for (AG_TEDGE* a : all)
        for (AG_TEDGE* b : all) {
            if (a == b || a->twin != nullptr || b->twin != nullptr)
                continue;
            double a0[3], a1[3], b0[3], b1[3];
            ag_eval_point(0, a->edge, a0);
            ag_eval_point(1, a->edge, a1);
            ag_eval_point(0, b->edge, b0);
            ag_eval_point(1, b->edge, b1);
            if (ag_v_dist2(a0, b1, 3) < 1e-20 && ag_v_dist2(a1, b0, 3) < 1e-20) {
                a->twin = b;
                b->twin = a;
            }
        }
    return ag_shell_new(nullptr, nullptr, nullptr, 0, first);
}

// The pieces where the boundaries of two axis-aligned boxes [lo, lo + s]
// meet: for each face of one (axis i, level c) and face of the other
// (axis j != i, level d), the segment along the third axis k where both
// rectangles hold it.
std::vector<std::array<V3, 2>> xffServiceTestBoxPieces(const V3& la, double sa, const V3& lb,
                                                       double sb) {
    std::vector<std::array<V3, 2>> out;
    for (int i = 0; i < 3; ++i)
        for (int ci = 0; ci < 2; ++ci)
            for (int j = 0; j < 3; ++j)
                for (int cj = 0; cj < 2; ++cj) {
                    if (i == j)
                        continue;
                    const int k = 3 - i - j;
                    const double x = la[i] + ci * sa;
                    const double y = lb[j] + cj * sb;
                    // x inside B's range along i, y inside A's range along j.
                    if (x < lb[i] || x > lb[i] + sb || y < la[j] || y > la[j] + sa)
                        continue;
                    const double k0 = std::max(la[k], lb[k]);
                    const double k1 = std::min(la[k] + sa, lb[k] + sb);
                    if (!(k1 > k0))
                        continue;
                    V3 P{}, Q{};
                    P[i] = Q[i] = x;
                    P[j] = Q[j] = y;
                    P[k] = k0;
                    Q[k] = k1;
                    out.push_back({P, Q});
                }
    return out;
}

V3 xffServiceTestEnd(AG_SPLINE* bs, int which) {
    V3 P{};
    double dom[2];
    ag_domain(bs, dom);
    if (which == 0)
        ag_eval_point(dom[0], bs, P.data());
    else
        ag_eval_point_left(dom[1], bs, P.data());
    return P;
}

} // namespace

// Two box shells crossing each other, run through the kernel's shell
// intersection with the face/face service: every face's chains join the
// service's segments end to end, all segments together are the pieces of
// the boxes' crossing computed here, and their ends close into one loop.
TEST(agXffService, BoxesCrossingCloseIntoALoop) {
    ASSERT_EQ(ag_services.face_face_intersect, ag_ffx_face_face_service);
    const V3 la{0, 0, 0}, lb{0.5, 0.4, 0.3};
    AG_SHELL* A = xffServiceTestCube(la, 1.0);
    AG_SHELL* B = xffServiceTestCube(lb, 1.0);
    AG_CELL* pairs = ag_cell_new(nullptr);
    AG_CHAIN_NODE* fa = nullptr;
    AG_CHAIN_NODE* fb = nullptr;
    int status = 0;
    int context = 0;
    ag_shells_intersect(A, B, pairs, &context, 1e-6, &fa, &fb, &status);
    EXPECT_EQ(status, 0);
    const auto expected = xffServiceTestBoxPieces(la, 1.0, lb, 1.0);
    ASSERT_EQ(expected.size(), 6u);
    for (AG_CHAIN_NODE* faces : {fa, fb}) {
        std::vector<std::array<V3, 2>> got;
        std::map<void*, int> degree;
        ASSERT_NE(faces, nullptr);
        AG_CHAIN_NODE* fn = faces;
        do {
            for (auto* ch = static_cast<AG_CHAIN_NODE*>(fn->last); ch != nullptr; ch = ch->next) {
                auto* first = static_cast<AG_FFX_SEGMENT*>(ch->first);
                auto* last = static_cast<AG_FFX_SEGMENT*>(ch->last);
                for (AG_FFX_SEGMENT* s = first; s != nullptr;) {
                    ASSERT_NE(s->bs, nullptr);
                    got.push_back({xffServiceTestEnd(s->bs, 0), xffServiceTestEnd(s->bs, 1)});
                    ++degree[s->v0];
                    ++degree[s->v1];
                    // Within a chain, each segment starts where the one
                    // before it ends.
                    if (s != last && s->next != nullptr && s->next != first) {
                        EXPECT_EQ(s->v1, s->next->v0);
                    }
                    s = s == last ? nullptr : s->next;
                }
            }
            fn = fn->next;
        } while (fn != nullptr && fn != faces);
        ASSERT_EQ(got.size(), expected.size());
        for (const auto& e : expected) {
            bool found = false;
            for (const auto& g : got) {
                const bool same = ag_v_dist(e[0].data(), g[0].data(), 3) < 1e-6 &&
                                  ag_v_dist(e[1].data(), g[1].data(), 3) < 1e-6;
                const bool flipped = ag_v_dist(e[0].data(), g[1].data(), 3) < 1e-6 &&
                                     ag_v_dist(e[1].data(), g[0].data(), 3) < 1e-6;
                found = found || same || flipped;
            }
            EXPECT_TRUE(found) << e[0][0] << " " << e[0][1] << " " << e[0][2] << " - " << e[1][0]
                               << " " << e[1][1] << " " << e[1][2];
        }
        // One closed loop: six vertices, each the end of two segments.
        EXPECT_EQ(degree.size(), 6u);
        for (const auto& [v, n] : degree) {
            EXPECT_EQ(n, 2);
        }
    }
    ag_chain_list_free(&fa, 1);
    ag_chain_list_free(&fb, 1);
    ag_pair_map_free(&pairs);
    ag_ffx_service_vertices_free();
    ag_free(&A);
    ag_free(&B);
}

// The crossing scan of a shell against a face: every face of the cube
// near the plane z = 0.5 is scanned; each vertical edge of each side face
// crosses it once, the curve entering the side face at one edge and
// leaving it at the other. A surface given instead of a face or shell is
// refused.
TEST(agXffService, ShellScanAgainstAFace) {
    AG_SHELL* cube = xffServiceTestCube({0, 0, 0}, 1.0);
    AG_FACE* plane = xffServiceTestFace({-1, -1, 0.5}, {3, 0, 0}, {0, 3, 0}, nullptr);
    AG_FFX_XLIST* list = ag_ffx_xlist_new();
    int status = 0;
    (void)ag_ffx_tedge_crossings(cube, plane, 0.0, 1, list, &status);
    EXPECT_EQ(status, 0);
    std::map<AG_FACE*, std::vector<int>> senses;
    int nodes = 0;
    auto* head = static_cast<AG_PAIR_NODE*>(list->head);
    for (AG_PAIR_NODE* n = head; n != nullptr;) {
        ++nodes;
        EXPECT_EQ(n->keyB, plane);
        for (AG_FFX_CROSS* c = n->records; c != nullptr;) {
            EXPECT_NEAR(c->point[2], 0.5, 1e-9);
            EXPECT_EQ(c->edgeA, n->keyA);
            EXPECT_EQ(c->i0, 1);
            senses[ag_tedge_face(static_cast<AG_TEDGE*>(n->keyA))].push_back(c->codeA);
            c = c->next != n->records ? c->next : nullptr;
        }
        n = n->next != head ? n->next : nullptr;
    }
    EXPECT_EQ(nodes, 8);
    EXPECT_EQ(senses.size(), 4u);
    for (auto& [f, v] : senses) {
        std::sort(v.begin(), v.end());
        EXPECT_EQ(v, (std::vector<int>{-3, 3}));
    }
    ag_ffx_xlist_free(&list);
    AG_FFX_XLIST* list2 = ag_ffx_xlist_new();
    status = 0;
    (void)ag_ffx_tedge_crossings(plane->srf, cube, 0.0, 1, list2, &status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(list2->head, nullptr);
    ag_ffx_xlist_free(&list2);
    ag_free(&cube);
    ag_free(&plane);
}
