/*
 * Carries a walk through a single item and stores the item's geometry, margins and label. visit
 * offers the walk to the hook for its kind and, if the hook declines, calls enter, which records
 * the item in the context and runs visitItem, through the window when there is one. For a hit walk
 * visitItem leads to hitTest, which records the item in the context; for an update walk it leads
 * to the rep. Changes of geometry and label are sent out as messages.
 */
#include "Components/UI/ktUIWindowLayoutItem.h"

#include "Components/UI/ktUIMessage.h"
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIWindowCustomVisitContext.h"
#include "Components/UI/ktUIWindowDrawContext.h"
#include "Components/UI/ktUIWindowHitContext.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

namespace ktUI {

WindowLayoutItem::WindowLayoutItem(const ktString::CString& name) : name_(name) {}

WindowLayoutItem::~WindowLayoutItem() {
    rep_.reset();
}

void WindowLayoutItem::visit(ILayoutItemVisitContext& context) {
    // Invisible items are passed over with everything below them, except in custom walks.
    if (!context.isCustom() && !visible_)
        return;
    bool handled = false;
    switch (context.kind) {
    case VisitKind::Update:
        handled = visitUpdate(static_cast<WindowUpdateContext&>(context));
        break;
    case VisitKind::Draw:
        handled = visitDraw(static_cast<WindowDrawContext&>(context));
        break;
    case VisitKind::Hit:
        handled = visitHit(static_cast<WindowHitContext&>(context));
        break;
    // Any kind not named above is cast to a custom context, while the default in visitItem means
    // an update. A new kind needs a case in both.
    default:
        handled = visitCustom(static_cast<IWindowCustomVisitContext&>(context));
        break;
    }
    // A hook that answers true replaces enter, and for a layout that means its children are not
    // visited.
    if (!handled)
        enter(context);
}

// A refusal leaves the context untouched, so an earlier hit stays recorded.
bool WindowLayoutItem::hitTest(WindowHitContext& context) {
    if (!interactive_)
        return false;
    const ktLinear::Point2d point(truncateHalfUp(context.point.x), truncateHalfUp(context.point.y));
    if (!geometry().contains(point))
        return false;
    bool accepted = true;
    // The shape is asked in the item's own coordinates: the point (25, 9) on an item at (20, 5)
    // becomes (5, 4). Without a shape the whole rectangle counts.
    if (rep_ && rep_->hasHitShape())
        accepted = rep_->hitTest(this, static_cast<int>(point.x) - roundToInt(position_.x),
                                 static_cast<int>(point.y) - roundToInt(position_.y));
    if (!accepted)
        return false;
    context.hitItem = this;
    // The enclosing layouts of this hit, innermost first: an earlier hit of
    // an enclosing layout is replaced, so the list always describes the
    // item now recorded.
    context.hitPath.clear();
    // Walked from the end because the path grows inwards. The item is on the path itself by now,
    // so a layout that is hit heads its own list.
    for (int32_t i = context.path.size(); i-- > 0;) {
        WindowLayoutItem* entry = context.path[i];
        if (entry->isLayout())
            context.hitPath.pushBack(static_cast<WindowLayout*>(entry));
    }
    // A plain item ends the walk. A layout lets it go on, since a child may be the deeper hit.
    context.continueVisit = isLayout();
    return true;
}

bool WindowLayoutItem::isLayout() const {
    return false;
}

// Answers whether the item took part in the walk; enter does not use the answer.
bool WindowLayoutItem::visitItem(ILayoutItemVisitContext& context) {
    switch (context.kind) {
    case VisitKind::Custom:
        static_cast<IWindowCustomVisitContext&>(context).visitItem(this);
        return true;
    case VisitKind::Draw: {
        auto& draw = static_cast<WindowDrawContext&>(context);
        if (!visible_ || draw.suppress)
            return false;
        draw.drawItem(this);
        return true;
    }
    case VisitKind::Hit:
        // For a hit, the answer is whether this item was recorded.
        return visible_ && hitTest(static_cast<WindowHitContext&>(context));
    default:
        if (!visible_)
            return false;
        // An item without a rep still counts as updated.
        if (rep_)
            rep_->update(this);
        return true;
    }
}

bool WindowLayoutItem::isNative() const {
    return rep_ && rep_->isNative();
}

void WindowLayoutItem::enter(ILayoutItemVisitContext& context) {
    context.path.pushBack(this);
    // Saved and put back, so that an enter nested in this one does not lose the outer item.
    WindowLayoutItem* previous = context.currentItem;
    context.currentItem = this;
    if (context.window)
        context.window->visitItem(context, this);
    else
        visitItem(context);
    context.currentItem = previous;
    context.path.popBack();
}

bool WindowLayoutItem::visitDraw(WindowDrawContext&) {
    return false;
}

bool WindowLayoutItem::visitUpdate(WindowUpdateContext&) {
    return false;
}

bool WindowLayoutItem::visitHit(WindowHitContext&) {
    return false;
}

bool WindowLayoutItem::visitCustom(IWindowCustomVisitContext&) {
    return false;
}

// Sends its message even when the position is unchanged; setLabel, by contrast, compares first.
void WindowLayoutItem::setPosition(double x, double y) {
    position_.set(x, y);
    positionSet_ = true;
    notify(nullptr, MessageKind::Geometry);
}

void WindowLayoutItem::setSize(double width, double height) {
    size_.set(width, height);
    sizeSet_ = true;
    notify(nullptr, MessageKind::Geometry);
}

void WindowLayoutItem::setGeometry(const Rectangle& rectangle) {
    // The fields are written directly, so listeners get one message, with position and size both
    // already new.
    position_ = rectangle.origin();
    size_ = rectangle.size();
    positionSet_ = true;
    sizeSet_ = true;
    notify(nullptr, MessageKind::Geometry);
}

// When no position is set, x and y keep the caller's values.
bool WindowLayoutItem::getPosition(int& x, int& y) const {
    if (!positionSet_)
        return false;
    x = roundToInt(position_.x);
    y = roundToInt(position_.y);
    return true;
}

bool WindowLayoutItem::getPosition(double& x, double& y) const {
    if (!positionSet_)
        return false;
    x = position_.x;
    y = position_.y;
    return true;
}

bool WindowLayoutItem::getSize(int& width, int& height) const {
    if (!sizeSet_)
        return false;
    width = roundToInt(size_.x);
    height = roundToInt(size_.y);
    return true;
}

bool WindowLayoutItem::getSize(double& width, double& height) const {
    if (!sizeSet_)
        return false;
    width = size_.x;
    height = size_.y;
    return true;
}

void WindowLayoutItem::setMargins(int left, int top, int right, int bottom) {
    margins_[0] = left;
    margins_[1] = top;
    margins_[2] = right;
    margins_[3] = bottom;
}

void WindowLayoutItem::getMargins(int& left, int& top, int& right, int& bottom) const {
    left = margins_[0];
    top = margins_[1];
    right = margins_[2];
    bottom = margins_[3];
}

void WindowLayoutItem::setLabel(const ktString::IString& label) {
    if (label == label_)
        return;
    // Stored before the message goes out, so a receiver reads the new text.
    label_ = label;
    notify(nullptr, MessageKind::Label);
}

// Null is allowed, as the uses of the rep in hitTest, visitItem and isNative test for it.
void WindowLayoutItem::setRep(WindowLayoutItemRep* rep) {
    rep_ = rep;
}

} // namespace ktUI
