#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIWindowLayout.h"

#include <vector>

namespace ktUI {

class NativeCommonControl;

/// The layout every window owns at the top of its item tree: horizontal,
/// named "window.layout.root", with a plain representation named
/// "window.layout.root.rep". Its position and size are the window's frame
/// on the screen; its children are placed in window coordinates, starting
/// at its own margins. It also holds a reference on every native control
/// (text field, web page) made with its window as owner, in the order they
/// were made.
class RootWindowLayout : public WindowLayout {
public:
    RootWindowLayout();
    ~RootWindowLayout() override;

    bool isRoot() const override;

    /// Appends the control with a reference; null is ignored and a control
    /// already held is not added twice.
    void addNativeControl(NativeCommonControl* control);
    const std::vector<kt::RefPtr<NativeCommonControl>>& nativeControls() const {
        return nativeControls_;
    }

private:
    std::vector<kt::RefPtr<NativeCommonControl>> nativeControls_;
};

} // namespace ktUI
