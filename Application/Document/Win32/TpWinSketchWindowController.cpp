#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include "Application/Document/TpSketchViewController.h"

TpWinSketchWindowController::TpWinSketchWindowController() = default;

TpWinSketchWindowController::~TpWinSketchWindowController() = default;

bool TpWinSketchWindowController::buildWindows(const Placement& placement) {
    if (placement.width <= 0 || placement.height <= 0)
        return false;
    placement_ = placement;
    auto view = std::make_unique<TpSketchViewController>();
    view->setViewSize(placement.width, placement.height);
    setViewController(std::move(view));
    built_ = true;
    return true;
}
