#pragma once

#include "Application/Document/TpSketchWindowController.h"

#include "Components/Platform/Base/Base.h"

#include <memory>

class TpWin32SketchWindow;

/// The main window controller of this platform. On a display the main
/// window is a frame of the placement given (`TpWin32SketchWindow`);
/// headless it is only that rectangle, whose client area is the canvas
/// view, so that nothing waits for a window nobody can close.
/// Threads: UI thread.
class TpWinSketchWindowController : public TpSketchWindowController {
public:
    TpWinSketchWindowController();
    ~TpWinSketchWindowController() override;

    /// Places the main window and makes the canvas view of its size. False
    /// for an empty size.
    bool buildWindows(const Placement& placement) override;
    bool hasWindows() const { return built_; }
    const Placement& placement() const { return placement_; }
    /// The main window, or null (headless).
    HWND mainWindow() const;

private:
    Placement placement_;
    bool built_ = false;
    std::unique_ptr<TpWin32SketchWindow> frame_;
};
