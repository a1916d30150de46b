/*
 * Exercises a paged image that keeps its pixels in 128 by 128 pages, through direct reads, writes,
 * fills, leases and copies, and through the page records and cache counters behind them. The
 * helpers write a pattern in which a pixel's value encodes its position, so a later read shows at
 * once whether data was lost, moved or mixed with the fill value. Many tests then look at page
 * pointers, reference counts and page states, because right pixels alone do not show whether a
 * page was shared, copied or loaded without need. An image can follow a source image and share its
 * pages until one of the two is written. A probe image takes the far end of a copy where a test
 * needs a failing write or memory pressure in mid-transfer.
 */
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

using namespace storetest;

namespace {

class ilSmartImageTest : public PagedStoreTest {};

// Returns a bare pointer, which the tests put into an ilImageRef or, in one case, count by hand.
// The fill is passed by address, so it must have the byte layout of the pixel.
ilSmartImage* newSmart(int32_t channels = 4, uint32_t fill = 0) {
    return new ilSmartImage(PixelValue(DataType::UChar, channels, &fill));
}

// The top bit is set in every pattern value, so no pattern pixel can equal a zero fill. The values
// differ for x in 0..65535 and y in 0..32767: (200, 60) gives 0x803c00c8.
uint32_t patternPixel(int32_t x, int32_t y) {
    return 0x80000000u | (uint32_t(y & 0x7fff) << 16) | uint32_t(x & 0xffff);
}

// Writes the position pattern over the box.
void writePattern(ilImage* image, const ImageBox& b) {
    std::vector<uint32_t> pixels(size_t(b.nx) * b.ny);
    for (int32_t y = 0; y < b.ny; ++y)
        for (int32_t x = 0; x < b.nx; ++x)
            pixels[size_t(y) * b.nx + x] = patternPixel(b.x + x, b.y + y);
    // A failed assertion leaves only this helper, not the test that called it, so the caller goes
    // on and its own checks run on incomplete pixels.
    ASSERT_EQ(image->writeRegion(b.x, b.y, 0, b.nx, b.ny, 1, pixels.data(), b.x, b.y, 0, b.nx, b.ny,
                                 1, nullptr),
              0);
}

// Works for images of four bytes per pixel only, as the buffer holds one uint32_t per pixel. A
// caller that passes no status sees a failed read only through wrong pixels.
std::vector<uint32_t> readBox(ilImage* image, const ImageBox& b, int32_t* status = nullptr) {
    // The buffer starts with a marker value, so pixels the read leaves alone do not pass for zero
    // fill.
    std::vector<uint32_t> pixels(size_t(b.nx) * b.ny, 0xdeadbeef);
    const int32_t s = image->readRegion(b.x, b.y, 0, b.nx, b.ny, 1, pixels.data(), b.x, b.y, 0,
                                        b.nx, b.ny, 1, nullptr);
    if (status)
        *status = s;
    return pixels;
}

uint32_t pixelAt(ilImage* image, int32_t x, int32_t y) {
    return readBox(image, ImageBox(x, y, 0, 1, 1, 1))[0];
}

// Compares by image position, not by position in the box, so any part of a patterned area can be
// checked on its own.
bool holdsPattern(ilImage* image, const ImageBox& b) {
    const std::vector<uint32_t> pixels = readBox(image, b);
    for (int32_t y = 0; y < b.ny; ++y)
        for (int32_t x = 0; x < b.nx; ++x)
            if (pixels[size_t(y) * b.nx + x] != patternPixel(b.x + x, b.y + y))
                return false;
    return true;
}

// Takes pixel coordinates: (200, 60) and (128, 0) name the same page. The directory entry is used
// without a null check, so the page's place in the directory must exist before the call.
SmartPage* pageOf(ilSmartImage* image, int32_t x, int32_t y) {
    return image->directory.pageAt(x, y, false)->page;
}

bool isFollower(ilSmartImage* source, ilSmartImage* image) {
    for (int32_t i = 0; i < source->followerCount; ++i)
        if (source->followers[i] == image)
            return true;
    return false;
}

/// A memory image that fails every write after the first `good` ones, or
/// reclaims page memory in the middle of its reads.
class ProbeImage : public ilDKMemoryImg {
public:
    // 512 by 512 pixels of four channels match 4 by 4 pages of a smart image, so a copy of the
    // full size touches 16 pages.
    ProbeImage()
        : ilDKMemoryImg(ilSize(512, 512, 1, 4), DataType::UChar, DimensionOrder::Interleaved) {}
    int32_t writeRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                        void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                        int32_t bnz, const PixelLayout* layout) override {
        // Refused calls are counted too. With two good writes and a caller that stops at the first
        // failure, the count ends at 3.
        ++writes;
        if (writes > goodWrites)
            return ilStatus::Refused;
        return ilDKMemoryImg::writeRegion(x, y, z, nx, ny, nz, buffer, bx, by, bz, bnx, bny, bnz,
                                          layout);
    }
    int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                       int32_t bnz, const PixelLayout* layout) override {
        if (reclaimDuringReads) {
            // What an allocation inside the transfer may do.
            void* taken = SmartImageCache::instance()->takeBigPageMemory();
            // Compared before the memory is freed. A match means the cache gave away the very
            // block this read is about to fill, which a pinned page must prevent.
            if (taken == buffer)
                reclaimedTarget = true;
            // Memory taken from the cache belongs to the taker. Freeing a null pointer does
            // nothing, so a cache with nothing to give needs no special case.
            std::free(taken);
        }
        return ilDKMemoryImg::readRegion(x, y, z, nx, ny, nz, buffer, bx, by, bz, bnx, bny, bnz,
                                         layout);
    }
    int writes = 0;
    // High enough that no write is refused unless a test lowers it.
    int goodWrites = 1 << 30;
    bool reclaimDuringReads = false;
    // Only ever set, never cleared, so one bad read among several is still seen at the end.
    bool reclaimedTarget = false;
};

} // namespace

TEST_F(ilSmartImageTest, FreshImageIsEmptyAndReadsItsFill) {
    ilImageRef ref(newSmart(4, 0x55667788));
    auto* image = static_cast<ilSmartImage*>(ref.get());
    ImageBox bounds;
    image->getBounds(&bounds);
    // An empty image has no width or height but still a depth of 1, while its reported size below
    // stays at 1 instead of 0.
    EXPECT_EQ(bounds, ImageBox(0, 0, 0, 0, 0, 1));
    EXPECT_EQ(image->getSize().x, 1);
    EXPECT_EQ(image->getChannels(), 4);
    EXPECT_EQ(image->imageKind, 100);
    int32_t px, py, pz, pc;
    image->getPageSize(&px, &py, &pz, &pc);
    // One sum checks four numbers: width 128 in the thousands, then height 128, depth 1 and 4
    // channels, together 128133.
    EXPECT_EQ(px * 1000 + py + pz + pc, 128000 + 128 + 1 + 4);
    // Any position can be read, negative ones too. The check on the directory after this shows
    // that such a read leaves no block behind.
    EXPECT_EQ(pixelAt(image, -5000, 77), 0x55667788u);
    EXPECT_EQ(image->directory.firstBlock.next, nullptr); // no block made
    EXPECT_EQ(asSmartImage(image), image);
    EXPECT_EQ(asSmartImage(nullptr), nullptr);
    ilImageRef memory(new ilDKMemoryImg(ilSize(4, 4, 1, 4), DataType::UChar, 1));
    EXPECT_EQ(asSmartImage(memory.get()), nullptr);
}

// Follows one page through its life: shared by source and copy, split by a write to the copy, then
// shared again after the write-back.
TEST_F(ilSmartImageTest, ImageMadeLikeASmartImageSharesAndCopiesOnWrite) {
    ilImageRef sourceRef(newSmart());
    auto* source = static_cast<ilSmartImage*>(sourceRef.get());
    const ImageBox box(100, 50, 0, 300, 200, 1);
    writePattern(source, box);
    EXPECT_EQ(source->dataBounds, box);
    // Taken before the copy exists, because a follower holds one reference on its source. The same
    // number must come back once the link is cut.
    const int32_t refs = source->refCount;

    ilImageRef copyRef(new ilSmartImage(source));
    auto* copy = static_cast<ilSmartImage*>(copyRef.get());
    EXPECT_EQ(copy->dataBounds, box);
    // Width and height run from the origin to the far edge of the bounds, not across them: 100 +
    // 300 = 400 and 50 + 200 = 250.
    EXPECT_EQ(copy->getWidth(), 400);
    EXPECT_EQ(copy->getHeight(), 250);
    EXPECT_EQ(source->refCount, refs + 1);
    EXPECT_TRUE(isFollower(source, copy));
    EXPECT_EQ(copy->getSource(), source);
    EXPECT_TRUE(holdsPattern(copy, box));

    uint32_t v = 0x12345678;
    // Pixel (200, 60) lies in the page that starts at (128, 0), so only that page may split. The
    // page at (256, 128) must stay one record with two references.
    ASSERT_EQ(copy->writeRegion(200, 60, 0, 1, 1, 1, &v, 200, 60, 0, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(pixelAt(copy, 200, 60), v);
    EXPECT_EQ(pixelAt(source, 200, 60), patternPixel(200, 60));
    EXPECT_NE(pageOf(copy, 128, 0), pageOf(source, 128, 0));
    EXPECT_EQ(pageOf(copy, 128, 0)->refCount, 1);
    EXPECT_EQ(pageOf(source, 128, 0)->refCount, 1);
    EXPECT_EQ(pageOf(copy, 256, 128), pageOf(source, 256, 128));
    EXPECT_EQ(pageOf(copy, 256, 128)->refCount, 2);

    // The written page goes back to the source as a shared record.
    EXPECT_EQ(copy->writeBack(), 0);
    EXPECT_EQ(pageOf(source, 128, 0), pageOf(copy, 128, 0));
    // The source now shows the single written pixel, and its pixels in other pages keep the
    // pattern.
    EXPECT_EQ(pixelAt(source, 200, 60), v);
    EXPECT_EQ(pixelAt(source, 300, 60), patternPixel(300, 60));

    ilImageRef lone(newSmart());
    // Without a source there is nothing to write back to. The call returns 14 and leaves the same
    // number in the image's status.
    EXPECT_EQ(static_cast<ilSmartImage*>(lone.get())->writeBack(), 14);
    EXPECT_EQ(lone->status, 14);

    // Without a source the image leaves the follower list.
    copy->setSource(nullptr);
    EXPECT_FALSE(isFollower(source, copy));
    EXPECT_EQ(source->refCount, refs);
    EXPECT_EQ(copy->getSource(), nullptr);
}

TEST_F(ilSmartImageTest, FollowerOutlivesItsSourceWithItsPixels) {
    ilImageRef grand(newSmart());
    auto* a = static_cast<ilSmartImage*>(grand.get());
    writePattern(a, ImageBox(0, 0, 0, 200, 200, 1));
    // The middle image of a chain in which c follows b and b follows a. It gets no ilImageRef,
    // because the test balances its count by hand.
    auto* b = new ilSmartImage(a);
    b->ref();
    ilImageRef followerRef(new ilSmartImage(b));
    auto* c = static_cast<ilSmartImage*>(followerRef.get());
    // One release too many: b goes while c still follows it.
    b->unref();
    b->unref();
    // b is gone here and must not be touched. Its end has to leave c with all the pixels and link
    // c to a, the image b itself followed.
    EXPECT_TRUE(holdsPattern(c, ImageBox(0, 0, 0, 200, 200, 1)));
    EXPECT_EQ(c->getSource(), a);
    EXPECT_TRUE(isFollower(a, c));
}

// The write spans 100 to 400 on both axes. Pages starting at 128 and 256 are covered whole, while
// those at 0 and 384 are covered in part and need their old pixels.
TEST_F(ilSmartImageTest, WholePagesOfAWriteAreNeverLoaded) {
    ilImageRef sourceRef(newSmart());
    auto* source = static_cast<ilSmartImage*>(sourceRef.get());
    writePattern(source, ImageBox(0, 0, 0, 512, 512, 1));
    ilImageRef copyRef(new ilSmartImage(source));
    auto* copy = static_cast<ilSmartImage*>(copyRef.get());
    SmartPage* covered = pageOf(source, 128, 128);
    // With the page swapped out, any needless load of it would show as a miss and as a change of
    // its state.
    ASSERT_TRUE(cache().evictPage(covered));
    const int64_t misses = cache().misses;

    writePattern(copy, ImageBox(100, 100, 0, 300, 300, 1));
    EXPECT_EQ(covered->state, SmartPage::StateSwappedOut);
    EXPECT_EQ(cache().misses, misses);
    // The copy has a new page here, made from the written pixels alone, while the source's record
    // stays on disk.
    EXPECT_NE(pageOf(copy, 128, 128), covered);
    EXPECT_EQ(pageOf(copy, 0, 128)->refCount, 1); // partly written: copied
    EXPECT_EQ(pageOf(source, 0, 128)->refCount, 1);
    // The write puts in the same values the source holds, so the whole square must show the
    // pattern, the margins copied from the source included.
    EXPECT_TRUE(holdsPattern(copy, ImageBox(0, 0, 0, 512, 512, 1)));

    // An empty image grows its bounds to what was written.
    ilImageRef freshRef(newSmart());
    auto* fresh = static_cast<ilSmartImage*>(freshRef.get());
    writePattern(fresh, ImageBox(100, 100, 0, 300, 300, 1));
    EXPECT_EQ(fresh->dataBounds, ImageBox(100, 100, 0, 300, 300, 1));
}

// A fill that covers a page whole stores just the value in the page record, with no pixel buffer.
TEST_F(ilSmartImageTest, FillOfWholePagesLeavesConstantPages) {
    ilImageRef ref(newSmart());
    auto* image = static_cast<ilSmartImage*>(ref.get());
    uint32_t v = 0x80402010;
    ASSERT_EQ(image->fillRegion(0, 0, 0, 256, 256, 1, &v, nullptr, nullptr), 0);
    for (int32_t x : {0, 128})
        for (int32_t y : {0, 128}) {
            SmartPage* page = pageOf(image, x, y);
            EXPECT_EQ(page->state, SmartPage::StateConstant);
            EXPECT_EQ(page->constantValue, v);
        }
    // Four filled pages take no page memory at all.
    EXPECT_EQ(cache().totalBytes, 0u);
    EXPECT_EQ(image->dataBounds, ImageBox(0, 0, 0, 256, 256, 1));

    // Part of a page goes into its buffer; a box left alone stays.
    uint32_t w = 0x01010101;
    const ImageBox leave(10, 10, 0, 20, 20, 1);
    // None of the four pages is covered whole now: the first has the box to leave alone, and the
    // others are filled only up to 199. They need buffers that mix old and new values.
    ASSERT_EQ(image->fillRegion(0, 0, 0, 200, 200, 1, &w, nullptr, &leave), 0);
    EXPECT_EQ(pixelAt(image, 15, 15), v);
    EXPECT_EQ(pixelAt(image, 5, 5), w);
    EXPECT_EQ(pixelAt(image, 199, 150), w);
    // The fill ends before 200, so this pixel of the same page must still show the earlier value.
    EXPECT_EQ(pixelAt(image, 200, 150), v);
    const ImageBox all(0, 0, 0, 500, 500, 1);
    // The box to leave alone encloses the whole fill, so there is nothing to do, and that counts
    // as success.
    EXPECT_EQ(image->fillRegion(50, 50, 0, 10, 10, 1, &w, nullptr, &all), 0);
}

TEST_F(ilSmartImageTest, CopyBetweenSmartImagesSharesWholePagesWhenAligned) {
    ilImageRef fromRef(newSmart());
    auto* from = static_cast<ilSmartImage*>(fromRef.get());
    writePattern(from, ImageBox(0, 0, 0, 300, 256, 1));

    ilImageRef alignedRef(newSmart());
    auto* aligned = static_cast<ilSmartImage*>(alignedRef.get());
    // The box is placed in the image called, the three numbers after the other image place it
    // there, and the last argument set to true copies into the image called. A shift of 256 is two
    // whole pages, so the page grids line up.
    ASSERT_EQ(aligned->copyRegion(256, 0, 0, 300, 256, 1, from, 0, 0, 0, nullptr, true), 0);
    EXPECT_EQ(pageOf(aligned, 256, 0), pageOf(from, 0, 0));
    EXPECT_EQ(pageOf(from, 128, 128)->refCount, 2);
    // The source is 300 wide, so its third page column holds only 300 - 256 = 44 columns of the
    // box. A page covered in part is copied, not shared.
    EXPECT_NE(pageOf(aligned, 512, 0), pageOf(from, 256, 0)); // a partial edge page
    std::vector<uint32_t> got = readBox(aligned, ImageBox(256, 0, 0, 300, 256, 1));
    EXPECT_EQ(got, readBox(from, ImageBox(0, 0, 0, 300, 256, 1)));

    ilImageRef shiftedRef(newSmart());
    auto* shifted = static_cast<ilSmartImage*>(shiftedRef.get());
    // 100 is not a multiple of 128, so each target page draws on more than one source page and
    // none can be shared.
    ASSERT_EQ(shifted->copyRegion(100, 0, 0, 300, 256, 1, from, 0, 0, 0, nullptr, true), 0);
    EXPECT_EQ(pageOf(from, 0, 0)->refCount, 2); // only aligned's reference
    EXPECT_EQ(readBox(shifted, ImageBox(100, 0, 0, 300, 256, 1)),
              readBox(from, ImageBox(0, 0, 0, 300, 256, 1)));
}

TEST_F(ilSmartImageTest, CopyOntoItselfOverlappingGivesTheSourceAsItWas) {
    // Shifts by a pixel, by a page and by a page and a pixel, either way,
    // both directions of the call; the box crosses page seams.
    const struct {
        // With -129 the target starts at 100 - 129 = -29, so pages left of the origin are covered
        // as well.
        int32_t dx, dy;
    } shifts[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-3, 2}, {128, 0}, {-129, 0}, {0, 129}};
    const ImageBox from(100, 90, 0, 200, 180, 1);
    for (const auto& shift : shifts) {
        for (const bool intoThis : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << shift.dx << ", " << shift.dy << (intoThis ? " into" : " out of"));
            // A new image for each case, since the copy before has overwritten part of the
            // pattern.
            ilImageRef imageRef(newSmart());
            auto* image = static_cast<ilSmartImage*>(imageRef.get());
            writePattern(image, ImageBox(0, 0, 0, 600, 500, 1));
            // Read before the copy. Once source and target overlap, the source box no longer holds
            // these pixels.
            const std::vector<uint32_t> expected = readBox(image, from);
            const ImageBox to(from.x + shift.dx, from.y + shift.dy, 0, from.nx, from.ny, 1);
            const int32_t status = intoThis
                                       ? image->copyRegion(to.x, to.y, 0, to.nx, to.ny, 1, image,
                                                           from.x, from.y, 0, nullptr, true)
                                       : image->copyRegion(from.x, from.y, 0, from.nx, from.ny, 1,
                                                           image, to.x, to.y, 0, nullptr, false);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(readBox(image, to), expected);
        }
    }
}

TEST_F(ilSmartImageTest, CopyOutFillsWhatLiesOutsideTheBoundsWithTheFill) {
    ilImageRef fromRef(newSmart(4, 0x0a0b0c0d));
    auto* from = static_cast<ilSmartImage*>(fromRef.get());
    writePattern(from, ImageBox(0, 0, 0, 100, 100, 1));
    auto* memory = new ilDKMemoryImg(ilSize(100, 100, 1, 4), DataType::UChar, 1);
    ilImageRef memoryRef(memory);
    // Source pixel (50, 50) lands at (0, 0) in the memory image. Only the first 50 columns and
    // rows of the box lie within the source's bounds.
    ASSERT_EQ(from->copyRegion(50, 50, 0, 100, 100, 1, memory, 0, 0, 0, nullptr, false), 0);
    const auto* pixels = static_cast<const uint32_t*>(memory->getBuffer());
    EXPECT_EQ(pixels[0], patternPixel(50, 50));
    EXPECT_EQ(pixels[49 * 100 + 49], patternPixel(99, 99));
    // One step right of the last pattern pixel: this is source x = 100, just past the bounds, so
    // the fill value must have been written there.
    EXPECT_EQ(pixels[49 * 100 + 50], 0x0a0b0c0du);
    EXPECT_EQ(pixels[99 * 100 + 99], 0x0a0b0c0du);
}

TEST_F(ilSmartImageTest, CopyOutStopsAtTheFirstFailingPage) {
    ilImageRef fromRef(newSmart());
    auto* from = static_cast<ilSmartImage*>(fromRef.get());
    writePattern(from, ImageBox(0, 0, 0, 512, 512, 1));
    auto* target = new ProbeImage;
    ilImageRef targetRef(target);
    target->goodWrites = 2;
    // The refusal of the third write has to come back as the result of the copy, and no page after
    // it may be tried.
    EXPECT_EQ(from->copyRegion(0, 0, 0, 512, 512, 1, target, 0, 0, 0, nullptr, false), 29);
    EXPECT_EQ(target->writes, 3);
}

TEST_F(ilSmartImageTest, PageBoundToATransferIsPinned) {
    ilImageRef intoRef(newSmart());
    auto* into = static_cast<ilSmartImage*>(intoRef.get());
    // The page must be in memory before the copy, so that the cache has a page whose memory it
    // could give away.
    writePattern(into, ImageBox(0, 0, 0, 128, 128, 1));
    auto* source = new ProbeImage;
    ilImageRef sourceRef(source);
    source->reclaimDuringReads = true;
    // Not page-aligned: the page is realized for writing and read into.
    ASSERT_EQ(into->copyRegion(0, 0, 0, 100, 100, 1, source, 5, 5, 0, nullptr, true), 0);
    // The page must not lose its memory while the source is writing into it, even when the cache
    // is asked for memory at that moment.
    EXPECT_FALSE(source->reclaimedTarget);
    EXPECT_EQ(pageOf(into, 0, 0)->state, SmartPage::StateInMemory);
}

TEST_F(ilSmartImageTest, PageThatCannotComeBackFailsWithStatus10) {
    ilImageRef ref(newSmart());
    auto* image = static_cast<ilSmartImage*>(ref.get());
    writePattern(image, ImageBox(0, 0, 0, 128, 128, 1));
    // The pixels are now only in the swap file, so the next read depends on the file.
    ASSERT_TRUE(cache().evictPage(pageOf(image, 0, 0)));
    cache().bigSwapFile.failReadsWith(EIO);
    int32_t status = 0;
    {
        // Lives just for the failing read, so that diagnostics outside this block are not
        // captured.
        CapturedDiagnostics quiet;
        readBox(image, ImageBox(0, 0, 0, 10, 10, 1), &status);
    }
    EXPECT_EQ(status, 10);
    cache().bigSwapFile.failReadsWith(0);
    // The failed load must not lose the page. Once the file can be read again, the same pixels
    // come back.
    EXPECT_TRUE(holdsPattern(image, ImageBox(0, 0, 0, 128, 128, 1)));
}

TEST_F(ilSmartImageTest, ReadLeaseOfAConstantPageIsConstantAgainAfterRelease) {
    ilImageRef ref(newSmart(4, 0x33333333));
    auto* image = static_cast<ilSmartImage*>(ref.get());
    ilPageRequest requests[2];
    // A request may name any pixel. (10, 20) lies in the page at (0, 0), and both requests get
    // that same page.
    requests[0].x = requests[1].x = 10;
    requests[0].y = requests[1].y = 20;
    ASSERT_EQ(image->requestPages(&requests[0], 0, 1), 0);
    ASSERT_EQ(image->requestPages(&requests[1], 0, 1), 0);
    ASSERT_NE(requests[0].page, nullptr);
    const auto* data = static_cast<const uint32_t*>(requests[0].page->data);
    EXPECT_EQ(data[0], 0x33333333u);
    // 128 * 128 = 16384 pixels, so this is the last of the page: the lease needs a buffer filled
    // from end to end.
    EXPECT_EQ(data[16383], 0x33333333u);
    SmartPage* page = pageOf(image, 0, 0);
    EXPECT_EQ(page->leaseCount, 2);
    // Leases are counted per page. The buffer must outlive the first release, since the other
    // holder still points into it.
    image->releasePages(&requests[0], 1);
    EXPECT_EQ(page->state, SmartPage::StateInMemory); // one lease left
    image->releasePages(&requests[1], 1);
    // With the last read lease gone, the page drops its buffer and is a mere value again. The
    // request's page pointer is cleared too, so it cannot be used after release.
    EXPECT_EQ(page->state, SmartPage::StateConstant);
    EXPECT_EQ(page->data, nullptr);
    EXPECT_EQ(requests[1].page, nullptr);
    EXPECT_EQ(cache().totalBytes, 0u);

    // A write lease hands out a private page that keeps what is written.
    ilPageRequest w;
    w.x = 300;
    // 300 falls in the page that starts at 256, so element 3 of its first row is the pixel at x =
    // 259 read back below.
    ASSERT_EQ(image->requestPages(&w, 0x200, 1), 0);
    static_cast<uint32_t*>(w.page->data)[3] = 0xfeedface;
    image->releasePages(&w, 1);
    EXPECT_EQ(pixelAt(image, 259, 0), 0xfeedfaceu);
}

TEST_F(ilSmartImageTest, WriteLeaseFilledLaterTellsTheConstantOfEachConstantPage) {
    // Pages: (0, 0) and (256, 0) constant (two values), (128, 0) written. A
    // lease that leaves the filling to the caller answers the constant of
    // the constant pages only; what the caller writes is what the image
    // then holds.
    ilImageRef ref(newSmart(4, 0x33333333));
    auto* image = static_cast<ilSmartImage*>(ref.get());
    writePattern(image, ImageBox(128, 0, 0, 128, 128, 1));
    uint32_t v = 0x44444444;
    image->fillRegion(256, 0, 0, 128, 128, 1, &v, nullptr, nullptr);
    ilPageRequest requests[3];
    for (int i = 0; i < 3; ++i)
        requests[i].x = 128 * i;
    // Passing all three requests in one call shows that the answer is given for each page, not for
    // the call as a whole.
    ASSERT_EQ(image->requestPages(requests, 0x200 | ilSmartImage::kPageRequestFillLater, 3), 0);
    EXPECT_TRUE(requests[0].constant);
    EXPECT_EQ(requests[0].constantValue, 0x33333333u);
    EXPECT_FALSE(requests[1].constant);
    EXPECT_TRUE(requests[2].constant);
    EXPECT_EQ(requests[2].constantValue, 0x44444444u);
    // The written page keeps its pixels.
    EXPECT_EQ(static_cast<const uint32_t*>(requests[1].page->data)[5], patternPixel(133, 0));
    for (int i : {0, 2}) {
        auto* data = static_cast<uint32_t*>(requests[i].page->data);
        // The caller has to write every pixel of such a page before release, as the lease leaves
        // the fill to it. Element 7 then becomes x = 7 in the first page and x = 263 in the third.
        for (int p = 0; p < 128 * 128; ++p)
            data[p] = requests[i].constantValue;
        data[7] = 0xfeedface;
    }
    image->releasePages(requests, 3);
    EXPECT_EQ(pixelAt(image, 7, 0), 0xfeedfaceu);
    EXPECT_EQ(pixelAt(image, 8, 0), 0x33333333u);
    EXPECT_EQ(pixelAt(image, 263, 0), 0xfeedfaceu);
    EXPECT_EQ(pixelAt(image, 264, 0), 0x44444444u);
    EXPECT_TRUE(holdsPattern(image, ImageBox(128, 0, 0, 128, 128, 1)));
}

TEST_F(ilSmartImageTest, ClearRegionMakesASnapshotOfTheSource) {
    ilImageRef sourceRef(newSmart(4, 0x77777777));
    auto* source = static_cast<ilSmartImage*>(sourceRef.get());
    writePattern(source, ImageBox(0, 0, 0, 300, 300, 1));
    ilImageRef snapRef(new ilSmartImage(source));
    auto* snap = static_cast<ilSmartImage*>(snapRef.get());
    const ImageBox inside(50, 50, 0, 100, 100, 1);
    snap->clearRegion(&inside);
    EXPECT_TRUE(holdsPattern(snap, inside));
    // Later writes to the source do not reach the snapshot.
    uint32_t v = 1;
    // Pixel (60, 60) lies in the cleared box. The source must split its page before this write, or
    // the snapshot would change with it.
    source->writeRegion(60, 60, 0, 1, 1, 1, &v, 60, 60, 0, 1, 1, 1, nullptr);
    EXPECT_EQ(pixelAt(snap, 60, 60), patternPixel(60, 60));

    // The box runs from 250 to 349 but the source ends at 300. The part beyond takes the source's
    // fill value, also where only one axis is past the edge.
    const ImageBox straddling(250, 250, 0, 100, 100, 1);
    snap->clearRegion(&straddling);
    EXPECT_TRUE(holdsPattern(snap, ImageBox(250, 250, 0, 50, 50, 1)));
    EXPECT_EQ(pixelAt(snap, 320, 320), 0x77777777u);
    EXPECT_EQ(pixelAt(snap, 260, 320), 0x77777777u);
}

TEST_F(ilSmartImageTest, FillValueChangeRefillsOnlyEdgePages) {
    ilImageRef ref(newSmart());
    auto* image = static_cast<ilSmartImage*>(ref.get());
    writePattern(image, ImageBox(0, 0, 0, 100, 100, 1));
    const uint32_t fill = 0x42424242;
    image->setFillValue(PixelValue(DataType::UChar, 4, &fill));
    EXPECT_EQ(pixelAt(image, 5000, 5000), fill);
    // This pixel lies in the same page as the pattern but outside the bounds of 100 by 100, so the
    // stored page itself has to be refilled there, up to but not into (99, 99).
    EXPECT_EQ(pixelAt(image, 110, 5), fill);
    EXPECT_EQ(pixelAt(image, 99, 99), patternPixel(99, 99));
}

TEST_F(ilSmartImageTest, GrowingTheBoundsKeepsAnEmptyAxisFromStartingAtZero) {
    ilImageRef ref(newSmart());
    auto* image = static_cast<ilSmartImage*>(ref.get());
    image->growDataBounds(ImageBox(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(image->dataBounds, ImageBox(0, 0, 0, 0, 0, 1));
    // A plain union with the empty box at the origin would give x = 0 and a width of 310. An empty
    // axis must take its start from the new box.
    image->growDataBounds(ImageBox(300, 300, 0, 10, 10, 1));
    EXPECT_EQ(image->dataBounds.x, 300);
    EXPECT_EQ(image->dataBounds.nx, 10);
}

TEST_F(ilSmartImageTest, TrimmingDropsEmptyBorderPagesAndShrinkWrapsToThePixels) {
    ilImageRef ref(newSmart());
    auto* image = static_cast<ilSmartImage*>(ref.get());
    image->setDataBounds(ImageBox(0, 0, 0, 512, 512, 1), true);
    writePattern(image, ImageBox(300, 270, 0, 20, 10, 1));
    image->setDataBounds(ImageBox(0, 0, 0, 512, 512, 1), true);
    image->trimEmptyPages();
    // Trimming works in whole pages: the one page with pixels is left, although only 20 by 10 of
    // its pixels are set.
    EXPECT_EQ(image->dataBounds, ImageBox(256, 256, 0, 128, 128, 1));
    image->shrinkWrap(false);
    // Shrink-wrapping goes down to the pixels that differ from the fill. The width is still
    // measured from the origin: 300 + 20 = 320.
    EXPECT_EQ(image->dataBounds, ImageBox(300, 270, 0, 20, 10, 1));
    EXPECT_EQ(image->getWidth(), 320);

    ilImageRef emptyRef(newSmart());
    auto* empty = static_cast<ilSmartImage*>(emptyRef.get());
    empty->setDataBounds(ImageBox(0, 0, 0, 400, 400, 1), true);
    empty->shrinkWrap(false);
    EXPECT_EQ(empty->dataBounds, ImageBox(0, 0, 0, 0, 0, 1));
    // Each of the three sizes is 1 for an image with empty bounds, never 0.
    EXPECT_EQ(empty->getSize().x + empty->getSize().y + empty->getSize().z, 3);

    image->growByMargin(10);
    // Ten pixels on each side give 290 to 330 by 260 to 290, which is then rounded out to the page
    // around it.
    EXPECT_EQ(image->dataBounds, ImageBox(256, 256, 0, 128, 128, 1));
    EXPECT_TRUE(image->isAllConstant(ImageBox(0, 0, 0, 256, 256, 1), false));
    // These 100 pixels were never drawn on, yet the answer is no, because it goes by the page,
    // which holds pixels elsewhere.
    EXPECT_FALSE(image->isAllConstant(ImageBox(256, 256, 0, 10, 10, 1), false));
}

TEST_F(ilSmartImageTest, PagesTrimmedAwayShowTheNewFillValueWhenTheBoundsGrowBack) {
    // Emptied to no bounds at all, then a new fill value: a write that grows
    // the bounds again sees the new fill value around it, not the old pages.
    ilImageRef maskRef(newSmart(1, 0));
    auto* mask = static_cast<ilSmartImage*>(maskRef.get());
    const uint8_t zero = 0;
    // The value equals the fill, so the page counts as empty and the shrink-wrap leaves no bounds.
    ASSERT_EQ(mask->fillRegion(0, 0, 0, 10, 10, 1, &zero, nullptr, nullptr), 0);
    mask->shrinkWrap(false);
    ASSERT_EQ(mask->dataBounds.nx, 0);
    const uint8_t full = 255;
    mask->setFillValue(PixelValue(DataType::UChar, 1, &full));
    uint8_t one = 7;
    ASSERT_EQ(mask->writeRegion(5, 5, 0, 1, 1, 1, &one, 5, 5, 0, 1, 1, 1, nullptr), 0);
    uint8_t row[3] = {};
    // The row covers x = 4 to 6, one pixel either side of the written one. A page kept from before
    // the fill change would show 0 there.
    ASSERT_EQ(mask->readRegion(4, 5, 0, 3, 1, 1, row, 4, 5, 0, 3, 1, 1, nullptr), 0);
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[1], 7);
    EXPECT_EQ(row[2], 255);

    // Trimmed to one page, the pages dropped from the bounds follow the new
    // fill value too.
    ilImageRef ref(newSmart());
    auto* image = static_cast<ilSmartImage*>(ref.get());
    writePattern(image, ImageBox(300, 270, 0, 20, 10, 1));
    image->setDataBounds(ImageBox(0, 0, 0, 512, 512, 1), true);
    image->trimEmptyPages();
    ASSERT_EQ(image->dataBounds, ImageBox(256, 256, 0, 128, 128, 1));
    const uint32_t red = 0xff0000ff;
    image->setFillValue(PixelValue(DataType::UChar, 4, &red));
    // The write at (10, 10) stretches the bounds back over pages that the trimming had dropped,
    // which must now show the new fill value.
    writePattern(image, ImageBox(10, 10, 0, 1, 1, 1));
    EXPECT_EQ(pixelAt(image, 11, 10), red);
    EXPECT_EQ(pixelAt(image, 200, 200), red);
    EXPECT_TRUE(holdsPattern(image, ImageBox(300, 270, 0, 20, 10, 1)));
}

TEST_F(ilSmartImageTest, PrefetchReadsSwappedPagesInFileOrder) {
    ilImageRef ref(newSmart());
    auto* image = static_cast<ilSmartImage*>(ref.get());
    // 768 by 256 pixels make 6 by 2 = 12 pages.
    writePattern(image, ImageBox(0, 0, 0, 768, 256, 1));
    // Out in a scrambled order, so that file order is not position order.
    for (int32_t x : {512, 0, 640, 256, 128, 384})
        for (int32_t y : {128, 0})
            ASSERT_TRUE(cache().evictPage(pageOf(image, x, y)));
    ASSERT_EQ(cache().bigCount, 0);
    // A null box stands for the whole image.
    image->prefetchRegion(nullptr);
    EXPECT_EQ(cache().bigCount, 12);
    uint64_t previous = 0;
    // From oldest to newest the list gives the order in which the pages were loaded. Offsets that
    // never fall along it prove that the file was read front to back.
    for (SmartPage* p = cache().bigOldest; p; p = p->lruNewer) {
        ASSERT_NE(p->swapSlot, nullptr);
        EXPECT_GE(p->swapSlot->offset, previous);
        previous = p->swapSlot->offset;
    }
    const int64_t reads = cache().bigSwapFile.fileReadCount();
    const int64_t misses = cache().misses;
    image->prefetchRegion(nullptr);
    // All pages are in memory now, so a second prefetch must neither read the file nor count a
    // miss.
    EXPECT_EQ(cache().bigSwapFile.fileReadCount(), reads);
    EXPECT_EQ(cache().misses, misses);
    EXPECT_TRUE(holdsPattern(image, ImageBox(0, 0, 0, 768, 256, 1)));
}

TEST_F(ilSmartImageTest, AlphaRepairChangesOnlyThisImagesPages) {
    ilImageRef ref(newSmart());
    auto* image = static_cast<ilSmartImage*>(ref.get());
    std::vector<uint32_t> pixels(256 * 128, 0x10ff0000); // alpha 16, blue 255
    ASSERT_EQ(
        image->writeRegion(0, 0, 0, 256, 128, 1, pixels.data(), 0, 0, 0, 256, 128, 1, nullptr), 0);
    ilImageRef snapRef(new ilSmartImage(image));
    auto* snapshot = static_cast<ilSmartImage*>(snapRef.get());
    // Bound before the repair, so that both images hold the same page records and the repair has
    // to split them instead of changing them in place.
    snapshot->bindAllPages();
    image->repairPremultipliedAlpha();
    // In premultiplied pixels no colour may exceed alpha, so blue falls from 255 to the alpha
    // value 16.
    EXPECT_EQ(pixelAt(image, 3, 3), 0x10100000u);
    EXPECT_EQ(pixelAt(snapshot, 3, 3), 0x10ff0000u);
    // The repair survives a trip through the swap file.
    SmartPage* page = pageOf(image, 128, 0);
    if (page->state == SmartPage::StateInMemory) {
        // If the changed page went out without being written anew, an older copy in the file would
        // bring the unrepaired pixels back.
        ASSERT_TRUE(cache().evictPage(page));
    }
    EXPECT_EQ(pixelAt(image, 200, 3), 0x10100000u);

    ilImageRef mask(newSmart(1));
    static_cast<ilSmartImage*>(mask.get())->repairPremultipliedAlpha(); // nothing to do
}

TEST_F(ilSmartImageTest, LayoutsActAsOnAMemoryImage) {
    // The same pixels in a smart image and in a memory image of the image's
    // size must come out the same through any layout.
    const ImageBox box(0, 0, 0, 300, 200, 1);
    ilImageRef smartRef(newSmart());
    auto* smart = static_cast<ilSmartImage*>(smartRef.get());
    writePattern(smart, box);
    auto* memory = new ilDKMemoryImg(ilSize(300, 200, 1, 4), DataType::UChar, 1);
    ilImageRef memoryRef(memory);
    writePattern(memory, box);

    const int32_t swapped[4] = {2, 1, 0, 3};
    const int32_t alphaOnly[1] = {3};
    struct Case {
        const char* name;
        PixelLayout layout;
    };
    const Case cases[] = {
        {"upper-left rows",
         PixelLayout(DataType::UChar, 1, 4, nullptr, 0, CoordinateSpace::UpperLeft)},
        {"channels swapped", PixelLayout(DataType::UChar, 1, 4, swapped)},
        {"alpha only", PixelLayout(DataType::UChar, 1, 1, alphaOnly)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageBox part(90, 20, 0, 170, 150, 1);
        // Both buffers are sized for four bytes per pixel. The layout with one channel uses only
        // part of them, and the rest stays zero in both, so comparing them whole still works.
        std::vector<uint32_t> a(size_t(part.nx) * part.ny, 0), b(a.size(), 0);
        ASSERT_EQ(smart->readRegion(part.x, part.y, 0, part.nx, part.ny, 1, a.data(), part.x,
                                    part.y, 0, part.nx, part.ny, 1, &c.layout),
                  0);
        ASSERT_EQ(memory->readRegion(part.x, part.y, 0, part.nx, part.ny, 1, b.data(), part.x,
                                     part.y, 0, part.nx, part.ny, 1, &c.layout),
                  0);
        EXPECT_EQ(a, b);

        const uint32_t value = 0x11223344;
        ASSERT_EQ(smart->fillRegion(0, 0, 0, 256, 128, 1, &value, &c.layout, nullptr), 0);
        ASSERT_EQ(memory->fillRegion(0, 0, 0, 256, 128, 1, &value, &c.layout, nullptr), 0);
        // The whole image is compared, not just the filled box, so a fill that strays shows too.
        // The fills add up from case to case, alike in both images.
        EXPECT_EQ(readBox(smart, box), readBox(memory, box));
    }
}

TEST_F(ilSmartImageTest, PartWritesIntoConstantPagesKeepTheValueAroundTheWrite) {
    // A constant page written in part is filled only around the written
    // box: every pixel outside it must still show the page's value, also
    // where the page was shared or the write set only some channels.
    const int32_t alphaOnly[1] = {3};
    const PixelLayout alphaLayout(DataType::UChar, 1, 1, alphaOnly);
    struct Case {
        const char* name;
        int32_t channels;
        uint32_t constant; // filled over the area first (0: left fresh)
        ImageBox box;
        bool shared; // written through an image sharing the pages
        const PixelLayout* layout;
    };
    const Case cases[] = {
        {"fresh, inside one page", 4, 0, ImageBox(10, 20, 0, 30, 40, 1), false, nullptr},
        {"constant, across pages", 4, 0x80402010u, ImageBox(100, 90, 0, 300, 200, 1), false,
         nullptr},
        {"constant, one pixel at a corner", 4, 0x01020304u, ImageBox(255, 127, 0, 1, 1, 1), false,
         nullptr},
        {"coverage channel", 1, 0x5au, ImageBox(60, 130, 0, 250, 70, 1), false, nullptr},
        {"shared constant pages", 4, 0x11223344u, ImageBox(30, 30, 0, 200, 150, 1), true, nullptr},
        {"alpha only", 4, 0x55667788u, ImageBox(40, 140, 0, 100, 60, 1), false, &alphaLayout},
    };
    // 4 by 3 whole pages that contain each box below, so the first fill leaves constant pages and
    // the comparison reaches well past the written pixels.
    const ImageBox area(0, 0, 0, 512, 384, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ilImageRef ref(newSmart(c.channels));
        auto* image = static_cast<ilSmartImage*>(ref.get());
        if (c.constant) {
            ASSERT_EQ(image->fillRegion(area.x, area.y, 0, area.nx, area.ny, 1, &c.constant,
                                        nullptr, nullptr),
                      0);
        }
        ilImageRef copyRef;
        ilSmartImage* target = image;
        if (c.shared) {
            copyRef = ilImageRef(new ilSmartImage(image));
            target = static_cast<ilSmartImage*>(copyRef.get());
        }
        const int32_t written = c.layout ? 1 : c.channels;
        std::vector<uint8_t> buffer(size_t(c.box.nx) * c.box.ny * written);
        // The bytes step by 7 and repeat only after 256, so neighbouring pixels and channels
        // differ and a shifted copy is noticed.
        for (size_t i = 0; i < buffer.size(); ++i)
            buffer[i] = uint8_t(i * 7 + 1);
        ASSERT_EQ(target->writeRegion(c.box.x, c.box.y, 0, c.box.nx, c.box.ny, 1, buffer.data(),
                                      c.box.x, c.box.y, 0, c.box.nx, c.box.ny, 1, c.layout),
                  0);

        const size_t bpp = size_t(c.channels);
        std::vector<uint8_t> expected(size_t(area.nx) * area.ny * bpp);
        // The lowest byte of the constant comes first: 0x80402010 gives the bytes 10, 20, 40, 80.
        // With one channel only the lowest byte counts.
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = uint8_t(c.constant >> (8 * (i % bpp)));
        // Kept without the written box, as this is what the image that shares its pages must go on
        // showing.
        const std::vector<uint8_t> before = expected;
        for (int32_t y = 0; y < c.box.ny; ++y)
            for (int32_t x = 0; x < c.box.nx; ++x) {
                // Byte position in the full area: the first pixel of a box at (10, 20) with four
                // channels is at (20 * 512 + 10) * 4 = 41000.
                const size_t at = (size_t(c.box.y + y) * area.nx + size_t(c.box.x + x)) * bpp;
                const size_t from = (size_t(y) * c.box.nx + size_t(x)) * size_t(written);
                if (c.layout)
                    expected[at + 3] = buffer[from];
                else
                    std::memcpy(&expected[at], &buffer[from], bpp);
            }
        std::vector<uint8_t> got(expected.size(), 0xEE);
        ASSERT_EQ(target->readRegion(area.x, area.y, 0, area.nx, area.ny, 1, got.data(), area.x,
                                     area.y, 0, area.nx, area.ny, 1, nullptr),
                  0);
        EXPECT_TRUE(got == expected);
        if (c.shared) {
            // Overwritten first, so that bytes left from the read above cannot pass for a result
            // of this one.
            std::fill(got.begin(), got.end(), 0xEE);
            ASSERT_EQ(image->readRegion(area.x, area.y, 0, area.nx, area.ny, 1, got.data(), area.x,
                                        area.y, 0, area.nx, area.ny, 1, nullptr),
                      0);
            EXPECT_TRUE(got == before);
        }
    }
}
