/*
 * Lays out the tool palette's strip from the tool button table, tracks the look of each button and
 * draws the result into the window's pixels. Layout records the separators first and then places
 * the buttons, which also fills the hit regions and the tool tips. Hover, press, check and enable
 * calls change a button's state and tell the caller whether to redraw; compose then paints
 * background, buttons and separator lines in that order. A target must be set before compose has
 * anything to draw into.
 */
#include "Application/Dialogs/TpToolsImage.h"

#include "Application/Dialogs/TpToolPaletteController.h"
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

TpToolsImage::TpToolsImage(TpToolPaletteController* controller) : controller_(controller) {
    if (ktResourceManager* resources = ktResourceManager::instance())
        background_ = resources->loadImage(u"toolbar_palette_background.png");
}

TpToolsImage::~TpToolsImage() {
    // The buttons' pictures and the strip's go before the window's pixels.
    hover_ = nullptr;
    // The hover pointer and the map by id refer to these icons without owning them, so neither may
    // be used after this.
    buttons_.clear();
    composition_.reset();
    target_.reset();
    background_.reset();
}

void TpToolsImage::countToolButtons(int32_t& buttons, int32_t& separators) {
    const TpToolButtonTable& table = getToolButtonTable();
    buttons = 0;
    separators = 0;
    for (int i = 0; i < table.count(); ++i) {
        if (table.buttonIdAt(i) == TpToolButtonTable::kSeparatorId)
            ++separators;
        else
            ++buttons;
    }
}

int32_t TpToolsImage::toolPaletteWidth() {
    int32_t buttons = 0, separators = 0;
    countToolButtons(buttons, separators);
    // Three buttons and one separator give 40 x 3 + 1 x 1 = 121 pixels.
    return cellSize * buttons + separatorWidth * separators;
}

void TpToolsImage::buttonOrigin(int32_t position, int32_t& x, int32_t& y) const {
    int32_t lines = 0;
    // A separator at the same position stands before that button and so shifts it. With a
    // separator at 2, button 1 starts at 40 and button 2 at 80 + 1 = 81.
    for (int32_t s : separators_)
        if (s <= position)
            ++lines;
    x = cellSize * position + separatorWidth * lines;
    y = 0;
}

void TpToolsImage::layoutButtons() {
    // The test is on buttons, so a layout in which no button loaded is tried again; clearing the
    // separators below keeps such a retry from doubling them.
    if (!buttons_.empty())
        return;
    const TpToolButtonTable& table = getToolButtonTable();
    // A separator stands before the button that follows it: its place
    // counts buttons only.
    separators_.clear();
    for (int i = 0; i < table.count(); ++i)
        if (table.buttonIdAt(i) == TpToolButtonTable::kSeparatorId)
            separators_.push_back(i - int32_t(separators_.size()));
    // This needs the complete separator list, because addButton takes each origin from it.
    for (int i = 0; i < table.count(); ++i) {
        const int id = table.buttonIdAt(i);
        if (id == TpToolButtonTable::kSeparatorId)
            continue;
        ktString::IString normal, rollover, pressed, disabled;
        table.imageNamesAt(i, normal, rollover, pressed, disabled);
        addButton(id, normal, rollover, pressed, disabled, table.tooltipAt(i));
    }
}

void TpToolsImage::addButton(int32_t buttonId, const ktString::IString& normal,
                             const ktString::IString& rollover, const ktString::IString& pressed,
                             const ktString::IString& disabled, const ktString::IString& tooltip) {
    int32_t x = 0, y = 0;
    // The number of buttons kept so far is the new button's position.
    buttonOrigin(int32_t(buttons_.size()), x, y);
    auto icons =
        std::make_unique<TpStateIcons>(buttonId, x, y, normal, rollover, pressed, disabled, 1.0f);
    // A button whose pictures are missing is left out; the next one takes
    // its place.
    if (!icons->loadAll())
        return;
    // The icon itself stays at its address when the vector grows, so this pointer remains valid in
    // the map.
    TpStateIcons* button = icons.get();
    buttons_.push_back(std::move(icons));
    byId_[buttonId] = button;
    button->setOwner(&iconOwner_);
    ilImage* picture = button->image(button->state());
    // The clickable area and the tip take the size of the picture itself; the cell size stands in
    // when there is none.
    const int32_t w = picture ? int32_t(picture->getWidth()) : cellSize;
    const int32_t h = picture ? int32_t(picture->getHeight()) : cellSize;
    regions_.addRect(buttonId, x, y, w, h);
    if (controller_)
        controller_->addToolTip(x, y, w, h, tooltip);
}

void TpToolsImage::setTarget(ilImage* target) {
    target_ = ilImageRef(target);
    makeCompositionImage();
    dirty_ = true;
}

void TpToolsImage::makeCompositionImage() {
    // The previous view wraps the old target's memory and is dropped before a new one is chosen.
    composition_.reset();
    auto* memory = dynamic_cast<ilDKMemoryImg*>(target_.get());
    if (!memory || !memory->getBuffer()) {
        // A target without accessible memory is drawn into directly.
        composition_ = target_;
        return;
    }
    // The view has four interleaved byte channels over the target's own buffer, so whatever is
    // composed appears in the window's pixels without a copy.
    auto* view = new ilDKMemoryImg(memory->getBuffer(),
                                   ilSize(memory->getWidth(), memory->getHeight(), 1, 4),
                                   DataType::UChar, DimensionOrder::Interleaved);
    composition_ = ilImageRef(view);
    view->validate();
}

void TpToolsImage::compose() {
    if (!composition_) {
        // Nothing can be drawn yet; setTarget marks the strip dirty again when a target arrives.
        dirty_ = false;
        return;
    }
    ilImage* into = composition_.get();
    const int32_t width = int32_t(into->getWidth());
    const int32_t height = int32_t(into->getHeight());
    ImageBlender blender(into);
    if (background_)
        (void)blender.copyRect(0, 0, width, height, background_.get(), 0, 0, nullptr);
    // Set after the background is copied, so that the new mode applies to the button pictures
    // alone.
    blender.setBlendMode(1);
    for (const auto& button : buttons_) {
        ilImage* picture = button->image(button->state());
        if (picture)
            (void)blender.copyRect(button->x(), button->y(), int(picture->getWidth()),
                                   int(picture->getHeight()), picture, 0, 0, nullptr);
    }
    const uint32_t black = packColorForDisplay(ktColor(0.0f, 0.0f, 0.0f, 1.0f));
    for (int32_t s : separators_) {
        // A line after the last button (its group's pictures all failed)
        // still stands where that button would have been.
        int32_t x = 0, y = 0;
        buttonOrigin(s, x, y);
        // The origin already includes this separator's pixel, so the line lies one column to its
        // left. For a first separator at 2 the origin is 81 and the line fills column 80, rows 1
        // to 38, leaving the bottom and top rows free.
        if (x - 1 < width)
            (void)blender.writePixels(x - 1, y + 1, 1, cellSize - 2, &black);
    }
    dirty_ = false;
}

TpStateIcons* TpToolsImage::buttonById(int32_t buttonId) {
    if (buttonId < 0)
        return nullptr;
    // Asking by id builds the layout on first use, whereas buttonAt searches what has been laid
    // out so far.
    if (buttons_.empty())
        layoutButtons();
    const auto found = byId_.find(buttonId);
    return found == byId_.end() ? nullptr : found->second;
}

TpStateIcons* TpToolsImage::buttonAt(int32_t x, int32_t y) const {
    const int32_t id = regions_.hitTest(x, y);
    if (id < 0)
        return nullptr;
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

bool TpToolsImage::isDisabled(const TpStateIcons* button) const {
    const auto found = disabled_.find(button->id());
    // A button that was never enabled or disabled has no entry and counts as enabled.
    return found != disabled_.end() && found->second;
}

bool TpToolsImage::setHoverButton(TpStateIcons* button) {
    if (button == hover_)
        return false;
    if (hover_) {
        const int flags = getToolButtonTable().flags(hover_->id());
        // The button left behind returns to normal, except that one the table allows to be
        // disabled keeps its disabled look.
        if (!((flags & TpToolButtonTable::ToolButtonDisableable) && hover_->state() == kDisabled))
            hover_->setState(kNormal);
        hover_ = nullptr;
    }
    // Checked and disabled looks take precedence over rollover; such a button is not remembered as
    // hovered, so leaving it later does not reset it.
    if (button && button->state() != kChecked && button->state() != kDisabled) {
        button->setState(kRollover);
        hover_ = button;
    }
    return true;
}

bool TpToolsImage::pressButton(TpStateIcons* button) {
    if (!button)
        return false;
    const int flags = getToolButtonTable().flags(button->id());
    // Momentary buttons keep no checked state; the press is reported without a change of look.
    if (flags & TpToolButtonTable::ToolButtonMomentary)
        return true;
    if (button->state() != kChecked) {
        button->setState(kChecked);
        if (hover_ == button)
            hover_ = nullptr;
    } else if (!(flags & TpToolButtonTable::ToolButtonStaysChecked)) {
        // A second press releases a toggle button, while one flagged to stay checked remains as it
        // is.
        button->setState(kNormal);
    }
    return true;
}

bool TpToolsImage::setButtonChecked(TpStateIcons* button, bool checked) {
    if (!button)
        return false;
    if (hover_ == button)
        hover_ = nullptr;
    button->setState(checked ? kChecked : kNormal);
    return true;
}

bool TpToolsImage::setButtonEnabled(TpStateIcons* button, bool enabled) {
    if (!button)
        return false;
    // A call that changes nothing must stop here, since the last step would replace a checked or
    // rolled-over look with the normal one.
    if (isDisabled(button) == !enabled)
        return false;
    disabled_[button->id()] = !enabled;
    if (hover_ == button)
        hover_ = nullptr;
    button->setState(enabled ? kNormal : kDisabled);
    return true;
}
