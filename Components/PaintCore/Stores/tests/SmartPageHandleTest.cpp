#include "Components/PaintCore/Stores/SmartPageHandle.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

using namespace storetest;

namespace {

using Handle = SmartPageHandle;

class SmartPageHandleTest : public PagedStoreTest {};

uint32_t* pixels(Handle& h) {
    return static_cast<uint32_t*>(h.page->data);
}

/// A 4-channel memory image that counts the reads made of it.
class CountingImage : public ilDKMemoryImg {
public:
    CountingImage()
        : ilDKMemoryImg(ilSize(256, 256, 1, 4), DataType::UChar, DimensionOrder::Interleaved) {}
    int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                       int32_t bnz, const PixelLayout* layout) override {
        ++reads;
        return ilDKMemoryImg::readRegion(x, y, z, nx, ny, nz, buffer, bx, by, bz, bnx, bny, bnz,
                                         layout);
    }
    int reads = 0;
};

} // namespace

TEST_F(SmartPageHandleTest, WritingASharedPageCopiesIt) {
    Handle a = makePage(4, 1);
    pixels(a)[5] = 0x01020304;
    Handle b;
    b.share(a.page);
    ASSERT_EQ(a.page->refCount, 2);

    ASSERT_TRUE(b.realize(Handle::RealizeWrite));
    EXPECT_NE(b.page, a.page);
    EXPECT_EQ(b.page->refCount, 1);
    EXPECT_EQ(b.page->state, SmartPage::StateInMemory);
    EXPECT_EQ(a.page->refCount, 1);
    EXPECT_EQ(pixels(b)[5], 0x01020304u); // the copy starts with the old pixels
    pixels(b)[5] = 0xdeadbeef;
    EXPECT_EQ(a.getPixel(5, 0), 0x01020304u);
    EXPECT_EQ(b.getPixel(5, 0), 0xdeadbeefu);
    a.release(1);
    b.release(1);
    EXPECT_EQ(cache().totalBytes, 0u);
}

TEST_F(SmartPageHandleTest, ConstantPagesStayConstantForReadingAndExpandForWriting) {
    Handle h;
    h.initConstant(0x80402010, 4);
    ASSERT_TRUE(h.realize(Handle::RealizeRead));
    EXPECT_EQ(h.page->state, SmartPage::StateConstant);
    EXPECT_EQ(h.getPixel(127, 127), 0x80402010u);
    ASSERT_TRUE(h.realize(Handle::RealizeWrite));
    EXPECT_EQ(h.page->state, SmartPage::StateInMemory);
    EXPECT_EQ(pixels(h)[0], 0x80402010u);
    EXPECT_EQ(pixels(h)[16383], 0x80402010u);
    h.release(1);

    Handle grey;
    grey.initConstant(0x1234, 1);
    EXPECT_EQ(grey.getPixel(3, 3), 0x34u);
    grey.release(1);
}

TEST_F(SmartPageHandleTest, OverwritingASharedPageLoadsNothing) {
    Handle a = makePage(4, 2);
    ASSERT_TRUE(cache().evictPage(a.page));
    Handle b;
    b.share(a.page);
    const int64_t misses = cache().misses;
    const int64_t reads = cache().bigSwapFile.fileReadCount();

    ASSERT_TRUE(b.realize(Handle::RealizeOverwrite));
    EXPECT_NE(b.page, a.page);
    EXPECT_EQ(b.page->refCount, 1);
    EXPECT_EQ(b.page->state, SmartPage::StateInMemory);
    EXPECT_EQ(a.page->state, SmartPage::StateSwappedOut);
    EXPECT_EQ(cache().misses, misses);
    EXPECT_EQ(cache().bigSwapFile.fileReadCount(), reads);
    EXPECT_TRUE(pageHolds(a, 2));
    a.release(1);
    b.release(1);
}

TEST_F(SmartPageHandleTest, ResettingASharedPageLeavesAPrivateConstantZero) {
    Handle a = makePage(1, 3);
    Handle b;
    b.share(a.page);
    ASSERT_TRUE(b.realize(Handle::RealizeReset));
    EXPECT_NE(b.page, a.page);
    EXPECT_EQ(b.page->refCount, 1);
    EXPECT_EQ(b.page->state, SmartPage::StateConstant);
    EXPECT_EQ(b.page->constantValue, 0u);
    EXPECT_TRUE(pageHolds(a, 3));

    // A private page already in memory stays in memory.
    ASSERT_TRUE(a.realize(Handle::RealizeReset));
    EXPECT_EQ(a.page->state, SmartPage::StateInMemory);
    a.release(1);
    b.release(1);
}

TEST_F(SmartPageHandleTest, DeferredPageReadsItsSourceOnce) {
    auto* source = new CountingImage;
    ilImageRef holder(source);
    std::vector<uint32_t> pattern(256 * 256);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint32_t>(i * 2654435761u);
    ASSERT_EQ(
        source->writeRegion(0, 0, 0, 256, 256, 1, pattern.data(), 0, 0, 0, 256, 256, 1, nullptr),
        0);

    Handle h;
    h.bindToImage(source, 128, 128);
    EXPECT_EQ(h.page->state, SmartPage::StateDeferred);
    EXPECT_EQ(h.page->bytesPerPixel, 4);
    EXPECT_EQ(source->reads, 0);
    ASSERT_TRUE(h.realize(Handle::RealizeRead));
    EXPECT_EQ(source->reads, 1);
    EXPECT_EQ(h.getPixel(0, 0), pattern[128 * 256 + 128]);
    EXPECT_EQ(h.getPixel(127, 127), pattern[255 * 256 + 255]);
    ASSERT_TRUE(h.realize(Handle::RealizeWrite));
    EXPECT_EQ(source->reads, 1);
    h.release(1);

    // Any mode resolves it, overwrite included.
    Handle w;
    w.bindToImage(source, 0, 0);
    ASSERT_TRUE(w.realize(Handle::RealizeOverwrite));
    EXPECT_EQ(source->reads, 2);
    w.release(1);
}

TEST_F(SmartPageHandleTest, TwoPinsNeedOneUnpin) {
    Handle h = makePage(4, 4);
    h.pin();
    h.pin();
    EXPECT_EQ(cache().lockedCount, 1);
    EXPECT_EQ(cache().bigCount, 0);
    EXPECT_EQ(h.page->pinCount, 1);
    h.unpin();
    EXPECT_EQ(h.page->pinCount, 0);
    EXPECT_EQ(h.page->pinMarker, 0);
    EXPECT_EQ(cache().lockedCount, 0);
    EXPECT_EQ(cache().bigCount, 1);
    h.release(1);
}

TEST_F(SmartPageHandleTest, LastReleaseOfAPinnedPageFreesItAtUnpin) {
    Handle h = makePage(4, 5);
    h.pin();
    h.release(SmartPage::ReleasedByShare);
    ASSERT_NE(h.page, nullptr);
    EXPECT_EQ(h.page->signature, SmartPage::kAliveSignature);
    EXPECT_EQ(h.page->refCount, 0);
    EXPECT_EQ(cache().lockedCount, 1);
    EXPECT_EQ(cache().totalBytes, 65536u);
    h.unpin();
    EXPECT_EQ(h.page, nullptr);
    EXPECT_EQ(cache().lockedCount, 0);
    EXPECT_EQ(cache().bigCount, 0);
    EXPECT_EQ(cache().totalBytes, 0u);
}

TEST_F(SmartPageHandleTest, TouchMakesThePageTheNewestOfItsList) {
    Handle a = makePage(4, 6);
    Handle b = makePage(4, 7);
    EXPECT_EQ(cache().bigNewest, b.page);
    EXPECT_EQ(cache().bigOldest, a.page);
    ASSERT_TRUE(a.realize(Handle::RealizeRead));
    EXPECT_EQ(cache().bigNewest, a.page);
    EXPECT_EQ(cache().bigOldest, b.page);
    a.release(1);
    b.release(1);
}

TEST_F(SmartPageHandleTest, UniformPageCollapsesOnTheScanAndBeforeACopy) {
    Handle a = makePage(4, 0, Pattern::Uniform);
    EXPECT_EQ(a.page->scanMarker, 0); // changed pages wait on the scan list
    EXPECT_TRUE(cache().scanNextPage());
    EXPECT_EQ(a.page->state, SmartPage::StateConstant);
    EXPECT_EQ(cache().totalBytes, 0u);
    EXPECT_FALSE(cache().scanNextPage());

    Handle b = makePage(1, 0x42, Pattern::Uniform);
    Handle c;
    c.share(b.page);
    ASSERT_TRUE(c.realize(Handle::RealizeWrite)); // copied as a constant, then expanded
    EXPECT_EQ(b.page->state, SmartPage::StateConstant);
    EXPECT_EQ(b.page->constantValue, 0x42u);
    EXPECT_EQ(c.getPixel(9, 9), 0x42u);
    a.release(1);
    b.release(1);
    c.release(1);
}

TEST_F(SmartPageHandleTest, AlphaClassIsComputedOnlyForPagesOnTheScanList) {
    Handle clear = makePage(4, 0, Pattern::Uniform);
    pixels(clear)[78] = 0x00000001; // still transparent, no longer uniform
    EXPECT_EQ(clear.alphaClassOf(nullptr, true), SmartPage::AlphaTransparent);
    clear.page->alphaClass = SmartPage::AlphaMixed;
    EXPECT_EQ(clear.alphaClassOf(nullptr, false), SmartPage::AlphaMixed); // not forced
    EXPECT_TRUE(cache().scanNextPage());                                  // classifies it
    EXPECT_EQ(clear.page->scanMarker, 1);
    EXPECT_EQ(clear.alphaClassOf(nullptr, true), SmartPage::AlphaTransparent);
    ASSERT_TRUE(clear.realize(Handle::RealizeWrite));
    EXPECT_EQ(clear.page->alphaClass, SmartPage::AlphaMixed);

    Handle grey = makePage(1, 9);
    EXPECT_EQ(grey.alphaClassOf(nullptr, true), SmartPage::AlphaMixed);
    Handle empty;
    EXPECT_EQ(empty.alphaClassOf(nullptr, true), SmartPage::AlphaTransparent);
    clear.release(1);
    grey.release(1);
}

TEST_F(SmartPageHandleTest, PremultipliedProblemAndRepairWorkInPlace) {
    Handle h = makePage(4, 0, Pattern::Uniform);
    pixels(h)[10] = 0x10ff0000; // alpha 16, blue 255
    EXPECT_EQ(h.premultiplyProblemOf(), 2);
    h.repairAlpha(3);
    EXPECT_EQ(pixels(h)[10], 0x10100000u);
    EXPECT_EQ(h.premultiplyProblemOf(), 0);

    Handle c;
    c.initConstant(0x00000010, 4);
    EXPECT_EQ(c.premultiplyProblemOf(), 3);
    c.repairAlpha(1);
    EXPECT_EQ(c.page->constantValue, 0xff000010u);
    h.release(1);
    c.release(1);
}

TEST_F(SmartPageHandleTest, FillOfAnUnpinnedPageMakesItConstant) {
    Handle h = makePage(4, 8);
    ASSERT_TRUE(cache().evictPage(h.page)); // holds a swap slot
    h.fill(0x11223344);
    EXPECT_EQ(h.page->state, SmartPage::StateConstant);
    EXPECT_EQ(h.page->constantValue, 0x11223344u);
    EXPECT_EQ(h.page->swapSlot, nullptr);
    EXPECT_EQ(cache().swappedCount, 0);

    Handle p = makePage(1, 9);
    p.pin();
    p.fill(0x1AB);
    EXPECT_EQ(p.page->state, SmartPage::StateInMemory);
    EXPECT_EQ(static_cast<uint8_t*>(p.page->data)[500], 0xAB);
    p.unpin();
    h.release(1);
    p.release(1);
}

TEST_F(SmartPageHandleTest, RealizingAnInvalidStateReportsIt) {
    CapturedDiagnostics printed;
    Handle h;
    h.initConstant(0, 4);
    h.page->state = SmartPage::StateUnrealized;
    h.realize(Handle::RealizeRead);
    EXPECT_EQ(printed.count("OXR: Error: Unrealized page"), 1);
    EXPECT_EQ(consistencyFailure, 1);
    resetConsistencyFailureForTesting();
    h.page->state = SmartPage::StateConstant;
    h.release(1);
}
