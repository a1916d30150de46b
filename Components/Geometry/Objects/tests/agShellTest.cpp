/*
 * Checks shells, parts and assemblies: how faces share edges through twins, how children hang in
 * rings with owner links, and how all of it survives copying and the byte stream. Most tests start
 * from two unit squares joined along one edge, so exactly one pair of twins crosses between the
 * faces. Each owner link must name the object that holds the child, and freeing the topmost object
 * is enough to release what lies below. The last test feeds damaged streams to the readers and
 * looks for leaks.
 */
#include "Components/Geometry/Objects/agAssembly.h"
#include "Components/Geometry/Objects/agPart.h"
#include "Components/Geometry/Objects/agShell.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"
#include "Components/Geometry/Objects/tests/agTopologyFixtures.h"

#include <gtest/gtest.h>

namespace {

using agobjtest::squareFace;

// Two squares side by side sharing their common edge.
AG_SHELL* twoFaceShell() {
    // The squares cover x from 0 to 1 and from 1 to 2, so the right edge of a meets the left edge
    // of b.
    agobjtest::SquareFace a = squareFace(0.0), b = squareFace(1.0);
    agobjtest::shareEdge(a, b);
    return agobjtest::shellOf({a.face, b.face});
}

AG_TEDGE* sharedRight(AG_SHELL* s) {
    // The second edge of the first face's outer boundary, which is the one with a twin. The same
    // path works on a copied or reread shell.
    return s->face0->ob->te0->next;
}

// Of the shell's 8 edges only the 2 on the shared side are paired. An outer flag of 0 accepts
// that, 1 and -1 fail with 10 and 11, and any value like 2 is out of range and gives 9.
TEST(AgShell, OuterFlagAgainstUnpairedEdges) {
    AG_SHELL* s = twoFaceShell();
    EXPECT_EQ(s->outer, 0);
    EXPECT_EQ(ag_check(s), 0);
    s->outer = 1;
    EXPECT_EQ(ag_check(s), 10);
    s->outer = -1;
    EXPECT_EQ(ag_check(s), 11);
    s->outer = 2;
    EXPECT_EQ(ag_check(s), 9);
    s->outer = 0;
    // A box that was reset is not a box the check can trust.
    ASSERT_NE(ag_box_of(s), nullptr);
    EXPECT_EQ(ag_check(s), 0);
    ag_box_reset(s);
    EXPECT_EQ(ag_check(s), 13);
    // Asking for the box again computes it anew after the reset; its upper x is 2, the far side of
    // the second square.
    ag_box_of(s);
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(s, lo, hi), 0);
    EXPECT_EQ(hi[0], 2.0);
    ag_free(&s);
}

TEST(AgShell, BadFacesAreTracedToTheirEdges) {
    AG_SHELL* s = twoFaceShell();
    // This is the twin that carries revedge 1; its partner has 0. Clearing it makes both sides
    // claim the same direction, and the check reports 14.
    AG_TEDGE* left = sharedRight(s)->twin;
    left->revedge = 0;
    EXPECT_EQ(ag_check(s), 14);
    // Each fault is undone before the next is set, so every number comes from one fault alone.
    left->revedge = 1;
    left->mono = 0;
    EXPECT_EQ(ag_check(s), 16);
    left->mono = 1;
    s->face0->ftype = -1;
    EXPECT_EQ(ag_check(s), 2);
    s->face0->ftype = 0;
    s->face0->owner = nullptr;
    EXPECT_EQ(ag_check(s), 7);
    // Restored so that the shell is whole again when it is freed.
    s->face0->owner = s;
    ag_free(&s);
}

TEST(AgShell, StreamKeepsTheTwinsBetweenFaces) {
    AG_SHELL* s = twoFaceShell();
    const agobjtest::Bytes bytes = agobjtest::bytesOf(s);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(sharedRight(s)->revedge, 0);
    EXPECT_EQ(sharedRight(s)->twin->revedge, 1);
    auto* back = static_cast<AG_SHELL*>(agobjtest::readBytes(bytes));
    ASSERT_NE(back, nullptr);
    AG_TEDGE* right = sharedRight(back);
    ASSERT_NE(right->twin, nullptr);
    // The links must be mutual after reading, and the twin must lie in the second face of the new
    // shell.
    EXPECT_EQ(right->twin->twin, right);
    EXPECT_EQ(ag_tedge_face(right->twin), back->face0->next);
    EXPECT_EQ(ag_compare(s, back), 0);
    EXPECT_EQ(ag_check(back), 0);
    ag_free(&back);
    // Twin indexes that name a one-sided pair are refused.
    agobjtest::Bytes bad = bytes;
    // The shell's edge count of 8 and its indexes end the record before
    // the outer flag and the box: the index of the first edge is found 8
    // ints before the end of the indexes.
    const size_t tail = 4 /*outer*/ + 4 /*box*/;
    // The tail is 8 bytes and the 8 indexes take 32, so the first index starts 40 bytes before the
    // end. Ints are stored with the high byte first, which puts the low byte at offset 3.
    const size_t first = bad.size() - tail - 8 * 4;
    bad[first + 3] = 2; // edge 1 claims edge 2, which does not claim it
    agobjtest::CountingAlloc alloc;
    EXPECT_EQ(agobjtest::readBytes(bad), nullptr);
    // Both faces have been read by the time the indexes are refused, so they too must be released.
    EXPECT_EQ(alloc.live(), 0);
    ag_free(&s);
}

TEST(AgShell, CopyLeavesTheSourceLinksAlone) {
    AG_SHELL* s = twoFaceShell();
    AG_TEDGE* right = sharedRight(s);
    AG_TEDGE* left = right->twin;
    auto* c = static_cast<AG_SHELL*>(ag_copy(s));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(right->twin, left);
    EXPECT_EQ(left->twin, right);
    EXPECT_EQ(s->face0->owner, s);
    AG_TEDGE* cr = sharedRight(c);
    ASSERT_NE(cr->twin, nullptr);
    // The copy needs twins among its own edges; a link into the source would dangle once the
    // source is freed.
    EXPECT_NE(cr->twin, left);
    EXPECT_EQ(ag_compare(s, c), 0);
    ag_free(&c);
    // Freeing the copy must not unhook the edges of the source.
    EXPECT_EQ(right->twin, left);
    ag_free(&s);
}

TEST(AgPartAndAssembly, RingsChecksAndStreams) {
    auto* part = static_cast<AG_PART*>(ag_create(AG_PART_ID));
    // A part on its own is a ring of one.
    part->next = part->prev = part;
    double lo[3] = {7, 7, 7}, hi[3] = {7, 7, 7};
    // An empty part succeeds without writing the corners, so the 7 put there beforehand stays.
    EXPECT_EQ(ag_box_get(part, lo, hi), 0);
    EXPECT_EQ(lo[0], 7.0);
    for (double x : {0.0, 3.0}) {
        agobjtest::SquareFace f = squareFace(x);
        AG_SHELL* s = agobjtest::shellOf({f.face});
        s->owner = part;
        if (part->oshell == nullptr) {
            part->oshell = s;
        } else {
            // Closes a ring of two: each shell is both the next and the previous of the other.
            // This linking holds for two shells only.
            s->prev = part->oshell;
            s->next = part->oshell;
            part->oshell->next = part->oshell->prev = s;
        }
    }
    EXPECT_EQ(ag_num_children(part), 2);
    // Child -1 is the last one, found as the previous of the first.
    EXPECT_EQ(ag_child(part, -1), part->oshell->prev);
    EXPECT_EQ(ag_check(part), 0);
    ASSERT_EQ(ag_box_get(part, lo, hi), 0);
    // The second square starts at x = 3 and is 1 wide.
    EXPECT_EQ(hi[0], 4.0);
    auto* assembly = static_cast<AG_ASSEMBLY*>(ag_create(AG_ASSEMBLY_ID));
    assembly->part0 = part;
    part->owner = assembly;
    EXPECT_EQ(ag_check(assembly), 0);
    ASSERT_EQ(ag_box_get(assembly, lo, hi), 0);
    EXPECT_EQ(lo[0], 0.0);
    const agobjtest::Bytes bytes = agobjtest::bytesOf(assembly);
    ASSERT_FALSE(bytes.empty());
    auto* back = static_cast<AG_ASSEMBLY*>(agobjtest::readBytes(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(assembly, back), 0);
    EXPECT_EQ(back->part0->owner, back);
    EXPECT_EQ(back->part0->oshell->owner, back->part0);
    // A record altered after registration.
    AG_CLASS_RECORD* r = ag_class_record_of(AG_ASSEMBLY_ID);
    const int size = r->size;
    r->size = 4;
    EXPECT_EQ(ag_check(assembly), 1);
    r->size = size;
    auto* copy = static_cast<AG_ASSEMBLY*>(ag_copy(assembly));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_compare(assembly, copy), 0);
    EXPECT_EQ(part->owner, assembly);
    ag_free(&copy);
    ag_free(&back);
    // The part is not freed separately; it goes with the assembly that holds it.
    ag_free(&assembly);
}

} // namespace

namespace {

// Every reader of the boundary representation, nested from the assembly
// down to the trimming edges' curves, meets every truncation and counts
// beyond the stream.
TEST(AgPartAndAssembly, BadStreamsLeakNothing) {
    auto* assembly = static_cast<AG_ASSEMBLY*>(ag_create(AG_ASSEMBLY_ID));
    auto* part = static_cast<AG_PART*>(ag_create(AG_PART_ID));
    part->next = part->prev = part;
    part->owner = assembly;
    assembly->part0 = part;
    AG_SHELL* s = twoFaceShell();
    s->owner = part;
    part->oshell = s;
    const agobjtest::Bytes bytes = agobjtest::bytesOf(assembly);
    ASSERT_FALSE(bytes.empty());
    // Freed before the counting starts, so that the live count covers only what the readers
    // allocate.
    ag_free(&assembly);
    agobjtest::CountingAlloc alloc;
    // Each proper prefix, from 1 byte to one short of the whole, must be refused.
    for (size_t n = 1; n < bytes.size(); ++n)
        EXPECT_EQ(agobjtest::readBytes(bytes, static_cast<long>(n)), nullptr) << n;
    const int huge = 0x7fffffff;
    using agobjtest::ByteWriter;
    const agobjtest::Bytes cases[] = {
        ByteWriter().name("AG_ASSEMBLY").i32(huge).bytes,
        ByteWriter().name("AG_PART").i32(huge).bytes,
        ByteWriter().name("AG_BOUNDARY").i32(huge).bytes,
        ByteWriter().name("AG_SHELL").i32(1).name("AG_FACE").i32(0).i32(0).bytes,
        ByteWriter().name("AG_FACE").i32(0).i32(1).name("AG_BOUNDARY").i32(1).bytes,
        ByteWriter().name("AG_TEDGE").i32(2).bytes,
        ByteWriter().name("AG_TEDGE").i32(0).i32(0).i32(0).i32(7).i32(1).f64(0).f64(0).bytes,
        ByteWriter().name("AG_TEDGE").i32(0).i32(0).i32(0).i32(0).i32(1).f64(-1).f64(0).bytes,
    };
    for (const agobjtest::Bytes& b : cases)
        EXPECT_EQ(agobjtest::readBytes(b), nullptr);
    // Asked once after all the reads, so a single leaking prefix or case is enough to fail it.
    EXPECT_EQ(alloc.live(), 0);
    EXPECT_EQ(alloc.sizeMismatches(), 0);
}

} // namespace
