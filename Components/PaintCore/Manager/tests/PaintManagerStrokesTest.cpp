/*
 * Paints whole strokes through the paint manager and reads the layer's pixels back to judge them.
 * Settings and paint parameters are set first; beginStroke then fixes them and opens a pending
 * undo record, points are added, and endStroke finishes the painting and hands over the record's
 * handle, through which the list undoes and redoes the stroke. The tests cover repeatable
 * dithering, limits on points, refusals, confinement, guide curves and the paint modes. Guide
 * curves are served by a small polyline put into the host's callback table.
 */
#include "Components/PaintCore/Manager/PaintManager.h"

#include "Components/Geometry/Kernel/agRecords.h"

#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Manager/PntUndoStroke.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "UndoTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

using namespace managertest;

namespace {

// One 64 x 64 stack with one layer, and a hard set of defaults: opaque red, radius 3, points
// joined without smoothing. Tests change only the settings they are about.
class PaintManagerStrokes : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        host.resizeView(64, 64);
        handle = newStack();
        stack = manager.getStack(handle);
        layer = addLayer(stack, makeLayer(0x1));
        StrokeSettings settings;
        settings.interpolation = 0;
        manager.setStrokeSettings(settings);
        PaintParams params;
        params.color = ktColor(1, 0, 0, 1);
        // Equal lower and upper limits take pressure out of play, so the size and opacity are the
        // same at each point.
        params.radiusMin = params.radiusMax = 3;
        params.opacityMin = params.opacityMax = 1;
        manager.setPaintParams(params, true);
    }

    /// A stroke from (x0, y0) to (x1, y1) in view coordinates.
    void stroke(float x0, float y0, float x1, float y1, float radius = 3) {
        manager.beginStroke();
        // Eight steps give nine points, both ends included: from x = 10 to 40 they lie 3.75 pixels
        // apart.
        const int steps = 8;
        for (int i = 0; i <= steps; ++i)
            manager.addStrokePoint(x0 + (x1 - x0) * float(i) / steps,
                                   y0 + (y1 - y0) * float(i) / steps, radius, 1, 1, 0);
        manager.endStroke();
    }
    // The image is fetched from the layer at each call, because undo and redo can put a different
    // image object there.
    uint32_t at(int32_t x, int32_t y) { return pixelAt(layer->colorImage.get(), x, y); }
    std::vector<uint32_t> canvasPixels() {
        std::vector<uint32_t> pixels(64 * 64);
        (void)layer->colorImage->readRegion(0, 0, 0, 64, 64, 1, pixels.data(), 0, 0, 0, 64, 64, 1,
                                            nullptr);
        return pixels;
    }
    // Alpha is the top byte of a pixel: 0xff0000ff gives 255.
    static uint8_t alpha(uint32_t pixel) { return uint8_t(pixel >> 24); }

    int32_t handle = -1;
    LayerStack* stack = nullptr;
    Layer* layer = nullptr;
};

} // namespace

TEST_F(PaintManagerStrokes, AStrokePaintsTheLayerAndLeavesOneRecord) {
    // Only the address is kept, for comparison: after undo the layer must hold this same object,
    // not an equal copy of it.
    ilImage* before = layer->colorImage.get();
    stroke(10, 20, 40, 20);
    EXPECT_GT(alpha(at(25, 20)), 200);
    // Row 40 is 20 rows below the path, far outside the radius of 3.
    EXPECT_EQ(at(25, 40), 0u);
    ASSERT_EQ(list->count(), 1);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_TRUE(list->isKind(handed[0], "OxrStroke"));
    EXPECT_FALSE(manager.isStrokeActive());
    EXPECT_EQ(manager.pendingUndo, nullptr);
    EXPECT_EQ(host.viewPixel(25, 20) >> 24, 0xffu) << "the view shows the stroke";

    // Undo through the database brings the very image back.
    bool changed = false;
    EXPECT_TRUE(list->undo(handed[0], &changed));
    EXPECT_EQ(layer->colorImage.get(), before);
    EXPECT_EQ(at(25, 20), 0u);
    EXPECT_TRUE(list->redo(handed[0], &changed));
    EXPECT_GT(alpha(at(25, 20)), 200);
}

// A recording played back must paint what the live session painted: a
// stroke blends with the same dither values whatever blended before it and
// however often the view was redrawn while it ran (a live session redraws
// far more often than a player).
TEST_F(PaintManagerStrokes, AStrokeBlendsAlikeWhateverWasShownOrBlendedBefore) {
    PaintParams params;
    // Fractional colours and an opacity of 0.37 seldom land on whole byte values (0.37 * 255 =
    // 94.35), so a different dither value would show as a different rounding.
    params.color = ktColor(0.2f, 0.6f, 0.9f, 1);
    params.radiusMin = params.radiusMax = 5;
    params.opacityMin = params.opacityMax = 0.37f;
    manager.setPaintParams(params, true);
    auto paint = [&](bool redrawing) {
        manager.beginStroke();
        const int steps = 16;
        for (int i = 0; i <= steps; ++i) {
            // The points run from (8, 12) to (48, 42). Halfway, at i = 8, the stroke passes (28,
            // 27), the pixel probed below.
            manager.addStrokePoint(8 + 40.0f * float(i) / steps, 12 + 30.0f * float(i) / steps, 5,
                                   1, 1, 0);
            if (redrawing)
                manager.redrawCurrentStack();
        }
        manager.endStroke();
        manager.redrawCurrentStack();
    };
    // Twice over itself: the second pass blends onto partly covered pixels,
    // where the dither decides the rounding.
    paint(false);
    paint(false);
    const std::vector<uint32_t> quiet = canvasPixels();
    ASSERT_GT(alpha(quiet[size_t(27) * 64 + 28]), 0);
    bool changed = false;
    // Undo goes from the newest record to the oldest until the layer is empty again, so the second
    // round starts from the same pixels as the first.
    while (!handed.empty()) {
        ASSERT_TRUE(list->undo(handed.back(), &changed));
        handed.pop_back();
    }
    ASSERT_EQ(at(28, 27), 0u);

    // Blends of other work moved the sequence on; the view is redrawn at
    // every point.
    Pixel::pixelDither.ditherCounter = 41;
    Pixel::pixelDither.ditherUsed = 1;
    paint(true);
    // The two strokes start from different counters, 41 and 170. The pictures can only agree if a
    // stroke sets its own dither start instead of carrying on from what it finds.
    Pixel::pixelDither.ditherCounter = 170;
    paint(true);
    EXPECT_NE(host.viewPixel(28, 27), 0xffffffffu) << "the redraws showed the strokes";
    const std::vector<uint32_t> busy = canvasPixels();
    // Counting the differences gives a short failure message instead of a listing of 4096 pixels.
    size_t differing = 0;
    for (size_t i = 0; i < busy.size(); ++i)
        differing += busy[i] != quiet[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(PaintManagerStrokes, HiddenOrLockedLayersAreNotPainted) {
    for (bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "hidden" : "locked");
        // The two flags are set so that one reason applies per round: first hidden but unlocked,
        // then visible but locked.
        layer->visible = !hidden;
        layer->locked = !hidden;
        // Set beforehand, so that finding it false shows that the refused stroke still reset it.
        manager.setPaintedSinceStrokeStart(true);
        stroke(10, 20, 40, 20);
        EXPECT_EQ(at(25, 20), 0u);
        EXPECT_EQ(list->count(), 0);
        EXPECT_FALSE(manager.getPaintedSinceStrokeStart());
    }
}

TEST_F(PaintManagerStrokes, PointsAreNeverTooThin) {
    manager.beginStroke();
    ASSERT_TRUE(manager.isStrokeActive());
    // The five points each probe one limit: radius 0 is raised to 0.01, aspect 0.1 is raised to
    // 0.25, and aspect 1.5 is kept, so 1 is no upper limit.
    manager.addStrokePoint(10, 10, 0, 1, 1, 0);
    manager.addStrokePoint(12, 10, 4, 1, 0.1f, 0);
    manager.addStrokePoint(14, 10, 4, 1, 1.5f, 0);
    const float run[2][2] = {{16, 10}, {18, 10}};
    // A run of points has a higher floor than a single point: radius 0.5 becomes 1 here, where
    // addStrokePoint would only enforce 0.01.
    manager.addStrokePoints(run, 2, 0.5f, 1, 1, 0);
    // The stroke is inspected before endStroke, while the manager still holds it: three single
    // points and two from the run.
    ASSERT_EQ(manager.stroke->pointCount(), 5);
    EXPECT_FLOAT_EQ(manager.stroke->pointAt(0).radius, 0.01f);
    EXPECT_FLOAT_EQ(manager.stroke->pointAt(1).aspect, 0.25f);
    EXPECT_FLOAT_EQ(manager.stroke->pointAt(2).aspect, 1.5f);
    EXPECT_FLOAT_EQ(manager.stroke->pointAt(3).radius, 1.0f);
    manager.endStroke();
}

TEST_F(PaintManagerStrokes, StrokeSettingsAreFixedAtTheStart) {
    StrokeSettings settings = *manager.getStrokeSettings();
    // A spacing below 0.1 is raised to 0.1 when the stroke begins, not when the settings are
    // stored.
    settings.spacingBias = 0.05f;
    settings.redrawSize = 5;
    manager.setStrokeSettings(settings);
    manager.beginStroke();
    EXPECT_FLOAT_EQ(manager.getStrokeSettings()->spacingBias, 0.1f);
    ASSERT_FALSE(host.redrawRequests.empty());
    // The redraw size of 5 becomes an interval of 10 ms.
    EXPECT_EQ(host.redrawRequests.back(), 10);
    settings.paintMode = 3;
    manager.setStrokeSettings(settings); // ignored during the stroke
    EXPECT_EQ(manager.getStrokeSettings()->paintMode, 0);
    manager.endStroke();

    const struct {
        // The expected intervals fit the size plus 5, without the fraction and at most 100: 50.5
        // gives 55, 32 gives 37, and 96 would give 101 but is held at 100.
        float size;
        int32_t ms;
    } cases[] = {{96, 100}, {200, 100}, {50.5f, 55}, {32, 37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        settings.redrawSize = c.size;
        // The local settings still carry the mode 3 that was refused above, so it has to be put
        // back to 0.
        settings.paintMode = 0;
        manager.setStrokeSettings(settings);
        manager.beginStroke();
        EXPECT_EQ(host.redrawRequests.back(), c.ms);
        manager.endStroke();
    }
}

TEST_F(PaintManagerStrokes, WithBgrOrderRedReachesMemoryBlueFirst) {
    manager.bgrOrder = true;
    PaintParams params = *manager.getPaintParams();
    params.radiusMin = params.radiusMax = 6;
    params.profile.index = 4; // solid: full coverage at the centre
    manager.setPaintParams(params, true);
    // Two dabs over each other: the soft rim of one is covered by the other.
    stroke(30, 30, 30, 30, 6);
    // Start and end coincide, so the nine points of a stroke all fall on one spot.
    stroke(30, 30, 30, 30, 6);
    const uint32_t centre = at(30, 30);
    EXPECT_EQ(centre & 0xff, 0u);
    EXPECT_EQ((centre >> 8) & 0xff, 0u);
    // Red sits in bits 16 to 23 instead of the lowest byte, which is now blue; in little-endian
    // memory that puts blue first.
    EXPECT_EQ((centre >> 16) & 0xff, 255u);
    EXPECT_EQ(centre >> 24, 255u);
}

TEST_F(PaintManagerStrokes, SymmetryConfinementKeepsTheFirstPointsHalf) {
    host.resizeView(40, 1000);
    // The display buffer has to follow the resized view before the stroke, since the half is taken
    // from the new height: 1000 / 2 = 500.
    manager.resetStackDisplayBuffer(-2);
    manager.constraintsEnabled = true;
    manager.constrainX = true;
    // The first point, at y = 300, chooses the range 0 to 500. The stroke goes on to 700, but row
    // 480 is painted and row 520 is not.
    stroke(20, 300, 20, 700, 2);
    EXPECT_GT(alpha(at(20, 300)), 0);
    EXPECT_GT(alpha(at(20, 480)), 0);
    EXPECT_EQ(at(20, 520), 0u);
    EXPECT_EQ(at(20, 690), 0u);
    EXPECT_EQ(manager.constraintRange[0], 0);
    EXPECT_EQ(manager.constraintRange[1], 500);
    manager.constraintsEnabled = false;
    manager.constrainX = false;
}

TEST_F(PaintManagerStrokes, UndoGoneOffDuringAStrokeReleasesItsRecord) {
    manager.beginStroke();
    ASSERT_NE(manager.pendingUndo, nullptr);
    // The handle is read while the record is still pending; after endStroke there is no pointer
    // left to ask.
    const int32_t recordHandle = manager.pendingUndo->undoHandle();
    manager.addStrokePoint(10, 10, 3, 1, 1, 0);
    // Undo is switched off between beginStroke and endStroke, so a record exists that can no
    // longer be handed over.
    manager.setUndoSuspended(true);
    manager.endStroke();
    manager.setUndoSuspended(false);
    EXPECT_EQ(manager.pendingUndo, nullptr);
    // The list must not know the handle any more: the record is released, not merely forgotten by
    // the manager.
    EXPECT_EQ(list->find(recordHandle), nullptr);
    EXPECT_TRUE(handed.empty());
}

TEST_F(PaintManagerStrokes, InkStrokesMapPressureThroughTheRanges) {
    PaintParams params = *manager.getPaintParams();
    params.radiusMin = 1;
    params.radiusMax = 5;
    manager.setPaintParams(params, true);
    StrokeSettings settings = *manager.getStrokeSettings();
    settings.interpolation = 1;
    manager.setStrokeSettings(settings);
    // The third number of a point is its pressure. The middle point presses fully, and the pixel
    // checked is at its centre.
    const StrokePointData points[3] = {{10, 10, 0}, {30, 10, 1}, {50, 10, 0.5f}};
    manager.drawInkStroke(points, 3, 1, 0);
    // Drawing a whole ink stroke must leave the caller's interpolation setting as it was.
    EXPECT_EQ(manager.getStrokeSettings()->interpolation, 1);
    EXPECT_EQ(list->count(), 1);
    EXPECT_GT(alpha(at(30, 10)), 0);
    // A hold on the display that stayed above zero would outlast the stroke, so it has to be back
    // at 0.
    EXPECT_EQ(stack->displayHold, 0);
}

TEST_F(PaintManagerStrokes, ApplyBrushNeedsAStack) {
    StrokeSettings settings;
    PaintParams params;
    EXPECT_EQ(manager.applyBrush(settings, params), 0);
    // The same call is made with and without a stack, so the result -1 is due to the missing stack
    // alone.
    dropStacks();
    EXPECT_EQ(manager.applyBrush(settings, params), -1);
}

TEST_F(PaintManagerStrokes, MarkerModeDesaturatesTheStampOnly) {
    StrokeSettings settings = *manager.getStrokeSettings();
    settings.useMarkerBlend = true;
    settings.scaleSaturation = true;
    manager.setStrokeSettings(settings);
    const ktColor red(1, 0, 0, 1);
    // Green is stored first, so the zero green found after the next call proves that red replaced
    // it.
    manager.setPaintColor(ktColor(0, 1, 0, 1), true);
    manager.setPaintColor(red, false);
    EXPECT_EQ(manager.getPaintParams()->color.green, 0.0f) << "kept as given";
    // The same red, now forced, is stored in its desaturated form: its green rises from 0 to more
    // than 0.1.
    manager.setPaintColor(red, true);
    EXPECT_GT(manager.getPaintParams()->color.green, 0.1f) << "kept desaturated when forced";
}

TEST_F(PaintManagerStrokes, ShapeModeThreePaintsIntoTheSecondImage) {
    // The layer's stencil closed in a band, so that a stroke into it shows.
    layer->ensureStencil();
    ilImage* stencil = layer->stencilImage.get();
    ASSERT_NE(stencil, nullptr);
    const uint8_t closed = 0;
    // The box starts at row 10 and is 20 high, closing rows 10 to 29 across the full width. The
    // stroke along row 20 lies well inside.
    stencil->fillRegion(0, 10, 0, 64, 20, 1, &closed, nullptr, nullptr);
    // The image is read through the layer and not through the pointer above, because a stroke may
    // leave another image object in its place.
    auto stencilAt = [&](int32_t x, int32_t y) {
        uint8_t v = 0;
        (void)layer->stencilImage->readRegion(x, y, 0, 1, 1, 1, &v, x, y, 0, 1, 1, 1, nullptr);
        return v;
    };
    ASSERT_EQ(stencilAt(25, 20), 0);

    manager.setShapeMode(3);
    stroke(10, 20, 40, 20);
    EXPECT_EQ(at(25, 20), 0u) << "the colour image is untouched";
    EXPECT_GT(stencilAt(25, 20), 200) << "the stroke went into the stencil";
    // Row 12 is inside the closed band but eight rows from the stroke, so it must keep its 0.
    EXPECT_EQ(stencilAt(25, 12), 0);

    manager.setShapeMode(0);
    stroke(10, 20, 40, 20);
    EXPECT_GT(alpha(at(25, 20)), 200) << "mode 0 paints the colour image";
}

TEST_F(PaintManagerStrokes, APointFarOffTheCanvasPaintsAsOneAtItsEdge) {
    // Both strokes head the same way; only their far ends differ. Each
    // starts from the same random and dither state.
    auto strokeTo = [&](float x) {
        // The randomness and the dither are both put back to a known start, or two strokes could
        // not be compared pixel by pixel.
        seedStrokeRandomness(1);
        Pixel::resetPixelDitherState();
        manager.beginStroke();
        manager.addStrokePoint(10, 20, 3, 1, 1, 0);
        manager.addStrokePoint(x, 20, 3, 1, 1, 0);
        // The stroke holds a few points whatever the sample said.
        EXPECT_LE(manager.stroke->pointCount(), 3);
        manager.endStroke();
    };
    // 2000 is already far beyond the 64 columns, so this stroke gives the picture that any more
    // distant end must also give.
    strokeTo(2000);
    const std::vector<uint32_t> nearby = canvasPixels();
    // A pixel near the right edge is painted, which shows that the stroke runs to the border and
    // is not dropped with its outside point.
    EXPECT_GT(alpha(at(60, 20)), 200);
    bool changed = false;
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_TRUE(list->undo(handed[0], &changed));
    ASSERT_EQ(at(60, 20), 0u);
    strokeTo(1e8f);
    EXPECT_EQ(canvasPixels(), nearby);
}

TEST_F(PaintManagerStrokes, WildPointsEndTheirStroke) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Huge finite values, both infinities and a value that is not a number, which compares false
    // even with itself and so slips through plain range checks.
    const float wild[] = {1e8f, -1e8f, 1e30f, -1e30f, inf, -inf, std::nanf("")};
    for (const float v : wild) {
        for (const bool onX : {true, false}) {
            SCOPED_TRACE(testing::Message() << v << (onX ? " on x" : " on y"));
            manager.beginStroke();
            manager.addStrokePoint(10, 20, 3, 1, 1, 0);
            // Only one coordinate is wild at a time; the other stays at 30, inside the canvas.
            manager.addStrokePoint(onX ? v : 30, onX ? 30 : v, 3, 1, 1, 0);
            manager.addStrokePoint(40, 40, 3, 1, 1, 0);
            // Three points are given, and the stroke may hold only a few more, however far away
            // the middle one claims to be.
            EXPECT_LE(manager.stroke->pointCount(), 8);
            manager.endStroke();
            EXPECT_GT(alpha(at(10, 20)), 200);
            EXPECT_GT(alpha(at(40, 40)), 200);
        }
    }
}

namespace {

/// An open polyline laid out as the geometry library's degree-1 spline
/// record, with curve services over it that count the frees: enough for
/// the paint manager to lay a stroke along it.
struct GuideLine {
    explicit GuideLine(std::vector<std::array<double, 2>> corners) : points(std::move(corners)) {
        // The nodes are sized in one step before their addresses are taken. They link to each
        // other and to the coordinates in points, so resizing either vector or copying the object
        // would leave them pointing at the wrong memory.
        nodes.resize(points.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].Pw = points[i].data();
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
            nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
        }
        spline.id = AG_SPLINE_ID;
        // A spline that is not part of a longer chain is linked to itself in both directions.
        spline.next = spline.prev = &spline;
        spline.dim = 2;
        spline.m = 1;
        // n is the index of the last corner, not their number: two corners give 1.
        spline.n = int(points.size()) - 1;
        spline.node0 = nodes.data();
    }
    /// The services reach the line installed last (plain function entries
    /// carry no state of their own).
    static GuideLine& of(void*) { return *current; }
    // The sum of the straight pieces; the guide from (8, 20) to (56, 20) is 48 long.
    double length() const {
        double total = 0;
        for (size_t i = 1; i < points.size(); ++i)
            total += std::hypot(points[i][0] - points[i - 1][0], points[i][1] - points[i - 1][1]);
        return total;
    }
    /// The arc length of the nearest point of the line.
    double project(const double* p) const {
        // walked holds the length of the pieces already passed, and best the smallest distance so
        // far. For the point (12, 34) on the guide from (8, 20) to (56, 20), u is 4 / 48, so the
        // result is 4 and the distance 14.
        double best = 1e300, at = 0, walked = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            const double dx = points[i][0] - points[i - 1][0], dy = points[i][1] - points[i - 1][1];
            const double len = std::hypot(dx, dy);
            // The foot of the perpendicular as a fraction of the piece. Two equal corners in a row
            // would make len zero here, so a line needs distinct neighbours.
            double u =
                ((p[0] - points[i - 1][0]) * dx + (p[1] - points[i - 1][1]) * dy) / (len * len);
            u = std::clamp(u, 0.0, 1.0);
            const double d =
                std::hypot(points[i - 1][0] + u * dx - p[0], points[i - 1][1] + u * dy - p[1]);
            if (d < best) {
                best = d;
                at = walked + u * len;
            }
            walked += len;
        }
        return at;
    }
    // Walks along the pieces, taking each length off s until the rest fits. On the 48 long guide,
    // s = 30 gives u = 0.625 and x = 38.
    void pointAt(double s, double* p, double* tangent) const {
        for (size_t i = 1; i < points.size(); ++i) {
            const double dx = points[i][0] - points[i - 1][0], dy = points[i][1] - points[i - 1][1];
            const double len = std::hypot(dx, dy);
            // The last piece takes whatever is left, and the clamp below then holds an s past the
            // end at the final corner.
            if (s <= len || i + 1 == points.size()) {
                const double u = std::clamp(s / len, 0.0, 1.0);
                p[0] = points[i - 1][0] + u * dx;
                p[1] = points[i - 1][1] + u * dy;
                // Divided by the length, the direction has length 1, as fits a curve whose
                // parameter is its arc length.
                tangent[0] = dx / len;
                tangent[1] = dy / len;
                return;
            }
            s -= len;
        }
    }
    // Makes this line the one that all the table's entries answer for. It must stay alive while
    // strokes use them, and a second install takes the place of the first.
    void install(PaintHostCallbacks& table) {
        current = this;
        // The curve is the spline under another pointer type. Nothing is allocated, and the
        // entries never look inside the pointer.
        table.ag_curve_from_spline = [](AG_SPLINE* s) { return reinterpret_cast<AG_CURVE*>(s); };
        table.ag_curve_ends_meet = [](AG_CURVE*) { return 0; };
        table.ag_curve_length = [](AG_CURVE* c, double, int*) { return of(c).length(); };
        // Parameter and arc length are the same number here, so t gets a copy of s when the caller
        // asks for it.
        table.ag_length_to = [](void* c, double* point, double* t, double* s) {
            *s = of(c).project(point);
            if (t)
                *t = *s;
            return 0;
        };
        table.ag_curve_param_at_length = [](AG_CURVE* c, double s, double, double* p, double* t,
                                            int*) {
            double tangent[2];
            of(c).pointAt(s, p, tangent);
            *t = s;
            return 1;
        };
        // Only the direction is wanted; the point that pointAt also writes goes into a local that
        // is dropped.
        table.ag_eval_derivative = [](void* c, double t, double* d) {
            double p[2];
            of(c).pointAt(t, p, d);
            return 0;
        };
        // Counts the call and clears the caller's pointer. No memory is released, because the line
        // belongs to the test, which reads its points afterwards.
        table.ag_free = [](void** c) -> void* {
            ++of(*c).frees;
            *c = nullptr;
            return nullptr;
        };
    }

    std::vector<std::array<double, 2>> points;
    std::vector<AG_CNODE> nodes;
    AG_SPLINE spline{};
    int frees = 0;
    static inline GuideLine* current = nullptr;
};

} // namespace

TEST_F(PaintManagerStrokes, AGuideCurveLaysTheStrokeOnItInLayerCoordinates) {
    layer->setOffset(0, 4);
    // The guide runs along view row 20, the pen along row 34: the stamps
    // follow the guide, at layer row 16 under the layer's offset.
    GuideLine line(std::vector<std::array<double, 2>>{{8, 20}, {56, 20}});
    line.install(manager.hostCallbacks());
    StrokeSettings settings = *manager.getStrokeSettings();
    // Kind 2 lays the stroke along the guide; the next test uses kinds 3 and 0, which leave the
    // guide aside.
    settings.interpolation = 2;
    settings.guideCurve = &line.spline;
    manager.setStrokeSettings(settings);
    stroke(12, 34, 50, 34);
    // The layer's offset of 4 comes off the view row: 20 - 4 = 16. The test's own points change
    // because the spline's nodes refer to them.
    EXPECT_EQ(line.points[0][1], 16.0) << "converted in place to layer coordinates";
    EXPECT_EQ(line.points[1][0], 56.0);
    EXPECT_GT(alpha(at(30, 16)), 200);
    // Row 30 is where the pen itself would paint (34 - 4), and row 20 is where the guide would lie
    // without the conversion.
    EXPECT_EQ(at(30, 30), 0u);
    EXPECT_EQ(at(30, 20), 0u);
    EXPECT_EQ(line.frees, 1) << "the stroke frees the curve it adopted, once";
    EXPECT_EQ(manager.getStrokeSettings()->guideCurve, nullptr);
}

TEST_F(PaintManagerStrokes, AGuideCurveNotLaidAlongIsFreedOnce) {
    const struct {
        const char* name;
        int32_t kind;
        bool hidden;
    } cases[] = {{"smoothed beside a guide", 3, false},
                 {"straight", 0, false},
                 {"refused on a hidden layer", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer->visible = !c.hidden;
        // A new line for each case starts with no frees counted and with coordinates that no
        // earlier stroke has converted.
        GuideLine line(std::vector<std::array<double, 2>>{{8, 20}, {56, 20}});
        line.install(manager.hostCallbacks());
        StrokeSettings settings = *manager.getStrokeSettings();
        settings.interpolation = c.kind;
        settings.guideCurve = &line.spline;
        manager.setStrokeSettings(settings);
        stroke(12, 34, 50, 34);
        EXPECT_EQ(line.frees, 1);
        EXPECT_EQ(line.points[0][1], 20.0) << "a curve not laid along is left as it was";
        EXPECT_EQ(manager.getStrokeSettings()->guideCurve, nullptr);
        // The hidden layer takes no paint, so that case can only check the free and the untouched
        // curve. The layer has no offset here, so the pen's row 34 is also the layer's.
        if (!c.hidden) {
            EXPECT_GT(alpha(at(30, 34)), 200) << "painted along the pen";
        }
    }
}

// The smear modes over paint behave as any stroke: undone and redone whole,
// kept inside the selection, mirrored by the symmetry.
TEST_F(PaintManagerStrokes, SmearModesAreUndoneConfinedAndMirrored) {
    std::vector<uint32_t> stripes(64 * 64);
    // Stripes four pixels wide stand across the path of the strokes, so dragging colour sideways
    // has edges to disturb; over a single flat colour it might change nothing.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes[size_t(y) * 64 + x] = (x / 4) % 2 ? 0xffff0000u : 0xff0000ffu;
    auto setStripes = [&] {
        // Written straight into the image, not painted, so restoring the stripes adds no undo
        // record. A failed assertion here leaves only the lambda.
        ASSERT_EQ(layer->colorImage->writeRegion(0, 0, 0, 64, 64, 1, stripes.data(), 0, 0, 0, 64,
                                                 64, 1, nullptr),
                  0);
    };
    // Changed pixels left of x and from x on.
    auto changedSides = [&](int32_t x) {
        const std::vector<uint32_t> now = canvasPixels();
        std::array<int, 2> sides{0, 0};
        // The comparison serves as the array index: 0 for columns left of x, 1 for x and beyond.
        for (int i = 0; i < 64 * 64; ++i)
            sides[(i % 64) >= x] += now[size_t(i)] != stripes[size_t(i)];
        return sides;
    };
    PaintParams params = *manager.getPaintParams();
    params.radiusMin = params.radiusMax = 5;
    params.modeParam2 = 0.5f;
    for (int mode : {2, 3, 4}) {
        SCOPED_TRACE(mode);
        StrokeSettings settings;
        settings.interpolation = 0;
        settings.paintMode = mode;
        manager.setStrokeSettings(settings);
        manager.setPaintParams(params, true);

        setStripes();
        // The records of earlier rounds stay in handed, so one new record is measured against this
        // count.
        const size_t records = handed.size();
        stroke(8, 20, 40, 20, 5);
        const std::vector<uint32_t> after = canvasPixels();
        EXPECT_NE(after, stripes);
        ASSERT_EQ(handed.size(), records + 1);
        bool changed = false;
        ASSERT_TRUE(list->undo(handed.back(), &changed));
        EXPECT_EQ(canvasPixels(), stripes);
        ASSERT_TRUE(list->redo(handed.back(), &changed));
        EXPECT_EQ(canvasPixels(), after);

        setStripes();
        // Everything masked but the box from x = 24 on: the selection.
        manager.selectAllExceptBox(ImageBox(24, 0, 0, 40, 64, 1), -2);
        // The stroke starts at x = 8, outside the selection, and crosses into it at 24. Colour
        // must change on the inner side only.
        stroke(8, 20, 40, 20, 5);
        const std::array<int, 2> confined = changedSides(24);
        EXPECT_EQ(confined[0], 0) << "outside the selection";
        EXPECT_GT(confined[1], 20);
        // Without clearing it, the selection would also mask the left half of the mirrored stroke.
        EXPECT_TRUE(manager.clearSelection(-2));

        setStripes();
        symmetryMirrorX = true;
        // The stroke ends at x = 24 and with radius 5 reaches about 29, short of the middle at 32.
        // Changes on the right side must therefore come from the mirror image.
        stroke(8, 20, 24, 20, 5);
        // Switched off at once, or the next mode's strokes would be mirrored too and spoil its
        // selection check.
        symmetryMirrorX = false;
        const std::array<int, 2> mirrored = changedSides(32);
        EXPECT_GT(mirrored[0], 20);
        EXPECT_GT(mirrored[1], 20);
    }
}

// Every paint mode changes the picture along the stroke's path and nowhere
// far from it, over stripes of middle tones (which every mode, the
// sharpening one too, has room to change), and the change goes with undo.
TEST_F(PaintManagerStrokes, EveryPaintModeChangesThePixelsAlongItsPathOnly) {
    std::vector<uint32_t> stripes(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            stripes[size_t(y) * 64 + x] = (x / 3) % 2 ? 0xff806040u : 0xff4070a0u;
    // Blur and sharpening are switches on the manager and not paint mode numbers, so a case needs
    // these flags beside its number.
    struct Mode {
        const char* name;
        int paintMode;
        bool marker, blur, sharpen;
    };
    const Mode modes[] = {
        {"plain", 0, false, false, false},
        {"marker", 0, true, false, false},
        {"marker by number", 1, false, false, false},
        {"smudge", 2, false, false, false},
        {"blender", 3, false, false, false},
        {"synthetic paint", 4, false, false, false},
        {"blur", 0, false, true, false},
        {"sharpen", 0, false, false, true},
    };
    constexpr int kRow = 20, kFrom = 8, kTo = 40, kRadius = 5;
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        // Each mode starts from the same stripes, so any difference found later belongs to its own
        // stroke.
        ASSERT_EQ(layer->colorImage->writeRegion(0, 0, 0, 64, 64, 1, stripes.data(), 0, 0, 0, 64,
                                                 64, 1, nullptr),
                  0);
        StrokeSettings settings;
        settings.interpolation = 0;
        settings.paintMode = m.paintMode;
        settings.useMarkerBlend = m.marker;
        manager.setStrokeSettings(settings);
        PaintParams params = *manager.getPaintParams();
        params.color = ktColor(0.9f, 0.1f, 0.2f, 1);
        params.radiusMin = params.radiusMax = kRadius;
        params.opacityMin = params.opacityMax = 1;
        params.modeParam1 = params.modeParam2 = 0.5f;
        manager.setPaintParams(params, true);
        manager.setBlurMode(m.blur, true);
        manager.setSharpenMode(m.sharpen, true);

        const size_t records = handed.size();
        stroke(kFrom, kRow, kTo, kRow, kRadius);
        // Both switches go off right after the stroke, so that they cannot reach the next mode.
        manager.setBlurMode(false, false);
        manager.setSharpenMode(false, false);
        const std::vector<uint32_t> after = canvasPixels();
        // Along the path: every column between the ends has a changed pixel
        // within the stamp's reach of the row.
        int columnsUnchanged = 0;
        // Columns 10 to 38 are checked; two pixels at each end are left out, where the rounded
        // stamp covers little.
        for (int x = kFrom + 2; x <= kTo - 2; ++x) {
            bool changed = false;
            for (int y = kRow - kRadius; y <= kRow + kRadius; ++y)
                changed = changed || after[size_t(y) * 64 + x] != stripes[size_t(y) * 64 + x];
            columnsUnchanged += !changed;
        }
        EXPECT_EQ(columnsUnchanged, 0) << "columns along the path the stroke left as they were";
        // Away from the path: nothing beyond the stamp's reach and a pixel
        // of soft edge changed.
        int changedAway = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // The stroke may touch rows 13 to 27 and columns 1 to 47: the path, widened by the
                // radius of 5 and two pixels more on each side.
                const bool near = y >= kRow - kRadius - 2 && y <= kRow + kRadius + 2 &&
                                  x >= kFrom - kRadius - 2 && x <= kTo + kRadius + 2;
                changedAway += !near && after[size_t(y) * 64 + x] != stripes[size_t(y) * 64 + x];
            }
        EXPECT_EQ(changedAway, 0) << "pixels changed away from the path";
        ASSERT_EQ(handed.size(), records + 1) << "one undo step";
        bool changed = false;
        ASSERT_TRUE(list->undo(handed.back(), &changed));
        EXPECT_EQ(canvasPixels(), stripes) << "undo gives the stripes back";
    }
}
