#include "Application/Guides/TpSymmetryTool.h"

#include "Application/Guides/TpSymmetryManipulator.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <utility>
#include <vector>

namespace {

TpLSVBase* symmetryView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->canvasView() : nullptr;
}

void redrawSymmetryView() {
    PaintManager& m = guidePaintManager();
    if (m.getCurrentStack() && m.isInProxy(PaintManager::kCurrent))
        (void)m.exitProxy(PaintManager::kCurrent);
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->redraw();
}

} // namespace

TpSymmetryTool::TpSymmetryTool(TpSketchToolManager* manager) : TpTool(manager) {}

TpSymmetryTool::~TpSymmetryTool() {
    // The tool manager goes at the process's end, after the panes a
    // deactivation would tell: the guide is put away without them.
    if (isActive())
        hide(false);
    painter_.reset();
}

void TpSymmetryTool::viewSize(int& width, int& height) const {
    guideViewSize(width, height);
}

void TpSymmetryTool::paintAxes() {
    int w = 0, h = 0;
    guideViewSize(w, h);
    frame_.setHeight(h);
    if (w <= 0 || h <= 0)
        return;
    PaintManager& m = guidePaintManager();
    if (!m.getCurrentStack())
        return;
    // The document's canvas: the stack current while the user draws.
    int32_t x = 0, y = 0, cw = 0, ch = 0;
    m.getCanvasBounds(&x, &y, &cw, &ch, PaintManager::kCurrent);
    // Ends of the two centre lines in canvas coordinates, then in view
    // pixels (y up, as the painter takes them).
    const auto toView = [&m](float px, float py) {
        m.stackToView(&px, &py, PaintManager::kCurrent);
        return std::pair<float, float>(px, py);
    };
    const auto [ax, ay] = toView(float(x), float(y + ch / 2));
    const auto [bx, by] = toView(float(x + cw), float(y + ch / 2));
    const auto [cx, cy] = toView(float(x + cw / 2), float(y));
    const auto [dx, dy] = toView(float(x + cw / 2), float(y + ch));
    std::vector<GuidePass> passes;
    const ktColor white(1, 1, 1, 1), black(0, 0, 0, 1);
    const auto axis = [&passes, &white, &black](std::vector<float> points) {
        passes.push_back({white, 1.5f, 1.4f, 0.4f, points, false, true});
        passes.push_back({black, 6.5f, 1.4f, 0.4f, points, false, true});
    };
    // Each flag shows the line its mirror image is taken across.
    if (symmetryMirrorX)
        axis({cx, cy, dx, dy});
    if (symmetryMirrorY)
        axis({ax, ay, bx, by});
    if (axes_ && (axes_->getWidth() != w || axes_->getHeight() != h)) {
        axes_.reset();
        painter_.reset();
    }
    // The painter keeps the document's blur and sharpen modes, symmetry
    // flags and undo state as they were.
    if (!painter_.paint(axes_, w, h, passes))
        return;
    // A document opened or made since the axes were last drawn has a view
    // of its own, which does not show them yet.
    if (TpLSVBase* view = symmetryView(); view && axes_) {
        if (view->hasOverlay(axes_.get()))
            (void)view->replaceOverlayImage(axes_.get(), axes_.get(), true);
        else if (isActive())
            (void)view->addOverlay(axes_.get(), TpOverlayPosition{0, 0}, true, 1.0f, true);
    }
}

void TpSymmetryTool::placeCloseHandle() {
    if (!close_)
        return;
    int w = 0, h = 0;
    guideViewSize(w, h);
    frame_.setHeight(h);
    close_->setPosition({w - 50, h - 75});
}

void TpSymmetryTool::setAxesOpacity(float opacity) {
    if (TpLSVBase* view = symmetryView(); view && axes_)
        (void)view->setOverlayOpacityOf(axes_.get(), opacity, true);
}

bool TpSymmetryTool::activate() {
    paintAxes();
    if (!isConnected()) {
        if (TpSketchToolManager* manager = getSketchToolManager()) {
            penUpConnection_ = connectCallback(manager->penUp, this, &TpSymmetryTool::onPenUp);
            hoverConnection_ = connectCallback(manager->penMove, this, &TpSymmetryTool::onHover);
            resizedConnection_ =
                connectCallback(manager->viewResized, this, &TpSymmetryTool::onViewResized);
            viewChangedConnection_ =
                connectCallback(manager->viewChanged, this, &TpSymmetryTool::onViewChanged);
        }
        setConnected(true);
    }
    close_ = std::make_unique<TpSymmetryCloseManipulator>(this);
    placeCloseHandle();
    close_->create();
    if (TpLSVBase* view = symmetryView(); view && axes_ && !view->hasOverlay(axes_.get()))
        (void)view->addOverlay(axes_.get(), TpOverlayPosition{0, 0}, false, 1.0f, true);
    setActive();
    redrawSymmetryView();
    updateToolUI(true);
    return true;
}

bool TpSymmetryTool::deactivate() {
    hide(true);
    return true;
}

void TpSymmetryTool::hide(bool tellPanes) {
    disconnectCallback(penUpConnection_);
    disconnectCallback(hoverConnection_);
    disconnectCallback(resizedConnection_);
    disconnectCallback(viewChangedConnection_);
    setConnected(false);
    close_.reset();
    if (TpLSVBase* view = symmetryView(); view && axes_)
        (void)view->removeOverlay(axes_.get(), true, true);
    setInactive();
    if (!tellPanes)
        return;
    if (TpSketchViewController* controller = TpSketchViewController::current())
        controller->redraw();
    updateToolUI(false);
}

void TpSymmetryTool::refresh(bool redraw) {
    if (!symmetryMirrorX && !symmetryMirrorY) {
        (void)deactivate();
        return;
    }
    placeCloseHandle();
    if (close_)
        close_->show();
    paintAxes();
    if (redraw)
        redrawSymmetryView();
    updateToolUI(true);
}

void TpSymmetryTool::setAxesVisible(bool visible) {
    if (!isActive())
        return;
    hiddenForNavigation_ = !visible;
    setAxesOpacity(visible ? 1.0f : 0.0f);
    if (close_)
        close_->show();
}

bool TpSymmetryTool::penDown(const TpPenEvent& event) {
    if (close_ && close_->hitTest(event)) {
        symmetryMirrorX = false;
        symmetryMirrorY = false;
        (void)deactivate();
        return true;
    }
    setAxesOpacity(0.15f);
    return false;
}

bool TpSymmetryTool::penDrag(const TpPenEvent&) {
    return false;
}

void TpSymmetryTool::onPenUp(const TpPenEvent&) {
    setAxesOpacity(1.0f);
}

void TpSymmetryTool::onHover(const TpPenEvent& event) {
    if (close_)
        close_->setState(close_->hitTest(event) ? 1 : 0);
}

void TpSymmetryTool::onViewResized() {
    if (!isActive() || !axes_)
        return;
    if (TpLSVBase* view = symmetryView())
        (void)view->removeOverlay(axes_.get(), true, true);
    axes_.reset();
    painter_.reset();
    refresh(true);
    if (TpLSVBase* view = symmetryView(); view && axes_ && isActive())
        (void)view->addOverlay(axes_.get(), TpOverlayPosition{0, 0}, true, 1.0f, true);
}

// The axes lie on the canvas: every fit, actual size, zoom step and open
// moves them. During a pan or zoom drag they are hidden and drawn again
// when it ends.
void TpSymmetryTool::onViewChanged() {
    if (!isActive() || hiddenForNavigation_)
        return;
    refresh(true);
}
