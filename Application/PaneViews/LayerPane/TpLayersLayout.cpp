/*
 * Keeps a vertical column of layer rows in step with the layers the pane controller reports, and
 * scrolls, selects and marks drop targets within it. Rows form a pool that grows but does not
 * shrink: rebuildRows assigns positions from 1 upward and hides the rows it has no use for. The
 * scroll window, the current position and the layer count of the last rebuild are the state shared
 * between methods. A rebuild clears the window, and scrollTo sets it again when the rows are
 * taller than the view. Changes to single rows go to the pane as item invalidations rather than
 * through a rebuild.
 */
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"

#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayerBlendControl.h"

#include <algorithm>
#include <cstdlib>

TpLayersLayout::TpLayersLayout(const ktString::CString& name, TpLayerPane* pane)
    : WindowLayout(name, Vertical), pane_(pane) {
    for (int i = 0; i < defaultVisibleRows(); ++i)
        addRow();
}

TpLayersLayout::~TpLayersLayout() = default;

// A new row stays hidden until rebuildRows gives it a position and decides whether it shows. The
// first row has no margin in the last argument; later ones get 1, the same gap that rowsHeight and
// placeRows count.
void TpLayersLayout::addRow() {
    auto* row = new TpLayerLayout(this);
    row->setVisible(false);
    row->setMargins(1, 0, 0, rows_.empty() ? 0 : 1);
    append(row);
    rows_.pushBack(row);
}

// Zero, a negative number or one beyond the listed layers means all of them. Gaps lie only between
// rows, hence the final minus 1: three rows of height 30 take 3 * 31 - 1 = 92.
int TpLayersLayout::rowsHeight(int n) const {
    const int listed = getLayerPaneController()->listedLayerCount();
    if (n <= 0 || n > listed)
        n = listed;
    return n * (TpLayerPane::rowHeight() + 1) - 1;
}

int TpLayersLayout::rowSlotWidth() const {
    return TpLayerPane::rowWidth() + 1;
}

int TpLayersLayout::maxPosition() const {
    return getLayerPaneController()->listedLayerCount();
}

// Hidden rows keep a position too, so visibility is tested as well; callers must handle nullptr.
TpLayerLayout* TpLayersLayout::rowFor(int32_t position) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i]->layerPosition() == position && rows_[i]->isVisible())
            return rows_[i];
    return nullptr;
}

// An empty window_ means that nothing is scrolled, so the whole layout counts as visible.
void TpLayersLayout::visibleRect(ktUI::Rectangle& rect) const {
    if (window_.width() > 0 && window_.height() > 0) {
        rect = window_;
        return;
    }
    rect = ktUI::Rectangle(0, 0, size().x, size().y);
}

bool TpLayersLayout::fitsWithoutScrolling() const {
    const bool noWindow = !(window_.width() > 0 && window_.height() > 0);
    return getLayerPaneController()->listedLayerCount() <= defaultVisibleRows() && noWindow;
}

bool TpLayersLayout::countChanged() const {
    return getLayerPaneController()->layerCount() != builtCount_;
}

// With 5 layers at the last rebuild, 7 is not much of a change but 8 is.
bool TpLayersLayout::countChangedMuch() const {
    return std::abs(getLayerPaneController()->layerCount() - builtCount_) > 2;
}

void TpLayersLayout::rebuildRows() {
    TpLayerPaneController* controller = getLayerPaneController();
    // Row positions and heights are about to change, so the old scroll window no longer applies.
    window_ = ktUI::Rectangle();
    const int32_t n = controller->layerCount();
    builtCount_ = n;
    while (rows_.size() < n)
        addRow();
    const int32_t temp = controller->tempSelectionIndex();
    for (int j = 0; j < rows_.size(); ++j) {
        TpLayerLayout* row = rows_[j];
        const int32_t p = j + 1;
        row->setLayerPosition(p);
        // Every layer that the list counts has its row, text layers too: a
        // counted layer without one would leave a blank slot in the list.
        const bool shown = j < n && p != temp && !controller->isAuxiliaryLayer(p);
        row->setVisible(shown);
        if (!shown)
            continue;
        if (controller->isCurrentLayer(p)) {
            row->setState(1);
            current_ = p;
        } else {
            row->setState(0);
        }
        row->setDropFlags(false, false);
        row->refresh(true);
    }
    // Drops the size and positions that scrollTo and placeRows fixed, so that update lays the
    // column out afresh.
    unsetSize();
    for (int j = 0; j < rows_.size(); ++j)
        rows_[j]->unsetPosition();
    update();
}

void TpLayersLayout::placeRows(double windowY) {
    // The rows stacked from the bottom of the column, less the window's
    // offset: a row below the window lies at a negative y.
    double y = -windowY;
    bool first = true;
    for (int j = 0; j < rows_.size(); ++j) {
        TpLayerLayout* row = rows_[j];
        if (!row->isVisible())
            continue;
        if (!first)
            y += 1;
        row->setPosition(1.0, y);
        y += TpLayerPane::rowHeight();
        first = false;
    }
}

// The y of r is measured from the bottom of the content. With content 300 and a view of height 100
// at y 150, distanceFromTop_ becomes 50.
void TpLayersLayout::scrollTo(const ktUI::Rectangle& r) {
    ktUI::Rectangle shown;
    visibleRect(shown);
    if (r == shown)
        return;
    setSize(r.width(), r.height());
    placeRows(r.y());
    const int content = rowsHeight(0);
    // A window is kept only while the content is taller than the view; the other methods take an
    // empty one to mean there is nothing to scroll.
    if (content > r.height()) {
        window_ = r;
        distanceFromTop_ = int(content - (r.y() + r.height()));
    } else {
        window_ = ktUI::Rectangle();
        distanceFromTop_ = 0;
    }
}

bool TpLayersLayout::scrollRowTowardTop() {
    const int content = rowsHeight(0);
    if (!(window_.width() > 0 && window_.height() > 0) || window_.y() + window_.height() >= content)
        return false;
    const int h1 = rowsHeight(1);
    const ktUI::Rectangle w = window_;
    int y = int(w.y() + h1);
    // Stops the window at the top of the content: with content 300, height 100, y 190 and a row of
    // 30, the step to 220 would overshoot, so y becomes 200.
    if (content <= y + w.height())
        y = int(content - w.height());
    scrollTo(ktUI::Rectangle(w.x(), y, w.width(), w.height()));
    return true;
}

// Returns false when there is no window or it already sits at the bottom; a last step shorter than
// a row ends at 0.
bool TpLayersLayout::scrollRowTowardBottom() {
    if (!(window_.width() > 0 && window_.height() > 0) || window_.y() <= 0)
        return false;
    const int h1 = rowsHeight(1);
    const ktUI::Rectangle w = window_;
    const double y = std::max(0.0, w.y() - h1);
    scrollTo(ktUI::Rectangle(w.x(), y, w.width(), w.height()));
    return true;
}

bool TpLayersLayout::selectLayerAt(int32_t position) {
    // Read before the controller call, so the result compares against the old selection even if
    // that call leads to current_ being changed.
    const int32_t before = current_;
    getLayerPaneController()->selectLayer(position);
    return position != before;
}

// Moves the highlight without a rebuild, redrawing just the old row, the new row and the footer if
// there is one.
void TpLayersLayout::selectRow(int32_t position) {
    if (position == current_)
        return;
    if (TpLayerLayout* old = rowFor(current_)) {
        old->setState(0);
        old->refresh(true);
        pane_->invalidateItem(old, true, false);
    }
    if (TpLayerLayout* row = rowFor(position)) {
        current_ = position;
        row->setState(1);
        row->refresh(true);
        pane_->invalidateItem(row, true, false);
    }
    if (pane_->footer())
        pane_->invalidateItem(pane_->footer(), false, false);
}

// Accepts null, and skips a row that has no size set yet.
void TpLayersLayout::invalidateRow(TpLayerLayout* row) {
    if (row && row->isSizeSet())
        pane_->invalidateItem(row, true, false);
}

// The marker goes above a target higher than the current position and below a lower one. If the
// target is the current position, both stay -1 and every marker is cleared. With current 2, moving
// the target from 4 to 5 changes rows 4 and 5 only.
void TpLayersLayout::showDropMarker(int32_t target) {
    int32_t above = -1, below = -1;
    if (current_ < target)
        above = target;
    else if (target < current_)
        below = target;
    // Only the rows whose marker comes or goes are drawn again: a drag
    // moves the marker past a row or two at a time, and the pointer's
    // other moves change nothing on the screen.
    ktDynArrayOf<TpLayerLayout*> changed;
    for (int j = 0; j < rows_.size(); ++j) {
        TpLayerLayout* row = rows_[j];
        const bool dropBelow = row->layerPosition() == below;
        const bool dropAbove = !dropBelow && row->layerPosition() == above;
        if (dropAbove == row->dropAbove() && dropBelow == row->dropBelow())
            continue;
        // Set before the visibility test, so that a hidden row does not keep an outdated marker
        // for when it is shown again.
        row->setDropFlags(dropAbove, dropBelow);
        if (!row->isVisible())
            continue;
        row->renderThumbnail(row->layerPosition() == current_);
        changed.pushBack(row);
    }
    for (int i = 0; i < changed.size(); ++i)
        if (changed[i]->isSizeSet())
            pane_->invalidateItem(changed[i], i + 1 == changed.size(), false);
}
