#include "Components/Geometry/Projection/agFfxChainLink.h"

#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using agtrimtest::Pt;

namespace {

// A straight tedge on the plane z = 0 ((u, v) maps to (u, v, 0)) with its
// 3-D edge, a ring of one.
AG_TEDGE* chainLinkTestTedge(Pt a, Pt b) {
    const double A3[3] = {a[0], a[1], 0}, B3[3] = {b[0], b[1], 0};
    return ag_tedge_new(nullptr, nullptr, nullptr, ag_curve_line_on(0, 1, A3, B3, 3), 1e-7, 0, -1,
                        1, ag_curve_line_on(0, 1, a.data(), b.data(), 2), 1e-9, nullptr);
}

// A full circle tedge, counter-clockwise or clockwise in the plane.
AG_TEDGE* chainLinkTestCircle(double r, bool ccw) {
    double C3[3] = {0.5, 0.5, 0}, N[3] = {0, 0, ccw ? 1.0 : -1.0};
    double C2[2] = {0.5, 0.5};
    int st = 0;
    AG_SPLINE* e = ag_spline_circle(C3, r, N, 3, &st);
    AG_SPLINE* p = ag_spline_circle(C2, r, nullptr, 2, &st);
    AG_CURVE* pc = ag_curve_from_spline(p);
    if (!ccw)
        ag_curve_reverse(pc);
    AG_CURVE* ec = ag_curve_from_spline(e);
    // The 2-D circle's reversal runs on the negated domain: give the edge
    // the same parametrisation by reversing the 3-D circle's copy of the
    // forward one as well.
    if (!ccw) {
        double C3b[3] = {0.5, 0.5, 0}, Nb[3] = {0, 0, 1};
        ag_free(&ec);
        ec = ag_curve_from_spline(ag_spline_circle(C3b, r, Nb, 3, &st));
        ag_curve_reverse(ec);
    }
    return ag_tedge_new(nullptr, nullptr, nullptr, ec, 1e-7, 0, -1, 0, pc, 1e-9, nullptr);
}

// The unit square with vertices at the middle of its bottom and top.
AG_FACE* chainLinkTestFace(std::vector<AG_TEDGE*>* edges) {
    const std::vector<Pt> pts = {{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}};
    AG_TEDGE* ring = nullptr;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Pt& A = pts[i];
        const Pt& B = pts[(i + 1) % pts.size()];
        const double A3[3] = {A[0], A[1], 0}, B3[3] = {B[0], B[1], 0};
        AG_TEDGE* te =
            ag_tedge_new(ring, nullptr, nullptr, ag_curve_line_on(0, 1, A3, B3, 3), 1e-7, 0, -1, 1,
                         ag_curve_line_on(0, 1, A.data(), B.data(), 2), 1e-9, nullptr);
        if (ring == nullptr)
            ring = te;
        if (edges != nullptr)
            edges->push_back(te);
    }
    return agtrimtest::faceOf(agtrimtest::planePatch(0, 1, 0, 1),
                              ag_boundary_new(nullptr, nullptr, nullptr, 0, ring));
}

double chainLinkTestArea(AG_FACE* f) {
    double a = 0;
    AG_BOUNDARY* b = f->ob;
    do {
        const std::vector<Pt> poly = agtrimtest::sampleLoop(b, 64);
        for (size_t i = 0; i < poly.size(); ++i) {
            const Pt& P = poly[i];
            const Pt& Q = poly[(i + 1) % poly.size()];
            a += 0.5 * (P[0] * Q[1] - Q[0] * P[1]);
        }
        b = b->next;
    } while (b != f->ob);
    return a;
}

int chainLinkTestCount(AG_FACE* f) {
    int n = 0;
    AG_FACE* g = f;
    do {
        ++n;
        g = g->next;
    } while (g != f && g != nullptr);
    return n;
}

void chainLinkTestExpectSound(AG_FACE* f) {
    EXPECT_EQ(ag_check(f), 0);
    AG_BOUNDARY* b = f->ob;
    do {
        int err = 0;
        EXPECT_EQ(ag_boundary_orientation_probe(b, &err), b->btype);
        EXPECT_EQ(b == f->ob, b->btype == 0);
        b = b->next;
    } while (b != f->ob);
}

// A one-record chain.
AG_TEDL* chainLinkTestTedl(int id0, int id1, AG_TEDGE* te, AG_TEDGE* ote0, double t0,
                           AG_TEDGE* ote1, double t1) {
    AG_TEDL* d = ag_tedl_new(nullptr, nullptr, id0, id1, te, 0, 0, 0, 0);
    d->ote0 = ote0;
    d->t0 = t0;
    d->ote1 = ote1;
    d->t1 = t1;
    return d;
}

std::vector<std::pair<int, int>> gChainLinkTestReports;

void chainLinkTestStatusHook(int routine, int position, int, int, int* status) {
    gChainLinkTestReports.push_back({routine, position});
    if (status != nullptr)
        *status = routine;
}

struct ChainLinkTestHook {
    ChainLinkTestHook() {
        gChainLinkTestReports.clear();
        ag_set_status_hook(chainLinkTestStatusHook);
    }
    ~ChainLinkTestHook() { ag_set_status_hook(nullptr); }
    bool saw(int routine, int sub) const {
        for (const auto& r : gChainLinkTestReports)
            if (r.first == routine && r.second == sub)
                return true;
        return false;
    }
};

} // namespace

TEST(FfxChainLink, LinearChainsSplitTheSquare) {
    std::vector<AG_TEDGE*> e;
    AG_FACE* face = chainLinkTestFace(&e);
    // The cut and its way back, each a chain from the old boundary to the
    // old boundary.
    AG_TEDL* up =
        chainLinkTestTedl(1, 2, chainLinkTestTedge({0.5, 0}, {0.5, 1}), e[0], 1.0, e[4], 0.0);
    AG_TEDL* down =
        chainLinkTestTedl(2, 1, chainLinkTestTedge({0.5, 1}, {0.5, 0}), e[3], 1.0, e[1], 0.0);
    AG_TEDL_CHAIN* chains = nullptr;
    ag_tedl_chain_new(&chains, up, up);
    ag_tedl_chain_new(&chains, down, down);
    AG_FFX_FACE_WORK* work = nullptr;
    ag_ffx_face_work_new(&work, face, chains);
    int status = 0;
    ag_ffx_faces_rebuild(work, 0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(chainLinkTestCount(face), 2);
    const double a = chainLinkTestArea(face), b = chainLinkTestArea(face->next);
    EXPECT_NEAR(a + b, 1.0, 1e-12);
    EXPECT_NEAR(a, 0.5, 1e-12);
    chainLinkTestExpectSound(face);
    chainLinkTestExpectSound(face->next);
    EXPECT_EQ(up->te, nullptr);
    ag_tedl_free(&up);
    ag_tedl_free(&down);
    ag_ffx_face_work_free(&work);
    ag_ring_free_all(reinterpret_cast<void**>(&face));
}

TEST(FfxChainLink, ClosedChainsGiveHoleAndIsland) {
    AG_FACE* face = chainLinkTestFace(nullptr);
    AG_TEDL* hole =
        chainLinkTestTedl(7, 7, chainLinkTestCircle(0.2, false), nullptr, 0, nullptr, 0);
    AG_TEDL* island =
        chainLinkTestTedl(8, 8, chainLinkTestCircle(0.2, true), nullptr, 0, nullptr, 0);
    AG_TEDL_CHAIN* chains = nullptr;
    ag_tedl_chain_new(&chains, hole, hole);
    ag_tedl_chain_new(&chains, island, island);
    AG_FFX_FACE_WORK* work = nullptr;
    ag_ffx_face_work_new(&work, face, chains);
    int status = 0;
    ag_ffx_faces_rebuild(work, 0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(chainLinkTestCount(face), 2);
    AG_FACE* withHole = face->ob->next != face->ob ? face : face->next;
    AG_FACE* isle = withHole == face ? face->next : face;
    EXPECT_EQ(withHole->ob->next->btype, 1);
    EXPECT_EQ(isle->ob->next, isle->ob);
    EXPECT_NEAR(chainLinkTestArea(isle), M_PI * 0.04, 5e-4);
    EXPECT_NEAR(chainLinkTestArea(withHole) + chainLinkTestArea(isle), 1.0, 1e-9);
    chainLinkTestExpectSound(withHole);
    chainLinkTestExpectSound(isle);
    ag_tedl_free(&hole);
    ag_tedl_free(&island);
    ag_ffx_face_work_free(&work);
    ag_ring_free_all(reinterpret_cast<void**>(&face));
}

TEST(FfxChainLink, CarelessChainsLeaveTheFaceAsItWas) {
    agalgtest::AllocCounter counter;
    ChainLinkTestHook hook;
    const long start = counter.live();
    std::vector<AG_TEDGE*> e;
    AG_FACE* face = chainLinkTestFace(&e);
    void* before = ag_copy(face);
    struct Case {
        const char* name;
        AG_TEDGE* ote0;
        AG_TEDGE* ote1;
        int id1;
    };
    // Starts inside and ends on the boundary; starts on the boundary and
    // ends inside; inside but not closed.
    const Case cases[] = {{"inside to boundary", nullptr, e[4], 1},
                          {"boundary to inside", e[0], nullptr, 2},
                          {"open inside", nullptr, nullptr, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gChainLinkTestReports.clear();
        AG_TEDL* d = chainLinkTestTedl(1, c.id1, chainLinkTestTedge({0.5, 0.3}, {0.5, 1}), c.ote0,
                                       1.0, c.ote1, 0.0);
        AG_TEDL_CHAIN* chains = nullptr;
        ag_tedl_chain_new(&chains, d, d);
        AG_FFX_FACE_WORK* work = nullptr;
        ag_ffx_face_work_new(&work, face, chains);
        int status = 0;
        ag_ffx_faces_rebuild(work, 0, &status);
        EXPECT_EQ(status, 6125);
        EXPECT_TRUE(hook.saw(6125, 2));
        EXPECT_EQ(chainLinkTestCount(face), 1);
        EXPECT_EQ(ag_compare(before, face), 0);
        ag_tedl_free(&d);
        ag_ffx_face_work_free(&work);
    }
    // A face without a surface.
    AG_FACE* bare = chainLinkTestFace(nullptr);
    ag_free(&bare->srf);
    AG_FFX_FACE_WORK* work = nullptr;
    ag_ffx_face_work_new(&work, bare, nullptr);
    int status = 0;
    ag_ffx_faces_rebuild(work, 0, &status);
    EXPECT_EQ(status, 6125);
    ag_ffx_face_work_free(&work);
    for (void* ob : {static_cast<void*>(face), before, static_cast<void*>(bare)})
        ag_free(&ob);
    EXPECT_EQ(counter.live(), start);
}

TEST(FfxChainLink, EndsAtAnInnerVertexLinkInAngularOrder) {
    // Four chains meet at the centre (vertex 5): from the west and the east
    // they arrive, to the north and the south they leave. Walking with the
    // region on the left, the west arrival turns into the north departure.
    AG_TEDL* west =
        chainLinkTestTedl(1, 5, chainLinkTestTedge({0.2, 0.5}, {0.5, 0.5}), nullptr, 0, nullptr, 0);
    AG_TEDL* east =
        chainLinkTestTedl(3, 5, chainLinkTestTedge({0.8, 0.5}, {0.5, 0.5}), nullptr, 0, nullptr, 0);
    AG_TEDL* north =
        chainLinkTestTedl(5, 2, chainLinkTestTedge({0.5, 0.5}, {0.5, 0.8}), nullptr, 0, nullptr, 0);
    AG_TEDL* south =
        chainLinkTestTedl(5, 4, chainLinkTestTedge({0.5, 0.5}, {0.5, 0.2}), nullptr, 0, nullptr, 0);
    const std::vector<std::vector<AG_TEDL*>> orders = {
        {west, east, north, south}, {north, east, south, west}, {south, north, west, east}};
    for (const auto& order : orders) {
        for (AG_TEDL* d : {west, east, north, south}) {
            d->next = d->prev = d;
            d->te->next = d->te->prev = d->te;
        }
        AG_TEDL_CHAIN* chains = nullptr;
        for (AG_TEDL* d : order)
            ag_tedl_chain_new(&chains, d, d);
        int status = 0;
        ag_chain_ends_at_vertex(5, chains, &chains, 4, nullptr, nullptr, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(west->next, north);
        EXPECT_EQ(east->next, south);
        EXPECT_EQ(west->te->next, north->te);
        EXPECT_EQ(east->te->next, south->te);
        int n = 0;
        for (AG_TEDL_CHAIN* c = chains; n == 0 || c != chains; c = c->next)
            ++n;
        EXPECT_EQ(n, 2);
        AG_FFX_FACE_WORK* work = nullptr;
        ag_ffx_face_work_new(&work, nullptr, chains);
        ag_ffx_face_work_free(&work);
    }
    // A chain whose two ends share a vertex with nothing else closes.
    for (AG_TEDL* d : {west, east, north, south}) {
        d->next = d->prev = d;
        d->te->next = d->te->prev = d->te;
    }
    AG_TEDL* loop =
        chainLinkTestTedl(9, 9, chainLinkTestTedge({0.3, 0.3}, {0.3, 0.3}), nullptr, 0, nullptr, 0);
    AG_TEDL_CHAIN* one = nullptr;
    ag_tedl_chain_new(&one, loop, loop);
    int status = 0;
    ag_chain_ends_at_vertex(9, one, &one, 2, nullptr, nullptr, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(loop->te->next, loop->te);
    AG_FFX_FACE_WORK* work = nullptr;
    ag_ffx_face_work_new(&work, nullptr, one);
    ag_ffx_face_work_free(&work);
    // Four arrivals and no departure cannot be paired: 7738.
    {
        ChainLinkTestHook hook;
        AG_TEDL* arrivals[4];
        const Pt from[4] = {{0.2, 0.5}, {0.8, 0.5}, {0.5, 0.8}, {0.5, 0.2}};
        AG_TEDL_CHAIN* chains = nullptr;
        for (int i = 0; i < 4; ++i) {
            arrivals[i] = chainLinkTestTedl(10 + i, 6, chainLinkTestTedge(from[i], {0.5, 0.5}),
                                            nullptr, 0, nullptr, 0);
            ag_tedl_chain_new(&chains, arrivals[i], arrivals[i]);
        }
        int st = 0;
        ag_chain_ends_at_vertex(6, chains, &chains, 4, nullptr, nullptr, &st);
        EXPECT_NE(st, 0);
        EXPECT_TRUE(hook.saw(7738, 1));
        AG_FFX_FACE_WORK* w = nullptr;
        ag_ffx_face_work_new(&w, nullptr, chains);
        ag_ffx_face_work_free(&w);
        for (AG_TEDL*& d : arrivals) {
            d->next = d->prev = d;
            d->te->next = d->te->prev = d->te;
            ag_tedl_free(&d);
        }
    }
    for (AG_TEDL* d : {west, east, north, south, loop})
        ag_tedl_free(&d);
}

TEST(FfxChainLink, LoneEndsTakeTheirOldEdges) {
    std::vector<AG_TEDGE*> e;
    AG_FACE* face = chainLinkTestFace(&e);
    // One chain across the square; its ends know the old edges they hit at
    // parameters inside those edges.
    AG_TEDL* d =
        chainLinkTestTedl(1, 2, chainLinkTestTedge({0.5, 0}, {0.5, 1}), e[0], 1.0, e[4], 0.0);
    AG_TEDL_CHAIN* chains = nullptr;
    ag_tedl_chain_new(&chains, d, d);
    AG_FFX_FACE_WORK* work = nullptr;
    ag_ffx_face_work_new(&work, face, chains);
    int count = 0, status = 0;
    ag_ffx_link_chains(work, &count, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 0);
    // The start lies at the end of e[0]: e[0] is the edge before it; the end
    // lies at the start of e[4]: e[4] is the edge after it.
    EXPECT_EQ(d->ote0, e[0]);
    EXPECT_EQ(d->ote1, e[4]);
    // Without old edges a lone end fails unless the caller allows it.
    d->ote0 = d->ote1 = nullptr;
    {
        ChainLinkTestHook hook;
        count = 0;
        status = 0;
        ag_ffx_link_chains(work, &count, &status);
        EXPECT_TRUE(hook.saw(7732, 4));
    }
    count = 1;
    status = 0;
    ag_ffx_link_chains(work, &count, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 2);
    ag_tedl_free(&d);
    ag_ffx_face_work_free(&work);
    ag_free(&face);
}

namespace {

// A face of S bounded by the polygon of uv corners (counter-clockwise).
// Every side gets its parameter line and, unless listed as collapsed, the
// 3-D line between its corners' surface points: linking reads only the
// parameter curves and the 3-D curves' parameters.
AG_FACE* chainLinkTestPolygonFace(AG_SURFACE* S, const std::vector<Pt>& uv,
                                  const std::vector<int>& collapsed,
                                  std::vector<AG_TEDGE*>* edges) {
    AG_TEDGE* ring = nullptr;
    for (size_t i = 0; i < uv.size(); ++i) {
        const Pt& A = uv[i];
        const Pt& B = uv[(i + 1) % uv.size()];
        double A3[3], B3[3];
        ag_srf_point(A[0], A[1], S, A3);
        ag_srf_point(B[0], B[1], S, B3);
        const bool flat =
            std::find(collapsed.begin(), collapsed.end(), static_cast<int>(i)) != collapsed.end();
        AG_TEDGE* te = ag_tedge_new(
            ring, nullptr, nullptr, flat ? nullptr : ag_curve_line_on(0, 1, A3, B3, 3), 1e-7, 0, -1,
            1, ag_curve_line_on(0, 1, A.data(), B.data(), 2), 1e-9, nullptr);
        if (ring == nullptr)
            ring = te;
        edges->push_back(te);
    }
    return agtrimtest::faceOf(S, ag_boundary_new(nullptr, nullptr, nullptr, 0, ring));
}

int chainLinkTestChainCount(AG_TEDL_CHAIN* list) {
    int n = 0;
    for (AG_TEDL_CHAIN* c = list; c != nullptr && (n == 0 || c != list); c = c->next)
        ++n;
    return n;
}

// One single-record chain per (from, to, ids) in the list order.
struct ChainLinkTestChains {
    std::vector<AG_TEDL*> tedls;
    AG_TEDL_CHAIN* list = nullptr;
    void add(Pt from, Pt to, int id0, int id1, AG_TEDGE* ote0, double t0, AG_TEDGE* ote1,
             double t1) {
        AG_TEDL* d = chainLinkTestTedl(id0, id1, chainLinkTestTedge(from, to), ote0, t0, ote1, t1);
        tedls.push_back(d);
        ag_tedl_chain_new(&list, d, d);
    }
    // Frees the records, with their edges when they are not in a face
    // (the work item that holds the list frees its nodes).
    void release(bool freeTedls) {
        list = nullptr;
        for (AG_TEDL*& d : tedls) {
            d->next = d->prev = d;
            if (!freeTedls) {
                d->te = nullptr;
            } else if (d->te != nullptr) {
                d->te->next = d->te->prev = d->te;
            }
            ag_tedl_free(&d);
        }
    }
};

} // namespace

TEST(FfxChainLink, EndsOnBothSidesOfACylinderSeamLinkApart) {
    // A cylinder face (u around on [0, 4], closed) cut all round at
    // v = 0.4: the cut starts and ends at the seam vertex 5, once at u = 0
    // and once at u = 4. Each end is given the old edge on the far side of
    // the vertex; linking must find the edges before and after it on its
    // own side of the seam. The cut is linked in each sense in its own
    // work item; both together then rebuild the face into its two bands.
    agalgtest::AllocCounter counter;
    const long start = counter.live();
    struct Case {
        const char* name;
        Pt from, to;
        int ote0, ote1; // the old edges given to the ends
        double t0, t1;
        int want0, want1; // the old edges linking must choose
    };
    // Sides: 0 bottom, 1 / 2 the seam at u = 4 below / above the cut, 3
    // top, 4 / 5 the seam at u = 0 above / below.
    const Case cases[] = {{"round towards u = 4", {0, 0.4}, {4, 0.4}, 5, 1, 0.0, 1.0, 4, 2},
                          {"round towards u = 0", {4, 0.4}, {0, 0.4}, 2, 4, 0.0, 1.0, 1, 5}};
    std::vector<AG_TEDGE*> e;
    AG_FACE* face = chainLinkTestPolygonFace(
        aguvimg::cylinder(), {{0, 0}, {4, 0}, {4, 0.4}, {4, 1}, {0, 1}, {0, 0.4}}, {}, &e);
    AG_FFX_FACE_WORK* work = nullptr;
    std::vector<AG_TEDL*> tedls;
    for (const Case& c : cases) {
        ChainLinkTestChains ch;
        ch.add(c.from, c.to, 5, 5, e[c.ote0], c.t0, e[c.ote1], c.t1);
        tedls.push_back(ch.tedls[0]);
        ag_ffx_face_work_new(&work, face, ch.list);
    }
    int count = 0, status = 0;
    {
        ChainLinkTestHook hook;
        ag_ffx_link_chains(work, &count, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(gChainLinkTestReports.empty());
        EXPECT_EQ(chainLinkTestChainCount(work->chains), 1);
        EXPECT_EQ(chainLinkTestChainCount(work->next->chains), 1);
    }
    for (size_t i = 0; i < tedls.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(tedls[i]->ote0, e[cases[i].want0]);
        EXPECT_EQ(tedls[i]->ote1, e[cases[i].want1]);
        EXPECT_EQ(tedls[i]->next, tedls[i]); // not closed on itself
    }
    ag_ffx_face_work_free(&work);
    AG_TEDL_CHAIN* both = nullptr;
    for (AG_TEDL* d : tedls)
        ag_tedl_chain_new(&both, d, d);
    ag_ffx_face_work_new(&work, face, both);
    ag_ffx_faces_rebuild(work, 0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(chainLinkTestCount(face), 2);
    const double a = chainLinkTestArea(face), b = chainLinkTestArea(face->next);
    EXPECT_NEAR(std::max(a, b), 4 * 0.6, 1e-9);
    EXPECT_NEAR(std::min(a, b), 4 * 0.4, 1e-9);
    ag_ffx_face_work_free(&work);
    for (AG_TEDL*& d : tedls) {
        d->next = d->prev = d;
        ag_tedl_free(&d);
    }
    ag_ring_free_all(reinterpret_cast<void**>(&face));
    EXPECT_EQ(counter.live(), start);
}

TEST(FfxChainLink, EndsAtAPoleLinkPerCorner) {
    // A face of the unit sphere, u in [1, 3], v in [1, 2]; its top side
    // (v = 2) is the north pole, one 3-D point (vertex 7) cut into three
    // corners of the parameter plane at u = 2.6 and u = 2. Each end is
    // given an old edge at its corner; the ends of each corner are linked
    // on their own.
    struct Chain {
        Pt from, to;
        int id0, id1;
        int ote0, ote1;
        double t0, t1;
    };
    struct Case {
        const char* name;
        std::vector<Chain> chains;
        std::vector<std::pair<int, int>> want; // per chain: ote0, ote1 (-1 none)
        int joinedInto; // chain whose record the first chain's runs on to (-1 none)
    };
    // Sides: 0 bottom, 1 right, 2 / 3 / 4 the pole from u = 3 to 2.6, to 2,
    // to 1, 5 left.
    const Case cases[] = {
        {"a V at one corner, a lone end at another",
         {{{1.5, 1}, {2, 2}, 1, 7, 0, 4, 1.0, 0.0},
          {{2, 2}, {2.5, 1}, 7, 2, 3, 0, 1.0, 0.0},
          {{2.8, 1}, {2.6, 2}, 3, 7, 0, 2, 1.0, 1.0}},
         {{0, 4}, {3, 0}, {0, 3}},
         -1},
        {"a chain through a corner",
         {{{2.5, 1}, {2, 2}, 1, 7, 0, 4, 1.0, 0.0},
          {{2, 2}, {1.5, 1}, 7, 2, 3, 0, 1.0, 0.0},
          {{2.8, 1}, {2.6, 2}, 3, 7, 0, 2, 1.0, 1.0}},
         {{0, -1}, {-1, 0}, {0, 3}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agalgtest::AllocCounter counter;
        const long start = counter.live();
        std::vector<AG_TEDGE*> e;
        AG_FACE* face = chainLinkTestPolygonFace(
            aguvimg::sphere(), {{1, 1}, {3, 1}, {3, 2}, {2.6, 2}, {2, 2}, {1, 2}}, {2, 3, 4}, &e);
        ChainLinkTestChains ch;
        for (const Chain& k : c.chains)
            ch.add(k.from, k.to, k.id0, k.id1, e[static_cast<size_t>(k.ote0)], k.t0,
                   e[static_cast<size_t>(k.ote1)], k.t1);
        AG_FFX_FACE_WORK* work = nullptr;
        ag_ffx_face_work_new(&work, face, ch.list);
        // The corner of the first chain's end: (2, 2), shared with the
        // second chain's start.
        double uv[2] = {0, 0};
        AG_TEDGE *before = nullptr, *after = nullptr;
        int status = 0;
        EXPECT_EQ(ag_chain_corner_count(7, 1, work->chains, 0, uv, &before, &after, &status), 2);
        EXPECT_NEAR(uv[0], 2, 1e-12);
        EXPECT_NEAR(uv[1], 2, 1e-12);
        EXPECT_EQ(before, e[3]);
        EXPECT_EQ(after, e[4]);
        int count = 0;
        ChainLinkTestHook hook;
        ag_ffx_link_chains(work, &count, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(gChainLinkTestReports.empty());
        for (size_t i = 0; i < ch.tedls.size(); ++i) {
            SCOPED_TRACE(i);
            const auto [w0, w1] = c.want[i];
            EXPECT_EQ(ch.tedls[i]->ote0, w0 < 0 ? nullptr : e[static_cast<size_t>(w0)]);
            EXPECT_EQ(ch.tedls[i]->ote1, w1 < 0 ? nullptr : e[static_cast<size_t>(w1)]);
        }
        if (c.joinedInto >= 0) {
            EXPECT_EQ(ch.tedls[0]->next, ch.tedls[static_cast<size_t>(c.joinedInto)]);
            EXPECT_EQ(ch.tedls[0]->te->next, ch.tedls[static_cast<size_t>(c.joinedInto)]->te);
        }
        EXPECT_EQ(chainLinkTestChainCount(work->chains), c.joinedInto >= 0 ? 2 : 3);
        ag_ffx_face_work_free(&work);
        ch.release(true);
        ag_ring_free_all(reinterpret_cast<void**>(&face));
        EXPECT_EQ(counter.live(), start);
    }
}

TEST(FfxChainLink, ManyEndsAtOneVertexLinkInAngularOrder) {
    // Twelve arrivals and twelve departures alternate round the centre
    // (vertex 5), given in a shuffled order: every arrival must turn into
    // the departure next to it clockwise (the region on its left).
    agalgtest::AllocCounter counter;
    const long start = counter.live();
    constexpr int kRays = 24;
    ChainLinkTestChains ch;
    std::vector<int> order(kRays);
    for (int i = 0; i < kRays; ++i)
        order[static_cast<size_t>(i)] = (i * 7) % kRays; // 7 is prime to 24
    std::vector<AG_TEDL*> byRay(kRays);
    for (int i : order) {
        const double a = 2 * M_PI * i / kRays;
        const Pt far = {0.5 + 0.3 * std::cos(a), 0.5 + 0.3 * std::sin(a)};
        if (i % 2 == 0)
            ch.add(far, {0.5, 0.5}, 100 + i, 5, nullptr, 0, nullptr, 0);
        else
            ch.add({0.5, 0.5}, far, 5, 100 + i, nullptr, 0, nullptr, 0);
        byRay[static_cast<size_t>(i)] = ch.tedls.back();
    }
    AG_FFX_FACE_WORK* work = nullptr;
    ag_ffx_face_work_new(&work, nullptr, ch.list);
    int status = 0;
    ag_chain_ends_at_vertex(5, work->chains, &work->chains, kRays, nullptr, nullptr, &status);
    EXPECT_EQ(status, 0);
    for (int i = 0; i < kRays; i += 2) {
        SCOPED_TRACE(i);
        AG_TEDL* next = byRay[static_cast<size_t>((i + kRays - 1) % kRays)];
        EXPECT_EQ(byRay[static_cast<size_t>(i)]->next, next);
        EXPECT_EQ(byRay[static_cast<size_t>(i)]->te->next, next->te);
    }
    EXPECT_EQ(chainLinkTestChainCount(work->chains), kRays / 2);
    ag_ffx_face_work_free(&work);
    for (AG_TEDL* d : ch.tedls) {
        d->next = d->prev = d;
        d->te->next = d->te->prev = d->te;
    }
    ch.release(true);
    EXPECT_EQ(counter.live(), start);
}

TEST(FfxChainLink, CarelessEndsAtAVertexChangeNothing) {
    // Each case reports its code and leaves every record as it was: no
    // join, no old edge written, nothing left allocated.
    const double nan = std::nan("");
    struct Chain {
        Pt from, to;
        int id0, id1;
    };
    struct Case {
        const char* name;
        std::vector<Chain> chains;
        bool onPole; // the chains lie in the sphere face and meet at its pole
        int code, sub;
    };
    const Case cases[] = {
        {"a NaN direction among three ends",
         {{{0.2, 0.5}, {0.5, 0.5}, 1, 5},
          {{0.5, 0.5}, {0.5, 0.8}, 5, 2},
          {{nan, nan}, {0.5, 0.5}, 3, 5}},
         false,
         7732,
         6},
        {"two arrivals and no way on",
         {{{0.2, 0.5}, {0.5, 0.5}, 1, 5}, {{0.8, 0.5}, {0.5, 0.5}, 3, 5}},
         false,
         7734,
         4},
        {"three arrivals",
         {{{0.2, 0.5}, {0.5, 0.5}, 1, 5},
          {{0.8, 0.5}, {0.5, 0.5}, 3, 5},
          {{0.5, 0.2}, {0.5, 0.5}, 4, 5}},
         false,
         7738,
         1},
        {"a pole end without an old edge",
         {{{1.5, 1}, {2, 2}, 1, 7}, {{2, 2}, {2.5, 1}, 7, 2}},
         true,
         7733,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agalgtest::AllocCounter counter;
        const long start = counter.live();
        std::vector<AG_TEDGE*> e;
        AG_FACE* face =
            c.onPole ? chainLinkTestPolygonFace(
                           aguvimg::sphere(), {{1, 1}, {3, 1}, {3, 2}, {2, 2}, {1, 2}}, {2, 3}, &e)
                     : chainLinkTestFace(&e);
        void* copy = ag_copy(face);
        ChainLinkTestChains ch;
        for (const Chain& k : c.chains)
            ch.add(k.from, k.to, k.id0, k.id1, nullptr, 0, nullptr, 0);
        // The pole's first end knows its old edge, the second does not.
        if (c.onPole)
            ch.tedls[0]->ote1 = e[3], ch.tedls[0]->t1 = 0.0;
        std::vector<AG_TEDL> was;
        for (AG_TEDL* d : ch.tedls)
            was.push_back(*d);
        AG_FFX_FACE_WORK* work = nullptr;
        ag_ffx_face_work_new(&work, face, ch.list);
        int count = 1, status = 0; // lone ends may stay open
        ChainLinkTestHook hook;
        ag_ffx_link_chains(work, &count, &status);
        EXPECT_NE(status, 0);
        EXPECT_TRUE(hook.saw(c.code, c.sub));
        for (size_t i = 0; i < ch.tedls.size(); ++i) {
            SCOPED_TRACE(i);
            const AG_TEDL& d = *ch.tedls[i];
            EXPECT_EQ(d.next, was[i].next);
            EXPECT_EQ(d.te->next, d.te);
            EXPECT_EQ(d.ote0, was[i].ote0);
            EXPECT_EQ(d.ote1, was[i].ote1);
        }
        EXPECT_EQ(chainLinkTestChainCount(work->chains), static_cast<int>(c.chains.size()));
        EXPECT_EQ(ag_compare(copy, face), 0);
        ag_ffx_face_work_free(&work);
        ch.release(true);
        ag_free(&copy);
        ag_ring_free_all(reinterpret_cast<void**>(&face));
        EXPECT_EQ(counter.live(), start);
    }
}

TEST(FfxChainLink, SeamEndsOnAFlippedCylinderLinkAsUnflipped) {
    // The cylinder face cut all round at v = 0.4, as above, but flipped,
    // and each end given the old edge on its own side of the seam. The
    // flip reverses the loops' sense about the normal, not the face's
    // region in (u, v): the ends take the same edges of the ring as on the
    // unflipped face, and the face rebuilds into the same two bands.
    agalgtest::AllocCounter counter;
    const long start = counter.live();
    struct Case {
        const char* name;
        Pt from, to;
        int ote0, ote1; // the old edges given to the ends
        double t0, t1;
        int want0, want1; // the old edges linking must choose
    };
    // Sides: 0 bottom, 1 / 2 the seam at u = 4 below / above the cut, 3
    // top, 4 / 5 the seam at u = 0 above / below.
    const Case cases[] = {{"round towards u = 4", {0, 0.4}, {4, 0.4}, 4, 2, 1.0, 0.0, 4, 2},
                          {"round towards u = 0", {4, 0.4}, {0, 0.4}, 1, 5, 1.0, 0.0, 1, 5}};
    std::vector<AG_TEDGE*> e;
    AG_FACE* face = chainLinkTestPolygonFace(
        aguvimg::cylinder(), {{0, 0}, {4, 0}, {4, 0.4}, {4, 1}, {0, 1}, {0, 0.4}}, {}, &e);
    face->flipnorm = 1;
    AG_FFX_FACE_WORK* work = nullptr;
    std::vector<AG_TEDL*> tedls;
    for (const Case& c : cases) {
        ChainLinkTestChains ch;
        ch.add(c.from, c.to, 5, 5, e[c.ote0], c.t0, e[c.ote1], c.t1);
        tedls.push_back(ch.tedls[0]);
        ag_ffx_face_work_new(&work, face, ch.list);
    }
    int count = 0, status = 0;
    {
        ChainLinkTestHook hook;
        ag_ffx_link_chains(work, &count, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(gChainLinkTestReports.empty());
        EXPECT_EQ(chainLinkTestChainCount(work->chains), 1);
        EXPECT_EQ(chainLinkTestChainCount(work->next->chains), 1);
    }
    for (size_t i = 0; i < tedls.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        auto side = [&](AG_TEDGE* x) { return std::find(e.begin(), e.end(), x) - e.begin(); };
        EXPECT_EQ(side(tedls[i]->ote0), cases[i].want0);
        EXPECT_EQ(side(tedls[i]->ote1), cases[i].want1);
        EXPECT_EQ(tedls[i]->next, tedls[i]);
    }
    ag_ffx_face_work_free(&work);
    AG_TEDL_CHAIN* both = nullptr;
    for (AG_TEDL* d : tedls)
        ag_tedl_chain_new(&both, d, d);
    ag_ffx_face_work_new(&work, face, both);
    ag_ffx_faces_rebuild(work, 0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(chainLinkTestCount(face), 2);
    EXPECT_EQ(face->next->flipnorm, 1);
    const double a = chainLinkTestArea(face), b = chainLinkTestArea(face->next);
    EXPECT_NEAR(std::max(a, b), 4 * 0.6, 1e-9);
    EXPECT_NEAR(std::min(a, b), 4 * 0.4, 1e-9);
    ag_ffx_face_work_free(&work);
    for (AG_TEDL*& d : tedls) {
        d->next = d->prev = d;
        ag_tedl_free(&d);
    }
    ag_ring_free_all(reinterpret_cast<void**>(&face));
    EXPECT_EQ(counter.live(), start);
}

TEST(FfxChainLink, ChainsRoundALoopCloseAndTheWalkEnds) {
    // A square inside the face cut into four one-record chains, given out
    // of order, once each way round: linking joins each four into one
    // closed chain and stops (a walk that kept following the closed ring
    // would never end); the rebuild then makes a hole and an island.
    agalgtest::AllocCounter counter;
    const long start = counter.live();
    AG_FACE* face = chainLinkTestFace(nullptr);
    const std::vector<Pt> sq = {{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}};
    std::vector<AG_TEDL*> tedls;
    AG_TEDL_CHAIN* chains = nullptr;
    for (int sense = 0; sense < 2; ++sense) {
        const int base = sense == 0 ? 1 : 11;
        std::vector<AG_TEDL*> loop;
        for (int i = 0; i < 4; ++i) {
            const int a = sense == 0 ? i : (4 - i) % 4;
            const int b = sense == 0 ? (i + 1) % 4 : 3 - i;
            loop.push_back(chainLinkTestTedl(base + a, base + b,
                                             chainLinkTestTedge(sq[a], sq[b]), nullptr, 0,
                                             nullptr, 0));
        }
        for (int i : {2, 0, 3, 1}) {
            tedls.push_back(loop[i]);
            ag_tedl_chain_new(&chains, loop[i], loop[i]);
        }
    }
    AG_FFX_FACE_WORK* work = nullptr;
    ag_ffx_face_work_new(&work, face, chains);
    int count = 0, status = 0;
    {
        ChainLinkTestHook hook;
        ag_ffx_link_chains(work, &count, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(gChainLinkTestReports.empty());
    }
    ASSERT_EQ(chainLinkTestChainCount(work->chains), 2);
    for (AG_TEDL* d : tedls) {
        // Every record's edge leads on to the next record's edge.
        EXPECT_EQ(d->te->next, d->next->te);
    }
    ag_ffx_faces_rebuild(work, 0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(chainLinkTestCount(face), 2);
    AG_FACE* withHole = face->ob->next != face->ob ? face : face->next;
    AG_FACE* isle = withHole == face ? face->next : face;
    EXPECT_NEAR(chainLinkTestArea(isle), 0.04, 1e-9);
    EXPECT_NEAR(chainLinkTestArea(withHole), 0.96, 1e-9);
    chainLinkTestExpectSound(withHole);
    chainLinkTestExpectSound(isle);
    ag_ffx_face_work_free(&work);
    for (AG_TEDL*& d : tedls) {
        d->next = d->prev = d;
        ag_tedl_free(&d);
    }
    ag_ring_free_all(reinterpret_cast<void**>(&face));
    EXPECT_EQ(counter.live(), start);
}
