/*
 * Builds the layer pane's window and handles its scrolling, resizing and pointer drags.
 * initialize() assembles the layouts and must run before rebuild() has any effect; the first
 * visitUpdate() then fills the list through a forced rebuild(). The list's visible window is the
 * one source of scroll position: scrolling and resizing move that window, and syncScrollBar()
 * derives the bar's value from it. A press records the item and starts an opacity or row drag,
 * moves update the opacity or the drop target, and the release commits the opacity or starts the
 * timer that reorders. Drag details live in one DragState shared by the panes.
 */
#include "Application/PaneViews/LayerPane/TpLayerPane.h"

#include "Application/Panes/TpPaneGenericItemRep.h"
#include "Application/Panes/TpPaneScrollBar.h"
#include "Application/PaneViews/LayerPane/TpLayerBlendControl.h"
#include "Application/PaneViews/LayerPane/TpLayerLayout.h"
#include "Application/PaneViews/LayerPane/TpLayerLayoutItem.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneTitleLayout.h"
#include "Application/PaneViews/LayerPane/TpLayersEditorController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUICursor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUITimer.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIResizeBar.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Stands for "no saved position" when both coordinates hold it; defaultPosition() then places the
// pane beside the main window.
constexpr int kUnplaced = 32767;
constexpr int kPaneWidth = 169;

// The colour is created once and kept by the static reference, so callers get a borrowed pointer
// and must not release it.
ktUI::Color* paneLightGrey() {
    static kt::RefPtr<ktUI::Color> grey(new ktUI::Color(214, 213, 213, 255));
    return grey.get();
}

// -1 means not asked yet. The controller is asked once and the answer serves every later call, so
// a row size that changed at run time would not be noticed.
int cachedRowWidth = -1;
int cachedRowHeight = -1;

// Depth-first search that also counts the tree's own root as within it. Two null arguments compare
// equal and give true, so callers check the item first.
bool itemIsWithin(ktUI::WindowLayoutItem* tree, ktUI::WindowLayoutItem* item) {
    if (tree == item)
        return true;
    if (!tree || !tree->isLayout())
        return false;
    auto* layout = static_cast<ktUI::WindowLayout*>(tree);
    for (int i = 0; i < layout->childCount(); ++i)
        if (itemIsWithin(layout->childAt(i), item))
            return true;
    return false;
}

/// The drag shared by every layer pane.
struct DragState {
    // Whether the controller agreed to start the opacity change; when false, moves and the release
    // leave the opacity alone.
    bool opacityEditable = true;
    // Height of the dragged row's centre within the pane when the drag began; -1 outside a drag.
    int startY = -1;
    // Position the row would move to, or -1 for none. It has to outlive onRelease(), because
    // onReorderTimer() reads it afterwards.
    int32_t dropTarget = -1;
    // How far the list's window has moved up through the content since the drag began, negative
    // when it moved down.
    int scrollOffset = 0;
    ktUI::Rectangle startWindow;
    // At most one of the two directions is set at a time; both are clear while the list is not
    // auto-scrolling.
    bool scrollingUp = false;
    bool scrollingDown = false;
};

DragState& dragState() {
    static DragState state;
    return state;
}

/// The position a row dragged by delta pixels (upward positive) from the
/// current position c lands on: past half a row (34) and short of a whole
/// one (68) the next position; each further whole row one more.
int32_t dropTargetFor(double delta, int32_t c) {
    // With a step of 68 and c = 3, a delta of 34 stays at 3, 40 gives 4, 70 gives 4 through k = 1,
    // and 140 gives 5. Downward, -40 gives 2. The half-row rule holds for the first row only: 110
    // still gives 4, as near is false beyond one step.
    const int step = TpLayerPane::rowHeight() + 2;
    const int half = step / 2;
    const bool near = std::abs(delta) > half && std::abs(delta) < step;
    const int32_t k = int32_t(delta / step);
    if (delta > 0)
        return near ? c + k + 1 : c + k;
    return near ? c + k - 1 : c + k;
}

// Tells a rectangle that was filled in from a default, empty one.
bool hasWindow(const ktUI::Rectangle& r) {
    return r.width() > 0 && r.height() > 0;
}

} // namespace

// Both timers are only created and connected here. Auto-scroll ticks a tenth of a second after a
// start; the reorder timer has no delay and serves to move the work out of the release handler.
TpLayerPane::TpLayerPane()
    : autoScrollTimer_(new ktUI::Timer(0.1)), reorderTimer_(new ktUI::Timer(0.0)) {
    ktRTB::connect(
        autoScrollTimer_->timeout,
        ktRTB::makeFunction<ktUI::Timer*, TpLayerPane>(this, &TpLayerPane::onAutoScrollTimer),
        connections);
    ktRTB::connect(
        reorderTimer_->timeout,
        ktRTB::makeFunction<ktUI::Timer*, TpLayerPane>(this, &TpLayerPane::onReorderTimer),
        connections);
}

// The timers are stopped so that neither signals a pane that is being torn down.
TpLayerPane::~TpLayerPane() {
    previewCursor_ = nullptr;
    if (reorderTimer_)
        reorderTimer_->stop();
    if (autoScrollTimer_)
        autoScrollTimer_->stop();
}

TpLayerPaneController* TpLayerPane::controller() {
    return dynamic_cast<TpLayerPaneController*>(TpPane::controller());
}

int TpLayerPane::rowWidth() {
    if (cachedRowWidth < 0)
        cachedRowWidth = getLayerPaneController()->rowWidth();
    return cachedRowWidth;
}

int TpLayerPane::rowHeight() {
    if (cachedRowHeight < 0)
        cachedRowHeight = getLayerPaneController()->rowHeight();
    return cachedRowHeight;
}

// Adds up what surrounds the rows vertically: a title of 18, a footer of 68 and a resize bar of 13
// make 99 when the vertical margins are zero. Parts not created yet are skipped. listHeightFor()
// subtracts this sum, so a new fixed part of the pane must be added here too.
int TpLayerPane::chromeHeight() const {
    int total = 0;
    for (ktUI::WindowLayoutItem* item : {static_cast<ktUI::WindowLayoutItem*>(title_),
                                         static_cast<ktUI::WindowLayoutItem*>(footer_),
                                         static_cast<ktUI::WindowLayoutItem*>(resizeBar_)}) {
        if (!item)
            continue;
        int l = 0, t = 0, r = 0, b = 0;
        item->getMargins(l, t, r, b);
        total += int(item->size().y) + t + b;
    }
    if (listContainer_) {
        int l = 0, t = 0, r = 0, b = 0;
        listContainer_->getMargins(l, t, r, b);
        total += t + b;
    }
    return total;
}

void TpLayerPane::initialize() {
    initialized_ = true;
    setColor(nullptr);
    TpPane::initialize();
    ktUI::RootWindowLayout* root = rootLayout();
    root->setOrientation(ktUI::WindowLayout::Vertical);

    resizeBar_ = new ktUI::ResizeBar(this, root, ktUI::ResizeBar::Bottom, 13);
    {
        auto* rep = new TpPaneGenericItemRep("BottomResizeBarRep");
        rep->setStateImageNames(u"layer_bottom_resize_bar.png", u"layer_bottom_resize_bar_over.png",
                                u"layer_bottom_resize_bar_over.png",
                                u"layer_bottom_resize_bar.png");
        resizeBar_->setRep(rep);
    }
    resizeBar_->setSize(kPaneWidth, 13);
    ktRTB::connect(resizeBar_->resizeStarted,
                   ktRTB::makeFunction<TpLayerPane>(this, &TpLayerPane::onResizeStarted),
                   connections);
    ktRTB::connect(resizeBar_->resized,
                   ktRTB::makeFunction<int, TpLayerPane>(this, &TpLayerPane::onResized),
                   connections);
    ktRTB::connect(resizeBar_->resizeEnded,
                   ktRTB::makeFunction<TpLayerPane>(this, &TpLayerPane::onResizeEnded),
                   connections);
    // With y pointing up, the vertical layouts fill from the bottom: resize bar, then the
    // container with the list below the footer, then the title. Changing the order of the append
    // calls changes the order on screen.
    root->append(resizeBar_);

    auto* container = new ktUI::WindowLayout("container", ktUI::WindowLayout::Vertical);
    {
        auto* rep = new ktUI::GenericLayoutItemRep("ContainerRep");
        rep->setColors(paneLightGrey(), nullptr, nullptr, nullptr);
        container->setRep(rep);
    }
    listContainer_ =
        new ktUI::WindowLayout("LayerPane.LayersLayourContainer", ktUI::WindowLayout::Horizontal);
    listContainer_->setMargins(0, 0, 0, 0);
    layerList_ = new TpLayersLayout("LayerPane.LayersLayour", this);
    listContainer_->append(layerList_);
    scrollBar_ = new TpPaneScrollBar(this, "LayerPane.ScrollBar", 1);
    scrollBar_->setMargins(1, 0, 1, 0);
    scrollBar_->setLineStep(rowHeight());
    // A provisional length; rebuild() replaces it with the height of the list that is really
    // visible.
    scrollBar_->setLength(rowHeight());
    ktRTB::connect(scrollBar_->homePressed,
                   ktRTB::makeFunction<ktUI::ScrollBar*, double, TpLayerPane>(
                       this, &TpLayerPane::onScrollHome),
                   connections);
    ktRTB::connect(
        scrollBar_->endPressed,
        ktRTB::makeFunction<ktUI::ScrollBar*, double, TpLayerPane>(this, &TpLayerPane::onScrollEnd),
        connections);
    // These four signals carry a fraction of the scroll range and can share one handler. The home
    // and end signals ignore their value and move the list by a row instead.
    for (ktRTB::SignalOf<ktUI::ScrollBar*, double>* signal :
         {&scrollBar_->nextPagePressed, &scrollBar_->prevPagePressed, &scrollBar_->wheelScrolled,
          &scrollBar_->thumbDragged})
        ktRTB::connect(*signal,
                       ktRTB::makeFunction<ktUI::ScrollBar*, double, TpLayerPane>(
                           this, &TpLayerPane::onScrollValue),
                       connections);
    listContainer_->append(scrollBar_);
    container->append(listContainer_);
    footer_ = new TpLayerPaneFooterLayout("LayerPane.Footer", rowWidth() + 17, 68,
                                          ktUI::WindowLayout::Vertical);
    footer_->setMargins(1, 0, 1, 0);
    container->append(footer_);
    root->append(container);

    title_ = new TpLayerPaneTitleLayout("LayerPane.Title", rowWidth() + 19, 18);
    closeButton()->setPosition(149, 2);
    title_->append(closeButton());
    root->append(title_);

    // The layout is updated first because defaultPosition() reads the root's size to place the
    // pane.
    root->update();
    ktLinear::Point2d place{0.0, 0.0};
    (void)defaultPosition(place);
    root->setPosition(place.x, place.y);
    style()->topLeftRadius = style()->bottomLeftRadius = style()->topRightRadius =
        style()->bottomRightRadius = 5;
    // Opens with as many rows as there are listed layers, up to the default number of visible
    // ones. rowsHeight(0) stands for the height of the whole list, not of no rows.
    const int n = std::min(getLayerPaneController()->listedLayerCount(),
                           int32_t(TpLayersLayout::defaultVisibleRows()));
    root->setSize(kPaneWidth, layerList_->rowsHeight(n) + chromeHeight());
}

// Gives the lower-left corner of the pane, from the saved position if there is one and otherwise
// at the right edge of the main window, and returns true in either case.
bool TpLayerPane::defaultPosition(ktLinear::Point2d& position) {
    int32_t x = kUnplaced, y = kUnplaced;
    TpModelessDialogManager::instance().getLayersEditorPosition(x, y);
    int w = 0, h = 0;
    (void)rootLayout()->getSize(w, h);
    // Both values start out as the marker, so a manager that leaves them untouched also leads
    // here.
    if (x == kUnplaced && y == kUnplaced) {
        ktUI::Factory* factory = ktUI::Factory::instance();
        ktUI::Window* host = factory ? factory->mainWindow() : nullptr;
        if (!host) {
            position = ktLinear::Point2d{0.0, 0.0};
            return true;
        }
        ktUI::Rectangle frame;
        host->frame(frame);
        // Ten units in from the window's right edge and centred on its height. A frame from 0 to
        // 1600 and a pane 169 wide give x = 1421.
        double px = frame.x() + frame.width() - w - 10;
        const double py = frame.y() + frame.height() * 0.5 - h * 0.5;
        ktUI::Rectangle screen;
        // When the work area ends before the window does, its edge counts instead, so the pane
        // does not open off the screen. With a right edge at 1500 the x above becomes 1321.
        if (host->workArea(screen) && screen.x() + screen.width() < frame.x() + frame.width())
            px = screen.x() + screen.width() - w - 10;
        position = ktLinear::Point2d{px, py};
        return true;
    }
    // The saved y is the pane's top edge while the result is its bottom, hence the height taken
    // off. This keeps the top in place whatever the number of rows.
    position = ktLinear::Point2d{double(x), double(y - h)};
    return true;
}

// Saves the position after the base class has dealt with the change. The controller is looked up
// by a checked cast, since a geometry change may arrive with no layer pane controller attached.
bool TpLayerPane::onGeometryChanged(ktUI::Window* window) {
    const bool result = TpPane::onGeometryChanged(window);
    if (TpLayerPaneController* c = controller())
        c->savePosition();
    return result;
}

// Notes the scroll position, rebuilds the rows, restores the position against the new content
// height, then fits the pane around the result. resetToTop has an effect only when the call is
// forced or the layer count changed much; a quiet call may be dropped by the controller.
void TpLayerPane::rebuild(bool force, bool resetToTop) {
    TpLayerPaneController* c = getLayerPaneController();
    if (!initialized_ || c->isViewUpdateHeld())
        return;
    const bool bigChange = layerList_->countChangedMuch();
    const bool quiet = !bigChange && !force;
    if (quiet && c->shouldSkipRefresh())
        return;
    const int chrome = chromeHeight();
    // Between one row and the whole list, so the user can drag the pane neither to an empty list
    // nor past its last row.
    resizeBar_->setSizeLimits(layerList_->rowsHeight(1) + chrome,
                              layerList_->rowsHeight(0) + chrome);

    // The old frame, window and distance from the top must be read before rebuildRows() and
    // relayout() change them.
    ktUI::Rectangle before;
    frame(before);
    ktUI::Rectangle target;
    int keep = 0;
    // A list without a set size, or as high as its content, has no scroll position worth keeping;
    // target then stays empty and the scrolling step below is skipped.
    bool allShown =
        !layerList_->isSizeSet() || int(layerList_->size().y) == layerList_->rowsHeight(0);
    if (!allShown) {
        layerList_->visibleRect(target);
        allShown = layerList_->fitsWithoutScrolling();
        if (!allShown)
            keep = layerList_->distanceFromTop();
    }
    if (!quiet && resetToTop) {
        allShown = layerList_->fitsWithoutScrolling();
        if (!allShown) {
            const int six = layerList_->rowsHeight(TpLayersLayout::defaultVisibleRows());
            // The topmost rows lie at the high end of the content, as y points up. With a content
            // of 680 and a default window of 408, the window starts at 272.
            target = ktUI::Rectangle(0, layerList_->rowsHeight(0) - six, layerList_->rowSlotWidth(),
                                     six);
            keep = 0;
        }
    }
    {
        // Rebuilding reads many thumbnails: no tile may move meanwhile.
        PaintCoreMemoryManager::freeze();
        // The wait cursor lasts for this block only; its destructor ends it once the rows are
        // rebuilt.
        if (c->hasManyMarkedLayers()) {
            ktWaitCursor wait;
            layerList_->rebuildRows();
        } else {
            layerList_->rebuildRows();
        }
        PaintCoreMemoryManager::unfreeze();
    }
    if (!allShown && hasWindow(target)) {
        const int content = layerList_->rowsHeight(0);
        // Measuring from the top keeps the same rows in view when the content height changes. With
        // keep = 136 and a window of 408, content growing from 680 to 748 moves y from 136 to 204.
        // If content shrinks to 340, y is held at 0 and the height is cut to 340.
        const int y = std::max(0, int(content - keep - target.height()));
        const int h = std::min(int(target.height()), content);
        layerList_->scrollTo(ktUI::Rectangle(target.x(), y, target.width(), h));
    }
    // Read back after the scroll, because the bar needs the window the list ended up with. Length
    // and content length are set before the value is synced.
    ktUI::Rectangle shown;
    layerList_->visibleRect(shown);
    scrollBar_->setLength(int(shown.height()));
    scrollBar_->setContentLength(layerList_->rowsHeight(0));
    syncScrollBar();
    relayout();

    const ktUI::Rectangle r = rootLayout()->geometry();
    // Lowers the bottom edge by the growth so the top stays put: y = 400 and height 303 growing to
    // 371 give y = 332, with the top at 703 both times.
    setGeometry(
        ktUI::Rectangle(r.x(), before.y() - (r.height() - before.height()), r.width(), r.height()));
    invalidate(true, ktUI::Rectangle());
}

// Lays the pane out afresh around four items passed as the ones to keep. Their sizes come from
// elsewhere, such as the list's window set by scrollTo(), and would otherwise be lost with the
// rest.
void TpLayerPane::relayout() {
    ktDynArrayOf<ktUI::WindowLayoutItem*> keep;
    keep.pushBack(layerList_);
    keep.pushBack(scrollBar_);
    keep.pushBack(title_);
    keep.pushBack(footer_);
    uninitPosAndSize(rootLayout(), keep);
    rootLayout()->update();
}

void TpLayerPane::onResized(int newHeight) {
    const int listHeight = listHeightFor(newHeight);
    const int content = layerList_->rowsHeight(0);
    // Holds the distance from the top, so dragging the bottom edge reveals or hides rows at the
    // lower end. With a content of 680, a distance of 0 and a list height of 300, y is 380.
    int y = int(content - layerList_->distanceFromTop() - listHeight + 0.5);
    ktUI::Rectangle shown;
    layerList_->visibleRect(shown);
    // The window has reached the bottom of the content; growing further reveals rows above
    // instead.
    if (y < 0)
        y = 0;
    const ktUI::Rectangle window(0, y, shown.width(), std::min(listHeight, content));
    // Stops when the clamped window is unchanged, which spares a layout and repaint for drag steps
    // that have no effect.
    if (window == shown)
        return;
    layerList_->scrollTo(window);
    scrollBar_->setLength(int(window.height()));
    syncScrollBar();
    const ktUI::Rectangle before = rootLayout()->geometry();
    relayout();
    const ktUI::Rectangle r = rootLayout()->geometry();
    setGeometry(ktUI::Rectangle(before.x(), before.y() - (r.height() - before.height()), r.width(),
                                r.height()));
    invalidate(true, ktUI::Rectangle());
}

void TpLayerPane::onResizeEnded() {
    invalidate(true, ktUI::Rectangle());
}

void TpLayerPane::onScrollHome(ktUI::ScrollBar*, double) {
    // The bar is synced and the pane redrawn only when the list could move; at the top nothing
    // happens.
    if (layerList_->scrollRowTowardTop()) {
        syncScrollBar();
        invalidate(true, ktUI::Rectangle());
    }
}

void TpLayerPane::onScrollEnd(ktUI::ScrollBar*, double) {
    if (layerList_->scrollRowTowardBottom()) {
        syncScrollBar();
        invalidate(true, ktUI::Rectangle());
    }
}

void TpLayerPane::onScrollValue(ktUI::ScrollBar*, double value) {
    scrollToFraction(value);
}

// Turns a fraction into a window, 0 being the top and 1 the bottom. With a content of 680 and a
// window of 408, 0.25 gives y = 272 - 68 = 204, and 1 gives 0. The bar's value is not set here, so
// callers other than the bar need syncScrollBar() as well.
void TpLayerPane::scrollToFraction(double f) {
    ktUI::Rectangle v;
    layerList_->visibleRect(v);
    const double content = layerList_->rowsHeight(0);
    const double y = std::floor(content - v.height() - (content - v.height()) * f + 0.5);
    const ktUI::Rectangle t(0, y, v.width(), v.height());
    if (t != v)
        layerList_->scrollTo(t);
    // The container holds both the list and the scroll bar, so both are redrawn.
    invalidateItem(listContainer_, true, false);
}

// The reverse of scrollToFraction(): y = 204 in the example there gives (680 - 204 - 408) / 272 =
// 0.25. A list that fits exactly gives 0, which avoids dividing by zero.
void TpLayerPane::syncScrollBar() {
    ktUI::Rectangle v;
    layerList_->visibleRect(v);
    const double content = layerList_->rowsHeight(0);
    const double value =
        content == v.height() ? 0.0 : (content - v.y() - v.height()) / (content - v.height());
    scrollBar_->setValue(value);
}

// Adds the pane's frame origin to the row's rectangle, giving the row's lower-left corner. On
// false, x and y are left as they were.
bool TpLayerPane::rowScreenPosition(int32_t position, int& x, int& y) {
    TpLayerLayout* row = layerList_ ? layerList_->rowFor(position) : nullptr;
    ktUI::Rectangle rect;
    if (!row || !findItemRect(this, row, rect))
        return false;
    ktUI::Rectangle g;
    frame(g);
    x = int(std::lround(rect.x() + g.x()));
    y = int(std::lround(rect.y() + g.y()));
    return true;
}

bool TpLayerPane::isClippedInList(ktUI::WindowLayoutItem* item) {
    if (!layerList_ || item == layerList_ || !item)
        return false;
    ktUI::Rectangle shown;
    layerList_->visibleRect(shown);
    // Nothing can be cut off when the whole content shows, so the walk through the rows is
    // skipped.
    if (shown.height() >= layerList_->rowsHeight(0))
        return false;
    // Inside the list: the list is an ancestor of the item when the item's
    // rectangle is found and the list's walk reaches it.
    for (int i = 0; i < layerList_->rowCount(); ++i)
        if (itemIsWithin(layerList_->rowAt(i), item))
            return true;
    return false;
}

// For an item inside a scrolled list, only the part within the list's window is invalidated;
// otherwise a half-hidden row would also dirty the title or footer. An item scrolled fully out of
// view invalidates nothing. The rest goes to the base class.
void TpLayerPane::invalidateItem(ktUI::WindowLayoutItem* item, bool updateNow, bool wholePane) {
    if (wholePane || !item || !isClippedInList(item)) {
        TpPane::invalidateItem(item, updateNow, wholePane);
        return;
    }
    ktUI::Rectangle itemRect, listRect;
    if (!findItemRect(this, item, itemRect) || !findItemRect(this, layerList_, listRect))
        return;
    const double x0 = std::max(itemRect.x(), listRect.x());
    const double y0 = std::max(itemRect.y(), listRect.y());
    const double x1 = std::min(itemRect.right(), listRect.right());
    const double y1 = std::min(itemRect.top(), listRect.top());
    if (x1 <= x0 || y1 <= y0)
        return;
    invalidateRect(ktUI::Rectangle(x0, y0, x1 - x0, y1 - y0), updateNow);
}

// Besides drawing, this is where late work gets done: the first fill of the list, the title's
// look, and a rebuild when the layer count has changed. While the controller holds view updates,
// nothing is drawn or rebuilt.
void TpLayerPane::visitUpdate(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item) {
    TpLayerPaneController* c = getLayerPaneController();
    if (c->isViewUpdateHeld())
        return;
    if (!firstUpdateDone_) {
        // Set before the call, so that a repaint begun inside rebuild() does not start a second
        // first fill.
        firstUpdateDone_ = true;
        rebuild(true, true);
    }
    if (title_ && !title_->isRepInstalled())
        title_->installRep();
    // Checked at the root layout so the rows match the stack before its children are visited. The
    // scroll distance is kept, since no reset to the top is asked for.
    if (item == rootLayout() && layerList_ && layerList_->countChanged())
        rebuild(true, false);
    // Happens once in the pane's life, when the first row comes up for drawing.
    if (!rowsRefreshed_ && dynamic_cast<TpLayerLayout*>(item)) {
        rowsRefreshed_ = true;
        if (TpLayerLayout* current = layerList_->currentRow())
            current->refresh(true);
    }
    if (item && isClippedInList(item)) {
        // A row scrolled partly out of the list's window is drawn where it
        // shows, and nowhere over the title or footer around the list.
        ktUI::Rectangle itemRect, listRect;
        if (!findItemRect(this, item, itemRect) || !findItemRect(this, layerList_, listRect))
            return;
        ktUI::Rectangle shown;
        // Slivers of half a unit or less count as not visible.
        if (!itemRect.intersect(listRect, shown) || shown.width() <= 0.5 ||
            shown.height() <= 0.5)
            return;
        // The caller's list is put aside and restored after the draw, because the same context
        // goes on to other items that must not inherit this clipping.
        ktDynArrayOf<ktUI::Rectangle> dirty = context.dirtyRects;
        ktDynArrayOf<ktUI::Rectangle> clipped;
        // An empty list is taken as no restriction, so the visible part is drawn whole. That is
        // also why an empty clipped list has to return below instead of being passed on.
        if (dirty.size() == 0) {
            clipped.pushBack(shown);
        } else {
            for (int i = 0; i < dirty.size(); ++i) {
                ktUI::Rectangle meet;
                if (dirty[i].intersect(shown, meet) && meet.width() > 0.5 && meet.height() > 0.5)
                    clipped.pushBack(meet);
            }
        }
        if (clipped.size() == 0)
            return;
        context.dirtyRects = clipped;
        TpPane::visitUpdate(context, item);
        context.dirtyRects = dirty;
        return;
    }
    TpPane::visitUpdate(context, item);
}

bool TpLayerPane::drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) {
    (void)drawItemDirtyParts(context, layout);
    return true;
}

// --- Pointer -------------------------------------------------------------------

bool TpLayerPane::isDragHandle(ktUI::WindowLayoutItem* item) {
    return item && item == title_;
}

namespace {

// The opacity slider is recognised by its name, being matched by none of the types listed.
// Renaming it would break this test as well as the ones in onPress() and sliderFraction().
bool isHoverCandidate(ktUI::WindowLayoutItem* item) {
    return dynamic_cast<TpLayerLayout*>(item) || dynamic_cast<TpLayerLayoutItem*>(item) ||
           dynamic_cast<ktUI::ResizeBar*>(item) || dynamic_cast<TpPanImageItem*>(item) ||
           (item && std::string(item->name().asChar()) == "opacity_slider");
}

} // namespace

bool TpLayerPane::enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (TpPane::enterItem(event, item))
        return true;
    // With a button down the highlight stays as it is. Rows are left out here although they are
    // candidates, because leaveItem() still has to tell them about the pointer leaving.
    if (!item || (event && event->isDown()) || !item->isInteractive() ||
        dynamic_cast<TpLayerLayout*>(item) || !isHoverCandidate(item) || item == hoverItem())
        return true;
    // Only a Normal item lights up, so a Pressed or Disabled one keeps its look.
    if (item->rep() && item->rep()->state() == ktUI::WindowLayoutItemRep::Normal)
        item->rep()->setState(ktUI::WindowLayoutItemRep::Over);
    invalidateItem(item, true, false);
    return true;
}

bool TpLayerPane::leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    if (!item || TpPane::leaveItem(event, item))
        return true;
    // Over and Pressed both fall back to Normal; Disabled must survive the pointer passing over.
    if (item->rep() && item->rep()->state() != ktUI::WindowLayoutItemRep::Normal &&
        item->rep()->state() != ktUI::WindowLayoutItemRep::Disabled) {
        item->rep()->setState(ktUI::WindowLayoutItemRep::Normal);
        invalidateItem(item, true, false);
    }
    if (isHoverCandidate(item))
        (void)item->handleLeave();
    return false;
}

// Tries the close button first, then the resize and scroll bars, then the item under the pointer.
// The item's name decides whether an opacity or a row drag begins.
bool TpLayerPane::onPress(ktUI::MouseEvent& event) {
    if (pressCloseButton(event))
        return true;
    ktUI::WindowLayoutItem* item = hoverItem();
    if (!item)
        item = itemAt(event.position());
    // Remembered so that later moves and the release reach the bar that was pressed, even when the
    // pointer has left it.
    pressed_ = item;
    if (item && (item == resizeBar_ || itemIsWithin(scrollBar_, item))) {
        (void)(item == resizeBar_ ? resizeBar_->handleMouse(event)
                                  : scrollBar_->handleMouse(event));
        invalidate(true, ktUI::Rectangle());
        return true;
    }
    if (item) {
        bool acted = false;
        if (item->rep() && item->rep()->state() != ktUI::WindowLayoutItemRep::Pressed &&
            item->rep()->state() != ktUI::WindowLayoutItemRep::Disabled) {
            item->rep()->setState(ktUI::WindowLayoutItemRep::Pressed);
            acted = true;
        }
        // handleMouse() stands first in the expression so it runs even when the state change above
        // has already set acted.
        acted = item->handleMouse(event) || acted;
        if (acted)
            invalidateItem(item, true, false);
    }
    TpLayerPaneController* c = getLayerPaneController();
    // Read after the item has handled the press, so a press that changes the current row is taken
    // into account.
    TpLayerLayout* row = layerList_ ? layerList_->currentRow() : nullptr;
    const std::string name = item ? item->name().asChar() : "";
    if (name == "opacity_slider") {
        c->commitSelection();
        // Set before the controller is asked, and left set on refusal, so that onRelease() still
        // ends the gesture through its opacity branch.
        opacityDragging_ = true;
        dragState().opacityEditable =
            c->beginOpacityChange() == TpLayersEditorController::kOpacityStarted;
        if (!dragState().opacityEditable)
            return false;
        const float f = sliderFraction(event.position());
        // Passes false while the pointer moves; onRelease() repeats the value with true to finish
        // the change.
        if (f >= 0)
            c->setOpacity(f, false);
    } else if (name == "move_layer") {
        c->commitSelection();
        rowDragging_ = true;
        if (row) {
            row->beginDrag();
            DragState& d = dragState();
            // Distances are measured from the row's centre, not from where the pointer took hold
            // of it.
            d.startY = rowCentreY(row);
            // A press released without a move therefore reorders nothing.
            d.dropTarget = -1;
            d.scrollOffset = 0;
            layerList_->visibleRect(d.startWindow);
            dragCursorShown_ = layerPaneHooks().showDragCursor && layerPaneHooks().showDragCursor();
            if (dragCursorShown_) {
                // The program's drag cursor is on the screen; the pane sets
                // none of its own over it.
                setCursor(nullptr);
            } else if (!previewCursor_) {
                // Fallback when no program cursor is shown: a picture of the row, held by the
                // point where it was grabbed. The member keeps the cursor alive for the length of
                // the drag.
                const ktLinear::Point2d hot = dragHotSpot(event.position(), row);
                kt::RefPtr<ktUI::Image> image = row->dragImage();
                if (image) {
                    previewCursor_ =
                        new ktUI::Cursor(ktString::IString(u"LayerPane.Preview"), image.get(), hot);
                    setCursor(previewCursor_.get());
                }
            }
        }
    } else {
        return item != nullptr;
    }
    if (row)
        c->updateSelectionTool(row->layerPosition(), true);
    return true;
}

bool TpLayerPane::updateCursor() {
    // Every pointer move asks for the cursor again; the drag keeps the
    // program's.
    if (rowDragging_ && dragCursorShown_ && layerPaneHooks().showDragCursor &&
        layerPaneHooks().showDragCursor())
        return true;
    return TpPane::updateCursor();
}

bool TpLayerPane::onRelease(ktUI::MouseEvent& event) {
    ktUI::WindowLayoutItem* item = pressed_;
    // Cleared before the early returns below, so no path leaves a stale item for the next move.
    pressed_ = nullptr;
    if (item == resizeBar_ || (item && itemIsWithin(scrollBar_, item))) {
        (void)(item == resizeBar_ ? resizeBar_->handleMouse(event)
                                  : scrollBar_->handleMouse(event));
        return true;
    }
    TpLayerPaneController* c = getLayerPaneController();
    TpLayerLayout* row = layerList_ ? layerList_->currentRow() : nullptr;
    DragState& d = dragState();
    if (opacityDragging_) {
        opacityDragging_ = false;
        if (!d.opacityEditable)
            return false;
        // The controller's current value is committed, not the pointer's, so the release adds no
        // change of its own.
        const float v = c->currentOpacity();
        if (v >= 0)
            c->setOpacity(v, true);
        c->resetLayersEditor();
        return true;
    }
    if (rowDragging_) {
        rowDragging_ = false;
        dragCursorShown_ = false;
        if (row) {
            if (ktUI::Factory* factory = ktUI::Factory::instance())
                setCursor(factory->cursor(0));
            row->endDrag();
            d.startY = -1;
            d.scrollingUp = d.scrollingDown = false;
            autoScrollTimer_->stop();
            // The move waits for the timer because it rebuilds the rows, and this handler is still
            // working with one of them. A target of -1, or the row's own position, starts nothing.
            if (d.dropTarget > 0 && d.dropTarget != layerList_->currentPosition())
                reorderTimer_->start();
        }
        // Dropped after the standard cursor has replaced it.
        previewCursor_ = nullptr;
        return true;
    }
    if (ktUI::WindowLayoutItem* hovered = hoverItem()) {
        if (hovered->rep() && hovered->rep()->state() != ktUI::WindowLayoutItemRep::Normal &&
            hovered->rep()->state() != ktUI::WindowLayoutItemRep::Disabled) {
            hovered->rep()->setState(ktUI::WindowLayoutItemRep::Normal);
            invalidateItem(hovered, true, false);
        }
    }
    return false;
}

// Without a button this only sets the cursor over the drag handle. During a row drag, positions
// above or below the pane start auto-scrolling, and those inside it update the drop target.
bool TpLayerPane::onMove(ktUI::MouseEvent& event, bool dragging) {
    if (pressed_ == resizeBar_ && dragging) {
        (void)resizeBar_->handleMouse(event);
        return true;
    }
    if (pressed_ && dragging && itemIsWithin(scrollBar_, pressed_)) {
        (void)scrollBar_->handleMouse(event);
        return true;
    }
    if (!dragging) {
        ktUI::WindowLayoutItem* hovered = hoverItem();
        if (hovered && std::string(hovered->name().asChar()) == "move_layer")
            if (ktUI::Factory* factory = ktUI::Factory::instance())
                setCursor(factory->cursor(3));
        return false;
    }
    TpLayerPaneController* c = getLayerPaneController();
    DragState& d = dragState();
    if (opacityDragging_) {
        if (!d.opacityEditable)
            return false;
        const float f = sliderFraction(event.position());
        if (f >= 0)
            c->setOpacity(f, false);
    }
    if (!rowDragging_)
        return true;
    const double y = event.position().y;
    ktUI::Rectangle frameRect;
    frame(frameRect);
    if (y > frameRect.height()) {
        // The timer is restarted only when the direction changes; restarting on every move would
        // keep pushing the next tick back.
        if (!d.scrollingUp) {
            d.scrollingUp = true;
            d.scrollingDown = false;
            autoScrollTimer_->stop();
            autoScrollTimer_->start();
        }
        // The drop target is not recomputed out here; onAutoScrollTimer() shifts it by one for
        // each row scrolled.
        return true;
    }
    if (y < 0) {
        if (!d.scrollingDown) {
            d.scrollingDown = true;
            d.scrollingUp = false;
            autoScrollTimer_->stop();
            autoScrollTimer_->start();
        }
        return true;
    }
    if (d.scrollingUp || d.scrollingDown) {
        d.scrollingUp = d.scrollingDown = false;
        autoScrollTimer_->stop();
    }
    // The offset makes up for rows scrolled past meanwhile. With a centre at 200, the pointer at
    // 204 and an offset of 136, the delta is 140; at a step of 68 a row from position 3 lands on
    // 5.
    d.dropTarget = dropTargetFor(y - d.startY + d.scrollOffset, layerList_->currentPosition());
    // The upper bound is at least 1, even when the list's highest position is lower.
    d.dropTarget = std::clamp(d.dropTarget, int32_t(TpLayersLayout::minPosition()),
                              int32_t(std::max(1, layerList_->maxPosition())));
    layerList_->showDropMarker(d.dropTarget);
    return true;
}

void TpLayerPane::onAutoScrollTimer(ktUI::Timer*) {
    DragState& d = dragState();
    // Each tick stops the timer and starts it again only if the list moved and the row is still
    // held, so scrolling ends by itself at either end of the list.
    autoScrollTimer_->stop();
    syncScrollBar();
    relayout();
    invalidate(true, ktUI::Rectangle());
    bool moved = false;
    if (d.scrollingUp) {
        if (layerList_->scrollRowTowardTop()) {
            // Positions count upward, so a row revealed at the top raises the target by one and a
            // row revealed at the bottom lowers it.
            d.dropTarget += 1;
            moved = true;
        } else {
            d.scrollingUp = false;
        }
    }
    if (d.scrollingDown) {
        if (layerList_->scrollRowTowardBottom()) {
            d.dropTarget -= 1;
            moved = true;
        } else {
            d.scrollingDown = false;
        }
    }
    if (!moved) {
        d.scrollingUp = d.scrollingDown = false;
        return;
    }
    if (rowDragging_)
        autoScrollTimer_->start();
    else
        d.scrollingUp = d.scrollingDown = false;
    if (hasWindow(d.startWindow)) {
        ktUI::Rectangle shown;
        layerList_->visibleRect(shown);
        // Brings the offset up to date for onMove(), which uses it once the pointer is back inside
        // the pane.
        d.scrollOffset = int(shown.y() - d.startWindow.y());
    }
    syncScrollBar();
    invalidate(true, ktUI::Rectangle());
}

// Runs once per drop, hence the stop. The target is cleared last, since reorderLayer() needs it;
// the rebuild is not forced, so the controller may still skip it.
void TpLayerPane::onReorderTimer(ktUI::Timer*) {
    reorderTimer_->stop();
    DragState& d = dragState();
    getLayerPaneController()->reorderLayer(layerList_->currentPosition(), d.dropTarget);
    rebuild(false, true);
    d.dropTarget = -1;
}

int32_t TpLayerPane::dropTarget() {
    return dragState().dropTarget;
}

bool TpLayerPane::isAutoScrolling() {
    return dragState().scrollingUp || dragState().scrollingDown;
}

float TpLayerPane::sliderFraction(const ktLinear::Point2d& pointer) {
    ktUI::WindowLayoutItem* slider = hoverItem();
    TpLayerLayout* row = layerList_ ? layerList_->currentRow() : nullptr;
    if (!row)
        return -1.0f;
    // During a drag the pointer may slip off the slider; the current row's own slider is then
    // measured, so the drag goes on.
    if (!slider || std::string(slider->name().asChar()) != "opacity_slider")
        slider = row->opacitySlider();
    ktUI::Rectangle rect;
    if (!findItemRect(this, slider, rect) || rect.height() <= 0)
        return -1.0f;
    // A slider from 50 to 130 with the pointer at 70 gives 0.25; at 140 it is held at 1. The row
    // shows the value at once, ahead of the controller.
    const float f = std::clamp(float((pointer.y - rect.y()) / rect.height()), 0.0f, 1.0f);
    row->showOpacity(f, true);
    return f;
}

int TpLayerPane::rowCentreY(ktUI::WindowLayoutItem* row) {
    ktUI::Rectangle rect;
    if (!findItemRect(this, row, rect))
        return -1;
    return int(rect.y() + rect.height() / 2);
}

ktLinear::Point2d TpLayerPane::dragHotSpot(const ktLinear::Point2d& pointer,
                                           ktUI::WindowLayoutItem* row) {
    ktUI::Rectangle rect;
    (void)findItemRect(this, row, rect);
    // Image rows count downward while the pane's y points up, so the height is taken from the top
    // edge: a row at 100 with height 66 and the pointer at 150 gives 16.
    return ktLinear::Point2d{pointer.x - rect.x(), rect.y() + rect.height() - pointer.y};
}

bool TpLayerPane::onPaneWheel(ktUI::WheelEvent& event) {
    return scrollBar_ && scrollBar_->handleWheel(event);
}
