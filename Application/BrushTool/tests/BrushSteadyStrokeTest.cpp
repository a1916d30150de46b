#include "Application/BrushTool/BrushOverlayArt.h"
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

// What the brush asked the drawing functions for.
struct SteadyArtCall {
    bool ellipse = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; ///< line ends; centre and radius of an ellipse
    ktColor color;
    float width = 0;
    std::vector<float> dashes;
};
std::vector<SteadyArtCall> gSteadyArtCalls;

// The pixels a line of the stand-in covers: one per half-pixel step.
std::set<std::pair<int, int>> steadyLinePixels(float x0, float y0, float x1, float y1) {
    std::set<std::pair<int, int>> pixels;
    const int steps = 2 * static_cast<int>(std::max(std::fabs(x1 - x0), std::fabs(y1 - y0))) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const int x = static_cast<int>(std::floor(x0 + t * (x1 - x0)));
        const int y = static_cast<int>(std::floor(y0 + t * (y1 - y0)));
        if (x >= 0 && y >= 0 && x < 401 && y < 401)
            pixels.insert({x, y});
    }
    return pixels;
}

// Plain memory images; lines plotted opaque so that what a redraw leaves
// behind can be seen, ellipses only noted.
struct SteadyArtScope {
    SteadyArtScope() {
        gSteadyArtCalls.clear();
        BrushOverlayArt& art = brushOverlayArt();
        art.create = [](int32_t w, int32_t h) -> ilImage* {
            return new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar,
                                     DimensionOrder::Interleaved);
        };
        art.line = [](ilImage* image, float x0, float y0, float x1, float y1, const ktColor& c,
                      float width, const float* dashes, int32_t dashCount) {
            SteadyArtCall call;
            call.x0 = x0, call.y0 = y0, call.x1 = x1, call.y1 = y1, call.color = c;
            call.width = width;
            call.dashes.assign(dashes, dashes + dashCount);
            gSteadyArtCalls.push_back(call);
            for (const auto& [x, y] : steadyLinePixels(x0, y0, x1, y1))
                (void)image->fillRectWithColor(x, y, 1, 1, ktColor(1.0f, 1.0f, 1.0f, 1.0f));
        };
        art.ellipse = [](ilImage*, float cx, float cy, float radius, float, float, const ktColor& c,
                         float width) {
            SteadyArtCall call;
            call.ellipse = true;
            call.x0 = cx, call.y0 = cy, call.x1 = radius, call.color = c, call.width = width;
            gSteadyArtCalls.push_back(call);
        };
        userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f) = 0.2f;
        setSteadyStrokeFlag(true);
    }
    ~SteadyArtScope() {
        brushOverlayArt() = BrushOverlayArt();
        setSteadyStrokeFlag(false);
        userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f) = 0.2f;
    }
};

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
    for (int i = 0; i < 90; ++i) {
        const float a = static_cast<float>(i) * 0.2f;
        brush.continueStroke(60.0f + 35.0f * std::cos(a), 24.0f + 20.0f * std::sin(a), 0.5f);
    }
    EXPECT_EQ(brush.sampleCount(), 0);
    ASSERT_NE(brush.ropeImage(), nullptr);

    // Pulling right to x = 140: the brush follows 40 pixels behind, to 100.
    for (float x = 96.0f; x <= 140.0f; x += 2.0f)
        brush.continueStroke(x, 24.0f, 0.5f);
    EXPECT_GT(brush.sampleCount(), 0);
    // The rope runs from the pen to the brush in the picture's own
    // pixels, white and solid, then light blue dashed over it.
    ASSERT_GE(gSteadyArtCalls.size(), 2u);
    const SteadyArtCall& white = gSteadyArtCalls[gSteadyArtCalls.size() - 2];
    const SteadyArtCall& blue = gSteadyArtCalls.back();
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
    brush.continueStroke(230.0f, 170.0f, 0.5f);
    brush.continueStroke(150.0f, 60.0f, 0.5f);
    brush.continueStroke(120.0f, 200.0f, 0.5f);
    ASSERT_NE(brush.ropeImage(), nullptr);
    EXPECT_EQ(brush.ropeImage()->getWidth(), 401);
    EXPECT_EQ(brush.ropeImage()->getHeight(), 401);
    // Only the last line shows: the earlier ones were cleared away.
    const SteadyArtCall& last = gSteadyArtCalls.back();
    EXPECT_EQ(litPixels(brush.ropeImage()), steadyLinePixels(last.x0, last.y0, last.x1, last.y1));
    brush.endStroke();
}

TEST(TpBrushSteadyStroke, TheTimerStopsOnEveryWayOut) {
    const int32_t before = ktTimer::runningCount();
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
    EXPECT_GE(paintedColumns(canvas, 20), 70);
}
