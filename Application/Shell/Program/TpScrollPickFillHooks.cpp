/*
 * Stores small functions in the tool services, the action hooks and the pen receivers, so that the
 * tools reach the current view, the document manager and the brush without holding pointers to
 * them. The functions that need a view look it up at the moment of the call and do nothing without
 * one, so the tables can be filled before a view exists. Pen events go the other way, from the
 * receivers to the eye dropper found through the tool manager. The brush colour hook is filled
 * only while empty, so one set earlier stays.
 */
#include "Application/Shell/Program/TpScrollPickFillHooks.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/BrushTool/Model/BrushLabels.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/Win32/TpWinEyeDropper.h"
#include "Application/Tools/TpEyeDropperTool.h"
#include "Application/Tools/TpScrollBarMessage.h"
#include "Application/Tools/TpScrollPickFillTools.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktString.h"

#include <cmath>
#include <string>

namespace {

using View = TpSketchViewController;

// The media types of the two fill pseudo-brushes.
constexpr int32_t kFloodFillMediaType = 10;
constexpr int32_t kFloodFillAllMediaType = 11;

// Reaches the tool manager's instance() only after exists() has said yes. The result is null
// without a view, without the tool, or while the tool is not picking, so callers need a single
// test.
TpEyeDropperTool* pickingEyeDropper() {
    if (!View::current() || !TpSketchToolManager::exists())
        return nullptr;
    auto* tool = dynamic_cast<TpEyeDropperTool*>(
        TpSketchToolManager::instance().findTool(TpEyeDropperTool::kId));
    return tool && tool->isPicking() ? tool : nullptr;
}

// The fill brushes keep their tolerance in the meta parameter of the brush
// editor's first slider.
bool firstSliderValue(float& value) {
    const TpBrushParameters& brush = currentBrushParameters();
    ktString::IString label;
    // A null key means that this media type has no first slider. On this and the next failure
    // `value` keeps what the caller put there.
    const char16_t* key = metaParameterSlider(brush.mediaType, 0, label);
    if (!key)
        return false;
    auto it = brush.metaParameters.find(ktString::IString(key));
    if (it == brush.metaParameters.end())
        return false;
    value = it.value().value;
    return true;
}

} // namespace

void installScrollPickFillHooks() {
    registerScrollPickFillTools();
    TpToolServices& services = toolServices();
    // Splits the signed angle into a direction and a size: -15 becomes false with 15, and 0
    // becomes false with 0.
    services.rotateView = [](float degrees) {
        if (View* view = View::current())
            view->rotateView(degrees > 0.0f, std::fabs(degrees));
    };
    services.requestMarkingMenu = [](int32_t number) {
        if (View* view = View::current())
            view->requestMarkingMenu(number);
    };
    services.withdrawMarkingMenuRequest = [] {
        if (View* view = View::current())
            view->withdrawMarkingMenuRequest();
    };
    // The return value tells whether a document is current; without one `previous` is left as it
    // was, so the caller must test the result first.
    services.documentPageUpIsPrevious = [](bool& previous) {
        if (!TpSketchDocumentManager::instance().current())
            return false;
        previous = TpSketchDocument::preferences().pageUpIsPrevious;
        return true;
    };
    services.applyScrollBar = [](const TpScrollBarMessage& message) {
        if (View* view = View::current())
            view->applyScrollBarMessage(message);
    };
    services.updateScrollBars = [] {
        if (View* view = View::current())
            view->updateScrollBars();
    };
    services.setViewCursor = [](int32_t kind) {
        if (View* view = View::current())
            view->setCursor(kind);
    };
    services.createPicker = &createEyeDropper;
    services.brushColor = [](ktColor& color) {
        color = currentPaintColor();
        return true;
    };
    services.firstBrushSliderValue = &firstSliderValue;
    // The whole name must match, case included: with media type 11, "floodFillAll" gives true and
    // "floodFill" gives false. The name must not be null, since a std::string is built from it.
    services.isCurrentPresetPseudoBrush = [](const char* name) {
        const int32_t type = currentBrushParameters().mediaType;
        const std::string which(name);
        return (which == "floodFill" && type == kFloodFillMediaType) ||
               (which == "floodFillAll" && type == kFloodFillAllMediaType);
    };

    // A picked or recorded colour becomes the brush's colour.
    if (!actionHooks().setBrushColor)
        actionHooks().setBrushColor = [](const ktColor& color) { setCurrentPaintColor(color); };

    TpPenReceivers& receivers = penReceivers();
    receivers.eyeDropperPicking = [] { return pickingEyeDropper() != nullptr; };
    // The tool is looked up again for each event, so a press or drag that arrives after picking
    // has ended is dropped.
    receivers.eyeDropperDown = [](const TpPenEvent& event) {
        if (TpEyeDropperTool* tool = pickingEyeDropper())
            tool->onDown(event);
    };
    receivers.eyeDropperDrag = [](const TpPenEvent& event) {
        if (TpEyeDropperTool* tool = pickingEyeDropper())
            tool->onDrag(event);
    };
}
