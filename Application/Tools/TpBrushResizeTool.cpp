/*
 * Turns pen drags and hotkey steps into changes of the current brush's size, opacity or slant. The
 * live pen handlers record into an action made by `activate`; that action calls back `penDown`,
 * `penDrag` and `penUp`, which do the work through `beginAdjust`, `adjustTo` and `endAdjust`.
 * `adjustTo` settles what the drag means, `applyStep` turns movement into a step and `route` hands
 * it to one of the change methods. The mode flags they set tell `showStatus` which text to show.
 * Hotkey steps bypass the recording and go straight to `stepSize`.
 */
#include "Application/Tools/TpBrushResizeTool.h"

#include "Application/Actions/TpBrushResizeAction.h"
#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/Actions/TpLastBrushAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Tools/TpHotkeyHandler.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktTimer.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kStatusMilliseconds = 1000;
// The lower bound for hotkey steps and drags alike, so neither can bring the size to 0.
constexpr float kMinBrushSize = 0.1f;
// The eraser's preset, which the pen's eraser end resizes.
constexpr uint32_t kEraserPreset = 10;

// Brush types that have an opacity, and their opacity slot.
bool brushHasOpacity(int32_t type) {
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 8:
    case 9:
    case 20:
    case 21:
    case 22:
    case 23:
        return true;
    default:
        return false;
    }
}

// Gives slot 1 even for types without an opacity, so callers ask `brushHasOpacity` first. Type 23
// is the one type with both values: opacity in slot 2, slant in slot 5.
int32_t opacitySlot(int32_t type) {
    return type == 23 ? 2 : 1;
}

// The slant slot of the types that have a slant, else -1.
int32_t slantSlot(int32_t type) {
    switch (type) {
    case 4:
    case 7:
        return 1;
    case 16:
    case 17:
        return 2;
    case 23:
        return 5;
    default:
        return -1;
    }
}

// A span of 0, given when the service is not set, makes the size and opacity steps 0 as well.
float slotSpan(int32_t slot) {
    return toolServices().brushParameterSpan ? toolServices().brushParameterSpan(slot) : 0.0f;
}

void setSlot(int32_t slot, float value) {
    if (toolServices().setBrushParameterValue)
        toolServices().setBrushParameterValue(slot, value);
}

float slotValue(int32_t slot) {
    float value = 0.0f;
    if (toolServices().brushParameterValue)
        (void)toolServices().brushParameterValue(slot, value);
    return value;
}

// The -1 for an unknown type matches no case in the tables above, which leaves only the size to
// change.
int32_t brushType() {
    return toolServices().currentBrushType ? toolServices().currentBrushType() : -1;
}

// The localised label with its one number put where its format stands;
// `decimals` is the format's (1 for "%4.1f", 2 for "%4.2f").
ktString::IString formatted(const char16_t* label, const char16_t* token, int decimals,
                            double value) {
    char number[64];
    // The number is padded to four characters, so 5 with one decimal becomes " 5.0".
    if (decimals == 2)
        std::snprintf(number, sizeof number, "%4.2f", value);
    else
        std::snprintf(number, sizeof number, "%4.1f", value);
    std::u16string text(ktResourceManager::localized(label).asWChar());
    const std::u16string wide(number, number + std::char_traits<char>::length(number));
    // The translated text is only searched for the token and never used as a printf format. A
    // translation without the token is shown as it is, without the number.
    const size_t at = text.find(token);
    if (at != std::u16string::npos)
        text.replace(at, std::char_traits<char16_t>::length(token), wide);
    return ktString::IString(text.c_str());
}

} // namespace

TpBrushResizeTool::TpBrushResizeTool(ktToolManager* manager) : TpTool(manager) {}

void TpBrushResizeTool::registerTool() {
    TpSketchToolManager::setToolFactory(kId, [](TpSketchToolManager* manager) -> TpTool* {
        return new TpBrushResizeTool(manager);
    });
    toolServices().stepBrushSize = [](bool larger) {
        if (!TpSketchToolManager::exists())
            return;
        // Without a tool under this id the cast gives null and the hotkey does nothing.
        if (auto* tool =
                dynamic_cast<TpBrushResizeTool*>(TpSketchToolManager::instance().findTool(kId)))
            tool->stepSize(larger);
    };
}

TpBrushResizeTool::~TpBrushResizeTool() {
    // Set only if the tool goes while still lent: `deactivate` clears the pointer when it passes
    // the action on.
    delete action_;
    action_ = nullptr;
}

// The step depends on the size before it, so up and down do not mirror each other: 45 steps up to
// 50, but 50 steps down to 40. The clamp catches the ends: 1 less its step of 1 gives 0.1 instead
// of 0, and 250 plus 50 gives 255.
float TpBrushResizeTool::steppedSize(float size, bool larger) {
    float step = 100.0f;
    if (size < 1.0f)
        step = 0.1f;
    else if (size < 10.0f)
        step = 1.0f;
    else if (size < 50.0f)
        step = 5.0f;
    else if (size < 100.0f)
        step = 10.0f;
    else if (size < 200.0f)
        step = 25.0f;
    else if (size < 300.0f)
        step = 50.0f;
    const float next = larger ? size + step : size - step;
    return std::min(std::max(next, kMinBrushSize), kMaxBrushSize);
}

// No gesture runs here, so the mode flags are set by hand; without them `showStatus` would not
// choose the size text.
void TpBrushResizeTool::stepSize(bool larger) {
    directionDecided_ = false;
    sizeMode_ = true;
    opacityMode_ = false;
    const float size = slotValue(0);
    const TpToolServices& services = toolServices();
    if (services.beginBrushSizeEdit)
        services.beginBrushSizeEdit();
    if (services.setBrushParameterValue)
        services.setBrushParameterValue(0, steppedSize(size, larger));
    // Reads the size back from slot 0, so it must follow the write to show the new, clamped value.
    showStatus(true);
    if (services.endBrushSizeEdit)
        services.endBrushSizeEdit();
    // Made at the first step and again after a tick has dropped it; steps in between start the
    // same timer anew.
    if (!statusTimer_) {
        statusTimer_ = std::make_unique<ktTimer>(kStatusMilliseconds, nullptr, false);
        statusConnection_ =
            connectCallback(statusTimer_->fired, this, &TpBrushResizeTool::onStatusTimer);
    }
    statusTimer_->start();
}

void TpBrushResizeTool::onStatusTimer() {
    // The timer goes with its one tick: none is left for the end of the
    // process, when the tools outlive the message queue its ticks come
    // through.
    if (statusTimer_) {
        statusTimer_->stop();
        statusTimer_.reset();
        statusConnection_ = nullptr;
    }
    showStatus(false);
}

void TpBrushResizeTool::showStatus(bool show) {
    const TpToolServices& services = toolServices();
    if (!show) {
        if (services.hideCanvasStatus)
            services.hideCanvasStatus();
        return;
    }
    const int32_t type = brushType();
    const int32_t held = TpHotkeyHandler::instance()->heldType();
    ktString::IString text;
    // Held keys win over the drag's own mode, in the same order as in `route`, so the text names
    // the value that `route` changes. `opacityChanged_`, also set there, chooses between the value
    // and the refusal.
    if (held == 13 || opacityMode_) {
        const float opacity = brushHasOpacity(type) ? slotValue(opacitySlot(type)) : 1.0f;
        text = opacityChanged_ ? formatted(u"Opacity: %4.2f", u"%4.2f", 2, opacity)
                               : ktResourceManager::localized(u"Cannot change opacity of this brush");
    } else if (held == 14) {
        const int32_t slot = slantSlot(type);
        text = formatted(u"Slant: %4.1f", u"%4.1f", 1, slot >= 0 ? slotValue(slot) : 0.0f);
    } else if (sizeMode_) {
        text = formatted(u"Size: %4.1f", u"%4.1f", 1, slotValue(0));
    }
    if (services.showCanvasStatus)
        services.showCanvasStatus(text);
}

// The gesture ------------------------------------------------------------------------

bool TpBrushResizeTool::activate() {
    TpSketchToolManager* tools = getSketchToolManager();
    if (!tools)
        return false;
    if (!isConnected()) {
        connections_[0] = connectCallback(tools->penDown, this, &TpBrushResizeTool::onPenDown);
        connections_[1] = connectCallback(tools->penDrag, this, &TpBrushResizeTool::onPenDrag);
        connections_[2] = connectCallback(tools->penUp, this, &TpBrushResizeTool::onPenUp);
        // Moves over an overlay are recorded just like drags.
        connections_[3] =
            connectCallback(tools->penMoveOverOverlay, this, &TpBrushResizeTool::onPenDrag);
        setConnected(true);
    }
    activeType_ = brushType();
    // Kept as the tool has always said it, one line per activation.
    std::printf("brush type %d\n", activeType_);
    std::fflush(stdout);
    // A second activation without a `deactivate` between goes on with the action already begun.
    if (!action_) {
        action_ = new TpBrushResizeAction(true);
        // These defaults make the recording begin at the origin when no pointer service is set.
        float x = 0, y = 0, scale = 1;
        if (toolServices().pointerPosition)
            (void)toolServices().pointerPosition(x, y, scale);
        action_->recordBegin(x * scale, y * scale);
    }
    // `recordDrag` drops moves until this is set.
    setActive();
    return true;
}

bool TpBrushResizeTool::deactivate() {
    for (ktRTB::Connection*& connection : connections_)
        disconnectCallback(connection);
    setConnected(false);
    if (TpBrushResizeAction* action = action_) {
        // Cleared before the final calls, so no later pen event is recorded into the finished
        // action and the destructor does not delete it.
        action_ = nullptr;
        action->recordEnd(0.0f, 0.0f);
        ktActionManager::instance().perform(action, false);
    }
    downX_ = downY_ = 0;
    // The preview and the forced outline drawn while resizing go.
    if (toolServices().redrawWholeView)
        toolServices().redrawWholeView();
    setInactive();
    return true;
}

void TpBrushResizeTool::beginGesture(TpPuckOffsets* puck) {
    (void)puck;
    // Clears what a hotkey step or an earlier drag left set, so the new gesture starts undecided.
    directionDecided_ = false;
    sizeMode_ = false;
    opacityMode_ = false;
}

void TpBrushResizeTool::onPenDown(const TpPenEvent& event) {
    if (action_)
        action_->recordDown(event.pixelX(), event.pixelY());
}

void TpBrushResizeTool::onPenDrag(const TpPenEvent& event) {
    recordDrag(event.pixelX(), event.pixelY());
}

void TpBrushResizeTool::recordDrag(float x, float y) {
    if (isActive() && action_)
        action_->recordDrag(x, y);
}

void TpBrushResizeTool::onPenUp(const TpPenEvent& event) {
    // Recorded before the loan ends, since ending it can lead to `deactivate`, which clears
    // `action_`.
    if (action_)
        action_->recordUp(event.pixelX(), event.pixelY());
    if (ktToolManager* tools = getSketchToolManager())
        tools->endTemporaryTool();
}

void TpBrushResizeTool::beginAdjust(float x, float y) {
    // The down point stays fixed for the whole drag: the direction is judged from it and the
    // preview is drawn there. The previous point is where the last applied step ended, and the
    // last point serves the jitter test in `adjustTo`.
    downX_ = prevX_ = lastX_ = x;
    downY_ = prevY_ = lastY_ = y;
    const TpToolServices& services = toolServices();
    if (services.forceBrushOutline)
        services.forceBrushOutline(true);
    // Resizing with the eraser end changes the eraser, which is current
    // until the pen comes up.
    eraserSelected_ = services.isPenFlipped && services.isPenFlipped();
    // The eraser becomes current before the edit begins, and `endAdjust` closes the edit before it
    // brings the old brush back. The edit thus encloses only changes to the brush being resized.
    if (eraserSelected_)
        ktActionManager::instance().perform(new TpChangeBrushAction(kEraserPreset), true);
    if (services.beginBrushSizeEdit)
        services.beginBrushSizeEdit();
    directionDecided_ = false;
    sizeMode_ = false;
    opacityMode_ = false;
}

void TpBrushResizeTool::adjustTo(float x, float y) {
    // Moves under one pixel on both axes are skipped without moving the reference point, so a slow
    // drag adds up: from x = 100, 100.6 is skipped and 101.2 then counts as 1.2.
    if (std::abs(x - lastX_) < 1.0f && std::abs(y - lastY_) < 1.0f)
        return;
    // With the preference off, a drag in either direction changes the size; the choice is set
    // again at each move.
    if (!userPreferenceBool(u"Enable Brush Resize Opacity", false)) {
        directionDecided_ = true;
        sizeMode_ = true;
        opacityMode_ = false;
    } else if (!directionDecided_) {
        const float dx = std::abs(x - downX_);
        const float dy = std::abs(y - downY_);
        // Waits for 5 pixels along one axis. The previous point stays at the pen-down meanwhile,
        // so the movement is not lost: after a down at (100, 100), (103, 101) is ignored, then
        // (106, 102) chooses the size and applies all 6 pixels.
        if (dx < 5.0f && dy < 5.0f)
            return;
        directionDecided_ = true;
        // An exact diagonal counts as opacity.
        sizeMode_ = dx > dy;
        opacityMode_ = !sizeMode_;
    }
    applyStep(x, y);
    lastX_ = x;
    lastY_ = y;
}

void TpBrushResizeTool::applyStep(float x, float y) {
    if (const auto dim = toolServices().dimBrushPad)
        dim();
    const float dx = x - prevX_;
    const float dy = y - prevY_;
    // Five pixels of movement make one unit of change.
    route(dx / 5.0f, dy / 5.0f);
    const TpToolServices& services = toolServices();
    if (services.showBrushPreview)
        services.showBrushPreview(downX_, downY_);
    // A smaller brush leaves the larger preview's rim behind: the box the
    // largest brush could cover about the pen-down point is drawn again.
    if ((dx < 0.0f || dy < 0.0f) && services.invalidateViewBox) {
        float s = 1.0f;
        // Without a current transform the scale stays 1.
        if (const CanvasTransform* transform =
                thePaintManager().getStackTransform(PaintManager::kCurrent))
            s = transform->sx;
        // Half the side of the box, before scaling, with a margin of 5. For a span of 255, scale 1
        // and a pen-down at (300, 300) it is 260, so the box starts at (40, 40) and is 520 wide
        // and high.
        const float w = slotSpan(0) + 5.0f;
        services.invalidateViewBox(ImageBox(int32_t(downX_ - s * w), int32_t(downY_ - s * w), 0,
                                            int32_t(s * 2.0f * w), int32_t(s * 2.0f * w), 1));
    }
    showStatus(true);
    prevX_ = x;
    prevY_ = y;
}

void TpBrushResizeTool::route(float a, float b) {
    // The axis with the larger movement drives the change and keeps its sign: (1.2, -2) gives -2.
    // On a tie the sideways movement is taken.
    const float d = std::abs(b) <= std::abs(a) ? a : b;
    // The type noted at activation is used; the current one is asked for only when none was known
    // then.
    const int32_t type = activeType_ >= 0 ? activeType_ : brushType();
    const int32_t held = TpHotkeyHandler::instance()->heldType();
    if (held == 13) {
        // For a type without opacity both flags become false and nothing is written; the held key
        // still makes `showStatus` show the refusal.
        opacityMode_ = opacityChanged_ = brushHasOpacity(type);
        if (opacityChanged_)
            changeOpacity(d);
        sizeMode_ = false;
    } else if (held == 14) {
        if (slantSlot(type) >= 0)
            changeSlant(d);
        opacityMode_ = sizeMode_ = opacityChanged_ = false;
    } else if (sizeMode_) {
        changeSize(d);
    } else if (opacityMode_) {
        // `opacityMode_` stays set for a type without opacity, which is how the refusal text gets
        // shown.
        opacityChanged_ = brushHasOpacity(type);
        if (opacityChanged_)
            changeOpacity(d);
    }
}

void TpBrushResizeTool::changeSize(float d) {
    sizeMode_ = true;
    opacityMode_ = false;
    const float s = slotValue(0);
    const float r = slotSpan(0);
    float gain = 1.3f;
    // With a wide size range, small brushes change slowly for fine control: gain 0.1 up to size 3,
    // then rising with the size until a fifth of the span, and 1.5 from there on. Narrow ranges
    // use 1.3 throughout.
    if (r > 20.0f) {
        if (s <= 3.0f)
            gain = 0.1f;
        else if (s < 0.2f * r)
            gain = 0.1f + std::clamp((s - 3.0f) / (0.2f * r), 0.0f, 1.0f) * (1.5f - 0.1f);
        else
            gain = 1.5f;
    }
    // With span 255 and size 28.5 the gain is 0.1 + 25.5 / 51 * 1.4 = 0.8, so a 5 pixel drag (d =
    // 1) adds 1.6 and gives 30.1.
    const float next = s + 2.0f * gain * (r / kMaxBrushSize) * d;
    setSlot(0, std::min(std::max(next, kMinBrushSize), kMaxBrushSize));
}

void TpBrushResizeTool::changeOpacity(float d) {
    sizeMode_ = false;
    opacityMode_ = true;
    const int32_t slot = opacitySlot(activeType_ >= 0 ? activeType_ : brushType());
    // One unit moves the opacity by 2% of its slot's span: with span 1, 0.5 becomes 0.52. The
    // floor of 0.01 keeps a drag from making the brush fully transparent.
    const float next = slotValue(slot) + 0.02f * slotSpan(slot) * d;
    setSlot(slot, std::min(std::max(next, 0.01f), 1.0f));
}

void TpBrushResizeTool::changeSlant(float d) {
    const int32_t slot = slantSlot(activeType_ >= 0 ? activeType_ : brushType());
    if (slot < 0)
        return;
    // Unlike size and opacity, the step ignores the slot's span: 5 pixels always make 2. The value
    // stops at 0 and 360 and does not wrap round.
    const float next = slotValue(slot) + 2.0f * d;
    setSlot(slot, std::max(std::min(next, 360.0f), 0.0f));
}

void TpBrushResizeTool::endAdjust(float x, float y) {
    (void)x;
    (void)y;
    const TpToolServices& services = toolServices();
    if (services.endBrushSizeEdit)
        services.endBrushSizeEdit();
    showStatus(false);
    if (services.forceBrushOutline)
        services.forceBrushOutline(false);
    if (services.restoreBrushPad)
        services.restoreBrushPad();
    // Goes by what `beginAdjust` found, not by how the pen is held now, so the brush comes back
    // exactly when it was swapped.
    if (eraserSelected_) {
        ktActionManager::instance().perform(new TpLastBrushAction(true), true);
        eraserSelected_ = false;
    }
    directionDecided_ = false;
    sizeMode_ = false;
    opacityMode_ = false;
}
