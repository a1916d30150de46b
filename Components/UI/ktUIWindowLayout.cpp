/*
 * Measures and places children in a row or column, and carries walks down to them. update measures
 * first, because placing skips children without a size and nested layouts get theirs from
 * measuring. A walk handles the layout itself, then its children; for hit tests the point is
 * shifted into the layout's coordinates on the way down and usually put back on the way up.
 */
#include "Components/UI/ktUIWindowLayout.h"

#include "Components/UI/ktUIWindowHitContext.h"

#include <algorithm>

namespace ktUI {

WindowLayout::WindowLayout(const ktString::CString& name, int orientation)
    : WindowLayoutItem(name), orientation_(orientation) {
    setInteractive(false);
}

WindowLayout::~WindowLayout() {
    children_.clear();
}

bool WindowLayout::isLayout() const {
    return true;
}

bool WindowLayout::isRoot() const {
    return false;
}

bool WindowLayout::isOutside(WindowHitContext& context) {
    const ktLinear::Point2d point(truncateHalfUp(context.point.x), truncateHalfUp(context.point.y));
    // The root's stored position is ignored here just as it is in the translation in enter, so the
    // two must change together.
    const Rectangle area = isRoot() ? Rectangle(0.0, 0.0, size().x, size().y) : geometry();
    return !area.contains(point);
}

void WindowLayout::enter(ILayoutItemVisitContext& context) {
    WindowHitContext* hit = context.isHit() ? static_cast<WindowHitContext*>(&context) : nullptr;
    if (hit && isOutside(*hit))
        return;
    // The layout is tested before its children, so a deeper hit can replace its own.
    WindowLayoutItem::enter(context);
    if (!context.continueVisit)
        return;

    ktLinear::Point2d saved{0.0, 0.0};
    WindowLayoutItem* hitBefore = nullptr;
    if (hit) {
        saved.set(truncateHalfUp(hit->point.x), truncateHalfUp(hit->point.y));
        // Read after the layout's own step, so it may be this layout or one found earlier in the
        // walk.
        hitBefore = hit->hitItem;
        ktLinear::Point2d offset{0.0, 0.0};
        if (!isRoot() && isPositionSet())
            offset.set(roundToInt(position().x), roundToInt(position().y));
        // With the point at (30, 12) and the layout at (10, 5), the children are tested against
        // (20, 7).
        hit->point.set(saved.x - offset.x, saved.y - offset.y);
    }

    // The base enter has already taken the layout off the path again, so it is pushed anew for its
    // children.
    context.path.pushBack(this);
    // Index by index: a hook of the walk may change the list.
    for (int i = 0; i < children_.size() && context.continueVisit; ++i)
        children_[i]->visit(context);
    context.path.popBack();

    if (hit) {
        // Something was already hit before the children ran, so the search ends with this subtree,
        // even if no child was hit.
        if (hitBefore)
            context.continueVisit = false;
        // The shifted point is kept only if the children produced the walk's first hit. Otherwise
        // the caller gets back its point, in rounded form.
        const bool newHitInside = !context.continueVisit && hit->hitItem && !hitBefore;
        if (!newHitInside)
            hit->point = saved;
    }
}

WindowLayoutItem* WindowLayout::append(WindowLayoutItem* child) {
    children_.pushBack(kt::RefPtr<WindowLayoutItem>(child));
    return child;
}

WindowLayoutItem* WindowLayout::prepend(WindowLayoutItem* child) {
    children_.insert(children_.begin(), kt::RefPtr<WindowLayoutItem>(child));
    return child;
}

bool WindowLayout::remove(WindowLayoutItem* child) {
    bool found = false;
    // Each entry holds a reference, so only the last entry erased can end
    // the child.
    for (int i = children_.size(); i-- > 0;) {
        if (children_[i].get() == child) {
            found = true;
            children_.erase(children_.begin() + i);
        }
    }
    return found;
}

void WindowLayout::update() {
    measure();
    arrange();
}

// A row with a 20 by 10 child (margins left 2, top 1, right 3, bottom 1) and a 30 by 16 child
// without margins measures 25 + 30 = 55 wide and max(12, 16) = 16 high.
ktLinear::Pair2d WindowLayout::measure() {
    const bool horizontal = isHorizontal();
    double sum = 0.0;
    double extent = 0.0;
    for (int i = 0; i < children_.size(); ++i) {
        WindowLayoutItem* child = children_[i].get();
        if (!child->isVisible())
            continue;
        ktLinear::Pair2d s{0.0, 0.0};
        // A stored size takes precedence over measuring, even for a nested layout. A plain item
        // without a size takes no room, and its margins are not counted either.
        if (child->isSizeSet())
            s = child->size();
        else if (child->isLayout())
            s = static_cast<WindowLayout*>(child)->measure();
        else
            continue;
        int l, t, r, b;
        child->getMargins(l, t, r, b);
        const double wTotal = l + s.x + r;
        const double hTotal = t + s.y + b;
        if (horizontal) {
            sum += wTotal;
            extent = std::max(extent, hTotal);
        } else {
            sum += hTotal;
            extent = std::max(extent, wTotal);
        }
    }
    ktLinear::Pair2d natural =
        horizontal ? ktLinear::Pair2d(sum, extent) : ktLinear::Pair2d(extent, sum);
    if (isRoot()) {
        int l, t, r, b;
        getMargins(l, t, r, b);
        natural.x += l + r;
        natural.y += t + b;
    }
    setSize(natural.x, natural.y);
    return natural;
}

void WindowLayout::arrange() {
    const bool horizontal = isHorizontal();
    double cx = 0.0;
    double cy = 0.0;
    if (isRoot()) {
        int l, t, r, b;
        getMargins(l, t, r, b);
        cx = l;
        // Y grows upwards in a column, so the bottom margin comes first and the top margin follows
        // the child.
        cy = b;
    }
    for (int i = 0; i < children_.size(); ++i) {
        WindowLayoutItem* child = children_[i].get();
        if (!child->isVisible() || !child->isSizeSet())
            continue;
        int l, t, r, b;
        child->getMargins(l, t, r, b);
        const double w = child->size().x;
        const double h = child->size().y;
        // The child keeps its position. If it is a layout, its own children are not arranged
        // again, since the loop moves on before the recursive call.
        if (child->isPositionSet()) {
            // The stored coordinate is added to the cursor, not assigned.
            if (horizontal)
                cx += child->position().x + w + r;
            else
                cy += child->position().y + h + t;
            continue;
        }
        if (horizontal) {
            cx += l;
            child->setPosition(cx, cy + b);
            cx += w + r;
        } else {
            // Two children 10 high with bottom margin 2 and top margin 3 land at y = 2 and y = 17,
            // as the first leaves the cursor at 15.
            cy += b;
            child->setPosition(cx + l, cy);
            cy += h + t;
        }
        if (child->isLayout())
            static_cast<WindowLayout*>(child)->arrange();
    }
}

} // namespace ktUI
