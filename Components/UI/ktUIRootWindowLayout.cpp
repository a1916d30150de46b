/*
 * Gives a window's item tree its root and keeps the window's native controls alive through counted
 * references.
 */
#include "Components/UI/ktUIRootWindowLayout.h"

#include "Components/UI/ktUINativeCommonControl.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <algorithm>

namespace ktUI {

RootWindowLayout::RootWindowLayout() : WindowLayout("window.layout.root", Horizontal) {
    setRep(new WindowLayoutItemRep("window.layout.root.rep"));
}

RootWindowLayout::~RootWindowLayout() = default;

void RootWindowLayout::addNativeControl(NativeCommonControl* control) {
    if (!control)
        return;
    const auto held = std::find_if(nativeControls_.begin(), nativeControls_.end(),
                                   [control](const auto& c) { return c.get() == control; });
    // Looked up by address first, so adding a held control again takes neither a second entry nor
    // a second reference.
    if (held == nativeControls_.end())
        nativeControls_.emplace_back(control);
}

bool RootWindowLayout::isRoot() const {
    return true;
}

} // namespace ktUI
