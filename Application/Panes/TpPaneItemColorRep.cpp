/*
 * Resolves a look of one flat colour: the constructor turns the float colour into bytes once and
 * points all four states at the same object, and update hands the current state's entry to the
 * base class while the look is dirty.
 */
#include "Application/Panes/TpPaneItemColorRep.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/UI/ktUIColor.h"

namespace {

ktString::CString colorRepName(int id) {
    // Colour items share the image items' naming: tools and separators are
    // numbered in one sequence.
    ktString::CString name;
    (void)name.format("TpPaneItemImageRep.%d", id);
    return name;
}

// Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives int(128.0) = 128 and 1.0 gives
// 255. The mask wraps instead of clamping, so 1.01 gives 258 & 0xFF = 2.
int colorByte(float component) {
    return int(component * 255.0f + 0.5f) & 0xFF;
}

} // namespace

TpPaneItemColorRep::TpPaneItemColorRep(int id, const ktColor& color)
    : ktUI::WindowLayoutItemRep(colorRepName(id)), id_(id) {
    kt::RefPtr<ktUI::Color> shared(new ktUI::Color(colorByte(color.red), colorByte(color.green),
                                                   colorByte(color.blue), colorByte(color.alpha)));
    for (kt::RefPtr<ktUI::Color>& c : colors_)
        c = shared;
}

TpPaneItemColorRep::~TpPaneItemColorRep() = default;

void TpPaneItemColorRep::update(ktUI::WindowLayoutItem*) {
    if (!isDirty())
        return;
    setColor(colorForState(state()));
    clearDirty();
}

ktUI::Color* TpPaneItemColorRep::colorForState(int state) const {
    return state >= 0 && state < 4 ? colors_[state].get() : nullptr;
}
