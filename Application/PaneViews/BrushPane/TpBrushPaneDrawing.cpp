// The brush pane's drawing of what lies in its scrolled regions, the drop
// feedback of a brush drag, its free moves with the library open, and its
// column count.
#include "Application/PaneViews/BrushPane/TpBrushPane.h"

#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineContainerLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/Panes/TpDragAndDropManager.h"
#include "Application/Panes/TpMultiStateGenericItemRep.h"
#include "Application/Panes/TpPaneImage.h"
#include "Application/Panes/TpPaneScrolledLayoutManager.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIResizeBar.h"
#include "Components/UI/ktUITimer.h"
#include "Components/UI/ktUIWindowDockStyle.h"
#include "Components/UI/ktUIWindowUpdateContext.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"

#include <cmath>

namespace {

// Searches the tree depth first by pointer identity. An item counts as lying within itself, so a
// caller that wants strict containment has to rule out that case, as findScrolledLayout does. A
// tree that is null or is no layout ends the branch.
bool itemWithin(ktUI::WindowLayoutItem* tree, ktUI::WindowLayoutItem* item) {
    if (tree == item)
        return true;
    if (!tree || !tree->isLayout())
        return false;
    auto* layout = static_cast<ktUI::WindowLayout*>(tree);
    for (int i = 0; i < layout->childCount(); ++i)
        if (itemWithin(layout->childAt(i), item))
            return true;
    return false;
}

/// Whole pixels of a rectangle: its edges rounded.
ktUI::Rectangle roundedRect(const ktUI::Rectangle& r) {
    // Rounds the edges and takes the size from them, so two rectangles that share an edge still
    // share it afterwards. The width can therefore change: x 0.4 with width 10.2 has edges 0.4 and
    // 10.6, which become 0 and 11, a width of 11.
    const double left = std::round(r.x()), bottom = std::round(r.y());
    const double right = std::round(r.x() + r.width()), top = std::round(r.y() + r.height());
    return ktUI::Rectangle(left, bottom, right - left, top - bottom);
}

/// The overlap of two rectangles; false when they do not overlap by a
/// whole pixel either way.
bool overlapOf(const ktUI::Rectangle& a, const ktUI::Rectangle& b, ktUI::Rectangle& out) {
    const double left = std::max(a.x(), b.x()), bottom = std::max(a.y(), b.y());
    const double right = std::min(a.x() + a.width(), b.x() + b.width());
    const double top = std::min(a.y() + a.height(), b.y() + b.height());
    // Rectangles that lie apart give a negative extent here and touching ones give zero, so one
    // test covers both. The output keeps its old value when the result is false.
    if (right - left < 1.0 || top - bottom < 1.0)
        return false;
    out = ktUI::Rectangle(left, bottom, right - left, top - bottom);
    return true;
}

} // namespace

// Finds the first region, in the scroll manager's order, that holds the item somewhere below it. A
// region is not its own content, so asking about a region itself gives false unless another region
// holds it. On false the layout reference is left as it was.
bool TpBrushPane::findScrolledLayout(ktUI::WindowLayoutItem* item, ktUI::WindowLayout*& layout) {
    ktDynArrayOf<ktUI::WindowLayout*> regions;
    scrolled_->layouts(regions);
    for (ktUI::WindowLayout* region : regions)
        if (region != item && itemWithin(region, item)) {
            layout = region;
            return true;
        }
    return false;
}

/// The view of the region on the walk's path that holds the item, in pane
/// coordinates: the region stays where it is laid out and its children
/// move under it, so its view is its own place with the view's size.
static bool regionViewOnPath(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item,
                             TpPaneScrolledLayoutManager& scrolled, ktUI::Rectangle& view) {
    ktDynArrayOf<ktUI::WindowLayout*> regions;
    scrolled.layouts(regions);
    for (ktUI::WindowLayout* region : regions) {
        if (region == item)
            continue;
        ktLinear::Point2d origin{0.0, 0.0};
        // Positions add up along the path to give pane coordinates; the entry at index 0 is left
        // out of the sum. A region that is not on the path simply runs the loop to its end, and
        // the next region is tried with a fresh origin.
        for (int i = 1; i < context.path.size(); ++i) {
            origin.x += context.path[i]->position().x;
            origin.y += context.path[i]->position().y;
            if (context.path[i] == region) {
                ktUI::Rectangle shown;
                if (!scrolled.itemRect(region, shown))
                    break;
                // Just the size comes from the scroll manager's rectangle. Its x and y are not
                // used here, because the place comes from the path.
                view = ktUI::Rectangle(origin.x, origin.y, shown.width(), shown.height());
                return true;
            }
        }
    }
    return false;
}

// Items outside the scrolled regions, and the root, take the base pane's drawing. An item inside a
// region goes straight to PanelWindow::visitUpdate instead, and its picture is drawn here, cut to
// the region's view. Without the cut, a half scrolled icon would paint over the bars next to the
// region.
void TpBrushPane::visitUpdate(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item) {
    ktUI::Rectangle view;
    if (!item || item == rootLayout() || !regionViewOnPath(context, item, *scrolled_, view)) {
        TpPane::visitUpdate(context, item);
        return;
    }
    ktResourceManager* resources = ktResourceManager::instance();
    const int previous = resources->imageScaleMode();
    resources->setImageScaleMode(isDoubleResolution() ? 1 : 0);
    ktUI::PanelWindow::visitUpdate(context, item);
    ktDynArrayOf<ktUI::Rectangle> parts;
    ktLinear::Point2d origin{0.0, 0.0};
    // The order of the conditions matters: the last two fill the dirty parts and the origin that
    // the block below reads. A layout without a rep has no picture of its own and is passed over.
    if (paneImage() && (!item->isLayout() || item->rep()) && itemDirtyRects(context, item, parts) &&
        itemOrigin(context, item, origin)) {
        // The shown part of the item, in its own coordinates.
        const ktUI::Rectangle whole(origin.x, origin.y, item->size().x, item->size().y);
        ktUI::Rectangle shown;
        if (overlapOf(roundedRect(view), whole, shown)) {
            // The dirty parts are in the item's coordinates, so the visible part is moved there
            // before the two are compared. An item 40 high with its origin at y -10, in a view
            // that starts at 0, shows from 0 to 30, which is 10 to 40 in its own coordinates.
            const ktUI::Rectangle local(shown.x() - origin.x, shown.y() - origin.y, shown.width(),
                                        shown.height());
            for (int i = 0; i < parts.size(); ++i) {
                ktUI::Rectangle piece;
                if (!overlapOf(parts[i], local, piece))
                    continue;
                piece = roundedRect(piece);
                paneImage()->drawItem(item, ktUI::roundToInt(origin.x), ktUI::roundToInt(origin.y),
                                      piece);
            }
        }
    }
    resources->setImageScaleMode(previous);
}

// Limits the redraw of an item in a scrolled region to the part inside the region's view. An item
// scrolled wholly out of sight invalidates nothing. A null item, a request for the whole pane and
// an item outside the regions go to the base class unchanged.
void TpBrushPane::invalidateItem(ktUI::WindowLayoutItem* item, bool updateNow, bool wholePane) {
    ktUI::WindowLayout* region = nullptr;
    if (!item || wholePane || !findScrolledLayout(item, region)) {
        TpPane::invalidateItem(item, updateNow, wholePane);
        return;
    }
    ktUI::Rectangle place, shown, itemRect;
    if (!findItemRect(this, region, place) || !scrolled_->itemRect(region, shown) ||
        !findItemRect(this, item, itemRect))
        return;
    ktUI::Rectangle overlap;
    // As in regionViewOnPath, the view is the region's place in the pane combined with the size
    // the scroll manager shows of it.
    if (!overlapOf(ktUI::Rectangle(place.x(), place.y(), shown.width(), shown.height()), itemRect,
                   overlap))
        return;
    invalidateRect(roundedRect(overlap), updateNow);
}

// Works out the drop target anew at each update and paints the drop feedback after the base class
// has done its part. The target is cleared first, so an update with no drag, or with a refused
// one, leaves none behind. Code that reads the target therefore needs an update to have run since
// the last move.
void TpBrushPane::postVisit(ktUI::ILayoutItemVisitContext& context) {
    TpPane::postVisit(context);
    if (!context.isUpdate())
        return;
    dropTarget_ = nullptr;
    dropAfterLast_ = false;
    if (!dragging_ || !dragAccepted_ || !paneImage())
        return;
    ktUI::Image* image = nullptr;
    int dx = 0, dy = 0;
    if (!dragAndDrop_->dropFeedback(image, dx, dy) || !image)
        return;
    ktUI::WindowLayoutItem* candidate = itemAt(lastDragPoint_);
    // A pointer that is on no brush may still be over a set's free space; then the set that the
    // drag manager names as drop item takes the place of the item found.
    if (!dynamic_cast<TpBrushLayoutItem*>(candidate) &&
        dynamic_cast<TpBrushGroupLayout*>(dragAndDrop_->dropItem()))
        candidate = dragAndDrop_->dropItem();
    if (!candidate || candidate == pressedItem_)
        return;
    if (auto* set = dynamic_cast<TpBrushGroupLayout*>(candidate)) {
        TpBrushLayoutItem* last = set->lastInteractiveItem();
        if (!last)
            return;
        candidate = last;
        // When the set's last item is a brush, the picture moves 40 to the right, one icon
        // further, to show that the drop goes after it. An item with a negative id is no brush to
        // go after, so the picture stays on the item itself.
        if (last->presetId() >= 0) {
            dx += 40;
            dropAfterLast_ = true;
        }
    } else if (auto* icon = dynamic_cast<TpBrushLayoutItem*>(candidate)) {
        // Compares ids as well as items, because the same brush can have one icon in the column
        // and another in the library.
        if (pressedItem_ && icon->presetId() == pressedItem_->presetId())
            return;
    } else {
        return;
    }
    // Set before the rectangle is looked up, so the target stands even when its place cannot be
    // found and no picture is painted.
    dropTarget_ = candidate;
    ktUI::Rectangle at;
    if (!findItemRect(this, candidate, at))
        return;
    ktResourceManager* resources = ktResourceManager::instance();
    const int previous = resources->imageScaleMode();
    resources->setImageScaleMode(isDoubleResolution() ? 1 : 0);
    const int x = ktUI::roundToInt(at.x()) + dx;
    const int y = ktUI::roundToInt(at.y()) + dy;
    ktUI::WindowLayout* region = nullptr;
    ktUI::Rectangle place, shown;
    if (findScrolledLayout(candidate, region) && findItemRect(this, region, place) &&
        scrolled_->itemRect(region, shown)) {
        // The picture is cut where the region's view ends, as the icons
        // under it are.
        const float scale = image->scale() > 0 ? image->scale() : 1.0f;
        // Image sizes are in image pixels and the pane's in layout units: a picture 80 wide at
        // scale 2 covers 40. A scale of zero or less counts as 1, which keeps the division valid.
        const ktUI::Rectangle picture(x, y, image->width() / scale, image->height() / scale);
        const ktUI::Rectangle view(place.x(), place.y(), shown.width(), shown.height());
        ktUI::Rectangle overlap;
        if (overlapOf(view, picture, overlap)) {
            overlap = roundedRect(overlap);
            // The last rectangle is the part of the picture to draw, measured from the picture's
            // own corner, hence the subtraction of x and y.
            paneImage()->drawImageRegion(candidate, image, x, y,
                                         ktUI::Rectangle(overlap.x() - x, overlap.y() - y,
                                                         overlap.width(), overlap.height()));
        }
    } else {
        paneImage()->drawImage(candidate, image, x, y);
    }
    resources->setImageScaleMode(previous);
}

// Decides at each move whether the pane snaps, and leaves the answer in snapMoves_ for
// onGeometryChanged. With the library open, a pull of more than 8 pixels toward the library's side
// frees the pane, and dx and dy then pass through unchanged. A pointer that comes back within that
// distance is constrained again.
bool TpBrushPane::constrainMove(double& dx, double& dy) {
    snapMoves_ = true;
    if (libraryShown_) {
        // The pointer's travel since the press (the grip's anchor stays
        // behind while a move is held at an edge).
        const int travel = int(std::trunc(pointerScreen_.x - pressScreen().x));
        // Side 0 is a library opened to the left and side 1 one opened to the right. The travel is
        // already cut to whole pixels, so 8.9 counts as 8 and is still held; 9 is the first that
        // frees the pane.
        if ((librarySide_ == 0 && travel < -8) || (librarySide_ == 1 && travel > 8))
            snapMoves_ = false;
    }
    if (snapMoves_)
        return TpPane::constrainMove(dx, dy);
    return true;
}

bool TpBrushPane::onGeometryChanged(ktUI::Window* window) {
    // A free move with the library open neither snaps nor docks.
    if (!snapMoves_)
        return false;
    return TpPane::onGeometryChanged(window);
}

void TpBrushPane::onRedrawTimer(ktUI::Timer*) {
    redrawTimer_->stop();
    redraw();
}

void TpBrushPane::onTooltipTimer(ktUI::Timer*) {
    tooltipTimer_->stop();
    tooltipRefresh_ = false;
    updateToolTips();
}

// Switches between one and two columns and fits the bars, the close button and the pane to the new
// width. The dock side is read before anything changes size and is used at the end to dock the
// pane again.
void TpBrushPane::toggleColumns() {
    if (!built_ || !titleLayout_)
        return;
    int side = 0;
    ktUI::Factory* factory = ktUI::Factory::instance();
    ktUI::Window* host = factory ? factory->mainWindow() : nullptr;
    const int docked = host ? dockSideTo(host) : 0;
    if (docked)
        side = docked;
    columns_ = columns_ == 1 ? 2 : 1;
    // State set 0 is the two-column look of the bars and 3 the one-column look, both undocked. A
    // docked pane gets its docked look from applyDockLook at the end, so that call must stay after
    // these.
    const int set = columns_ == 2 ? 0 : 3;
    if (columnToggleRep_)
        columnToggleRep_->selectStateSet(columns_ == 2 ? 0 : 1);
    if (titleRep_)
        titleRep_->selectStateSet(set);
    if (bottomBarRep_)
        bottomBarRep_->selectStateSet(set);
    // A column takes 41 and one more pixel closes the row: 42 for one column, 83 for two.
    const int width = 41 * columns_ + 1;
    if (closeButton())
        closeButton()->setPosition(width - 20, 2);
    placeTitleText(width - 20);
    titleLayout_->setSize(double(width), titleLayout_->size().y);
    if (bottomBar_)
        bottomBar_->setSize(double(width), bottomBar_->size().y);
    setColumnWidth(width);
    if (docked && host) {
        dockStyle()->addMainWindowTarget(ktUI::DockMode::Inside, side);
        applyDockLook(side, true);
    }
}

void TpBrushPane::setColumnWidth(int width) {
    if (bottomBar_)
        bottomBar_->setSize(double(width), bottomBar_->size().y);
    ktUI::Rectangle r;
    if (!lineContainer_ || !scrolled_->itemRect(lineContainer_, r))
        return;
    // The line container is 2 narrower than the pane. Going from 83 to 42 gives 40 - 81 = -41.
    const int d = int(std::trunc((width - 2) - r.width()));
    if (d == 0)
        return;
    int x = int(std::trunc(r.x()));
    // A container that does not start at the left keeps its right edge: with a change of -41 its x
    // grows by 41 while its width shrinks by 41. One that starts at 0 keeps its left edge.
    if (x > 0)
        x -= d;
    ktUI::Rectangle first;
    // The container takes the shown height of the first line, or zero when there are no lines or
    // that line has no rectangle.
    const double h =
        !brushLines_.empty() && scrolled_->itemRect(brushLines_[0], first) ? first.height() : 0.0;
    (void)scrolled_->resizeItem(lineContainer_, ktUI::Rectangle(x, 0, width - 2, h));
    lineContainer_->setSize(double(width - 2), h);
    resetLayoutPositions();
    const ktUI::Rectangle g = rootLayout()->geometry();
    setGeometry(ktUI::Rectangle(g.x(), g.y(), width, g.height()));
    redraw();
}
