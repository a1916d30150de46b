#include "Application/Document/TpSketchViewController.h"

#include "Application/Tools/TpSketchToolManager.h"

namespace {

TpSketchViewController* gCurrent = nullptr;

} // namespace

TpSketchViewController::TpSketchViewController() {
    gCurrent = this;
    TpSketchToolManager::instance();
}

TpSketchViewController::~TpSketchViewController() {
    if (gCurrent == this)
        gCurrent = nullptr;
}

TpSketchViewController* TpSketchViewController::current() {
    return gCurrent;
}

TpSketchToolManager& TpSketchViewController::toolManager() const {
    return TpSketchToolManager::instance();
}

void TpSketchViewController::setViewSize(int32_t width, int32_t height) {
    viewWidth_ = width;
    viewHeight_ = height;
}

bool TpSketchViewController::holdDisplay(bool hold) {
    const bool previous = held_;
    held_ = hold;
    return previous;
}

// FIXME: the view transform and the repaint of the canvas window come with
// the paint core's view of the stack; until then only the holds count.

void TpSketchViewController::refitView() {
    if (!held_)
        ++repaints_;
}

void TpSketchViewController::redraw() {
    if (!held_)
        ++repaints_;
}

void TpSketchViewController::zoomToFit() {
    refitView();
}

void TpSketchViewController::actualSize(bool redrawNow) {
    if (redrawNow)
        redraw();
}
