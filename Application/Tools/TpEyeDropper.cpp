/*
 * Keeps and counts a previewed colour even when no service is set to show it, unless picking is
 * `unavailable`.
 */
#include "Application/Tools/TpEyeDropper.h"

#include "Application/Tools/TpToolServices.h"

TpEyeDropper::~TpEyeDropper() = default;

void TpEyeDropper::previewColor(const ktColor& color) {
    if (unavailable)
        return;
    lastPreview_ = color;
    ++previews_;
    if (toolServices().previewPickedColor)
        toolServices().previewPickedColor(color, this);
}
