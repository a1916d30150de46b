/*
 * Paints ruler guides off screen through the paint engine and checks both the picture and what the
 * engine is left holding. Each test opens a scope with a document, puts a line into a ruler
 * renderer, renders it and counts covered pixels in boxes whose y runs up from the bottom, while
 * lines are given with y down. Stroke record, paint parameters, modes, mirror flags and undo are
 * shared with the user's painting, so they are set before a render and compared after it.
 */
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpPaintCoreRulerRenderer.h"

#include "GuideTestSupport.h"

#include "Components/PaintCore/Manager/PntUndoDatabase.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include <gtest/gtest.h>

#include <vector>

using guidetest::coveredPixels;
using guidetest::GuideScope;

namespace {

// Every word of the record set to a value no guide pass uses.
StrokeSettings unusualStroke() {
    StrokeSettings s;
    s.spacingBias = 0.77f;
    s.spacingNoise = 0.11f;
    s.rotationJitter = 12.0f;
    s.opacityJitter = 0.21f;
    s.colorJitterH = 0.31f;
    s.colorJitterS = 0.41f;
    s.colorJitterL = 0.51f;
    s.radiusJitter = 0.61f;
    s.redrawSize = 44.0f;
    s.flow = 0.66f;
    s.redrawScale = 1.7f;
    s.timerInterval = 33;
    s.interpolation = 3;
    // Static so that the address stays valid after the return: the record is passed on by copy and
    // only the pointer itself is compared.
    static int curve;
    s.guideCurve = &curve;
    s.useMarkerBlend = false;
    s.useStrokeTimer = true;
    s.rotateToStroke = true;
    s.scaleSaturation = true;
    s.paintMode = 0;
    return s;
}

// Compares for exact equality, floats included, because a restored value is a copy and not a
// computed result. A field added to the record needs a line here and an odd value in
// unusualStroke(), or its loss goes unnoticed.
void expectSameStroke(const StrokeSettings& a, const StrokeSettings& b) {
    EXPECT_EQ(a.spacingBias, b.spacingBias);
    EXPECT_EQ(a.spacingNoise, b.spacingNoise);
    EXPECT_EQ(a.rotationJitter, b.rotationJitter);
    EXPECT_EQ(a.opacityJitter, b.opacityJitter);
    EXPECT_EQ(a.colorJitterH, b.colorJitterH);
    EXPECT_EQ(a.colorJitterS, b.colorJitterS);
    EXPECT_EQ(a.colorJitterL, b.colorJitterL);
    EXPECT_EQ(a.radiusJitter, b.radiusJitter);
    EXPECT_EQ(a.redrawSize, b.redrawSize);
    EXPECT_EQ(a.flow, b.flow);
    EXPECT_EQ(a.redrawScale, b.redrawScale);
    EXPECT_EQ(a.timerInterval, b.timerInterval);
    EXPECT_EQ(a.interpolation, b.interpolation);
    EXPECT_EQ(a.guideCurve, b.guideCurve);
    EXPECT_EQ(a.useMarkerBlend, b.useMarkerBlend);
    EXPECT_EQ(a.useStrokeTimer, b.useStrokeTimer);
    EXPECT_EQ(a.rotateToStroke, b.rotateToStroke);
    EXPECT_EQ(a.scaleSaturation, b.scaleSaturation);
    EXPECT_EQ(a.paintMode, b.paintMode);
}

// The override is static to the renderer class and would reach later tests, so the destructor sets
// it back to 0, 0 even when an ASSERT leaves the test early.
struct ViewSizeOverride {
    ViewSizeOverride(int w, int h) { TpPaintCoreRulerRenderer::setViewSizeOverride(w, h); }
    ~ViewSizeOverride() { TpPaintCoreRulerRenderer::setViewSizeOverride(0, 0); }
};

} // namespace

TEST(TpGuidePainter, PaintingAGuideLeavesTheDocumentsStateAsItWasAndNeverMirrors) {
    GuideScope scope(1000, 800);
    PaintManager& m = scope.manager;
    (void)initPntUndoQueue();
    // Without a database the count is taken as 0, here and in the check after the render, so both
    // cases compare alike.
    const int32_t undoRecords = getUndoDatabase() ? getUndoDatabase()->count() : 0;
    PaintParams paint = *m.getPaintParams();
    paint.color = ktColor(0.9f, 0.2f, 0.1f, 1.0f);
    paint.radiusMin = 3.0f;
    paint.radiusMax = 7.0f;
    paint.opacityMin = 0.25f;
    paint.opacityMax = 0.75f;
    m.setPaintParams(paint, true);
    const StrokeSettings stroke = unusualStroke();
    m.setStrokeSettings(stroke);
    m.setBlurMode(true, false);
    m.setSharpenMode(false, false);
    symmetryMirrorX = symmetryMirrorY = true;
    // The call returns the former state, which is handed back at the end; that second call also
    // reports whether the render left undo running.
    const bool undoWasSuspended = m.setUndoSuspended(false);

    TpPaintCoreRulerRenderer renderer;
    // A vertical line at x = 100 of a 1000-wide view: mirrored across the
    // middle it would also show at x = 899.
    renderer.setLine(100.0f, 0.0f, kVerticalSlope);
    ilImageRef image = renderer.render();
    ASSERT_TRUE(image);
    // The box spans columns 97 to 103 around the line at 100. The next one spans 880 to 919,
    // around the place at 899 where a mirrored copy would fall.
    EXPECT_GT(coveredPixels(image.get(), 97, 10, 7, 780), 100);
    EXPECT_EQ(coveredPixels(image.get(), 880, 0, 40, 800), 0) << "the guide was mirrored";

    EXPECT_EQ(m.getCurrentStackHandle(), scope.document);
    expectSameStroke(*m.getStrokeSettings(), stroke);
    const PaintParams& after = *m.getPaintParams();
    EXPECT_EQ(after.color.red, paint.color.red);
    EXPECT_EQ(after.color.green, paint.color.green);
    EXPECT_EQ(after.color.blue, paint.color.blue);
    EXPECT_EQ(after.color.alpha, paint.color.alpha);
    EXPECT_EQ(after.radiusMin, paint.radiusMin);
    EXPECT_EQ(after.radiusMax, paint.radiusMax);
    EXPECT_EQ(after.opacityMin, paint.opacityMin);
    EXPECT_EQ(after.opacityMax, paint.opacityMax);
    EXPECT_TRUE(m.getBlurMode());
    EXPECT_FALSE(m.getSharpenMode());
    EXPECT_TRUE(symmetryMirrorX);
    EXPECT_TRUE(symmetryMirrorY);
    EXPECT_FALSE(m.setUndoSuspended(undoWasSuspended)) << "undo left suspended";
    EXPECT_EQ(getUndoDatabase() ? getUndoDatabase()->count() : 0, undoRecords);
    EXPECT_EQ(m.getStackCount(), 1) << "the temporary stack stayed";
    symmetryMirrorX = symmetryMirrorY = false;
    m.setBlurMode(false, false);
}

TEST(TpGuidePainter, RulerRendererClipsItsLineToTheWindowAndKeepsItsFirstSize) {
    GuideScope scope(1000, 800);
    ViewSizeOverride size(1000, 800);
    struct Case {
        const char* name;
        float x, y, slope;
        std::vector<float> clipped; // guide frame, y down
    };
    // For the 45 degree case y = x - 100, so y = 0 gives x = 100 and y = 800 gives x = 900. For
    // slope -4 through (500, 400), y = 800 gives x = 400 and y = 0 gives x = 600. Upright and
    // level lines end one pixel over, at 101 and 301.
    const Case cases[] = {
        {"vertical", 100, 0, kVerticalSlope, {100, 0, 101, 800}},
        {"horizontal", 0, 300, 0.0f, {0, 300, 1000, 301}},
        {"falling 45", 350, 250, 1.0f, {100, 0, 900, 800}},
        {"steep rising, ends on the bottom and top", 500, 400, -4.0f, {400, 800, 600, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> got = TpPaintCoreRulerRenderer::clipLine(c.x, c.y, c.slope, 1000, 800);
        // Must stop the test on a wrong size, since the loop below indexes four values.
        ASSERT_EQ(got.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], c.clipped[i], 1e-3);
    }
    TpPaintCoreRulerRenderer renderer;
    renderer.setLine(0.0f, 300.0f, 0.0f);
    ilImageRef first = renderer.render();
    ASSERT_TRUE(first);
    // Row 300 from the top is row 499 from the bottom.
    EXPECT_GT(coveredPixels(first.get(), 5, 497, 990, 5), 300);
    EXPECT_EQ(coveredPixels(first.get(), 0, 0, 1000, 480), 0);
    // The larger view comes after the first render; the second must still return the very same
    // 1000 x 800 image object.
    TpPaintCoreRulerRenderer::setViewSizeOverride(1200, 900);
    ilImageRef second = renderer.render();
    ASSERT_TRUE(second);
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(second->getWidth(), 1000);
    EXPECT_EQ(second->getHeight(), 800);
}

TEST(TpGuidePainter, WithEveryStackSlotTakenNothingIsPaintedAndTheStateStays) {
    GuideScope scope(200, 100);
    ViewSizeOverride size(200, 100);
    PaintManager& m = scope.manager;
    std::vector<int32_t> filler;
    // Takes stacks until a negative handle says that none is left, so the render finds no slot for
    // its temporary one.
    for (;;) {
        const int32_t handle = m.createStack(nullptr);
        if (handle < 0)
            break;
        filler.push_back(handle);
    }
    // Makes the document current whatever the filling left current, so that the check after the
    // render has a known handle to compare with.
    m.setCurrentStack(scope.document);
    const bool wasSuspended = m.setUndoSuspended(false);
    symmetryMirrorX = true;
    TpPaintCoreRulerRenderer renderer;
    renderer.setLine(50.0f, 0.0f, kVerticalSlope);
    // An empty reference is the failure result; the checks after it show that the early way out
    // also leaves stack, mirror flag and undo as they were.
    EXPECT_FALSE(renderer.render());
    EXPECT_EQ(m.getCurrentStackHandle(), scope.document);
    EXPECT_TRUE(symmetryMirrorX);
    EXPECT_FALSE(m.setUndoSuspended(wasSuspended));
    symmetryMirrorX = false;
    for (int32_t handle : filler)
        m.deleteStack(handle);
}
