#include "Application/Tools/TpEyeDropper.h"

TpEyeDropper::~TpEyeDropper() = default;

void TpEyeDropper::preview(const ktColor& color) {
    if (unavailable)
        return;
    lastPreview_ = color;
    ++previews_;
}
