/*
 * Gathers seed point, tolerance and colour at a pen down and performs one fill action with them.
 * `activate` connects the pen signals and `deactivate` undoes this. The cursor and the pen down
 * ask the same layer test, so the refusal cursor shows exactly where a tap would be turned down.
 * Moves and drags serve the colour pad, and `fillAll_` is passed on to the action unchanged.
 */
#include "Application/Tools/TpFloodFillTool.h"

#include "Application/Actions/TpFloodFillAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>

namespace {

constexpr int32_t kRefusalCursor = 13;
constexpr int32_t kFloodFillCursor = 14;

// A locked, hidden or text layer cannot be filled.
bool currentLayerRefusesFill() {
    PaintManager& paint = thePaintManager();
    // Checked before the layer index is asked for. The fill cursor therefore shows even without a
    // stack, and a tap goes through to the action.
    if (!paint.getCurrentStack())
        return false; // the fill itself tells that there is no layer
    const int32_t layer = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    return paint.isLayerLocked(layer, PaintManager::kCurrent) ||
           !paint.isLayerVisible(layer, PaintManager::kCurrent) ||
           paint.isTextLayer(layer, PaintManager::kCurrent);
}

// Rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255. The
// component is expected within 0 and 1.
int32_t colorByte(float component) {
    return static_cast<int32_t>(std::trunc(component * 255.0f + 0.5f));
}

} // namespace

TpFloodFillTool::TpFloodFillTool(ktToolManager* manager, bool fillAll)
    : TpTool(manager), fillAll_(fillAll) {}

TpFloodFillTool::~TpFloodFillTool() = default;

ktString::IString TpFloodFillTool::modeImageName() const {
    return ktString::IString(u"modeIndicator_floodFill.png");
}

bool TpFloodFillTool::activate() {
    if (!isConnected()) {
        if (TpSketchToolManager* tools = getSketchToolManager()) {
            downConnection_ = connectCallback(tools->penDown, this, &TpFloodFillTool::onDown);
            upConnection_ = connectCallback(tools->penUp, this, &TpFloodFillTool::onUp);
            moveConnection_ = connectCallback(tools->penMove, this, &TpFloodFillTool::onMove);
            dragConnection_ = connectCallback(tools->penDrag, this, &TpFloodFillTool::onDrag);
        }
        setConnected(true);
    }
    updateCursor(0.0f, 0.0f);
    if (toolServices().enableColorPad)
        toolServices().enableColorPad(true);
    // The fill shares the brush's button, which shows off meanwhile.
    updateToolUI(false);
    return true;
}

bool TpFloodFillTool::deactivate() {
    PaintManager& paint = thePaintManager();
    // The stack is tested first, as there may be none when the tool is left.
    if (paint.getCurrentStack() && paint.isInProxy(PaintManager::kCurrent))
        (void)paint.exitProxy(PaintManager::kCurrent);
    if (toolServices().enableColorPad)
        toolServices().enableColorPad(false);
    disconnectCallback(downConnection_);
    disconnectCallback(upConnection_);
    disconnectCallback(moveConnection_);
    disconnectCallback(dragConnection_);
    setConnected(false);
    updateToolUI(true);
    return true;
}

void TpFloodFillTool::updateCursor(float, float) {
    if (toolServices().setViewCursor)
        toolServices().setViewCursor(currentLayerRefusesFill() ? kRefusalCursor : kFloodFillCursor);
}

void TpFloodFillTool::onMove(const TpPenEvent& event) {
    // A true result means the pad took the move, and the cursor is then left as it is.
    if (toolServices().colorPadHover && toolServices().colorPadHover(event))
        return;
    updateCursor(0.0f, 0.0f);
}

void TpFloodFillTool::onDrag(const TpPenEvent& event) {
    if (toolServices().colorPadDrag)
        toolServices().colorPadDrag(event);
}

// Nothing is left to do here: the fill is performed at the pen down.
void TpFloodFillTool::onUp(const TpPenEvent&) {}

void TpFloodFillTool::onDown(const TpPenEvent& event) {
    const TpToolServices& services = toolServices();
    // A press on either puck is the puck's: the brush puck stays shown while
    // the fill is current, and a tap on its close button filled the canvas
    // under it.
    if ((services.colorPadContains && services.colorPadContains(event)) ||
        (services.brushPadContains && services.brushPadContains(event)))
        return;
    if (currentLayerRefusesFill())
        return;
    // Lives to the end of the method, so the wait cursor also covers the `perform` call.
    const ktWaitCursor wait;
    // Rounds to the nearest whole pixel: 10.4 gives 10 and 10.6 gives 11.
    const auto seedX = static_cast<int32_t>(std::trunc(event.pixelX() + 0.5f));
    const auto seedY = static_cast<int32_t>(std::trunc(event.pixelY() + 0.5f));
    float slider = 0.0f;
    if (services.firstBrushSliderValue)
        (void)services.firstBrushSliderValue(slider);
    // Brings the slider's value to a fraction: 51 becomes 0.2. Without the slider service the
    // tolerance is 0.
    const float tolerance = slider / 255.0f;
    // Opaque black stands in when no colour service is set.
    ktColor brush(0.0f, 0.0f, 0.0f, 1.0f);
    if (services.brushColor)
        (void)services.brushColor(brush);
    // The paint core takes colours in its pixel order, blue first: the
    // colour's red component carries the blue byte and its blue the red.
    ktColor color;
    // A brush with red 1, green 0.5, blue 0 and alpha 1 is passed as 0, 128, 255, 255.
    color.setBytes(colorByte(brush.blue), colorByte(brush.green), colorByte(brush.red),
                   colorByte(brush.alpha));
    ktActionManager::instance().perform(
        new TpFloodFillAction(seedX, seedY, tolerance, color, fillAll_), true);
}
