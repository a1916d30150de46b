/*
 * Checks that the vector variants of the pixel kernel table give the same bytes as the scalar
 * table, and that choosing, pinning and unpinning a variant works. Requests filled with random
 * pixels go through a list of named calls, once on the table under test and once on
 * pixelKernelsScalar, and the resulting buffers are compared. Other tests go through the public
 * entry points and read a table's call counter to learn which variant ran. The active table is
 * state shared between the tests, so a test that pins a variant has to unpin it before it ends.
 * Variants the processor cannot run are skipped.
 */
#include "Components/PaintCore/Pixel/PixelKernelTable.h"

#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Pixel/BlendSpans.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/PixelKernelVariantsPrivate.h"
#include "Components/PaintCore/Pixel/PaintSpans.h"
#include "Components/PaintCore/Pixel/tests/BlendModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Pixel;
using BlendModel::Random;

namespace {

// Undoes a pin when the scope ends. A failed ASSERT returns early from its function, and the
// destructor still runs then, so later tests do not inherit the pinned variant.
struct Unpin {
    ~Unpin() { unpinPixelKernels(); }
};

// One rectangle request with its buffers: the target sits at an offset of
// 0..7 pixels into a larger buffer so that every alignment occurs, and every
// buffer has a stride wider than the rectangle.
struct Request {
    // The strides have to stay declared before the buffers: members are initialised in declaration
    // order, and the buffer sizes are computed from the strides.
    int width, rows, offset, targetStride, sourceStride, maskStride;
    // The bias repeats one byte in all four places, 0x12 becoming 0x12121212, so a call can take
    // the whole word or just its low byte.
    uint32_t color, bias;
    std::vector<uint32_t> target, source;
    std::vector<uint8_t> mask;

    // Eight spare elements follow the rows because the accessors start inside the buffers. The
    // mask needs them: with offset 3 it starts at byte 5, and the last row then ends at 5 + w,
    // three bytes beyond its stride of w + 2. The random draws follow the member order, so
    // reordering the members changes the data a seed gives.
    Request(Random& rnd, int w, int r, int off)
        : width(w), rows(r), offset(off), targetStride(w + off + 3), sourceStride(w + 5),
          maskStride(w + 2), color(rnd.word()), bias(rnd.pick(256) * 0x01010101u),
          target(rnd.words(std::size_t(targetStride) * r + 8)),
          source(rnd.words(std::size_t(sourceStride) * r + 8)),
          mask(rnd.bytes(std::size_t(maskStride) * r + 8)) {}

    // The pointer is computed from this object's own vector on each call, so a copied Request
    // works on its own pixels and never on those of the original.
    uint32_t* t() { return target.data() + offset; }
    // The source starts one pixel further on than the target, modulo 4: target offsets 0, 3 and 6
    // give source offsets 1, 0 and 3. The two pointers therefore differ in alignment when their
    // buffers begin equally aligned.
    const uint32_t* s() const { return source.data() + (offset + 1) % 4; }
    const uint8_t* m() const { return mask.data() + (offset + 2) % 8; }
};

using Entry = std::function<void(const PixelKernelTable&, Request&)>;

// Pairs a call with the label that failure messages print, since the same loops run all the
// entries.
struct NamedEntry {
    const char* name;
    Entry run;
};

// Adapts table routines with different parameter lists to one signature, so that the tests can
// loop over them. A routine added to the table is covered by the comparison and by the empty-count
// test once it has an entry here.
std::vector<NamedEntry> entries() {
    return {
        {"kernelOver",
         [](const PixelKernelTable& k, Request& q) {
             // A null mask with stride 0 selects the form without coverage; the next entry runs
             // the same routine with a mask.
             k.kernelOver(q.t(), q.targetStride, q.s(), q.sourceStride, nullptr, 0, q.width,
                          q.rows);
         }},
        {"kernelOver masked",
         [](const PixelKernelTable& k, Request& q) {
             k.kernelOver(q.t(), q.targetStride, q.s(), q.sourceStride, q.m(), q.maskStride,
                          q.width, q.rows);
         }},
        {"kernelMix",
         [](const PixelKernelTable& k, Request& q) {
             // The low byte of the bias goes through mixBiasForDither, so the kernel is only given
             // biases that this function produces.
             k.kernelMix(q.t(), q.targetStride, q.s(), q.sourceStride, nullptr, 0, q.width, q.rows,
                         mixBiasForDither(int(q.bias & 0xff)));
         }},
        {"kernelMix masked",
         [](const PixelKernelTable& k, Request& q) {
             k.kernelMix(q.t(), q.targetStride, q.s(), q.sourceStride, q.m(), q.maskStride, q.width,
                         q.rows, mixBiasForDither(int(q.bias & 0xff)));
         }},
        {"kernelMixUniform",
         [](const PixelKernelTable& k, Request& q) {
             k.kernelMixUniform(q.t(), q.targetStride, q.color, q.width, q.rows,
                                mixBiasForDither(int(q.bias & 0xff)));
         }},
        {"overPixels",
         [](const PixelKernelTable& k, Request& q) {
             k.overPixels(q.t(), q.targetStride, q.s(), q.sourceStride, q.width, q.rows);
         }},
        {"overPixelsUniform",
         [](const PixelKernelTable& k, Request& q) {
             k.overPixelsUniform(q.t(), q.targetStride, q.color, q.width, q.rows);
         }},
        {"multiplyPixels",
         [](const PixelKernelTable& k, Request& q) {
             k.multiplyPixels(q.t(), q.targetStride, q.s(), q.sourceStride, q.width, q.rows);
         }},
        {"multiplyPixelsUniform",
         [](const PixelKernelTable& k, Request& q) {
             k.multiplyPixelsUniform(q.t(), q.targetStride, q.color, q.width, q.rows);
         }},
        {"screenPixels",
         [](const PixelKernelTable& k, Request& q) {
             k.screenPixels(q.t(), q.targetStride, q.s(), q.sourceStride, q.width, q.rows);
         }},
        {"screenPixelsUniform",
         [](const PixelKernelTable& k, Request& q) {
             k.screenPixelsUniform(q.t(), q.targetStride, q.color, q.width, q.rows);
         }},
        {"maskedMixPixels",
         [](const PixelKernelTable& k, Request& q) {
             // This routine gets the bias as a single byte, whereas the uniform form below gets
             // the word with the byte repeated in all four places.
             k.maskedMixPixels(q.t(), q.targetStride, q.s(), q.sourceStride, q.m(), q.maskStride,
                               q.width, q.rows, q.bias & 0xff);
         }},
        {"maskedMixPixelsUniform",
         [](const PixelKernelTable& k, Request& q) {
             k.maskedMixPixelsUniform(q.t(), q.targetStride, q.color, q.m(), q.maskStride, q.width,
                                      q.rows, q.bias);
         }},
        {"overScaledPixels",
         [](const PixelKernelTable& k, Request& q) {
             // The low byte of the bias serves as the opacity here and in the two scaled entries
             // that follow.
             k.overScaledPixels(q.t(), q.targetStride, q.s(), q.sourceStride, q.bias & 0xff,
                                q.width, q.rows);
         }},
        {"multiplyScaledPixels",
         [](const PixelKernelTable& k, Request& q) {
             k.multiplyScaledPixels(q.t(), q.targetStride, q.s(), q.sourceStride, q.bias & 0xff,
                                    q.width, q.rows);
         }},
        {"screenScaledPixels",
         [](const PixelKernelTable& k, Request& q) {
             k.screenScaledPixels(q.t(), q.targetStride, q.s(), q.sourceStride, q.bias & 0xff,
                                  q.width, q.rows);
         }},
    };
}

// Runs each entry on the named variant and on the scalar table with equal input and requires equal
// buffers. A skip or a failed ASSERT leaves only this function, so a test should have nothing
// after the call that depends on its success.
void expectVariantMatchesScalar(const char* variant) {
    const PixelKernelTable* table = findPixelKernels(variant);
    if (!table)
        GTEST_SKIP() << "this processor cannot run " << variant;
    // The fixed seed makes a failure repeatable. The generator runs on through all the loops, so
    // each request gets fresh data.
    Random rnd(77);
    for (const NamedEntry& e : entries()) {
        for (int w : BlendModel::kWidths) {
            if (w == 0)
                continue; // the table's routines take at least one pixel
            for (int rows : {1, 2, 5}) {
                // Takes the offsets 0, 3 and 6.
                for (int offset = 0; offset < 8; offset += 3) {
                    Request mine(rnd, w, rows, offset);
                    // The copy has to be made before either run, because the routines blend into
                    // the target in place.
                    Request ref = mine;
                    e.run(*table, mine);
                    e.run(pixelKernelsScalar, ref);
                    // The whole buffer is compared, including the gaps between rows and the spare
                    // pixels at the end, so a store that runs past the width fails as well as a
                    // wrong blend.
                    ASSERT_EQ(mine.target, ref.target)
                        << e.name << " width " << w << " rows " << rows << " offset " << offset;
                    ASSERT_EQ(mine.source, ref.source) << "sources are only read";
                }
            }
        }
    }
    // Large spans, as the compositing of whole tiles gives them.
    for (const NamedEntry& e : entries()) {
        // The width 1031 is 128 * 8 + 7, so a loop over groups of 4, 8 or 16 pixels is left with a
        // remainder after its long run.
        Request mine(rnd, 1031, 7, 1);
        Request ref = mine;
        e.run(*table, mine);
        e.run(pixelKernelsScalar, ref);
        ASSERT_EQ(mine.target, ref.target) << e.name << " on a large rectangle";
    }
}

// Calls through the public entry points with the variant pinned, and checks
// that its own table counted the calls: the variant really ran.
void expectVariantRuns(const char* variant) {
    if (!pixelKernelVariantSupported(variant))
        GTEST_SKIP() << "this processor cannot run " << variant;
    // Declared before the pin, so that the pin is also released when one of the assertions below
    // returns early.
    Unpin unpin;
    ASSERT_TRUE(pinPixelKernels(variant));
    const PixelKernelTable& active = pixelKernels();
    EXPECT_STREQ(active.name, variant);
    // The counter is not reset between tests, so only its growth from here on says anything.
    const uint64_t before = active.callCount();

    std::vector<uint32_t> target(40, 0x80402010u);
    const std::vector<uint32_t> source(40, 0x80808080u);
    const std::vector<uint8_t> mask(40, 200);
    // This call and the three after it are the counted ones: one rectangle without a mask, one
    // with a mask, and two spans. The check below expects each to reach the table exactly once.
    blendRect32x32({1, 7}, 1, 0, 37, 1, target.data(), 40, 0xffffffffu, source.data(), 40, 0, 0,
                   nullptr, 0, 0, 0);
    blendRect32x32({6, 7}, 0, 0, 40, 1, target.data(), 40, 0xffffffffu, source.data(), 40, 0, 0,
                   mask.data(), 40, 0, 0);
    multiplyPixels(target.data(), source.data(), 40);
    maskedMixPixelsUniform(target.data(), 0xff00ff00u, mask.data(), 40, 0);
    // An exact count catches both an entry point that bypasses the active table and one that
    // splits its work into several table calls. Adding a call above means changing the 4.
    EXPECT_EQ(active.callCount(), before + 4);
    // The other variants did not count these calls.
    for (int i = 0; i < pixelKernelVariantCount(); ++i) {
        // A variant this processor cannot run gives null and is passed over. The comparison by
        // address relies on a lookup returning the same table object as pixelKernels().
        const PixelKernelTable* other = findPixelKernels(pixelKernelVariantName(i));
        if (other && other != &active) {
            // Read just before the call, so the check covers this one overPixels call, which
            // should be counted by the pinned table alone.
            const uint64_t n = other->callCount();
            overPixels(target.data(), source.data(), 3);
            EXPECT_EQ(other->callCount(), n) << other->name;
        }
    }
}

} // namespace

TEST(PixelKernelTable, Sse2MatchesScalar) {
    expectVariantMatchesScalar("sse2");
}
TEST(PixelKernelTable, Sse41MatchesScalar) {
    expectVariantMatchesScalar("sse41");
}
TEST(PixelKernelTable, Avx2MatchesScalar) {
    expectVariantMatchesScalar("avx2");
}

// The widths tried are all below one, while the row counts are both positive and not, so an empty
// width has to stop the work even when there are rows to do. INT_MIN is included because negating
// it or subtracting from it overflows an int.
TEST(PixelKernelTable, EveryVariantWritesNothingForACountBelowOne) {
    Random rnd(5);
    for (int i = 0; i < pixelKernelVariantCount(); ++i) {
        const PixelKernelTable* table = findPixelKernels(pixelKernelVariantName(i));
        if (!table)
            continue;
        for (const NamedEntry& e : entries()) {
            for (int width : {0, -1, -3, -17, INT_MIN}) {
                for (int rows : {1, 3, 0, -2}) {
                    // Built with a real size of 8 by 3, as the constructor sizes the buffers from
                    // its arguments. Width and rows are replaced only afterwards, which leaves
                    // valid pointers and strides.
                    Request q(rnd, 8, 3, 1);
                    const std::vector<uint32_t> before = q.target;
                    q.width = width;
                    q.rows = rows;
                    e.run(*table, q);
                    ASSERT_EQ(q.target, before)
                        << table->name << " " << e.name << " width " << width << " rows " << rows;
                }
            }
        }
    }
}

// The scalar table is pinned and counted like the others, so the reference variant is also shown
// to be reachable through the public entry points.
TEST(PixelKernelTable, ScalarRuns) {
    expectVariantRuns("scalar");
}
TEST(PixelKernelTable, Sse2Runs) {
    expectVariantRuns("sse2");
}
TEST(PixelKernelTable, Sse41Runs) {
    expectVariantRuns("sse41");
}
TEST(PixelKernelTable, Avx2Runs) {
    expectVariantRuns("avx2");
}

// Fixes the index order that the loops over pixelKernelVariantCount() walk. An index on either
// side of the range, -1 or 4, gives a null name instead of reading beyond the list.
TEST(PixelKernelTable, VariantsAreListedWorstFirst) {
    ASSERT_EQ(pixelKernelVariantCount(), 4);
    EXPECT_STREQ(pixelKernelVariantName(0), "scalar");
    EXPECT_STREQ(pixelKernelVariantName(1), "sse2");
    EXPECT_STREQ(pixelKernelVariantName(2), "sse41");
    EXPECT_STREQ(pixelKernelVariantName(3), "avx2");
    EXPECT_EQ(pixelKernelVariantName(4), nullptr);
    EXPECT_EQ(pixelKernelVariantName(-1), nullptr);
    EXPECT_TRUE(pixelKernelVariantSupported("scalar"));
    EXPECT_TRUE(pixelKernelVariantSupported("sse2")) << "the x86-64 baseline";
    EXPECT_FALSE(pixelKernelVariantSupported("neon"));
}

TEST(PixelKernelTable, PinRefusesWhatCannotRun) {
    Unpin unpin;
    // Starts from a pin known to have succeeded, so that the refused ones below have a definite
    // table to leave in place.
    ASSERT_TRUE(pinPixelKernels("scalar"));
    EXPECT_FALSE(pinPixelKernels("mmx"));
    // Null is refused as a name to pin, although choosePixelKernels accepts null and returns the
    // default choice.
    EXPECT_FALSE(pinPixelKernels(nullptr));
    EXPECT_STREQ(pixelKernels().name, "scalar") << "a refused pin keeps the active table";
    EXPECT_TRUE(pinPixelKernels("auto"));
    EXPECT_EQ(&pixelKernels(), choosePixelKernels(nullptr));
}

TEST(PixelKernelTable, UnpinReturnsToTheStartupChoice) {
    // Taken before pinning and compared by address, so the test holds whichever variant was chosen
    // at startup. It needs earlier tests to have released their pins.
    const PixelKernelTable* startup = &pixelKernels();
    ASSERT_TRUE(pinPixelKernels("scalar"));
    unpinPixelKernels();
    EXPECT_EQ(&pixelKernels(), startup);
}

// The environment switch: a supported name pins it, anything else gets the
// best variant (and a message for a bad value).
TEST(PixelKernelTable, EnvironmentSwitchChoosesAtStartup) {
    const PixelKernelTable* best = findPixelKernels("auto");
    ASSERT_NE(best, nullptr);
    // Null, an empty string and "auto" all mean that no particular variant was asked for.
    EXPECT_EQ(choosePixelKernels(nullptr), best);
    EXPECT_EQ(choosePixelKernels(""), best);
    EXPECT_EQ(choosePixelKernels("auto"), best);
    EXPECT_STREQ(choosePixelKernels("scalar")->name, "scalar");
    EXPECT_STREQ(choosePixelKernels("sse2")->name, "sse2");
    // Capturing has to begin before the call that prints the message; GetCapturedStderr ends it
    // again, so the calls below write to the normal stream.
    testing::internal::CaptureStderr();
    EXPECT_EQ(choosePixelKernels("avx512"), best);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown pixel kernel variant"),
              std::string::npos);
    // These two depend on the processor: a known name that cannot run here falls back to the best
    // variant, just as an unknown name does.
    for (const char* v : {"sse41", "avx2"}) {
        if (pixelKernelVariantSupported(v))
            EXPECT_STREQ(choosePixelKernels(v)->name, v);
        else
            EXPECT_EQ(choosePixelKernels(v), best);
    }
}

// A scaled span is the span over a copy of the source scaled by
// modulatePixelsUniform, on every variant, for every opacity byte below 255
// (the layer blend's translucent case).
TEST(PixelKernelTable, ScaledSpansEqualTheSpanOverAScaledCopy) {
    using Scaled =
        void (*const PixelKernelTable::*)(uint32_t*, int, const uint32_t*, int, uint32_t, int, int);
    using Plain = void (*const PixelKernelTable::*)(uint32_t*, int, const uint32_t*, int, int, int);
    // Pairs each scaled routine with its plain counterpart through pointers to the table's
    // members, so that one loop can check the three blends on any table.
    const struct {
        const char* name;
        Scaled scaled;
        Plain plain;
    } cases[] = {
        {"over", &PixelKernelTable::overScaledPixels, &PixelKernelTable::overPixels},
        {"multiply", &PixelKernelTable::multiplyScaledPixels, &PixelKernelTable::multiplyPixels},
        {"screen", &PixelKernelTable::screenScaledPixels, &PixelKernelTable::screenPixels},
    };
    Random rnd(31);
    for (int i = 0; i < pixelKernelVariantCount(); ++i) {
        const PixelKernelTable* table = findPixelKernels(pixelKernelVariantName(i));
        if (!table)
            continue;
        for (const auto& c : cases) {
            // Steps through 0, 3, 6 up to 252, which keeps 255 out.
            for (uint32_t k = 0; k < 255; k += 3) {
                // The width 37 is 4 * 8 + 5, so groups of 4 or 8 leave a remainder, and the stride
                // of 41 leaves four pixels between rows that must stay as they were.
                const int width = 37, rows = 3, stride = 41;
                const std::vector<uint32_t> source = rnd.words(size_t(stride) * rows);
                std::vector<uint32_t> fused = rnd.words(size_t(stride) * rows);
                // Both targets have to start out equal, and the source is copied as well because
                // the scaled routine must still see it unscaled.
                std::vector<uint32_t> reference = fused;
                std::vector<uint32_t> copy = source;
                // Only the 37 pixels of each row are scaled. The factor is the opacity repeated in
                // all four bytes, so k = 3 scales by 0x03030303.
                for (int r = 0; r < rows; ++r)
                    modulatePixelsUniform(copy.data() + r * stride, k * 0x01010101u, width);
                (table->*c.plain)(reference.data(), stride, copy.data(), stride, width, rows);
                (table->*c.scaled)(fused.data(), stride, source.data(), stride, k, width, rows);
                ASSERT_EQ(fused, reference) << table->name << " " << c.name << " k " << k;
            }
        }
    }
}

// A picture drawn over another is mostly runs of opaque and of clear pixels
// (an icon's plate and its corners): groups of either, of both, and with a
// translucent pixel or a clear one that still holds colour bytes among them
// give the scalar reference's bytes in every variant.
TEST(PixelKernelTable, OverOfOpaqueAndClearRunsMatchesScalar) {
    // The lambdas capture nothing, which is what lets them convert to this plain function pointer.
    struct Pattern {
        const char* name;
        uint32_t (*pixel)(int i, uint32_t random);
    };
    // In the run pattern, columns 0 to 4 are clear and 5 to 9 opaque. The clear pattern with
    // colour bytes has alpha 0 but mostly a nonzero pixel, so a shortcut for clear groups that
    // looked at alpha alone could differ from the scalar result.
    const Pattern patterns[] = {
        {"opaque", [](int, uint32_t r) { return r | 0xFF000000u; }},
        {"clear", [](int, uint32_t) { return 0u; }},
        {"runs of opaque and clear",
         [](int i, uint32_t r) { return (i / 5) % 2 ? r | 0xFF000000u : 0u; }},
        {"runs with translucent pixels",
         [](int i, uint32_t r) {
             // The translucent test comes first: column 3 would belong to an opaque run, but 3 %
             // 11 == 3 makes it a pixel with an alpha of at most 63. Columns 4 and 5 are then
             // opaque and 6 to 8 clear.
             return i % 11 == 3 ? (r & 0x3F3F3F3Fu) : (i / 3) % 2 ? r | 0xFF000000u : 0u;
         }},
        {"clear with colour bytes",
         [](int i, uint32_t r) { return i % 7 == 2 ? (r & 0x00FFFFFFu) : 0u; }},
    };
    for (const char* variant : {"sse2", "sse41", "avx2"}) {
        const PixelKernelTable* table = findPixelKernels(variant);
        if (!table)
            continue;
        SCOPED_TRACE(variant);
        // Reset for each variant, so that all of them blend the same pixels.
        uint32_t seed = 99;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (const Pattern& p : patterns) {
            SCOPED_TRACE(p.name);
            // The widths lie just below, at and just above 4, 8 and 16, where a vector loop hands
            // over to its remainder; 129 is 8 * 16 + 1.
            for (int w : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 40, 129}) {
                const int rows = 3, stride = w + 2;
                std::vector<uint32_t> source(size_t(stride) * rows), target(source.size());
                for (size_t i = 0; i < source.size(); ++i) {
                    // The column index restarts on each row, so the rows share their run layout. A
                    // random word is drawn even for a pattern that ignores it, which keeps the
                    // sequence, and thus the target, independent of the pattern's code.
                    source[i] = p.pixel(int(i % size_t(stride)), next());
                    target[i] = next();
                }
                std::vector<uint32_t> expected = target;
                table->overPixels(target.data(), stride, source.data(), stride, w, rows);
                pixelKernelsScalar.overPixels(expected.data(), stride, source.data(), stride, w,
                                              rows);
                ASSERT_EQ(target, expected) << "width " << w;
            }
        }
    }
}
