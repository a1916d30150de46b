#include "Application/Dialogs/TpNewCustomBrushController.h"

namespace {

// The kinds the preset library makes fresh brushes of, in button order:
// paintbrush, smear, marker, soft eraser, smudge, synthetic paint and
// colourless blender.
constexpr int32_t kButtonKinds[] = {2, 5, 4, 9, 20, 21, 22};

} // namespace

int32_t TpNewCustomBrushController::buttonOfKind(int32_t kind) {
    for (int32_t i = 0; i <= kLastKindButton - kFirstKindButton; ++i)
        if (kButtonKinds[i] == kind)
            return kFirstKindButton + i;
    return kBasedOnCurrentButton;
}

int32_t TpNewCustomBrushController::kindOfButton(int32_t buttonId) {
    if (buttonId < kFirstKindButton || buttonId > kLastKindButton)
        return -1;
    return kButtonKinds[buttonId - kFirstKindButton];
}
