#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWin32SketchWindow.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"

#include "Components/Platform/Window/WindowTestHooks.h"

#include <cstring>

namespace {

TpWinSketchWindowController* gController = nullptr;

bool openHandedOver(const char16_t* path) {
    return gController && gController->openFile(ktString::IString(path));
}

} // namespace

TpWinSketchWindowController::TpWinSketchWindowController() = default;

TpWinSketchWindowController::~TpWinSketchWindowController() {
    if (gController == this)
        gController = nullptr;
    frame_.reset();
}

HWND TpWinSketchWindowController::mainWindow() const {
    return frame_ ? frame_->getHwnd() : nullptr;
}

bool TpWinSketchWindowController::buildWindows(const Placement& placement) {
    if (placement.width <= 0 || placement.height <= 0)
        return false;
    placement_ = placement;
    if (std::strcmp(platWindowBackendName(), "x11") == 0) {
        frame_ = std::make_unique<TpWin32SketchWindow>();
        if (!frame_->build(placement.x, placement.y, placement.width, placement.height)) {
            frame_.reset();
            return false;
        }
        gController = this;
        frame_->setOpenFile(&openHandedOver);
        // The canvas window fills the frame's client area.
        auto view = std::make_unique<TpWinSketchViewController>();
        if (!view->buildWindow(frame_->getHwnd())) {
            frame_.reset();
            return false;
        }
        setViewController(std::move(view));
    } else {
        // Headless the view is memory-backed, of the placement's size.
        auto view = std::make_unique<TpSketchViewController>();
        view->setViewSize(placement.width, placement.height);
        setViewController(std::move(view));
    }
    built_ = true;
    return true;
}
