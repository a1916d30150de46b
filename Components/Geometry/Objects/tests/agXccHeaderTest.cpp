/*
 * Runs the record that holds two curves and their ring of common points through the generic class
 * functions: create, check, size, copy, compare, print and free. The Header fixture supplies two
 * crossing diagonals with two points, and the tests alter single fields and expect a particular
 * result code. Whatever a test takes out of the fixture's record it puts back, so that teardown
 * starts from a complete one.
 */
#include "Components/Geometry/Objects/agXccHeader.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using agobjtest::line;

// Keeps its own pointers to both curves because the record merely refers to them; the destructor
// therefore frees the record and then each curve separately.
struct Header {
    AG_CURVE* a = line({0, 0}, {2, 2});
    AG_CURVE* b = line({0, 2}, {2, 0});
    AG_XCC_HEADER* h = static_cast<AG_XCC_HEADER*>(ag_create(AG_XCC_HEADER_ID));
    Header() {
        h->crvA = a;
        h->crvB = b;
        h->eps = 0.5;
        add(1.0, 1.0, 0.0);
        add(2.0, 0.5, 0.25);
    }
    ~Header() {
        ag_free(&h);
        ag_free(&a);
        ag_free(&b);
    }
    void add(double s, double t, double dist) {
        // The ring is circular, so head->prev is the last point. Adding behind it keeps the points
        // in call order and leaves ccxd0 on the first one.
        AG_CCXD* head = h->ccxd0;
        auto* p = static_cast<AG_CCXD*>(
            ag_ring_alloc(nullptr, head != nullptr ? head->prev : nullptr, sizeof(AG_CCXD)));
        p->s = s;
        p->t = t;
        // The coordinates simply repeat the parameters, (2, 2) on A and (0.5, 0.5) on B for the
        // second point; nothing is evaluated on the curves.
        p->A[0] = p->A[1] = s;
        p->B[0] = p->B[1] = t;
        p->dist = dist;
        if (head == nullptr)
            h->ccxd0 = p;
    }
};

TEST(AgXccHeader, CreateCheckAndStreams) {
    auto* fresh = static_cast<AG_XCC_HEADER*>(ag_create(AG_XCC_HEADER_ID));
    EXPECT_EQ(fresh->eps, -1.0);
    EXPECT_EQ(ag_check(fresh), 2);
    Header x;
    EXPECT_EQ(ag_check(x.h), 0);
    x.h->crvB = nullptr;
    EXPECT_EQ(ag_check(x.h), 3);
    x.h->crvB = x.b;
    // Held here while ccxd0 is null, since the record has no other reference to its points.
    AG_CCXD* ring = x.h->ccxd0;
    x.h->ccxd0 = nullptr;
    EXPECT_EQ(ag_check(x.h), 4);
    x.h->ccxd0 = ring;
    EXPECT_EQ(ag_class_record_of(AG_XCC_HEADER_ID)->read(nullptr, fresh), -2);
    EXPECT_EQ(ag_class_record_of(AG_XCC_HEADER_ID)->write(fresh, nullptr), -2);
    EXPECT_EQ(ag_num_children(x.h), 0);
    // The two points count towards the size, the two curves do not.
    EXPECT_EQ(ag_size(x.h), sizeof(AG_XCC_HEADER) + 2 * sizeof(AG_CCXD));
    ag_free(&fresh);
}

TEST(AgXccHeader, CopySharesCurvesAndDropsEps) {
    Header x;
    auto* copy = static_cast<AG_XCC_HEADER*>(ag_copy(x.h));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->eps, -1.0);
    EXPECT_EQ(copy->crvA, x.a);
    EXPECT_EQ(copy->crvB, x.b);
    EXPECT_NE(copy->ccxd0, x.h->ccxd0);
    EXPECT_EQ(copy->ccxd0->next->next, copy->ccxd0);
    // Equal although eps is 0.5 in one and -1 in the other, so eps takes no part in the
    // comparison.
    EXPECT_EQ(ag_compare(x.h, copy), 0);
    ag_free(&copy);
    // The curves belong to their owner, not to the freed copy.
    EXPECT_EQ(ag_check(x.a), 0);
}

TEST(AgXccHeader, CompareNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_XCC_HEADER*)> change;
        int expected;
    };
    const Case cases[] = {
        {"curve A", [](AG_XCC_HEADER* h) { h->crvA = h->crvB; }, 501},
        {"equal", [](AG_XCC_HEADER*) {}, 0},
        {"s", [](AG_XCC_HEADER* h) { h->ccxd0->s = 9; }, 505},
        {"t", [](AG_XCC_HEADER* h) { h->ccxd0->next->t = 9; }, 506},
        {"A", [](AG_XCC_HEADER* h) { h->ccxd0->A[2] = 1; }, 507},
        {"B", [](AG_XCC_HEADER* h) { h->ccxd0->B[2] = 1; }, 508},
        {"dist", [](AG_XCC_HEADER* h) { h->ccxd0->dist = 1; }, 509},
        {"at_s_knot", [](AG_XCC_HEADER* h) { h->ccxd0->at_s_knot = 1; }, 510},
        {"parallel", [](AG_XCC_HEADER* h) { h->ccxd0->parallel = 1; }, 514},
        {"to", [](AG_XCC_HEADER* h) { h->ccxd0->next->to = -2; }, 516},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Header x, y;
        // Sharing x's curves leaves the changed field as the only difference between the two
        // records.
        y.h->crvA = x.a;
        y.h->crvB = x.b;
        c.change(y.h);
        EXPECT_EQ(ag_compare(x.h, y.h), c.expected);
        y.h->crvA = y.a;
        y.h->crvB = y.b;
    }
    Header x, y;
    y.add(3.0, 3.0, 0.0);
    // The code depends on which side has the extra point: 504 when it is the second argument, 503
    // when it is the first.
    EXPECT_EQ(ag_compare(x.h, y.h), 504);
    EXPECT_EQ(ag_compare(y.h, x.h), 503);
}

TEST(AgXccHeader, PrintNeedsBothCurves) {
    Header x;
    agobjtest::PrintCapture capture;
    EXPECT_EQ(ag_print(x.h, 2), 0);
    const std::string text = capture.text();
    EXPECT_NE(text.find("eps = 0.5  crvA = "), std::string::npos) << text;
    EXPECT_NE(text.find("  2 points.\ncrvA(         1) =            1    crvB(         1) = "
                        "           1    |A-B| =          0\n"
                        "                              1                                  1\n"),
              std::string::npos)
        << text;
}

} // namespace
