/*
 * Lays out, hit-tests and paints one foldable tablet of a palette: a header with an arrow over a
 * grid of icons. Geometry is worked out in points with y growing upward, and is multiplied by the
 * scale only when images are made or drawn. Hit testing reads the positions stored in the icons,
 * so setOrigin has to place them before updateHotRegions builds the regions that hitTest searches.
 * Drawing instead works out each place from the coordinates handed to draw. Pictures are cached
 * per scale: loadImages refills them when the scale differs from the cached one or when a setter
 * has dropped an image.
 */
#include "Application/Editors/TpBrushTablet.h"

#include "Application/Editors/TpStateIconList.h"
#include "Application/PaneViews/BrushLibrary/TpToolTipController.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageFill.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Raised per request, not per success: a load that finds nothing counts, and so does rendering the
// title.
int32_t gTabletImageLoads = 0;

const char16_t kEllipsis[] = u"...";

// Alpha is fixed at 1, so bands filled with this colour are opaque.
uint32_t tabletPixel(uint8_t r, uint8_t g, uint8_t b) {
    return packColorForDisplay(ktColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
}

/// The size of an icon's current picture in points.
bool tabletIconSize(TpStateIcons* icon, int32_t scale, int32_t& w, int32_t& h) {
    ilImage* image = icon ? icon->image(icon->state()) : nullptr;
    if (!image)
        return false;
    // A scale below 1 counts as 1, which also keeps the division valid. The division drops the
    // remainder: a picture 37 pixels wide at scale 2 is 18 points.
    const int32_t s = scale > 0 ? scale : 1;
    w = image->getWidth() / s;
    h = image->getHeight() / s;
    return true;
}

} // namespace

// Leaves icons_ null and the geometry at -1, which is why methods here test icons_ before use and
// guard columns_ before dividing by it.
TpBrushTablet::TpBrushTablet() = default;

// Makes no header arrows, so headerIcon() stays null until setOrigin or createHeaderIcons runs.
TpBrushTablet::TpBrushTablet(int32_t index, int32_t cellWidth, int32_t cellHeight,
                             int32_t itemCount, int32_t columns, int32_t headerFlags,
                             int32_t headerStyle)
    : itemCount_(itemCount), columns_(columns), originX_(0), originY_(0), cellWidth_(cellWidth),
      cellHeight_(cellHeight), index_(index), icons_(std::make_unique<TpStateIconList>(itemCount)),
      headerFlags_(headerFlags), headerStyle_(headerStyle) {}

// createHeaderIcons is virtual, but a call from a constructor runs this class's version, as do the
// loadImages and width calls inside it. A subclass with its own header arrows must make them
// itself after construction.
TpBrushTablet::TpBrushTablet(int32_t index, int32_t x, int32_t y, int32_t cellWidth,
                             int32_t cellHeight, int32_t itemCount, int32_t columns,
                             int32_t headerFlags, int32_t headerStyle)
    : TpBrushTablet(index, cellWidth, cellHeight, itemCount, columns, headerFlags, headerStyle) {
    originX_ = x;
    originY_ = y;
    if (hasHeader())
        createHeaderIcons(x, y);
}

TpBrushTablet::~TpBrushTablet() {
    // The arrows are plain owned pointers, unlike the icon list, and either may still be null
    // here.
    delete expandIcon_;
    delete collapseIcon_;
}

int32_t TpBrushTablet::rows() const {
    const int32_t columns = columns_ > 0 ? columns_ : 1;
    // Rounds up: 7 items in 3 columns give 6 / 3 + 1 = 3 rows. Division truncates toward zero, so
    // no items still make 1 row with two or more columns, but 0 rows with one column.
    return (itemCount_ - 1) / columns + 1;
}

// With a header, the rows have a gap above, between and below them: 2 rows of 20 give 17 + 40 + 9
// = 66, and folded just 17. Without a header the flag is ignored, and a single row gets no gaps at
// all.
int32_t TpBrushTablet::heightFor(bool expanded) {
    const int32_t r = rows();
    if (hasHeader())
        return expanded ? kHeaderHeight + r * cellHeight_ + (r + 1) * kGap : kHeaderHeight;
    return r == 1 ? r * cellHeight_ : r * cellHeight_ + (r + 1) * kGap;
}

int32_t TpBrushTablet::expandedHeight() {
    return heightFor(true);
}

int32_t TpBrushTablet::width() {
    // Each column brings its own gap, the last one too: 4 columns of 30 are 132 wide.
    return columns_ * (cellWidth_ + kGap);
}

int32_t TpBrushTablet::height() {
    return heightFor(isExpanded());
}

int32_t TpBrushTablet::minimumHeight() {
    return 11;
}

int32_t TpBrushTablet::pixelWidth() {
    // Built on the virtual point size, so a subclass that overrides width() gets the matching
    // pixel width. The other pixel forms work the same way.
    return width() * scale_;
}

int32_t TpBrushTablet::pixelExpandedHeight() {
    return expandedHeight() * scale_;
}

int32_t TpBrushTablet::pixelHeight() {
    return height() * scale_;
}

int32_t TpBrushTablet::pixelMinimumHeight() {
    return minimumHeight() * scale_;
}

void TpBrushTablet::setItemCount(int32_t count) {
    itemCount_ = count;
    if (icons_)
        icons_->setCapacity(count);
}

// Cells fill left to right, then downward. The 20 equals the header height plus one gap, and
// subtracting the cell height turns the cell's top into its lower edge. With x 0, y 100, cells of
// 30 x 24 and 4 columns, cell 5 is at column 1, row 1: cx = 33, cy = 100 - 20 - 24 - 27 = 29.
void TpBrushTablet::cellOrigin(int32_t x, int32_t y, int32_t i, int32_t& cx, int32_t& cy) {
    const int32_t columns = columns_ > 0 ? columns_ : 1;
    cx = x + (i % columns) * (cellWidth_ + kGap);
    cy = y - 20 - cellHeight_ - (i / columns) * (cellHeight_ + kGap);
}

void TpBrushTablet::headerIconOrigin(int32_t& hx, int32_t& hy) {
    hx = originX_ + columns_ * (cellWidth_ + kGap) - (cellWidth_ + 18) / 2;
    hy = originY_ - 14;
}

bool TpBrushTablet::containsY(int32_t, int32_t y) {
    if (!expanded_)
        return originY_ - kHeaderHeight <= y && y <= originY_;
    const int32_t r = rows();
    // Both edges count as inside. Only the gaps between rows are included: origin 100 with 2 rows
    // of 20 reaches down to 100 - 17 - 40 - 3 = 40.
    return originY_ - kHeaderHeight - r * cellHeight_ - (r - 1) * kGap <= y && y <= originY_;
}

void TpBrushTablet::updateHotRegions(TpToolTipController* sink) {
    // Regions are rebuilt from nothing, so call this again after a move, a fold or a change of
    // icons, or hitTest answers for the old layout.
    hotRegions_.clear();
    int32_t w = 0;
    int32_t h = 0;
    TpStateIcons* header = headerIcon();
    if (hasHeader() && header) {
        if (tabletIconSize(header, scale_, w, h)) {
            // The arrow's target is larger than its picture: 3 points on either side and 6 above,
            // since y is the lower edge.
            addHotRect(header->id(), header->x() - 3, header->y(), w + 6, h + 6);
            if (sink)
                sink->addToolTip(header->x() - 3, header->y(), w + 6, h + 6,
                                 expanded_ ? expandedTooltip_ : collapsedTooltip_);
        }
    }
    // Folding hides the icons only when there is a header; without one they keep their regions.
    if (!expanded_ && hasHeader())
        return;
    if (!icons_)
        return;
    for (int32_t i = 0; i < icons_->size(); ++i) {
        TpStateIcons* icon = icons_->at(i);
        // An icon without a picture for its current state gets neither a region nor a tool tip.
        if (!tabletIconSize(icon, scale_, w, h))
            continue;
        addHotRect(icon->id(), icon->x(), icon->y(), w, h);
        if (sink)
            sink->addToolTip(icon->x(), icon->y(), w, h, tooltipFor(icon->id()));
    }
}

int32_t TpBrushTablet::hitTest(int32_t x, int32_t y) {
    return hotRegions_.hitTest(x, y);
}

void TpBrushTablet::addHotRect(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h) {
    hotRegions_.addRect(id, x, y, w, h);
}

// Header ids are tested first, so they win over a listed icon with the same id. Either one returns
// the arrow now shown, whose own id may be the other of the pair.
TpStateIcons* TpBrushTablet::iconById(int32_t id) {
    if (isHeaderId(id))
        return headerIcon();
    return icons_ ? icons_->find(id) : nullptr;
}

// Each index takes two ids in a row: tablet 3 expands with 0xFFFFD6 and collapses with 0xFFFFD7.
bool TpBrushTablet::isExpandId(int32_t id) {
    return id == kFirstHeaderId + 2 * index_;
}

bool TpBrushTablet::isCollapseId(int32_t id) {
    return id == kFirstHeaderId + 2 * index_ + 1;
}

bool TpBrushTablet::isHeaderId(int32_t id) {
    return isExpandId(id) || isCollapseId(id);
}

void TpBrushTablet::onItemClicked(int32_t) {}

bool TpBrushTablet::onItemPressed(int32_t) {
    return false;
}

ktString::IString TpBrushTablet::name() {
    return title_;
}

bool TpBrushTablet::handleHeaderClick(int32_t id) {
    if (isExpandId(id))
        setExpanded(true);
    else if (isCollapseId(id))
        setExpanded(false);
    // The result is true for other ids as well, so it does not tell whether the fold changed.
    return true;
}

// Only sets the flag. After unfolding, call setOrigin to place the icons, then updateHotRegions.
void TpBrushTablet::setExpanded(bool expanded) {
    expanded_ = expanded;
}

void TpBrushTablet::setHighlighted(bool on) {
    if (highlighted_ != on)
        highlighted_ = on;
}

void TpBrushTablet::setOrigin(int32_t x, int32_t y) {
    originX_ = x;
    originY_ = y;
    // The arrows are replaced on each move, so a pointer obtained earlier from headerIcon() or
    // iconById() is dangling afterwards.
    if (hasHeader())
        createHeaderIcons(x, y);
    // Icons of a folded tablet keep their old positions, so one that was moved while folded needs
    // setOrigin again once it unfolds.
    if (!expanded_ || !icons_)
        return;
    for (int32_t i = 0; i < icons_->size(); ++i) {
        int32_t cx = 0;
        int32_t cy = 0;
        cellOrigin(x, y, i, cx, cy);
        icons_->at(i)->setPosition(cx, cy);
    }
}

int32_t TpBrushTablet::itemCount() {
    return icons_ ? icons_->size() : 0;
}

void TpBrushTablet::createHeaderIcons(int32_t x, int32_t y) {
    loadImages();
    // Both arrows share one place because only one is shown at a time. For a tablet at x 0 and 132
    // wide, the centred arrow goes to 117 / 2 = 58 and the right-hand one to 114.
    const int32_t iconX =
        (headerStyle_ & kCentredArrow) != 0 ? x + (width() - 15) / 2 : x + width() - 18;
    const int32_t iconY = y - 14;
    delete expandIcon_;
    delete collapseIcon_;
    expandIcon_ = new TpStateIcons(kFirstHeaderId + 2 * index_, iconX, iconY,
                                   u"palette_arrowDown.png", u"palette_arrowDown_over.png",
                                   u"palette_arrowDown.png", u"palette_arrowDown_disabled.png", 1);
    collapseIcon_ = new TpStateIcons(kFirstHeaderId + 2 * index_ + 1, iconX, iconY,
                                     u"palette_arrowUp.png", u"palette_arrowUp_over.png",
                                     u"palette_arrowUp.png", u"palette_arrowUp_disabled.png", 1);
    expandIcon_->setOwner(&iconOwner_);
    collapseIcon_->setOwner(&iconOwner_);
}

ktString::IString TpBrushTablet::tooltipFor(int32_t id) {
    return TpBrushPresetLibrary::instance().displayName(id);
}

void TpBrushTablet::setHeaderTooltips(const ktString::IString& expanded,
                                      const ktString::IString& collapsed) {
    expandedTooltip_ = expanded;
    collapsedTooltip_ = collapsed;
}

void TpBrushTablet::setTitle(const ktString::IString& title) {
    // An unchanged title keeps its rendered image; a new one drops it, and the next loadImages
    // renders it again.
    if (title == title_)
        return;
    title_ = title;
    titleImage_.reset();
}

void TpBrushTablet::setBackgroundImageName(const ktString::IString& name) {
    normalStripName_ = name;
    // Dropping the strip is what makes the next loadImages fetch the new name.
    normalStrip_.reset();
}

void TpBrushTablet::setActiveBackgroundImageName(const ktString::IString& name) {
    activeStripName_ = name;
    activeStrip_.reset();
}

bool TpBrushTablet::addIcon(int32_t id, const ktString::IString& normal,
                            const ktString::IString& over, const ktString::IString& pressed) {
    if (!icons_)
        return true;
    int32_t cx = 0;
    int32_t cy = 0;
    // The cell comes from the tablet's present origin, so the icon is in place without another
    // setOrigin.
    cellOrigin(originX_, originY_, icons_->lastIndex() + 1, cx, cy);
    auto* icon =
        new TpStateIcons(id, cx, cy, normal, over, pressed, u"", static_cast<float>(scale_));
    icon->setOwner(&iconOwner_);
    // A refused icon still belongs to this method and would leak without the delete.
    if (!icons_->add(icon))
        delete icon;
    return true;
}

int32_t TpBrushTablet::imageLoads() {
    return gTabletImageLoads;
}

ilImageRef TpBrushTablet::loadNamed(const ktString::IString& name, int32_t scale) {
    ++gTabletImageLoads;
    ilImageRef holder;
    loadResourceImage(holder, name, static_cast<float>(scale));
    return holder;
}

void TpBrushTablet::loadImages() {
    // A picture the pack lacks is looked for once a scale, not at every
    // draw.
    const bool changed = scale_ != cachedScale_;
    if (changed) {
        expandImages_[0] = loadNamed(u"palette_arrowDown.png", scale_);
        expandImages_[1] = loadNamed(u"palette_arrowDown_over.png", scale_);
        // The pressed state shares the normal picture rather than loading it twice.
        expandImages_[2] = expandImages_[0];
        expandImages_[3] = loadNamed(u"palette_arrowDown_disabled.png", scale_);
        collapseImages_[0] = loadNamed(u"palette_arrowUp.png", scale_);
        collapseImages_[1] = loadNamed(u"palette_arrowUp_over.png", scale_);
        collapseImages_[2] = collapseImages_[0];
        collapseImages_[3] = loadNamed(u"palette_arrowUp_disabled.png", scale_);
    }
    if (changed || !titleImage_) {
        ++gTabletImageLoads;
        // Rendered in pixels at the current scale, as wide as all the columns, so a title is cut
        // only when it exceeds the whole tablet.
        titleImage_ = renderLabel(title_, (cellWidth_ + kGap) * columns_ * scale_, 0xFF0A0A0Au,
                                  9.0f * static_cast<float>(scale_), kHeaderHeight * scale_,
                                  u"Microsoft Sans Serif", false);
    }
    if ((changed || !normalStrip_) && !normalStripName_.isEmpty()) {
        ilImageRef strip = loadNamed(normalStripName_, scale_);
        normalStrip_ = stretchToWidth(width() * scale_, strip.get());
    }
    // The active strip comes last, so when it is present and the scale is unchanged nothing is
    // left to load.
    if (!changed && activeStrip_) {
        cachedScale_ = scale_;
        return;
    }
    if (!activeStripName_.isEmpty()) {
        ilImageRef strip = loadNamed(activeStripName_, scale_);
        activeStrip_ = stretchToWidth(width() * scale_, strip.get());
    }
    // Recorded only after the loads, since `changed` depends on the previous value.
    cachedScale_ = scale_;
}

ilImageRef TpBrushTablet::stretchToWidth(int32_t width, ilImage* strip) {
    if (!strip || width <= 0 || strip->getHeight() <= 0)
        return ilImageRef();
    const int32_t height = strip->getHeight();
    // Only the strip's leftmost column is read, one 4-byte pixel per row. A strip 17 high
    // stretched to 132 becomes 132 x 17, each row in a single colour.
    std::vector<uint32_t> column(static_cast<size_t>(height));
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
    if (strip->readRegion(0, 0, 0, 1, height, 1, column.data(), 0, 0, 0, 1, height, 1, &layout) !=
        0)
        return ilImageRef();
    auto* made = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved);
    // Holds the image before the early return below, so that a missing buffer does not leak it.
    ilImageRef held(made);
    made->validate();
    auto* out = static_cast<uint32_t*>(made->getBuffer());
    if (!out)
        return ilImageRef();
    for (int32_t row = 0; row < height; ++row)
        std::fill_n(out + static_cast<size_t>(row) * static_cast<size_t>(width), width,
                    column[static_cast<size_t>(row)]);
    return held;
}

ktString::IString TpBrushTablet::shortenLabel(const ktString::IString& text, int32_t maxWidth,
                                              const TextMeasure& measure) {
    const int32_t measured = measure(text);
    if (measured <= maxWidth)
        return text;
    const auto n = static_cast<int64_t>(text.length());
    // The first guess assumes even character widths. For 20 characters measuring 200 and a limit
    // of 100 it keeps 20 * 100 / 200 - 1 = 9. At 10 pixels a character, 9 plus the dots measure
    // 120, so the loop drops two more and ends with 7 plus the dots at exactly 100. The 64-bit
    // count keeps the product from overflowing.
    int64_t keep = measured > 0 ? n * maxWidth / measured - 1 : 0;
    // The guess can be -1 for very short texts: one character measuring 60 against 50 gives 0 - 1.
    keep = std::clamp<int64_t>(keep, 0, n);
    ktString::IString cut = text.substr(0, static_cast<uint32_t>(keep)) + kEllipsis;
    // Once only the ellipsis is left there is nothing more to drop: a label
    // narrower than "..." shows it cut by the image's edge.
    while (keep > 0 && measure(cut) > maxWidth) {
        --keep;
        cut = text.substr(0, static_cast<uint32_t>(keep)) + kEllipsis;
    }
    return cut;
}

ilImageRef TpBrushTablet::renderLabel(const ktString::IString& text, int32_t maxWidth,
                                      uint32_t rgba, float fontSize, int32_t height,
                                      const ktString::IString& fontName, bool centred) {
    if (maxWidth <= 0 || height <= 0)
        return ilImageRef();
    TpWin32DrawImage* image = TpWin32DrawImage::create(maxWidth, height);
    ilImageRef held(image);
    if (!image)
        return held;
    (void)fillWholeImage(image, 0);
    // Red is the lowest byte of rgba and alpha the highest.
    const ktColor colour(static_cast<float>(rgba & 0xFF) / 255.0f,
                         static_cast<float>((rgba >> 8) & 0xFF) / 255.0f,
                         static_cast<float>((rgba >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((rgba >> 24) & 0xFF) / 255.0f);
    // Measures with the same font, size and flags as the final drawText, so the cut made by
    // shortenLabel fits what is drawn.
    const TextMeasure measure = [&](const ktString::IString& line) {
        TpDrawRect box;
        image->drawText(line, 2, 2, fontSize, &colour, 0, &fontName, &box, false, false, false,
                        false, 0);
        return static_cast<int32_t>(box.width);
    };
    const int32_t measured = measure(text);
    const ktString::IString shown = shortenLabel(text, maxWidth, measure);
    float x = 2;
    // Uses the width of the uncut text, so a shortened label stays at the left. A text of 40 in
    // 100 starts at 2 + 30 = 32.
    if (centred && measured < maxWidth)
        x = 2 + static_cast<float>(maxWidth - measured) / 2;
    image->beginDrawing();
    image->drawText(shown, x, 2, fontSize, &colour, 0, &fontName, nullptr, false, false, false,
                    false, 0);
    image->endDrawing();
    return held;
}

void TpBrushTablet::blendImage(ImageBlender& blender, ilImage* image, int32_t x, int32_t y) {
    ilImage* target = blender.getTarget();
    // A null image is normal here: a picture that was not found or a label that could not be made
    // is skipped.
    if (!image || !target)
        return;
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t nx = image->getWidth();
    int32_t ny = image->getHeight();
    // Whatever hangs over the left or lower edge is cut from the source as well. An image 20 wide
    // at x -5 is copied from its column 5, 15 wide, to x 0. One wholly outside ends with a size of
    // zero or less and is not copied.
    if (x < 0) {
        sx = -x;
        nx += x;
        x = 0;
    }
    if (y < 0) {
        sy = -y;
        ny += y;
        y = 0;
    }
    nx = std::min(nx, target->getWidth() - x);
    ny = std::min(ny, target->getHeight() - y);
    if (nx > 0 && ny > 0)
        (void)blender.copyRect(x, y, nx, ny, image, sx, sy, nullptr);
}

void TpBrushTablet::fillBand(ImageBlender& blender, ilImage* target, int32_t y, int32_t height,
                             uint8_t r, uint8_t g, uint8_t b) {
    if (!target)
        return;
    // The band grows upward from y and spans the target's full width. With y -5 and height 17 it
    // is clipped to rows 0 to 11. The target only supplies the limits, while the pixels go through
    // the blender, so both must refer to the same image.
    const int32_t top = std::min(y + height, target->getHeight());
    const int32_t bottom = std::max(y, 0);
    if (top <= bottom || target->getWidth() <= 0)
        return;
    const uint32_t pixel = tabletPixel(r, g, b);
    (void)blender.writePixels(0, bottom, target->getWidth(), top - bottom, &pixel);
}

void TpBrushTablet::draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target, ilImage*) {
    loadImages();
    const int32_t s = scale_;
    // y is the tablet's top edge, so the header's lower edge is kHeaderHeight below it. The order
    // matters: the strip goes over this band, and the arrow and title over the strip.
    fillBand(blender, target, (y - kHeaderHeight) * s, kHeaderHeight * s, 140, 140, 140);
    ilImage* strip = normalStrip_.get();
    // Highlight wins if its strip is loaded. Otherwise a selected tablet takes the selected strip,
    // then the active one, then the normal one.
    if (highlighted_ && activeStrip_)
        strip = activeStrip_.get();
    else if (selected_)
        strip = selectedStrip_ ? selectedStrip_.get() : activeStrip_ ? activeStrip_.get() : strip;
    blendImage(blender, strip, 0, (y - kHeaderHeight) * s);
    if (hasHeader())
        drawHeader(x, y, blender, target);
    if (expanded_ && icons_) {
        for (int32_t i = 0; i < icons_->size(); ++i) {
            TpStateIcons* icon = icons_->at(i);
            int32_t cx = 0;
            int32_t cy = 0;
            // Uses the coordinates passed to draw, not the position stored in the icon, so drawing
            // elsewhere does not move the hot regions.
            cellOrigin(x, y, i, cx, cy);
            blendImage(blender, icon->image(icon->state()), cx * s, cy * s);
        }
    }
    // The height of 1 is in pixels and not scaled, so the line stays one pixel thick at any scale.
    fillBand(blender, target, (y - expandedHeight()) * s, 1, 55, 0, 0);
}

void TpBrushTablet::drawHeader(int32_t x, int32_t y, ImageBlender& blender, ilImage*) {
    if (!hasHeader())
        return;
    // Lets a subclass call drawHeader without going through draw and still have the title image
    // ready.
    loadImages();
    const int32_t s = scale_;
    TpStateIcons* header = headerIcon();
    ilImage* arrow = header ? header->image(header->state()) : nullptr;
    if (headerStyle_ == kCentredArrow) {
        blendImage(blender, arrow, (x + (width() - 15) / 2 + 1) * s, (y - 14) * s);
    } else if (headerStyle_ == kTitledArrow) {
        // At x 0, y 100, width 132 and scale 2, the arrow's corner lands on pixel (228, 172).
        blendImage(blender, arrow, (x + width() - 18) * s, (y - 14) * s);
        blendImage(blender, titleImage_.get(), 2 * s, (y - kHeaderHeight) * s);
    }
}
