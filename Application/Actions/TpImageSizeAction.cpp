/*
 * Checks the wanted size, works out a new canvas box centred on the old one and passes both boxes,
 * with the old and new resolution, to scaleCanvas. The checks come first, so a refused request
 * returns before the display is held or the canvas touched. Around the scaling, the display is
 * held and released only when there is a view. The unit is a number in the action but travels as
 * text in the parameters.
 */
#include "Application/Actions/TpImageSizeAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpCanvasOperations.h"
#include "Application/Actions/TpResolutionUnit.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"

using namespace TpActionParameters;

namespace {

constexpr int32_t kLargestRefusedSide = 15;

} // namespace

TpImageSizeAction::TpImageSizeAction() = default;
TpImageSizeAction::TpImageSizeAction(int32_t w, int32_t h, float r, int32_t unit)
    : width(w), height(h), resolution(r), resolutionUnit(unit) {}
TpImageSizeAction::~TpImageSizeAction() = default;

bool TpImageSizeAction::perform() {
    PaintManager& paint = thePaintManager();
    // A side of 15 is refused and 16 is the smallest to reach the image size check.
    if (width <= kLargestRefusedSide || height <= kLargestRefusedSide ||
        !paint.isImageSizeAllowed(width, height))
        return false;
    const TpActionHooks& hooks = actionHooks();
    float oldResolution = 0.0f;
    int32_t oldUnit = -1;
    // The old resolution and unit are needed as the starting state for scaleCanvas, so a document
    // that cannot supply them ends the action here.
    if (!hooks.documentResolution || !hooks.documentResolution(oldResolution, oldUnit))
        return false;

    ImageBox oldBox(0, 0, 0, 0, 0, 1);
    paint.getCanvasBounds(&oldBox.x, &oldBox.y, &oldBox.nx, &oldBox.ny, PaintManager::kCurrent);
    const int32_t dw = width - oldBox.nx;
    const int32_t dh = height - oldBox.ny;
    // Half the growth goes before the origin and the rest after it. From x 0 and width 100 to
    // width 201, dw is 101, dw / 2 is 50, and the new box starts at -50 and ends at 151. Shrinking
    // also rounds towards zero, so -101 gives -50.
    const ImageBox newBox(oldBox.x - dw / 2, oldBox.y - dh / 2, 0, oldBox.nx + dw, oldBox.ny + dh,
                          1);

    const bool view = hooks.hasViewController && hooks.hasViewController();
    const bool wasHeld = view && hooks.holdDisplay ? hooks.holdDisplay(true) : false;
    (void)scaleCanvas(oldBox, oldResolution, oldUnit, newBox, resolution, resolutionUnit, nullptr);
    if (view) {
        // The display is released only if this call was the one to hold it; a hold that was
        // already in place stays with its owner.
        if (!wasHeld && hooks.holdDisplay)
            (void)hooks.holdDisplay(false);
        if (hooks.refitView)
            hooks.refitView();
    }
    return true;
}

ktDictionary* TpImageSizeAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"width", width);
    writeInt(*parameters, u"height", height);
    writeFloat(*parameters, u"resolution", resolution);
    writeString(*parameters, u"resolutionUnit", TpResolutionUnit::toText(resolutionUnit));
    return parameters;
}

void TpImageSizeAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"width", width);
    (void)readInt(*parameters, u"height", height);
    (void)readFloat(*parameters, u"resolution", resolution);
    ktString::IString unit;
    readString(*parameters, u"resolutionUnit", unit);
    // Unlike the values above, the unit is assigned here from the text, so it passes through
    // fromText on each load.
    resolutionUnit = TpResolutionUnit::fromText(unit);
}
