/*
 * Tests the data structures and geometric decisions behind intersecting pairs of trimmed faces:
 * records kept per pair of keys, points kept per trimming edge, the wedge test, face evaluation
 * and the result header. Small helpers build circular rings of points and partners by hand, and
 * the tests pass these to the merge, match and snap routines and read the stored rings back.
 * Points handed to a merge then belong to the edge list, so tests release lists with freeList and
 * free directly the points they still hold. The wedge test is driven through file-level globals
 * that stand behind a replaced measuring service, so those must be set before each call that
 * reaches it.
 */
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// GoogleTest constructs the two members before it calls SetUp, so their constructors run ahead of
// this test's agtest::init().
struct FfxFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
    agtest::SurfaceClass surfaces;
    agtest::TopologyClasses topology;
};

// The plane S(u, v) = (u, v, 0) on [0, 1] x [0, 1].
AG_SURFACE* unitPlane() {
    // The four control points are listed with u running fastest: (0,0), (1,0), (0,1), (1,1).
    // Swapping the middle two would exchange u and v and turn the normal to -z, which the normal
    // checks below depend on.
    return agtest::surface(1, 1, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 3);
}

// A trimming edge with a straight 3-D edge on [0, 1].
AG_TEDGE* edgeOnUnit(AG_BOUNDARY* owner) {
    const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0};
    return ag_tedge_make(owner, ag_curve_line_on(0, 1, a, b, 3), nullptr);
}

// Appends a partner at the tail of the point's ring: inserting before the head of a circular ring
// leaves the head in place, so partners stay in call order. The new record is returned so that a
// test can watch its t change later.
AG_EDGE_PARTNER* partner(AG_EDGE_POINT* pt, AG_FACE* face, AG_TEDGE* te, double t) {
    auto* p = static_cast<AG_EDGE_PARTNER*>(ag_alloc(sizeof(AG_EDGE_PARTNER)));
    *p = AG_EDGE_PARTNER{};
    p->face = face;
    p->te = te;
    p->t = t;
    if (pt->partners == nullptr) {
        p->next = p->prev = p;
        pt->partners = p;
    } else {
        ag_ring_insert_before(p, pt->partners);
    }
    return p;
}

// A t-sorted ring of edge points at the given parameters (x = t).
AG_EDGE_POINT* points(std::initializer_list<double> ts) {
    // Nothing is sorted here, so the caller must list the parameters in ascending order. The first
    // one becomes the head, and an empty list gives null. P[1] and P[2] stay zero unless a test
    // sets them.
    AG_EDGE_POINT* head = nullptr;
    for (double t : ts) {
        auto* p = static_cast<AG_EDGE_POINT*>(ag_alloc(sizeof(AG_EDGE_POINT)));
        *p = AG_EDGE_POINT{};
        p->t = t;
        p->P[0] = t;
        if (head == nullptr) {
            p->next = p->prev = p;
            head = p;
        } else {
            ag_ring_insert_before(p, head);
        }
    }
    return head;
}

// Walks the ring once from its head. The do-while is needed because the start is also the stop
// condition; the node must hold at least one point.
std::vector<double> paramsOf(AG_EDGE_NODE* n) {
    std::vector<double> out;
    AG_EDGE_POINT* p = n->points;
    do {
        out.push_back(p->t);
        p = p->next;
    } while (p != n->points);
    return out;
}

// Empties a circular list of nodes, moving the head on before each node is unlinked and setting it
// to null at the last one.
void freeList(AG_EDGE_NODE** head) {
    while (*head != nullptr) {
        AG_EDGE_NODE* n = *head;
        *head = n->next != n ? n->next : nullptr;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        while (n->points != nullptr) {
            AG_EDGE_POINT* p = n->points;
            // The successor is read before the point is freed. Nothing here unlinks the point, so
            // the loop relies on ag_edge_point_free taking it out of the ring; otherwise the last
            // point would never see itself as its own successor.
            n->points = p->next != p ? p->next : nullptr;
            ag_edge_point_free(&p);
        }
        ag_dealloc(&n, sizeof(AG_EDGE_NODE));
    }
}

} // namespace

TEST(FfxRecords, PairMapOrderingAndFindOrInsert) {
    agtest::init();
    agtest::CountingAlloc counting;
    const long before = counting.live();
    // Elements of one array have ascending addresses, so A < B < C is guaranteed and the sorted
    // order of the pairs can be predicted.
    char keys[3];
    void* A = &keys[0];
    void* B = &keys[1];
    void* C = &keys[2];
    AG_CELL* cell = ag_cell_new(nullptr);
    // (B, A) goes in first and the smaller (A, B) second, so the insertion has to move the cell's
    // head as well as link the node.
    AG_PAIR_NODE* ba = ag_pair_map_find(B, A, cell);
    AG_PAIR_NODE* ab = ag_pair_map_find(A, B, cell);
    EXPECT_EQ(cell->head, ab);
    EXPECT_EQ(ab->next, ba);
    EXPECT_EQ(ag_pair_map_find(B, A, cell), ba);
    EXPECT_EQ(ag_pair_map_find(A, B, cell), ab);
    AG_PAIR_NODE* ac = ag_pair_map_find(A, C, cell);
    AG_PAIR_NODE* cc = ag_pair_map_find(C, C, cell);
    // Ascending (key A, key B): (A, B), (A, C), (B, A), (C, C).
    EXPECT_EQ(ab->next, ac);
    EXPECT_EQ(ac->next, ba);
    EXPECT_EQ(ba->next, cc);
    EXPECT_EQ(cc->next, ab);
    EXPECT_EQ(cell->head, ab);

    // Null vectors store zeros; records are appended in order.
    const double pt[3] = {1, 2, 3};
    AG_FFX_POINT* r1 = ag_ffx_point_new(nullptr, 4, 5, pt, nullptr, 1, 2, nullptr, nullptr, nullptr,
                                        nullptr, 0, 1, nullptr, nullptr, 0.25, 0.5, 7, 8);
    EXPECT_EQ(r1->point[2], 3.0);
    EXPECT_EQ(r1->dir[0], 0.0);
    EXPECT_EQ(r1->uvB[1], 0.0);
    EXPECT_EQ(r1->duvA[0], 0.0);
    EXPECT_EQ(r1->paramB, 0.5);
    EXPECT_EQ(r1->i1, 8);
    // Passing r1 as the first argument links the new record into r1's ring, giving r1, r2, r1; a
    // null there starts a separate ring.
    AG_FFX_POINT* r2 = ag_ffx_point_new(r1, 6, 7, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr,
                                        nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(r1->next, r2);
    EXPECT_EQ(r2->next, r1);
    ag_pair_map_add(B, A, r1, cell);
    EXPECT_EQ(ba->records, r1);
    AG_FFX_POINT* r3 = ag_ffx_point_new(nullptr, 9, 9, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                        nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
    // The pair already holds r1 and r2, so r3 must land between r2 and the head, leaving
    // ba->records at r1.
    ag_pair_map_add(B, A, r3, cell);
    EXPECT_EQ(r2->next, r3);
    EXPECT_EQ(r3->next, r1);
    // A new pair through add.
    AG_FFX_POINT* r4 = ag_ffx_point_new(nullptr, 1, 1, nullptr, nullptr, 0, 0, nullptr, nullptr,
                                        nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
    // (C, A) sorts after (B, A) and before (C, C), so the node created by this call is found as
    // ba->next.
    ag_pair_map_add(C, A, r4, cell);
    EXPECT_EQ(ba->next->records, r4);

    AG_FFX_SEGMENT* seg = ag_ffx_segment_new();
    EXPECT_EQ(seg->next, seg);
    EXPECT_EQ(seg->bs, nullptr);
    EXPECT_EQ(seg->closed1, 0);
    // The segment was never put in the cell, so it needs its own release for the live count at the
    // end to balance.
    ag_dealloc(&seg, sizeof(AG_FFX_SEGMENT));

    // One call must release the cell, its nodes and every record added to them, as the final live
    // count shows. It returns 0 and clears the pointer; a null pointer, or a pointer to null,
    // returns 1.
    EXPECT_EQ(ag_pair_map_free(&cell), 0);
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(ag_pair_map_free(&cell), 1);
    EXPECT_EQ(ag_pair_map_free(nullptr), 1);
    EXPECT_EQ(ag_pair_map_free_nodes(nullptr), 1);
    AG_PAIR_NODE* none = nullptr;
    EXPECT_EQ(ag_pair_map_node_free(&none), 1);
    EXPECT_EQ(counting.live(), before);
}

TEST_F(FfxFixture, EdgeListsFindThroughTwinsAndMergeWithinTheWindow) {
    AG_BOUNDARY* b = ag_boundary_make(nullptr, 0, nullptr);
    AG_TEDGE* e1 = edgeOnUnit(b);
    AG_TEDGE* e2 = edgeOnUnit(b);
    ag_boundary_append_tedge(b, e1);
    ag_boundary_append_tedge(b, e2);
    AG_FACE* face = ag_face_make(unitPlane(), b);
    AG_TEDGE* twin = ag_tedge_make(nullptr, nullptr, nullptr);
    // The link is one-way and twin has no node of its own, so finding it below must go through
    // twin->twin to the node of e2.
    twin->twin = e2;

    AG_EDGE_NODE* list = nullptr;
    AG_EDGE_NODE* n2 = ag_edge_list_insert(&list, e2);
    AG_EDGE_NODE* n1 = ag_edge_list_insert(&list, e1);
    EXPECT_EQ(ag_edge_list_insert(&list, e2), n2);
    // Nodes are ordered by edge address, and separate allocations come in no fixed order, so the
    // expected head is worked out at run time.
    AG_TEDGE* lo = reinterpret_cast<uintptr_t>(e1) < reinterpret_cast<uintptr_t>(e2) ? e1 : e2;
    EXPECT_EQ(list->key, lo);
    EXPECT_EQ(ag_edge_list_find(e1, &list), n1);
    EXPECT_EQ(ag_edge_list_find(twin, &list), n2);
    AG_TEDGE* stranger = ag_tedge_make(nullptr, nullptr, nullptr);
    EXPECT_EQ(ag_edge_list_find(stranger, &list), nullptr);

    // A merge into an empty node takes the incoming ring.
    int status = 0;
    AG_EDGE_POINT* in = points({0.5});
    partner(in, face, e2, 0.5);
    ag_edge_points_merge(e1, &in, &list, &status);
    EXPECT_EQ(in, nullptr);
    EXPECT_EQ(paramsOf(n1), (std::vector<double>{0.5}));
    // 0.5 + 1e-8 lies inside 1000 AG_TOL_T of 0.5 and merges; 0.6 stays apart
    // and 0.2 becomes the first point.
    in = points({0.2, 0.5 + 1e-8, 0.6});
    // in->next is the point at 0.5 + 1e-8, the one that will be absorbed; its partner has to
    // survive in the stored point's ring.
    partner(in->next, face, e2, 0.5);
    ag_edge_points_merge(e1, &in, &list, &status);
    EXPECT_EQ(status, 0);
    // The comparison is exact, so the stored 0.5 must keep its own value and not take 0.5 + 1e-8.
    EXPECT_EQ(paramsOf(n1), (std::vector<double>{0.2, 0.5, 0.6}));
    AG_EDGE_POINT* mid = n1->points->next;
    EXPECT_EQ(mid->partners->next->next, mid->partners); // partners joined
    // Lookup is far stricter than merging: an offset of 0.5e-10 finds the point and 2e-10 does
    // not, although a merge joined points 1e-8 apart.
    EXPECT_EQ(ag_edge_point_at(n1, 0.5 + 0.5e-10), mid);
    EXPECT_EQ(ag_edge_point_at(n1, 0.5 + 2e-10), nullptr);
    // Points beyond the window go to the end in order.
    in = points({0.6 + 2e-7, 0.9});
    ag_edge_points_merge(e1, &in, &list, &status);
    EXPECT_EQ(paramsOf(n1), (std::vector<double>{0.2, 0.5, 0.6, 0.6 + 2e-7, 0.9}));
    // An incoming point whose partner sits at an end of its edge gives the
    // stored point its position, and every partner is moved to the end.
    in = points({0.9 + 5e-8});
    // Marks the incoming position so that its copy into the stored point can be seen.
    in->P[1] = 7;
    partner(in, face, e2, 1e-11);
    // The stored point at 0.9 gets a partner in mid-edge at 0.3. After the merge both this one and
    // the incoming 1e-11 must read exactly 0.
    partner(n1->points->prev, face, e2, 0.3);
    ag_edge_points_merge(e1, &in, &list, &status);
    AG_EDGE_POINT* last = n1->points->prev;
    EXPECT_EQ(last->t, 0.9 + 5e-8);
    EXPECT_EQ(last->P[1], 7.0);
    EXPECT_EQ(last->partners->t, 0.0);
    EXPECT_EQ(last->partners->next->t, 0.0);

    // First and last points honour the face's flip and the edge's reversal.
    EXPECT_EQ(ag_edge_end_point(1, e1, &list), n1->points);
    EXPECT_EQ(ag_edge_end_point(0, e1, &list), n1->points->prev);
    e1->revedge = 1;
    EXPECT_EQ(ag_edge_end_point(1, e1, &list), n1->points->prev);
    e1->revedge = 0;

    // A failed node allocation is reported with the merge's routine.
    {
        agtest::StatusCapture capture;
        agtest::CountingAlloc counting;
        AG_EDGE_NODE* other = nullptr;
        AG_EDGE_POINT* single = points({0.1});
        // The point is allocated before failures are switched on, so the failure falls inside the
        // merge. The incoming point stays with the caller then, which is why it is freed below.
        counting.failAfter(1);
        ag_edge_points_merge(e1, &single, &other, &status);
        ASSERT_EQ(capture.reports().size(), 1u);
        EXPECT_EQ(capture.reports()[0].routine, 6896);
        EXPECT_EQ(capture.reports()[0].position, 1);
        EXPECT_NE(status, 0);
        counting.failAfter(0);
        ag_edge_point_free(&single);
    }
    freeList(&list);
    ag_free(&stranger);
    ag_free(&twin);
    ag_free(&face);
}

TEST_F(FfxFixture, PartnerMatchAndVertexIds) {
    AG_BOUNDARY* b = ag_boundary_make(nullptr, 0, nullptr);
    AG_TEDGE* e1 = edgeOnUnit(b);
    AG_TEDGE* e2 = edgeOnUnit(b);
    AG_TEDGE* e3 = edgeOnUnit(b);
    for (AG_TEDGE* e : {e1, e2, e3})
        ag_boundary_append_tedge(b, e);
    AG_FACE* face = ag_face_make(unitPlane(), b);
    AG_EDGE_NODE* list = nullptr;
    // X on e1 at 0.4 sees e2 at 0.3; Y on e2 at 0.3 sees e3, then e1 at 0.4.
    AG_EDGE_POINT* X = points({0.4});
    partner(X, face, e2, 0.3);
    AG_EDGE_POINT* Y = points({0.3});
    partner(Y, face, e3, 0.4);
    AG_EDGE_PARTNER* back = partner(Y, face, e1, 0.4);
    int status = 0;
    // The merge clears the pointer it is given, so a separate variable is passed. Y still
    // addresses the stored point, because an empty node takes the incoming ring as it is.
    AG_EDGE_POINT* ring = Y;
    ag_edge_points_merge(e2, &ring, &list, &status);
    AG_EDGE_PARTNER* toE3 = Y->partners;
    // X's partner leads to e2 at 0.3, where Y is stored, and Y must in turn have a partner on the
    // given edge at X's own 0.4. A match also turns Y->partners to that partner: back for e1, then
    // toE3 for e3. Y has no partner on e2, so that query gives null.
    EXPECT_EQ(ag_edge_partner_match(e1, X, &list), Y);
    EXPECT_EQ(Y->partners, back);
    EXPECT_EQ(ag_edge_partner_match(e3, X, &list), Y);
    EXPECT_EQ(Y->partners, toE3);
    EXPECT_EQ(ag_edge_partner_match(e2, X, &list), nullptr);
    // Y's partners still say 0.4, so moving X to 0.41 breaks the return link even though X's own
    // partner still leads to Y.
    X->t = 0.41;
    EXPECT_EQ(ag_edge_partner_match(e1, X, &list), nullptr);

    // Identifiers come from the points first.
    AG_EDGE_POINT* P = points({0.1});
    P->id = 12;
    // X has no identifier yet, so P's 12 is used; once X has 5, X takes precedence.
    EXPECT_EQ(ag_ffx_vertex_id(e1, X, e2, P, &list), 12);
    X->id = 5;
    EXPECT_EQ(ag_ffx_vertex_id(e1, X, e2, P, &list), 5);
    X->id = P->id = 0;
    EXPECT_EQ(ag_ffx_vertex_id(e1, X, e1, P, &list), 0);
    EXPECT_EQ(ag_ffx_vertex_id(e1, X, e2, P, &list), 0); // no twins to walk
    ag_edge_point_free(&P);
    ag_edge_point_free(&X);
    freeList(&list);
    ag_free(&face);
}

namespace {

// State behind the measure stub: gK[i] is the answer for the surface of gFaces[i], and gMeasures
// counts the calls, including failing ones.
int gMeasures = 0;
double gK[3] = {0, 0, 0};
AG_FACE* gFaces[3] = {nullptr, nullptr, nullptr};

void countingMeasure(const double*, const double*, int, int, AG_SURFACE* srf, double* value,
                     int* status) {
    ++gMeasures;
    // Faces are told apart by surface pointer, so each face needs its own unitPlane(). A surface
    // not listed sets a failing status, which lets a test provoke an error by clearing one entry
    // of gFaces.
    for (int i = 0; i < 3; ++i)
        if (gFaces[i] != nullptr && gFaces[i]->srf == srf) {
            *value = gK[i];
            return;
        }
    *status = 1;
}

} // namespace

TEST_F(FfxFixture, WedgeTestFirstOrderAnswersAndSecondOrderFallbacks) {
    AG_FACE* f1 = ag_face_make(unitPlane(), nullptr);
    AG_FACE* f2 = ag_face_make(unitPlane(), nullptr);
    AG_FACE* f3 = ag_face_make(unitPlane(), nullptr);
    gFaces[0] = f1;
    gFaces[1] = f2;
    gFaces[2] = f3;
    ag_services.srf_dir_measure = countingMeasure;
    gMeasures = 0;
    const double uv[2] = {0.5, 0.5};
    // N = (0, 0, 1); T x Q = (0, 0, 1), T x N = (0, -1, 0).
    const double T[3] = {1, 0, 0}, Q[3] = {0, 1, 0};
    // In the notes below c is (T x N).R and g is (T x N).Q. For R = (1, -1, 1), (T x Q).R = 1, c =
    // 1 and g = -1, so the answer comes from first-order terms alone.
    struct Case {
        double R[3];
        int expected;
    };
    for (const Case& c : {Case{{0, 1, 1}, 1},     // (T x Q).R > 0, (T x N).R < -e
                          Case{{0, -1, -1}, 0},   // (T x Q).R <= 0, (T x N).R > e
                          Case{{0, 0, 1}, 1},     // > 0, on the tangent plane, R.N > 0
                          Case{{0, 0, -1}, 1},    // <= 0, c = 0, R.N < 0: second order
                          Case{{1, -1, 1}, 1}}) { // > 0, c > e, g = -1 < -e
        SCOPED_TRACE(testing::Message() << c.R[0] << " " << c.R[1] << " " << c.R[2]);
        int status = 0;
        gK[1] = 1;
        gK[2] = 0;
        EXPECT_EQ(ag_ffx_wedge_test(0, T, Q, c.R, f1, f2, f3, uv, uv, uv, &status), c.expected);
        EXPECT_EQ(status, 0);
    }
    // R = (0, 0, -1) gives c = 0 and R.N = -1, so faces 2 and 3 are measured once each. The other
    // four cases must add nothing to the count.
    EXPECT_EQ(gMeasures, 2); // only the one undecided case measured (faces 2 and 3)
    int status = 0;
    // R equal to T has to be answered without the third face, since both that face and its
    // parameters are null.
    EXPECT_EQ(ag_ffx_wedge_test(0, T, Q, T, f1, f2, nullptr, uv, uv, nullptr, &status), 1);

    // Q along N: g = 0 makes the measures of faces 1 and 3 decide.
    const double Qn[3] = {0, 0, 1}, R[3] = {0, -1, -1};
    gK[0] = 0.5;
    gK[2] = 0.5;
    // Here (T x Qn).R = 1 and c = 1, but g = 0, so first order leaves the answer open. With equal
    // measures of 0.5 the first argument breaks the tie, giving 0 for 0 and 1 for 1.
    EXPECT_EQ(ag_ffx_wedge_test(0, T, Qn, R, f1, f2, f3, uv, uv, uv, &status), 0);
    EXPECT_EQ(ag_ffx_wedge_test(1, T, Qn, R, f1, f2, f3, uv, uv, uv, &status), 1);
    // A difference of 2e-6 is large enough to count, so the answer is 1 although the first
    // argument is 0.
    gK[0] = 0.5 + 2e-6;
    EXPECT_EQ(ag_ffx_wedge_test(0, T, Qn, R, f1, f2, f3, uv, uv, uv, &status), 1);
    EXPECT_EQ(status, 0);

    // Failures: a pole (3), a failing measure (2), no normal (1).
    agtest::StatusCapture capture;
    // The pole flag matters only together with u = 0 in atPole; it is cleared again so that the
    // next failure has a different cause.
    static_cast<AG_SURFACE*>(f1->srf)->poleu = 1;
    const double atPole[2] = {0, 0.5};
    EXPECT_EQ(ag_ffx_wedge_test(1, T, Qn, R, f1, f2, f3, atPole, uv, uv, &status), 0);
    EXPECT_NE(status, 0);
    static_cast<AG_SURFACE*>(f1->srf)->poleu = 0;
    // Status must be cleared between the failures, because a status already set ends the test
    // before it can report anything.
    status = 0;
    // The stub no longer knows the surface of f1, so measuring it fails.
    gFaces[0] = nullptr;
    EXPECT_EQ(ag_ffx_wedge_test(1, T, Qn, R, f1, f2, f3, uv, uv, uv, &status), 0);
    status = 0;
    const double nan[2] = {std::nan(""), 0.5};
    EXPECT_EQ(ag_ffx_wedge_test(1, T, Qn, R, f1, f2, f3, uv, uv, nan, &status), 0);
    ASSERT_EQ(capture.reports().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(capture.reports()[i].routine, 6877);
        // The failures were provoked in the order 3, 2, 1, hence 3 - i.
        EXPECT_EQ(capture.reports()[i].position, static_cast<int>(3 - i));
        EXPECT_EQ(capture.reports()[i].code, 904);
    }
    // A status already set stops the test at once.
    EXPECT_EQ(ag_ffx_wedge_test(1, T, Q, T, f1, f2, f3, uv, uv, uv, &status), 0);
    EXPECT_EQ(capture.reports().size(), 3u);
    ag_free(&f1);
    ag_free(&f2);
    ag_free(&f3);
}

TEST_F(FfxFixture, FaceEvaluationHonoursTheFlip) {
    AG_FACE* f = ag_face_make(unitPlane(), nullptr);
    double P[3], N[3], Su[3], Sv[3];
    EXPECT_GE(ag_face_point_frame(0.25, 0.75, f, P, Su, Sv, N), 0);
    EXPECT_EQ(N[2], 1.0);
    EXPECT_EQ(P[1], 0.75);
    // The flip negates the normal and stays set, so the grid evaluation further down also expects
    // -1.
    f->flipnorm = 1;
    EXPECT_GE(ag_face_point_normal(0.25, 0.75, f, P, N), 0);
    EXPECT_EQ(N[2], -1.0);
    EXPECT_EQ(ag_face_point_normal(0, 0, nullptr, P, N), -1);
    // A second-order grid: root, u and v entries and their successors.
    double vals[6][3];
    AG_DERIV_NODE g[6] = {};
    for (int i = 0; i < 6; ++i)
        g[i].value = vals[i];
    // The links spell out derivatives: g[1] is Su, g[2] Sv, g[3] Suu, g[4] Suv and g[5] Svv. The
    // mixed one hangs under g[1] alone, and g[2].unext stays null. Each node writes into its own
    // row of vals.
    g[0].unext = &g[1];
    g[0].vnext = &g[2];
    g[1].unext = &g[3];
    g[1].vnext = &g[4];
    g[2].vnext = &g[5];
    const double uv[2] = {0.5, 0.25};
    EXPECT_TRUE(ag_face_point_grid(uv, f, g, N));
    EXPECT_EQ(vals[0][1], 0.25);
    EXPECT_EQ(vals[1][0], 1.0);
    EXPECT_EQ(vals[2][1], 1.0);
    EXPECT_EQ(vals[3][0], 0.0);
    EXPECT_EQ(N[2], -1.0);
    // Signed tangents.
    const double a[2] = {0, 0}, b[2] = {2, 1};
    AG_CURVE* c = ag_curve_line_on(0, 1, a, b, 2);
    double D[2];
    // The line from (0, 0) to (2, 1) over [0, 1] has tangent (2, 1); the leading 1 reverses it to
    // (-2, -1).
    ag_curve_tangent_signed(1, 0.5, c, D);
    EXPECT_EQ(D[0], -2.0);
    EXPECT_EQ(D[1], -1.0);
    ag_free(&c);
    ag_free(&f);
}

TEST_F(FfxFixture, SnapMovesMatchingPointsToEdgeEnds) {
    AG_BOUNDARY* ba = ag_boundary_make(nullptr, 0, nullptr);
    AG_TEDGE* e1 = edgeOnUnit(ba);
    ag_boundary_append_tedge(ba, e1);
    AG_FACE* fA = ag_face_make(unitPlane(), ba);
    AG_BOUNDARY* bb = ag_boundary_make(nullptr, 0, nullptr);
    AG_TEDGE* e2 = edgeOnUnit(bb);
    ag_boundary_append_tedge(bb, e2);
    AG_FACE* fB = ag_face_make(unitPlane(), bb);
    AG_FACE* other = ag_face_make(unitPlane(), nullptr);

    AG_EDGE_NODE* listA = nullptr;
    AG_EDGE_NODE* listB = nullptr;
    int status = 0;
    AG_EDGE_POINT* p = points({1 - 5e-11});
    p->P[0] = 1;
    // The two points describe one place near x = 1 from either edge, each with a partner on the
    // other face. Their offsets of 5e-7 and 7e-7 exceed the 2e-7 that merging kept apart, so
    // snapping must reach further than a merge does.
    AG_EDGE_PARTNER* pToB = partner(p, fB, e2, 1 - 5e-7);
    AG_EDGE_POINT* q = points({1 - 7e-7});
    q->P[0] = 1;
    q->P[1] = 1e-7;
    AG_EDGE_PARTNER* qToA = partner(q, fA, e1, 1 - 2e-7);
    // This partner lies on a third face, so it must keep 0.5 while its neighbour in the same ring
    // moves to 1.
    AG_EDGE_PARTNER* qOther = partner(q, other, e1, 0.5);
    AG_EDGE_POINT* far = points({0.4});
    far->P[0] = 0.4; // not at the common point
    ag_edge_points_merge(e1, &p, &listA, &status);
    ag_edge_points_merge(e2, &q, &listB, &status);
    // The stored points are taken before the point at 0.4 is merged, because that one then becomes
    // the head of listB.
    AG_EDGE_POINT* onA = listA->points;
    AG_EDGE_POINT* onB = listB->points;
    ag_edge_points_merge(e2, &far, &listB, &status);
    // Works across both lists: each matching point and its partner on the other face end at
    // exactly 1, while the point at 0.4 stays.
    ag_edge_points_snap(&listA, &listB);
    EXPECT_EQ(onB->t, 1.0);
    EXPECT_EQ(qToA->t, 1.0);
    EXPECT_EQ(qOther->t, 0.5);
    EXPECT_EQ(onA->t, 1.0);
    EXPECT_EQ(pToB->t, 1.0);
    EXPECT_EQ(listB->points->t, 0.4);
    freeList(&listA);
    freeList(&listB);
    ag_free(&fA);
    ag_free(&fB);
    ag_free(&other);
}

TEST(FfxRecords, ResultHeaderThroughItsClass) {
    agtest::init();
    AG_CLASS_RECORD rec{};
    rec.name = "AG_XFF_HEADER";
    rec.size = static_cast<int>(sizeof(AG_XFF_HEADER));
    // Creation only zeroes the header and stamps its id; the tolerance and list pointers checked
    // below are filled in by ag_xff_header_new.
    rec.create = []() -> void* {
        auto* h = static_cast<AG_XFF_HEADER*>(ag_alloc(sizeof(AG_XFF_HEADER)));
        *h = AG_XFF_HEADER{};
        h->id = AG_XFF_HEADER_ID;
        return h;
    };
    rec.free = [](void** ob) {
        ag_dealloc(ob, sizeof(AG_XFF_HEADER));
        return 0;
    };
    agtest::CountingAlloc counting;
    {
        // The record is registered for this inner scope, and the live count is checked after the
        // scope closes.
        agtest::ClassOverride guard(AG_XFF_HEADER_ID, AG_OB_ID, &rec);
        int lists[2];
        AG_XFF_HEADER* h = ag_xff_header_new(nullptr, nullptr, &lists[0], &lists[1], 0.25);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->ftol, 0.25);
        EXPECT_EQ(h->nteBdp, &lists[1]);
        void* ob = h;
        EXPECT_EQ(ag_free_ob(&ob), 0);
        EXPECT_EQ(ob, nullptr);
        // Freeing an object pointer that is already null counts as success and returns 0, unlike
        // the pair map routines, which return 1.
        EXPECT_EQ(ag_free_ob(&ob), 0);
    }
    EXPECT_EQ(counting.live(), 0);
    // Without the class nothing is made.
    agtest::ClassOverride none(AG_XFF_HEADER_ID, AG_OB_ID, nullptr);
    // With a null class record registered, the constructor must return null instead of a header.
    EXPECT_EQ(ag_xff_header_new(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
}
