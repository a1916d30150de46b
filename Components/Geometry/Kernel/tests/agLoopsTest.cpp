/*
 * Exercises the sorting of boundary loops into a containment tree, the making of faces from that
 * tree, and the rings, segment chains and shell intersections used around it. The fixture replaces
 * entries of the global ag_services table with stubs: containment is decided by parameter boxes,
 * and the two trimming stubs write the box they get into globals that a test reads back. Small
 * helpers build rectangles, planes and tree nodes by hand, so the tests also release by hand
 * whatever the called routines did not take over. Where a counting allocator is used, it must show
 * nothing live at the end. The agRing tests at the end walk plain local structs and need neither
 * the fixture nor the allocator.
 */
#include "Components/Geometry/Kernel/agLoops.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Containment by parameter boxes: a strictly inside b.
int boxInside(AG_BOUNDARY* a, AG_BOUNDARY* b, int*) {
    AG_BOX* x = ag_boundary_param_box(a);
    AG_BOX* y = ag_boundary_param_box(b);
    // A boundary without a box counts as not inside, so the loop below can read both boxes.
    if (x == nullptr || y == nullptr)
        return 0;
    // Both comparisons are strict on both axes, so equal boxes or boxes that share a side are not
    // inside each other. A loop from 0 to 4 fails against itself because 0 > 0 is false.
    for (int k = 0; k < 2; ++k)
        if (!(x->min[k] > y->min[k] && x->max[k] < y->max[k]))
            return 0;
    return 1;
}

// The last box each trimming stub received, as lo u, lo v, hi u, hi v. SetUp empties both, so an
// empty vector means the service was not called in this test.
std::vector<double> gLoopTrimmed, gSub;

// Records the box and leaves the surface as it is, so the caller's choice of box can be tested
// without any real trimming.
void loopTrimToDomain(const double* lo, const double* hi, AG_SURFACE*) {
    gLoopTrimmed = {lo[0], lo[1], hi[0], hi[1]};
}

AG_SURFACE* subSurface(const double* lo, const double* hi, AG_SURFACE* srf) {
    // The copy is not cut to the box, but it is a surface of its own, which lets a test tell the
    // new face's surface from the given one.
    gSub = {lo[0], lo[1], hi[0], hi[1]};
    return static_cast<AG_SURFACE*>(ag_copy(srf));
}

struct LoopsFixture : ::testing::Test {
    void SetUp() override {
        agtest::init();
        // The whole table is saved before the stubs go in and put back in TearDown. Entries that a
        // test body overrides later, such as face_face_intersect, are therefore undone as well.
        saved = ag_services;
        ag_services.boundary_inside = boxInside;
        ag_services.srf_trim_to_domain = loopTrimToDomain;
        ag_services.srf_sub_surface = subSurface;
        gLoopTrimmed.clear();
        gSub.clear();
    }
    void TearDown() override { ag_services = saved; }
    agtest::SurfaceClass surfaces;
    agtest::TopologyClasses topology;
    AG_SERVICES saved{};
};

// A counter-clockwise rectangle loop in the parameter plane.
AG_BOUNDARY* rect(double x0, double y0, double x1, double y1, int btype = 0) {
    AG_BOUNDARY* b = ag_boundary_make(nullptr, btype, nullptr);
    // The first corner is repeated as the fifth, so side i runs from c[i] to c[i + 1] and the
    // fourth side closes the loop. The sides come in the order bottom, right, top, left, which
    // later tests rely on when they pick an edge by its links.
    const double c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 4; ++i)
        ag_boundary_append_tedge(
            b, ag_tedge_make(b, nullptr, ag_curve_line_on(0, 1, c[i], c[i + 1], 2)));
    return b;
}

// A bilinear plane over 0 to 10 in both directions with nu by nv equal spans. With nu = 2 the
// knots are 0, 5 and 10. Each control point is (u, v, 0), so a position on the plane equals its
// parameters.
AG_SURFACE* loopPlane(int nu, int nv) {
    std::vector<double> uk, vk, pts;
    for (int i = 0; i <= nu; ++i)
        uk.push_back(i * 10.0 / nu);
    for (int j = 0; j <= nv; ++j)
        vk.push_back(j * 10.0 / nv);
    // Points are laid out with u running fastest, one row of nu + 1 points for each v knot.
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i)
            pts.insert(pts.end(), {uk[static_cast<size_t>(i)], vk[static_cast<size_t>(j)], 0});
    return agtest::surface(1, 1, nu, nv, uk, vk, pts, 3);
}

// The node starts as a ring of one with no children. The flag is 1 for an outer loop and 0 for a
// hole, independently of the btype given to the boundary.
AG_LOOP_NODE* node(AG_BOUNDARY* b, int outer) {
    return ag_loop_node_new(nullptr, nullptr, outer, b, nullptr);
}

std::vector<AG_LOOP_NODE*> children(AG_LOOP_NODE* n) {
    std::vector<AG_LOOP_NODE*> out;
    AG_LOOP_NODE* c = n->children;
    if (c == nullptr)
        return out;
    // The siblings form a closed ring without a null end, so the walk stops on coming back to the
    // first child. The result starts at the head, which makes the tests sensitive to which node is
    // head.
    do {
        out.push_back(c);
        c = c->next;
    } while (c != n->children);
    return out;
}

void freeBoundary(AG_BOUNDARY* b) {
    // The boundary is made a ring of one before it is freed, so its neighbours are left out of the
    // release. Their links still point to it, so the rest of the ring must be freed this way too
    // and not walked.
    b->next = b->prev = b;
    ag_free(&b);
}

// Frees a ring of tree nodes with their subtrees and boundaries.
void freeTree(AG_LOOP_NODE* ring) {
    // The loop runs once, and a null ring simply leaves it, which ends the recursion below a leaf.
    for (AG_LOOP_NODE* n : std::vector<AG_LOOP_NODE*>{ring}) {
        if (n == nullptr)
            continue;
        // The siblings are collected before the first is released, because the walk reads next
        // links that live in the nodes themselves.
        std::vector<AG_LOOP_NODE*> all;
        AG_LOOP_NODE* x = n;
        do {
            all.push_back(x);
            x = x->next;
        } while (x != n);
        for (AG_LOOP_NODE* m : all) {
            // The subtree goes first, since the node holds the only link to it that is used here.
            freeTree(m->children);
            freeBoundary(m->boundary);
            ag_dealloc(&m, sizeof(AG_LOOP_NODE));
        }
    }
}

} // namespace

TEST_F(LoopsFixture, TreeInsertionOrders) {
    AG_BOUNDARY* O1 = rect(0, 0, 4, 4);
    AG_BOUNDARY* H = rect(1, 1, 2, 2, 1);
    AG_BOUNDARY* O2 = rect(5, 5, 6, 6);
    // The root lives on the stack and only holds the top ring. That is why root.children, and not
    // the root itself, is passed to freeTree at the end.
    AG_LOOP_NODE root{};
    int status = 0;
    // A hole, then the outer loop round it: the outer loop takes its place.
    AG_LOOP_NODE* h = node(H, 0);
    AG_LOOP_NODE* o1 = node(O1, 1);
    ag_loop_tree_insert(h, &root, &status);
    ag_loop_tree_insert(o1, &root, &status);
    EXPECT_EQ(children(&root), (std::vector<AG_LOOP_NODE*>{o1}));
    EXPECT_EQ(children(o1), (std::vector<AG_LOOP_NODE*>{h}));
    // A disjoint outer loop becomes the new head; the earlier one follows.
    AG_LOOP_NODE* o2 = node(O2, 1);
    ag_loop_tree_insert(o2, &root, &status);
    EXPECT_EQ(children(&root), (std::vector<AG_LOOP_NODE*>{o2, o1}));
    // An island inside the hole descends two levels.
    AG_BOUNDARY* I = rect(1.2, 1.2, 1.8, 1.8);
    AG_LOOP_NODE* island = node(I, 1);
    ag_loop_tree_insert(island, &root, &status);
    EXPECT_EQ(children(h), (std::vector<AG_LOOP_NODE*>{island}));
    AG_BOUNDARY* small = rect(1.3, 1.3, 1.4, 1.4);
    // The box from 1.3 to 1.4 lies inside O1, H and the island at once, and the search returns the
    // deepest of them. The probe loop is not in the tree, so it is freed separately.
    EXPECT_EQ(ag_loop_tree_find(small, o1, &status), island);
    freeBoundary(small);
    // The search is limited to the subtree it is given: nothing under O2, which spans 5 to 6,
    // holds the island.
    EXPECT_EQ(ag_loop_tree_find(I, o2, &status), nullptr);
    // A big loop round two of three siblings gathers them, in ring order,
    // and goes to the end of the remaining ones.
    AG_LOOP_NODE top{};
    AG_LOOP_NODE* a = node(rect(0, 0, 1, 1), 1);
    AG_LOOP_NODE* b = node(rect(20, 20, 21, 21), 1);
    AG_LOOP_NODE* c = node(rect(2, 2, 3, 3), 1);
    // A disjoint newcomer becomes head with the earlier ones behind it, so inserting c, b, a gives
    // the ring a, b, c.
    for (AG_LOOP_NODE* n : {c, b, a})
        ag_loop_tree_insert(n, &top, &status);
    EXPECT_EQ(children(&top), (std::vector<AG_LOOP_NODE*>{a, b, c}));
    AG_LOOP_NODE* big = node(rect(-1, -1, 4, 4), 0);
    // The box from -1 to 4 holds a (0 to 1) and c (2 to 3) but not b (20 to 21). The gathered
    // nodes are not neighbours, so b has to be relinked between them.
    ag_loop_tree_insert(big, &top, &status);
    EXPECT_EQ(children(&top), (std::vector<AG_LOOP_NODE*>{b, big}));
    EXPECT_EQ(children(big), (std::vector<AG_LOOP_NODE*>{a, c}));
    EXPECT_EQ(status, 0);
    freeTree(root.children);
    freeTree(top.children);
}

TEST_F(LoopsFixture, MakeFacesReusesTheGivenFaceLast) {
    AG_FACE* face = ag_face_make(loopPlane(2, 2), nullptr);
    // Values other than zero are set so that the checks below can tell what a new face inherits:
    // flipnorm is carried over, while ftype starts again at 0.
    face->flipnorm = 1;
    face->ftype = 3;
    AG_LOOP_NODE root{};
    int status = 0;
    AG_BOUNDARY* O1 = rect(0.5, 0.5, 4, 4);
    AG_BOUNDARY* H1 = rect(1, 1, 2, 2, 1);
    AG_BOUNDARY* O2 = rect(6, 6, 9, 9);
    AG_BOUNDARY* H2 = rect(7, 7, 8, 8, 1);
    for (auto [bd, outer] :
         {std::pair{O1, 1}, std::pair{H1, 0}, std::pair{O2, 1}, std::pair{H2, 0}})
        ag_loop_tree_insert(node(bd, outer), &root, &status);
    ASSERT_EQ(children(&root).size(), 2u);
    // O2 was inserted after O1 and is disjoint from it, so it heads the ring. This fixes which
    // loop is handled first and which one is left for the given face.
    EXPECT_EQ(root.children->boundary, O2);
    // Null comes back here on success and also for the refused hole in the next test, so the
    // return value alone does not tell the two apart.
    EXPECT_EQ(ag_loop_tree_make_faces(face, root.children, 1, 0, &status), nullptr);
    EXPECT_EQ(status, 0);
    // O2 came first and made a new face after the given one; O1, the last,
    // went to the given face, whose surface was cut to O1's box.
    AG_FACE* made = face->next;
    ASSERT_NE(made, face);
    EXPECT_EQ(made->ob, O2);
    // The outer loop and its hole are now one boundary ring owned by the face, no longer a parent
    // and child in the tree.
    EXPECT_EQ(O2->next, H2);
    EXPECT_EQ(H2->next, O2);
    EXPECT_EQ(H2->owner, made);
    EXPECT_EQ(made->flipnorm, 1);
    EXPECT_EQ(made->ftype, 0);
    EXPECT_NE(made->srf, face->srf);
    EXPECT_EQ(face->ob, O1);
    EXPECT_EQ(O1->next, H1);
    EXPECT_EQ(H1->owner, face);
    EXPECT_EQ(gLoopTrimmed, (std::vector<double>{0.5, 0.5, 4, 4}));
    // The new face's surface was restricted to O2's box widened to patches.
    EXPECT_EQ(gSub, (std::vector<double>{5, 5, 10, 10}));
    // Each face is cut out as a ring of one, so that freeing it does not involve the other.
    face->next = face->prev = face;
    made->next = made->prev = made;
    ag_free(&made);
    ag_free(&face);
}

TEST_F(LoopsFixture, MakeFacesRefusesMisplacedLoops) {
    AG_FACE* face = ag_face_make(loopPlane(1, 1), nullptr);
    agtest::StatusCapture capture;
    int status = 0;
    AG_BOUNDARY* H = rect(1, 1, 2, 2, 1);
    AG_LOOP_NODE* hole = node(H, 0);
    // A hole at the top level has no outer loop to belong to, which is reported as position 1.
    EXPECT_EQ(ag_loop_tree_make_faces(face, hole, 0, 0, &status), nullptr);
    ASSERT_EQ(capture.reports().size(), 1u);
    EXPECT_EQ(capture.reports()[0].routine, 6024);
    EXPECT_EQ(capture.reports()[0].position, 1);
    status = 0;
    AG_BOUNDARY* O = rect(0, 0, 3, 3);
    AG_LOOP_NODE* outer = node(O, 1);
    // An outer loop directly under an outer loop breaks the alternation of outer loops and holes,
    // reported as position 2.
    outer->children = node(rect(0.5, 0.5, 0.7, 0.7), 1);
    ag_loop_tree_make_faces(face, outer, 0, 0, &status);
    EXPECT_EQ(capture.reports().back().position, 2);
    // The child is released now because the next case overwrites the only pointer to it.
    freeBoundary(outer->children->boundary);
    ag_dealloc(&outer->children, sizeof(AG_LOOP_NODE));
    status = 0;
    // The node becomes its own child. It is also an outer loop under an outer loop, yet position 3
    // is expected and not 2. freeTree would never end on this shape, so the nodes are released one
    // by one.
    outer->children = outer;
    ag_loop_tree_make_faces(face, outer, 0, 0, &status);
    EXPECT_EQ(capture.reports().back().position, 3);
    ag_dealloc(&hole, sizeof(AG_LOOP_NODE));
    ag_dealloc(&outer, sizeof(AG_LOOP_NODE));
    freeBoundary(H);
    freeBoundary(O);
    ag_free(&face);
}

TEST_F(LoopsFixture, LargestLoopRemovalAndHoles) {
    AG_SURFACE* srf = loopPlane(5, 5);
    // Boxes touching 1 x 1, 5 x 2 and 3 x 3 spans of a bilinear 5 x 5 grid.
    AG_LOOP_NODE* a = node(rect(0.5, 0.5, 1, 1), 1);
    // The first two arguments are the neighbours after and before the new node, so these calls
    // build the ring a, b, c.
    AG_LOOP_NODE* b = ag_loop_node_new(a, a, 1, rect(1, 1, 9, 3), nullptr);
    AG_LOOP_NODE* c = ag_loop_node_new(a, b, 1, rect(3, 3, 7, 7), nullptr);
    AG_BOX* bb = ag_boundary_param_box(b->boundary);
    // The measure is spans touched plus one in each direction, multiplied. The knots are 2 apart,
    // so b from 1 to 9 touches five spans and from 1 to 3 two, giving 6 * 3 = 18. Node c gives 4 *
    // 4 = 16 and a gives 2 * 2 = 4.
    EXPECT_EQ(ag_srf_box_patch_measure(bb->min, bb->max, srf), (1 + 2) * (1 + 5));
    // The result is the node following the largest one, not the largest itself: b wins with 18, so
    // c is returned.
    EXPECT_EQ(ag_loop_ring_after_largest(a, srf), c);
    const double lo[2] = {3, 3}, hi[2] = {3, 3};
    // A box shrunk to a point inside a span still touches one span each way, hence 2 * 2 = 4.
    EXPECT_EQ(ag_srf_box_patch_measure(lo, hi, srf), 4);
    EXPECT_EQ(ag_loop_ring_after_largest(nullptr, srf), nullptr);

    // Removing a node whose first child is an outer loop dissolves it.
    AG_BOUNDARY* discard = nullptr;
    AG_RING_ITEM* edges = nullptr;
    AG_LOOP_NODE* keepMe = node(rect(0, 0, 1, 1), 0);
    // Without children the node is left alone and handed back, and nothing is added to either
    // output ring.
    EXPECT_EQ(ag_loop_node_remove(keepMe, 0, &discard, &edges), keepMe);
    AG_LOOP_NODE* child = node(rect(2, 2, 3, 3), 1);
    keepMe->children = child;
    // The edge loop and the boundary are noted beforehand because the node is dissolved by the
    // call. keepMe is not used or freed after it.
    AG_TEDGE* loop = keepMe->boundary->te0;
    AG_BOUNDARY* removed = keepMe->boundary;
    EXPECT_EQ(ag_loop_node_remove(keepMe, 0, &discard, &edges), child);
    EXPECT_EQ(discard, removed);
    // The boundary and its edges part ways: the boundary goes to the discard ring with te0
    // cleared, and the edge loop goes to the edges ring.
    EXPECT_EQ(removed->te0, nullptr);
    ASSERT_NE(edges, nullptr);
    EXPECT_EQ(edges->item, loop);

    // Holes go under the deepest outer loop holding them; others are dropped.
    AG_LOOP_NODE* outer = node(rect(0, 0, 10, 10), 1);
    AG_LOOP_NODE* lake = node(rect(1, 1, 9, 9), 0);
    AG_LOOP_NODE* isle = node(rect(2, 2, 8, 8), 1);
    outer->children = lake;
    lake->children = isle;
    AG_BOUNDARY* h1 = rect(3, 3, 4, 4, 1);
    AG_BOUNDARY* h2 = rect(0.2, 0.2, 0.5, 0.5, 1);
    AG_BOUNDARY* stray = rect(20, 20, 21, 21, 1);
    AG_BOUNDARY* notHole = rect(0.6, 0.6, 0.7, 0.7, 0);
    AG_BOUNDARY* ring = nullptr;
    for (AG_BOUNDARY* bd : {h1, h2, stray, notHole})
        ag_boundary_move_to_ring(bd, &ring);
    int status = 0;
    // h1 (3 to 4) lies inside the isle (2 to 8) and goes there. h2 (0.2 to 0.5) lies in the outer
    // loop but outside the lake (1 to 9), so it becomes the lake's sibling. The stray one lies in
    // none of them.
    ag_loop_tree_add_holes(ring, outer, &discard, &edges, &status);
    ASSERT_NE(isle->children, nullptr);
    EXPECT_EQ(isle->children->boundary, h1);
    EXPECT_EQ(outer->children->next->boundary, h2);
    EXPECT_EQ(discard->next, stray);
    EXPECT_EQ(stray->te0, nullptr);
    // The two loops are those of the dissolved node and of the stray hole. The edges of notHole
    // are not among them and stay with their boundary.
    EXPECT_EQ(edges->next->next, edges); // two loops handed over

    // These edges are freed here and their boundaries further down. With te0 null on those
    // boundaries, no edge is released twice.
    ag_ring_free_edge_loops(&edges);
    EXPECT_EQ(edges, nullptr);
    // The nodes made for h1 and h2 can only be reached through the tree, so they are fetched
    // before any node is released.
    AG_LOOP_NODE* h1Node = isle->children;
    AG_LOOP_NODE* h2Node = outer->children->next;
    for (AG_LOOP_NODE* n : {a, b, c, child, outer, lake, isle})
        freeBoundary(n->boundary);
    // h1 and h2 are freed here and not through their nodes, which the list above leaves out to
    // avoid a double release.
    for (AG_BOUNDARY* bd : {removed, h1, h2, stray, notHole})
        freeBoundary(bd);
    for (AG_LOOP_NODE* n : {a, b, c, child, h1Node, h2Node, isle, lake, outer})
        ag_dealloc(&n, sizeof(AG_LOOP_NODE));
    ag_free(&srf);
}

namespace {

std::vector<void*> items(AG_RING_ITEM* head) {
    std::vector<void*> out;
    if (head == nullptr)
        return out;
    AG_RING_ITEM* r = head;
    do {
        out.push_back(r->item);
        r = r->next;
    } while (r != head);
    return out;
}

} // namespace

TEST(LoopRings, ItemRings) {
    agtest::init();
    agtest::CountingAlloc counting;
    int x[4];
    AG_RING_ITEM* head = nullptr;
    // The first item becomes the head and later ones go directly behind it. The ring grows from x0
    // to x0, x1 and then to x0, x2, x1.
    ag_ring_add_after_head(&x[0], &head);
    ag_ring_add_after_head(&x[1], &head);
    ag_ring_add_after_head(&x[2], &head);
    EXPECT_EQ(items(head), (std::vector<void*>{&x[0], &x[2], &x[1]}));
    // The answer is inverted: 0 means the item is present and 1 means it is absent.
    EXPECT_EQ(ag_ring_contains_not(&head, &x[2]), 0);
    EXPECT_EQ(ag_ring_contains_not(&head, &x[3]), 1);
    // x2 is already in the ring, so nothing changes. x3 is new and goes to the end, just before
    // the head.
    ag_ring_add_unique(&x[2], &head);
    ag_ring_add_unique(&x[3], &head);
    EXPECT_EQ(items(head), (std::vector<void*>{&x[0], &x[2], &x[1], &x[3]}));
    ag_ring_remove_item(&x[3], &head);
    // Removing the head of three leaves the head at its predecessor.
    ag_ring_remove_item(&x[0], &head);
    EXPECT_EQ(items(head), (std::vector<void*>{&x[1], &x[2]}));
    ag_ring_remove_item(&x[3], &head); // absent: nothing
    // This variant moves the head to the successor when the head itself is removed. Taking x1 out
    // of x1, x2 leaves x2 as head.
    ag_ring_remove_item_next(&x[1], &head);
    EXPECT_EQ(items(head), (std::vector<void*>{&x[2]}));
    // Removing the last item must set the head to null, or it would point to a released node.
    ag_ring_remove_item_next(&x[2], &head);
    EXPECT_EQ(head, nullptr);
    // Rings of one are freed to null; empty rings are accepted everywhere.
    ag_ring_add_unique(&x[0], &head);
    ag_ring_free(&head);
    EXPECT_EQ(head, nullptr);
    ag_ring_free(&head);
    ag_ring_remove_item(&x[0], &head);
    EXPECT_EQ(ag_ring_contains_not(&head, &x[0]), 1);
    EXPECT_EQ(counting.live(), 0);
}

TEST_F(LoopsFixture, EdgeLoopRingsAndFaceSets) {
    agtest::CountingAlloc counting;
    AG_BOUNDARY* b1 = rect(0, 0, 1, 1);
    AG_BOUNDARY* b2 = rect(1, 0, 2, 1);
    AG_TEDGE* loop1 = b1->te0;
    AG_TEDGE* loop2 = b2->te0;
    // One ring names loop 1 twice (by another of its edges).
    AG_RING_ITEM* loops = nullptr;
    ag_ring_add_unique(loop1, &loops);
    ag_ring_add_unique(loop2, &loops);
    // Two steps on from the first edge is the opposite side of the same rectangle: a different
    // pointer, but the same loop. Comparing the items alone would therefore not find this
    // duplicate.
    ag_ring_add_unique(loop1->next->next, &loops);
    ag_ring_drop_loop_duplicates(&loops);
    EXPECT_EQ(items(loops), (std::vector<void*>{loop1, loop2}));
    // Starting from -1 shows that the call itself writes the 0.
    int result = -1;
    AG_RING_ITEM* others = nullptr;
    ag_ring_check_loops(loops, others, &result);
    EXPECT_EQ(result, 0);
    // The second ring names loop 2 by its last edge, so a loop that occurs in both rings is
    // recognised by its edges and gives 1.
    ag_ring_add_unique(loop2->prev, &others);
    ag_ring_check_loops(loops, others, &result);
    EXPECT_EQ(result, 1);
    ag_ring_free(&others);
    // The true link is kept and put back after the check, because the faces built below use these
    // same edges.
    AG_TEDGE* back = loop1->next->prev;
    loop1->next->prev = loop1->prev; // broken ring
    ag_ring_check_loops(loops, nullptr, &result);
    EXPECT_EQ(result, 2);
    loop1->next->prev = back;

    // Two faces of a shell sharing an edge, and a third apart.
    AG_FACE* f1 = ag_face_make(loopPlane(1, 1), b1);
    AG_FACE* f2 = ag_face_make(loopPlane(1, 1), b2);
    AG_FACE* f3 = ag_face_make(loopPlane(1, 1), rect(5, 5, 6, 6));
    // The right side of the first rectangle and the left side of the second both lie at x = 1, so
    // they are paired as twins.
    AG_TEDGE* e1 = loop1->next;
    AG_TEDGE* e2 = loop2->prev;
    e1->twin = e2;
    e2->twin = e1;
    f1->next = f2;
    f2->next = f3;
    f3->next = f1;
    f1->prev = f3;
    f3->prev = f2;
    f2->prev = f1;
    AG_SHELL* shell = ag_shell_make(f1);
    AG_RING_ITEM* faces = nullptr;
    AG_RING_ITEM* one = nullptr;
    ag_ring_add_unique(loop1, &one);
    ag_faces_collect_neighbours(one, &faces);
    EXPECT_EQ(items(faces), (std::vector<void*>{f2}));
    // The link is cut on the neighbour's side only. e1 still names e2, so the test restores just
    // e2's twin before the next step.
    EXPECT_EQ(e2->twin, nullptr);
    EXPECT_EQ(e1->twin, e2);
    ag_ring_free(&one);
    ag_ring_free(&faces);
    // Deleting from f2 reaches f1 through the twin; f3 stays in the shell.
    e2->twin = e1;
    ag_ring_add_unique(f2, &faces);
    ag_faces_delete_connected(&faces);
    // The ring has grown from f2 alone to two entries. Only the ring nodes are followed here, not
    // the faces they name.
    EXPECT_EQ(faces->next->next, faces);
    EXPECT_EQ(shell->face0, f3);
    EXPECT_EQ(f3->next, f3);
    ag_ring_free(&faces);
    // Freeing a ring releases its nodes and not its items, so the edges still named in it do not
    // matter here.
    ag_ring_free(&loops);
    ag_free(&shell);
    EXPECT_EQ(counting.live(), 0);
}

namespace {

// Makes segments and remembers them, so that a test which does not hand them to ag_chain_list_free
// can release them itself.
struct Chains {
    std::vector<AG_FFX_SEGMENT*> segs;
    AG_FFX_SEGMENT* make(void* v0, void* v1) {
        AG_FFX_SEGMENT* s = ag_ffx_segment_new();
        s->v0 = v0;
        s->v1 = v1;
        // Every segment gets the same line, from (0, 0) to (1, 0). Joining can therefore only
        // follow from equal vertex pointers, not from the curves' positions.
        const double a[2] = {0, 0}, b[2] = {1, 0};
        s->bs = ag_spline_line(a, b, 2);
        segs.push_back(s);
        return s;
    }
};

// The segments of a chain from first to last.
std::vector<AG_FFX_SEGMENT*> chainOf(AG_CHAIN_NODE* c) {
    std::vector<AG_FFX_SEGMENT*> out;
    // A chain ends at null or at its last segment, whichever comes first, so a last pointer that
    // is out of step with the links does not make the walk run on.
    for (auto* s = static_cast<AG_FFX_SEGMENT*>(c->first); s != nullptr; s = s->next) {
        out.push_back(s);
        if (s == c->last)
            break;
    }
    return out;
}

} // namespace

TEST(LoopChains, SegmentsJoinIntoChains) {
    agtest::init();
    agtest::CountingAlloc counting;
    // The characters serve only as distinct addresses that stand for vertices; their values are
    // not used.
    char v[6];
    void *P = &v[0], *Q = &v[1], *R = &v[2], *S = &v[3], *T = &v[4];
    Chains k;
    AG_CHAIN_NODE* faces = nullptr;
    int face = 0;
    AG_CHAIN_NODE* fn = ag_chain_face_node(&face, &faces);
    EXPECT_EQ(ag_chain_face_node(&face, &faces), fn);
    AG_FFX_SEGMENT* A = k.make(P, Q);
    AG_FFX_SEGMENT* C = k.make(R, S);
    AG_FFX_SEGMENT* B = k.make(Q, R);
    ag_chain_add_segment(A, 1, 1, fn);
    // A runs from P to Q and C from R to S. They share no vertex, so the face gets two chains.
    ag_chain_add_segment(C, 1, 1, fn);
    auto* list = static_cast<AG_CHAIN_NODE*>(fn->last);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->first, C);
    // B joins both chains into one; the second chain node goes.
    ag_chain_add_segment(B, 1, 1, fn);
    list = static_cast<AG_CHAIN_NODE*>(fn->last);
    EXPECT_EQ(list->next, nullptr);
    EXPECT_EQ(chainOf(list), (std::vector<AG_FFX_SEGMENT*>{A, B, C}));
    // The curves are linked in the same order as their segments, so both lists have to be spliced
    // together.
    EXPECT_EQ(A->bs->next, B->bs);
    EXPECT_EQ(C->bs->prev, B->bs);
    // Closing the chain keeps it a list whose ends meet at one vertex.
    AG_FFX_SEGMENT* D = k.make(S, P);
    // D starts at S, the end of the chain, and is appended. Its end P is also where A starts, but
    // the links are not closed into a ring.
    ag_chain_add_segment(D, 1, 1, fn);
    EXPECT_EQ(chainOf(list), (std::vector<AG_FFX_SEGMENT*>{A, B, C, D}));
    EXPECT_EQ(D->next, nullptr);
    EXPECT_EQ(A->prev, nullptr);
    // A closed end is not joined; appending only when allowed.
    AG_FFX_SEGMENT* E = k.make(T, Q);
    E->closed1 = 1;
    AG_FFX_SEGMENT* F = k.make(T, T);
    ag_chain_add_segment(E, 0, 1, fn);
    ag_chain_add_segment(F, 1, 1, fn);
    // E starts at T, and F both starts and ends there, yet each stays a chain of its own. F, added
    // later, comes straight after the first chain and ahead of E.
    EXPECT_EQ(chainOf(list->next), (std::vector<AG_FFX_SEGMENT*>{F}));
    EXPECT_EQ(chainOf(list->next->next), (std::vector<AG_FFX_SEGMENT*>{E}));
    // With 1 as second argument the segments and their curves go as well: nothing else in this
    // test releases them, and the live count must reach 0.
    ag_chain_list_free(&faces, 1);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(counting.live(), 0);
}

TEST(LoopChains, VertexUniqueCountsChainsAndPendingSegments) {
    agtest::init();
    agtest::CountingAlloc counting;
    char v[4];
    void *P = &v[0], *V = &v[1], *W = &v[2];
    Chains k;
    AG_FFX_SEGMENT* s = k.make(P, V);
    AG_FFX_SEGMENT* built = k.make(V, W);
    AG_FFX_SEGMENT* pending = k.make(V, P);
    AG_CHAIN_NODE* chains = ag_chain_node_new(nullptr, nullptr, built, built);
    // The third argument 1 asks about the end vertex V. Both the built chain and the pending
    // segment start there, so there are two ways on. With only one of them, as in the next two
    // calls, the vertex is unique.
    EXPECT_FALSE(ag_chain_vertex_unique(s, pending, 1, chains));
    EXPECT_TRUE(ag_chain_vertex_unique(s, nullptr, 1, chains));
    EXPECT_TRUE(ag_chain_vertex_unique(s, pending, 1, nullptr));
    // The start vertex counts chains and pending segments ending there.
    EXPECT_TRUE(ag_chain_vertex_unique(s, pending, 0, chains));
    // The pending segment is now also entered as a chain ending at P. Together with the pending
    // entry that makes two arrivals at the start vertex of s.
    ag_chain_node_new(nullptr, chains, pending, pending);
    EXPECT_FALSE(ag_chain_vertex_unique(s, pending, 0, chains));
    AG_FFX_SEGMENT* loop = k.make(W, W);
    // For a segment from W to W one further chain at W is already too many, whereas s above
    // tolerated one. Its own other end counts as the first.
    EXPECT_TRUE(ag_chain_vertex_unique(loop, nullptr, 0, nullptr));
    EXPECT_FALSE(ag_chain_vertex_unique(loop, nullptr, 0, chains)); // built ends at W
    AG_CHAIN_NODE* second = chains->next;
    ag_dealloc(&second, sizeof(AG_CHAIN_NODE));
    ag_dealloc(&chains, sizeof(AG_CHAIN_NODE));
    for (AG_FFX_SEGMENT* x : k.segs) {
        ag_free(&x->bs);
        ag_dealloc(&x, sizeof(AG_FFX_SEGMENT));
    }
    EXPECT_EQ(counting.live(), 0);
}

namespace {

// Every face pair meets in one segment from the pair's A vertex to its B
// vertex on each face.
char gVerts[8];
// Counts the calls and also selects the vertices: call 1 runs from vertex 0 to 1 and call 2 from 1
// to 2, so successive segments meet end to end. Eight vertices are enough for seven calls, and
// each run must start again from 0.
int gCalls = 0;
int gStopAfter = 0;

void oneSegment(void*, void* pairNode, double, void** a, void** b, int*) {
    ++gCalls;
    auto* node = static_cast<AG_PAIR_NODE*>(pairNode);
    (void)node;
    // Each face gets a segment of its own, because the two sides are chained and freed separately.
    for (void** out : {a, b}) {
        AG_FFX_SEGMENT* s = ag_ffx_segment_new();
        s->v0 = &gVerts[gCalls - 1];
        s->v1 = &gVerts[gCalls];
        *out = s;
    }
}

int stopCheck(int) {
    // A result of 1 means carry on and 0 means stop; a gStopAfter of 0 sets no limit. With a limit
    // of 1 the first call may run and the check after it stops the rest.
    return gStopAfter == 0 || gCalls < gStopAfter ? 1 : 0;
}

} // namespace

TEST_F(LoopsFixture, ShellsIntersectChainsEachFacesSegments) {
    ag_services.face_face_intersect = oneSegment;
    ag_services.progress_check = stopCheck;
    gCalls = 0;
    gStopAfter = 0;
    auto boxed = [](double x0, double x1) {
        AG_FACE* f = ag_face_make(loopPlane(1, 1), nullptr);
        // The box is filled in by hand because the boxes decide which face pairs are passed to the
        // intersection.
        f->box = ag_box_new(3);
        const double lo[3] = {x0, 0, 0}, hi[3] = {x1, 1, 0};
        ag_v_copy(lo, f->box->min, 3);
        ag_v_copy(hi, f->box->max, 3);
        return f;
    };
    AG_SHELL* A = ag_shell_make(boxed(0, 1));
    AG_SHELL* B = nullptr;
    {
        AG_FACE* b1 = boxed(0.5, 2);
        AG_FACE* b2 = boxed(1 + 1e-6, 3); // within 2 AG_TOL_PT of A's face
        AG_FACE* b3 = boxed(5, 6);        // apart
        b1->next = b2;
        b2->next = b3;
        b3->next = b1;
        b1->prev = b3;
        b3->prev = b2;
        b2->prev = b1;
        B = ag_shell_make(b1);
    }
    AG_CELL* pairs = ag_cell_new(nullptr);
    AG_CHAIN_NODE* fa = nullptr;
    AG_CHAIN_NODE* fb = nullptr;
    int status = 0;
    ag_shells_intersect(A, B, pairs, nullptr, 0, &fa, &fb, &status);
    EXPECT_EQ(status, 0);
    // The box of A's face ends at x = 1. It overlaps b1 and lies 1e-6 from b2, while b3 starts at
    // 5, so two of the three pairs remain.
    EXPECT_EQ(gCalls, 2);
    // Face A's two segments meet end to end and form one chain; each face of
    // B has its own.
    ASSERT_NE(fa, nullptr);
    // Face nodes form a closed ring, so a single node points to itself, whereas the chains under a
    // face node end at null.
    EXPECT_EQ(fa->next, fa);
    auto* chainsA = static_cast<AG_CHAIN_NODE*>(fa->last);
    EXPECT_EQ(chainsA->next, nullptr);
    EXPECT_EQ(chainOf(chainsA).size(), 2u);
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb->next->next, fb);
    EXPECT_NE(static_cast<AG_PAIR_NODE*>(pairs->head)->next, pairs->head);
    ag_chain_list_free(&fa, 1);
    ag_chain_list_free(&fb, 1);
    // The progress check stops the run with status 1.
    gCalls = 0;
    gStopAfter = 1;
    // The pair map from the first run is used again. One call is still made, so a pair already
    // recorded there is intersected anew.
    ag_shells_intersect(A, B, pairs, nullptr, 0, &fa, &fb, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(gCalls, 1);
    ag_chain_list_free(&fa, 1);
    ag_chain_list_free(&fb, 1);
    ag_pair_map_free(&pairs);
    ag_free(&A);
    ag_free(&B);
}

// A walk over a ring's members stops at its bound, so that a ring whose
// links never lead back to its first member cannot run on for ever.
TEST(agRing, MembersStopAtTheirBound) {
    struct Node {
        Node* next;
        Node* prev;
    };
    Node n[5];
    for (int i = 0; i < 5; ++i) {
        // Adding 4 modulo 5 steps back by one without a negative index: node 0 gets node 4 as its
        // predecessor.
        n[i].next = &n[(i + 1) % 5];
        n[i].prev = &n[(i + 4) % 5];
    }
    // The broken ring runs 0 -> 1 -> 2 -> 1 -> 2 ...: it never comes back.
    Node broken[3];
    broken[0].next = &broken[1];
    broken[1].next = &broken[2];
    broken[2].next = &broken[1];
    // An open chain ends at null.
    Node open[2];
    open[0].next = &open[1];
    open[1].next = nullptr;
    struct Case {
        const char* name;
        Node* first;
        std::size_t limit;
        std::vector<Node*> want;
    };
    // A ring of five with a bound of 10 is listed once and not twice, so the return to the first
    // member ends the walk. The broken ring repeats members up to its bound of 6: repeats as such
    // are not noticed, only the first member is.
    const Case cases[] = {
        {"whole ring under its bound", &n[2], 10, {&n[2], &n[3], &n[4], &n[0], &n[1]}},
        {"whole ring at its bound", &n[0], 5, {&n[0], &n[1], &n[2], &n[3], &n[4]}},
        {"ring cut by the bound", &n[3], 2, {&n[3], &n[4]}},
        {"bound zero", &n[0], 0, {}},
        {"empty ring", nullptr, 4, {}},
        {"open chain", &open[0], 4, {&open[0], &open[1]}},
        {"broken ring",
         &broken[0],
         6,
         {&broken[0], &broken[1], &broken[2], &broken[1], &broken[2], &broken[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(agring::members(c.first, c.limit), c.want);
    }
    // Without a bound the whole ring, once.
    EXPECT_EQ(agring::members(&n[1]).size(), 5u);
}

// Two rings walked in step end with the shorter one, or where either chain
// ends at null.
TEST(agRing, PairedMembersEndWithTheShorterRing) {
    struct Node {
        Node* next;
        Node* prev;
    };
    Node a[3], b[5];
    for (int i = 0; i < 3; ++i)
        a[i].next = &a[(i + 1) % 3];
    for (int i = 0; i < 5; ++i)
        b[i].next = &b[(i + 1) % 5];
    using Pairs = std::vector<std::pair<Node*, Node*>>;
    // The first ring is back at its start after three steps, so b[3] and b[4] are not reached.
    EXPECT_EQ(agring::pairedMembers(&a[0], &b[0]),
              (Pairs{{&a[0], &b[0]}, {&a[1], &b[1]}, {&a[2], &b[2]}}));
    // The shorter ring is now the second argument, and the longer one wraps from b[4] to b[0] in
    // the middle of the walk.
    EXPECT_EQ(agring::pairedMembers(&b[3], &a[1]),
              (Pairs{{&b[3], &a[1]}, {&b[4], &a[2]}, {&b[0], &a[0]}}));
    Node open[2];
    open[0].next = &open[1];
    open[1].next = nullptr;
    EXPECT_EQ(agring::pairedMembers(&open[0], &b[0]),
              (Pairs{{&open[0], &b[0]}, {&open[1], &b[1]}}));
    // The node type is named because it cannot be deduced from nullptr.
    EXPECT_TRUE(agring::pairedMembers<Node>(nullptr, &b[0]).empty());
    EXPECT_TRUE(agring::pairedMembers<Node>(&a[0], nullptr).empty());
}
