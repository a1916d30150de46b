/*
 * Stacks the panel's four views, places them from the top down, routes presses and releases to
 * them and draws them into one picture. A view's id is its place in tablets_, so the order in
 * which build adds them must match the view constants. Hover, press and the pending click are
 * state shared by press, release and the rebuild. Folding is stored through the controller, and
 * syncCollapsed reads it back before it rebuilds the items and lays the views out again.
 */
#include "Application/ColorLibrary/TpNuvexLibraryImage.h"

#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/ColorLibrary/TpCurrentColorInfoView.h"
#include "Application/ColorLibrary/TpNuvexBrandView.h"
#include "Application/ColorLibrary/TpNuvexColorBar.h"
#include "Application/ColorLibrary/TpNuvexColorGroup.h"
#include "Application/ColorLibrary/TpNuvexDrawPrivate.h"
#include "Application/ColorLibrary/TpNuvexLibraryController.h"

#include "Application/PaneViews/BrushLibrary/TpToolTipController.h"
#include "Components/Base/OS/ScopedResourceScale.h"

using ktString::IString;

// Column count and cell size come from the colour group. The controller is kept here for the
// colours and collapse state, and is also handed to the base class.
TpNuvexLibraryImage::TpNuvexLibraryImage(TpNuvexLibraryController* controller, int32_t scale)
    : TpPaletteImage(scale), library_(controller) {
    columns_ = TpNuvexColorGroup::kColumns;
    cellSize_ = TpNuvexColorGroup::kCell;
    setController(controller);
}

TpNuvexLibraryImage::~TpNuvexLibraryImage() = default;

void TpNuvexLibraryImage::build() {
    // The banner image is loaded here only to measure it. If loading fails the banner gets the
    // panel width and height 0, so it is still added and the ids of the later views hold.
    ilImageRef brand;
    (void)loadResourceImage(brand, u"Nuvex_brand.png", 1.0f);
    const int32_t brandWidth = brand ? brand->getWidth() : kWidth;
    const int32_t brandHeight = brand ? brand->getHeight() : 0;
    auto* banner = new TpNuvexBrandView(brandWidth, brandHeight, u"Nuvex_brand.png");
    banner->setScale(scale_);
    tablets_.emplace_back(banner);

    const IString hide = nuvexLocalized(u"Hide Color Set");
    const IString show = nuvexLocalized(u"Show Color Set");
    standard_ = new TpNuvexColorGroup(library_, kStandardView, false);
    standard_->setTitle(IString());
    standard_->setBackgroundImageName(u"Standard_arror_background.png");
    standard_->setHeaderTooltips(hide, show);
    standard_->setScale(scale_);
    standard_->buildItems();
    standard_->setExpanded(!library_->standardCollapsed());
    tablets_.emplace_back(standard_);

    current_ = new TpCurrentColorInfoView(library_, kCurrentView);
    current_->setScale(scale_);
    tablets_.emplace_back(current_);

    custom_ = new TpNuvexColorGroup(library_, kCustomView, true);
    custom_->setTitle(nuvexLocalized(u"Custom set"));
    custom_->setBackgroundImageName(u"Custom_arror_background.png");
    custom_->setHeaderTooltips(hide, show);
    custom_->setScale(scale_);
    custom_->buildItems();
    custom_->setExpanded(!library_->customCollapsed());
    tablets_.emplace_back(custom_);

    // Comes last, because the swatch can be found only once both groups have built their items.
    pressCurrentSwatch();
}

// Marks the library's current colour as pressed without naming a view (-1), so no view's press
// handler is involved. Nothing is marked when there is no current colour.
void TpNuvexLibraryImage::pressCurrentSwatch() {
    if (NuvexColorEntry* entry = library_->library().currentEntry())
        (void)press(-1, entry->index());
}

int32_t TpNuvexLibraryImage::height() {
    int32_t total = 0;
    for (const auto& view : tablets_)
        total += view->height();
    return total;
}

int32_t TpNuvexLibraryImage::hitTest(int32_t x, int32_t y) {
    const int32_t own = hotRegions_.hitTest(x, y);
    if (own > 0)
        return own;
    // An answer of 0 or below lets the search go on to the view before. When no view gives an id
    // above 0, the result is what the first view, asked last, returned.
    int32_t answer = -1;
    for (auto it = tablets_.rbegin(); it != tablets_.rend(); ++it) {
        answer = (*it)->hitTest(x, y);
        if (answer > 0)
            return answer;
    }
    return answer;
}

void TpNuvexLibraryImage::updateHotRegions(TpToolTipController* sink) {
    hotRegions_.clear();
    // Old tips go before the views register theirs, or each layout would add a second set. Without
    // a sink the tips stay as they are.
    if (sink)
        sink->clearToolTips();
    for (const auto& view : tablets_)
        view->updateHotRegions(sink);
}

void TpNuvexLibraryImage::layout() {
    // Each origin is the view's top edge, counted upward from the panel's bottom. Views 40, 100,
    // 30 and 60 high total 230 and get the origins 230, 190, 90 and 60. Regions are updated
    // afterwards, when the origins are final.
    int32_t y = height();
    for (const auto& view : tablets_) {
        view->setOrigin(0, y);
        y -= view->height();
    }
    updateHotRegions(controller_);
}

void TpNuvexLibraryImage::clearItems() {
    for (const auto& view : tablets_)
        view->clearItems();
    // Both point at items of the views, so they must not outlive the clearing.
    hovered_ = nullptr;
    pressed_ = nullptr;
}

void TpNuvexLibraryImage::rebuildItems() {
    clearItems();
    for (const auto& view : tablets_)
        view->buildItems();
    // The current colour's swatch is made pressed; it is the pressed item,
    // so that the next press of another swatch lets it go.
    if (NuvexColorEntry* entry = library_->library().currentEntry())
        if (TpStateIcons* icon = iconById(entry->index()); icon && icon->state() == 2)
            pressed_ = icon;
}

void TpNuvexLibraryImage::syncCollapsed() {
    // The fold state is set before the rebuild and the layout, since layout places the views by
    // their heights.
    if (standard_)
        standard_->setExpanded(!library_->standardCollapsed());
    if (custom_)
        custom_->setExpanded(!library_->customCollapsed());
    rebuildItems();
    layout();
    invalidate();
}

bool TpNuvexLibraryImage::press(int32_t viewId, int32_t itemId) {
    TpBrushTablet* view = tabletAtIndex(viewId);
    // A release does something only after a press that set this flag: one the view asked for, or
    // one on a header button. A plain swatch press leaves it unset, so the swatch stays pressed at
    // pen-up.
    if (view && view->onItemPressed(itemId))
        clickPending_ = true;
    TpStateIcons* icon = iconById(itemId);
    const bool header = isHeaderId(itemId);
    if (!icon || icon == pressed_) {
        // A header button counts as clicked even when it has no icon or is pressed already.
        if (header)
            clickPending_ = true;
        return false;
    }
    // Only an item of the same kind is let go. Pressing a header button therefore leaves the
    // current colour's swatch in its pressed state.
    if (pressed_ && header == isHeaderId(pressed_->id()))
        pressed_->setState(0);
    icon->setState(2);
    pressed_ = icon;
    if (view && view->isHeaderId(itemId))
        clickPending_ = true;
    // An item left in the hover state goes back to normal. The new icon is spared, as it has just
    // been set to pressed.
    if (hovered_ && hovered_ != icon && hovered_->state() == 1)
        hovered_->setState(0);
    hovered_ = nullptr;
    return true;
}

bool TpNuvexLibraryImage::release(int32_t viewId, int32_t itemId) {
    if (!clickPending_)
        return false;
    // Cleared first, so that one press is answered by one release at most.
    clickPending_ = false;
    bool answer = false;
    if (TpStateIcons* icon = iconById(itemId)) {
        // Let go over the pressed item, that item turns to hover; let go over another, the pressed
        // one returns to normal. With no icon under the id, pressed_ is kept.
        if (icon == pressed_) {
            hovered_ = icon;
            icon->setState(1);
        } else if (pressed_) {
            pressed_->setState(0);
        }
        pressed_ = nullptr;
        answer = true;
    }
    if (TpBrushTablet* view = tabletAtIndex(viewId)) {
        if (view->isHeaderId(itemId))
            toggleExpanded(viewId);
        view->onItemClicked(itemId);
    }
    return answer;
}

// Flips the view and stores the opposite value as the collapse preference, for the two groups
// only. Items and origins are not touched here; syncCollapsed brings them up to date.
void TpNuvexLibraryImage::toggleExpanded(int32_t viewId) {
    TpBrushTablet* view = tabletAtIndex(viewId);
    if (!view)
        return;
    const bool expanded = !view->isExpanded();
    view->setExpanded(expanded);
    if (view == custom_)
        library_->setCustomCollapsed(!expanded);
    else if (view == standard_)
        library_->setStandardCollapsed(!expanded);
}

void TpNuvexLibraryImage::render() {
    ilImage* image = composed_.get();
    if (!image)
        return;
    ImageBlender blender(image);
    // White covers the whole image first, so nothing of the previous picture shows through where
    // views have folded or moved.
    const uint32_t white = nuvexPixel(255, 255, 255);
    (void)blender.writePixels(0, 0, image->getWidth(), image->getHeight(), &white);
    blender.setBlendMode(1);
    int32_t y = height();
    for (const auto& view : tablets_) {
        view->draw(0, y, blender, image, nullptr);
        y -= view->height();
    }
    clearDirty();
}

// Asks the standard group's bar only; false before build or when that group has no bar.
bool TpNuvexLibraryImage::isGroupBarItem(int32_t id) const {
    return standard_ && standard_->groupBar() && standard_->groupBar()->isBarItem(id);
}
