/*
 * Drives the brush in steady-stroke mode, where it trails the pen at the end of a rope and moves
 * when the pen pulls the rope tight. The steady tests make the art scope before the canvas, so the
 * flag and the drawing functions are ready before a stroke begins and outlast the canvas. A stroke
 * runs through beginStroke, continueStroke and endStroke, and the checks look at the samples
 * counted, the lines requested, the rope picture, the timer and the painted layer. Flag and
 * smoothness belong to the whole process, so the scope puts both back.
 */
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include "BrushTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

using brushtest::BrushCanvas;

namespace {

// The stand-in drawing functions, with steady stroke on at the default
// smoothness.
struct SteadyArtScope {
    SteadyArtScope() {
        userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f) = 0.2f;
        setSteadyStrokeFlag(true);
    }
    ~SteadyArtScope() {
        // A flag left on would turn the strokes of later tests into steady ones.
        setSteadyStrokeFlag(false);
        userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f) = 0.2f;
    }
    // As a member it is built before the constructor's body runs and destroyed after the
    // destructor's.
    brushtest::OverlayArtScope art;
};

// A pixel counts as lit when any of its four bytes is set, so colour without alpha would show up
// too.
std::set<std::pair<int, int>> litPixels(ilImage* image) {
    const int32_t w = image->getWidth(), h = image->getHeight();
    std::vector<uint32_t> all(size_t(w) * size_t(h));
    image->readRegion(0, 0, 0, w, h, 1, all.data(), 0, 0, 0, w, h, 1, nullptr);
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (all[size_t(y) * size_t(w) + size_t(x)] != 0)
                lit.insert({x, y});
    return lit;
}

int paintedColumns(const BrushCanvas& canvas, int32_t y) {
    int count = 0;
    for (int32_t x = 0; x < canvas.width; ++x)
        count += canvas.alphaAt(x, y) != 0;
    return count;
}

} // namespace

TEST(TpBrushSteadyStroke, ThePenPaintsOnlyWhenItPullsTheRopeTight) {
    SteadyArtScope art;
    BrushCanvas canvas(160, 48);
    brushtest::useRedBrush(4.0f, 4.0f);
    TpBrush& brush = canvas.brush();

    // Round and round within 40 pixels of the down point: nothing counts.
    brush.beginStroke(60.0f, 24.0f, 0);
    ASSERT_TRUE(brush.isSteadyStroke());
    // Ninety steps of 0.2 radians make almost three turns. The pen is at most 35 pixels from the
    // down point, so the 40 pixel rope stays slack.
    for (int i = 0; i < 90; ++i) {
        const float a = static_cast<float>(i) * 0.2f;
        brush.continueStroke(60.0f + 35.0f * std::cos(a), 24.0f + 20.0f * std::sin(a), 0.5f);
    }
    EXPECT_EQ(brush.sampleCount(), 0);
    ASSERT_NE(brush.ropeImage(), nullptr);

    // Pulling right to x = 140: the brush follows 40 pixels behind, to 100.
    for (float x = 96.0f; x <= 140.0f; x += 2.0f)
        brush.continueStroke(x, 24.0f, 0.5f);
    // The first sample past x = 100 tightens the rope; those at 96 to 100 still leave the brush
    // where it is.
    EXPECT_GT(brush.sampleCount(), 0);
    // The rope runs from the pen to the brush in the picture's own
    // pixels, white and solid, then light blue dashed over it.
    ASSERT_GE(brushtest::artCalls().size(), 2u);
    // A rope is requested as two lines, so the last two calls belong to the final pen position.
    const brushtest::ArtCall& white = brushtest::artCalls()[brushtest::artCalls().size() - 2];
    const brushtest::ArtCall& blue = brushtest::artCalls().back();
    // The brush end sits at the picture's centre, 200.5, and the pen end 40 pixels to its right:
    // 200.5 + 40 = 240.5.
    EXPECT_FLOAT_EQ(white.x0, 240.5f);
    EXPECT_FLOAT_EQ(white.y0, 200.5f);
    EXPECT_FLOAT_EQ(white.x1, 200.5f);
    EXPECT_FLOAT_EQ(white.y1, 200.5f);
    EXPECT_TRUE(white.dashes.empty());
    EXPECT_EQ(white.color, ktColor(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(blue.color, ktColor(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(blue.dashes, (std::vector<float>{3.0f, 3.0f}));
    EXPECT_FLOAT_EQ(blue.width, 1.0f);

    brush.endStroke();
    EXPECT_EQ(brush.ropeImage(), nullptr);
    EXPECT_FALSE(brush.isSteadyTimerRunning());
    // Painted from the down point to 100 (radius 4), not where the pen went.
    EXPECT_NE(canvas.alphaAt(80, 24), 0);
    EXPECT_NE(canvas.alphaAt(100, 24), 0);
    // The last stamp at 100 reaches to about 104, so 110 would be painted only if the brush had
    // gone on towards the pen at 140.
    EXPECT_EQ(canvas.alphaAt(110, 24), 0);
    EXPECT_EQ(canvas.alphaAt(60, 40), 0) << "the circling pen left nothing";
}

TEST(TpBrushSteadyStroke, SamplesThatDoNotMoveTheBrushAreNotCounted) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> samples; // x, pressure (y = 20)
        float smoothness;
        int32_t counted;
    };
    const Case cases[] = {
        {"inside the rope", {{30.0f, 1.0f}, {55.0f, 1.0f}}, 0.2f, 0},
        // The taper starts with the first sample that moves the brush: it
        // is held for the second.
        {"first to move is held", {{30.0f, 1.0f}, {70.0f, 1.0f}}, 0.2f, 1},
        {"same whole pixel ignored", {{70.2f, 0.5f}, {70.9f, 0.5f}}, 0.2f, 1},
        {"next pixel counts", {{70.2f, 0.5f}, {71.1f, 0.5f}}, 0.2f, 2},
        {"shorter rope", {{45.0f, 0.5f}}, 0.1f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SteadyArtScope art;
        BrushCanvas canvas(120, 40);
        brushtest::useRedBrush();
        TpBrush& brush = canvas.brush();
        brush.beginStroke(20.0f, 20.0f, 0);
        // Set after the stroke has begun, and still it counts: the pen at 45 is 25 pixels away,
        // which moves the brush on the shorter rope but would not on one of 40.
        userPreferenceFloat(u"Steady Stroke Smoothness") = c.smoothness;
        for (const auto& [x, pressure] : c.samples)
            brush.continueStroke(x, 20.0f, pressure);
        EXPECT_EQ(brush.sampleCount(), c.counted);
        brush.endStroke();
    }
}

TEST(TpBrushSteadyStroke, EachRopeReplacesTheLastOneWhole) {
    SteadyArtScope art;
    BrushCanvas canvas(400, 300);
    brushtest::useRedBrush();
    TpBrush& brush = canvas.brush();
    brush.beginStroke(200.0f, 150.0f, 0);
    // This pen is about 36 pixels out, so a rope is drawn before the brush has moved at all; the
    // next two samples pull it in quite different directions.
    brush.continueStroke(230.0f, 170.0f, 0.5f);
    brush.continueStroke(150.0f, 60.0f, 0.5f);
    brush.continueStroke(120.0f, 200.0f, 0.5f);
    ASSERT_NE(brush.ropeImage(), nullptr);
    EXPECT_EQ(brush.ropeImage()->getWidth(), 401);
    EXPECT_EQ(brush.ropeImage()->getHeight(), 401);
    // Only the last line shows: the earlier ones were cleared away.
    const brushtest::ArtCall& last = brushtest::artCalls().back();
    // The drawing function plots the same linePixels set, so one pixel left from an earlier rope
    // makes the sets differ.
    EXPECT_EQ(litPixels(brush.ropeImage()),
              brushtest::linePixels(last.x0, last.y0, last.x1, last.y1));
    brush.endStroke();
}

TEST(TpBrushSteadyStroke, TheTimerStopsOnEveryWayOut) {
    // The count covers the whole process, so it is compared with its value at the start and not
    // with zero.
    const int32_t before = ktTimer::runningCount();
    // Case 0 is a stroke refused on a hidden layer, case 1 one that ends without a sample, case 2
    // one that ends after the rope was pulled.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        SteadyArtScope art;
        BrushCanvas canvas(64, 48);
        brushtest::useRedBrush();
        TpBrush& brush = canvas.brush();
        if (which == 0)
            canvas.layer->visible = false; // refused at the start
        brush.beginStroke(10.0f, 10.0f, 0);
        EXPECT_EQ(brush.isSteadyStroke(), which != 0);
        if (which == 2) {
            EXPECT_TRUE(brush.isSteadyTimerRunning());
            // Fifty pixels from the down point, beyond the rope's 40.
            brush.continueStroke(60.0f, 10.0f, 0.5f);
        }
        brush.endStroke();
        canvas.layer->visible = true;
        EXPECT_FALSE(brush.isSteadyTimerRunning());
        EXPECT_EQ(brush.ropeImage(), nullptr);
        EXPECT_EQ(ktTimer::runningCount(), before);
    }
}

TEST(TpBrushSteadyStroke, WithoutTheFlagStrokesFollowThePen) {
    BrushCanvas canvas(96, 40);
    brushtest::useRedBrush(3.0f, 3.0f);
    TpBrush& brush = canvas.brush();
    brush.beginStroke(10.0f, 20.0f, 0);
    EXPECT_FALSE(brush.isSteadyStroke());
    for (float x = 12.0f; x <= 80.0f; x += 2.0f)
        brush.continueStroke(x, 20.0f, 0.5f);
    brush.endStroke();
    EXPECT_EQ(brush.ropeImage(), nullptr);
    // From 10 to 80 is 71 columns before the radius is added. A brush trailing 40 pixels behind
    // would stop at 40 and paint about half of that.
    EXPECT_GE(paintedColumns(canvas, 20), 70);
}
