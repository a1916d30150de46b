// A strip that is mostly long runs of zeros is deflated with the runs
// apart: the stream must inflate, through zlib as libtiff reads it, to the
// very bytes, wherever the runs lie, however long they are and however
// many lengths a strip holds; strips without such runs keep their whole
// Deflate.
#include "Application/FileIO/ktTiffSupportPrivate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

/// Bytes of a strip: zero runs and painted stretches in turn.
struct StripPart {
    size_t bytes;
    bool zero;
};

/// Painted bytes (never zero, so that the runs are exactly as laid out):
/// smooth where `seed` is even, noise where it is odd.
std::vector<uint8_t> stripOf(const std::vector<StripPart>& parts, uint32_t seed) {
    std::vector<uint8_t> out;
    uint32_t state = seed * 2654435761u + 1;
    for (const StripPart& part : parts)
        for (size_t i = 0; i < part.bytes; ++i) {
            if (part.zero) {
                out.push_back(0);
                continue;
            }
            state = state * 1103515245u + 12345u;
            const uint8_t value = seed % 2 ? uint8_t(state >> 24) : uint8_t(i / 64 + seed);
            out.push_back(value ? value : uint8_t(1));
        }
    return out;
}

/// The strip's bytes inflated by zlib, or empty when the stream is
/// broken or not exactly that long.
std::vector<uint8_t> inflated(const std::vector<uint8_t>& stream, size_t size) {
    std::vector<uint8_t> out(size + 1);
    uLongf got = uLongf(out.size());
    if (uncompress(out.data(), &got, stream.data(), uLong(stream.size())) != Z_OK || got != size)
        return {};
    out.resize(got);
    return out;
}

struct ZeroRunsRestore {
    ~ZeroRunsRestore() { ktTiffSupport::deflateZeroRunsApart(true); }
};

} // namespace

TEST(TiffZeroRunStrips, InflateToTheSameBytes) {
    ZeroRunsRestore restore;
    // Many run lengths in one strip (more than are kept between strips).
    std::vector<StripPart> manyLengths;
    for (size_t k = 0; k < 100; ++k) {
        manyLengths.push_back({2048 + 37 * k, true});
        manyLengths.push_back({1 + k % 7, false});
    }
    const struct {
        const char* name;
        std::vector<StripPart> parts;
        bool apart;
    } cases[] = {
        {"all zeros", {{64000, true}}, true},
        {"zeros then paint", {{60000, true}, {4000, false}}, true},
        {"paint then zeros", {{1600, false}, {62400, true}}, true},
        {"rows of a patch",
         {{1200, true},
          {1600, false},
          {14400, true},
          {1600, false},
          {14400, true},
          {1600, false},
          {14400, true},
          {1600, false},
          {13200, true}},
         true},
        {"runs of exactly the least length", {{2048, true}, {2000, false}, {2048, true}}, true},
        {"runs one short of it", {{2047, true}, {100, false}, {2047, true}}, false},
        {"half in runs", {{4000, false}, {4000, true}}, true},
        {"less than half in runs", {{4001, false}, {4000, true}}, false},
        {"a run longer than the window", {{10, false}, {100000, true}, {10, false}}, true},
        {"a single byte between long runs", {{70000, true}, {1, false}, {70000, true}}, true},
        {"many lengths", manyLengths, true},
        {"no zeros", {{64000, false}}, false},
        {"too short for a run", {{100, true}}, false},
    };
    for (const bool apart : {true, false}) {
        ktTiffSupport::deflateZeroRunsApart(apart);
        for (const auto& c : cases)
            for (const uint32_t seed : {2u, 3u}) {
                SCOPED_TRACE(std::string(c.name) + (seed % 2 ? ", noise" : ", smooth") +
                             (apart ? "" : ", apart switched off"));
                const std::vector<uint8_t> strip = stripOf(c.parts, seed);
                std::vector<uint8_t> stream;
                const uint64_t before = ktTiffSupport::zeroRunStripsDeflated();
                ASSERT_TRUE(ktTiffSupport::deflateStrip(strip.data(), strip.size(), stream));
                EXPECT_EQ(ktTiffSupport::zeroRunStripsDeflated() - before,
                          apart && c.apart ? 1u : 0u);
                EXPECT_TRUE(inflated(stream, strip.size()) == strip);
                // The same bytes in, the same stream out, whatever was
                // deflated before (the kept run blocks included).
                std::vector<uint8_t> again;
                ASSERT_TRUE(ktTiffSupport::deflateStrip(strip.data(), strip.size(), again));
                EXPECT_TRUE(again == stream);
            }
    }
}

TEST(TiffZeroRunStrips, RunsCostLittle) {
    // A strip of a canvas-wide composite through one painted patch: the
    // zero runs take a few bytes each, so the stream is about the size of
    // the painted bytes' own stream.
    const std::vector<uint8_t> painted = stripOf({{6400, false}}, 2);
    const std::vector<uint8_t> strip = stripOf({{7200, true},
                                                {1600, false},
                                                {14400, true},
                                                {1600, false},
                                                {14400, true},
                                                {1600, false},
                                                {14400, true},
                                                {1600, false},
                                                {7200, true}},
                                               2);
    std::vector<uint8_t> alone, whole;
    ASSERT_TRUE(ktTiffSupport::deflateStrip(painted.data(), painted.size(), alone));
    ASSERT_TRUE(ktTiffSupport::deflateStrip(strip.data(), strip.size(), whole));
    EXPECT_LT(whole.size(), alone.size() + 5 * 64) << alone.size();
}
