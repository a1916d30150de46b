#pragma once

#include "Components/Platform/Base/Base.h"

namespace ktUI {

/// What every native object of the Win32 binding offers besides its
/// toolkit interface: its window, and the window that native child
/// controls take as parent.
/// Threads: the UI thread.
class WinToolkitImpl {
public:
    virtual ~WinToolkitImpl();
    virtual HWND nativeHandle() const = 0;
    /// None by default.
    virtual HWND nativeControlsParent();
};

} // namespace ktUI
