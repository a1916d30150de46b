// The drawing half of TpPane: binding the pane image to the update walk's
// target and painting each visible item's look into the parts of it the
// walk repaints.
#include "Application/Panes/TpPane.h"

#include "Application/Panes/TpPaneImage.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItem.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

void TpPane::visitUpdate(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item) {
    // Pictures the looks read during this item's update come in the
    // display's resolution.
    ktResourceManager* resources = ktResourceManager::instance();
    // The scale mode belongs to the shared resource manager, so it is put back at the end; a
    // return added in between would leave it changed for other users.
    const int previous = resources->imageScaleMode();
    resources->setImageScaleMode(isDoubleResolution() ? 1 : 0);
    ktUI::PanelWindow::visitUpdate(context, item);
    if (item->isLayout()) {
        auto* layout = static_cast<ktUI::WindowLayout*>(item);
        // The root's visit creates the pane image and binds it to the target. drawItemDirtyParts
        // paints nothing while there is no pane image, so the root has to be visited before its
        // items.
        if (layout->isRoot())
            prepareLayoutImage(context, layout);
        (void)drawLayout(context, layout);
    } else {
        (void)drawItemDirtyParts(context, item);
    }
    resources->setImageScaleMode(previous);
}

void TpPane::prepareLayoutImage(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) {
    if (!paneImage_)
        paneImage_ = new TpPaneImage(this, nullptr);
    // The pane image is kept between walks while the target comes with each walk's context, so the
    // binding is checked every time.
    if (!paneImage_->hasTarget(context.target))
        paneImage_->setTarget(context.target);
    drawLayoutBackground(context, layout, paneImage_.get());
}

void TpPane::drawLayoutBackground(ktUI::WindowUpdateContext&, ktUI::WindowLayout*, TpPaneImage*) {}

bool TpPane::drawLayout(ktUI::WindowUpdateContext&, ktUI::WindowLayout*) {
    return false;
}

bool TpPane::itemOrigin(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem*,
                        ktLinear::Point2d& origin) {
    if (context.path.size() <= 1)
        return false;
    ktLinear::Point2d sum{0.0, 0.0};
    // Entry 0 is the root and is skipped. The other positions add up: an item at (10, 20) in a
    // layout at (5, 40) has its origin at (15, 60).
    for (int i = 1; i < context.path.size(); ++i) {
        sum.x += context.path[i]->position().x;
        sum.y += context.path[i]->position().y;
    }
    origin = sum;
    return true;
}

bool TpPane::itemDirtyRects(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item,
                            ktDynArrayOf<ktUI::Rectangle>& rects) {
    rects.clear();
    ktLinear::Point2d o{0.0, 0.0};
    if (!itemOrigin(context, item, o))
        return false;
    // An item without a set size counts as 0 by 0, which drawItemDirtyParts later skips as empty.
    const double w = item->isSizeSet() ? item->size().x : 0.0;
    const double h = item->isSizeSet() ? item->size().y : 0.0;
    // Drops items that lie wholly left of or below the pane's origin.
    if (o.x + w < 0.0 || o.y + h < 0.0)
        return false;
    const ktUI::Rectangle r(o.x, o.y, w, h);
    // An empty dirty list means that everything is repainted, so the item's full rectangle is
    // returned.
    if (context.dirtyRects.size() == 0) {
        rects.pushBack(ktUI::Rectangle(0, 0, w, h));
        return true;
    }
    for (int i = 0; i < context.dirtyRects.size(); ++i) {
        const ktUI::Rectangle& d = context.dirtyRects[i];
        ktUI::Rectangle meet;
        // The overlap is moved into item coordinates. For an item at (10, 20) sized 50 by 30 and a
        // dirty rectangle at (40, 0) sized 100 by 40, they meet at (40, 20) over 20 by 20, which
        // is stored as (30, 0, 20, 20). The containment tests below run only when intersect
        // answers false.
        if (r.intersect(d, meet)) {
            // A touch along an edge is no overlap worth painting.
            if (meet.width() > 0.5 && meet.height() > 0.5)
                rects.pushBack(
                    ktUI::Rectangle(meet.x() - o.x, meet.y() - o.y, meet.width(), meet.height()));
        } else if (d.containsRect(r)) {
            rects.pushBack(ktUI::Rectangle(0, 0, w, h));
        } else if (r.containsRect(d)) {
            rects.pushBack(ktUI::Rectangle(d.x() - o.x, d.y() - o.y, d.width(), d.height()));
        }
    }
    return rects.size() > 0;
}

bool TpPane::drawItemDirtyParts(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item) {
    ktDynArrayOf<ktUI::Rectangle> rects;
    if (!itemDirtyRects(context, item, rects))
        return false;
    bool drawn = false;
    for (int i = 0; i < rects.size(); ++i) {
        ktLinear::Point2d o{0.0, 0.0};
        if (!itemOrigin(context, item, o))
            continue;
        const ktUI::Rectangle& r = rects[i];
        // Sizes are rounded to whole layout units here and scaled to pixels by the pane image; a
        // side that rounds to 0 leaves nothing to paint.
        const int w = ktUI::roundToInt(r.width());
        const int h = ktUI::roundToInt(r.height());
        if (w > 0 && h > 0 && paneImage_)
            paneImage_->drawItem(
                item, ktUI::roundToInt(o.x), ktUI::roundToInt(o.y),
                ktUI::Rectangle(ktUI::roundToInt(r.x()), ktUI::roundToInt(r.y()), w, h));
        drawn = true;
    }
    return drawn;
}
