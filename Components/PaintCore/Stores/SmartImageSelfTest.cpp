/*
 * Checks the paged image store against a plain byte buffer. Each rectangle is written from the
 * start of one random buffer, packed without row gaps, so a block of the same size read back from
 * wherever its pixels travelled must equal the start of that buffer. An iteration passes data from
 * S to D, into C made from D and back to S, then fills, cuts and writes back C. One generator per
 * run supplies the draws, so a seed repeats their sequence.
 */
#include "Components/PaintCore/Stores/SmartImageSelfTest.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// Longest side of a test rectangle, side of both comparison buffers and shift of the test area
// into negative coordinates; the largest rectangle, 2157 x 2157, just fills a buffer.
constexpr int32_t kSide = 2157;
constexpr int64_t kRefillBytes = int64_t(kSide) * kSide;

// The test on pixels of B bytes (4 or 1).
template <int B> class SelfTest {
public:
    SelfTest(uint32_t seed, int32_t iterations) : seed_(seed), iterations_(iterations) {
        random_.seed(seed);
    }

    int run() {
        const char* name = B == 4 ? "4" : "1";
        std::printf("\nTesting %s Channel SmartImages -- for %d iterations;\n", name, iterations_);
        const int savedChecking = smartImageChecking;
        const size_t bytes = size_t(kSide) * kSide * B;
        a_.assign(bytes, 0xa5);
        fillRandomBytes(random_, a_.data(), static_cast<int64_t>(bytes));
        b_.assign(bytes, 0xb5);
        const PixelValue zero(DataType::UChar, B);
        s_ = new ilSmartImage(zero);
        s_->ref();
        d_ = new ilSmartImage(zero);
        d_->ref();
        std::printf("\n");
        int32_t j = 0;
        while (failures_ == 0 && j < iterations_) {
            // With 100 iterations the list checks start at j = 92; with 5 they start at j = 0.
            if (j == std::max(iterations_ - 8, 0))
                smartImageChecking = 1;
            iteration(j);
            ++j;
        }
        smartImageChecking = savedChecking;
        s_->unref();
        d_->unref();
        a_.clear();
        b_.clear();
        if (failures_)
            std::printf("\n%s Channel SmartImage test FAILED on iteration %d, Seed = %08x\n\n",
                        name, j - 1, seed_);
        else
            std::printf("\n%s Channel SmartImage test PASSED. (%08X, %d, %d, %d, %d)\n\n", name,
                        seed_, j, fillTests_, 8, 8);
        std::fflush(stdout);
        return failures_;
    }

private:
    void iteration(int32_t j) {
        SelfTestRect r1 = randomTestRect(random_);
        SelfTestRect r2 = r1;
        randomTestPosition(random_, r1.w, r1.h, r2.x, r2.y);
        if (smartImageChecking == 1)
            std::printf("\r(%04d) SmartImage Testing %4d, %4d, %3d, %3d (Paranoid Mode)", j, r1.x,
                        r1.y, r1.w, r1.h);
        else
            std::printf("\r(%04d) SmartImage Testing %4d, %4d, %3d, %3d                ", j, r1.x,
                        r1.y, r1.w, r1.h);
        if (j % 8 == 0 || smartImageChecking == 1)
            std::fflush(stdout);
        // At j = 31, 63, 95 the expected pixels change and the read buffer gets a fixed pattern,
        // so that bytes left there by an earlier read do not pass for a new match. For 4-byte
        // pixels this covers the first quarter of each buffer.
        if (j % 32 == 31) {
            fillRandomBytes(random_, a_.data(), kRefillBytes);
            std::memset(b_.data(), B == 4 ? 0x5a : 0xaa, size_t(kRefillBytes));
        }

        // T1: write, copy to another image, read back.
        write(s_, r1);
        d_->copyRegionFrom(r2.x, r2.y, 0, r1.w, r1.h, 1, s_, r1.x, r1.y, 0, nullptr, true);
        compareBlock(d_, r2, "T1", r1, r2);

        // T2: an image made from D shows D's pixels.
        auto* c = new ilSmartImage(d_);
        c->ref();
        compareBlock(c, r2, "T2", r1, r2);

        // T3: write into C, copy into S.
        r1 = randomTestRect(random_);
        r2 = r1;
        randomTestPosition(random_, r1.w, r1.h, r2.x, r2.y);
        write(c, r1);
        s_->copyRegionFrom(r2.x, r2.y, 0, r1.w, r1.h, 1, c, r1.x, r1.y, 0, nullptr, true);
        compareBlock(s_, r2, "T3", r1, r2);

        fillTest(c);
        c->unref();
    }

    void fillTest(ilSmartImage* c) {
        const SelfTestRect r1 = randomTestRect(random_);
        uint32_t v;
        if (B == 4) {
            // Drawn in its own statement because the operands of | have no fixed evaluation order,
            // and a seed must give the same colour everywhere.
            const int32_t lo = random_.next();
            v = uint32_t(lo) | (uint32_t(random_.next()) << 16);
        } else {
            v = uint32_t(random_.next()) & 0xffu;
        }
        const int32_t dx = random_.next() % 64 + 1;
        const int32_t dy = random_.next() % 64 + 1;
        SelfTestRect q;
        q.x = r1.x + dx;
        q.y = r1.y + dy;
        // Keeps Q strictly inside R1: for width 200, dx = 10 and a draw of 5, Q is 200 - 16 = 184
        // wide and ends at column 194, leaving 6 columns. R1's corner pixel thus lies outside Q,
        // which T5 relies on.
        q.w = std::max(0, r1.w - (random_.next() % 64 + dx + 1));
        q.h = std::max(0, r1.h - (random_.next() % 64 + dy + 1));
        if (q.w * q.h == 0)
            return;
        ++fillTests_;

        // T4: a fill around Q leaves Q alone.
        write(c, r1);
        // The first write packed its rows at R1's width, so Q's area does not hold the start of
        // the buffer; this second write puts there what compareBlock expects.
        write(c, q);
        const ImageBox leave(q.x, q.y, 0, q.w, q.h, 1);
        c->fillRegion(r1.x, r1.y, 0, r1.w, r1.h, 1, &v, nullptr, &leave);
        compareBlock(c, q, "T4", r1, q);
        comparePixel(c, r1.x, r1.y, v, "T5", r1, q);

        // Cut to Q; a pixel written far outside grows the bounds again.
        c->setDataBounds(leave, false);
        const int32_t farX = q.x + q.w + 512, farY = q.x + q.h + 512;
        c->writeRegion(farX, farY, 0, 1, 1, 1, &v, farX, farY, 0, 1, 1, 1, nullptr);
        // Midway between Q's right edge and the far column, where pixels dropped by the cut must
        // not reappear when the bounds grow: the read must give 0.
        comparePixel(c, q.x + q.w + 256, q.x + q.h + 256, 0, "T6", r1, q);
        comparePixel(c, farX, farY, v, "T7", r1, q);

        c->writeBackToSource();
        compareBlock(d_, q, "T8", r1, q);
        comparePixel(d_, farX, farY, v, "T9", r1, q);
        compareBlock(c, q, "T10", r1, q);
        comparePixel(c, farX, farY, v, "T11", r1, q);
    }

    void write(ilSmartImage* image, const SelfTestRect& r) {
        image->writeRegion(r.x, r.y, 0, r.w, r.h, 1, a_.data(), r.x, r.y, 0, r.w, r.h, 1, nullptr);
    }

    void compareBlock(ilSmartImage* image, const SelfTestRect& r, const char* test,
                      const SelfTestRect& r1, const SelfTestRect& r2) {
        image->readRegion(r.x, r.y, 0, r.w, r.h, 1, b_.data(), r.x, r.y, 0, r.w, r.h, 1, nullptr);
        if (std::memcmp(a_.data(), b_.data(), size_t(r.w) * r.h * B) == 0)
            return;
        std::printf("\n **** SmartImage test Failed %s (%x) \n", test, b_[0]);
        fail(r1, r2);
    }

    void comparePixel(ilSmartImage* image, int32_t x, int32_t y, uint32_t expected,
                      const char* test, const SelfTestRect& r1, const SelfTestRect& r2) {
        // Starts at zero because a 1-byte read fills only one of the four bytes.
        uint32_t pixel = 0;
        image->readRegion(x, y, 0, 1, 1, 1, &pixel, x, y, 0, 1, 1, 1, nullptr);
        if (B == 1)
            pixel &= 0xffu;
        if (pixel == expected)
            return;
        std::printf("\n **** SmartImage test Failed %s %08x, %08x\n", test, expected, pixel);
        fail(r1, r2);
    }

    void fail(const SelfTestRect& r1, const SelfTestRect& r2) {
        // Counts without stopping: the iteration's remaining comparisons still run, and run()
        // leaves its loop before the next iteration.
        ++failures_;
        std::printf(" **** %d, %d, %d, %d  -- %d, %d, %d, %d\n", r1.x, r1.y, r1.w, r1.h, r2.x, r2.y,
                    r2.w, r2.h);
        std::fflush(stdout);
    }

    uint32_t seed_;
    int32_t iterations_;
    PaintCoreRandom random_;
    std::vector<uint8_t> a_;
    std::vector<uint8_t> b_;
    ilSmartImage* s_ = nullptr;
    ilSmartImage* d_ = nullptr;
    int failures_ = 0;
    int32_t fillTests_ = 0;
};

uint32_t seedFromClock() {
    PaintCoreRandom random(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto a = uint32_t(random.next());
    const auto b = uint32_t(random.next());
    const auto c = uint32_t(random.next());
    return a ^ (b << 12) ^ (c << 16);
}

} // namespace

void fillRandomBytes(PaintCoreRandom& random, uint8_t* buffer, int64_t length) {
    for (int64_t i = 0; i < length; ++i)
        buffer[i] = static_cast<uint8_t>(random.next());
}

SelfTestRect randomTestRect(PaintCoreRandom& random) {
    SelfTestRect r;
    r.x = random.next() % 5118;
    r.y = random.next() % 5118;
    // Sizes are drawn before the shift, while x still counts from the area's edge. For x = 5117
    // the limit is min(3, 2157) = 3, so w is 1 to 3 and the right edge stays within 5120.
    r.w = random.next() % std::min(5120 - r.x, kSide) + 1;
    r.h = random.next() % std::min(5120 - r.y, kSide) + 1;
    r.x -= kSide;
    r.y -= kSide;
    return r;
}

void randomTestPosition(PaintCoreRandom& random, int32_t w, int32_t h, int32_t& x, int32_t& y) {
    // The modulus is one more than 5120 - w so that the rectangle can touch the far edge: w = 100
    // gives 0 to 5020 before the shift. Neither w nor h may exceed 5120.
    x = random.next() % (5121 - w) - kSide;
    y = random.next() % (5121 - h) - kSide;
}

int smartImageSelfTest4(uint32_t seed, int32_t iterations) {
    return SelfTest<4>(seed, iterations).run();
}

int smartImageSelfTest1(uint32_t seed, int32_t iterations) {
    return SelfTest<1>(seed, iterations).run();
}

int runSmartImageSelfTest(uint32_t seed, int32_t iterations) {
    if (seed == 0)
        seed = seedFromClock();
    std::printf("SmartImage self-test seed: %08x\n", seed);
    // Each call seeds its own generator, so the order in which the two are evaluated does not
    // affect their draws.
    const int failures =
        smartImageSelfTest4(seed, iterations) + smartImageSelfTest1(seed, iterations);
    // A failure value recorded earlier is kept.
    if (failures != 0 && consistencyFailure == 0)
        consistencyFailure = 1;
    return failures;
}
