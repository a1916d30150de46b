/*
 * Tests the general list, a circular chain of links with an entry link, link0, and a movable
 * cursor, link. Adding, removing and stepping work at the cursor, whereas the ring append works at
 * the end and leaves the cursor alone. Each link records whether the list owns its object, which
 * decides who frees it and whether a transform may change it in place. The remaining tests cover
 * index wrapping, the check and compare numbers, the cached box and printing. Tests that damage a
 * list must close the ring again before freeing it.
 */
#include "Components/Geometry/Objects/agList.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using agobjtest::point;

AG_LIST* newList() {
    return static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
}

// A list of n owned 1-D points holding 0, 1, ..., n - 1.
AG_LIST* listOf(int n) {
    // Adding moves the cursor to the new link, so repeated adds yield ascending order and leave
    // the cursor on the last link.
    AG_LIST* l = newList();
    for (int i = 0; i < n; ++i)
        ag_list_add(l, point({static_cast<double>(i)}), 1);
    return l;
}

// Reads the first coordinate only, which is enough to tell the test points apart in any dimension.
// The object must be an AG_POINT with at least one coordinate.
double valueOf(void* ob) {
    return static_cast<AG_POINT*>(ob)->array[0];
}

TEST(AgList, AddBuildsARingAfterTheCursor) {
    AG_LIST* l = newList();
    AG_LIST_LINK* a = ag_list_add(l, point({1.0}), 1);
    ASSERT_NE(a, nullptr);
    // A single link is its own neighbour on both sides, so walking the ring needs no null test.
    EXPECT_EQ(a->next, a);
    EXPECT_EQ(a->prev, a);
    EXPECT_EQ(l->link0, a);
    EXPECT_EQ(l->link, a);
    AG_LIST_LINK* b = ag_list_add(l, point({2.0}), 0);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, l->link0);
    EXPECT_EQ(b->prev, a);
    EXPECT_EQ(l->link, b);
    EXPECT_EQ(b->owned, 0);
    // With the cursor back on the first link, a new link goes between them.
    l->link = a;
    // The ring becomes a, c, b. The flag 3 is stored as 1, since any nonzero value means owned.
    AG_LIST_LINK* c = ag_list_add(l, point({3.0}), 3);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(c->owned, 1);
    EXPECT_EQ(l->length, 3);
    EXPECT_EQ(l->dim, 1);
    EXPECT_EQ(ag_check(l), 0);
    // The link disappears with the list, so the pointer to the object it does not own is saved
    // first and freed by the test.
    void* shared = b->ob;
    ag_free(&l);
    ag_free(&shared);
    EXPECT_EQ(ag_list_add(nullptr, nullptr, 1), nullptr);
}

// A link appended to the ring goes after the last link whatever the
// cursor, is counted, and widens the box; the reference is the list's
// values in order with the new one at the end, read both ways round.
TEST(AgList, RingAppendGoesAtTheEndAndCounts) {
    const struct {
        const char* name;
        int size;
        int cursor; // -1 none, else the index of the cursor's link
        int dim;    // of the added point, every coordinate `value`
        double value;
    } rows[] = {
        {"empty list", 0, -1, 1, 7.0},
        {"one link, cursor on it", 1, 0, 1, 7.0},
        {"three links, cursor on the first", 3, 0, 1, -4.0},
        {"three links, no cursor", 3, -1, 1, 9.0},
        {"a higher dimension", 2, 1, 2, 5.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        AG_LIST* l = listOf(r.size);
        // Building the list left the cursor on its last link. It is cleared here and then set from
        // the row.
        l->link = nullptr;
        AG_LIST_LINK* cursor = nullptr;
        AG_LIST_LINK* k = l->link0;
        // Runs cursor + 1 times. For -1 the body is skipped and the cursor stays null; this also
        // keeps the empty list's null link0 from being followed.
        for (int i = 0; i <= r.cursor; ++i, k = k->next)
            cursor = k;
        l->link = cursor;
        double lo[2], hi[2];
        if (r.size > 0) {
            // Asking for the box beforehand makes the list hold one, so that an append which
            // forgot to widen it would show below.
            ASSERT_EQ(ag_box_get(l, lo, hi), 0); // a kept box, to be widened
        }
        auto* link = static_cast<AG_LIST_LINK*>(ag_alloc(sizeof(AG_LIST_LINK)));
        // The link starts unattached; the append has to set both pointers.
        link->next = link->prev = nullptr;
        AG_POINT* added = ag_point_new(r.dim, nullptr);
        for (int i = 0; i < r.dim; ++i)
            added->array[i] = r.value;
        link->ob = added;
        // The list owns the added point, so freeing the list at the end of the row releases it
        // too.
        link->owned = 1;
        ag_list_ring_append(l, link);

        std::vector<double> want;
        for (int i = 0; i < r.size; ++i)
            want.push_back(i);
        want.push_back(r.value);
        EXPECT_EQ(l->length, r.size + 1);
        // The append must not move the cursor, even when it is null.
        EXPECT_EQ(l->link, cursor);
        EXPECT_EQ(l->link0->prev, link);
        std::vector<double> forward, backward;
        AG_LIST_LINK* x = l->link0;
        for (int i = 0; i < l->length; ++i, x = x->next)
            forward.push_back(valueOf(x->ob));
        // After exactly length steps the walk must be back at the start, which proves the ring is
        // closed.
        EXPECT_EQ(x, l->link0);
        x = l->link0->prev;
        // Walks from the last link towards the first and inserts at the front, so a sound ring
        // gives the same order as the forward walk.
        for (int i = 0; i < l->length; ++i, x = x->prev)
            backward.insert(backward.begin(), valueOf(x->ob));
        EXPECT_EQ(forward, want);
        EXPECT_EQ(backward, want);
        // The dimension only grows: an empty list starts from 0, and a planar point raises a
        // one-dimensional list to 2.
        EXPECT_EQ(l->dim, std::max(r.size > 0 ? 1 : 0, r.dim));
        EXPECT_EQ(ag_check(l), 0);
        // Limits are compared for one-dimensional rows only. In the row adding -4 to 0, 1, 2, the
        // kept box 0 to 2 must become -4 to 2.
        if (r.dim == 1) {
            ASSERT_EQ(ag_box_get(l, lo, hi), 0);
            EXPECT_EQ(lo[0], *std::min_element(want.begin(), want.end()));
            EXPECT_EQ(hi[0], *std::max_element(want.begin(), want.end()));
        }
        ag_free(&l);
    }
    ag_list_ring_append(nullptr, nullptr);
}

TEST(AgList, RemoveAndNextWalkTheRing) {
    AG_LIST* l = listOf(3);
    l->link = l->link0;
    std::vector<double> seen;
    for (int i = 0; i < l->length; ++i)
        seen.push_back(valueOf(ag_list_next(l)));
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 2}));
    // Removing link0 moves link0 and the cursor on.
    l->link = l->link0;
    EXPECT_EQ(ag_list_remove(l), 0);
    EXPECT_EQ(valueOf(l->link0->ob), 1.0);
    EXPECT_EQ(l->link, l->link0);
    EXPECT_EQ(ag_list_remove(l), 0);
    EXPECT_EQ(ag_list_remove(l), 0);
    EXPECT_EQ(l->link0, nullptr);
    EXPECT_EQ(l->link, nullptr);
    EXPECT_EQ(l->length, 0);
    // Removing from an empty list counts as success, while a list that has links but no cursor
    // answers -1 below.
    EXPECT_EQ(ag_list_remove(l), 0);
    EXPECT_EQ(ag_list_next(l), nullptr);
    ag_list_add(l, point({5.0}), 1);
    l->link = nullptr;
    EXPECT_EQ(ag_list_remove(l), -1);
    EXPECT_EQ(ag_list_remove(nullptr), -1);
    ag_free(&l);
}

TEST(AgList, ChildIndexWrapsBothWays) {
    AG_LIST* l = listOf(5);
    // Pairs of index and expected value for five links: 7 wraps to 2 and -6 to 4. The C++
    // remainder of a negative index is negative, so these cases need a correction into the range 0
    // to 4.
    const int cases[][2] = {{0, 0}, {4, 4}, {7, 2}, {-1, 4}, {-6, 4}, {10, 0}};
    for (auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(valueOf(ag_child(l, c[0])), c[1]);
    }
    EXPECT_EQ(ag_num_children(l), 5);
    AG_LIST* empty = newList();
    EXPECT_EQ(ag_child(empty, 0), nullptr);
    ag_free(&l);
    ag_free(&empty);
}

TEST(AgList, CheckNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_LIST*)> damage;
        int expected;
    };
    // The cases follow the order of the checks. A length of 2 leaves every link consistent, so
    // only the test that the ring closes after length steps can find it, giving 11.
    const Case cases[] = {
        {"sound", [](AG_LIST*) {}, 0},
        {"negative length", [](AG_LIST* l) { l->length = -1; }, 2},
        {"empty with link0", [](AG_LIST* l) { l->length = 0; }, 3},
        {"empty with cursor",
         [](AG_LIST* l) {
             l->length = 0;
             l->link0 = nullptr;
         },
         4},
        {"no link0", [](AG_LIST* l) { l->link0 = nullptr; }, 5},
        {"bad object", [](AG_LIST* l) { static_cast<AG_POINT*>(l->link0->ob)->dim = -1; }, 6},
        {"null next", [](AG_LIST* l) { l->link0->next = nullptr; }, 7},
        {"null prev", [](AG_LIST* l) { l->link0->prev = nullptr; }, 8},
        {"next->prev", [](AG_LIST* l) { l->link0->next->prev = l->link0->next; }, 9},
        {"prev->next", [](AG_LIST* l) { l->link0->prev->next = l->link0->prev; }, 10},
        {"length", [](AG_LIST* l) { l->length = 2; }, 11},
        {"cursor elsewhere",
         [](AG_LIST* l) {
             // Zeroed and static, it is a valid address that belongs to no link of the ring.
             static AG_LIST_LINK stray{};
             l->link = &stray;
         },
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_LIST* l = listOf(3);
        // Keep the links to mend the list before it is freed.
        AG_LIST_LINK* links[3] = {l->link0, l->link0->next, l->link0->next->next};
        AG_LIST saved = *l;
        int dims[3];
        for (int i = 0; i < 3; ++i)
            dims[i] = static_cast<AG_POINT*>(links[i]->ob)->dim;
        c.damage(l);
        EXPECT_EQ(ag_check(l), c.expected);
        int reported = 0;
        {
            agobjtest::StdoutCapture out;
            reported = ag_check_report(l, 0);
        }
        EXPECT_EQ(reported, c.expected == 0 ? 0 : 100);
        *l = saved;
        // Rebuilds the ring from the kept addresses: (i + 1) % 3 is the successor and (i + 2) % 3
        // the predecessor, so link 0 gets 1 and 2. Without this, ag_free would follow the damaged
        // pointers.
        for (int i = 0; i < 3; ++i) {
            links[i]->next = links[(i + 1) % 3];
            links[i]->prev = links[(i + 2) % 3];
            static_cast<AG_POINT*>(links[i]->ob)->dim = dims[i];
        }
        ag_free(&l);
    }
}

TEST(AgList, CompareNumbers) {
    AG_LIST* a = listOf(3);
    AG_LIST* b = listOf(3);
    EXPECT_EQ(ag_compare(a, b), 0);
    // The changed object is the middle one, so comparing just the first or last would miss it.
    static_cast<AG_POINT*>(b->link0->next->ob)->array[0] = 9.0;
    EXPECT_EQ(ag_compare(a, b), 502);
    AG_LIST* c = listOf(2);
    EXPECT_EQ(ag_compare(a, c), 501);
    ag_free(&a);
    ag_free(&b);
    ag_free(&c);
}

TEST(AgList, TransformsCopySharedObjectsFirst) {
    AG_POINT* shared = point({1.0, 2.0});
    AG_POINT* owned = point({3.0, 4.0});
    AG_LIST* l = newList();
    ag_list_add(l, shared, 0);
    ag_list_add(l, owned, 1);
    const double O[2] = {0.0, 0.0};
    // An object the list does not own may be in use elsewhere, so the list replaces it with its
    // own copy before scaling.
    EXPECT_EQ(ag_scale(l, O, 2.0), 0);
    // The shared point keeps its values; the list now owns a scaled copy.
    EXPECT_EQ(shared->array[0], 1.0);
    EXPECT_NE(l->link0->ob, shared);
    EXPECT_EQ(l->link0->owned, 1);
    EXPECT_EQ(valueOf(l->link0->ob), 2.0);
    // An owned object is changed in place, so the pointer kept by the test still sees it: (3, 4)
    // becomes (6, 8), and the translation then gives x = 7.
    EXPECT_EQ(owned->array[1], 8.0);
    const double V[2] = {1.0, 1.0};
    EXPECT_EQ(ag_translate(l, V), 0);
    EXPECT_EQ(owned->array[0], 7.0);
    ag_free(&l);
    // The list dropped its reference to the shared point, so releasing it remains the test's task.
    ag_free(&shared);
}

TEST(AgList, ObjectsOfAnotherDimensionAreNotTransformed) {
    AG_LIST* l = newList();
    AG_POINT* flat = point({1.0, 1.0});
    AG_POINT* solid = point({1.0, 1.0, 1.0});
    ag_list_add(l, flat, 1);
    ag_list_add(l, solid, 1);
    // The list answers its first object's dimension; the vector has two
    // coordinates, which the 3-D point must not be handed.
    EXPECT_EQ(ag_dim(l), 2);
    const double V[2] = {1.0, 2.0};
    // The call reports failure but is not undone: the planar point moves from (1, 1) to (2, 3),
    // and the spatial one stays as it was.
    EXPECT_EQ(ag_translate(l, V), -1);
    EXPECT_EQ(flat->array[1], 3.0);
    EXPECT_EQ(solid->array[1], 1.0);
    ag_free(&l);
}

TEST(AgList, BoxIsTheUnionAndFollowsChanges) {
    AG_LIST* l = newList();
    ag_list_add(l, point({1.0, 5.0}), 1);
    ag_list_add(l, point({-2.0, 3.0}), 1);
    double lo[2], hi[2];
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(lo[0], -2.0);
    EXPECT_EQ(lo[1], 3.0);
    EXPECT_EQ(hi[0], 1.0);
    EXPECT_EQ(hi[1], 5.0);
    // An added object widens the box on the next request.
    ag_list_add(l, point({4.0, 0.0}), 1);
    // The box had been x -2 to 1 and y 3 to 5. The point (4, 0) raises the upper x to 4 and lowers
    // the lower y to 0.
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(hi[0], 4.0);
    EXPECT_EQ(lo[1], 0.0);
    const double V[2] = {1.0, 0.0};
    EXPECT_EQ(ag_translate(l, V), 0);
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    // The largest x moves with the points, from 4 to 5.
    EXPECT_EQ(hi[0], 5.0);
    AG_LIST* empty = newList();
    EXPECT_EQ(ag_box_of(empty), nullptr);
    EXPECT_EQ(ag_box_get(empty, lo, hi), -1);
    ag_free(&l);
    ag_free(&empty);
}

TEST(AgList, PrintHeadAndObjects) {
    AG_LIST* l = listOf(2);
    agobjtest::PrintCapture capture;
    EXPECT_EQ(ag_print(l, 1), 0);
    // The whole text is compared, so at this print level nothing about the two points may follow
    // the head.
    EXPECT_EQ(capture.text(), "CLASS: AG_LIST\nThe list has 2 links and dimension 1.\n");
    ag_free(&l);
}

} // namespace
