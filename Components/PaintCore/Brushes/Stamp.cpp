#include "Components/PaintCore/Brushes/Stamp.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Components/PaintCore/Brushes/GenericFunction.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Poly1D.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

namespace {


constexpr float kMaxQuantizedRadius = 255.0f;
constexpr float kSmallestRadius = 0.01f;

/// Half away from zero: int(q + 0.5) above 0, -int(0.5 - q) otherwise.
float roundHalfAway(float q) {
    return q > 0.0f ? float(int32_t(q + 0.5f)) : -float(int32_t(0.5f - q));
}

float quantizedRadius(float r) {
    return roundHalfAway(r * 16.0f) * 0.0625f;
}

float quantizedOpacity(float v) {
    return roundHalfAway(v * 256.0f) * 0.00390625f;
}

/// [0, 1]; not-a-number as 0.
float unitClamp(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

ImagePaintObj* newColorSource(const uint8_t bytes[4]) {
    auto* image = new (std::nothrow) ilConstImg(PixelValue(DataType::UChar, 4, bytes));
    if (!image)
        return nullptr;
    auto* source = new (std::nothrow) ImagePaintObj(image);
    if (!source)
        delete image;
    return source;
}

} // namespace

Stamp::Stamp() {
    profile_ = new (std::nothrow) Poly1D(1.0f, 0.0f, 1.42525f, -7.01f, 4.587f);
    refResource(profile_);
    const uint8_t black[4] = {0, 0, 0, 255};
    replaceSource(paintSource_, newColorSource(black));
}

Stamp::Stamp(const Stamp& other)
    : Resource(), Observable(), Observer(), radius_(other.radius_), profile_(other.profile_),
      sourceMode_(other.sourceMode_), aspect_(other.aspect_), rotation_(other.rotation_),
      maxRadius_(other.maxRadius_), transform_(other.transform_), opacity_(other.opacity_),
      pendingOpacity_(other.pendingOpacity_), pendingOpacityValid_(other.pendingOpacityValid_),
      quantized_(other.quantized_) {
    sourceOffset_[0] = other.sourceOffset_[0];
    sourceOffset_[1] = other.sourceOffset_[1];
    applyPendingOpacity();
    refResource(profile_);
    replaceSource(textureSource_, other.textureSource_);
    replaceSource(paintSource_, other.paintSource_);
    replaceSource(secondarySource_, other.secondarySource_);
}

Stamp::~Stamp() {
    unrefResource(profile_);
    profile_ = nullptr;
    for (ImagePaintObj** slot : {&paintSource_, &secondarySource_, &textureSource_}) {
        if (*slot) {
            (*slot)->removeObserver(this);
            (*slot)->unref();
            *slot = nullptr;
        }
    }
}

void Stamp::assign(const Stamp& other) {
    radius_ = other.radius_;
    sourceMode_ = other.sourceMode_;
    opacity_ = other.opacity_;
    aspect_ = other.aspect_;
    rotation_ = other.rotation_;
    maxRadius_ = other.maxRadius_;
    sourceOffset_[0] = other.sourceOffset_[0];
    sourceOffset_[1] = other.sourceOffset_[1];
    transform_ = other.transform_;
    pendingOpacity_ = other.pendingOpacity_;
    pendingOpacityValid_ = other.pendingOpacityValid_;
    quantized_ = other.quantized_;
    refResource(other.profile_);
    unrefResource(profile_);
    profile_ = other.profile_;
    if (other.paintSource_ != paintSource_)
        replaceSource(paintSource_, other.paintSource_);
    if (other.secondarySource_ != secondarySource_)
        replaceSource(secondarySource_, other.secondarySource_);
    if (other.textureSource_ != textureSource_)
        replaceSource(textureSource_, other.textureSource_);
    if (quantized_) {
        quantizeRadius();
        quantizeOpacities();
    }
    applyPendingOpacity();
    announceChange(kEverythingChanged);
}

void Stamp::beginChanges() {
    ++batchDepth_;
}

void Stamp::endChanges() {
    const int32_t before = batchDepth_--;
    if (before == 1) {
        changeCode_ = kEverythingChanged;
        notifyObservers();
    }
    if (batchDepth_ < 0)
        batchDepth_ = 0;
}

void Stamp::announceChange(int32_t code) {
    if (batchDepth_ > 0) {
        ++suppressedChanges_;
        return;
    }
    changeCode_ = code;
    notifyObservers();
}

void Stamp::setRadius(float r) {
    // Not a number counts as no radius at all.
    if (!(r > 0.0f))
        r = kSmallestRadius;
    if (quantized_) {
        r = std::min(r, kMaxQuantizedRadius);
        r = quantizedRadius(r);
    }
    if (r != radius_) {
        radius_ = r;
        if (quantized_)
            quantizeRadius();
        announceChange(kRadiusChanged);
    }
    applyPendingOpacity();
}

void Stamp::setProfile(GenericFunction* profile) {
    if (profile == profile_)
        return;
    unrefResource(profile_);
    profile_ = profile;
    refResource(profile_);
    announceChange(kProfileChanged);
}

void Stamp::setPaintSource(ImagePaintObj* source) {
    if (source != paintSource_)
        replaceSource(paintSource_, source);
    announceChange(kPaintSourceChanged);
}

void Stamp::setSecondarySource(ImagePaintObj* source) {
    if (source != secondarySource_)
        replaceSource(secondarySource_, source);
    announceChange(kSecondarySourceChanged);
}

void Stamp::setTextureSource(ImagePaintObj* source) {
    if (source != textureSource_)
        replaceSource(textureSource_, source);
    announceChange(kTextureSourceChanged);
}

void Stamp::setColor(float c1, float c2, float c3, float alpha) {
    const uint8_t bytes[4] = {
        uint8_t(unitClamp(c1) * 255.0f), uint8_t(unitClamp(c2) * 255.0f),
        uint8_t(unitClamp(c3) * 255.0f), uint8_t(unitClamp(alpha) * 255.0f)};
    replaceSource(paintSource_, newColorSource(bytes));
    announceChange(kPaintSourceChanged);
}

void Stamp::setSourceMode(int32_t mode) {
    if (mode == sourceMode_)
        return;
    sourceMode_ = mode;
    announceChange(kSourceModeChanged);
}

void Stamp::setSourceOffset(int32_t x, int32_t y) {
    if (x == sourceOffset_[0] && y == sourceOffset_[1])
        return;
    sourceOffset_[0] = x;
    sourceOffset_[1] = y;
    announceChange(kSourceOffsetChanged);
}

void Stamp::setOpacity(float opacity) {
    float v = unitClamp(opacity);
    if (quantized_)
        v = quantizedOpacity(v);
    if (v == opacity_)
        return;
    opacity_ = v;
    if (quantized_)
        quantizeOpacities();
    announceChange(kOpacityChanged);
}

void Stamp::setOpacities(float opacity, float pending, bool pendingValid) {
    float v = unitClamp(opacity), p = unitClamp(pending);
    if (quantized_) {
        v = quantizedOpacity(v);
        p = quantizedOpacity(p);
    }
    if (v == opacity_ && p == pendingOpacity_ && pendingValid == pendingOpacityValid_)
        return;
    opacity_ = v;
    pendingOpacity_ = p;
    pendingOpacityValid_ = pendingValid;
    if (quantized_)
        quantizeOpacities();
    announceChange(kOpacityChanged);
}

void Stamp::applyPendingOpacity() {
    if (pendingOpacityValid_ && pendingOpacity_ != opacity_) {
        opacity_ = pendingOpacity_;
        announceChange(kOpacityChanged);
    }
    pendingOpacity_ = 0.0f;
    pendingOpacityValid_ = false;
}

void Stamp::setAspect(float aspect) {
    const float a = std::isnan(aspect) ? aspect_ : std::clamp(aspect, -1.0f, 1.0f);
    if (a == aspect_)
        return;
    aspect_ = a;
    announceChange(kAspectChanged);
}

void Stamp::setRotation(float degrees) {
    if (degrees == rotation_)
        return;
    rotation_ = degrees;
    announceChange(kRotationChanged);
}

void Stamp::setTransform(const StampMatrix& transform) {
    transform_ = transform;
    announceChange(kTransformChanged);
}

void Stamp::resetTransform() {
    transform_ = StampMatrix();
    announceChange(kTransformChanged);
}

bool Stamp::followShapeChange(const Stamp& other, int32_t code) {
    switch (code) {
    case kRadiusChanged:
        setRadius(other.radius());
        return true;
    case kProfileChanged:
        setProfile(other.profile());
        return true;
    case kOpacityChanged:
        setOpacities(other.opacity(),
                     other.pendingOpacityValid() ? other.pendingOpacity() : other.opacity(),
                     other.pendingOpacityValid());
        return true;
    case kAspectChanged:
        setAspect(other.aspect());
        return true;
    case kRotationChanged:
        setRotation(other.rotation());
        return true;
    case kTransformChanged:
        setTransform(other.transform());
        return true;
    default:
        return false;
    }
}

void Stamp::observableChanged(Observable* observable) {
    if (paintSource_ && static_cast<Observable*>(paintSource_) == observable)
        announceChange(kPaintSourceChanged);
    if (secondarySource_ && static_cast<Observable*>(secondarySource_) == observable)
        announceChange(kSecondarySourceChanged);
    if (textureSource_ && static_cast<Observable*>(textureSource_) == observable)
        announceChange(kTextureSourceChanged);
}

void Stamp::replaceSource(ImagePaintObj*& slot, ImagePaintObj* source) {
    // The new source is held before the old one is let go, so that a source
    // only this slot held cannot disappear under its replacement.
    if (source) {
        source->ref();
        source->addObserver(this);
    }
    ImagePaintObj* old = slot;
    slot = source;
    if (old) {
        old->removeObserver(this);
        old->unref();
    }
}

void Stamp::quantizeRadius() {
    radius_ = quantizedRadius(radius_);
}

void Stamp::quantizeOpacities() {
    opacity_ = quantizedOpacity(opacity_);
    pendingOpacity_ = quantizedOpacity(pendingOpacity_);
}
