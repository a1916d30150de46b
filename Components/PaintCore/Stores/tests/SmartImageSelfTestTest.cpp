#include "Components/PaintCore/Stores/SmartImageSelfTest.h"

#include <gtest/gtest.h>

#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

using namespace storetest;

namespace {

class SmartImageSelfTestTest : public PagedStoreTest {};

constexpr uint32_t kSeed = 0x2f9e1c43;

} // namespace

TEST_F(SmartImageSelfTestTest, RectanglesStayInsideTheTestArea) {
    PaintCoreRandom random(kSeed);
    for (int i = 0; i < 2000; ++i) {
        const SelfTestRect r = randomTestRect(random);
        ASSERT_GE(r.x, -2157);
        ASSERT_LE(r.x, 2960);
        ASSERT_GE(r.w, 1);
        ASSERT_LE(r.w, 2157);
        ASSERT_LE(r.x + r.w, 5120 - 2157);
        ASSERT_LE(r.y + r.h, 5120 - 2157);
        int32_t x, y;
        randomTestPosition(random, r.w, r.h, x, y);
        ASSERT_GE(x, -2157);
        ASSERT_LE(x + r.w, 5120 - 2157);
    }
}

TEST_F(SmartImageSelfTestTest, PassesForBothPixelSizes) {
    EXPECT_EQ(smartImageSelfTest4(kSeed, 10), 0);
    EXPECT_EQ(smartImageSelfTest1(kSeed, 10), 0);
    EXPECT_EQ(cache().totalBytes > 0, false); // every image was released
}

TEST_F(SmartImageSelfTestTest, PassesWhilePagingOut) {
    PhysicalMemoryStub stub(2048, 64);
    makeCache().setMaxSize(32 * kMB);
    EXPECT_EQ(runSmartImageSelfTest(kSeed + 1, 8), 0);
    EXPECT_TRUE(cache().bigSwapFile.isOpen()) << "nothing was paged out";
    EXPECT_GT(cache().misses, 0);
}
