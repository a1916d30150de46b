/*
 * Checks how a chosen brush reaches the paint engine. Two tests call applyBrushParameters on local
 * paint and stroke records, so they see the translation by itself. The other two go through
 * setCurrentBrushParameters and read the outcome back from the paint manager or from
 * currentBrushParameters. The translation tests start from template 1 and overwrite the fields
 * they check.
 */
#include "Application/BrushTool/TpBrushSelection.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include "BrushTestSupport.h"

#include <gtest/gtest.h>

TEST(TpBrushSelection, BrushFieldsFillThePaintRecords) {
    TpBrushParameters brush = brushTemplate(1);
    // The two radii differ, as do the two opacities, so swapped ends would show. The exact float
    // comparisons below hold because the same literals come out again without arithmetic.
    brush.minRadius = 2;
    brush.maxRadius = 9;
    brush.minOpacity = 0.25f;
    brush.maxOpacity = 0.75f;
    brush.profile = 4;
    brush.spacingBias = 0.3f;
    brush.stampBlendStyle = 1;
    PaintParams paint;
    StrokeSettings stroke;
    applyBrushParameters(brush, paint, stroke);
    EXPECT_EQ(paint.radiusMin, 2);
    EXPECT_EQ(paint.radiusMax, 9);
    EXPECT_EQ(paint.opacityMin, 0.25f);
    EXPECT_EQ(paint.opacityMax, 0.75f);
    EXPECT_EQ(paint.profile.index, 4);
    EXPECT_EQ(stroke.spacingBias, 0.3f);
    EXPECT_EQ(stroke.redrawSize, 9); // the largest radius paces the redraws
    EXPECT_EQ(stroke.flow, 0.75f);
    EXPECT_EQ(stroke.interpolation, 1);
    EXPECT_EQ(stroke.paintMode, 1);
}

TEST(TpBrushSelection, TimerNibsMarkersAndSmearStylesSetFlowAndMixing) {
    const struct {
        const char* name;
        int32_t mediaType;
        bool timer;
        // Styles 2 and 4 mix but style 5 does not, so a nonzero style is not enough. The "do it
        // yourself" row mixes at style 0, through its media type.
        int32_t style;
        // Expected modeParam1. In the nib rows it equals the wetness of 0.3 set in the loop. A nib
        // with a timer keeps that 0.3 instead of the timer row's 0.6, yet still gets the interval
        // of 10.
        float flow;
        int32_t interval;
        bool scaleSaturation;
        bool mixing; // strength and blending taken from the brush
    } cases[] = {
        {"plain", 1, false, 0, 1.0f, 0, false, false},
        {"timer", 3, true, 0, 0.6f, 10, false, false},
        {"nib", 15, false, 0, 0.3f, 0, false, false},
        {"nib with timer", 18, true, 0, 0.3f, 10, false, false},
        {"marker", 4, false, 1, 1.0f, 0, true, false},
        {"smudge style", 20, false, 2, 1.0f, 0, false, true},
        {"oil style", 21, false, 4, 1.0f, 0, false, true},
        {"do it yourself", 23, false, 0, 0.3f, 0, false, true},
        {"style 5", 1, false, 5, 1.0f, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpBrushParameters brush = brushTemplate(1);
        brush.mediaType = c.mediaType;
        brush.useStrokeTimer = c.timer;
        brush.stampBlendStyle = c.style;
        brush.wetness = 0.3f;
        brush.strength = 0.7f;
        brush.blending = 0.2f;
        PaintParams paint;
        // The starting 0.5 matches neither strength (0.7) nor blending (0.2), so an untouched
        // field can be told from a written one.
        paint.modeParam2 = 0.5f;
        paint.modeParam3 = 0.5f;
        StrokeSettings stroke;
        applyBrushParameters(brush, paint, stroke);
        EXPECT_EQ(paint.modeParam1, c.flow);
        EXPECT_EQ(stroke.timerInterval, c.interval);
        EXPECT_EQ(stroke.scaleSaturation, c.scaleSaturation);
        EXPECT_EQ(paint.modeParam2, c.mixing ? 0.7f : 0.5f);
        EXPECT_EQ(paint.modeParam3, c.mixing ? 0.2f : 0.5f);
    }
}

// The three selections run in sequence on one manager, because each must also clear the mode left
// on by the one before.
TEST(TpBrushSelection, BlurAndSharpenBrushesTurnTheirModeOn) {
    brushtest::BrushCanvas canvas(16, 16);
    PaintManager& manager = thePaintManager();

    TpBrushParameters blur = brushTemplate(1);
    blur.mediaType = 12;
    // The angle field carries the radius for both modes: 4.5 arrives as the blur radius, and 2.0
    // below as the sharpen radius, with squish giving the sharpness.
    blur.angle = 4.5f;
    setCurrentBrushParameters(blur);
    EXPECT_TRUE(manager.getBlurMode());
    EXPECT_FALSE(manager.getSharpenMode());
    EXPECT_EQ(manager.getBlurRadius(), 4.5f);

    TpBrushParameters sharpen = brushTemplate(1);
    sharpen.mediaType = 13;
    sharpen.angle = 2.0f;
    sharpen.squish = 3.0f;
    setCurrentBrushParameters(sharpen);
    EXPECT_FALSE(manager.getBlurMode());
    EXPECT_TRUE(manager.getSharpenMode());
    EXPECT_EQ(manager.getSharpenRadius(), 2.0f);
    EXPECT_EQ(manager.getSharpness(), 3.0f);

    setCurrentBrushParameters(brushTemplate(1));
    EXPECT_FALSE(manager.getBlurMode());
    EXPECT_FALSE(manager.getSharpenMode());
    EXPECT_EQ(manager.getPaintParams()->radiusMax, 1.7f);
    EXPECT_EQ(currentBrushParameters().maxOpacity, 0.5f);
}

TEST(TpBrushSelection, AResetLeavesThePencilInUseUntilABrushIsChosen) {
    // Another template is selected first, so that the pencil found afterwards can only come from
    // the reset.
    setCurrentBrushParameters(brushTemplate(2));
    resetBrushSelection();
    const TpBrushParameters& brush = currentBrushParameters();
    const TpBrushParameters& pencil = brushTemplate(0);
    EXPECT_EQ(brush.mediaType, 0);
    EXPECT_EQ(brush.maxRadius, pencil.maxRadius);
    EXPECT_EQ(brush.maxOpacity, pencil.maxOpacity);
    EXPECT_EQ(brush.profile, pencil.profile);
}
