/*
 * Checks strokes held to a straight line: level or upright with Shift, along a diagonal with the
 * diagonal key. The first test runs a table of pen paths, each on a canvas of its own, and looks
 * for paint on the expected line and none where the pen really went. The second checks that such a
 * line starts at full width.
 */
#include "Application/BrushTool/TpBrush.h"
#include "Application/Tools/TpHotkeyHandler.h"
#include "Application/Tools/TpPenEvent.h"

#include "BrushTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using brushtest::BrushCanvas;

namespace {

using CanvasPoint = std::pair<int32_t, int32_t>;

struct LineCase {
    const char* name;
    bool shift;
    bool diagonalKey;
    CanvasPoint down;
    std::vector<std::pair<float, float>> samples;
    // Points on the constrained line that must carry paint; the clear ones lie mostly on the pen's
    // own path, so a line that was not held straight shows up there.
    std::vector<CanvasPoint> painted;
    std::vector<CanvasPoint> clear;
};

} // namespace

TEST(TpBrushStraightLine, TheFirstMoveTenPixelsOutFixesTheDirection) {
    const LineCase cases[] = {
        // A shaky start within ten pixels does not count; the move to
        // (40, 24) is flat enough for a horizontal line at y = 20.
        {"horizontal",
         true,
         false,
         {20, 20},
         {{22, 23}, {25, 26}, {40, 24}, {70, 34}},
         {{20, 20}, {45, 20}, {70, 20}},
         {{25, 26}, {70, 34}, {45, 30}}},
        // A slope of exactly 1 is horizontal.
        {"slope one",
         true,
         false,
         {20, 20},
         {{21, 21}, {35, 35}, {60, 40}},
         {{40, 20}, {60, 20}},
         {{35, 35}, {60, 40}}},
        {"vertical",
         true,
         false,
         {30, 8},
         {{31, 9}, {33, 30}, {40, 50}},
         {{30, 8}, {30, 30}, {30, 50}},
         {{40, 50}, {36, 40}}},
        // The diagonal key: rising along (x + t, y + t) with t the smaller
        // offset.
        {"rising diagonal",
         false,
         true,
         {10, 10},
         {{11, 11}, {30, 26}, {45, 40}},
         {{10, 10}, {25, 25}, {40, 40}},
         {{45, 40}, {40, 30}}},
        {"falling diagonal",
         false,
         true,
         {10, 50},
         {{11, 49}, {30, 33}, {45, 20}},
         {{10, 50}, {25, 35}, {40, 20}},
         {{45, 20}}},
        {"plain stroke follows the pen",
         false,
         false,
         {20, 20},
         {{22, 23}, {40, 24}, {70, 34}},
         {{22, 23}, {40, 24}},
         {{45, 20}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        BrushCanvas canvas(96, 64);
        brushtest::useRedBrush(2.0f, 2.0f);
        // Set before beginStroke and let go after endStroke, so it is held for the whole stroke.
        setDiagonalLineKeyHeld(c.diagonalKey);
        TpBrush& brush = canvas.brush();
        // In the rising case the pen at (45, 40) is 35 across and 30 down from (10, 10). The
        // smaller offset, 30, gives the line's end (40, 40).
        brush.beginStroke(float(c.down.first), float(c.down.second),
                          c.shift ? TpPenEvent::ShiftModifier : 0u);
        for (const auto& [x, y] : c.samples)
            brush.continueStroke(x, y, 0.5f);
        brush.endStroke();
        setDiagonalLineKeyHeld(false);
        for (const CanvasPoint& p : c.painted)
            EXPECT_NE(canvas.alphaAt(p.first, p.second), 0) << p.first << ", " << p.second;
        for (const CanvasPoint& p : c.clear)
            EXPECT_EQ(canvas.alphaAt(p.first, p.second), 0) << p.first << ", " << p.second;
    }
}

TEST(TpBrushStraightLine, AStraightLineNeverTapers) {
    BrushCanvas canvas(96, 40);
    brushtest::useRedBrush(1.0f, 6.0f);
    TpBrush& brush = canvas.brush();
    brush.beginStroke(10.0f, 20.0f, TpPenEvent::ShiftModifier);
    for (float x = 14.0f; x <= 80.0f; x += 4.0f)
        brush.continueStroke(x, 20.0f, 1.0f);
    brush.endStroke();
    // Full radius from the down point on: a taper would start at a twentieth
    // of it.
    EXPECT_NE(canvas.alphaAt(14, 25), 0);
    EXPECT_NE(canvas.alphaAt(24, 25), 0);
}
