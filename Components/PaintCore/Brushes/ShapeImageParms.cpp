/*
 * Stores how one shape is filled, stroked, warped, inverted and clipped, and remembers whether a
 * value moved since the last render. Setters compare before they store and raise changed_ and
 * maskDirty_ together, through update or, for the clip box and the stroke paint, through a
 * comparison of their own. For a fill mask of inverted parameters, applyMaskFinish turns the
 * coverage inside out: first the pixels, then the fill value, then the data bounds.
 */
#include "Components/PaintCore/Brushes/ShapeImageParms.h"

#include "Components/PaintCore/Brushes/ImageGeneratorSolid.h"
#include "Components/PaintCore/Brushes/ShapeRenderersPrivate.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

/// Mask dumps around an inversion recompute the data bounds at this level.
constexpr int kTraceMaskInversion = 8220;

/// The stroke's paint parameters of a fresh record: built-in profile 4 at
/// radius 4, full opacity.
PaintParams defaultStrokePaint() {
    PaintParams paint;
    paint.profile.index = 4;
    paint.radiusMin = 4.0f;
    paint.radiusMax = 4.0f;
    paint.opacityMin = 1.0f;
    paint.opacityMax = 1.0f;
    return paint;
}

void shrinkWrapIfSmart(ilImage* image) {
    if (ilSmartImage* smart = asSmartImage(image))
        smart->shrinkWrap(false);
}

} // namespace

ShapeImageParms::ShapeImageParms(int32_t kind) : kind_(kind) {
    reset();
}

// reset comes first because it gives both controllers a generator and raises both flags; the
// assignments can then go straight to the fields. Inversion and clip need their own lines, since
// reset leaves them alone, and a new field has to be added here as well.
ShapeImageParms::ShapeImageParms(const ShapeImageParms& other) : Resource(), kind_(other.kind_) {
    reset();
    fillAux_[0] = other.fillAux_[0];
    fillAux_[1] = other.fillAux_[1];
    fillOpacity_ = other.fillOpacity_;
    warpDensity_ = other.warpDensity_;
    showWarpGrid_ = other.showWarpGrid_;
    strokeAux_[0] = other.strokeAux_[0];
    strokeAux_[1] = other.strokeAux_[1];
    strokeOpacity_ = other.strokeOpacity_;
    strokeAspect_ = other.strokeAspect_;
    strokeRotation_ = other.strokeRotation_;
    strokeSpacing_ = other.strokeSpacing_;
    strokePaint_ = other.strokePaint_;
    strokeFirst_ = other.strokeFirst_;
    fillEnabled_ = other.fillEnabled_;
    strokeEnabled_ = other.strokeEnabled_;
    clipEnabled_ = other.clipEnabled_;
    clipBox_ = other.clipBox_;
    fillSource_.copyFrom(other.fillSource_);
    strokeSource_.copyFrom(other.strokeSource_);
    inverted_ = other.inverted_;
}

ShapeImageParms::~ShapeImageParms() {
    fillSource_.clear();
    strokeSource_.clear();
}

ShapeImageParms* ShapeImageParms::clone() const {
    return new ShapeImageParms(*this);
}

// Virtual, yet the constructors reach this version, as a virtual call during construction stays
// within the class being built. Inversion and clip are untouched, so a new record keeps their
// member initialisers.
void ShapeImageParms::reset() {
    (void)fillSource_.setGeneratorByName(ImageGeneratorSolid::kClassName);
    (void)strokeSource_.setGeneratorByName(ImageGeneratorSolid::kClassName);
    fillAux_[0] = fillAux_[1] = 0;
    fillOpacity_ = 1.0f;
    warpDensity_ = 40.0f;
    showWarpGrid_ = 0;
    strokeAux_[0] = strokeAux_[1] = 0;
    strokeOpacity_ = 1.0f;
    strokeAspect_ = 1.0f;
    strokeRotation_ = 0.0f;
    strokeSpacing_ = 1.0f;
    strokePaint_ = defaultStrokePaint();
    strokeFirst_ = 0;
    fillEnabled_ = 1;
    strokeEnabled_ = 1;
    changed_ = 1;
    maskDirty_ = 1;
}

// Equality is exact: going from 0.5 to 0.5 does nothing, from 0.5 to 0.5001 raises both flags. A
// NaN is unequal even to itself, so storing one raises them on every call.
template <class T> void ShapeImageParms::update(T& field, T value) {
    if (field == value)
        return;
    field = value;
    maskDirty_ = 1;
    changed_ = 1;
}

void ShapeImageParms::setFillEnabled(bool on) {
    // The type is spelled out because the conditional yields int, which would clash with the
    // uint8_t field in template deduction.
    update<uint8_t>(fillEnabled_, on ? 1 : 0);
}

void ShapeImageParms::setStrokeEnabled(bool on) {
    update<uint8_t>(strokeEnabled_, on ? 1 : 0);
}

void ShapeImageParms::setStrokeFirst(bool on) {
    update<uint8_t>(strokeFirst_, on ? 1 : 0);
}

void ShapeImageParms::setFillOpacity(float value) {
    update(fillOpacity_, value);
}

void ShapeImageParms::setWarpDensity(float value) {
    update(warpDensity_, value);
}

void ShapeImageParms::setShowWarpGrid(bool on) {
    update<uint8_t>(showWarpGrid_, on ? 1 : 0);
}

void ShapeImageParms::setStrokeOpacity(float value) {
    update(strokeOpacity_, value);
}

void ShapeImageParms::setStrokeAspect(float value) {
    update(strokeAspect_, value);
}

void ShapeImageParms::setStrokeRotation(float degrees) {
    update(strokeRotation_, degrees);
}

void ShapeImageParms::setStrokeSpacing(float value) {
    update(strokeSpacing_, value);
}

void ShapeImageParms::setInverted(bool on) {
    update<uint8_t>(inverted_, on ? 1 : 0);
}

void ShapeImageParms::setClipEnabled(bool on) {
    update<uint8_t>(clipEnabled_, on ? 1 : 0);
}

void ShapeImageParms::setClipBox(int32_t x, int32_t y, int32_t z, int32_t width, int32_t height,
                                 int32_t depth) {
    // A new z or depth alone ends here, so the stored box keeps its old ones.
    if (clipBox_.x == x && clipBox_.y == y && clipBox_.nx == width && clipBox_.ny == height)
        return;
    clipBox_ = ImageBox(x, y, z, width, height, depth);
    maskDirty_ = 1;
    changed_ = 1;
}

void ShapeImageParms::setStrokePaint(const PaintParams& paint) {
    // Has to precede the copy below; afterwards both records would be equal and no difference
    // would show.
    if (strokePaint_.shapeDiffers(paint)) {
        maskDirty_ = 1;
        changed_ = 1;
    }
    strokePaint_ = paint;
}

void ShapeImageParms::invalidate() {
    maskDirty_ = 1;
    changed_ = 1;
}

bool ShapeImageParms::needsRender() const {
    return changed_ || fillSource_.isDirty() || strokeSource_.isDirty();
}

ilImage* ShapeImageParms::fillImage(int32_t width, int32_t height) {
    return fillSource_.image(width, height);
}

ilImage* ShapeImageParms::strokeImage(int32_t width, int32_t height) {
    return strokeSource_.image(width, height);
}

bool ShapeImageParms::differs(const ShapeImageParms* other) const {
    if (!other)
        return false;
    // Past this test both records have the same switches, so looking at this one's is enough
    // below.
    if (fillEnabled_ != other->fillEnabled_ || strokeEnabled_ != other->strokeEnabled_)
        return true;
    if (fillEnabled_ && (fillOpacity_ != other->fillOpacity_ || fillAux_[0] != other->fillAux_[0] ||
                         fillAux_[1] != other->fillAux_[1]))
        return true;
    if (!strokeEnabled_)
        return false;
    if (strokeOpacity_ != other->strokeOpacity_ || strokeAux_[0] != other->strokeAux_[0] ||
        strokeAux_[1] != other->strokeAux_[1] || strokeAspect_ != other->strokeAspect_ ||
        strokeRotation_ != other->strokeRotation_ || strokeSpacing_ != other->strokeSpacing_)
        return true;
    return strokePaint_.shapeDiffers(other->strokePaint_);
}

void ShapeImageParms::applyMaskFinish(ilImage* mask, ilImage* /*maskCopy*/, bool fill) const {
    if (!mask)
        return;
    const bool trace = hostDebugLevel() == kTraceMaskInversion;
    if (trace)
        shrinkWrapIfSmart(mask);
    if (!fill || !inverted_)
        return;
    if (trace)
        shrinkWrapIfSmart(mask);
    // v becomes 255 - v over the data box in whole tiles: (1 - v / 255)
    // times a source of 255, added to nothing.
    ImageBox box = shaperender::dataBoxOf(mask);
    // Stored pixels beside the data box do not follow the fill value, so they must be inverted
    // too: a span from x 10 to 110 grows to 0 to 128. Left at 0, they would show as a gap once the
    // fill value is 255.
    ImageBox::alignToTiles(&box);
    {
        auto* ops = new PaintOps(mask, 1);
        ops->ref();
        (void)ops->setBlendFunc(Pixel::kBlendOneMinusDstAlpha, Pixel::kBlendZero);
        // One value serves as the source for the whole box: a mask value of 200 gives 255 x (1 -
        // 200 / 255) = 55, and 0 gives 255.
        const uint32_t full = 0xFFFFFFFFu;
        (void)ops->writePixels(box.x, box.y, box.nx, box.ny, &full, nullptr);
        ops->unref();
    }
    // The value outside the pages flips too: clear becomes full coverage.
    bool clear = true;
    // A single non-zero channel makes the value count as covered, and the flip is all or nothing:
    // a fill value of 128 becomes 0, not 127.
    for (int32_t c = 0; c < mask->fillValue.channels; ++c)
        clear = clear && mask->fillValue.getChannel(c) == 0;
    const uint8_t bytes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t zeros[4] = {0, 0, 0, 0};
    (void)mask->setFillValue(
        PixelValue(DataType::UChar, mask->fillValue.channels, clear ? bytes : zeros));
    if (trace)
        shrinkWrapIfSmart(mask);
    // Inverted coverage also lies beyond the old data, and ShapeRenderer::applyMask paints only
    // inside the data box, so the bounds must take in the clip box, whether or not clipping is
    // enabled. The tracing shrink comes earlier because it recomputes the bounds.
    if (ilSmartImage* smart = asSmartImage(mask))
        smart->growDataBounds(clipBox_);
}
