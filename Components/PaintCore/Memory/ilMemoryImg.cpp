/*
 * Keeps a whole image in one contiguous buffer and serves region and page calls from it. Region
 * calls and requestPages validate first, which runs update when a change is pending; a nonzero
 * status ends the call before any pixel moves. Reads, writes and fills then describe both sides as
 * PixelBlocks for copyPixels, while copyRegion hands buffer_ to the other image. The value of
 * ownedBytes_ tells an owned buffer (above 0) from a caller's, and the single page record is
 * rebuilt on demand because update drops it.
 */
#include "Components/PaintCore/Memory/ilMemoryImg.h"

#include <cstring>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/PixelBlock.h"

const ilTypeNode ilMemoryImg::typeNode = {"ilMemoryImg", &ilImage::typeNode};

namespace {

/// The single page record of a memory image: carries the image's sizes and
/// channel count in place of an origin, and poisons itself when deleted.
class ilMemoryPage : public ilPage {
public:
    ilMemoryPage(int32_t sx, int32_t sy, int32_t sz, int32_t sc, void* pixels)
        : ilPage(sx, sy, sz, sc, pixels) {}
    // Leaves the pixels alone: they belong to the image or its caller, not to this record.
    ~ilMemoryPage() override {
        x = y = z = c = int32_t(0xdeadbeef);
        signature = 0xdeadbeef;
        data = reinterpret_cast<void*>(uintptr_t(0xdeadbeef));
    }
};

// A count without a model of its own, such as 0 or 2, gives MultiSpectral.
int32_t modelForChannels(int32_t n) {
    switch (n) {
    case 1:
        return ColorModel::GreyMinBlack;
    case 3:
        return ColorModel::RGB;
    case 4:
        return ColorModel::RGBA;
    default:
        return ColorModel::MultiSpectral;
    }
}

/// The caller's side of a region transfer, in image coordinates.
struct CallerSide {
    ImageBox region;
    PixelBlock block;
};

// Builds the block for the caller's buffer. The region says which pixels are wanted, the buffer
// box where the buffer's pixels lie, and both are mapped from the layout's space into the image's.
// Without a layout, or with space 0, the coordinates are taken as image coordinates. A layout
// channel count of 0 stands for the image's own count.
CallerSide callerSide(ilImage& image, int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                      int32_t nz, void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx,
                      int32_t bny, int32_t bnz, const PixelLayout* layout) {
    const int32_t n = (layout && layout->channels != 0) ? layout->channels : image.channels;
    ImageBox region(x, y, z, nx, ny, nz);
    ImageBox bufferBox(bx, by, bz, bnx, bny, bnz);
    int32_t mirror = 0;
    bool swap = false;
    if (layout && layout->coordinateSpace != 0) {
        region = mapBox(layout->coordinateSpace, region, image.coordinateSpace, image.sizeX,
                        image.sizeY);
        bufferBox = mapBox(layout->coordinateSpace, bufferBox, image.coordinateSpace, image.sizeX,
                           image.sizeY, mirror, swap);
    }
    CallerSide side;
    side.region = region;
    side.block = PixelBlock::makeBuffer(
        buffer, layout ? layout->dataType : image.dataType, layout ? layout->order : image.order, n,
        layout ? layout->channelList : nullptr, bufferBox.nx, bufferBox.ny, bufferBox.nz,
        bufferBox.x, bufferBox.y, bufferBox.z, layout ? layout->firstChannel : 0);
    // The clip confines the copy to the requested region even when the buffer covers more.
    // computeSteps comes last, once the mirror and transpose flags from the mapping are set.
    side.block.setClip(region);
    side.block.mirrorX = (mirror & 1) != 0;
    side.block.mirrorY = (mirror & 2) != 0;
    side.block.transposed = swap;
    side.block.computeSteps();
    return side;
}

/// The image's whole buffer as a block of the copy engine.
PixelBlock wholeImage(const ilMemoryImg& image) {
    return PixelBlock::makeBuffer(image.getBuffer(), image.dataType, image.order, image.channels,
                                  nullptr, image.sizeX, image.sizeY, image.sizeZ, 0, 0, 0, 0);
}

} // namespace

ilMemoryImg::ilMemoryImg() {
    initMemory(ilSize(0, 0, 1, 0), DataType::Any, DimensionOrder::Any);
}

// With a null buffer this acts like the allocating constructor, since update allocates whenever
// buffer_ is null.
ilMemoryImg::ilMemoryImg(void* buffer, const ilSize& size, int32_t type, int32_t ord) {
    initMemory(size, type, ord);
    buffer_ = buffer;
}

ilMemoryImg::ilMemoryImg(void* buffer, const ilSize& size, int32_t type, int32_t ord, int32_t,
                         int32_t)
    : ilMemoryImg(buffer, size, type, ord) {}

ilMemoryImg::ilMemoryImg(const ilSize& size, int32_t type, int32_t ord) {
    initMemory(size, type, ord);
}

// Validates the source first so that the size, type and order copied here are current. Without
// keepSynced the closing pull validates this image, which allocates the buffer, and then reads
// once; with it, the pixels are read by update instead. A null source leaves status 18, and update
// arrives at 18 again because builtFromSource_ is set.
ilMemoryImg::ilMemoryImg(ilImage* src, bool keepSynced) {
    builtFromSource_ = true;
    if (!src) {
        initMemory(ilSize(0, 0, 0, 0), DataType::Any, DimensionOrder::Any);
        status = 18;
        return;
    }
    src->validate();
    initMemory(src->getSize(), src->dataType, src->order);
    setInput(src, 0);
    setSource(src); // counted only when the source is of the paged family
    keepSynced_ = keepSynced;
    if (!keepSynced)
        pullFromSource();
}

// Sets the starting attributes directly, without recording them as explicit, so a source may still
// replace them in update. The added allowedChanges bits let markAltered accept changes of type,
// order, sizes, space and model.
void ilMemoryImg::initMemory(const ilSize& size, int32_t type, int32_t ord) {
    inputSlots = 1;
    sizeX = size.x;
    sizeY = size.y;
    sizeZ = size.z;
    channels = size.c;
    dataType = type;
    order = ord;
    coordinateSpace = CoordinateSpace::LowerLeft;
    colorModel = modelForChannels(channels);
    defaultMinMax(false);
    pageX = sizeX;
    pageY = sizeY;
    pageZ = sizeZ;
    pageC = channels;
    pageBytes = imageBytesAsInt(dataType, sizeX, sizeY, sizeZ, channels);
    allowedChanges |=
        ilChange::DataType | ilChange::Order | ilChange::Sizes | ilChange::Space | ilChange::Model;
}

// Dependents are detached while the buffer still exists, and the page record goes before the
// memory it points to.
ilMemoryImg::~ilMemoryImg() {
    detachDependents();
    dropPageRecord();
    freeOwnedBuffer();
}

const char* ilMemoryImg::getTypeName() const {
    return "Memory";
}

const ilTypeNode* ilMemoryImg::getTypeChain() const {
    return &typeNode;
}

// Leaves a caller's buffer and its pointer untouched, so a function that replaces the buffer must
// assign buffer_ afterwards.
void ilMemoryImg::freeOwnedBuffer() {
    if (ownedBytes_ > 0 && buffer_)
        ktFree(buffer_);
    if (ownedBytes_ > 0)
        buffer_ = nullptr;
    ownedBytes_ = 0;
}

// Pages given out by requestPages are this very record, so pointers to it must not be used after
// this call.
void ilMemoryImg::dropPageRecord() {
    delete page_;
    page_ = nullptr;
}

// Ends with ownedBytes_ at 0, so the new memory is treated as the caller's. Passing null makes the
// next update allocate an owned buffer.
void ilMemoryImg::setBuffer(void* memory) {
    freeOwnedBuffer();
    buffer_ = memory;
    markAltered(ilChange::Content);
}

// Marks no change, so the page record is dropped here rather than left to the next update.
// Ownership needs bytes above 0, and bytes should match the image's size: if it differs, the next
// update frees the memory and allocates a cleared buffer.
void ilMemoryImg::adoptBuffer(void* memory, int64_t bytes, bool own) {
    dropPageRecord();
    freeOwnedBuffer();
    buffer_ = memory;
    ownedBytes_ = own ? bytes : 0;
}

// Switching on marks the image so that the next update reads the source. Switching off keeps the
// pixels already held.
void ilMemoryImg::setKeepSynced(bool flag) {
    if (flag && !keepSynced_)
        markAltered(ilChange::Content);
    keepSynced_ = flag;
}

// Validating first brings inputSource_ and buffer_ up to date. The layout describes this image's
// buffer, so the source delivers samples in this image's type, order and space.
void ilMemoryImg::pullFromSource() {
    if (validate() != 0 || !inputSource_ || !buffer_)
        return;
    PixelLayout layout(dataType, order, channels, nullptr, 0, coordinateSpace, 0);
    inputSource_->readRegion(0, 0, 0, sizeX, sizeY, sizeZ, buffer_, 0, 0, 0, sizeX, sizeY, sizeZ,
                             &layout);
}

// A synced image is only marked here; its pixels are read again by the next update.
void ilMemoryImg::refresh() {
    markAltered(ilChange::Content);
    if (!keepSynced_ && inputCount() > 0)
        pullFromSource();
}

// The mark gives update another chance to allocate after a refusal. A buffer that already has the
// right byte count is kept even when the new bound is smaller.
void ilMemoryImg::allowSize(int32_t maxSide, int64_t maxPixels) {
    maxSide_ = maxSide;
    maxPixels_ = maxPixels;
    markAltered(ilChange::Content);
}

bool ilMemoryImg::sizeAllowed() const {
    // One channel of UChar makes the byte count equal the pixel count. By default 30000 x 1365
    // (40,950,000) passes and 30000 x 1366 (40,980,000) does not. The side limit does not apply to
    // z.
    return sizeX <= maxSide_ && sizeY <= maxSide_ &&
           imageBytes(DataType::UChar, sizeX, sizeY, sizeZ, 1) <= maxPixels_;
}

void ilMemoryImg::update() {
    status = 0;
    inputSource_ = static_cast<ilImage*>(inputWithKey(0));
    bool sourceFailed = builtFromSource_ && !inputSource_;
    if (inputSource_) {
        ilImage* s = inputSource_;
        if (s->validate() != 0) {
            sourceFailed = true;
        } else {
            // Attributes set explicitly on this image win over those of the source.
            const uint32_t ex = explicitAttributes;
            if (!(ex & ilChange::Model))
                colorModel = s->colorModel;
            if (!(ex & ilChange::DataType))
                dataType = s->dataType;
            if (!(ex & ilChange::Order))
                order = s->order;
            if (!(ex & ilChange::Space))
                coordinateSpace = s->coordinateSpace;
            if (!(ex & ilChange::MinValue))
                minValue = s->minValue;
            if (!(ex & ilChange::MaxValue))
                maxValue = s->maxValue;
            if (!(ex & ilChange::FillValue))
                fillValue = s->fillValue;
            // Asked for only after coordinateSpace is settled, because the size is expressed in
            // that space.
            ilSize size = s->getSizeIn(coordinateSpace);
            // Sizes joins the bits of x, y, z and channels (0x20 + 0x40 + 0x80 + 0x100 = 0x1E0),
            // and each is inherited separately. With only SizeX explicit, x stays and the other
            // three follow the source.
            const bool anySet = (ex & ilChange::Sizes) != 0;
            if (!anySet || !(ex & ilChange::SizeX))
                sizeX = size.x;
            if (!anySet || !(ex & ilChange::SizeY))
                sizeY = size.y;
            if (!anySet || !(ex & ilChange::SizeZ))
                sizeZ = size.z;
            if (!anySet || !(ex & ilChange::Channels))
                channels = size.c;
        }
    } else {
        defaultColorModel(false);
        defaultMinMax(false);
    }
    pageX = sizeX;
    pageY = sizeY;
    pageZ = sizeZ;
    pageC = channels;
    pageBytes = imageBytesAsInt(dataType, sizeX, sizeY, sizeZ, channels);

    checkColorModel();
    // Kept aside because a failed source, missing attributes or a missing buffer take precedence
    // over a model mismatch.
    const bool modelMismatch = status == 19;
    // The old record holds the previous sizes and buffer address, so it goes before the buffer can
    // be replaced.
    dropPageRecord();

    if (!buffer_ || ownedBytes_ > 0) {
        const int64_t need = imageBytes(dataType, sizeX, sizeY, sizeZ, channels);
        // Only the byte count is compared. Going from 100 x 50 to 50 x 100 with the same type and
        // channels keeps the buffer and its bytes.
        if (need != ownedBytes_ || !buffer_) {
            freeOwnedBuffer();
            // Beyond the bound there is no buffer (status 10 below): a size
            // from a file or a caller's arithmetic must not clear gigabytes.
            if (need > 0 && sizeAllowed()) {
                buffer_ = ktMalloc(size_t(need));
                // A new buffer starts cleared: its old pixels are gone, and
                // readers must not see uninitialised memory.
                if (buffer_) {
                    std::memset(buffer_, 0, size_t(need));
                    ownedBytes_ = need;
                }
            }
        }
    }

    // Counting in UChar finds a zero size or channel count without depending on dataType, which
    // may still be Any.
    const bool incomplete = dataType == DataType::Any || order == DimensionOrder::Any ||
                            imageBytes(DataType::UChar, sizeX, sizeY, sizeZ, channels) == 0;
    // The first match wins: an empty image has no buffer either, yet reports 7 rather than 10.
    if (sourceFailed)
        status = 18;
    else if (incomplete)
        status = 7;
    else if (!buffer_)
        status = 10;
    else if (modelMismatch)
        status = 19;
    // A model mismatch alone does not stop the update, since the buffer exists and can still be
    // filled from the source.
    if (status != 0 && status != 19)
        return;

    ilImage::update();
    // Reads directly instead of through pullFromSource, which would call validate again in the
    // middle of this update.
    if (keepSynced_ && inputSource_) {
        PixelLayout layout(dataType, order, channels, nullptr, 0, coordinateSpace, 0);
        inputSource_->readRegion(0, 0, 0, sizeX, sizeY, sizeZ, buffer_, 0, 0, 0, sizeX, sizeY,
                                 sizeZ, &layout);
    }
}

int32_t ilMemoryImg::readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                                void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx,
                                int32_t bny, int32_t bnz, const PixelLayout* layout) {
    int32_t result = validate();
    if (result != 0)
        return result;
    // An empty region reads nothing (an empty clip box would otherwise stand
    // for the whole buffer).
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    CallerSide side =
        callerSide(*this, x, y, z, nx, ny, nz, buffer, bx, by, bz, bnx, bny, bnz, layout);
    PixelBlock image = wholeImage(*this);
    copyPixels(side.block, image);
    // Every requested pixel outside the image receives the fill value.
    ImageBox inside(0, 0, 0, sizeX, sizeY, sizeZ);
    // The image's own box is excluded so that the fill leaves the copied pixels alone. With a
    // width of 100, a read of 20 pixels from x = 90 copies 90 to 99 and fills 100 to 109.
    PixelBlock fill = PixelBlock::makeConstant(fillValue, &inside, nullptr, 0);
    copyPixels(side.block, fill);
    return 0;
}

int32_t ilMemoryImg::writeRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                 int32_t nz, void* buffer, int32_t bx, int32_t by, int32_t bz,
                                 int32_t bnx, int32_t bny, int32_t bnz, const PixelLayout* layout) {
    int32_t result = validate();
    if (result != 0)
        return result;
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    CallerSide side =
        callerSide(*this, x, y, z, nx, ny, nz, buffer, bx, by, bz, bnx, bny, bnz, layout);
    PixelBlock image = wholeImage(*this);
    copyPixels(image, side.block);
    // Quiet marks the dependents without a recompute here. A Content mark would make a synced
    // image read its source again and overwrite the pixels just written.
    markAltered(ilChange::Quiet);
    return 0;
}

int32_t ilMemoryImg::fillRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                                const void* samples, const PixelLayout* layout,
                                const ImageBox* exclude) {
    int32_t result = validate();
    if (result != 0)
        return result;
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    const int32_t n = (layout && layout->channels != 0) ? layout->channels : channels;
    PixelValue value;
    // The sample is converted to the image's type once, before the copy. Without a layout the
    // samples must already be in that type, with one value per image channel.
    if (layout && layout->dataType != dataType) {
        value.setType(layout->dataType, n, samples);
        value.convert(value, dataType, value.channels);
    } else {
        value.setType(dataType, n, samples);
    }
    ImageBox box(x, y, z, nx, ny, nz);
    ImageBox excluded;
    if (exclude)
        excluded = *exclude;
    // The excluded box is given in the caller's space like the filled box, so both need the same
    // mapping.
    if (layout && layout->coordinateSpace != 0) {
        box = mapBox(layout->coordinateSpace, box, coordinateSpace, sizeX, sizeY);
        if (exclude)
            excluded = mapBox(layout->coordinateSpace, excluded, coordinateSpace, sizeX, sizeY);
    }
    PixelBlock image = wholeImage(*this);
    image.setClip(box);
    PixelBlock constant = PixelBlock::makeConstant(value, exclude ? &excluded : nullptr,
                                                   layout ? layout->channelList : nullptr,
                                                   layout ? layout->firstChannel : 0);
    copyPixels(image, constant);
    markAltered(ilChange::Quiet);
    return 0;
}

// Matches pixel (x, y, z) here with (ox, oy, oz) in other and lets other do the transfer straight
// to or from buffer_.
int32_t ilMemoryImg::copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                                ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                                const PixelLayout* layout, bool intoThis) {
    int32_t result = validate();
    if (result != 0)
        return result;
    if (!other)
        return 14;
    // Copies between colour models are not provided by the copy engine.
    if (needsColorModelConversion(other, layout))
        return 20;

    PixelLayout otherLayout(dataType, order, channels, nullptr, 0, coordinateSpace, 0);
    if (layout) {
        // Only the channel selection is taken from the caller's layout. Type, order and space must
        // describe buffer_, which is what other reads or writes through this layout.
        otherLayout = *layout;
        otherLayout.dataType = dataType;
        otherLayout.order = order;
        otherLayout.coordinateSpace = coordinateSpace;
    }
    // The offset from this image's coordinates to those of other. With x = 10 and ox = 50, dx is
    // 40: this image's column 0 lies at 40 in other, and the transfer starts at 10 + 40 = 50.
    const int32_t dx = ox - x, dy = oy - y, dz = oz - z;
    int32_t cx = x, cy = y, cz = z, cnx = nx, cny = ny, cnz = nz;
    clipBox(cx, cy, cz, cnx, cny, cnz, false);
    const ImageBox bufferBox(dx, dy, dz, sizeX, sizeY, sizeZ);
    if (intoThis) {
        result = other->readRegion(cx + dx, cy + dy, cz + dz, cnx, cny, cnz, buffer_, bufferBox.x,
                                   bufferBox.y, bufferBox.z, bufferBox.nx, bufferBox.ny,
                                   bufferBox.nz, &otherLayout);
    } else {
        result = other->writeRegion(cx + dx, cy + dy, cz + dz, cnx, cny, cnz, buffer_, bufferBox.x,
                                    bufferBox.y, bufferBox.z, bufferBox.nx, bufferBox.ny,
                                    bufferBox.nz, &otherLayout);
        if (result == 0) {
            // The part of the request outside this image takes its fill value.
            const bool useFill = fillValue.channels == channels;
            PixelLayout fillLayout = otherLayout;
            if (useFill)
                fillLayout.dataType = fillValue.type;
            // Fills the full request except the box this image covers. With a width of 100, x =
            // 90, nx = 20 and ox = 0, that box spans -90 to 9 in other, so 0 to 9 keep the copied
            // pixels and 10 to 19 are filled.
            result =
                other->fillRegion(ox, oy, oz, nx, ny, nz, useFill ? fillValue.samples : nullptr,
                                  &fillLayout, &bufferBox);
        }
    }
    if (result == 0)
        markAltered(ilChange::Quiet);
    return result;
}

// Every request inside the image or its margins gets the same record, whichever pixel it names.
// One outside gets a null page with status 0, so callers must test the page and not just the
// status.
int32_t ilMemoryImg::requestPages(ilPageRequest* requests, int32_t, int32_t count) {
    int32_t result = validate();
    if (result != 0)
        return result;
    for (int32_t i = 0; i < count; ++i) {
        ilPageRequest& r = requests[i];
        r.status = 0;
        r.page = nullptr;
        if (r.x >= -marginX && r.x < sizeX && r.y >= -marginY && r.y < sizeY && r.z >= -marginZ &&
            r.z < sizeZ && r.c >= 0 && r.c < channels) {
            if (!page_)
                page_ = new ilMemoryPage(sizeX, sizeY, sizeZ, channels, buffer_);
            r.page = page_;
        }
    }
    return 0;
}

// Nothing to give back: the record belongs to the image and lives until the next update,
// adoptBuffer or destruction.
void ilMemoryImg::releasePages(ilPageRequest*, int32_t) {}

void ilMemoryImg::writeBackToSource() {
    ilImage* s = getSource();
    if (!s)
        return;
    validate();
    // The call is made on the source, so the final true means into the source, with this image as
    // the one read.
    s->copyRegion(0, 0, 0, sizeX, sizeY, sizeZ, this, 0, 0, 0, nullptr, true);
}
