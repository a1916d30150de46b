/*
 * Checks the object stream reader and writer against bytes put together by hand, then against
 * their own output. segmentBytes builds the expected layout of a two-dimensional segment, which
 * later tests read whole, cut short or alter. Tests that work on a ByteStream hold a StreamHooks
 * object while they run, and several count live allocations to show that a failed read leaves
 * nothing behind. The rest cover memory images, printing and the number writers, whose write hook
 * is replaced for one test and then put back.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using agtest::ByteStream;
using agtest::Segment;

namespace {

// Shifts by 24, 16, 8 and 0 bits put the high byte first whatever the host's byte order, so 2
// becomes 0, 0, 0, 2.
void putInt(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The bits are copied into an integer because shifts need one; the high byte then goes first, as
// in putInt.
void putDouble(std::vector<unsigned char>& b, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 7; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The name with its zero takes 13 bytes, the dimension 4 and the six doubles 48, so the box count
// starts at offset 65. The whole is 101 bytes with a box (65 + 4 + 32) and 69 without.
std::vector<unsigned char> segmentBytes(bool withBox) {
    std::vector<unsigned char> b;
    for (const char* p = "TEST_SEGMENT"; *p; ++p)
        b.push_back(static_cast<unsigned char>(*p));
    b.push_back(0);
    putInt(b, 2);
    putDouble(b, 0.5);
    putDouble(b, 2.0);
    putDouble(b, 1.0);
    putDouble(b, -1.0);
    putDouble(b, 3.0);
    putDouble(b, 4.0);
    if (withBox) {
        // The box count repeats the dimension; the low corner follows, then the high one.
        putInt(b, 2);
        putDouble(b, 1.0);
        putDouble(b, -1.0);
        putDouble(b, 3.0);
        putDouble(b, 4.0);
    } else {
        putInt(b, 0);
    }
    return b;
}

struct StreamFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

} // namespace

TEST_F(StreamFixture, HandWrittenBigEndianBytesReadBack) {
    agtest::StreamHooks hooks;
    ByteStream s;
    s.bytes = segmentBytes(true);
    auto* seg = static_cast<Segment*>(ag_read(&s));
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->id, agtest::kSegmentId);
    EXPECT_EQ(seg->dim, 2);
    EXPECT_EQ(seg->t0, 0.5);
    EXPECT_EQ(seg->t1, 2.0);
    EXPECT_EQ(seg->P0[1], -1.0);
    EXPECT_EQ(seg->P1[1], 4.0);
    ASSERT_NE(seg->box, nullptr);
    EXPECT_EQ(seg->box->max[1], 4.0);
    // The reader must stop exactly at the end of the object, with no byte left over.
    EXPECT_EQ(s.pos, s.bytes.size());

    // Writing gives the same bytes back.
    ByteStream out;
    EXPECT_EQ(ag_write(seg, &out), 0);
    EXPECT_EQ(out.bytes, s.bytes);
    ag_free(&seg);
}

TEST_F(StreamFixture, EveryTruncationReadsAsNullWithoutLeaks) {
    agtest::StreamHooks hooks;
    const std::vector<unsigned char> full = segmentBytes(true);
    agtest::CountingAlloc alloc;
    // The cuts run from 0 to 100 bytes, so each field is broken at every byte, and the last cut
    // lacks a single byte.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        ByteStream s;
        s.bytes.assign(full.begin(), full.begin() + static_cast<long>(cut));
        EXPECT_EQ(ag_read(&s), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
    // The uncut bytes do read, which shows that the nulls above come from the cuts.
    ByteStream s;
    s.bytes = full;
    void* ob = ag_read(&s);
    EXPECT_NE(ob, nullptr);
    ag_free(&ob);
    EXPECT_EQ(alloc.live(), 0);
}

TEST_F(StreamFixture, BadCountsAndNamesFailTheRead) {
    agtest::StreamHooks hooks;
    agtest::CountingAlloc alloc;
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<unsigned char> b = segmentBytes(true);
        // The box's dimension (after name, dim, 6 doubles) set to 3.
        size_t at = 13 + 4 + 6 * 8;
        // Byte 68 is the low byte of the big-endian count, so the box claims 3 dimensions while
        // the segment keeps 2.
        b[at + 3] = 3;
        cases.push_back({"box dimension differs", b});
    }
    {
        std::vector<unsigned char> b = segmentBytes(false);
        // Keeps just the name and its zero; the new dimension then promises far more doubles than
        // the two that follow.
        b.resize(13);
        putInt(b, 0x7fffffff);
        putDouble(b, 0);
        putDouble(b, 1);
        cases.push_back({"huge dimension, short stream", b});
    }
    cases.push_back({"unknown name", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 0}});
    cases.push_back({"no zero byte", std::vector<unsigned char>(200, 'A')});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream s;
        s.bytes = c.bytes;
        EXPECT_EQ(ag_read(&s), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
    EXPECT_EQ(ag_read(nullptr), nullptr);
}

TEST_F(StreamFixture, NamesOf98And99Characters) {
    agtest::StreamHooks hooks;
    std::string name98(98, 'N');
    std::string name99(99, 'N');
    AG_CLASS_RECORD rec = *ag_class_record_of(agtest::kSegmentId);
    rec.name = name98.c_str();
    // The override is given the address of rec, and the test relies on later changes to rec.name
    // taking effect without registering again. So rec has to outlive guard.
    agtest::ClassOverride guard(41, AG_POB1_ID, &rec);
    const double p[2] = {0, 0};
    Segment* s = agtest::makeSegment(2, 0, 1, p, p);
    s->id = 41;
    ByteStream out;
    EXPECT_EQ(ag_write(s, &out), 0);
    EXPECT_EQ(out.bytes[98], 0);
    rec.name = name99.c_str();
    ByteStream out2;
    EXPECT_EQ(ag_write(s, &out2), -1);
    EXPECT_TRUE(out2.bytes.empty());
    // The short name must be back before reading, since the stream names its class by those 98
    // characters.
    rec.name = name98.c_str();
    ByteStream in;
    in.bytes = out.bytes;
    void* back = ag_read(&in);
    ASSERT_NE(back, nullptr);
    ag_free(&back);
    s->id = agtest::kSegmentId;
    ag_free(&s);
    EXPECT_EQ(ag_write(nullptr, &out), -1);
}

TEST_F(StreamFixture, MemoryImagesRoundUpAndReadBack) {
    agtest::CountingAlloc alloc;
    // Ninety dimensions make the image 1477 bytes long, past one block of 1024, so rounding up
    // gives 2048 while count keeps the exact size.
    std::vector<double> p0(90, 1.0), p1(90, 2.0);
    Segment* s = agtest::makeSegment(90, 0, 1, p0.data(), p1.data());
    AG_MEM_IMAGE* image = ag_write_to_memory(s);
    ASSERT_NE(image, nullptr);
    // name 13 + dim 4 + 2 doubles + 180 doubles + box count 4.
    EXPECT_EQ(image->count, 13u + 4 + 16 + 1440 + 4);
    EXPECT_EQ(ag_round_up_1024(image->count), 2048u);
    EXPECT_EQ(image->bytes[0], 'T');
    auto* back = static_cast<Segment*>(ag_read_from_memory(image));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(s, back), 0);
    ag_free(&back);
    ag_mem_image_free(&image);
    EXPECT_EQ(image, nullptr);
    ag_free(&s);
    EXPECT_EQ(alloc.live(), 0);
    EXPECT_EQ(ag_read_from_memory(nullptr), nullptr);
    AG_MEM_IMAGE empty{0, nullptr};
    EXPECT_EQ(ag_read_from_memory(&empty), nullptr);
    EXPECT_EQ(ag_round_up_1024(1024), 1024u);
    EXPECT_EQ(ag_round_up_1024(1), 1024u);
}

TEST_F(StreamFixture, PrintWritesTheClassLine) {
    agtest::PrintCapture capture;
    const double p[2] = {0, 0};
    Segment* s = agtest::makeSegment(2, 0, 1, p, p);
    EXPECT_EQ(ag_print(s, 0), 0);
    EXPECT_EQ(capture.text(), "CLASS: TEST_SEGMENT\n");
    EXPECT_EQ(ag_print(s, 1), 0);
    // The captured text builds up over both calls, so the first class line is expected again here.
    EXPECT_EQ(capture.text(),
              "CLASS: TEST_SEGMENT\nCLASS: TEST_SEGMENT\nsegment dim 2 on [0, 1]\n");
    ag_free(&s);
    int zero[1] = {0};
    EXPECT_EQ(ag_print(zero, 1), -1);
    // Sixteen hex digits and the closing zero fill the 17 characters; ABCDEF gets ten leading
    // zeros.
    char buf[17];
    EXPECT_STREQ(ag_pointer_text(reinterpret_cast<void*>(0xABCDEFULL), buf), "0000000000ABCDEF");
}

namespace {
int gWrites = 0;
// Accepts two calls and reports zero items written from the third on. The counter is shared, so it
// must be reset before each run.
size_t failThird(const void*, size_t, size_t count, void*) {
    return ++gWrites >= 3 ? 0 : count;
}
} // namespace

TEST_F(StreamFixture, NumberWritersStopAtTheFirstFailure) {
    AG_FWRITE_HOOK old = ag_set_fwrite_hook(failThird);
    gWrites = 0;
    const int v[5] = {1, 2, 3, 4, 5};
    int dummy = 0;
    // The result is the count of numbers written before the failure: 1 and 2 go out, 3 fails.
    EXPECT_EQ(ag_fwrite_ints(v, 5, &dummy), 2);
    gWrites = 0;
    const double d[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(ag_fwrite_doubles(d, 5, &dummy), 2);
    ag_set_fwrite_hook(old);
}
