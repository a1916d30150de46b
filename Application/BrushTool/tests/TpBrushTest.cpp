/*
 * Drives the brush as a pen would, by emitting the tool manager's signals over a small canvas, and
 * checks what comes out: the events on the brush's recorder, the pixels of the layer, and the
 * cursor or hover dab on show. Brush, colour and paint manager are reached through free functions,
 * so a test sets them before it draws. Tests that compare event lists empty the recorder first.
 * The replay test joins the two sides: copies of the recorded events, performed by a separate
 * action, must give the same pixels as the live stroke.
 */
#include "Application/BrushTool/TpBrush.h"

#include "Application/Actions/TpPreviewDeltaEvent.h"
#include "Application/Actions/ktActionEvent.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpCanvasCursor.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Values/ktDictionary.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"

#include "BrushTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using brushtest::BrushCanvas;

namespace {

TpPenEvent pen(float x, float y, float pressure) {
    return TpPenEvent(x, y, pressure, 0u, TpPenEvent::Pen);
}

// A horizontal stroke through the tool manager's pen signals, one sample
// every `step` pixels.
void drawLine(float x0, float x1, float y, float pressure, float step = 1.0f) {
    // The pen goes down at x0 and the drags start one step later, so x0 equal to x1 gives a tap
    // with no drag at all. The pen lifts at x1 with zero pressure, even if the step does not land
    // there exactly.
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.penDown.emit(pen(x0, y, pressure));
    for (float x = x0 + step; x <= x1; x += step)
        tools.penDrag.emit(pen(x, y, pressure));
    tools.penUp.emit(pen(x1, y, 0.0f));
}

// Type ids in recording order. A brush without a recorder gives an empty list, the same as a
// recorder without events.
std::vector<uint16_t> recordedTypes(const TpBrush& brush) {
    std::vector<uint16_t> types;
    if (const TpBrushAction* recorder = brush.recorder())
        for (int32_t i = 0; i < recorder->events().size(); ++i)
            types.push_back(recorder->events()[i]->typeId());
    return types;
}

// What a playback does first: the random draws and the dither restart.
void restartRandomness() {
    // Both sources of variation have to restart. With only one of them reset, two runs of the same
    // stroke could still differ in their pixels.
    seedStrokeRandomness(1);
    Pixel::resetPixelDitherState();
}

// Hands the recorder's events to a new action, so that the next stroke
// starts on an empty recorder.
void restartRecorder(TpBrush& brush) {
    brush.deactivate();
    brush.activate();
}

} // namespace

TEST(TpBrush, LiveStrokeIsRecordedThenPainted) {
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush(3.0f, 3.0f);
    restartRecorder(canvas.brush());
    drawLine(10.0f, 50.0f, 20.0f, 0.5f);

    const std::vector<uint16_t> types = recordedTypes(canvas.brush());
    // One down, 40 drags (x = 11 to 50) and one up make 42. This is an assertion that stops the
    // test, since front() and back() need a list that is not empty.
    ASSERT_EQ(types.size(), 42u);
    EXPECT_EQ(types.front(), TpStrokeDownEvent::kTypeId);
    EXPECT_EQ(types.back(), TpStrokeUpEvent::kTypeId);
    // Writing i + 1 < size() instead of subtracting from the unsigned size keeps the bound from
    // wrapping round.
    for (size_t i = 1; i + 1 < types.size(); ++i)
        EXPECT_EQ(types[i], TpStrokeDeltaEvent::kTypeId) << i;

    uint8_t rgba[4];
    canvas.pixel(30, 20, rgba);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 255);
    // With radius 3 the stroke spans about y = 17 to 23 and begins near x = 7, so (30, 30) and (5,
    // 20) lie clear of it.
    EXPECT_EQ(canvas.alphaAt(30, 30), 0);
    EXPECT_EQ(canvas.alphaAt(5, 20), 0);
    EXPECT_FALSE(thePaintManager().isStrokeActive());
}

TEST(TpBrush, LongJumpsBecomePointEventsAndDeltasFollowThem) {
    BrushCanvas canvas(400, 48);
    brushtest::useRedBrush();
    restartRecorder(canvas.brush());
    // The distance is measured from the previous sample, whatever event that became: after the
    // point event at 148, the move to 150 is a delta of 2 again. The two long moves, +128 and
    // -127, sit on either side of the limit.
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.penDown.emit(pen(10, 20, 0.5f));
    tools.penDrag.emit(pen(20, 20, 0.5f));
    tools.penDrag.emit(pen(148, 20, 0.5f)); // 128 pixels: too far for a delta
    tools.penDrag.emit(pen(150, 20, 0.5f));
    tools.penDrag.emit(pen(23, 20, 0.5f)); // 127 pixels back: fits
    tools.penUp.emit(pen(23, 20, 0.0f));
    const std::vector<uint16_t> expected = {
        TpStrokeDownEvent::kTypeId,  TpStrokeDeltaEvent::kTypeId, TpStrokePointEvent::kTypeId,
        TpStrokeDeltaEvent::kTypeId, TpStrokeDeltaEvent::kTypeId, TpStrokeUpEvent::kTypeId};
    EXPECT_EQ(recordedTypes(canvas.brush()), expected);
}

TEST(TpBrush, HoverSamplesArePreviewPointsThenDeltas) {
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush();
    restartRecorder(canvas.brush());
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.penMove.emit(pen(10, 10, 0));
    tools.penMove.emit(pen(12, 10, 0));
    tools.penDown.emit(pen(12, 10, 0.5f));
    tools.penUp.emit(pen(12, 10, 0));
    // The stroke in between breaks the hover sequence. This sample is only 2 pixels from the last
    // position, yet it must be recorded as a full point before deltas can resume.
    tools.penMove.emit(pen(14, 10, 0));
    tools.penMove.emit(pen(15, 10, 0));
    const std::vector<uint16_t> expected = {
        TpPreviewPointEvent::kTypeId, TpPreviewDeltaEvent::kTypeId, TpStrokeDownEvent::kTypeId,
        TpStrokeUpEvent::kTypeId,     TpPreviewPointEvent::kTypeId, TpPreviewDeltaEvent::kTypeId};
    EXPECT_EQ(recordedTypes(canvas.brush()), expected);
}

TEST(TpBrush, ATapPaintsADotAtTheSmallestRadius) {
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush(2.0f, 10.0f);
    // Equal ends make this a down and an up with no drag. Full pressure would suggest the radius
    // of 10, but the pixel 6 away stays empty, so the dot uses the radius of 2.
    drawLine(30.0f, 30.0f, 20.0f, 1.0f);
    EXPECT_GT(canvas.alphaAt(30, 20), 240);
    EXPECT_EQ(canvas.alphaAt(36, 20), 0); // beyond the smallest radius

    // A smearing brush lays no dot.
    canvas.clearLayer();
    // Works on a copy of the current brush, which takes effect only when it is set again.
    TpBrushParameters smear = currentBrushParameters();
    smear.smear = true;
    setCurrentBrushParameters(smear);
    drawLine(30.0f, 30.0f, 20.0f, 1.0f);
    EXPECT_EQ(canvas.alphaAt(30, 20), 0);
}

TEST(TpBrush, AFirstSampleAtFullPressureStartsThin) {
    // Samples 4 pixels apart from x = 10: the second (x = 18) is painted at
    // a tenth of its pressure when the stroke tapers, at full size when not.
    const struct {
        // 1.0 and 0.999 are nearly the same pressure, so the difference in the result comes from
        // the test for full pressure and not from the size of the dab.
        float pressure;
        bool covered;
    } cases[] = {{1.0f, false}, {0.999f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressure);
        BrushCanvas canvas(96, 64);
        brushtest::useRedBrush(1.0f, 8.0f);
        drawLine(10.0f, 70.0f, 30.0f, c.pressure, 4.0f);
        // Row 36 is 6 pixels below the stroke: within the largest radius of 8, but well outside a
        // dab near the smallest radius of 1. At x = 60 the taper is over and both cases cover it.
        EXPECT_EQ(canvas.alphaAt(18, 36) != 0, c.covered);
        EXPECT_EQ(canvas.alphaAt(60, 36), 255); // full size further on
    }
}

TEST(TpBrush, HiddenAndLockedLayersRefuseTheStroke) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which);
        BrushCanvas canvas(64, 48);
        brushtest::useRedBrush();
        restartRecorder(canvas.brush());
        if (which == 0)
            canvas.layer->visible = false;
        else
            canvas.layer->locked = true;
        drawLine(10.0f, 40.0f, 20.0f, 0.5f);
        // A refused stroke must leave no events either, or a later replay would contain a stroke
        // that was never painted.
        EXPECT_TRUE(recordedTypes(canvas.brush()).empty());
        // The layer is made visible and unlocked again before its pixels are read, so the zero
        // below means nothing was painted and not that the layer was hidden.
        canvas.layer->visible = true;
        canvas.layer->locked = false;
        EXPECT_EQ(canvas.alphaAt(25, 20), 0);
    }
}

TEST(TpBrush, AnEraserOnLockedTransparencyIsRefused) {
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush(4.0f, 4.0f);
    drawLine(10.0f, 50.0f, 20.0f, 1.0f);
    ASSERT_EQ(canvas.alphaAt(30, 20), 255);

    TpBrushParameters eraser = currentBrushParameters();
    // A paint opacity of zero is what turns this brush into an eraser. Its radius of 4 is kept
    // from the red brush.
    eraser.paintOpacity = 0.0f;
    setCurrentBrushParameters(eraser);
    canvas.layer->preserveTransparency = 1;
    drawLine(25.0f, 35.0f, 20.0f, 1.0f); // warned about, not painted
    EXPECT_EQ(canvas.alphaAt(30, 20), 255);

    canvas.layer->preserveTransparency = 0;
    drawLine(25.0f, 35.0f, 20.0f, 1.0f);
    EXPECT_EQ(canvas.alphaAt(30, 20), 0);
    // The erasing stroke ends at x = 35 and reaches about 4 pixels further, so the paint at 45 has
    // to survive.
    EXPECT_EQ(canvas.alphaAt(45, 20), 255);
}

TEST(TpBrush, ReplayingTheRecorderRepaintsTheSamePixels) {
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush(1.0f, 5.0f);
    restartRecorder(canvas.brush());
    // Called just before the live stroke and again just before the replay, so both begin from the
    // same random and dither state. Anything that draws random numbers between this call and the
    // stroke would break the comparison.
    restartRandomness();
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.penDown.emit(pen(8, 8, 0.2f));
    // Each step moves 1.5 by 1 pixels, short enough for deltas, while pressure climbs from 0.2 to
    // 0.95. It stays below full pressure throughout, and the last drag is at (53, 38), where the
    // pen lifts.
    for (int i = 1; i <= 30; ++i)
        tools.penDrag.emit(pen(8.0f + float(i) * 1.5f, 8.0f + float(i), 0.2f + float(i) / 40.0f));
    tools.penUp.emit(pen(53, 38, 0));
    const std::vector<uint32_t> live = canvas.pixels();

    // The events, replayed by an action of their own with another brush
    // and colour current, paint the recorded brush and colour again.
    ktDynArrayOf<ktActionEvent*> events;
    TpBrushAction* recorder = canvas.brush().recorder();
    ASSERT_NE(recorder, nullptr);
    for (int32_t i = 0; i < recorder->events().size(); ++i) {
        // Copying through the value dictionary also tests that an event survives being written out
        // and read back. The dictionary is released once the copy has taken its values.
        ktDictionary* values = recorder->events()[i]->getValues();
        ktActionEvent* copy = nullptr;
        switch (recorder->events()[i]->typeId()) {
        case TpStrokeDownEvent::kTypeId:
            copy = new TpStrokeDownEvent;
            break;
        case TpStrokeDeltaEvent::kTypeId:
            copy = new TpStrokeDeltaEvent;
            break;
        case TpStrokePointEvent::kTypeId:
            copy = new TpStrokePointEvent;
            break;
        // Whatever is not a down, delta or point becomes an up event. That suits this stroke,
        // which has no hover samples; a recording with preview events would need cases of its own.
        default:
            copy = new TpStrokeUpEvent;
            break;
        }
        copy->setValues(values);
        values->unref();
        events.pushBack(copy);
    }
    canvas.clearLayer();
    // Template 1 and blue replace the red brush, so a replay that used the current settings
    // instead of the recorded ones would not match.
    setCurrentBrushParameters(brushTemplate(1));
    setCurrentPaintColor(ktColor(0.0f, 0.0f, 1.0f, 1.0f));
    TpBrushAction replay(false);
    replay.setEvents(events);
    restartRandomness();
    EXPECT_TRUE(replay.perform());
    EXPECT_EQ(canvas.pixels(), live);
}

TEST(TpBrush, CanvasCursorRefusesLayersItCannotPaint) {
    BrushCanvas canvas(64, 48);
    TpSketchViewController* view = TpSketchViewController::current();
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* name;
        bool visible;
        bool locked;
        int32_t kind;
    };
    const Case cases[] = {
        {"paintable", true, false, TpCanvasCursor::Brush},
        {"hidden", false, false, TpCanvasCursor::Refusal},
        {"locked", true, true, TpCanvasCursor::Refusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.layer->visible = c.visible;
        canvas.layer->locked = c.locked;
        // Starting from the arrow in each case proves that updateCursor set the kind, and that it
        // is not left over from the case before.
        view->setCursor(TpCanvasCursor::Arrow);
        canvas.brush().updateCursor(0.0f, 0.0f);
        EXPECT_EQ(view->cursorKind(), c.kind);
    }
    canvas.layer->visible = true;
    canvas.layer->locked = false;
    // Activating the brush shows its cursor at once.
    view->setCursor(TpCanvasCursor::Arrow);
    restartRecorder(canvas.brush());
    EXPECT_EQ(view->cursorKind(), TpCanvasCursor::Brush);
}

namespace {

// Painted pixels of the layer as it is shown (a proxy's working copy while
// proxy mode is on), counted in the columns [x0, x1).
int32_t paintedIn(const BrushCanvas& canvas, int32_t x0, int32_t x1) {
    // Pixels are stored row by row with alpha in the top byte, so the shift leaves a nonzero value
    // for a pixel with any coverage.
    const std::vector<uint32_t> all = canvas.pixels();
    int32_t count = 0;
    for (int32_t y = 0; y < canvas.height; ++y)
        for (int32_t x = x0; x < x1; ++x)
            count += (all[size_t(y) * size_t(canvas.width) + size_t(x)] >> 24) != 0;
    return count;
}

} // namespace

TEST(TpBrush, HoveringShowsADabThatLeavingTheCanvasTakesAway) {
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush(3.0f, 8.0f);
    restartRecorder(canvas.brush());
    // The image is remembered by address, to check at the end that leaving proxy mode puts back
    // the very same one and not a copy.
    ilImage* own = canvas.layer->colorImage.get();
    TpSketchToolManager& tools = TpSketchToolManager::instance();

    tools.penMove.emit(pen(20, 20, 0));
    ASSERT_TRUE(canvas.stack->isInProxy());
    const int32_t dab = paintedIn(canvas, 0, canvas.width);
    EXPECT_GT(dab, 10);
    // A disc of radius 3 covers about 28 pixels and one of radius 8 about 200, so the bounds of 10
    // and 60 separate the two with room for soft edges.
    EXPECT_LT(dab, 60) << "the smallest radius, not the largest";

    // A second hover sample moves the dab: only one is shown.
    tools.penMove.emit(pen(40, 20, 0));
    EXPECT_EQ(paintedIn(canvas, 0, 30), 0);
    EXPECT_GT(paintedIn(canvas, 30, canvas.width), 10);

    tools.pointerLeft.emit();
    EXPECT_FALSE(canvas.stack->isInProxy());
    EXPECT_EQ(canvas.layer->colorImage.get(), own);
    EXPECT_EQ(paintedIn(canvas, 0, canvas.width), 0) << "the layer itself was never painted";
}

TEST(TpBrush, APenDownTakesTheHoverDabAwayBeforePainting) {
    BrushCanvas canvas(64, 48);
    brushtest::useRedBrush(3.0f, 3.0f);
    restartRecorder(canvas.brush());
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.penMove.emit(pen(10, 20, 0));
    // Confirms the dab is there to begin with; otherwise the empty columns checked after the
    // stroke would prove nothing.
    ASSERT_GT(paintedIn(canvas, 0, 20), 0);

    drawLine(40.0f, 50.0f, 20.0f, 1.0f);
    EXPECT_FALSE(canvas.stack->isInProxy());
    EXPECT_EQ(paintedIn(canvas, 0, 30), 0);
    EXPECT_GT(paintedIn(canvas, 30, canvas.width), 0);
}

TEST(TpBrush, NoHoverDabForSmearModesSuspendedInputOrAHiddenLayer) {
    for (int which = 0; which < 4; ++which) {
        SCOPED_TRACE(which);
        BrushCanvas canvas(64, 48);
        brushtest::useRedBrush(3.0f, 8.0f);
        restartRecorder(canvas.brush());
        PaintManager& manager = thePaintManager();
        // A copy of the manager's settings, so changing the paint mode has no effect until it is
        // handed back with setStrokeSettings.
        StrokeSettings settings = *manager.getStrokeSettings();
        if (which < 2) {
            // Cases 0 and 1 use paint modes 2 and 4, case 2 suspends input and case 3 hides the
            // layer. Each sets one obstacle only, so each must be enough by itself.
            settings.paintMode = which == 0 ? 2 : 4;
            manager.setStrokeSettings(settings);
        } else if (which == 2) {
            setBrushInputSuspended(1);
        } else {
            canvas.layer->visible = false;
        }
        TpSketchToolManager::instance().penMove.emit(pen(20, 20, 0));
        // The suspension is not tied to the canvas, so it is lifted in every case; left on, it
        // would suppress the dab in later cases and hide their own reason. The paint mode is put
        // back to 0 below for the same purpose.
        setBrushInputSuspended(0);
        canvas.layer->visible = true;
        EXPECT_FALSE(canvas.stack->isInProxy());
        EXPECT_EQ(paintedIn(canvas, 0, canvas.width), 0);
        settings.paintMode = 0;
        manager.setStrokeSettings(settings);
    }
}
