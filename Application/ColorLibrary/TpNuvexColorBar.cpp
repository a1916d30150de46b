/*
 * Paints equal colour segments into one picture, wraps it in an item that carries the id and
 * position, and prepares a frame to mark one segment. The constructor and setScale make both
 * pictures for the current scale, and draw only blends them at the place its caller gives. The
 * item's own position serves the hot region.
 */
#include "Application/ColorLibrary/TpNuvexColorBar.h"

#include "Application/ColorLibrary/TpNuvexDrawPrivate.h"

#include "Application/Editors/TpBrushTablet.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"
#include "Components/Base/OS/ScopedResourceScale.h"

TpNuvexColorBar::TpNuvexColorBar(int32_t width, int32_t height, const std::vector<ktColor>& colours,
                                 TpBrushTablet* owner, int32_t pointer, int32_t style,
                                 int32_t scale)
    : width_(width), height_(height), colours_(colours), owner_(owner), pointer_(pointer),
      style_(style), scale_(scale > 0 ? scale : 1) {
    rebuildBar();
    buildPointer();
}

TpNuvexColorBar::~TpNuvexColorBar() = default;

// Each edge is worked out from i instead of adding up a rounded width, so neighbours meet without
// gaps and the last ends at w. Five colours on 138 pixels start at 0, 27, 55, 82 and 110.
int32_t TpNuvexColorBar::segmentStart(int32_t i, int32_t n, int32_t w) {
    if (n <= 0)
        return 0;
    if (i >= n)
        return w;
    return static_cast<int32_t>(static_cast<double>(i) * w / n);
}

// The result is not limited, so callers check it against the number of colours. With 5 colours x
// 60 gives trunc(56 / 27.6) = 2 and x 150 gives 5, one too many; x 1 still gives 0, as truncation
// goes towards zero.
int32_t TpNuvexColorBar::segmentAt(int32_t x) const {
    if (colours_.empty())
        return -1;
    const double segment = static_cast<double>(width_) / static_cast<double>(colours_.size());
    return static_cast<int32_t>((x - 4) / segment);
}

// Ids go up by 2 with each view, so the bar of view 2 has 16777124.
int32_t TpNuvexColorBar::itemId() const {
    return owner_ ? 2 * owner_->index() + kFirstBarId : kFirstBarId;
}

bool TpNuvexColorBar::isBarItem(int32_t id) const {
    return id > 0 && owner_ && id == itemId();
}

void TpNuvexColorBar::setPosition(int32_t x, int32_t y) {
    if (item_)
        item_->setPosition(x + 4, y);
}

void TpNuvexColorBar::addHotRegion() {
    if (!owner_ || !item_)
        return;
    owner_->addHotRect(itemId(), item_->x() - 3, item_->y() - 1, width_ + 6, height_ + 2);
}

void TpNuvexColorBar::setScale(int32_t scale) {
    if (scale == scale_ || scale <= 0)
        return;
    scale_ = scale;
    rebuildBar();
    buildPointer();
}

void TpNuvexColorBar::rebuildBar() {
    const int32_t w = width_ * scale_;
    const int32_t h = height_ * scale_;
    bar_ = nuvexMemoryImage(w, h);
    uint32_t* pixels = nuvexPixels(bar_.get());
    const int32_t n = colorCount();
    // Without pixels or colours the picture stays as it was made.
    if (pixels && n > 0) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t x0 = segmentStart(i, n, w);
            const int32_t x1 = segmentStart(i + 1, n, w);
            const uint32_t pixel = packColorForDisplay(colours_[size_t(i)]);
            for (int32_t y = 0; y < h; ++y)
                std::fill(pixels + size_t(y) * size_t(w) + x0, pixels + size_t(y) * size_t(w) + x1,
                          pixel);
        }
    }
    int32_t x = 0;
    int32_t y = 0;
    // The item is replaced along with its picture but keeps its place, so a change of scale does
    // not move it. Pointers got from item() earlier are no longer valid.
    if (item_) {
        x = item_->x();
        y = item_->y();
    }
    // One picture serves all four states: the bar looks the same under the pointer or pressed.
    item_ = std::make_unique<TpStateIcons>(itemId(), x, y, bar_.get(), bar_.get(), bar_.get(),
                                           bar_.get(), 1.0f);
}

void TpNuvexColorBar::buildPointer() {
    const bool complementary = style_ == kComplementaryStyle;
    ilImageRef left;
    ilImageRef right;
    ilImageRef centre;
    const float s = static_cast<float>(scale_);
    (void)loadResourceImage(left, complementary ? u"comp_pointer_left.png" : u"Pointer_left.png",
                            s);
    (void)loadResourceImage(right, complementary ? u"comp_pointer_right.png" : u"Pointer_right.png",
                            s);
    (void)loadResourceImage(centre,
                            complementary ? u"comp_pointer_center.png" : u"Pointer_center.png", s);
    pointerImage_.reset();
    const int32_t n = colorCount();
    // pointerImage_ is already empty here, and draw then leaves out the frame.
    if (!left || !right || !centre || n <= 0)
        return;
    // The frame is a left cap, one centre piece for each whole point of segment width, and a right
    // cap. Five colours on 138 points take 27 centre pieces.
    const int32_t segment = width_ / n;
    const int32_t lw = left->getWidth();
    const int32_t cw = centre->getWidth();
    pointerImage_ = nuvexMemoryImage(lw + right->getWidth() + segment * cw, left->getHeight());
    ImageBlender blender(pointerImage_.get());
    blender.setBlendMode(1);
    nuvexBlend(blender, left.get(), 0, 0);
    for (int32_t i = 0; i < segment; ++i)
        nuvexBlend(blender, centre.get(), lw + i * cw, 0);
    nuvexBlend(blender, right.get(), lw + segment * cw, 0);
}

void TpNuvexColorBar::draw(int32_t x, int32_t y, ImageBlender& blender, ilImage*) {
    if (item_)
        nuvexBlend(blender, item_->image(item_->state()), x * scale_, y * scale_);
    const int32_t n = colorCount();
    if (pointer_ < 0 || pointer_ >= n || !pointerImage_)
        return;
    // How many points the frame reaches beyond the segment to the left and below.
    const int32_t e = style_ == kComplementaryStyle ? 2 : 4;
    // The segment offset is truncated in pixels, as in segmentStart: segment 2 of 5 at scale 2
    // lies trunc(2 x 55.2) = 110 pixels in.
    const int32_t px =
        (x - e) * scale_ + static_cast<int32_t>(pointer_ * (width_ * scale_ / double(n)));
    nuvexBlend(blender, pointerImage_.get(), px, (y - e) * scale_);
}
