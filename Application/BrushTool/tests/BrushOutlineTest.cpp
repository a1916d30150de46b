/*
 * Checks when the brush outline, a pair of rings around the pen, is shown, how large its picture
 * is and when it is redrawn. The first tests call the plain decision functions for brush settings
 * and radius; the later ones drive a `TpBrush` on a small canvas through hover, forcing and a
 * stroke. They watch the outline picture's pointer and the list of recorded drawing calls, which
 * together tell a kept picture from a redrawn one. Brush, tool services and paint manager state is
 * global, so a test sets its brush first and hides the preview dab last.
 */
#include "Application/BrushTool/TpBrush.h"

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include "BrushTestSupport.h"

#include <gtest/gtest.h>

using brushtest::BrushCanvas;

TEST(TpBrushOutline, HardToSeeBrushesWantIt) {
    struct Case {
        const char* name;
        // Changes one brush from the neutral state set in the loop; the lambdas capture nothing,
        // so they convert to this plain function pointer.
        void (*shape)(TpBrushParameters&);
        bool wanted;
    };
    const Case cases[] = {
        {"opaque ordinary brush", [](TpBrushParameters&) {}, false},
        {"eraser", [](TpBrushParameters& b) { b.paintOpacity = 0.0f; }, true},
        {"near eraser", [](TpBrushParameters& b) { b.paintOpacity = 0.19f; }, true},
        {"smear", [](TpBrushParameters& b) { b.smear = true; }, true},
        {"blend style 2", [](TpBrushParameters& b) { b.stampBlendStyle = 2; }, true},
        {"blend style 3", [](TpBrushParameters& b) { b.stampBlendStyle = 3; }, false},
        {"blend style 4", [](TpBrushParameters& b) { b.stampBlendStyle = 4; }, true},
        {"faint", [](TpBrushParameters& b) { b.maxOpacity = 0.1f; }, true},
        {"faint marker blend",
         [](TpBrushParameters& b) {
             // Same opacity as the "faint" case: marker blend alone turns the answer from true to
             // false.
             b.maxOpacity = 0.1f;
             b.useMarkerBlend = true;
         },
         false},
        {"sharpen", [](TpBrushParameters& b) { b.mediaType = 13; }, true},
        {"blur", [](TpBrushParameters& b) { b.mediaType = 12; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpBrushParameters brush = brushTemplate(1);
        // These four values make the template an opaque ordinary brush, so the answer depends only
        // on what the case changes. The first case, which changes nothing, proves that the base
        // wants no outline.
        brush.maxOpacity = 1.0f;
        brush.spacingBias = 1.0f;
        brush.paintOpacity = 1.0f;
        brush.mediaType = 1;
        c.shape(brush);
        // Default preferences, neither forced nor suspended: the brush settings alone decide.
        EXPECT_EQ(brushWantsOutline(brush, BrushOutlinePreferences(), false, false), c.wanted);
        // Every preference off: only forcing or suspended input shows it.
        BrushOutlinePreferences off;
        off.plain = off.smear = off.eraser = off.shape = off.blur = false;
        EXPECT_FALSE(brushWantsOutline(brush, off, false, false));
        EXPECT_TRUE(brushWantsOutline(brush, off, true, false));
        EXPECT_TRUE(brushWantsOutline(brush, off, false, true));
    }
}

// Pins the radius limits from both sides. Unforced, 2 and 640 are shown while 1.5 and 700 are not;
// forcing widens the range to take in 1.5 and 700, but still refuses 0.9 and 897.
TEST(TpBrushOutline, RadiusRangeAndImageSide) {
    struct Case {
        float radius;
        bool shown, shownForced;
    };
    for (const Case c :
         {Case{1.5f, false, true}, Case{0.9f, false, false}, Case{2.0f, true, true},
          Case{640.0f, true, true}, Case{700.0f, false, true}, Case{897.0f, false, false}}) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(isOutlineRadiusShown(c.radius, false), c.shown);
        EXPECT_EQ(isOutlineRadiusShown(c.radius, true), c.shownForced);
    }
    // The expected sides fit twice the whole part of the radius plus 5: 10.5 gives 2 x 10 + 5 = 25
    // and 11 gives 27. The side is therefore odd, which leaves one pixel in the centre for the
    // rings to sit on.
    EXPECT_EQ(outlineImageSide(10.0f), 25);
    EXPECT_EQ(outlineImageSide(10.3f), 25);
    EXPECT_EQ(outlineImageSide(10.5f), 25);
    EXPECT_EQ(outlineImageSide(11.0f), 27);
}

namespace {

// The hover preview of a brush drawn with the stand-in drawing functions.
struct OutlineCase {
    const char* name;
    float maxRadius;
    bool eraser;
    bool forced;
    bool suspended;
    bool overLagoon;
    // Follows the same rule as `outlineImageSide`: radius 1.5 gives 7 and 700 gives 1405.
    int32_t side; // 0: no outline
    // Whether the layer stack must be in its proxy state after the hover, which is how the test
    // sees the preview dab. Suspended input is the one case with rings but no dab.
    bool dab;
};

} // namespace

TEST(TpBrushOutline, HoverShowsTheRingsForBrushesThatWantThem) {
    const OutlineCase cases[] = {
        {"opaque ordinary brush", 10.0f, false, false, false, false, 0, true},
        {"eraser", 10.0f, true, false, false, false, 25, true},
        {"eraser at 10.3", 10.3f, true, false, false, false, 25, true},
        {"too small", 1.5f, true, false, false, false, 0, true},
        {"too small, forced", 1.5f, true, true, false, false, 7, true},
        {"too large", 700.0f, true, false, false, false, 0, true},
        {"too large, forced", 700.0f, true, true, false, false, 1405, true},
        {"suspended input", 10.0f, false, false, true, false, 25, false},
        {"over the lagoon", 10.0f, true, false, false, true, 0, true},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        brushtest::OverlayArtScope art;
        BrushCanvas canvas(64, 48);
        brushtest::useRedBrush(3.0f, c.maxRadius);
        if (c.eraser) {
            TpBrushParameters brush = currentBrushParameters();
            brush.paintOpacity = 0.0f;
            setCurrentBrushParameters(brush);
        }
        TpToolServices& services = toolServices();
        // A copy, since `services` refers to the global object that the lagoon case changes; it is
        // assigned back at the end of the case.
        const TpToolServices saved = services;
        if (c.overLagoon)
            services.lagoonContains = [](int32_t, int32_t) { return true; };
        setBrushInputSuspended(c.suspended ? 1 : 0);
        TpBrush& brush = canvas.brush();
        (void)brush.setForceOutline(c.forced);

        brush.showPreview(20.0f, 20.0f);
        if (c.side == 0) {
            EXPECT_EQ(brush.outlineImage(), nullptr);
        } else {
            ASSERT_NE(brush.outlineImage(), nullptr);
            EXPECT_EQ(brush.outlineImage()->getWidth(), c.side);
            EXPECT_EQ(brush.outlineImage()->getHeight(), c.side);
        }
        EXPECT_EQ(canvas.stack->isInProxy(), c.dab);
        // The brush was set up red, yet an eraser's hover must leave a fully transparent paint
        // colour.
        if (c.eraser) {
            EXPECT_EQ(thePaintManager().getPaintParams()->color, ktColor(0.0f, 0.0f, 0.0f, 0.0f));
        }

        (void)brush.setForceOutline(false);
        // The next case builds a new canvas but shares these globals, so suspension, services and
        // dab are all undone here.
        setBrushInputSuspended(0);
        services = saved;
        thePaintManager().hidePreviewDab();
    }
}

TEST(TpBrushOutline, RingsAreRedrawnOnlyWhenTheirShapeChanges) {
    brushtest::OverlayArtScope art;
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush(3.0f, 10.0f);
    TpBrushParameters eraser = currentBrushParameters();
    eraser.paintOpacity = 0.0f;
    setCurrentBrushParameters(eraser);
    TpBrush& brush = canvas.brush();

    brush.showPreview(20.0f, 20.0f);
    // A white ring inside a black one, about the centre pixel's centre.
    ASSERT_EQ(brushtest::artCalls().size(), 2u);
    const brushtest::ArtCall& white = brushtest::artCalls()[0];
    const brushtest::ArtCall& black = brushtest::artCalls()[1];
    EXPECT_TRUE(white.ellipse && black.ellipse);
    // The picture for radius 10 is 25 pixels wide, so its middle is 25 / 2 = 12.5.
    EXPECT_FLOAT_EQ(white.x0, 12.5f);
    EXPECT_FLOAT_EQ(white.y0, 12.5f);
    // The rings lie half a pixel to either side of the brush radius: 10 - 0.5 = 9.5 for white and
    // 10 + 0.5 = 10.5 for black.
    EXPECT_FLOAT_EQ(white.x1, 9.5f);
    EXPECT_EQ(white.color, ktColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(black.x1, 10.5f);
    EXPECT_EQ(black.color, ktColor(0.0f, 0.0f, 0.0f, 1.0f));
    ilImage* first = brush.outlineImage();

    brush.showPreview(30.0f, 25.0f); // moved only
    EXPECT_EQ(brushtest::artCalls().size(), 2u);
    EXPECT_EQ(brush.outlineImage(), first);

    // Squish alters the form of the rings but not the picture's side, so two more ellipses are
    // drawn into the same picture. The pointer alone would not reveal this redraw; the count going
    // from 2 to 4 does.
    eraser.squish = 0.5f;
    setCurrentBrushParameters(eraser);
    brush.showPreview(30.0f, 25.0f);
    EXPECT_EQ(brushtest::artCalls().size(), 4u);
    EXPECT_EQ(brush.outlineImage(), first) << "same size: the picture is reused";

    // Forcing ends; the eraser still wants its rings.
    EXPECT_FALSE(brush.setForceOutline(true));
    // The return value is the setting before the call: false when forcing began, true now.
    EXPECT_TRUE(brush.setForceOutline(false));
    EXPECT_NE(brush.outlineImage(), nullptr);
    // An opaque brush does not: unforcing takes the rings away.
    brushtest::useRedBrush(3.0f, 10.0f);
    (void)brush.setForceOutline(true);
    brush.showPreview(30.0f, 25.0f);
    EXPECT_NE(brush.outlineImage(), nullptr);
    (void)brush.setForceOutline(false);
    // No hover comes between: ending the force must itself drop the picture when the brush does
    // not want rings.
    EXPECT_EQ(brush.outlineImage(), nullptr);
    thePaintManager().hidePreviewDab();
}

// The pressed pen takes the hover rings off the canvas but keeps their
// picture, which the stroke's points place again (the running program shows
// them following the stroke); the end of the stroke clears the paint core's
// stamps-laid report that holds them back while laid stamps wait.
TEST(TpBrushOutline, ThePressedPenKeepsTheRingsForTheStroke) {
    brushtest::OverlayArtScope art;
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush(3.0f, 10.0f);
    TpBrushParameters faint = currentBrushParameters();
    // Faint enough to want rings, yet it still lays paint. An eraser would also want them, but on
    // an empty canvas it would leave no alpha to check.
    faint.minOpacity = faint.maxOpacity = 0.05f;
    faint.spacingBias = 1.0f;
    setCurrentBrushParameters(faint);
    TpBrush& brush = canvas.brush();
    PaintManager& m = thePaintManager();

    brush.showPreview(20.0f, 20.0f);
    ilImage* rings = brush.outlineImage();
    ASSERT_NE(rings, nullptr);
    brush.beginStroke(20.0f, 20.0f, 0);
    ASSERT_TRUE(m.isStrokeActive());
    EXPECT_EQ(brush.outlineImage(), rings);
    // The points run along y 22 through x 30, the spot whose alpha is read next.
    for (float x : {24.0f, 30.0f, 36.0f, 42.0f})
        brush.continueStroke(x, 22.0f, 0.5f);
    // A stroke that laid nothing would keep the rings trivially, so paint is proved first.
    EXPECT_GT(canvas.alphaAt(30, 22), 0) << "the stroke laid no paint";
    EXPECT_EQ(brush.outlineImage(), rings) << "the stroke dropped the rings";
    brush.endStroke();
    EXPECT_FALSE(m.getPaintedSinceStrokeStart());
    // The next hover shows the same picture again: nothing was redrawn.
    const size_t drawn = brushtest::artCalls().size();
    brush.showPreview(44.0f, 22.0f);
    EXPECT_EQ(brush.outlineImage(), rings);
    EXPECT_EQ(brushtest::artCalls().size(), drawn);
    thePaintManager().hidePreviewDab();
}
