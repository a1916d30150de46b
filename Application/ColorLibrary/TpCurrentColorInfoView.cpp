/*
 * Shows the library's current colour as a swatch, two texts and a bar of complementary colours,
 * all made ahead as pictures that draw only blends. draw compares the current entry with
 * shownIndex_ and calls setCurrentColor when they differ or when the swatch is gone.
 * setCurrentColor makes the swatch, the texts and the bar in that order, since each step depends
 * on the one before or on the library's current entry. Positions are panel points, with the origin
 * at the upper edge and y growing upwards; pictures are measured in pixels, points times the
 * scale.
 */
#include "Application/ColorLibrary/TpCurrentColorInfoView.h"

#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/ColorLibrary/TpNuvexColorBar.h"
#include "Application/ColorLibrary/TpNuvexDrawPrivate.h"
#include "Application/ColorLibrary/TpNuvexImageIconGenerator.h"
#include "Application/ColorLibrary/TpNuvexLibraryController.h"

#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/PaintCore/Memory/ilImageFill.h"

using ktString::IString;

namespace {

// Height in points of each picture that renderText makes.
constexpr int32_t kInfoTextHeight = 18;
/// One column of one cell: the tablet is 146 + 3 points wide.
constexpr int32_t kInfoTabletWidth = TpCurrentColorInfoView::kWidth + 3;

// Gives the picture's width in points. An empty reference counts as 0, so the layout sums work
// without the picture, and the scale is raised to 1 at least to keep the division valid.
int32_t infoImageWidth(const ilImageRef& image, int32_t scale) {
    return image ? image->getWidth() / std::max(scale, 1) : 0;
}

int32_t infoImageHeight(const ilImageRef& image, int32_t scale) {
    return image ? image->getHeight() / std::max(scale, 1) : 0;
}

} // namespace

// The controller must not be null, as its current item is read at once. The first draw with a
// current colour still builds everything, because swatch_ is empty by then whatever shownIndex_
// says.
TpCurrentColorInfoView::TpCurrentColorInfoView(TpNuvexLibraryController* controller, int32_t viewId)
    : TpBrushTablet(viewId, kWidth, kHeight, 1, 1, 0, 0), controller_(controller),
      shownIndex_(controller->currentItem()) {}

TpCurrentColorInfoView::~TpCurrentColorInfoView() = default;

// Both edges belong to the view: with the origin at 200 it takes 120 to 200.
bool TpCurrentColorInfoView::containsY(int32_t, int32_t y) {
    return originY_ - kHeight <= y && y <= originY_;
}

IString TpCurrentColorInfoView::numberText(const NuvexColorEntry& entry) {
    const IString base = entry.baseColorName();
    return base.isEmpty() ? entry.presetName() : base;
}

void TpCurrentColorInfoView::setScale(int32_t scale) {
    if (scale == scale_)
        return;
    // Set before buildImages, which compares it with builtScale_ and sizes the labels by it.
    scale_ = scale;
    if (bar_)
        bar_->setScale(scale);
    // This empties swatch_, so the next draw with a current colour calls setCurrentColor, and the
    // number and name are rendered for the new scale there.
    buildImages();
    // These are rebuilt only when colorlessImage_ is empty, so they have to be dropped by hand
    // when the scale changes.
    colorlessImage_.reset();
    colorlessNumber_.reset();
    colorlessLabel_.reset();
}

void TpCurrentColorInfoView::buildItems() {
    buildImages();
    renderTexts();
}

void TpCurrentColorInfoView::buildImages() {
    // builtScale_ starts at 0, so the first call with a real scale loads everything and later ones
    // return here until the scale changes.
    if (scale_ == builtScale_)
        return;
    builtScale_ = scale_;
    IString ignored;
    complementaryLabel_ = renderText(nuvexLocalized(u"Complementary"), u"Microsoft Sans Serif", 8,
                                     false, kWidth - 6, 0xFF0A0A0Au, ignored);
    emptyLabel_ = renderText(nuvexLocalized(u"No Nuvex Color Selected"), u"Microsoft Sans Serif", 8,
                             false, kWidth - 6, 0xFF323232u, ignored);
    const float s = static_cast<float>(scale_);
    (void)loadResourceImage(mask_, u"Nuvex_mask_large.png", s);
    (void)loadResourceImage(previewFrame_, u"Current_color_preview.png", s);
    (void)loadResourceImage(arrow_, u"preview_arrow.png", s);
    (void)loadResourceImage(background_, u"Color_info_background.png", s);
    // The swatch was made from the previous mask and frame. Emptying it is also the signal by
    // which draw knows that the colour has to be set up again.
    swatch_.reset();
}

int32_t TpCurrentColorInfoView::textWidth() const {
    return swatch_ ? kInfoTabletWidth - 64 : kInfoTabletWidth - 6;
}

// Renders one line into a new picture of width by 18 points, times the scale, and hands back in
// shown the text as cut to the width. The lowest byte of rgba is red and the highest alpha, so
// 0xFF0A0A0A is opaque with 10 in each colour.
ilImageRef TpCurrentColorInfoView::renderText(const IString& text, const IString& font, float size,
                                              bool bold, int32_t width, uint32_t rgba,
                                              IString& shown) {
    const int32_t s = std::max(scale_, 1);
    TpWin32DrawImage* image = TpWin32DrawImage::create(width * s, kInfoTextHeight * s);
    ilImageRef held(image);
    // Without a picture the fonts cannot measure, so the text is shortened only if measure_ is set
    // and otherwise reported whole. The caller gets an empty reference.
    if (!image) {
        shown = measure_ ? TpBrushTablet::shortenLabel(text, width, measure_) : text;
        return held;
    }
    (void)fillWholeImage(image, 0);
    const ktColor colour(float(rgba & 0xFF) / 255.0f, float((rgba >> 8) & 0xFF) / 255.0f,
                         float((rgba >> 16) & 0xFF) / 255.0f, float((rgba >> 24) & 0xFF) / 255.0f);
    const float points = size * float(s);
    TextMeasure measure = measure_;
    // The fallback measures with the font itself. The box comes back in pixels and is divided by
    // s, since width is in points: at scale 2, 170 pixels count as 85. It captures locals by
    // reference and must not be kept beyond this call.
    if (!measure)
        measure = [&](const IString& line) {
            TpDrawRect box;
            image->drawText(line, 2, 2, points, &colour, 0, &font, &box, bold, false, false, false,
                            0);
            return static_cast<int32_t>(box.width) / s;
        };
    shown = TpBrushTablet::shortenLabel(text, width, measure);
    image->beginDrawing();
    image->drawText(shown, 2, 2, points, &colour, 0, &font, nullptr, bold, false, false, false, 0);
    image->endDrawing();
    return held;
}

void TpCurrentColorInfoView::renderTexts() {
    const int32_t width = textWidth();
    // "Impact" stands for a bold condensed face of the platform's fonts.
    numberImage_ = renderText(number_, u"Impact", 10, true, width, 0xFF000000u, shownNumber_);
    nameImage_ =
        renderText(name_, u"Microsoft Sans Serif", 8, true, width, 0xFF000000u, shownName_);
}

void TpCurrentColorInfoView::setCurrentColor(uint32_t packed, const IString& number,
                                             const IString& name) {
    number_ = number;
    name_ = name;
    // Has to come before the generator, which takes mask_ and previewFrame_, and before the new
    // swatch, which a rebuild would empty again.
    buildImages();
    TpNuvexImageIconGenerator generator(mask_.get(), previewFrame_.get(), nullptr, nullptr, scale_);
    swatch_ = generator.normalImage(packed);
    // Follows the swatch because textWidth depends on it: 149 - 64 = 85 points beside a swatch,
    // 149 - 6 = 143 without.
    renderTexts();
    // A colour without complementary colours is left with no bar. Item pointers handed out by
    // iconById end here.
    bar_.reset();
    NuvexColorLibrary& library = controller_->library();
    // The list belongs to the library's current entry, not to the packed colour passed in, so a
    // caller must change the current entry first, as onItemClicked does.
    const std::vector<NuvexColorEntry*>* list = library.complementaryColors(library.currentEntry());
    if (list && !list->empty()) {
        std::vector<ktColor> colours;
        for (const NuvexColorEntry* entry : *list)
            colours.push_back(entry->color());
        bar_ = std::make_unique<TpNuvexColorBar>(138, 11, colours, this, -1,
                                                 TpNuvexColorBar::kComplementaryStyle, scale_);
    }
    // The new bar's item still lies at 0, 0. It has to be placed before its hot region is
    // registered, because the region is taken from the item's position.
    setOrigin(originX_, originY_);
    updateHotRegions(controller_);
}

// Places the bar's item below the swatch and the arrow: with y 200, a swatch of 40 points and an
// arrow of 10, it goes to 130. The position serves the hot region; draw works out its own place
// for the picture.
void TpCurrentColorInfoView::setOrigin(int32_t x, int32_t y) {
    if (bar_ && swatch_)
        bar_->setPosition(x, y - infoImageHeight(swatch_, scale_) -
                                 infoImageHeight(arrow_, scale_) - 20);
    originX_ = x;
    originY_ = y;
}

int32_t TpCurrentColorInfoView::hitTest(int32_t x, int32_t y) {
    if (controller_->isColorlessBlender())
        return -1;
    if (controller_->library().currentEntry() && swatch_) {
        const int32_t w = infoImageWidth(swatch_, scale_);
        const int32_t h = infoImageHeight(swatch_, scale_);
        // The edges themselves do not count: with the origin at x 0 and a swatch 50 points wide, x
        // 3 to 51 hit.
        if (x > originX_ + 2 && x < originX_ + 2 + w && y > originY_ - h - 2 && y < originY_ - 2)
            return shownIndex_;
    }
    return TpBrushTablet::hitTest(x, y);
}

// The bar is the one part with a state item here; any other id, the swatch's included, gives null.
TpStateIcons* TpCurrentColorInfoView::iconById(int32_t id) {
    return bar_ && bar_->isBarItem(id) ? bar_->item() : nullptr;
}

void TpCurrentColorInfoView::updateHotRegions(TpToolTipController* sink) {
    TpBrushTablet::updateHotRegions(sink);
    if (bar_)
        bar_->addHotRegion();
}

bool TpCurrentColorInfoView::onItemPressed(int32_t id) {
    if (!bar_ || !bar_->isBarItem(id))
        return false;
    // Raised for a press anywhere on the bar, while the result tells whether a colour lies there.
    // The controller's complementaryX must already hold the position of the press.
    controller_->complementaryPressed = true;
    return complementaryAt() != nullptr;
}

void TpCurrentColorInfoView::onItemClicked(int32_t id) {
    if (!bar_ || !bar_->isBarItem(id))
        return;
    NuvexColorEntry* entry = complementaryAt();
    if (!entry)
        return;
    // The entry was looked up first, as the list changes with the current entry. The library is
    // switched before setCurrentColor, so that the bar is built from the new colour's own
    // complementary colours.
    controller_->library().setCurrentEntry(entry);
    setCurrentColor(packColorForDisplay(entry->color()), numberText(*entry), entry->colorName());
    // Keeps the next draw from setting up the same colour once more.
    shownIndex_ = entry->index();
}

NuvexColorEntry* TpCurrentColorInfoView::complementaryAt() const {
    if (!bar_)
        return nullptr;
    // segmentAt does not limit its result, so the range is checked below. With 5 colours on 138
    // points a segment is 27.6 wide: x 50 gives 1, while x 150 gives 5 and is refused.
    const int32_t segment = bar_->segmentAt(controller_->complementaryX);
    NuvexColorLibrary& library = controller_->library();
    const std::vector<NuvexColorEntry*>* list = library.complementaryColors(library.currentEntry());
    if (!list || segment < 0 || segment >= static_cast<int32_t>(list->size()))
        return nullptr;
    return (*list)[size_t(segment)];
}

void TpCurrentColorInfoView::buildColorlessImages() {
    // The picture stands for all three: once it is there, nothing is made again until setScale
    // empties them.
    if (colorlessImage_)
        return;
    (void)loadResourceImage(colorlessImage_, u"palette_colorless_blender.png",
                            static_cast<float>(scale_));
    IString ignored;
    colorlessNumber_ = renderText(nuvexLocalized(u"0"), u"Impact", 10, true, kInfoTabletWidth - 64,
                                  0xFF000000u, ignored);
    colorlessLabel_ = renderText(nuvexLocalized(u"Colorless Blender"), u"Microsoft Sans Serif", 8,
                                 true, kInfoTabletWidth - 64, 0xFF000000u, ignored);
}

void TpCurrentColorInfoView::draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target,
                                  ilImage*) {
    // Comes first because a new scale empties swatch_, which the test below then notices in the
    // same draw.
    buildImages();
    const int32_t s = std::max(scale_, 1);
    NuvexColorEntry* current = controller_->library().currentEntry();
    // Picks up a current colour that was changed elsewhere, since nothing here is told of such a
    // change.
    if (current && (!swatch_ || current->index() != shownIndex_)) {
        setCurrentColor(packColorForDisplay(current->color()), numberText(*current),
                        current->colorName());
        shownIndex_ = current->index();
    }
    if (background_)
        nuvexBlend(blender, background_.get(), x * s, (y - kHeight) * s);
    // Takes precedence over the current colour, which stays set in the library and shows again
    // when the blender is left.
    if (controller_->isColorlessBlender()) {
        buildColorlessImages();
        const int32_t bw = infoImageWidth(colorlessImage_, s);
        const int32_t bh = infoImageHeight(colorlessImage_, s);
        // Offsets are added in points and multiplied by the scale once at the end, as the blend
        // takes pixels.
        nuvexBlend(blender, colorlessImage_.get(), (x + 2) * s, (y - bh - 2) * s);
        nuvexBlend(blender, colorlessNumber_.get(), (x + 2 + bw) * s, (y - 24) * s);
        nuvexBlend(blender, colorlessLabel_.get(), (x + 2 + bw) * s, (y - 34) * s);
    } else if (current) {
        const int32_t sw = infoImageWidth(swatch_, s);
        const int32_t sh = infoImageHeight(swatch_, s);
        const int32_t ah = infoImageHeight(arrow_, s);
        nuvexBlend(blender, swatch_.get(), (x + 2) * s, (y - 2 - sh) * s);
        // The arrow and its label point to the bar, so they appear only together with it.
        if (bar_) {
            nuvexBlend(blender, arrow_.get(), (x + 4) * s, (y - 2 - sh - ah) * s);
            nuvexBlend(blender, complementaryLabel_.get(), (x + 4 + infoImageWidth(arrow_, s)) * s,
                       (y - 2 - sh - ah - 6) * s);
        }
        nuvexBlend(blender, numberImage_.get(), (x + 2 + sw) * s, (y - 24) * s);
        nuvexBlend(blender, nameImage_.get(), (x + 2 + sw) * s, (y - 34) * s);
        if (bar_)
            bar_->draw(4, y - 2 - sh - ah - 19, blender, target);
    } else {
        // Centres the text in the height: (80 + 18) / 2 = 49, so it covers y - 49 to y - 31,
        // around the middle at y - 40.
        nuvexBlend(blender, emptyLabel_.get(), x * s, (y - (kHeight + kInfoTextHeight) / 2) * s);
    }
    // One pixel high at any scale, and across the whole target rather than just the view.
    if (target)
        nuvexFill(blender, 0, (y - kHeight) * s, target->getWidth(), 1, nuvexPixel(140, 140, 140));
}
