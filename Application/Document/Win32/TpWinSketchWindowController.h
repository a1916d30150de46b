#pragma once

#include "Application/Document/TpSketchWindowController.h"

/// The main window controller of this platform. Until the program has a
/// window layer its main window is headless: a rectangle of the placement
/// given, whose client area is the canvas view.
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

private:
    Placement placement_;
    bool built_ = false;
};
