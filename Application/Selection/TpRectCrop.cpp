/*
 * Turns the rectangle tool into a crop tool by keeping its selections plain and placing a button
 * on the canvas beside them. Cursor movement updates the button's hover state, a pen down on it
 * crops at once, and other pen work goes to the base class. The button is drawn as two overlays,
 * normal and hover, laid out at the same place, with opacity alone deciding which is seen. Layout
 * must run again whenever the box, the state or the view changes.
 */
#include "Application/Selection/TpRectCrop.h"

#include "Application/Actions/TpCropAction.h"
#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Tools/Canvas/TpPuck.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Memory/ilImage.h"

#include <algorithm>

TpRectCrop::TpRectCrop(ktToolManager* manager) : TpRectSelect(manager) {}

TpRectCrop::~TpRectCrop() = default;

ktString::IString TpRectCrop::modeImageName() const {
    return ktString::IString(u"modeIndicator_crop.png");
}

TpSelectActionBase* TpRectCrop::createAction() {
    return new TpCropAction(true);
}

bool TpRectCrop::activate() {
    const bool on = TpSelect::activate();
    layoutButtons();
    // This must follow the base activation, which sets the flag to true. While it is false,
    // penUp() makes a plain selection instead of lifting the pixels.
    transformMode_ = false;
    return on;
}

// Only the overlays are taken from the view. The pictures stay loaded, and the next layout adds
// them again.
bool TpRectCrop::deactivate() {
    TpSketchViewController* controller = TpSketchViewController::current();
    if (TpLSVBase* view = controller ? controller->canvasView() : nullptr) {
        if (buttonImage_)
            view->removeOverlay(buttonImage_.get(), true, true);
        if (buttonHoverImage_)
            view->removeOverlay(buttonHoverImage_.get(), true, true);
    }
    return TpSelect::deactivate();
}

// Unlike hasSelection(), this accepts PlainDragged, so the button stays visible while the
// rectangle is being adjusted.
bool TpRectCrop::hasCropSelection() const {
    return (state_ == Plain || state_ == PlainDragged) && box_.nx > 0 && box_.ny > 0;
}

void TpRectCrop::updateCursor(float x, float y) {
    TpSelect::updateCursor(x, y);
    const bool hot = hitsButton(x, y) && !isCurrentLayerBlocked();
    // A layout redraws the view, so it runs only when the hover state flips and not on every
    // cursor move.
    if (hot != buttonHot_) {
        buttonHot_ = hot;
        layoutButtons();
    }
}

void TpRectCrop::penDown(float x, float y) {
    // The button is tested before the base class sees the pen, because TpSelect::penDown() answers
    // a button hit with changeMode().
    if (hasCropSelection() && hitsButton(x, y) && !isCurrentLayerBlocked()) {
        cropNow();
        return;
    }
    TpSelect::penDown(x, y);
}

void TpRectCrop::penUp(float x, float y) {
    TpSelect::penUp(x, y);
    layoutButtons();
}

void TpRectCrop::cropNow() {
    // The puck goes first because activePuck() depends on the state, which resetSelection() sets
    // back to None.
    if (TpPuck* puck = activePuck(); puck && puck->isShown())
        puck->hide();
    crop();
    resetSelection();
    layoutButtons();
}

void TpRectCrop::updateOverlayPosition() {
    if (hasSelection())
        layoutButtons();
}

bool TpRectCrop::hitsButton(float x, float y) const {
    if (!buttonImage_)
        return false;
    // The edges do not count: a button at 100 that is 32 wide is hit strictly between 100 and 132.
    return float(buttonX_) < x && x < float(buttonX_ + buttonImage_->getWidth()) &&
           float(buttonY_) < y && y < float(buttonY_ + buttonImage_->getHeight());
}

void TpRectCrop::loadButtonImages() {
    if (!buttonImage_)
        buttonImage_ = TpPuck::loadImage(u"Transform_Crop_Handle.png");
    if (!buttonHoverImage_)
        buttonHoverImage_ = TpPuck::loadImage(u"Transform_Crop_Handle_over.png");
}

void TpRectCrop::buttonPlace(const ImageBox& box, int32_t width, int32_t height, int32_t viewWidth,
                             int32_t viewHeight, int32_t& x, int32_t& y) {
    // Canvas and view count y upward: the button's lower-left corner sits
    // 15 units right of and above the selection's upper-right corner, and
    // stays inside the view on the right and at the top.
    x = box.x + box.nx + kButtonMargin;
    y = box.y + box.ny + kButtonMargin;
    // The margin is added in canvas units before the conversion, so a box at 100 with width 50
    // gives 165 on the canvas, whatever the zoom.
    currentStackToViewInt(x, y);
    // In a view 800 wide, a button 32 wide goes no further right than 800 - 32 - 15 = 753. The top
    // limit leaves no margin.
    x = std::min(x, viewWidth - width - kButtonMargin);
    y = std::min(y, viewHeight - height);
}

void TpRectCrop::layoutButtons() {
    loadButtonImages();
    TpSketchViewController* controller = TpSketchViewController::current();
    TpLSVBase* view = controller ? controller->canvasView() : nullptr;
    if (!buttonImage_ || !view)
        return;
    buttonPlace(box_, buttonImage_->getWidth(), buttonImage_->getHeight(), controller->viewWidth(),
                controller->viewHeight(), buttonX_, buttonY_);
    TpOverlayPosition at;
    at.x = buttonX_;
    at.y = buttonY_;
    const bool croppable = hasCropSelection();
    // At most one picture is opaque. With nothing to crop both are at 0 but stay in place as
    // overlays.
    const float normal = croppable ? (buttonHot_ ? 0.0f : 1.0f) : 0.0f;
    const float hover = croppable ? (buttonHot_ ? 1.0f : 0.0f) : 0.0f;
    ilImage* images[2] = {buttonImage_.get(), buttonHoverImage_.get()};
    const float opacities[2] = {normal, hover};
    for (int i = 0; i < 2; ++i) {
        if (!images[i])
            continue;
        if (view->hasOverlay(images[i])) {
            (void)view->moveOverlay(images[i], at, true);
            (void)view->setOverlayOpacityOf(images[i], opacities[i], true);
        } else {
            view->addOverlay(images[i], at, true, opacities[i], true);
        }
    }
    redrawView();
}
