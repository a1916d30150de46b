/*
 * Lays out, draws and handles the mouse for a brush palette: a button bar at the highest y values
 * and a stack of tablets running down from it towards y 0. layout() builds the bar buttons, places
 * the tablets and registers the hot regions, and compose() later walks the same stack to paint it.
 * Positions are kept in unscaled units and multiplied by scale_ only when drawn, while loaded
 * images are in scaled pixels and are divided by it for layout. Icon states 0, 1 and 2 mean idle,
 * hovered and pressed, and hovered_ and pressed_ point at the icons concerned without owning them.
 */
#include "Application/Editors/TpPaletteImage.h"

#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"
#include "Application/PaneViews/BrushLibrary/TpToolTipController.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

namespace {

// Channels go from 0..255 to 0..1, so 240 becomes about 0.94, and alpha is fixed at opaque.
uint32_t palettePixel(uint8_t r, uint8_t g, uint8_t b) {
    return packColorForDisplay(ktColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
}

} // namespace

TpPaletteImage::TpPaletteImage(int32_t scale) {
    scale_ = scale;
}

TpPaletteImage::~TpPaletteImage() {
    (void)removeAllTablets();
    deleteBarButtons();
}

// The buttons are owned through raw pointers. They are nulled because createBarButtons() deletes
// whatever they hold, and after reset() it would otherwise free them a second time.
void TpPaletteImage::deleteBarButtons() {
    delete resizeButton_;
    delete editButton_;
    delete menuButton_;
    resizeButton_ = nullptr;
    editButton_ = nullptr;
    menuButton_ = nullptr;
}

// An image that is not loaded counts as size 0, so button placement works without one.
int32_t TpPaletteImage::imageWidth(ilImage* image) {
    return image ? image->getWidth() : 0;
}

int32_t TpPaletteImage::imageHeight(ilImage* image) {
    return image ? image->getHeight() : 0;
}

// Every column carries its own gap, the last one included: three columns of 40 give 120 plus three
// gaps.
int32_t TpPaletteImage::width() {
    return columns_ * (cellSize_ + kGap);
}

int32_t TpPaletteImage::height() {
    int32_t total = kBarHeight;
    for (const auto& tablet : tablets_)
        total += tablet->height();
    return total;
}

int32_t TpPaletteImage::pixelHeight() {
    return height() * scale_;
}

int32_t TpPaletteImage::pixelMinimumHeight() {
    return paletteMinimumHeight() * scale_;
}

int32_t TpPaletteImage::paletteMinimumHeight() {
    int32_t total = kBarHeight;
    for (const auto& tablet : tablets_)
        total += tablet->minimumHeight();
    return total;
}

// An image with a memory buffer is drawn through a second image object laid over the same buffer
// as four interleaved bytes per pixel, so what compose() paints lands in the target without a
// copy. Any other image is drawn to directly, and for null compose() has nothing to draw on and
// returns.
void TpPaletteImage::setTargetImage(ilImage* image) {
    target_ = ilImageRef(image);
    composed_.reset();
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    if (memory && memory->getBuffer()) {
        auto* view = new ilDKMemoryImg(memory->getBuffer(),
                                       ilSize(image->getWidth(), image->getHeight(), 1, 4),
                                       DataType::UChar, DimensionOrder::Interleaved);
        composed_ = ilImageRef(view);
        view->validate();
    } else {
        composed_ = target_;
    }
}

// Searches from the last tablet added, so that one wins where two overlap.
TpBrushTablet* TpPaletteImage::tabletAt(int32_t x, int32_t y) {
    for (auto it = tablets_.rbegin(); it != tablets_.rend(); ++it)
        if ((*it)->containsY(x, y))
            return it->get();
    return nullptr;
}

TpBrushTablet* TpPaletteImage::tabletAtIndex(int32_t i) {
    return i >= 0 && i < tabletCount() ? tablets_[static_cast<size_t>(i)].get() : nullptr;
}

// Returns the tablet's own index(), whereas tabletAtIndex() counts positions in tablets_; passing
// one to the other relies on both numberings agreeing.
int32_t TpPaletteImage::tabletIndexAt(int32_t x, int32_t y) {
    if (x < 0 || x > width())
        return -1;
    TpBrushTablet* tablet = tabletAt(x, y);
    return tablet ? tablet->index() : -1;
}

int32_t TpPaletteImage::stackOffset(int32_t n) {
    const int32_t columns = columns_ > 0 ? columns_ : 1;
    // Rows for a full tablet, rounded up: 18 places in 3 columns give 17 / 3 + 1 = 6, and 19 give
    // 7.
    const int32_t r = (tabletCapacity_ - 1) / columns + 1;
    return n * scale_ * (r * cellSize_ + r * kGap + kHeaderHeight);
}

// Takes ownership of the tablet. The origin set here assumes that the tablets before it are full;
// layout() replaces it using their real heights.
bool TpPaletteImage::addTablet(TpBrushTablet* tablet) {
    tablet->setOrigin(0, height() - kBarHeight - stackOffset(tabletCount()));
    tablets_.emplace_back(tablet);
    return true;
}

bool TpPaletteImage::isHeaderId(int32_t id) {
    for (const auto& tablet : tablets_)
        if (tablet->isHeaderId(id))
            return true;
    return false;
}

// Any non-negative id that no tablet claims as a header passes; whether such an icon exists is not
// checked.
bool TpPaletteImage::isItemId(int32_t id) {
    return id >= 0 && !isHeaderId(id);
}

// Bar ids are answered before the tablets are asked, so the edit id gives null when there is no
// edit button.
TpStateIcons* TpPaletteImage::iconById(int32_t id) {
    switch (id) {
    case kResizeButtonId:
        return resizeButton_;
    case kEditButtonId:
        return editButton_;
    case kMenuButtonId:
        return menuButton_;
    default:
        break;
    }
    for (const auto& tablet : tablets_)
        if (TpStateIcons* icon = tablet->iconById(id))
            return icon;
    return nullptr;
}

// Tablets come before the bar's own regions, newest first, and a negative id from a tablet means a
// miss.
int32_t TpPaletteImage::hitTest(int32_t x, int32_t y) {
    for (auto it = tablets_.rbegin(); it != tablets_.rend(); ++it) {
        const int32_t id = (*it)->hitTest(x, y);
        if (id >= 0)
            return id;
    }
    return hotRegions_.hitTest(x, y);
}

// Images are not reloaded here; the next loadImages() notices that the scale differs from
// cachedScale_.
void TpPaletteImage::setScale(int32_t scale) {
    scale_ = scale;
    for (const auto& tablet : tablets_)
        tablet->setScale(scale);
}

void TpPaletteImage::loadImages() {
    // Read before TpBrushTablet::loadImages(), so the comparison below still sees the scale of the
    // previous load if that call updates cachedScale_.
    const int32_t cached = cachedScale_;
    TpBrushTablet::loadImages();
    const bool changed = scale_ != cached;
    if (changed) {
        barImages_[kMenu][0] = loadNamed(u"CustomMMBlue.png", scale_);
        barImages_[kMenu][1] = barImages_[kMenu][0];
        barImages_[kMenu][2] = barImages_[kMenu][0];
        barImages_[kMenu][3] = loadNamed(u"PrimeMMBlue.png", scale_);
        barImages_[kResize][0] = loadNamed(u"palette_brushResize.png", cachedScale_);
        barImages_[kResize][1] = loadNamed(u"palette_brushResize_over.png", cachedScale_);
        barImages_[kResize][2] = loadNamed(u"palette_brushResize_press.png", cachedScale_);
        // The edit pictures load only together with a scale change, so switching columns_ to 3 at
        // the same scale needs cachedScale_ cleared first, as reset() does.
        if (columns_ == 3) {
            barImages_[kEdit][0] = loadNamed(u"palette_edit.png", cachedScale_);
            barImages_[kEdit][1] = loadNamed(u"palette_edit_over.png", cachedScale_);
            barImages_[kEdit][2] = barImages_[kEdit][1];
        }
    }
    if (changed)
        background_ = loadNamed(u"Brush_palette_background.png", scale_);
}

void TpPaletteImage::createBarButtons() {
    loadImages();
    const int32_t s = scale_ > 0 ? scale_ : 1;
    const int32_t y0 = height() - kBarHeight;
    // Centres the resize picture in the bar, and the other buttons share this y. Dividing by s
    // turns image pixels into layout units: a picture 40 pixels high at scale 2 counts as 20.
    const int32_t y = y0 + (kBarHeight - imageHeight(barImages_[kResize][0].get()) / s) / 2;
    auto makeButton = [&](int32_t id, int32_t x, Bar bar) {
        auto* button =
            new TpStateIcons(id, x, y, barImages_[bar][0].get(), barImages_[bar][1].get(),
                             barImages_[bar][2].get(), barImages_[bar][3].get(), 1);
        button->setOwner(&iconOwner_);
        return button;
    };
    delete resizeButton_;
    resizeButton_ = makeButton(kResizeButtonId, 7, kResize);
    delete editButton_;
    editButton_ = nullptr;
    if (columns_ == 3)
        editButton_ = makeButton(
            kEditButtonId, width() / 2 - imageWidth(barImages_[kEdit][0].get()) / s / 2 - 1, kEdit);
    delete menuButton_;
    // Centres the button on the last column, less a small fixed shift.
    menuButton_ = makeButton(
        kMenuButtonId, width() - imageWidth(barImages_[kMenu][0].get()) / s / 2 - cellSize_ / 2 - 3,
        kMenu);
}

// Tablets are placed by their real heights: with heights 100 and 60 the first starts at 160, the
// second at 60, and the stack ends at 0. Hot regions come last because they copy the positions of
// the newly made buttons.
void TpPaletteImage::layout() {
    createBarButtons();
    int32_t y = height() - kBarHeight;
    for (const auto& tablet : tablets_) {
        tablet->setOrigin(0, y);
        y -= tablet->height();
    }
    updateHotRegions(controller_);
}

// Rebuilds everything from empty, so repeated layouts do not pile up regions or tips. Without a
// sink the hot regions are still made, only the tips are left out.
void TpPaletteImage::updateHotRegions(TpToolTipController* sink) {
    hotRegions_.clear();
    if (sink)
        sink->clearToolTips();
    const int32_t s = scale_ > 0 ? scale_ : 1;
    auto addButton = [&](TpStateIcons* button, Bar bar, const ktString::IString* tip) {
        if (!button)
            return;
        ilImage* image = barImages_[bar][0].get();
        const int32_t w = imageWidth(image) / s;
        const int32_t h = imageHeight(image) / s;
        addHotRect(button->id(), button->x(), button->y(), w, h);
        if (tip && sink)
            sink->addToolTip(button->x(), button->y(), w, h, *tip);
    };
    const ktString::IString resizeTip = resizeButtonTooltip();
    addButton(resizeButton_, kResize, &resizeTip);
    if (columns_ == 3) {
        const ktString::IString editTip = editButtonTooltip();
        addButton(editButton_, kEdit, &editTip);
    }
    addButton(menuButton_, kMenu, nullptr);
    for (const auto& tablet : tablets_)
        tablet->updateHotRegions(sink);
}

// Returns false when nothing changed. A pressed icon is refused so that hovering does not replace
// its pressed look; null ends the hover.
bool TpPaletteImage::setHoverIcon(TpStateIcons* icon) {
    if (icon) {
        if (icon == hovered_ || icon == pressed_)
            return false;
        if (hovered_)
            hovered_->setState(0);
        icon->setState(1);
        hovered_ = icon;
        return true;
    }
    if (hovered_)
        hovered_->setState(0);
    hovered_ = nullptr;
    return true;
}

// An index that matches no tablet, such as -1, clears the mark from all of them.
bool TpPaletteImage::setDropTarget(int32_t index) {
    for (int32_t i = 0; i < tabletCount(); ++i)
        tablets_[static_cast<size_t>(i)]->setSelected(i == index);
    return true;
}

// Unlike setDropTarget(), an index out of range is refused and the present highlight stays.
bool TpPaletteImage::setCurrentTablet(int32_t index) {
    if (index < 0 || index >= tabletCount())
        return false;
    for (int32_t i = 0; i < tabletCount(); ++i)
        tablets_[static_cast<size_t>(i)]->setHighlighted(i == index);
    return true;
}

bool TpPaletteImage::pressIcon(int32_t tabletIndex, int32_t id) {
    TpStateIcons* icon = iconById(id);
    // Pressing the icon that is already down changes no picture, but on a header it still arms the
    // click for releaseIcon().
    if (!icon || icon == pressed_) {
        if (isHeaderId(id))
            clickPending_ = true;
        return false;
    }
    TpBrushTablet* tablet = tabletAtIndex(tabletIndex);
    const bool header = tablet && tablet->isHeaderId(id);
    // The earlier icon is let up only if both are headers or both are not, so pressing a header
    // leaves a pressed brush item looking pressed.
    if (pressed_ && tablet && header == isHeaderId(pressed_->id()))
        pressed_->setState(0);
    icon->setState(2);
    pressed_ = icon;
    clickPending_ = header;
    // Forgetting the hover keeps the next setHoverIcon() from putting this icon back to state 0.
    hovered_ = nullptr;
    return true;
}

// Acts only after a header press, since pressIcon() leaves clickPending_ off for other icons and
// they stay pressed. Released on the same icon, it becomes hovered; released on another, the
// pressed one returns to idle. Both cases return true.
bool TpPaletteImage::releaseIcon(int32_t id) {
    if (!clickPending_)
        return false;
    clickPending_ = false;
    TpStateIcons* icon = iconById(id);
    if (!icon)
        return false;
    if (icon == pressed_) {
        hovered_ = icon;
        icon->setState(1);
    } else if (pressed_) {
        pressed_->setState(0);
    }
    pressed_ = nullptr;
    return true;
}

// The hover and press pointers may refer to icons inside the tablets, so they must be dropped
// along with them.
bool TpPaletteImage::removeAllTablets() {
    tablets_.clear();
    hovered_ = nullptr;
    pressed_ = nullptr;
    return true;
}

bool TpPaletteImage::refresh() {
    layout();
    invalidate();
    return true;
}

// The menu is released first because createMarkingMenu() keeps an existing one. Tablets are left
// in place.
void TpPaletteImage::reset() {
    menu_.reset();
    deleteBarButtons();
    background_.reset();
    cellSize_ = 40;
    spare_ = 10;
    tabletCapacity_ = 18;
    columns_ = 3;
    // Everything is loaded afresh, whatever was loaded before.
    cachedScale_ = 0;
    loadPaletteImages();
    createMarkingMenu();
}

void TpPaletteImage::createMarkingMenu() {
    if (menu_)
        return;
    const int32_t* c = TpBrushPaletteController::kMenuCommands;
    menu_ =
        std::make_unique<TpMarkingMenu>(nullptr, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

// Returns the chosen command, or -1 when the menu is absent, disabled or closed without a choice.
// Items are updated before the popup so that it shows the current state.
int32_t TpPaletteImage::openMarkingMenu(TpToolTipController* controller, int32_t x, int32_t y) {
    if (!menu_ || !menu_->enabled)
        return -1;
    updateMenuItems(controller);
    const int32_t chosen =
        menu_->markMenu().popup(static_cast<float>(x), static_cast<float>(y), true);
    if (chosen != -1)
        performMenuCommand(controller, chosen);
    return chosen;
}

void TpPaletteImage::compose() {
    ilImage* image = composed_.get();
    if (!image)
        return;
    const int32_t s = scale_;
    ImageBlender blender(image);
    const uint32_t backdrop = palettePixel(240, 240, 240);
    (void)blender.writePixels(0, 0, image->getWidth(), image->getHeight(), &backdrop);
    blender.setBlendMode(1);
    const int32_t y0 = height() - kBarHeight;
    fillBand(blender, image, y0 * s, kBarHeight * s, 55, 0, 0);
    // Starts one image pixel later, not one layout unit, so row y0 * s belongs to the first band
    // alone.
    fillBand(blender, image, y0 * s + 1, kBarHeight * s, 134, 132, 132);
    for (TpStateIcons* button : {resizeButton_, columns_ == 3 ? editButton_ : nullptr, menuButton_})
        if (button)
            blendImage(blender, button->image(button->state()), button->x() * s, button->y() * s);
    // Repeats the walk of layout(), so a tablet whose height has changed needs a new layout()
    // before its drawn place and its origin match again.
    int32_t y = y0;
    for (const auto& tablet : tablets_) {
        tablet->draw(0, y, blender, image, background_.get());
        y -= tablet->height();
    }
    clearDirty();
}
