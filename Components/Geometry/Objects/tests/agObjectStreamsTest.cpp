/*
 * Writes objects to byte streams and reads them back, and feeds the readers streams that are cut
 * short, carry absurd counts or hold numbers that are not finite. The objects come from the makers
 * in kStreamCases or from seed files in the corpus directory. A good stream must give an equal
 * object that writes the same bytes again; a bad one must give nullptr and leave no allocation
 * behind. The NaN test finds the places to spoil by swapping the global write hook while it writes
 * each seed.
 */
#include "Components/Geometry/Objects/agCplList.h"
#include "Components/Geometry/Objects/agList.h"
#include "Components/Geometry/Objects/agPlate.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using agobjtest::Bytes;

struct StreamCase {
    const char* name;
    // Returns a new object on each call, which the caller frees.
    std::function<void*()> make;
};

AG_PLATE* twoBoundaryPlate() {
    auto* p = static_cast<AG_PLATE*>(ag_create(AG_PLATE_ID));
    const double P10[3] = {1, 0, 0}, P01[3] = {0, 1, 0};
    ag_v_copy(P10, p->P10, 3);
    ag_v_copy(P01, p->P01, 3);
    p->thickness = 0.1;
    // The array comes from ag_alloc because it is given back along with the plate, through the
    // library's own hooks.
    p->boundary = static_cast<AG_PLATE_BOUNDARY**>(ag_alloc(2 * sizeof(AG_PLATE_BOUNDARY*)));
    const unsigned char outer[] = {1, 1, 1, 1};
    const double square[] = {0, 0, 4, 0, 4, 4, 0, 4};
    const unsigned char inner[] = {2, 2};
    // Type 2 segments take two points each where type 1 takes one: (1, 2) with (2, 2), then (3, 2)
    // with (2, 2). They describe a circle of radius 1 about (2, 2), inside the square.
    const double circle[] = {1, 2, 2, 2, 3, 2, 2, 2};
    p->boundary[0] = ag_plate_boundary_new(4, outer, square);
    p->boundary[1] = ag_plate_boundary_new(2, inner, circle);
    p->boundary_count = 2;
    return p;
}

const StreamCase kStreamCases[] = {
    {"point with box",
     [] {
         AG_POINT* p = agobjtest::point({1, -2, 3});
         // Asking for the box makes the object hold one, so that the stream carries the box as
         // well.
         ag_box_of(p);
         return static_cast<void*>(p);
     }},
    {"control-point list with box",
     [] {
         AG_CP_LIST* l = agobjtest::cpList(3, {{0, 0, 0}, {1, 2, 3}, {4, -5, 6}});
         ag_box_of(l);
         return static_cast<void*>(l);
     }},
    {"list of control-point lists",
     [] {
         auto* l = static_cast<AG_CPL_LIST*>(ag_create(AG_CPL_LIST_ID));
         ag_cpl_list_append(l, agobjtest::cpList(2, {{0, 1}, {2, 3}}));
         // The two lists differ in dimension, 2 and 3. Neither is freed on its own here: the outer
         // list takes them along, as the leak counts below require.
         ag_cpl_list_append(l, agobjtest::cpList(3, {{4, 5, 6}}));
         ag_box_of(l);
         return static_cast<void*>(l);
     }},
    {"surface-point array",
     [] {
         AG_SP_ARRAY* sp = agobjtest::spArray(3, 2, 3);
         ag_box_of(sp);
         return static_cast<void*>(sp);
     }},
    {"curve list",
     [] {
         AG_CRVS_LIST* l = ag_crvs_list_new(agobjtest::line({0, 0}, {1, 1}));
         ag_crvs_list_append(l, agobjtest::line({0, 0, 1}, {2, 2, 2}));
         return static_cast<void*>(l);
     }},
    {"list of mixed objects",
     [] {
         auto* l = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
         // The elements are of three classes, so the reader has to find out each one's class from
         // the stream.
         ag_list_add(l, agobjtest::point({1, 2}), 1);
         ag_list_add(l, agobjtest::line({0, 0, 0}, {1, 0, 0}), 1);
         ag_list_add(l, agobjtest::cpList(2, {{3, 3}}), 1);
         return static_cast<void*>(l);
     }},
    {"plate", [] { return static_cast<void*>(twoBoundaryPlate()); }},
};

TEST(ObjectStreams, EveryClassRoundTrips) {
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(c.name);
        void* ob = c.make();
        ASSERT_EQ(ag_check(ob), 0);
        const Bytes bytes = agobjtest::bytesOf(ob);
        ASSERT_FALSE(bytes.empty());
        void* back = agobjtest::readBytes(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ag_class_id(back), ag_class_id(ob));
        // Equal objects and equal bytes are separate demands: the bytes also catch a value that is
        // written but not compared.
        EXPECT_EQ(ag_compare(ob, back), 0);
        EXPECT_EQ(ag_check(back), 0);
        EXPECT_EQ(agobjtest::bytesOf(back), bytes);
        ag_free(&back);
        ag_free(&ob);
    }
}

TEST(ObjectStreams, EveryTruncationReadsAsNothingWithNothingLeaked) {
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(c.name);
        void* ob = c.make();
        const Bytes bytes = agobjtest::bytesOf(ob);
        // The object is gone before the counter is made, so that the counter sees the readers'
        // allocations alone.
        ag_free(&ob);
        agobjtest::CountingAlloc alloc;
        // Tries each proper beginning of the stream, from one byte up to all but the last.
        for (size_t n = 1; n < bytes.size(); ++n) {
            void* back = agobjtest::readBytes(bytes, static_cast<long>(n));
            EXPECT_EQ(back, nullptr) << "at " << n << " bytes";
            // Does nothing in the expected case, where back is null. If an object was read after
            // all, freeing it keeps the failure from showing up as a leak too.
            ag_free(&back);
        }
        EXPECT_EQ(alloc.live(), 0);
        EXPECT_EQ(alloc.sizeMismatches(), 0);
    }
}

TEST(ObjectStreams, CopiesAndFreesMatchTheirAllocations) {
    agobjtest::CountingAlloc alloc;
    for (const StreamCase& c : kStreamCases) {
        SCOPED_TRACE(c.name);
        void* ob = c.make();
        // Frees are done copy first, then the object read back, then the original. Storage shared
        // between them by mistake would be freed twice.
        void* copy = ag_copy(ob);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ag_compare(ob, copy), 0);
        void* back = agobjtest::readBytes(agobjtest::bytesOf(ob));
        ag_free(&copy);
        ag_free(&back);
        ag_free(&ob);
    }
    EXPECT_EQ(alloc.live(), 0);
    EXPECT_EQ(alloc.sizeMismatches(), 0);
}

TEST(ObjectStreams, HugeCountsReadAsNothing) {
    using agobjtest::ByteWriter;
    // The largest 32-bit signed integer. That many doubles would take about 16 GiB, and the
    // product of two such counts no longer fits in 32 bits.
    const int huge = 0x7fffffff;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"list length", ByteWriter().name("AG_LIST").i32(huge).bytes},
        {"negative list length", ByteWriter().name("AG_LIST").i32(-1).bytes},
        {"point dimension", ByteWriter().name("AG_POINT").i32(huge).f64(1).f64(2).bytes},
        {"control points", ByteWriter().name("AG_CP_LIST").i32(huge).i32(3).f64(1).bytes},
        {"control-point dimension", ByteWriter().name("AG_CP_LIST").i32(1).i32(huge).f64(1).bytes},
        {"box dimension of a control-point list",
         ByteWriter().name("AG_CP_LIST").i32(1).i32(1).f64(1).i32(huge).f64(0).bytes},
        {"array size", ByteWriter().name("AG_SP_ARRAY").i32(3).i32(huge).i32(huge).f64(1).bytes},
        {"array dimension",
         ByteWriter().name("AG_SP_ARRAY").i32(huge).i32(huge).i32(huge).f64(1).bytes},
        {"list marker", ByteWriter().name("AG_CRVS_LIST").i32(2).bytes},
        {"nested lists",
         [] {
             ByteWriter w;
             // Each list claims one element, which is the next list, and the innermost one is
             // missing. A reader that recursed without a limit would go 100000 levels deep and
             // could run out of stack.
             for (int i = 0; i < 100000; ++i)
                 w.name("AG_LIST").i32(1);
             return w.bytes;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agobjtest::CountingAlloc alloc;
        EXPECT_EQ(agobjtest::readBytes(c.bytes), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
}

// A surface-point grid of 2 x 2 nodes in the plane with no box, the
// coordinate at `at` replaced by `value`.
Bytes spArrayWith(int at, double value) {
    agobjtest::ByteWriter w;
    // Three header numbers of 2 are followed by 2 * 2 * 2 = 8 coordinates. Coordinate k is 0.5 * k
    // unless replaced, and the closing 0 says that there is no box.
    w.name("AG_SP_ARRAY").i32(2).i32(2).i32(2);
    for (int k = 0; k < 8; ++k)
        w.f64(k == at ? value : 0.5 * k);
    return w.i32(0).bytes;
}

// Coordinates that are not finite numbers could be neither measured nor
// compared once read; the grid reads as nothing, and the same grid with a
// finite value there reads and streams back equal.
TEST(ObjectStreams, SurfacePointArrayRefusesCoordinatesThatAreNotFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    // The bad values stand at the first, middle and last coordinates, so that a check looking at
    // only part of the grid would fail.
    const struct {
        const char* name;
        int at;
        double value;
        bool reads;
    } cases[] = {
        {"finite first coordinate", 0, -3.25, true},
        {"quiet NaN first", 0, std::numeric_limits<double>::quiet_NaN(), false},
        {"negative NaN in the middle", 3, -std::numeric_limits<double>::quiet_NaN(), false},
        {"infinity last", 7, inf, false},
        {"minus infinity", 4, -inf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        agobjtest::CountingAlloc alloc;
        void* ob = agobjtest::readBytes(spArrayWith(c.at, c.value));
        EXPECT_EQ(ob != nullptr, c.reads);
        if (ob != nullptr) {
            EXPECT_EQ(ag_check(ob), 0);
            void* back = agobjtest::readBytes(agobjtest::bytesOf(ob));
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(ag_compare(ob, back), 0);
            ag_free(&back);
            ag_free(&ob);
        }
        EXPECT_EQ(alloc.live(), 0);
    }
}

} // namespace

namespace {

agobjtest::Bytes fileBytes(const std::string& path) {
    agobjtest::Bytes out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, so that EOF stays distinct from the byte 255.
        int c;
        while ((c = std::fgetc(f)) != EOF)
            out.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    // A file that cannot be opened also gives an empty result, which the seed test turns into a
    // failure.
    return out;
}

// The harness's seeds are sound objects of each class, so that fuzzing
// starts from inside every reader.
TEST(ObjectStreams, HarnessSeedsReadAsSoundObjects) {
    // A trimming edge and a boundary on their own have no face to be
    // checked against.
    const struct {
        const char* file;
        int id;
        // The number ag_check is expected to return for the object as read; it is not 0 for pieces
        // that lack their surroundings.
        int check;
    } seeds[] = {
        {"point.bin", AG_POINT_ID, 0},
        {"cp-list.bin", AG_CP_LIST_ID, 0},
        {"cpl-list.bin", AG_CPL_LIST_ID, 0},
        {"sp-array.bin", AG_SP_ARRAY_ID, 0},
        {"crvs-list.bin", AG_CRVS_LIST_ID, 0},
        {"list-mixed.bin", AG_LIST_ID, 0},
        {"plate.bin", AG_PLATE_ID, 0},
        {"surface-bicubic.bin", AG_SURFACE_ID, 0},
        {"srfs-list.bin", AG_SRFS_LIST_ID, 0},
        {"compact-spline.bin", AG_COMPACT_SPLINE_ID, 0},
        {"compact-surface.bin", AG_COMPACT_SURFACE_ID, 0},
        {"tedge.bin", AG_TEDGE_ID, 4},
        {"boundary.bin", AG_BOUNDARY_ID, 2},
        {"face.bin", AG_FACE_ID, 0},
        {"shell-shared-edge.bin", AG_SHELL_ID, 0},
        {"part.bin", AG_PART_ID, 0},
        {"assembly.bin", AG_ASSEMBLY_ID, 0},
        {"mesh-vertex.bin", AG_MESHVERTEX_ID, 0},
        // Links are not streamed: a vertex read with edges lists none of
        // them yet, an edge has no vertices.
        {"mesh-vertex-edges.bin", AG_MESHVERTEX_ID, 5},
        {"mesh-edge.bin", AG_MESHEDGE_ID, 2},
        {"mesh-face.bin", AG_MESHFACE_ID, 2},
        {"tribezier-cubic.bin", AG_TRIBEZIER_ID, 0},
        {"tss-mesh-two-triangles.bin", AG_TSS_MESH_ID, 0},
    };
    for (const auto& s : seeds) {
        SCOPED_TRACE(s.file);
        const agobjtest::Bytes bytes =
            fileBytes(std::string(KT_GEOMETRY_CORPUS_DIR) + "/" + s.file);
        ASSERT_FALSE(bytes.empty());
        void* ob = agobjtest::readBytes(bytes);
        ASSERT_NE(ob, nullptr);
        EXPECT_EQ(ag_class_id(ob), s.id);
        EXPECT_EQ(ag_check(ob), s.check);
        // The seeds must be exactly what the writer produces. If the stream format changes, the
        // files have to be written anew.
        EXPECT_EQ(agobjtest::bytesOf(ob), bytes);
        ag_free(&ob);
    }
}

// Writes an object through a hook that notes where each double starts: the
// stream helpers write a double as one element of 8 bytes.
struct DoubleOffsets {
    agobjtest::Bytes bytes;
    // Offsets into bytes, one for each double in the order written.
    std::vector<size_t> at;
};

// Has the shape of fwrite, with the stream pointer carrying the DoubleOffsets. It returns count so
// that the writer sees a complete write.
size_t noteDoubles(const void* buffer, size_t size, size_t count, void* stream) {
    auto* out = static_cast<DoubleOffsets*>(stream);
    // The offset is noted before the bytes are appended, so it points at the first byte of the
    // double.
    if (size == 8 && count == 1)
        out->at.push_back(out->bytes.size());
    const auto* b = static_cast<const unsigned char*>(buffer);
    out->bytes.insert(out->bytes.end(), b, b + size * count);
    return count;
}

// A NaN cannot be compared once read (it never equals itself, so the
// object would not even equal its own copy): every class refuses it
// wherever the stream holds a double. A surface list skips an element it
// cannot read, so it may read as the sound rest.
TEST(ObjectStreams, EveryClassRefusesNaNs) {
    const struct {
        const char* file;
        bool skipsUnreadable;
    } seeds[] = {
        {"point.bin", false},          {"cp-list.bin", false},
        {"cpl-list.bin", false},       {"sp-array.bin", false},
        {"crvs-list.bin", false},      {"list-mixed.bin", false},
        {"plate.bin", false},          {"surface-bicubic.bin", false},
        {"srfs-list.bin", true},       {"compact-spline.bin", false},
        {"compact-surface.bin", false}, {"tedge.bin", false},
        {"boundary.bin", false},       {"face.bin", false},
        {"shell-shared-edge.bin", false}, {"part.bin", false},
        {"assembly.bin", false},       {"mesh-vertex.bin", false},
        {"mesh-edge.bin", false},      {"mesh-face.bin", false},
        {"tribezier-cubic.bin", false}, {"tss-mesh-two-triangles.bin", false},
    };
    // The two values differ in the sign bit, so a reader that compares with one fixed bit pattern
    // would miss one of them.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN()};
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.file);
        void* ob =
            agobjtest::readBytes(fileBytes(std::string(KT_GEOMETRY_CORPUS_DIR) + "/" + seed.file));
        ASSERT_NE(ob, nullptr);
        DoubleOffsets written;
        const AG_FWRITE_HOOK old = ag_set_fwrite_hook(noteDoubles);
        const int wrote = ag_write(ob, &written);
        // The old hook is put back, and the object freed, before the result is asserted. A failing
        // ASSERT leaves the test at once and would otherwise leave noteDoubles in place for later
        // tests.
        ag_set_fwrite_hook(old);
        ag_free(&ob);
        ASSERT_EQ(wrote, 0);
        for (size_t at : written.at) {
            for (double value : bad) {
                SCOPED_TRACE(testing::Message() << "double at byte " << at << " = " << value);
                // A fresh copy each time, so that exactly one double is spoilt.
                agobjtest::Bytes spoilt = written.bytes;
                uint64_t bits = 0;
                std::memcpy(&bits, &value, 8);
                for (int k = 0; k < 8; ++k)
                    spoilt[at + k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
                agobjtest::CountingAlloc alloc;
                void* back = agobjtest::readBytes(spoilt);
                if (back != nullptr) {
                    // Only the surface list may return something here. What it returns must then
                    // equal its own copy, which shows that the NaN was dropped with its element.
                    EXPECT_TRUE(seed.skipsUnreadable);
                    void* copy = agobjtest::readBytes(agobjtest::bytesOf(back));
                    ASSERT_NE(copy, nullptr);
                    EXPECT_EQ(ag_compare(back, copy), 0);
                    ag_free(&copy);
                    ag_free(&back);
                }
                EXPECT_EQ(alloc.live(), 0);
            }
        }
    }
}

} // namespace
