/*
 * Turns a stamp's profile, opacity, colour and shape into pixels in two stages. Changes reported
 * by the stamp only set dirty flags; update() then rebuilds the stale tables, derives size and
 * strides from the matrix and picks a fill routine, and render() runs that routine on the first
 * pixel access. The coverage table is a chain: the radius LUT picks entries in a profile row
 * chosen by opacity, giving the scaled profile. A non-zero status stops update() at its first
 * line, so errors are not worked around later.
 */
#include "Components/PaintCore/Brushes/ILStampImg.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Components/PaintCore/Brushes/GenericFunction.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/ProfileLut.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampTables.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"

const ilTypeNode ILStampImg::typeNode = {"IL Stamp", &ilDKMemoryImg::typeNode};

namespace {


// Highest index of the radius LUT, which has 4096 entries.
constexpr int32_t kMaxLutSize = 4095;
/// Radii below this are softened by the box filter.
constexpr int32_t kSoftenedLutSize = 160;
/// The untransformed routines read the distance table around its centre:
/// half-widths up to this many cells.
constexpr int32_t kMaxTableHalfWidth = StampTables::kDistanceCentre;
/// Larger half-widths than any buffer can hold count as broken.
constexpr float kMaxHalfWidth = 1.0e6f;

/// ceil(hypot(a, b)) as a half-width; a matrix that is not a number (a
/// degenerate stamp) gives 0.
int32_t halfExtent(float a, float b) {
    // A matrix row (a, b) applied to the unit circle reaches at most hypot(a, b), so (3, 4) gives
    // a half-width of 5.
    const float h = std::ceil(std::hypot(a, b));
    // Written as a negation because comparisons with NaN are false, which sends NaN here too.
    if (!(h >= 0.0f))
        return 0;
    // Limited before the conversion, since converting a float beyond the range of int32_t is
    // undefined.
    return int32_t(std::min(h, kMaxHalfWidth));
}

/// A row of 4097 zeros: the coverage of a stamp without a profile.
const uint16_t* zeroProfileRows() {
    static const std::vector<uint16_t> rows(size_t(ProfileLut::kRows) * ProfileLut::kRowLength, 0);
    return rows.data();
}

ilImage* colourSourceImage(const Stamp* stamp) {
    ImagePaintObj* source = stamp ? stamp->paintSource() : nullptr;
    return source ? source->imageFor(0, 0) : nullptr;
}

ilImage* textureImage(const Stamp* stamp) {
    ImagePaintObj* source = stamp ? stamp->textureSource() : nullptr;
    return source ? source->imageFor(0, 0) : nullptr;
}

} // namespace

ILStampImg::ILStampImg()
    : ilDKMemoryImg(ilSize(1, 1, 1, 4), DataType::UChar, DimensionOrder::Interleaved) {
    construct();
}

ILStampImg::ILStampImg(Stamp* stamp)
    : ilDKMemoryImg(ilSize(1, 1, 1, 4), DataType::UChar, DimensionOrder::Interleaved) {
    construct();
    setStamp(stamp);
}

ILStampImg::ILStampImg(Stamp* stamp, const StampMatrix& matrix)
    : ilDKMemoryImg(ilSize(1, 1, 1, 4), DataType::UChar, DimensionOrder::Interleaved) {
    construct();
    setStamp(stamp, &matrix);
}

void ILStampImg::construct() {
    setCoordinateSpace(CoordinateSpace::LowerLeft);
    setColorModel(ColorModel::ABGR);
    setFillValue(zeroPixelRGBA);
    // The stamp decides the pixel format and the size.
    allowedChanges &= ~uint32_t(ilChange::DataType | ilChange::Order | ilChange::SizeX |
                                ilChange::SizeY | ilChange::SizeZ | ilChange::Channels);
    // This allocation may fail and leave null: setUpRadius() then only warns, and
    // buildScaledProfile() treats every entry as outside the stamp.
    radiusLut_ = new (std::nothrow) uint16_t[kRadiusLutEntries]();
    scaledProfile_ = new uint16_t[kScaledProfileEntries]();
    buildStampTables();
}

ILStampImg::~ILStampImg() {
    if (stamp_) {
        // The observer is removed while the reference still keeps the stamp alive.
        stamp_->removeObserver(this);
        stamp_->unref();
    }
    delete[] radiusLut_;
    delete[] scaledProfile_;
    freeRamp();
    unrefResource(profileLut_);
}

const char* ILStampImg::getTypeName() const {
    return typeNode.key;
}

const ilTypeNode* ILStampImg::getTypeChain() const {
    return &typeNode;
}

void ILStampImg::setStamp(Stamp* stamp, const StampMatrix* matrix) {
    if (stamp == stamp_)
        return;
    // The new stamp is referenced before the old one is released, and the old one stays alive
    // until its values have been compared below.
    if (stamp)
        stamp->ref();
    Stamp* old = stamp_;
    if (old)
        old->removeObserver(this);
    setFillValue(zeroPixelRGBA);
    if (stamp) {
        const GenericFunction* oldProfile = old ? old->profile() : nullptr;
        const bool profileChanged = !old || !oldProfile || !stamp->profile() ||
                                    oldProfile->differs(stamp->profile());
        // Flags are only ever added to here: one still set from an earlier change, not yet served
        // by update(), must survive even when the two stamps agree.
        profileDirty_ = profileDirty_ || profileChanged;
        radiusDirty_ = radiusDirty_ || !old || old->radius() != stamp->radius();
        tableDirty_ = tableDirty_ || profileChanged || !old || old->radius() != stamp->radius() ||
                      old->opacity() != stamp->opacity();
        // The colour is not compared, so the ramp is rebuilt for every new stamp.
        colourDirty_ = true;
        stamp->addObserver(this);
    }
    stamp_ = stamp;
    if (old)
        old->unref();
    if (stamp_) {
        matrix_ = matrix ? *matrix : computeStampMatrix(*stamp_);
        matrixValid_ = true;
    }
    markChanged();
}

void ILStampImg::markChanged() {
    markAltered(ilChange::Content);
}

void ILStampImg::observableChanged(Observable* observable) {
    if (!stamp_ || observable != static_cast<Observable*>(stamp_))
        return;
    switch (stamp_->changeCode()) {
    case Stamp::kRadiusChanged: {
        // The radius LUT depends on the quantised size alone, so a radius change within the same
        // LUT size keeps both tables.
        if (profileLutSize(stamp_->radius()) != lutSize_) {
            radiusDirty_ = tableDirty_ = true;
            markChanged();
        }
        // The quantised size may change within one LUT size.
        if (!matrixValid_ || computeStampMatrix(*stamp_) != matrix_) {
            matrixValid_ = false;
            markChanged();
        }
        break;
    }
    case Stamp::kProfileChanged:
        // The scaled profile is derived from the profile's rows, so it goes stale together with
        // them.
        profileDirty_ = tableDirty_ = true;
        markChanged();
        break;
    case Stamp::kPaintSourceChanged:
        colourDirty_ = true;
        markChanged();
        break;
    case Stamp::kTextureSourceChanged:
        // No flag is needed: nothing derived from the texture is cached, and chooseFillRoutine()
        // and fillInputs() ask for it afresh.
        markChanged();
        break;
    case 6: // no setter announces it
    case Stamp::kSourceModeChanged:
        oxrPrintf("OXR: Unexpected change in stamp\n");
        break;
    case Stamp::kOpacityChanged:
        // Opacity acts only through the profile row it selects; a change that stays on the same
        // row leaves the pixels as they are.
        if (profileTableIndex(stamp_->opacity()) != tableIndex_) {
            tableDirty_ = true;
            markChanged();
        }
        break;
    case Stamp::kAspectChanged:
    case Stamp::kRotationChanged:
    case Stamp::kTransformChanged:
        // The new matrix is computed in update(), so several shape changes in a row cost one
        // computation.
        matrixValid_ = false;
        markChanged();
        break;
    case Stamp::kEverythingChanged:
        colourDirty_ = tableDirty_ = radiusDirty_ = profileDirty_ = true;
        // Anything may have changed, the shape included.
        matrixValid_ = false;
        markChanged();
        break;
    default:
        break;
    }
}

void ILStampImg::update() {
    if (status != 0 || !stamp_)
        return;
    // Radius and profile come before the scaled profile further down, which reads both of their
    // results.
    if (radiusDirty_) {
        setUpRadius();
        radiusDirty_ = false;
    }
    if (profileDirty_) {
        // profileRows_ points into the LUT released here, so it is replaced in the same step.
        // Without a profile, or when no LUT can be had, the zero rows give no coverage.
        unrefResource(profileLut_);
        profileLut_ = stamp_->profile() ? acquireProfileLut(stamp_->profile()) : nullptr;
        profileRows_ = profileLut_ ? profileLut_->rows() : zeroProfileRows();
        profileDirty_ = false;
    }
    ilImage* colour = colourSourceImage(stamp_);
    if (colourDirty_) {
        buildColourRamp(colour);
        colourDirty_ = false;
    }
    if (tableDirty_) {
        buildScaledProfile();
        tableDirty_ = false;
    }
    if (!colour) {
        status = ilStatus::SourceMissing;
        return;
    }
    if (!matrixValid_) {
        matrix_ = computeStampMatrix(*stamp_);
        matrixValid_ = true;
    }

    // The odd size gives the stamp a centre pixel: a half-width of 5 makes 11 columns, with column
    // 5 in the middle.
    const int32_t halfWidth = halfExtent(matrix_.m00, matrix_.m01);
    const int32_t halfHeight = halfExtent(matrix_.m10, matrix_.m11);
    sizeX = 2 * halfWidth + 1;
    sizeY = 2 * halfHeight + 1;
    sizeZ = 1;
    // Shifts column 0 so that the stamp's centre column falls on the centre of the distance table;
    // negative when the stamp is wider than the table.
    tableOffset_ = kMaxTableHalfWidth - halfWidth;
    // Validated first, because its channels, colour model and coordinate space are copied next.
    colour->validate();
    channels = colour->getChannels();
    colorModel = colour->colorModel;
    coordinateSpace = colour->coordinateSpace;
    needsRender_ = true;

    // The memory image sizes its buffer (cleared when the size changed).
    ilDKMemoryImg::update();
    if (status != 0)
        return;
    // Strides count 8-bit elements: 4 channels and 11 columns give a pixel stride of 4 and a row
    // stride of 44.
    channelStride_ = 1;
    pixelStride_ = channels;
    rowStride_ = channels * sizeX;
    planeStride_ = rowStride_ * sizeY;
    // Set only for a one-pixel colour with four interleaved channels.
    fastPath_ = colourRamp_ && channels == 4 && pixelStride_ == 4 && channelStride_ == 1;
    byteSize_ = int32_t(dataTypeBytes(DataType::UChar, int64_t(sizeX) * sizeY * channels));
    // Comes last because it compares the source sizes with the final sizeX and sizeY and reads the
    // table offset and the ramp.
    chooseFillRoutine(colour);
}

void ILStampImg::setUpRadius() {
    float radius = stamp_->radius();
    if (radius > 255.0f) {
        oxrPrintf("OXR: Warning -- clamping stamp radius. (%f)\n", double(radius));
        // The radius is read back after being set, so the table is built from the value the stamp
        // actually holds.
        stamp_->setRadius(radius);
        radius = stamp_->radius();
    }
    int32_t size = profileLutSize(radius);
    if (size > kMaxLutSize) {
        oxrPrintf("OXR: Warning -- Clamping profile LUT size (%d)\n", size);
        size = kMaxLutSize;
    }
    lutSize_ = size;
    if (!radiusLut_) {
        oxrPrintf("OXR: Warning -- bad profile scaling LUT\n");
        return;
    }
    if (status != 0)
        return;
    radiusLut_[0] = 0;
    // Stretches distances 1 to size over the 4096 profile positions. With size 1000, f is 4.095
    // and entry 500 maps to 2047, the fraction being cut off.
    const float f = (1.0f / float(size)) * 4095.0f;
    float fi = 1.0f;
    for (int32_t i = 1; i <= size; ++i, fi += 1.0f)
        radiusLut_[i] = uint16_t(fi * f);
    // Distances beyond the rim all point at the outside entry of the profile row.
    for (int32_t i = size + 1; i < kRadiusLutEntries; ++i)
        radiusLut_[i] = StampTables::kOutside;
}

void ILStampImg::buildScaledProfile() {
    tableIndex_ = profileTableIndex(stamp_->opacity());
    // The rows lie one after another, kRowLength entries each, and the opacity index selects one.
    const uint16_t* row = (profileRows_ ? profileRows_ : zeroProfileRows()) +
                          tableIndex_ * ProfileLut::kRowLength;
    for (int32_t i = 0; i < kRadiusLutEntries; ++i)
        scaledProfile_[i] = row[radiusLut_ ? radiusLut_[i] : StampTables::kOutside];
    // The table is longer than the radius LUT; the tail holds zeros, so indices from 4096 to 5815
    // read as no coverage.
    std::fill(scaledProfile_ + kRadiusLutEntries, scaledProfile_ + kScaledProfileEntries,
              uint16_t(0));
    // From 160 cells upwards the profile is used unfiltered.
    if (lutSize_ >= kSoftenedLutSize)
        return;
    // Small stamps get their edge softened by a 16-tap box filter over the
    // profile (mirrored at the centre), so that they do not alias.
    const int32_t n = std::min(lutSize_ + 8, kSoftenedLutSize);
    // Results go to a separate buffer because later windows still read unfiltered neighbours.
    uint16_t filtered[kSoftenedLutSize];
    for (int32_t i = 0; i < n; ++i) {
        int32_t sum = 0;
        // Sixteen taps, hence the shift by 4 below. Near the centre negative positions are
        // mirrored: i = 2 with j = -7 reads entry 5. Sixteen 16-bit values fit easily in the
        // 32-bit sum.
        for (int32_t j = -7; j <= 8; ++j)
            sum += scaledProfile_[std::abs(i + j)];
        filtered[i] = uint16_t(sum >> 4);
    }
    std::copy(filtered, filtered + n, scaledProfile_);
}

void ILStampImg::buildColourRamp(ilImage* colour) {
    if (!colour) {
        freeRamp();
        status = ilStatus::SourceMissing;
        return;
    }
    colour->validate();
    // Only a one-pixel source can be tabulated; for a larger one the missing ramp tells
    // chooseFillRoutine() to read the colour image.
    if (colour->getWidth() != 1 || colour->getHeight() != 1) {
        freeRamp();
        return;
    }
    const int32_t c = colour->getChannels();
    if (c <= 0) {
        freeRamp();
        return;
    }
    // An existing ramp is reused when it has room for c channels, so rampChannels_ is the
    // allocated capacity and may exceed the current channel count.
    if (!colourRamp_ || rampChannels_ < c) {
        freeRamp();
        rampChannels_ = c;
        colourRamp_ = new (std::nothrow) uint8_t[size_t(256) * size_t(c)];
        if (!colourRamp_)
            return;
    }
    std::vector<uint8_t> pixel(size_t(c), 0);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, c);
    // On a failed read the ramp is dropped, so stale colours are not used.
    if (colour->readRegion(0, 0, 0, 1, 1, 1, pixel.data(), 0, 0, 0, 1, 1, 1, &layout) != 0) {
        freeRamp();
        return;
    }
    // Each entry is the colour scaled by coverage i / 256, rounded down: 200 at i = 128 becomes
    // 100, and 255 at i = 255 becomes 254.
    for (int32_t i = 0; i < 256; ++i)
        for (int32_t k = 0; k < c; ++k)
            colourRamp_[i * c + k] = uint8_t((pixel[size_t(k)] * i) >> 8);
}

void ILStampImg::freeRamp() {
    delete[] colourRamp_;
    // Must become null: the null pointer both selects the image-source routines and makes the next
    // build allocate again.
    colourRamp_ = nullptr;
}

void ILStampImg::chooseFillRoutine(ilImage* colour) {
    bool transformed =
        stamp_->aspect() != 1.0f || stamp_->rotation() != 0.0f || !stamp_->transform().isIdentity();
    bool textured = false;
    if (ilImage* texture = textureImage(stamp_)) {
        textured = true;
        texture->validate();
        // The untransformed routines need a texture that matches the stamp pixel for pixel;
        // another size needs resampling.
        if (texture->getWidth() != sizeX || texture->getHeight() != sizeY)
            transformed = true;
    }
    const bool imageSource = colourRamp_ == nullptr;
    if (imageSource && (colour->getWidth() != sizeX || colour->getHeight() != sizeY))
        transformed = true;
    // The untransformed routines read the distance table around its centre,
    // which holds half-widths up to 255 cells; a stamp that does not
    // quantise its radius can be larger.
    if (tableOffset_ < 0)
        transformed = true;
    // The number is three bits: 1 for textured, 2 for a colour image, 4 for transformed. A
    // rotated, textured stamp with a one-pixel colour gets 5.
    fillRoutine_ = 4 * int32_t(transformed) + int32_t(textured) + 2 * int32_t(imageSource);
}

StampFillInputs ILStampImg::fillInputs() {
    // Validation comes first because it may reallocate the buffer and rebuild the tables. The
    // pointers collected below are borrowed and go stale at the next rebuild.
    validate();
    StampFillInputs in;
    in.matrix = matrix_;
    in.width = sizeX;
    in.height = sizeY;
    in.channels = channels;
    in.pixelStride = pixelStride_;
    in.rowStride = rowStride_;
    in.channelStride = channelStride_;
    in.colorModel = colorModel;
    in.tableOffset = tableOffset_;
    in.scaledProfile = scaledProfile_;
    const uint16_t* rows = profileRows_ ? profileRows_ : zeroProfileRows();
    // The index is -1 until a table has been built; row 0 is used then.
    in.profileRow = rows + std::max(tableIndex_, int32_t(0)) * ProfileLut::kRowLength;
    in.ramp = colourRamp_;
    in.fastPath = fastPath_;
    in.texture = textureImage(stamp_);
    in.colour = colourSourceImage(stamp_);
    in.textureSource = stamp_ ? stamp_->textureSource() : nullptr;
    in.paintSource = stamp_ ? stamp_->paintSource() : nullptr;
    in.radius = stamp_ ? stamp_->radius() : 0.0f;
    in.aspect = stamp_ ? stamp_->aspect() : 1.0f;
    in.pixels = static_cast<uint8_t*>(getBuffer());
    return in;
}

int32_t ILStampImg::render() {
    // Without a buffer there is nothing to fill, and the pending flag is cleared so that later
    // accesses do not retry.
    if (!getBuffer()) {
        needsRender_ = false;
        return status;
    }
    status = runStampFill(fillRoutine_, fillInputs());
    needsRender_ = false;
    return status;
}

int32_t ILStampImg::prepareForAccess() {
    // Validation must precede the flag test, since update() is what sets needsRender_ again after
    // a change.
    const int32_t s = validate();
    if (s != 0)
        return s;
    if (needsRender_)
        return render();
    return 0;
}

int32_t ILStampImg::readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                               void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx,
                               int32_t bny, int32_t bnz, const PixelLayout* layout) {
    if (const int32_t s = prepareForAccess())
        return s;
    return ilDKMemoryImg::readRegion(x, y, z, nx, ny, nz, buffer, bx, by, bz, bnx, bny, bnz,
                                     layout);
}

int32_t ILStampImg::copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                               ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                               const PixelLayout* layout, bool intoThis) {
    // Pending pixels are computed before a copy in either direction; a render left for later would
    // overwrite what was copied in.
    if (const int32_t s = prepareForAccess())
        return s;
    return ilDKMemoryImg::copyRegion(x, y, z, nx, ny, nz, other, ox, oy, oz, layout, intoThis);
}

int32_t ILStampImg::requestPages(ilPageRequest* requests, int32_t flags, int32_t count) {
    if (const int32_t s = prepareForAccess())
        return s;
    return ilDKMemoryImg::requestPages(requests, flags, count);
}
