/*
 * Exercises the manager's small queries and switches against the fixture's stand-alone manager and
 * host. Each test sets limits, brush fields or stack state, calls the method that evaluates them,
 * and then reads the answer back. Queries that need a stack answer for the current one, and
 * newStack() makes its stack current. Some answers are computed by an explicit update call or kept
 * after the first read, so the order of calls inside a test matters.
 */
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cstdlib>

#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "ManagerTestSupport.h"

using namespace managertest;

namespace {

class PaintManagerHelpers : public ManagerTest {};

} // namespace

TEST_F(PaintManagerHelpers, ImageSizeLimitsCountPixelsWithoutOverflow) {
    // The first limit bounds each side and the second the pixel count. 30000 x 1365 is 40950000
    // and fits under 40960000, while one more row gives 40980000. 30001 x 1 has few pixels but
    // fails on its side, and a zero or negative side is refused outright.
    manager.setImageSizeLimits(30000, 40960000);
    const struct {
        int32_t w, h;
        bool allowed;
    } cases[] = {{30000, 1365, true}, {30000, 1366, false}, {30001, 1, false},    {0, 10, false},
                 {10, -1, false},     {1, 1, true},         {30000, 30000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(manager.isImageSizeAllowed(c.w, c.h), c.allowed);
    }
    // A product beyond 32 bits is refused, not wrapped into range.
    manager.setImageSizeLimits(70000, 2000000000);
    // Both sides are under 70000, so the pixel count alone must refuse this. 65536 x 65536 is
    // 2^32, which would wrap to 0 in 32 bits and look allowed.
    EXPECT_FALSE(manager.isImageSizeAllowed(65536, 65536));
}

TEST_F(PaintManagerHelpers, CanGrowCanvasTestsTheGrownSize) {
    host.resizeView(100, 50);
    newStack();
    // 110 x 50 is exactly the limit: one pixel less and it is refused.
    manager.setImageSizeLimits(110, 110 * 50);
    // A negative value adds its size to the extent, so the width becomes 100 + 10 = 110. A
    // positive value below the present extent changes nothing, so 5 leaves the height at 50.
    EXPECT_TRUE(manager.canGrowCanvas(-10, 5));
    // Rounding to -11 would make the width 111 and break the side limit of 110.
    EXPECT_TRUE(manager.canGrowCanvas(-10.9f, 5)); // truncated toward zero
    manager.setImageSizeLimits(110, 110 * 50 - 1);
    EXPECT_FALSE(manager.canGrowCanvas(-10, 5));
    // A larger positive value is the new extent.
    manager.setImageSizeLimits(150, 150 * 50);
    // 150 replaces the width and 20 keeps the height of 50, giving exactly the 7500 pixels
    // allowed.
    EXPECT_TRUE(manager.canGrowCanvas(150, 20));
    EXPECT_FALSE(manager.canGrowCanvas(151, 20));
}

TEST_F(PaintManagerHelpers, SpacingFactorFollowsTheSizeInMarkerMode) {
    EXPECT_EQ(manager.spacingFactor(20), 1.0f); // no stack
    LayerStack* stack = manager.getStack(newStack());
    addLayer(stack, makeLayer());
    EXPECT_EQ(manager.spacingFactor(20), 1.0f); // plain paint mode
    // From here the factor depends on the size. It stays at 0.3 up to size 8 and at 1.0 from size
    // 40. Between 8 and 20 it rises evenly: 14 is halfway, and so is 0.55 between 0.3 and 0.8.
    stack->getPaintOps()->setPaintMode(1);
    const struct {
        float size, factor;
    } cases[] = {{20, 0.8f}, {40, 1.0f}, {8, 0.3f}, {14, 0.55f}, {2, 0.3f}, {41, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_NEAR(manager.spacingFactor(c.size), c.factor, 1e-6);
    }
}

TEST_F(PaintManagerHelpers, FastPaintNeedsALargePlainBrush) {
    // A maximum radius of 6 qualifies and 5, tried last, does not. Each obstacle is removed before
    // the next is set, so every refusal has a single cause.
    manager.paintParams.radiusMax = 6;
    manager.paintParams.opacityMin = 0.1f;
    // isFastPaint() reports what the last update worked out, so each change of a brush field needs
    // this call before the check.
    manager.updateFastPaint();
    EXPECT_TRUE(manager.isFastPaint());
    manager.paintParams.useTargetSource = true;
    manager.updateFastPaint();
    EXPECT_FALSE(manager.isFastPaint());
    manager.paintParams.useTargetSource = false;
    manager.strokeSettings.useMarkerBlend = true;
    manager.updateFastPaint();
    EXPECT_FALSE(manager.isFastPaint());
    manager.strokeSettings.useMarkerBlend = false;
    manager.paintParams.radiusMax = 5;
    manager.updateFastPaint();
    EXPECT_FALSE(manager.isFastPaint());
}

TEST_F(PaintManagerHelpers, SecondInitPaintsNoWarmUpStroke) {
    stampsPainted = false;
    // Set by hand so that the check after init() can show that the first call clears it.
    manager.navigating = true;
    manager.init();
    EXPECT_TRUE(manager.isInitialised());
    EXPECT_TRUE(stampsPainted) << "the warm-up stroke stamps";
    EXPECT_FALSE(manager.isNavigating());
    int32_t a = 0, b = 0;
    manager.getResampleModes(&a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(manager.jitterRange[1], 360);

    // Both flags are armed again. An initialised manager must leave them alone, so no stroke is
    // stamped and navigation goes on.
    stampsPainted = false;
    manager.navigating = true;
    manager.init();
    EXPECT_FALSE(stampsPainted);
    EXPECT_TRUE(manager.isNavigating());
}

TEST_F(PaintManagerHelpers, UndoSwitchReadsTheEnvironmentOncePerProcess) {
    // Undo goes off for the exact text "1" and for none of the others: "11" and "true" leave it
    // on. A null value stands for an unset variable.
    const struct {
        const char* value;
        bool enabled;
    } cases[] = {{"1", false}, {"0", true}, {"true", true}, {"11", true}, {nullptr, true}};
    // A fresh process per case: a forked one would inherit the answer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reads the switch, sets the variable to the opposite meaning and reads again. With
    // "1" the first answer is false, so the variable becomes "0", yet the second answer must still
    // be false. The exit code carries both checks back to the parent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // The answer is kept for the process: each case needs a new one.
        EXPECT_EXIT(
            {
                if (c.value)
                    setenv("OXR_UNDO_DISABLE", c.value, 1);
                else
                    unsetenv("OXR_UNDO_DISABLE");
                PaintManager m;
                const bool first = m.isUndoEnabled();
                // A later change of the environment is not seen.
                setenv("OXR_UNDO_DISABLE", first ? "1" : "0", 1);
                const bool second = m.isUndoEnabled();
                std::_Exit(first == c.enabled && second == first ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(PaintManagerHelpers, SuspendingUndoAnswersThePreviousValue) {
    // With undo already off by the environment, lifting the suspension could not turn it on, and
    // the last check would fail.
    if (!manager.isUndoEnabled())
        GTEST_SKIP() << "undo is off in this process";
    // The returned value is the former suspension state, which lets a caller put it back
    // afterwards.
    EXPECT_FALSE(manager.setUndoSuspended(true));
    EXPECT_FALSE(manager.isUndoEnabled());
    EXPECT_TRUE(manager.setUndoSuspended(false));
    EXPECT_TRUE(manager.isUndoEnabled());
}

TEST_F(PaintManagerHelpers, StampingQueriesAnswerForTheCurrentStack) {
    host.resizeView(40, 30);
    LayerStack* stack = manager.getStack(newStack());
    stack->originX = 3;
    stack->originY = 4;
    Layer* layer = addLayer(stack, makeLayer(0x1));
    layer->setOffset(5, 6);
    int x = 0, y = 0, w = 0, h = 0;
    queryCanvasBounds(&x, &y, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    // The canvas position is the stack origin negated, so an origin of 3 gives -3.
    EXPECT_EQ(x, -3);
    queryStackOrigin(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    queryLayerOffset(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST_F(PaintManagerHelpers, DumpPrintsOnlyAtItsDebugLevel) {
    newStack();
    testing::internal::CaptureStdout();
    manager.dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    host.debugLevel = PaintManager::kDumpDebugLevel;
    manager.hostCallbacks() = host.table;
    testing::internal::CaptureStdout();
    manager.dump();
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // output begins with the banner.
    EXPECT_EQ(out.rfind("========== PaintManager [begin] ==========\n", 0), 0u);
    EXPECT_NE(out.find("===== LayerStack [0] =====\n"), std::string::npos);
    EXPECT_NE(out.find("========== PaintManager [end] ===========\n"), std::string::npos);
}
