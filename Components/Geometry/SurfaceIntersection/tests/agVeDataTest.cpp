#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agXcsCompute.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/SurfaceIntersection/agVeData.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

using namespace agalgtest;

namespace {

// A surface of nu x nv spans (degree deg both ways, uniform knots over
// [0, nu] x [0, nv]) whose control point (i, j) is at(s, t), s and t
// spread evenly over [0, nu] and [0, nv].
AG_SURFACE* veGrid(int nu, int nv, int deg,
                   const std::function<std::array<double, 3>(double, double)>& at) {
    Flat f;
    f.mu = f.mv = deg;
    f.nu = nu;
    f.nv = nv;
    for (int i = 0; i < deg; ++i)
        f.U.push_back(0);
    for (int i = 1; i < nu; ++i)
        f.U.push_back(i);
    for (int i = 0; i < deg; ++i)
        f.U.push_back(nu);
    for (int i = 0; i < deg; ++i)
        f.V.push_back(0);
    for (int i = 1; i < nv; ++i)
        f.V.push_back(i);
    for (int i = 0; i < deg; ++i)
        f.V.push_back(nv);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            const auto P = at(nu * i / double(f.cu() - 1), nv * j / double(f.cv() - 1));
            f.P.insert(f.P.end(), P.begin(), P.end());
        }
    return build(f);
}

AG_SNODE* veCorner(AG_SURFACE* s, int i, int j) {
    AG_SNODE* n = ag_bispan_first_corner(s);
    for (int k = 0; k < i; ++k)
        n = ag_bispan_step_u(n);
    for (int k = 0; k < j; ++k)
        n = ag_bispan_step_v(n);
    return n;
}

struct VeRun {
    AG_SSX_WORK work{};
    AG_BISPAN_NODE* ta = nullptr;
    AG_BISPAN_NODE* tb = nullptr;
    VeRun(AG_SURFACE* A, AG_SURFACE* B) {
        int status = 0;
        ag_bispan_trees_build(A, B, 0, 1e-6, &ta, &tb, &status);
        EXPECT_EQ(status, 0);
        work.srfA = A;
        work.srfB = B;
        work.eps = 1e-6;
        work.treeA = ta;
        work.treeB = tb;
        work.ve = static_cast<AG_VE_DATA*>(ag_alloc(sizeof(AG_VE_DATA)));
        *work.ve = AG_VE_DATA{nullptr, nullptr};
    }
    ~VeRun() {
        ag_ve_free(&work.ve);
        ag_bispan_tree_free(&ta);
        ag_bispan_tree_free(&tb);
    }
    VeRun(const VeRun&) = delete;
    VeRun& operator=(const VeRun&) = delete;
};

std::array<double, 3> veFlat(double s, double t) {
    return {s, t, 0};
}

} // namespace

TEST(VeKeys, SeamsPolesAndSharedSides) {
    AG_SURFACE* s = veGrid(3, 2, 3, veFlat);
    double *u1 = nullptr, *v1 = nullptr, *u2 = nullptr, *v2 = nullptr;
    // Open: corner 1 of the last bispan in u is the last knot, not the first.
    ag_ve_corner_key(1, veCorner(s, 2, 0), s, &u1, &v1);
    ag_ve_corner_key(0, veCorner(s, 0, 0), s, &u2, &v2);
    EXPECT_NE(u1, u2);
    s->formu = 1; // closed in u: one key across the seam
    ag_ve_corner_key(1, veCorner(s, 2, 0), s, &u1, &v1);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(v1, v2);
    s->formu = 0;

    // A pole at u = u0: corners 0 and 3 of every bispan of the first
    // column are the one point (node0's u, node0's v).
    s->poleu = 1;
    for (int j = 0; j < 2; ++j)
        for (int k : {0, 3}) {
            ag_ve_corner_key(k, veCorner(s, 0, j), s, &u1, &v1);
            EXPECT_EQ(u1, s->node0->u);
            EXPECT_EQ(v1, s->node0->v);
        }
    ag_ve_corner_key(1, veCorner(s, 0, 1), s, &u1, &v1);
    EXPECT_NE(v1, s->node0->v);
    s->poleu = 0;

    // Side 1 of a bispan and side 3 of the one to its right: one key, one
    // direction; likewise side 2 and side 0 of the one above.
    int d1 = -1, d2 = -1;
    ag_ve_edge_key(veCorner(s, 0, 1), s, 1, &u1, &v1, &d1);
    ag_ve_edge_key(veCorner(s, 1, 1), s, 3, &u2, &v2, &d2);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(d1, 1);
    EXPECT_EQ(d2, 1);
    ag_ve_edge_key(veCorner(s, 2, 0), s, 2, &u1, &v1, &d1);
    ag_ve_edge_key(veCorner(s, 2, 1), s, 0, &u2, &v2, &d2);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(v1, v2);
    EXPECT_EQ(d1, 0);
    freeSrf(s);
}

TEST(VeLookup, SortedRingsCurrentLeafAndFree) {
    AllocCounter counter;
    AG_SURFACE* A = veGrid(3, 3, 1, veFlat);
    AG_SURFACE* B = veGrid(2, 2, 1, [](double s, double t) {
        return std::array<double, 3>{s, 0, t};
    });
    {
        AG_VE_DATA ve{nullptr, nullptr};
        AG_VE_DATA* pve = &ve;
        // Look-only on an empty cache: nothing, current leaf untouched.
        EXPECT_EQ(ag_ve_lookup(pve, veCorner(A, 0, 0), 0, 0, A, veCorner(B, 0, 0), 2, 0, B, 1),
                  nullptr);
        EXPECT_EQ(ve.ua, nullptr);
        AG_VE_VB* first =
            ag_ve_lookup(pve, veCorner(A, 0, 0), 0, 1, A, veCorner(B, 0, 0), 2, 0, B, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ve.leaf, first);
        // The same corner named from the bispan to the right.
        EXPECT_EQ(ag_ve_lookup(pve, veCorner(A, 1, 0), 0, 0, A, veCorner(B, 0, 0), 2, 0, B, 1),
                  first);
        // Many corners: every level's ring ascends by knot address, its
        // first child the smallest.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 4; ++k)
                    ASSERT_NE(ag_ve_lookup(pve, veCorner(A, i, j), 0, k, A,
                                           veCorner(B, j % 2, i % 2), 2, 0, B, 0),
                              nullptr);
        std::function<void(AG_VE_NODE*, int)> check = [&](AG_VE_NODE* ring, int level) {
            AG_VE_NODE* x = ring;
            int n = 0;
            do {
                if (x->next != ring) {
                    EXPECT_LT(reinterpret_cast<uintptr_t>(x->knot),
                              reinterpret_cast<uintptr_t>(x->next->knot));
                }
                if (level < 2)
                    check(static_cast<AG_VE_NODE*>(x->child), level + 1);
                x = x->next;
                ++n;
            } while (x != ring && n < 100);
        };
        check(ve.ua, 0);
        // A look-only miss makes the current leaf null (callers put theirs
        // back).
        EXPECT_EQ(ag_ve_lookup(pve, veCorner(A, 0, 0), 0, 0, A, veCorner(B, 1, 1), 1, 2, B, 1),
                  nullptr);
        EXPECT_EQ(ve.leaf, nullptr);
        AG_VE_DATA* heap = static_cast<AG_VE_DATA*>(ag_alloc(sizeof(AG_VE_DATA)));
        *heap = ve;
        ag_ve_free(&heap);
        EXPECT_EQ(heap, nullptr);
    }
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(counter.live(), 0);
}

TEST(VeResults, CornersComputedOnceFromEitherSideAcrossSeamsAndPoles) {
    AllocCounter counter;
    // A: the plane z = 0 over [0, 2]^2 in 2 x 2 bilinear spans. B: the
    // plane z = x through A's side x = 0, so A's corners there lie on B.
    AG_SURFACE* A = veGrid(2, 2, 1, veFlat);
    AG_SURFACE* B = veGrid(1, 1, 1, [](double s, double t) {
        return std::array<double, 3>{2 * t, 3 * s - 0.5, 2 * t};
    });
    {
        VeRun run(A, B);
        AG_BISPAN_NODE* L00 = ag_bispan_tree_find(run.ta, veCorner(A, 0, 0));
        AG_BISPAN_NODE* L10 = ag_bispan_tree_find(run.ta, veCorner(A, 1, 0));
        AG_BISPAN_NODE* L01 = ag_bispan_tree_find(run.ta, veCorner(A, 0, 1));
        AG_BISPAN_NODE* LB = ag_bispan_tree_find(run.tb, veCorner(B, 0, 0));
        for (AG_BISPAN_NODE* L : {L00, L10, L01, LB}) {
            ASSERT_NE(L, nullptr);
            ASSERT_NE(L->forms, nullptr);
        }
        AG_VE_DATA* ve = run.work.ve;
        int status = 0;
        const long before = ag_ve_compute_count(0);
        AG_POINT_ON_SURFACE* r = ag_ve_va_on_sb(&status, ve, A, B, L00, 0, LB, 0, 1e-6);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->sflag, 1);
        EXPECT_NEAR(r->dist, 0, 1e-9);
        EXPECT_EQ(ag_ve_compute_count(0), before + 1);
        EXPECT_EQ(ag_ve_va_on_sb(&status, ve, A, B, L00, 0, LB, 0, 1e-6), r);
        // Corner 3 of one bispan is corner 0 of the one above: found from
        // either side, computed once.
        AG_POINT_ON_SURFACE* r3 = ag_ve_va_on_sb(&status, ve, A, B, L00, 3, LB, 0, 1e-6);
        ASSERT_NE(r3, nullptr);
        EXPECT_NE(r3, r);
        EXPECT_EQ(ag_ve_va_on_sb(&status, ve, A, B, L01, 0, LB, 0, 1e-6), r3);
        EXPECT_EQ(ag_ve_compute_count(0), before + 2);
        // A corner off B gives nothing; without a record to hold the miss
        // it is asked again next time.
        EXPECT_EQ(ag_ve_va_on_sb(&status, ve, A, B, L00, 1, LB, 0, 1e-6), nullptr);
        EXPECT_EQ(ag_ve_compute_count(0), before + 3);
        // Across a seam (A closed in u): corner 1 of the last bispan is
        // corner 0 of the first.
        A->formu = 1;
        EXPECT_EQ(ag_ve_va_on_sb(&status, ve, A, B, L10, 1, LB, 0, 1e-6), r);
        A->formu = 0;
        // At a pole along v = v0 the whole side is one corner.
        A->polev = 1;
        EXPECT_EQ(ag_ve_va_on_sb(&status, ve, A, B, L00, 1, LB, 0, 1e-6), r);
        EXPECT_EQ(ag_ve_va_on_sb(&status, ve, A, B, L10, 1, LB, 0, 1e-6), r);
        A->polev = 0;
        EXPECT_EQ(ag_ve_compute_count(0), before + 3);
        EXPECT_EQ(status, 0);
    }
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(counter.live(), 0);
}

TEST(VeResults, EdgeCrossingsOnceAndSeenFromB) {
    AllocCounter counter;
    // B is a slanted wall whose side 3 (y = 0.5) crosses A's edge line
    // x = 1 at (1, 0.5, 0).
    AG_SURFACE* A = veGrid(2, 2, 1, veFlat);
    AG_SURFACE* B = veGrid(1, 1, 1, [](double s, double t) {
        const double y = 0.5 + 2 * s;
        return std::array<double, 3>{1 + 0.5 * (y - 0.5), y, 2 * t - 1};
    });
    {
        VeRun run(A, B);
        AG_BISPAN_NODE* L00 = ag_bispan_tree_find(run.ta, veCorner(A, 0, 0));
        AG_BISPAN_NODE* L10 = ag_bispan_tree_find(run.ta, veCorner(A, 1, 0));
        AG_BISPAN_NODE* LB = ag_bispan_tree_find(run.tb, veCorner(B, 0, 0));
        ASSERT_NE(LB, nullptr);
        ASSERT_NE(L00->edge[1], nullptr);
        EXPECT_EQ(L00->edge[1], L10->edge[3]);
        int status = 0;
        const long before = ag_ve_compute_count(2);
        AG_CCXD* r = ag_ve_ea_x_eb(&status, run.work.ve, A, B, L00, 1, LB, 3, 1e-6);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->next, r);
        EXPECT_NEAR(r->A[0], 1, 1e-9);
        EXPECT_NEAR(r->A[1], 0.5, 1e-9);
        EXPECT_NEAR(r->B[2], 0, 1e-9);
        const double s = r->s, t = r->t;
        EXPECT_EQ(ag_ve_compute_count(2), before + 1);
        // The same edge line named by the right-hand leaf: the same ring.
        EXPECT_EQ(ag_ve_ea_x_eb(&status, run.work.ve, A, B, L10, 3, LB, 3, 1e-6), r);
        EXPECT_EQ(ag_ve_compute_count(2), before + 1);
        // Seen from B: the roles exchanged, moved out of the A slot.
        AG_CCXD* rb = ag_ve_eb_x_ea(&status, run.work.ve, A, B, L00, 1, LB, 3, 1e-6);
        ASSERT_EQ(rb, r);
        EXPECT_EQ(rb->s, t);
        EXPECT_EQ(rb->t, s);
        EXPECT_NEAR(rb->B[1], 0.5, 1e-9);
        EXPECT_EQ(ag_ve_eb_x_ea(&status, run.work.ve, A, B, L00, 1, LB, 3, 1e-6), rb);
        // A pair of edges the A side never met: nothing, and no record made.
        AG_VE_VB* cur = run.work.ve->leaf;
        EXPECT_EQ(ag_ve_eb_x_ea(&status, run.work.ve, A, B, L00, 0, LB, 1, 1e-6), nullptr);
        EXPECT_EQ(run.work.ve->leaf, cur);
        EXPECT_EQ(status, 0);
    }
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(counter.live(), 0);
}

TEST(LeafEdges, ContactsLieOnTheEdgeAndTheOtherSurface) {
    AllocCounter counter;
    // Two bicubic patches crossing transversally: a saddle-ish sheet and a
    // curved wall near x = 1.
    AG_SURFACE* A = veGrid(2, 2, 3, [](double s, double t) {
        return std::array<double, 3>{s, t, 0.2 * (s - 1) * (t - 1)};
    });
    AG_SURFACE* B = veGrid(2, 2, 3, [](double s, double t) {
        const double z = t - 1;
        return std::array<double, 3>{0.9 + 0.15 * z * z + 0.05 * s, s, z};
    });
    {
        VeRun run(A, B);
        ag_ve_free(&run.work.ve);
        int status = 0;
        ag_xss_leaf_edges(&run.work, 1e-6, &status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(run.work.ve, nullptr);
        int contacts = 0;
        for (int pass = 0; pass < 2; ++pass) {
            AG_BISPAN_NODE* tree = pass == 0 ? run.ta : run.tb;
            AG_SURFACE* other = pass == 0 ? B : A;
            for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(tree); L != nullptr;
                 L = ag_bispan_next_leaf(L))
                for (AG_LEAF_PAIR* p = L->pairs; p != nullptr; p = p->next)
                    for (int u = 0; u < 4; ++u) {
                        if (L->edge_owned[u] == 0) {
                            EXPECT_EQ(p->rings[u], nullptr);
                            continue;
                        }
                        // The same answer as the curve/surface intersection
                        // of the edge curve with the other leaf's patch.
                        AG_SPLINE* edge = ag_span_forms_rational(L->edge[u]);
                        AG_SURFACE* patch = ag_patch_forms_rational(p->tnode->forms);
                        AG_CURVE* curve =
                            ag_curve_from_spline(static_cast<AG_SPLINE*>(ag_copy(edge)));
                        AG_XCS_HEADER* h = ag_xcs_header_new(curve, patch, 1e-6 + 1e-6, nullptr);
                        int st = 0;
                        ag_xcs_compute(h, &st);
                        std::vector<double> want, got;
                        for (AG_XCSD* q = h->xcsd0; q != nullptr;) {
                            want.push_back(q->t);
                            q = q->next;
                            if (q == h->xcsd0)
                                break;
                        }
                        for (AG_XCSD* q = p->rings[u]; q != nullptr;) {
                            got.push_back(q->t);
                            ++contacts;
                            double C[3], S[3];
                            ASSERT_GE(ag_eval_point(q->t, edge, C), 0);
                            double* out[1] = {S};
                            ASSERT_GE(ag_srf_eval_any(q->uv[0], q->uv[1], other, 1, 0, out), 0);
                            for (int c = 0; c < 3; ++c) {
                                EXPECT_NEAR(C[c], q->C[c], 1e-9);
                                EXPECT_NEAR(S[c], q->S[c], 1e-9);
                            }
                            EXPECT_LE(q->dist, 2e-6);
                            q = q->next;
                            if (q == p->rings[u])
                                break;
                        }
                        EXPECT_EQ(got, want);
                        h->crv = nullptr;
                        h->srf = nullptr;
                        ag_xcs_header_free(&h);
                        ag_free(&curve);
                    }
        }
        EXPECT_GT(contacts, 0);
    }
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(counter.live(), 0);
}

TEST(LeafEdges, InterruptStopsBeforeTheFirstPairs) {
    AG_SURFACE* A = veGrid(2, 2, 1, veFlat);
    AG_SURFACE* B = veGrid(1, 1, 1, [](double s, double t) {
        return std::array<double, 3>{1, 3 * s - 0.5, 2 * t - 1};
    });
    {
        VeRun run(A, B);
        AG_INTERRUPT_HOOK old = ag_set_interrupt_hook([]() -> void* {
            static int stop = 1;
            return &stop;
        });
        int status = 0;
        ag_xss_leaf_edges(&run.work, 1e-6, &status);
        ag_set_interrupt_hook(old);
        EXPECT_EQ(status, -1);
        for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(run.ta); L != nullptr;
             L = ag_bispan_next_leaf(L))
            for (AG_LEAF_PAIR* p = L->pairs; p != nullptr; p = p->next)
                for (AG_XCSD* ring : p->rings)
                    EXPECT_EQ(ring, nullptr);
        EXPECT_EQ(run.work.ve->ua, nullptr);
    }
    freeSrf(A);
    freeSrf(B);
}
