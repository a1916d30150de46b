/*
 * Tests the class registry and the generic calls that work through it: compare, check, message,
 * print, free and entry replacement. An object starts with an integer identifier, which leads to a
 * class record whose function pointers do the work for that class. Most tests use the segment
 * class from the test support; others put a temporary record in place with ClassOverride, which
 * lasts as long as the guard. Records and check hooks are global, so whatever a test changes in
 * them it has to put back.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using agtest::Segment;

namespace {

const double kP0[3] = {0, 0, 0};
const double kP1[3] = {1, 2, 3};

struct SegmentFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Reads the whole stream from its start. The rewind is also what allows reading after writing on
// the same stream, and c is an int so that EOF differs from byte 255.
std::string readAll(FILE* f) {
    std::string s;
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF)
        s += static_cast<char>(c);
    return s;
}

} // namespace

TEST(AgClassRegistry, IsAWalksTheParentChain) {
    agtest::init();
    struct Case {
        int id, ancestor, expected;
    };
    // A class counts as its own ancestor. Ancestor 0 matches nothing, and identifiers outside the
    // table, such as -1 and 64, give 0 instead of an error.
    const Case cases[] = {
        {agtest::kSegmentId, AG_GOB_ID, 1},
        {agtest::kSegmentId, AG_POB1_ID, 1},
        {agtest::kSegmentId, agtest::kSegmentId, 1},
        {agtest::kSegmentId, AG_POB2_ID, 0},
        {agtest::kSegmentId, 0, 0},
        {AG_POB2_ID, AG_OB_ID, 1},
        {64, AG_OB_ID, 0},
        {-1, AG_OB_ID, 0},
        {39, AG_OB_ID, 0}, // no record on the chain
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " under " << c.ancestor);
        EXPECT_EQ(ag_class_is_a(c.id, c.ancestor), c.expected);
    }
}

TEST(AgClassRegistry, NamesAndRecords) {
    agtest::init();
    EXPECT_STREQ(ag_class_name(AG_POB1_ID), "AG_POB1");
    EXPECT_EQ(ag_class_name(0), nullptr);
    EXPECT_EQ(ag_class_name(64), nullptr);
    EXPECT_EQ(ag_class_name(50), nullptr);
    EXPECT_EQ(ag_class_by_name("TEST_SEGMENT"), agtest::kSegmentId);
    // 0 means not found, so it cannot serve as a class identifier.
    EXPECT_EQ(ag_class_by_name("NO_SUCH_CLASS"), 0);
    EXPECT_EQ(ag_class_by_name(nullptr), 0);
    EXPECT_EQ(ag_class_record_of(-5), nullptr);
    EXPECT_EQ(ag_class_id(nullptr), 0);
    int size = static_cast<int>(sizeof(Segment));
    // Each call below spoils one argument: 1 is a wrong parent, 2 a wrong or null name, 3 a wrong
    // size, and 4 an identifier without a record.
    EXPECT_EQ(ag_class_verify(agtest::kSegmentId, AG_POB1_ID, "TEST_SEGMENT", size), 0);
    EXPECT_EQ(ag_class_verify(agtest::kSegmentId, AG_POB2_ID, "TEST_SEGMENT", size), 1);
    EXPECT_EQ(ag_class_verify(agtest::kSegmentId, AG_POB1_ID, "OTHER", size), 2);
    EXPECT_EQ(ag_class_verify(agtest::kSegmentId, AG_POB1_ID, nullptr, size), 2);
    EXPECT_EQ(ag_class_verify(agtest::kSegmentId, AG_POB1_ID, "TEST_SEGMENT", size + 1), 3);
    EXPECT_EQ(ag_class_verify(51, 0, "X", 4), 4);
}

// Negative codes come from the generic call itself: null first or second argument, unregistered
// class, different classes. A difference found by the class's own compare entry is raised by 500
// to keep it apart from check codes.
TEST_F(SegmentFixture, CompareCodesAreRaisedBy500) {
    Segment* a = agtest::makeSegment(3, 0, 1, kP0, kP1);
    Segment* b = agtest::makeSegment(3, 0, 1, kP0, kP1);
    Segment* c = agtest::makeSegment(3, 0, 1, kP0, kP0);
    void* base = ag_create(AG_POB_ID);
    EXPECT_EQ(ag_compare(nullptr, nullptr), 0);
    EXPECT_EQ(ag_compare(nullptr, a), -1);
    EXPECT_EQ(ag_compare(a, nullptr), -2);
    // A single int is enough to stand for an object here, because the call stops once the
    // identifier has no record.
    int unregistered[1] = {52};
    EXPECT_EQ(ag_compare(unregistered, a), -3);
    EXPECT_EQ(ag_compare(a, base), -4);
    EXPECT_EQ(ag_compare(a, b), 0);
    EXPECT_EQ(ag_compare(a, c), 503);
    // 503 selects row 3 of the compare messages; the printed number is the one without the 500.
    EXPECT_STREQ(ag_message(a, 503), "3: Different points");
    ag_free(&a);
    ag_free(&b);
    ag_free(&c);
    ag_free(&base);
}

namespace {
// The hooks are plain functions without a user argument, so they report through globals. 99 is not
// a result expected here, which makes a missed call visible.
void* gPreSeen = nullptr;
int gPostResult = 99;
void preHook(void* ob) {
    gPreSeen = ob;
}
void postHook(void*, int r) {
    gPostResult = r;
}
} // namespace

TEST_F(SegmentFixture, CheckCodesAndHooks) {
    Segment* s = agtest::makeSegment(3, 0, 1, kP0, kP1);
    EXPECT_EQ(ag_check(s), 0);
    // The end parameter now equals the start, an empty range, and the object stays this way for
    // the hook checks below.
    s->t1 = 0;
    EXPECT_EQ(ag_check(s), 3);
    int zero[1] = {0};
    EXPECT_EQ(ag_check(nullptr), -1);
    EXPECT_EQ(ag_check(zero), -2);
    int unregistered[1] = {53};
    EXPECT_EQ(ag_check(unregistered), -3);
    {
        // A record without a check entry.
        AG_CLASS_RECORD bare{};
        // Value initialisation left the other entries null, so the class is registered but has
        // nothing to check with.
        bare.name = "TEST_BARE";
        agtest::ClassOverride guard(54, AG_OB_ID, &bare);
        int ob[1] = {54};
        EXPECT_EQ(ag_check(ob), -4);
    }
    {
        // A name registered under a lower identifier as well.
        AG_CLASS_RECORD dup{};
        dup.name = "TEST_SEGMENT";
        // A valid class fails with -3 once its name also appears under 38, so names must be unique
        // in the registry.
        agtest::ClassOverride guard(38, AG_OB_ID, &dup);
        EXPECT_EQ(ag_check(s), -3);
    }
    ag_set_check_hooks(preHook, postHook);
    EXPECT_EQ(ag_check(s), 3);
    EXPECT_EQ(gPreSeen, s);
    EXPECT_EQ(gPostResult, 3);
    // Hooks outlive the test unless removed. gPreSeen is cleared next, since the old pointer would
    // otherwise look like another call.
    ag_set_check_hooks(nullptr, nullptr);
    gPreSeen = nullptr;
    ag_check(s);
    EXPECT_EQ(gPreSeen, nullptr);
    ag_free(&s);
}

// Numbers from 500 up are reduced before the lookup, so 504 is reported as number 4. Unknown
// numbers and unknown objects give a text too, not null, so the result can be printed without a
// test.
TEST_F(SegmentFixture, MessagesInAndOutOfTable) {
    Segment* s = agtest::makeSegment(2, 0, 1, kP0, kP1);
    EXPECT_STREQ(ag_message(s, 0), "No errors or differences detected in TEST_SEGMENT object.\n");
    EXPECT_STREQ(ag_message(s, 2), "2: dimension < 1");
    EXPECT_STREQ(ag_message(s, 99), "No TEST_SEGMENT message for number 99.\n");
    EXPECT_STREQ(ag_message(s, -1), "No TEST_SEGMENT message for number -1.\n");
    EXPECT_STREQ(ag_message(s, 500), "No errors or differences detected in TEST_SEGMENT object.\n");
    EXPECT_STREQ(ag_message(s, 504), "No TEST_SEGMENT message for number 4.\n");
    EXPECT_STREQ(ag_message(nullptr, 1), "Unknown object ID.\n");
    int unregistered[1] = {55};
    EXPECT_STREQ(ag_message(unregistered, 1), "Unknown object ID.\n");
    void* ob = ag_create(AG_OB_ID);
    EXPECT_STREQ(ag_message(ob, 1), "1: The AG_OB object class record is corrupt.");
    ag_free(&ob);
    void* p1 = ag_create(AG_POB1_ID);
    EXPECT_STREQ(ag_message(p1, 1), "1: The AG_POB1 class record has been corrupted.");
    ag_free(&p1);
    ag_free(&s);

    testing::internal::CaptureStdout();
    Segment* t = agtest::makeSegment(2, 0, 1, kP0, kP1);
    ag_print_message(t, 2, 2);
    ag_free(&t);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    \t2: dimension < 1\n");
}

namespace {

// A stand-in curve class whose check always fails with message 8 and whose
// children are two segments, to follow ag_check_print's descent.
Segment* gKids[2];
// Row 0 states how many messages follow, 8 here and 0 in the compare table, so it has to change
// along with the rows.
const char* const kFakeCurveCheck[] = {"0: 8 (number of valid AG_CURVE ag_check() messages)",
                                       "1: x",
                                       "2: x",
                                       "3: x",
                                       "4: x",
                                       "5: x",
                                       "6: x",
                                       "7: x",
                                       "8: bad B-spline"};
const char* const kFakeCurveCompare[] = {"0: 0 (number of valid AG_CURVE ag_compare() messages)"};
// The check table comes first and the compare table second, the one that codes from 500 up refer
// to.
const char* const* const kFakeCurveMessages[] = {kFakeCurveCheck, kFakeCurveCompare};

AG_CLASS_RECORD fakeCurveRecord() {
    AG_CLASS_RECORD r{};
    r.name = "AG_CURVE";
    r.messages = kFakeCurveMessages;
    r.check = [](void*) { return 8; };
    // Only the first child is handed out, although the count is 2; the second is reached through
    // the next entry of the child's class.
    r.child = [](void*, int i) -> void* { return i == 0 ? gKids[0] : nullptr; };
    r.num_children = [](void*) { return 2; };
    return r;
}

} // namespace

TEST_F(SegmentFixture, CheckPrintDescendsAndCapsIndent) {
    AG_CLASS_RECORD curve = fakeCurveRecord();
    // The guard is given the record's address. Since curve is declared first it is destroyed last
    // and still exists when the guard ends.
    agtest::ClassOverride guard(AG_CURVE_ID, AG_POB1_ID, &curve);
    gKids[0] = agtest::makeSegment(2, 0, 1, kP0, kP1);
    gKids[1] = agtest::makeSegment(2, 0, 1, kP0, kP1);
    // Only the second child is broken, so the output must skip the first one and number this one
    // 1, counting from zero.
    gKids[1]->dim = 0;
    // The segment class has no next entry of its own, so chain them here.
    AG_CLASS_RECORD* seg = ag_class_record_of(agtest::kSegmentId);
    auto oldNext = seg->next;
    // An entry is a plain function pointer, so the lambda cannot capture and finds the children
    // through the global gKids. The old entry is put back at the end because other tests share
    // this record.
    seg->next = [](void* ob) -> void* { return ob == gKids[0] ? gKids[1] : nullptr; };
    int curveOb[1] = {AG_CURVE_ID};

    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ag_check_print(curveOb, 0, nullptr, -1, f), 1);
    EXPECT_EQ(readAll(f), "\nERROR IN AG_CURVE DATA: 8: bad B-spline\n"
                          "  Bspline 1: 2: dimension < 1\n");
    std::fclose(f);

    f = std::tmpfile();
    // An indent of 100 is cut to 40 spaces.
    EXPECT_EQ(ag_check_print(gKids[1], 100, "Label", -1, f), 1);
    EXPECT_EQ(readAll(f), std::string(40, ' ') + "Label: 2: dimension < 1\n");
    std::fclose(f);
    // The object is valid, so nothing has to be written and the null stream does no harm.
    EXPECT_EQ(ag_check_print(gKids[0], 0, nullptr, -1, nullptr), 0);

    seg->next = oldNext;
    ag_free(&gKids[0]);
    ag_free(&gKids[1]);
}

TEST_F(SegmentFixture, FreeClearsThePointerAndIgnoresTheUnknown) {
    Segment* s = agtest::makeSegment(2, 0, 1, kP0, kP1);
    EXPECT_EQ(ag_free(&s), nullptr);
    EXPECT_EQ(s, nullptr);
    // The first call set s to null, which turns the second into a no-op.
    EXPECT_EQ(ag_free(&s), nullptr);
    void** none = nullptr;
    EXPECT_EQ(ag_free(none), nullptr);
    int unregistered[1] = {56};
    int* p = unregistered;
    // p points at a local array, not at kernel memory. With no class record there is no way to
    // free it, so the pointer is left unchanged.
    ag_free(&p);
    EXPECT_EQ(p, unregistered);
}

TEST_F(SegmentFixture, EntryReplacementKeepsEntryOnNull) {
    AG_PRINT_OP current = ag_class_record_of(agtest::kSegmentId)->print;
    // Passing null only asks for the current entry; a real replacement returns the previous one,
    // which is how the test restores it below.
    EXPECT_EQ(ag_set_print_op(agtest::kSegmentId, nullptr), current);
    EXPECT_EQ(ag_class_record_of(agtest::kSegmentId)->print, current);
    AG_PRINT_OP other = [](void*, int) { return 7; };
    EXPECT_EQ(ag_set_print_op(agtest::kSegmentId, other), current);
    EXPECT_EQ(ag_set_print_op(agtest::kSegmentId, current), other);
    EXPECT_EQ(ag_set_print_op(57, other), nullptr);
    EXPECT_EQ(ag_set_read_op(57, nullptr), nullptr);
    EXPECT_EQ(ag_set_write_op(57, nullptr), nullptr);
    EXPECT_EQ(ag_set_draw_op(57, nullptr), nullptr);
}

namespace {
// A ring object of a test class, to exercise the chain helpers.
struct RingOb {
    int id;
    RingOb* next;
    RingOb* prev;
};
int gRingFreed = 0;
AG_CLASS_RECORD ringRecord() {
    AG_CLASS_RECORD r{};
    r.name = "TEST_RING";
    r.free = [](void** obp) {
        ++gRingFreed;
        // The size has to match the one given to ag_alloc in makeRing.
        ag_dealloc(obp, sizeof(RingOb));
        return 0;
    };
    return r;
}
// Builds a closed ring of n objects and returns the first, or null for n = 0. Each new object goes
// in just before the head, that is, at the end.
RingOb* makeRing(int n) {
    RingOb* head = nullptr;
    for (int i = 0; i < n; ++i) {
        auto* r = static_cast<RingOb*>(ag_alloc(sizeof(RingOb)));
        r->id = 58;
        if (head == nullptr) {
            head = r;
            r->next = r->prev = r;
        } else {
            r->prev = head->prev;
            r->next = head;
            // The old last object must be linked while head->prev still points to it; swapping
            // this line with the next would link r to itself and drop r from the forward chain.
            head->prev->next = r;
            head->prev = r;
        }
    }
    return head;
}
} // namespace

TEST_F(SegmentFixture, ChainsAndRingsAreFreed) {
    AG_CLASS_RECORD rec = ringRecord();
    agtest::ClassOverride guard(58, AG_OB_ID, &rec);
    // Installed before the ring is built, so that its allocations are counted and a live count of
    // 0 at the end means every one was released.
    agtest::CountingAlloc alloc;
    gRingFreed = 0;
    RingOb* ring = makeRing(4);
    EXPECT_EQ(ag_free_chain(&ring), 0);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(gRingFreed, 4);
    gRingFreed = 0;
    ring = makeRing(3);
    // The limit 10 is larger than the ring; without the stop the walk would come round to objects
    // already freed.
    ag_free_ring_n(ring, 10); // stops at the head's own link
    EXPECT_EQ(gRingFreed, 3);
    EXPECT_EQ(alloc.live(), 0);
}
