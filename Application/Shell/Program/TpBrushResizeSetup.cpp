#include "Application/Shell/Program/TpBrushResizeSetup.h"

#include "Application/BrushTool/TpBrush.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Overlays/Lagoon/TpCanvasMessage.h"
#include "Application/Tools/TpBrushResizeTool.h"
#include "Application/Tools/TpToolServices.h"

namespace {

// The slots of the brush editor's numbering: 0 size; the opacity slot is 2
// for the custom brush (type 23), else 1; the slant slot 1 for types 4 and
// 7, 2 for 16 and 17, else 5.
enum class BrushValue { Size, Opacity, Slant, None };

BrushValue valueOfSlot(int32_t slot, int32_t type) {
    if (slot == 0)
        return BrushValue::Size;
    const int32_t opacitySlot = type == 23 ? 2 : 1;
    int32_t slantSlot = 5;
    if (type == 4 || type == 7)
        slantSlot = 1;
    else if (type == 16 || type == 17)
        slantSlot = 2;
    if (slot == opacitySlot)
        return BrushValue::Opacity;
    if (slot == slantSlot)
        return BrushValue::Slant;
    return BrushValue::None;
}

bool brushValue(int32_t slot, float& value) {
    const TpBrushParameters& brush = currentBrushParameters();
    switch (valueOfSlot(slot, brush.mediaType)) {
    case BrushValue::Size:
        value = brush.maxRadius;
        return true;
    case BrushValue::Opacity:
        value = brush.maxOpacity;
        return true;
    case BrushValue::Slant:
        value = brush.angle;
        return true;
    case BrushValue::None:
        break;
    }
    return false;
}

void setBrushValue(int32_t slot, float value) {
    TpBrushParameters brush = currentBrushParameters();
    switch (valueOfSlot(slot, brush.mediaType)) {
    case BrushValue::Size:
        // The pressure range keeps its proportion: the thinnest stamp grows
        // with the thickest.
        if (brush.maxRadius > 0.0f)
            brush.minRadius *= value / brush.maxRadius;
        brush.maxRadius = value;
        break;
    case BrushValue::Opacity:
        // While the brush editor's size edit lasts, a custom brush's
        // lightest opacity follows the strongest in proportion.
        if (brush.mediaType == 23)
            if (const TpBrushEditorController* editor = existingBrushEditorController())
                if (editor->opacityLinkRatio() > 0.0f)
                    brush.minOpacity = editor->opacityLinkRatio() * value;
        brush.maxOpacity = value;
        break;
    case BrushValue::Slant:
        brush.angle = value;
        break;
    case BrushValue::None:
        return;
    }
    setCurrentBrushParameters(brush);
}

} // namespace

void installBrushResize() {
    TpBrushResizeTool::registerTool();
    TpToolServices& services = toolServices();
    services.brushParameterValue = &brushValue;
    services.setBrushParameterValue = &setBrushValue;
    services.brushParameterSpan = [](int32_t slot) {
        switch (valueOfSlot(slot, currentBrushParameters().mediaType)) {
        case BrushValue::Size:
            return TpBrushResizeTool::kMaxBrushSize - 0.1f;
        case BrushValue::Opacity:
            return 1.0f;
        case BrushValue::Slant:
            return 360.0f;
        case BrushValue::None:
            break;
        }
        return 0.0f;
    };
    services.currentBrushType = [] { return currentBrushParameters().mediaType; };
    services.showCanvasStatus = [](const ktString::IString& text) {
        TpCanvasMessage::instance().show(text);
    };
    services.hideCanvasStatus = [] { TpCanvasMessage::instance().hide(); };
    services.isPenFlipped = [] {
        const TpSketchViewController* view = TpSketchViewController::current();
        return view && view->isPenFlipped();
    };
    services.forceBrushOutline = [](bool on) {
        if (TpBrush* brush = currentBrushTool())
            (void)brush->setForceOutline(on);
    };
    services.showBrushPreview = [](float x, float y) {
        if (TpBrush* brush = currentBrushTool())
            brush->showPreview(x, y);
    };
    // The editor is not made for a resize: without one there is no size
    // edit to hand over, and the pressure range keeps its proportion anyway.
    services.beginBrushSizeEdit = [] {
        if (TpBrushEditorController* editor = existingBrushEditorController())
            editor->beginSizeEdit();
    };
    services.endBrushSizeEdit = [] {
        if (TpBrushEditorController* editor = existingBrushEditorController())
            editor->endSizeEdit();
    };
}
