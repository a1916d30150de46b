/*
 * Turns pen samples into stroke events and events back into brush tool calls. The record methods
 * convert view pixels to canvas coordinates and hand one event to recordEvent(); handleEvent()
 * decodes an event into lastPoint_ and drives the brush. Deltas are measured from lastPoint_, so
 * it has to advance by the decoded event, not by the raw sample, or recording and playback would
 * drift apart. perform() decodes the list into a point of its own to learn when an event is due,
 * then passes the event to handleEvent().
 */
#include "Application/BrushTool/TpBrushAction.h"

#include "Application/Actions/TpPreviewDeltaEvent.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktMessagePump.h"
#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/Values/ktActionRegistry.h"

#include <cmath>
#include <new>

namespace {

// Range of a delta in 1/256 pixel: -128 pixels is -32768 and fits, +128 pixels is 32768 and does
// not.
bool fitsShort(int64_t value) {
    return value >= -32768 && value <= 32767;
}

bool fitsUnsignedShort(int64_t value) {
    return value >= 0 && value <= 65535;
}

int64_t truncated(double value) {
    return static_cast<int64_t>(std::trunc(value));
}

// The pixel centre of a decoded position (1/256 pixel), in view pixels.
void pixelCentreInView(const TpStrokePointEvent& point, float& x, float& y) {
    x = static_cast<float>(point.x()) / 256.0f + 0.5f;
    y = static_cast<float>(point.y()) / 256.0f + 0.5f;
    // Converted in place, after the half pixel is added in canvas space: x = 2560 is pixel 10, so
    // 10.5 goes into the transform.
    currentStackToView(x, y);
}

// Factory for the registry. Parameters and events are set only when given; a null result means
// that memory ran out.
ktAction* makeBrushAction(ktDictionary* parameters, ktDynArrayOf<ktActionEvent*>& events) {
    auto* action = new (std::nothrow) TpBrushAction(true);
    if (!action)
        return nullptr;
    if (parameters)
        action->setParameters(parameters);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

} // namespace

TpBrushParameters& replayBrushSnapshot() {
    // One snapshot for all playbacks: a replayed down event overwrites it, and it keeps the last
    // set after perform() returns.
    static TpBrushParameters snapshot;
    return snapshot;
}

TpBrush* currentBrushTool() {
    TpSketchViewController* view = TpSketchViewController::current();
    if (!view)
        return nullptr;
    return dynamic_cast<TpBrush*>(view->toolManager().findTool(TpSketchToolManager::kBrushTool));
}

void registerBrushAction() {
    ktActionRegistry::instance().registerFactory("Brush", &makeBrushAction);
}

TpBrushAction::TpBrushAction(bool registerWithManager) : ktPersistentAction(registerWithManager) {}

TpBrushAction::~TpBrushAction() = default;

ktAction* TpBrushAction::splitForRecording() {
    // The next hover is stored as an absolute point, so that decoding it needs no event from
    // before the split.
    needsAbsolutePreview_ = true;
    return ktPersistentAction::splitForRecording();
}

ktPersistentAction* TpBrushAction::newInstance() {
    return new (std::nothrow) TpBrushAction(false);
}

int64_t TpBrushAction::recordingMilliseconds() const {
    return truncated(recordingSeconds() * 1000.0);
}

// Recording -------------------------------------------------------------------

void TpBrushAction::recordDown(float x, float y, uint32_t modifiers) {
    viewToCurrentStack(x, y);
    needsAbsolutePreview_ = true;
    recordEvent(new TpStrokeDownEvent(x, y, modifiers));
}

void TpBrushAction::recordUp(float x, float y) {
    viewToCurrentStack(x, y);
    recordEvent(new TpStrokeUpEvent(x, y));
}

void TpBrushAction::recordMove(float x, float y, float pressure) {
    viewToCurrentStack(x, y);
    const int64_t dt = recordingMilliseconds() - static_cast<int64_t>(lastPoint_.timeMs());
    const int64_t code = truncated(pressure * 65535.0);
    // Differences in 32-bit arithmetic, as the positions are stored.
    const int32_t fx = static_cast<int32_t>(truncated(x * 256.0));
    const int32_t fy = static_cast<int32_t>(truncated(y * 256.0));
    // Unsigned subtraction wraps where signed subtraction would be undefined. With x = 10.5 and
    // the last position at 2560, fx is 2688 and dx is 128, half a pixel.
    const int64_t dx =
        static_cast<int32_t>(static_cast<uint32_t>(fx) - static_cast<uint32_t>(lastPoint_.x()));
    const int64_t dy =
        static_cast<int32_t>(static_cast<uint32_t>(fy) - static_cast<uint32_t>(lastPoint_.y()));
    // All four must fit or the whole sample goes absolute. A pressure of 1.5, for example, gives
    // code 98302 and takes that path.
    if (fitsShort(dx) && fitsShort(dy) && fitsUnsignedShort(code) && fitsUnsignedShort(dt))
        recordEvent(new TpStrokeDeltaEvent(static_cast<int>(dx), static_cast<int>(dy), pressure,
                                           static_cast<int>(dt)));
    else
        recordEvent(new TpStrokePointEvent(x, y, pressure));
}

void TpBrushAction::recordHover(float x, float y) {
    viewToCurrentStack(x, y);
    // After a down event or a split the first hover has to be absolute; clearing the flag lets the
    // following ones be deltas.
    if (needsAbsolutePreview_) {
        needsAbsolutePreview_ = false;
        recordEvent(new TpPreviewPointEvent(x, y));
        return;
    }
    const int64_t dt = recordingMilliseconds() - static_cast<int64_t>(lastPoint_.timeMs());
    const int32_t fx = static_cast<int32_t>(truncated(x * 256.0));
    const int32_t fy = static_cast<int32_t>(truncated(y * 256.0));
    const int64_t dx =
        static_cast<int32_t>(static_cast<uint32_t>(fx) - static_cast<uint32_t>(lastPoint_.x()));
    const int64_t dy =
        static_cast<int32_t>(static_cast<uint32_t>(fy) - static_cast<uint32_t>(lastPoint_.y()));
    if (fitsShort(dx) && fitsShort(dy) && dt <= 65535)
        recordEvent(new TpPreviewDeltaEvent(static_cast<int16_t>(dx), static_cast<int16_t>(dy),
                                            static_cast<uint16_t>(dt)));
    else
        recordEvent(new TpPreviewPointEvent(x, y));
}

// Execution ---------------------------------------------------------------------

void TpBrushAction::handleEvent(ktActionEvent* event) {
    if (!event)
        return;
    // The brush may be null. lastPoint_ is updated all the same, so that later deltas still start
    // from the right place.
    TpBrush* brush = currentBrushTool();
    float x = 0.0f, y = 0.0f;
    switch (event->typeId()) {
    case TpStrokeDownEvent::kTypeId: {
        const auto* down = static_cast<const TpStrokeDownEvent*>(event);
        // Down events carry pixels and go straight to setPoint(); the point events below carry
        // 1/256 pixel and are divided first.
        lastPoint_.setPoint(down->x(), down->y(), 0.0f, down->timeStamp());
        pixelCentreInView(lastPoint_, x, y);
        if (brush)
            brush->beginStroke(x, y, down->flags());
        break;
    }
    case TpStrokeDeltaEvent::kTypeId:
        // A delta needs lastPoint_ to hold the result of the events before it, so events have to
        // arrive in recorded order.
        lastPoint_.addDelta(*static_cast<const TpStrokeDeltaEvent*>(event));
        pixelCentreInView(lastPoint_, x, y);
        if (brush)
            brush->continueStroke(x, y, lastPoint_.pressure());
        break;
    case TpStrokePointEvent::kTypeId: {
        const auto* point = static_cast<const TpStrokePointEvent*>(event);
        lastPoint_.setPoint(static_cast<float>(point->x()) / 256.0f,
                            static_cast<float>(point->y()) / 256.0f, point->pressure(),
                            point->timeStamp());
        pixelCentreInView(lastPoint_, x, y);
        if (brush)
            brush->continueStroke(x, y, lastPoint_.pressure());
        break;
    }
    case TpPreviewPointEvent::kTypeId: {
        const auto* point = static_cast<const TpPreviewPointEvent*>(event);
        lastPoint_.setPoint(static_cast<float>(point->x()) / 256.0f,
                            static_cast<float>(point->y()) / 256.0f, point->pressure(),
                            point->timeStamp());
        pixelCentreInView(lastPoint_, x, y);
        if (brush)
            brush->showPreview(x, y);
        break;
    }
    case TpPreviewDeltaEvent::kTypeId:
        lastPoint_.addPreviewDelta(*static_cast<const TpPreviewDeltaEvent*>(event));
        pixelCentreInView(lastPoint_, x, y);
        if (brush)
            brush->showPreview(x, y);
        break;
    case TpStrokeUpEvent::kTypeId: {
        const auto* up = static_cast<const TpStrokeUpEvent*>(event);
        // endStroke() takes no position, but the point is still kept, with zero pressure, as the
        // base for what follows.
        lastPoint_.setPoint(up->x(), up->y(), 0.0f, up->timeStamp());
        if (brush)
            brush->endStroke();
        break;
    }
    default:
        break;
    }
}

// Replay --------------------------------------------------------------------------

bool TpBrushAction::perform() {
    if (events().size() <= 1)
        return true;
    // Separate from lastPoint_, which handleEvent() advances only after the wait; a delta has to
    // be decoded first to know its time.
    TpPreviewPointEvent point;
    ktOS::Stopwatch clock;
    clock.start();
    double playTime = 0.0;
    double last = 0.0;
    ktActionManager& manager = ktActionManager::instance();
    ktMessagePump& pump = ktMessagePump::instance();
    // Indexed, with the size read at every step: nothing freed is read if a
    // handler changes the list.
    for (int32_t i = 0; i < events().size(); ++i) {
        ktActionEvent* event = events()[i];
        switch (event->typeId()) {
        case TpStrokeDownEvent::kTypeId: {
            const auto* down = static_cast<const TpStrokeDownEvent*>(event);
            // Colour and brush are set before handleEvent() begins the stroke, so that it starts
            // with the recorded look.
            setCurrentPaintColor(down->color());
            replayBrushSnapshot() = down->parameters();
            setCurrentBrushParameters(replayBrushSnapshot());
            point.setPoint(down->x(), down->y(), 0.0f, down->timeStamp());
            break;
        }
        case TpStrokeUpEvent::kTypeId: {
            const auto* up = static_cast<const TpStrokeUpEvent*>(event);
            point.setPoint(up->x(), up->y(), 0.0f, up->timeStamp());
            break;
        }
        case TpStrokePointEvent::kTypeId:
        case TpPreviewPointEvent::kTypeId: {
            // One cast serves both: a preview point is also a TpStrokePointEvent, as
            // pixelCentreInView() relies on. The raw values are taken over without division by
            // 256.
            const auto* fixed = static_cast<const TpStrokePointEvent*>(event);
            point.setFixedPoint(fixed->x(), fixed->y(), fixed->pressure(), fixed->timeStamp());
            break;
        }
        case TpStrokeDeltaEvent::kTypeId:
            point.addDelta(*static_cast<const TpStrokeDeltaEvent*>(event));
            break;
        case TpPreviewDeltaEvent::kTypeId:
            point.addPreviewDelta(*static_cast<const TpPreviewDeltaEvent*>(event));
            break;
        default:
            break;
        }
        // Playback time grows by the elapsed time multiplied by the speed, which is read anew on
        // each pass: at speed 2 a stamp of 1.0 is reached when the clock shows 0.5. Messages are
        // pumped during the wait, and an event already due is executed at once.
        while (point.timeStamp() > playTime) {
            pump.pump();
            const double now = clock.elapsed();
            playTime += (now - last) * manager.speed();
            last = now;
        }
        handleEvent(event);
    }
    return true;
}
