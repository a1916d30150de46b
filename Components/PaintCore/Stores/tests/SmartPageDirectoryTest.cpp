#include "Components/PaintCore/Stores/SmartPageDirectory.h"

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/SmartPageList.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

using namespace storetest;

namespace {

class SmartPageDirectoryTest : public PagedStoreTest {};

} // namespace

TEST_F(SmartPageDirectoryTest, CoordinatesRoundDownToPagesAndBlocks) {
    EXPECT_EQ(pageOrigin(-1), -128);
    EXPECT_EQ(pageOrigin(-128), -128);
    EXPECT_EQ(pageOrigin(127), 0);
    EXPECT_EQ(pageOrigin(128), 128);
    int32_t bx, by;
    blockOriginPair(-1, 2048, bx, by);
    EXPECT_EQ(bx, -2048);
    EXPECT_EQ(by, 2048);

    int32_t start = 0, length = 0;
    extendRange(start, length, 300, 10);
    EXPECT_EQ(start, 300);
    EXPECT_EQ(length, 10);
    extendRange(start, length, 100, 0);
    EXPECT_EQ(length, 10);
    extendRange(start, length, 100, 5);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(length, 210);

    int32_t x = -200000, y = 0, w = 300000, h = 10;
    EXPECT_TRUE(clampToValidRange(x, y, w, h));
    EXPECT_EQ(x, -102400);
    EXPECT_EQ(x + w, 102400);
    x = 0, y = 0, w = -5, h = 5;
    EXPECT_FALSE(clampToValidRange(x, y, w, h));
    EXPECT_EQ(w, 0);
}

TEST_F(SmartPageDirectoryTest, NegativeCoordinatesMakeTheirBlockOnDemand) {
    SmartPageDirectory dir;
    dir.setBounds(-4096, -4096, 8192, 8192, true);
    SmartPageHandle* h = dir.pageAt(-128, -128, true);
    ASSERT_NE(dir.firstBlock.next, nullptr);
    EXPECT_EQ(dir.firstBlock.next->originX, -2048);
    EXPECT_EQ(dir.firstBlock.next->originY, -2048);
    EXPECT_EQ(h, dir.firstBlock.next->slotAt(-128, -128));
    EXPECT_NE(dir.pageAt(-128, 0, true), h);
}

TEST_F(SmartPageDirectoryTest, LookupsOutsideTheBoundsAndTheValidRange) {
    SmartPageDirectory dir;
    dir.setFillValue(0x01020304);
    SmartPage* fill = dir.fillPage->page;
    const int32_t refs = fill->refCount;

    // Reading outside the bounds: the fill handle itself, no slot touched.
    EXPECT_EQ(dir.pageAt(256, 256, false), dir.fillPage);
    EXPECT_EQ(dir.firstBlock.slotAt(256, 256)->page, nullptr);
    EXPECT_EQ(fill->refCount, refs);
    // Writing outside the bounds: the slot shares the fill page.
    SmartPageHandle* slot = dir.pageAt(256, 256, true);
    EXPECT_EQ(slot, dir.firstBlock.slotAt(256, 256));
    EXPECT_EQ(slot->page, fill);
    EXPECT_EQ(fill->refCount, refs + 1);

    // 102400 is a valid origin; 102528 gets an outside page of the fill value,
    // a fresh one for each lookup.
    EXPECT_NE(dir.pageAt(102400, 0, true), dir.outsidePage);
    SmartPageHandle* outside = dir.pageAt(102528, 0, true);
    EXPECT_EQ(outside, dir.outsidePage);
    EXPECT_EQ(outside->page->state, SmartPage::StateConstant);
    EXPECT_EQ(outside->page->constantValue, 0x01020304u);
    dir.setFillValue(9);
    EXPECT_EQ(dir.pageAt(0, 102528, true)->page->constantValue, 9u);
}

TEST_F(SmartPageDirectoryTest, PixelsOutsideTheValidRangeAreIgnored) {
    SmartPageDirectory dir;
    dir.setFillValue(7);
    dir.setBounds(0, 0, 256, 256, true);
    dir.setPixel(5, 6, 0xaabbccdd);
    EXPECT_EQ(dir.getPixel(5, 6), 0xaabbccddu);
    EXPECT_EQ(dir.getPixel(6, 6), 7u);
    dir.setPixel(200000, 5, 0x11111111);
    dir.setPixel(-200000, 5, 0x11111111);
    EXPECT_EQ(dir.getPixel(200000, 5), 7u);
    EXPECT_EQ(dir.getPixel(5, 6), 0xaabbccddu); // the cursor page kept its pixels
    EXPECT_EQ(dir.getPixel(1000, 1000), 7u);    // outside the bounds: no block
    EXPECT_EQ(dir.firstBlock.slotAt(896, 896)->page, nullptr);
}

TEST_F(SmartPageDirectoryTest, ShrinkingBoundsDropsOrResetsPages) {
    SmartPageDirectory dir;
    dir.setFillValue(0);
    dir.setBounds(0, 0, 4096, 512, true);
    for (int32_t x : {0, 128, 3000})
        dir.setPixel(x + 1, 1, 0xffffffff);
    dir.setBounds(0, 0, 130, 512, false);
    EXPECT_EQ(dir.firstBlock.slotAt(0, 0)->page->state, SmartPage::StateInMemory);
    EXPECT_EQ(dir.getPixel(1, 1), 0xffffffffu);
    // The straddling page keeps only its part inside.
    SmartPageHandle* straddling = dir.firstBlock.slotAt(128, 0);
    EXPECT_EQ(straddling->getPixel(1, 1), 0xffffffffu);
    EXPECT_EQ(straddling->getPixel(2, 0), 0u);
    // The page wholly outside, in a block that no longer meets the bounds,
    // is gone with its block.
    EXPECT_EQ(dir.firstBlock.next, nullptr);
}

TEST_F(SmartPageDirectoryTest, PageListsStopAtTheValidRange) {
    SmartPageDirectory dir;
    SmartPageList list;
    list.build(dir, -200000, 0, 150000, 1, 0, false);
    int32_t x, y;
    ASSERT_NE(list.next(x, y), nullptr);
    EXPECT_EQ(x, -102400);
    list.build(dir, 102200, 0, 5000, 1, 0, false);
    SmartPageHandle* last = nullptr;
    int32_t lastX = 0;
    while (SmartPageHandle* h = list.next(x, y)) {
        last = h;
        lastX = x;
    }
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(lastX, 102272);
    list.build(dir, 0, 0, 0, 10, 0, false);
    EXPECT_EQ(list.next(x, y), nullptr);
}
