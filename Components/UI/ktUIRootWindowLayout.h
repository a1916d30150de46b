#pragma once

#include "Components/UI/ktUIWindowLayout.h"

namespace ktUI {

/// The layout every window owns at the top of its item tree: horizontal,
/// named "window.layout.root", with a plain representation named
/// "window.layout.root.rep". Its position and size are the window's frame
/// on the screen; its children are placed in window coordinates, starting
/// at its own margins.
class RootWindowLayout : public WindowLayout {
public:
    RootWindowLayout();
    ~RootWindowLayout() override;

    bool isRoot() const override;
};

} // namespace ktUI
