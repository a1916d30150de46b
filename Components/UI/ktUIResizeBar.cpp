/*
 * Turns a drag on a thin bar into size requests for another item. A press records the pointer and
 * the target's size, held moves emit the clamped size through resized, and the release or the
 * pointer leaving ends the drag. Apart from this, the first message from a target that has a size
 * sets the bar's own length.
 */
#include "Components/UI/ktUIResizeBar.h"

#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

namespace ktUI {

ResizeBar::ResizeBar(Window* window, WindowLayoutItem* target, int side, int thickness,
                     const ktString::CString& name)
    : WindowLayoutItem(name), window_(window), target_(target), side_(side), thickness_(thickness) {
    setSize(thickness, thickness);
    if (target_)
        target_->connectMessages(this, &ResizeBar::onTargetMessage);
}

ResizeBar::~ResizeBar() = default;

void ResizeBar::onTargetMessage(Message&) {
    double tw = 0.0, th = 0.0;
    if (!target_->getSize(tw, th))
        return;
    if (side_ == Top || side_ == Bottom) {
        if (size().x != tw)
            setSize(tw, double(thickness_));
    } else if (size().y != th) {
        setSize(double(thickness_), th);
    }
    // Once is enough: later changes of the target are the owner's to follow.
    target_->messages.disconnectObject(this);
}

bool ResizeBar::onMouse(MouseEvent& event) {
    if (rep())
        rep()->setState(WindowLayoutItemRep::Over);
    ktLinear::Point2d point = event.screenPosition();
    if (window_)
        window_->toScreen(point);
    if (event.isInitialPress()) {
        dragging_ = true;
        start_ = point;
        startSize_ = int(side_ == Top || side_ == Bottom ? target_->size().y : target_->size().x);
        // Limits become drag distances once per press: a size of 200 within 100 to 300 allows -100
        // to 100. setSizeLimits must come before the press to count for it.
        lowDelta_ = double(minimumSize_ - startSize_);
        highDelta_ = double(maximumSize_ - startSize_);
        resizeStarted.emit();
        return true;
    }
    if (event.isFinalRelease()) {
        dragging_ = false;
        lastDelta_ = 0;
        resizeEnded.emit();
        return true;
    }
    if (event.isDown()) {
        // A held move without a press on the bar, or after onLeave, is not a drag.
        if (!dragging_)
            return false;
        int delta = 0;
        switch (side_) {
        case Top:
            delta = -int(point.y - start_.y);
            break;
        case Bottom:
            delta = int(point.y - start_.y);
            break;
        case Left:
            delta = -int(point.x - start_.x);
            break;
        default:
            delta = int(point.x - start_.x);
            break;
        }
        if (delta < lowDelta_)
            delta = int(lowDelta_);
        else if (delta > highDelta_)
            delta = int(highDelta_);
        // Each request is the start size plus the whole distance, so 200 dragged by 20 asks for
        // 220; a repeated distance emits nothing.
        if (delta != lastDelta_) {
            resized.emit(startSize_ + delta);
            lastDelta_ = delta;
        }
        return true;
    }
    return true;
}

bool ResizeBar::onLeave() {
    dragging_ = false;
    if (rep())
        rep()->setState(WindowLayoutItemRep::Normal);
    return true;
}

} // namespace ktUI
