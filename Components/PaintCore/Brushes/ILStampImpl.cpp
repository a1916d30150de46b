/*
 * Draws a stamp by copying its ready-made image into the target at a pen position. begin notes the
 * scale, then each render gets an image through getStampImage, hands it to rect_copy and reports
 * the changed area through scaledBox. The image comes from the shared cache, or from a private
 * entry while the source mode is 2. Observer calls keep that entry in step with the stamp and drop
 * the stamp pointer when the stamp is destroyed.
 */
#include "Components/PaintCore/Brushes/ILStampImpl.h"

#include <cmath>
#include <new>

#include "Components/PaintCore/Brushes/ILStampImg.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampImageCache.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

namespace {

constexpr int32_t kSourceUnderStamp = 2;

StampImageCacheEntry* newPrivateEntry(const Stamp& stamp) {
    StampImageKey key;
    // Without a key, or without memory, there is no private entry; getStampImage then falls back
    // to the shared cache.
    if (!StampImageKey::of(stamp, key))
        return nullptr;
    return new (std::nothrow) StampImageCacheEntry(stamp, key);
}

} // namespace

ILStampImpl::ILStampImpl(Stamp* stamp, PaintOps* ops) : StampImpl(ops) {
    setStamp(stamp);
}

ILStampImpl::~ILStampImpl() {
    // stamp_ is already null when the stamp was destroyed first, so a dead stamp is not called
    // here.
    if (stamp_)
        stamp_->removeObserver(this);
    delete privateEntry_;
}

int ILStampImpl::begin() {
    float sx = 1.0f, sy = 1.0f;
    if (paintOps)
        paintOps->getScale(&sx, &sy);
    scaleX_ = sx;
    scaleY_ = sy;
    unscaled_ = sx == 1.0f && sy == 1.0f;
    return 0;
}

bool ILStampImpl::isReady() {
    return stamp_ != nullptr;
}

bool ILStampImpl::usesStamp(Stamp* stamp) {
    return stamp == stamp_;
}

bool ILStampImpl::setStamp(Stamp* stamp) {
    // Setting the current stamp again keeps its registration and private entry; null goes on, to
    // detach from the old stamp.
    if (stamp && stamp == stamp_)
        return isReady();
    if (stamp_)
        stamp_->removeObserver(this);
    stamp_ = stamp;
    delete privateEntry_;
    privateEntry_ = nullptr;
    if (stamp_) {
        stamp_->addObserver(this);
        if (stamp_->sourceMode() == kSourceUnderStamp)
            privateEntry_ = newPrivateEntry(*stamp_);
    }
    return isReady();
}

bool ILStampImpl::getStampImage(float x, float y, ilImage*& image, int32_t& x0, int32_t& y0,
                                int32_t& w, int32_t& h) {
    StampImageCacheEntry* entry =
        privateEntry_ ? privateEntry_ : stampImageCache().acquire(*stamp_);
    if (!entry)
        return false;
    image = entry->image;
    image->validate();
    w = image->getWidth();
    h = image->getHeight();
    // The position's fraction is not used: the centre pixel lands on the
    // whole pixel.
    x0 = int32_t(std::floor(x)) - (w >> 1);
    // For x = 10.7 and w = 5 the left edge is 10 - 2 = 8, so pixels 8 to 12 are covered around 10.
    // Unlike a plain cast, floor takes -0.5 to -1.
    y0 = int32_t(std::floor(y)) - (h >> 1);
    return true;
}

ImageBox ILStampImpl::scaledBox(int32_t x0, int32_t y0, int32_t w, int32_t h) const {
    if (unscaled_)
        return ImageBox(x0, y0, 0, w, h, 1);
    // Corner and size are rounded separately: at scale 0.5, x0 = -3 and w = 5 give floor(-1.5) =
    // -2 and ceil(2.5) = 3.
    return ImageBox(int32_t(std::floor(float(x0) * scaleX_)), int32_t(std::floor(float(y0) * scaleY_)),
                    0, int32_t(std::ceil(float(w) * scaleX_)), int32_t(std::ceil(float(h) * scaleY_)),
                    1);
}

int ILStampImpl::render(float x, float y, ImageBox* changed) {
    if (!isReady() || !paintOps)
        return -1;
    ilImage* image = nullptr;
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    // A stamp whose paint source has no image has no stamp image.
    if (!getStampImage(x, y, image, x0, y0, w, h))
        return 18;
    const int status = paintOps->rect_copy(x0, y0, w, h, image, 0, 0, nullptr, 1.0f, 1.0f);
    if (status != 0)
        return status;
    // Written only after a successful copy; on failure the caller's box keeps its value.
    if (changed)
        *changed = scaledBox(x0, y0, w, h);
    return 0;
}

void ILStampImpl::observableChanged(Observable* observable) {
    if (!stamp_ || observable != static_cast<Observable*>(stamp_))
        return;
    if (privateEntry_) {
        // The private image follows the stamp through its own copy.
        Stamp& copy = *privateEntry_->stampCopy;
        const Stamp& s = *stamp_;
        switch (s.changeCode()) {
        case Stamp::kPaintSourceChanged:
            copy.setPaintSource(s.paintSource());
            break;
        case Stamp::kTextureSourceChanged:
            copy.setTextureSource(s.textureSource());
            break;
        case Stamp::kSourceOffsetChanged:
            copy.setSourceOffset(s.sourceOffsetX(), s.sourceOffsetY());
            break;
        case Stamp::kEverythingChanged:
            copy.assign(s);
            break;
        default:
            (void)copy.followShapeChange(s, s.changeCode());
            break;
        }
    }
    // Runs after every handled change, because the change may have switched the source mode, and
    // the private entry must then be made or dropped.
    followSourceMode();
}

void ILStampImpl::followSourceMode() {
    const bool wanted = stamp_->sourceMode() == kSourceUnderStamp;
    if (wanted && !privateEntry_) {
        privateEntry_ = newPrivateEntry(*stamp_);
    } else if (!wanted && privateEntry_) {
        delete privateEntry_;
        privateEntry_ = nullptr;
    }
}

void ILStampImpl::observableDestroyed(Observable* observable) {
    if (stamp_ && observable == static_cast<Observable*>(stamp_))
        stamp_ = nullptr;
}
