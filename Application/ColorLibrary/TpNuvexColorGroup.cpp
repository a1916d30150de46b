/*
 * Lays out, draws and answers for one collapsible group of colour swatches. The standard group has
 * two set buttons and a bar of colour groups above its swatches; the custom one has the swatches
 * alone. buildItems reads the library and makes the swatch icons, setOrigin moves what exists, and
 * draw blends it. Presses only raise flags in the controller, and onItemClicked then changes the
 * library. Positions are points from the upper left corner with y growing upwards, so each row
 * lies at a smaller y.
 */
#include "Application/ColorLibrary/TpNuvexColorGroup.h"

#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorGroupNode.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/ColorLibrary/TpNuvexColorBar.h"
#include "Application/ColorLibrary/TpNuvexDrawPrivate.h"
#include "Application/ColorLibrary/TpNuvexImageIconGenerator.h"
#include "Application/ColorLibrary/TpNuvexLibraryController.h"

#include "Application/Editors/TpStateIconList.h"
#include "Application/PaneViews/BrushLibrary/TpToolTipController.h"

using ktString::IString;

namespace {

// Points between neighbouring swatches, across and down.
constexpr int32_t kGroupGap = 3;
// Height in points of the band below the header that holds the two set buttons.
constexpr int32_t kSetStrip = 22;
constexpr int32_t kLabelHeight = 18;

/// The label of a set button in one grey (rgba words, red lowest).
ilImageRef setLabel(const IString& text, uint32_t rgba, int32_t width, int32_t scale) {
    // The label is made in pixels, so width, font size and height all grow with the scale.
    return TpBrushTablet::renderLabel(text, width * scale, rgba, 8.0f * float(scale),
                                      kLabelHeight * scale, u"Microsoft Sans Serif", true);
}

// Opaque greys with the same byte in red, green and blue: 0x96 is 150 and 0x4B is 75.
constexpr uint32_t kLabelLight = 0xFF969696u;
constexpr uint32_t kLabelMiddle = 0xFF4B4B4Bu;
constexpr uint32_t kLabelBlack = 0xFF000000u;

} // namespace

// The generator starts at scale 1, and setScale keeps it in step with the view from then on.
TpNuvexColorGroup::TpNuvexColorGroup(TpNuvexLibraryController* controller, int32_t viewId,
                                     bool custom)
    : TpBrushTablet(viewId, kCell, kCell, kSlots, kColumns, kHasHeader,
                    custom ? kTitledArrow : kCentredArrow),
      controller_(controller), custom_(custom),
      generator_(std::make_unique<TpNuvexImageIconGenerator>(
          u"palette_nuvex_normal_mask.png", u"palette_nuvex_color.png",
          u"palette_nuvex_color_rollover.png", u"palette_nuvex_color_pressed.png", 1)) {}

TpNuvexColorGroup::~TpNuvexColorGroup() = default;

int32_t TpNuvexColorGroup::heightFor(bool expanded) {
    if (!expanded)
        return kHeaderHeight;
    const int32_t r = rows();
    // Gaps lie only between rows, so 3 rows have 2 gaps, 6 points in all. The standard group adds
    // room for its set buttons and group bar.
    return r * kCell + (r - 1) * kGroupGap + 23 + (custom_ ? 0 : kStandardExtra);
}

bool TpNuvexColorGroup::containsY(int32_t, int32_t y) {
    // Collapsed, only the header strip belongs to the group.
    if (!expanded_)
        return originY_ - kHeaderHeight <= y && y <= originY_;
    const int32_t r = rows();
    const int32_t low =
        originY_ - r * kCell - (r - 1) * kGroupGap - kHeaderHeight - (custom_ ? 0 : kStandardExtra);
    return low <= y && y <= originY_;
}

// Swatch i goes to column i % kColumns and row i / kColumns, counted downwards. The result is the
// lower left corner, hence the kCell taken off even in the first row. The standard swatches start
// 47 points lower than the custom ones, below the buttons and the bar.
void TpNuvexColorGroup::swatchOrigin(int32_t x, int32_t y, int32_t i, int32_t& sx,
                                     int32_t& sy) const {
    sx = x + (i % kColumns) * (kCell + kGroupGap) + 5;
    sy = y - kCell - (i / kColumns) * (kCell + kGroupGap) - 20 + (custom_ ? 2 : -45);
}

// Returns 1 for the illustration button, 2 for the design button and 0 for any other id, so the
// result can be used as a test. Each view shifts the ids by 2: in view 1, kFirstSetButtonId + 3 is
// button 1. The custom group has no such buttons and gets 0.
int32_t TpNuvexColorGroup::setButtonNumber(int32_t id) const {
    const int32_t number = id - 2 * index_ - kFirstSetButtonId;
    return (number == 1 || number == 2) && !custom_ ? number : 0;
}

// Null for other numbers, and also while layoutSetButtons has not made the buttons.
TpStateIcons* TpNuvexColorGroup::setButton(int32_t number) const {
    return number == 1 ? illustrationButton_.get() : number == 2 ? designButton_.get() : nullptr;
}

TpStateIcons* TpNuvexColorGroup::iconById(int32_t id) {
    if (isHeaderId(id))
        return headerIcon();
    if (const int32_t number = setButtonNumber(id))
        return setButton(number);
    if (groupBar_ && groupBar_->isBarItem(id))
        return groupBar_->item();
    // What is left can only be a swatch, whose icon carries the index of its library entry as id.
    return icons_ ? icons_->find(id) : nullptr;
}

void TpNuvexColorGroup::updateHotRegions(TpToolTipController* sink) {
    TpBrushTablet::updateHotRegions(sink);
    if (custom_)
        return;
    // Indexed by button number, so place 0 is just a filler.
    const IString tips[3] = {IString(), nuvexLocalized(u"Illustration color set"),
                             nuvexLocalized(u"Design color set")};
    for (int32_t number = 1; number <= 2; ++number) {
        TpStateIcons* button = setButton(number);
        ilImage* image = button ? button->image(button->state()) : nullptr;
        if (!image)
            continue;
        const int32_t s = scale_ > 0 ? scale_ : 1;
        // Pixels are turned back into points, then 6 are added: 72 pixels at scale 2 give 42. As x
        // starts 3 points further left, the width grows on both sides, while the added height lies
        // wholly above the button.
        const int32_t w = image->getWidth() / s + 6;
        const int32_t h = image->getHeight() / s + 6;
        addHotRect(button->id(), button->x() - 3, button->y(), w, h);
        // The sink may be null; the hot rectangles are registered all the same.
        if (sink)
            sink->addToolTip(button->x() - 3, button->y(), w, h, tips[number]);
    }
    if (groupBar_)
        groupBar_->addHotRegion();
}

// Only marks in the controller what was pressed; the choice is made in onItemClicked. Swatches and
// other ids return false here.
bool TpNuvexColorGroup::onItemPressed(int32_t id) {
    if (setButtonNumber(id)) {
        controller_->togglePressed = true;
        return true;
    }
    if (groupBar_ && groupBar_->isBarItem(id)) {
        controller_->groupBarPressed = true;
        return true;
    }
    return false;
}

void TpNuvexColorGroup::onItemClicked(int32_t id) {
    NuvexColorLibrary& library = controller_->library();
    if (const int32_t number = setButtonNumber(id)) {
        // A click on the set already shown changes nothing.
        if (number == library.categoryMode())
            return;
        library.setCategoryMode(number);
        // Both buttons go back to rest before the chosen one gets state 2, the state addSwatch
        // also uses to mark the current colour. The buttons may be missing, hence the tests.
        for (int32_t n = 1; n <= 2; ++n)
            if (TpStateIcons* button = setButton(n))
                button->setState(0);
        if (TpStateIcons* shown = setButton(number))
            shown->setState(2);
        return;
    }
    if (groupBar_ && groupBar_->isBarItem(id)) {
        const int32_t segment = groupBar_->segmentAt(controller_->groupBarX);
        NuvexColorGroupNode* category = library.currentCategory();
        // The segment number can lie outside the bar, so it is checked before it is used as a
        // child index.
        if (!category || segment < 0 || segment >= category->childCount())
            return;
        library.selectGroup(segment);
        // Moves the frame at once without making the bar again.
        groupBar_->setPointer(segment);
    }
}

// Two lines: the base name, or the preset name if that is empty, above the colour's name. An id
// without a library entry gives an empty text.
IString TpNuvexColorGroup::tooltipFor(int32_t id) {
    NuvexColorEntry* entry = controller_->library().findEntryByIndex(id, true);
    if (!entry)
        return IString();
    const IString base = entry->baseColorName();
    return (base.isEmpty() ? entry->presetName() : base) + u"\n" + entry->colorName();
}

void TpNuvexColorGroup::placeHeaderIcons(int32_t x, int32_t y) {
    if (!expandIcon_ || !collapseIcon_) {
        createHeaderIcons(x, y);
        return;
    }
    // Moved, not made again: the panel may hold one of them as its hovered
    // or pressed item.
    const int32_t iconX =
        (headerStyle_ & kCentredArrow) != 0 ? x + (width() - 15) / 2 : x + width() - 18;
    // Both icons get the same place, so whichever is shown after the group opens or closes already
    // lies right.
    expandIcon_->setPosition(iconX, y - 14);
    collapseIcon_->setPosition(iconX, y - 14);
}

void TpNuvexColorGroup::setOrigin(int32_t x, int32_t y) {
    if (!custom_) {
        // These two calls make the buttons and the bar if they are missing and otherwise move
        // them, so setOrigin also restores them after clearItems.
        layoutSetButtons(x, y);
        placeGroupBar(x, y - kHeaderHeight - 39);
    }
    originX_ = x;
    originY_ = y;
    placeHeaderIcons(x, y);
    if (!icons_)
        return;
    // The place follows from the position in the list, which is the order in which the swatches
    // were added.
    for (int32_t i = 0; i < icons_->size(); ++i) {
        int32_t sx = 0;
        int32_t sy = 0;
        swatchOrigin(x, y, i, sx, sy);
        icons_->at(i)->setPosition(sx, sy);
    }
}

void TpNuvexColorGroup::setScale(int32_t scale) {
    TpBrushTablet::setScale(scale);
    if (groupBar_)
        groupBar_->setScale(scale);
    // Swatches that addSwatch makes from now on need pictures of the new scale.
    generator_->setScale(scale);
}

// The buttons and the bar go as well, because their labels and colours belong to the set chosen
// when they were made. Icon pointers handed out by iconById for them end here.
void TpNuvexColorGroup::clearItems() {
    if (icons_)
        icons_->clear();
    illustrationButton_.reset();
    designButton_.reset();
    groupBar_.reset();
}

void TpNuvexColorGroup::buildItems() {
    // A collapsed group makes no swatches.
    if (!expanded_)
        return;
    if (custom_)
        fillCustom();
    else
        fillStandard();
}

void TpNuvexColorGroup::fillStandard() {
    // Done before the group is looked up, so that the buttons and the bar are there even when no
    // group is selected.
    layoutSetButtons(originX_, originY_);
    placeGroupBar(originX_, originY_ - kHeaderHeight - 39);
    NuvexColorLibrary& library = controller_->library();
    NuvexColorGroupNode* category = library.currentCategory();
    NuvexColorGroupNode* group = category ? category->deepestSelected() : nullptr;
    if (!group)
        return;
    // The illustration set, mode 1, has kSlots places; the design set has kDesignSlots.
    setItemCount(library.categoryMode() == 1 ? kSlots : kDesignSlots);
    NuvexColorEntry* current = library.currentEntry();
    for (NuvexColorEntry* entry : group->entries()) {
        const bool isCurrent = entry == current;
        addSwatch(entry->index(), packColorForDisplay(entry->color()), isCurrent);
        // Brings the controller's current item in line with the library's current colour, and
        // leaves it alone when the two already agree.
        if (isCurrent && entry->index() != controller_->currentItem())
            controller_->setCurrentItem(entry->index());
    }
}

void TpNuvexColorGroup::fillCustom() {
    NuvexColorLibrary& library = controller_->library();
    NuvexColorGroupNode* group = library.findGroup(u"Custom");
    // Without a custom group the view still gets its places, but no swatches.
    if (!group) {
        setItemCount(kCustomSlots);
        return;
    }
    // Never fewer than kCustomSlots places, and more when the group holds more colours.
    setItemCount(std::max(group->entryCount(), kCustomSlots));
    NuvexColorEntry* current = library.currentEntry();
    for (NuvexColorEntry* entry : group->entries())
        addSwatch(entry->index(), packColorForDisplay(entry->color()), entry == current);
}

void TpNuvexColorGroup::addSwatch(int32_t index, uint32_t packed, bool current) {
    if (!icons_)
        return;
    int32_t sx = 0;
    int32_t sy = 0;
    // The size before the add is the new swatch's place, so swatches have to be added in the order
    // they are to appear.
    swatchOrigin(originX_, originY_, icons_->size(), sx, sy);
    ilImageRef normal = generator_->normalImage(packed);
    ilImageRef rollover = generator_->rolloverImage(packed);
    ilImageRef pressed = generator_->pressedImage(packed);
    // Belongs to this method until the list accepts it; a refused icon is deleted below.
    auto* icon =
        new TpStateIcons(index, sx, sy, normal.get(), rollover.get(), pressed.get(), nullptr, 1);
    icon->setOwner(&iconOwner_);
    if (current)
        icon->setState(2);
    // A group of more colours than slots shows its first ones.
    if (!icons_->add(icon))
        delete icon;
}

void TpNuvexColorGroup::placeGroupBar(int32_t x, int32_t y) {
    // An existing bar is only moved and keeps the colours it was made with; clearItems has to drop
    // it before another category can show.
    if (groupBar_) {
        groupBar_->setPosition(x, y);
        return;
    }
    NuvexColorGroupNode* category = controller_->library().currentCategory();
    if (!category || category->childCount() <= 0)
        return;
    // One segment for each child group, in child order, so that a segment number can serve as the
    // child index in onItemClicked.
    std::vector<ktColor> colours;
    for (int32_t i = 0; i < category->childCount(); ++i)
        colours.push_back(category->childAt(i)->color());
    groupBar_ =
        std::make_unique<TpNuvexColorBar>(138, 11, colours, this, category->selectedChildIndex(),
                                          TpNuvexColorBar::kGroupStyle, scale_);
}

void TpNuvexColorGroup::layoutSetButtons(int32_t x, int32_t y) {
    const int32_t half = kWidth / 2;
    const int32_t buttonY = y - kHeaderHeight - 24;
    // Each label is as wide as its half of the view, so each button fills
    // its half.
    if (illustrationButton_ && designButton_) {
        // Existing buttons are moved and keep their labels and states.
        illustrationButton_->setPosition(x, buttonY);
        designButton_->setPosition(x + half, buttonY);
        return;
    }
    const int32_t mode = controller_->library().categoryMode();
    const IString design = nuvexLocalized(u"Design");
    const IString illustration = nuvexLocalized(u"Illustration");
    ilImageRef designImages[4];
    ilImageRef illustrationImages[4];
    // References to the two arrays: filling shown and other fills the pictures of the right
    // buttons whichever set is chosen.
    ilImageRef(&shown)[4] = mode == 2 ? designImages : illustrationImages;
    ilImageRef(&other)[4] = mode == 2 ? illustrationImages : designImages;
    const IString& shownText = mode == 2 ? design : illustration;
    const IString& otherText = mode == 2 ? illustration : design;
    // The shown set's label is black in every state; the other one
    // darkens under the pointer.
    shown[0] = setLabel(shownText, kLabelBlack, half, scale_);
    shown[1] = shown[2] = shown[3] = shown[0];
    other[0] = setLabel(otherText, kLabelLight, half, scale_);
    other[1] = setLabel(otherText, kLabelMiddle, half, scale_);
    other[2] = setLabel(otherText, kLabelBlack, half, scale_);
    other[3] = other[0];
    // With a label missing neither button is made. draw and updateHotRegions manage without them,
    // and the next call tries again.
    if (!illustrationImages[0] || !designImages[0])
        return;
    const int32_t illustrationX = x;
    const int32_t designX = x + half;
    illustrationButton_ = std::make_unique<TpStateIcons>(
        illustrationButtonId(), illustrationX, buttonY, illustrationImages[0].get(),
        illustrationImages[1].get(), illustrationImages[2].get(), illustrationImages[3].get(), 1);
    designButton_ = std::make_unique<TpStateIcons>(designButtonId(), designX, buttonY,
                                                   designImages[0].get(), designImages[1].get(),
                                                   designImages[2].get(), designImages[3].get(), 1);
    illustrationButton_->setOwner(&iconOwner_);
    designButton_->setOwner(&iconOwner_);
}

void TpNuvexColorGroup::draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target,
                             ilImage*) {
    loadImages();
    const int32_t s = std::max(scale_, 1);
    // Bands and lines run across the whole target; without one, the view's own width is used.
    const int32_t fullWidth = target ? target->getWidth() : kWidth * s;
    nuvexFill(blender, 0, (y - kHeaderHeight) * s, fullWidth, kHeaderHeight * s,
              nuvexPixel(140, 140, 140));
    // Set one point higher than the grey fill, whose lowest point stays uncovered below the strip.
    nuvexBlend(blender, normalStrip_.get(), 0, (y - kHeaderHeight + 1) * s);
    drawHeader(x, y, blender, target);
    if (!custom_ && illustrationButton_ && designButton_) {
        const int32_t bandBottom = y - kHeaderHeight - kSetStrip;
        nuvexFill(blender, 0, bandBottom * s, fullWidth, kSetStrip * s, nuvexPixel(232, 230, 230));
        // Covers the lower 19 of the band's 22 points, which leaves 3 light points at the top.
        nuvexFill(blender, 0, bandBottom * s, fullWidth, 19 * s, nuvexPixel(140, 140, 140));
        const int32_t half = kWidth / 2;
        const bool design = controller_->library().categoryMode() == 2;
        // The shown set's tab is white and one pixel lower and wider.
        const int32_t shownX = design ? x + half : x;
        // The other tab gives up one point on the side of the white one. With halves of 73 points
        // and x 0 it covers 74 to 145 when the illustration set is shown, and 0 to 71 when the
        // design set is.
        const int32_t otherX = design ? x : x + half + 1;
        nuvexFill(blender, shownX * s, bandBottom * s, half * s, kLabelHeight * s,
                  nuvexPixel(255, 255, 255));
        nuvexFill(blender, otherX * s, (bandBottom + 1) * s, (half - 1) * s, kLabelHeight * s,
                  nuvexPixel(232, 230, 230));
        for (TpStateIcons* button : {illustrationButton_.get(), designButton_.get()})
            nuvexBlend(blender, button->image(button->state()), button->x() * s,
                       (bandBottom + 2) * s);
    }
    if (!custom_ && groupBar_)
        groupBar_->draw(x + 4, y - kHeaderHeight - kSetStrip - 17, blender, target);
    // The icons hold panel positions set by setOrigin or addSwatch, so x and y are not added
    // again.
    if (expanded_ && icons_) {
        for (int32_t i = 0; i < icons_->size(); ++i) {
            TpStateIcons* icon = icons_->at(i);
            nuvexBlend(blender, icon->image(icon->state()), icon->x() * s, icon->y() * s);
        }
    }
    // Marks the lower edge for the present state, as height() decides it, one pixel high at any
    // scale.
    nuvexFill(blender, 0, (y - height()) * s, fullWidth, 1, nuvexPixel(140, 140, 140));
}
