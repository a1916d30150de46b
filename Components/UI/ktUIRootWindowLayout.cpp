#include "Components/UI/ktUIRootWindowLayout.h"

#include "Components/UI/ktUIWindowLayoutItemRep.h"

namespace ktUI {

RootWindowLayout::RootWindowLayout() : WindowLayout("window.layout.root", Horizontal) {
    setRep(new WindowLayoutItemRep("window.layout.root.rep"));
}

RootWindowLayout::~RootWindowLayout() = default;

bool RootWindowLayout::isRoot() const {
    return true;
}

} // namespace ktUI
