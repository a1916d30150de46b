/*
 * Keeps a list of owned child views, passes pen events to them and carries its own moves, updates
 * and visibility over to them. A pen-down picks the topmost child hit and stores it in
 * `captured_`; drags and the pen-up then go there without another hit test, even when the pen has
 * left the child. With no child captured, the group handles the event itself as a plain view.
 */
#include "Application/Overlays/Pads/TpViewGroup.h"

#include <algorithm>

TpViewGroup::TpViewGroup(const TpViewPosition& position, int32_t id) : TpView(position, id) {}

TpViewGroup::~TpViewGroup() {
    for (TpView* child : children_)
        delete child;
}

bool TpViewGroup::onHover(const TpPenEvent& event) {
    // Hover ignores the capture and stops at the first child that answers true, so those beneath
    // it aren't told.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->onHover(event))
            return true;
    return false;
}

bool TpViewGroup::onPenDrag(const TpPenEvent& event) {
    if (captured_)
        return captured_->onPenDrag(event);
    return TpView::onPenDrag(event);
}

bool TpViewGroup::onPenDown(const TpPenEvent& event) {
    captured_ = childAtPoint(event);
    if (captured_)
        return captured_->onPenDown(event);
    return TpView::onPenDown(event);
}

bool TpViewGroup::onPenUp(const TpPenEvent& event) {
    if (captured_) {
        TpView* child = captured_;
        // Cleared before the call, so the child's handler already finds the group without a
        // capture.
        captured_ = nullptr;
        return child->onPenUp(event);
    }
    return TpView::onPenUp(event);
}

void TpViewGroup::releaseImages() {
    for (TpView* child : children_)
        child->releaseImages();
}

void TpViewGroup::update() {
    render();
    for (TpView* child : children_)
        child->update();
}

void TpViewGroup::setPosition(const TpViewPosition& position) {
    // Child positions are absolute, so each shifts by the group's own move: group 100 to 110 takes
    // a child from 130 to 140. The difference must be taken before the base call overwrites `x_`
    // and `y_`.
    const int32_t dx = position.x - x_;
    const int32_t dy = position.y - y_;
    for (TpView* child : children_) {
        const TpViewPosition at = child->position();
        child->setPosition(TpViewPosition{at.x + dx, at.y + dy});
    }
    TpView::setPosition(position);
}

void TpViewGroup::onShownChanged(bool shown) {
    for (TpView* child : children_)
        child->setShown(shown);
}

void TpViewGroup::addChild(TpView* child) {
    if (!child)
        return;
    // A view may be added only once, as the destructor deletes every entry.
    child->setParent(this);
    children_.push_back(child);
}

TpView* TpViewGroup::childAtIndex(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= children_.size())
        return nullptr;
    return children_[static_cast<size_t>(index)];
}

TpView* TpViewGroup::findChild(int32_t id) const {
    for (TpView* child : children_)
        if (child->id() == id)
            return child;
    return nullptr;
}

bool TpViewGroup::removeChildAt(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= children_.size())
        return false;
    TpView* child = children_[static_cast<size_t>(index)];
    children_.erase(children_.begin() + index);
    // Drops the capture before the delete, or the next drag would reach a destroyed view.
    if (captured_ == child)
        captured_ = nullptr;
    delete child;
    return true;
}

bool TpViewGroup::removeChild(TpView* child) {
    auto at = std::find(children_.begin(), children_.end(), child);
    if (at == children_.end())
        return false;
    return removeChildAt(static_cast<int32_t>(at - children_.begin()));
}

TpView* TpViewGroup::childAtPoint(const TpPenEvent& event) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->hitTest(event))
            return *it;
    return nullptr;
}
