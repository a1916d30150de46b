/*
 * Keeps a 2D image as 128 x 128 pages in a directory and handles its life cycle, its link to a
 * source image, and its bounds and fill value. A smart source is linked rather than copied: the
 * new image registers as its follower and holds a counted reference, while any other source has
 * its pixels copied in during construction. Before a source goes away, its followers bind their
 * pages and move on to the source's own source. Bounds live both in dataBounds and in the
 * directory: update() pushes them into the directory, getBounds() reads them back. Changes made
 * between validations are settled in update(), so methods validate before relying on sizes or
 * bounds.
 */
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <cstdlib>
#include <cstring>

#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/SmartImagePlacement.h"
#include "Components/PaintCore/Stores/SmartPageList.h"

const ilTypeNode ilSmartImage::typeNode = {"ilSmartImage", &ilImage::typeNode};

namespace {

// Null gives false, so callers can test an optional image directly. A true result is what
// justifies the static_casts to ilSmartImage in this unit.
bool isSmartKind(const ilImage* image) {
    return image && image->imageKind == ilSmartImage::kImageKind;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

ilSmartImage::ilSmartImage(ilImage* like, bool flagA, bool flagB) {
    // Both flags are expected to be false; they have no other effect here.
    checkConsistency(!flagA && !flagB);
    if (like) {
        like->validate();
        fillValue = like->fillValue;
    } else {
        fillValue = zeroPixelRGBA;
    }
    initialise(like);
}

ilSmartImage::ilSmartImage(const PixelValue& fill) {
    fillValue = fill;
    initialise(nullptr);
}

// Expects fillValue to be set already: channels, data type and the directory's fill word are
// derived from it when there is no image to follow.
void ilSmartImage::initialise(ilImage* like) {
    smartSignature = kAliveSignature;
    status = 0;
    ++SmartImageCache::instance()->liveSmartImages;
    directory.owner = this;
    dataBounds = reportedBounds = sourceBox = writtenBox = ImageBox(0, 0, 0, 0, 0, 1);
    holdBounds = 0;
    placement = nullptr;
    if (like) {
        inputSlots = 1;
        setInput(like, 0);
        if (like->dataType == DataType::Bit)
            status = 18;
    } else {
        inputSlots = 0;
    }

    // Run twice, because channels and dataType may be replaced by those of like in between. With
    // 1-byte samples a page takes 128 x 128 x 4 = 65536 bytes for four channels and 16384 for one.
    auto setPageGeometry = [this] {
        order = DimensionOrder::Interleaved;
        coordinateSpace = CoordinateSpace::LowerLeft;
        defaultMinMax(false);
        imageKind = kImageKind;
        pageX = 128;
        pageY = 128;
        pageZ = 1;
        pageC = channels;
        pageBytes = static_cast<int32_t>(dataTypeBytes(dataType, 128 * 128 * channels));
    };
    sizeX = 0;
    sizeY = 0;
    sizeZ = 1;
    channels = fillValue.channels;
    dataType = DataType::UChar;
    setPageGeometry();
    // Pixels are stored in 1 or 4 bytes, so any channel count other than 1 takes 4.
    directory.setBytesPerPixel(channels == 1 ? 1 : 4);

    if (like) {
        like->validate();
        sizeX = like->sizeX;
        sizeY = like->sizeY;
        sizeZ = like->sizeZ;
        channels = like->channels;
        dataType = like->dataType;
        colorModel = like->colorModel;
        directory.setBytesPerPixel(channels == 1 ? 1 : 4);
        directory.configureFromImage(like);
        ilImage::setFillValue(like->fillValue);
        if (isSmartKind(like)) {
            auto* smart = static_cast<ilSmartImage*>(like);
            // This reference pairs with the follower entry made below; the destructor or
            // setSource() gives both back together.
            like->ref();
            like->validate();
            dataBounds = smart->dataBounds;
            smart->addFollower(this);
        } else {
            dataBounds = ImageBox(0, 0, 0, like->sizeX, like->sizeY, like->sizeZ);
        }
        // Only one plane is kept, whatever depth like has.
        dataBounds.z = 0;
        dataBounds.nz = 1;
        sourceBox = dataBounds;
        // A source that is not smart knows no followers, so its pixels are fetched now. It must
        // come after the bounds and the directory have been set up from like.
        if (!isSmartKind(like))
            copyRegionFrom(0, 0, 0, dataBounds.nx, dataBounds.ny, 1, like, 0, 0, 0, nullptr, true);
    } else {
        dataType = fillValue.type;
        defaultColorModel(false);
        dataBounds = ImageBox(0, 0, 0, 0, 0, 1);
        if (directory.fillPage && directory.fillPage->page &&
            directory.fillPage->page->state == SmartPage::StateConstant)
            directory.fillPage->page->constantValue = fillWord();
    }
    // Second run, now with the final channel count and data type.
    setPageGeometry();
    reportedBounds = dataBounds;
    if (isSmartKind(like)) {
        heldBounds = static_cast<ilSmartImage*>(like)->heldBounds;
        holdBounds = static_cast<ilSmartImage*>(like)->holdBounds;
    } else {
        heldBounds = dataBounds;
        holdBounds = 0;
    }
    // The clamp comes after heldBounds was taken, so heldBounds keeps the unclamped box;
    // reportedBounds is then set again to match the clamped one, and update() sees no difference.
    clampToValidRange(dataBounds.x, dataBounds.y, dataBounds.nx, dataBounds.ny);
    reportedBounds = dataBounds;
    directory.setBounds(dataBounds.x, dataBounds.y, dataBounds.nx, dataBounds.ny, true);
    setSizesFromBounds();
    directory.setFillValue(fillWord());
    ilImage::setFillValue(fillValue);
    trimPending = 0;
    checkConsistency(directory.fillPage != nullptr);
}

ilSmartImage::~ilSmartImage() {
    checkValid();
    --SmartImageCache::instance()->liveSmartImages;
    // Followers go first, while this image still has its source and pages: detachFollower() needs
    // both. It empties slots without shrinking the array, so the index stays good throughout the
    // loop.
    for (int32_t i = followerCount - 1; i >= 0; --i) {
        if (ilSmartImage* follower = followers[i]) {
            detachFollower(follower);
            followers[i] = nullptr;
        }
    }
    std::free(followers);
    followers = nullptr;
    followerCount = 0;
    ilImage* from = sourceImage();
    // Gives back the follower entry and the reference that only smart sources carry.
    if (isSmartKind(from)) {
        static_cast<ilSmartImage*>(from)->removeFollower(this);
        from->unref();
    }
    delete placement;
    placement = nullptr;
    // Marked dead before the directory is torn down, so isValid() already answers false from here
    // on.
    smartSignature = kDeadSignature;
    directory.destroy();
}

const char* ilSmartImage::getTypeName() const {
    return "ilSmartImage";
}

const ilTypeNode* ilSmartImage::getTypeChain() const {
    return &typeNode;
}

// Returns null for null or for another kind of image. The switch selects the test: the numeric
// kind tag, or a comparison of the first type name in the image's chain.
ilSmartImage* ilSmartImage::asSmartImage(ilImage* image) {
    if (!image)
        return nullptr;
    if (useNewImageId)
        return isSmartKind(image) ? static_cast<ilSmartImage*>(image) : nullptr;
    const char* key = image->getTypeNodeAt(0);
    return key && std::strcmp(key, "ilSmartImage") == 0 ? static_cast<ilSmartImage*>(image)
                                                        : nullptr;
}

bool ilSmartImage::isValid() const {
    return smartSignature == kAliveSignature && directory.isValid();
}

bool ilSmartImage::checkValid() const {
    if (isValid())
        return true;
    oxrPrintf("OXR: ERROR: Invalid ilSmartImage\n");
    checkConsistency(false);
    return false;
}

int32_t ilSmartImage::reservedRegionOp(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                       int32_t, int32_t, int32_t) {
    validate();
    return ilStatus::Refused;
}

// ---------------------------------------------------------------------------
// Source and followers

ilImage* ilSmartImage::sourceImage() const {
    // The source is the input under key 0, and it counts as present only when the next free key is
    // 1.
    return nextInputKey() == 1 ? static_cast<ilImage*>(inputWithKey(0)) : nullptr;
}

// Replaces the source and keeps the follower list in step with it: a smart source gets a reference
// and an entry for this image, and the previous smart source loses both. Null leaves the image
// without inputs.
void ilSmartImage::setSource(ilImage* image) {
    ilImage* old = sourceImage();
    if (isSmartKind(old)) {
        static_cast<ilSmartImage*>(old)->removeFollower(this);
        old->unref();
    }
    if (!image) {
        if (old)
            removeInput(old);
        inputSlots = 0;
        return;
    }
    inputSlots = 1;
    setInput(image, 0);
    if (isSmartKind(image)) {
        image->ref();
        static_cast<ilSmartImage*>(image)->addFollower(this);
    }
}

// Reuses the first empty slot before growing. With followers A, null, C, adding D fills slot 1 and
// followerCount stays 3.
void ilSmartImage::addFollower(ilSmartImage* follower) {
    for (int32_t i = 0; i < followerCount; ++i) {
        if (!followers[i]) {
            followers[i] = follower;
            return;
        }
    }
    auto* grown = static_cast<ilSmartImage**>(
        std::realloc(followers, sizeof(ilSmartImage*) * static_cast<size_t>(followerCount + 1)));
    if (!grown)
        oxrFatal("no memory for the followers of a smart image");
    followers = grown;
    followers[followerCount++] = follower;
}

// Empties the slot instead of closing the gap, so followerCount is the number of slots, not of
// followers, and loops over the array must expect null.
void ilSmartImage::removeFollower(ilSmartImage* follower) {
    for (int32_t i = 0; i < followerCount; ++i)
        if (followers[i] == follower)
            followers[i] = nullptr;
}

// Takes this image out of a chain: if C follows B and B follows A, detaching C from B makes it
// follow A. The pages are bound first because setSource() cuts the link to this image. That call
// already empties the follower's slot, so the last line then finds nothing left to remove.
void ilSmartImage::detachFollower(ilSmartImage* follower) {
    follower->bindAllPages();
    follower->setSource(sourceImage());
    removeFollower(follower);
}

// The empty loop is intended: walking the list in write mode over the data bounds is itself the
// work, and the handles are not needed here.
void ilSmartImage::bindAllPages() {
    SmartPageList list;
    list.build(directory, dataBounds.x, dataBounds.y, dataBounds.nx, dataBounds.ny, 1, false);
    int32_t px, py;
    while (list.next(px, py)) {
    }
}

// Null means the whole bounds. For a box reaching past them, say x 50 to 149 against bounds of 0
// to 99, pages are realized for 50 to 99 and the fill covers the box with that part passed as its
// exclusion.
void ilSmartImage::realizeRegion(const ImageBox* box) {
    ImageBox bounds;
    getBounds(&bounds);
    const ImageBox target = box ? ImageBox::intersect(bounds, *box) : bounds;
    SmartPageList list;
    list.build(directory, target.x, target.y, target.nx, target.ny, 0, false);
    int32_t px, py;
    while (SmartPageHandle* h = list.next(px, py))
        h->realize(SmartPageHandle::RealizeRead);
    const ImageBox fill = box ? *box : target;
    fillRegion(fill.x, fill.y, 0, fill.nx, fill.ny, 1, fillValue.samples, nullptr, &target);
}

// Walks the pages under writtenBox and skips those still marked pristine. A smart source receives
// the pages themselves by sharing; any other source receives copied pixels. Without a source,
// NoSource is both stored in status and returned.
int32_t ilSmartImage::writeBack() {
    validate();
    ilImage* s = sourceImage();
    if (!s) {
        status = ilStatus::NoSource;
        return status;
    }
    ilSmartImage* smart = asSmartImage(s);
    checkConsistency(s != this);
    SmartPageList list;
    list.build(directory, writtenBox.x, writtenBox.y, writtenBox.nx, writtenBox.ny, 0, false);
    int32_t px, py;
    int32_t result = 0;
    if (smart) {
        smart->checkValid();
        smart->validate();
        // A copy, since setFillValue() and the page loop below can change the source's bounds.
        const ImageBox b = smart->dataBounds;
        smart->setFillValue(fillValue);
        // What the source held outside this image's bounds is replaced by the fill value, so the
        // source ends up showing this image and not a mix of both.
        if (dataBounds != b)
            smart->fillRegion(b.x, b.y, 0, b.nx, b.ny, 1, fillValue.samples, nullptr, &dataBounds);
        while (SmartPageHandle* h = list.next(px, py)) {
            if (!h->page || h->page->pristine)
                continue;
            const ImageBox pageBox(px, py, 0, 128, 128, 1);
            smart->directory.growOwnerBounds(pageBox);
            // Both grids have pages at the same multiples of 128, so a page can go to the handle
            // at the same origin without moving pixels.
            smart->directory.pageAt(px, py, true)->share(h->page);
            smart->directory.extendBounds(px, py, 128, 128);
        }
        smart->markAltered(ilChange::Content);
    } else {
        PixelLayout layout(dataType, order, channels, nullptr, 0, coordinateSpace, 0);
        while (SmartPageHandle* h = list.next(px, py)) {
            if (!h->page || h->page->pristine)
                continue;
            // Constant or absent pixel memory must be made real before copying. A failure ends the
            // walk, and pages copied before it stay in the source.
            if (!h->realize(SmartPageHandle::RealizeRead)) {
                result = ilStatus::NoMemory;
                break;
            }
            h->copyToImage(s, px, py, &layout);
        }
    }
    return result;
}

void ilSmartImage::writeBackToSource() {
    writeBack();
}

// ---------------------------------------------------------------------------
// Data bounds and fill value

ImageBox* ilSmartImage::getBounds(ImageBox* out) {
    validate();
    // The directory has the last word on the bounds; dataBounds is brought back in line with it
    // after validation.
    dataBounds.x = directory.boundsX;
    dataBounds.y = directory.boundsY;
    dataBounds.nx = directory.boundsW;
    dataBounds.ny = directory.boundsH;
    reportedBounds = dataBounds;
    *out = reportedBounds;
    return out;
}

// Dependents hear of a change only when the box differs, but the directory is set each time
// because its own bounds may have moved away from dataBounds.
void ilSmartImage::setDataBounds(const ImageBox& box, bool keepPages) {
    checkConsistency(directory.fillPage != nullptr);
    if (box != dataBounds) {
        dataBounds = box;
        markAltered(ilChange::Content);
    }
    directory.setBounds(dataBounds.x, dataBounds.y, dataBounds.nx, dataBounds.ny, keepPages);
    checkConsistency(directory.fillPage != nullptr);
}

void ilSmartImage::growDataBounds(const ImageBox& box) {
    ImageBox grown = dataBounds;
    extendRange(grown.x, grown.nx, box.x, box.nx);
    extendRange(grown.y, grown.ny, box.y, box.ny);
    extendRange(grown.z, grown.nz, box.z, box.nz);
    setDataBounds(grown, true);
}

// With four channels the sample bytes are packed in memory order: 10, 20, 30, 40 gives 0x281E140A
// on a little-endian machine. Otherwise the word is the first sample alone.
uint32_t ilSmartImage::fillWord() const {
    if (channels == 4) {
        uint32_t word = 0;
        std::memcpy(&word, fillValue.samples, sizeof word);
        return word;
    }
    return fillValue.samples[0];
}

int32_t ilSmartImage::setFillValue(const PixelValue& value) {
    // Built from the argument, not with fillWord(), which reads the member that still holds the
    // old value at this point.
    uint32_t word = value.samples[0];
    if (channels == 4)
        std::memcpy(&word, value.samples, sizeof word);
    directory.setFillValue(word);
    const int32_t result = ilImage::setFillValue(value);
    ImageBox b;
    getBounds(&b);
    if (b.nx < 1 || b.ny < 1 || b.nz < 1) {
        // Trimming keeps pages that held the old fill value; with a new one
        // they would show stale pixels where the bounds grow again.
        directory.dropPagesOutsideBounds();
        return result;
    }
    // Border pages reach past the bounds and still show the old fill value there. For bounds of
    // 200 x 100 at the origin, the aligned box is 256 x 128, and the strip outside 200 x 100 gets
    // the new value while b is excluded.
    if (b.x % 128 != 0 || b.y % 128 != 0 || b.nx % 128 != 0 || b.ny % 128 != 0) {
        ImageBox aligned = b;
        ImageBox::alignToTiles(&aligned);
        fillRegion(aligned.x, aligned.y, 0, aligned.nx, aligned.ny, 1, value.samples, nullptr, &b);
    }
    // Returns the bounds to b, whatever the fill of the larger aligned box did to them, before
    // pages outside are dropped.
    setDataBounds(b, true);
    directory.dropPagesOutsideBounds();
    return result;
}

// Sizes run from the origin to the far corner, not across the box: x = -50 with nx = 200 gives
// 150. Empty bounds or bounds wholly below the origin give 1, so sizes stay positive.
void ilSmartImage::setSizesFromBounds() {
    sizeX = dataBounds.x + dataBounds.nx;
    sizeY = dataBounds.y + dataBounds.ny;
    sizeZ = dataBounds.z + dataBounds.nz;
    if (sizeX < 1)
        sizeX = 1;
    if (sizeY < 1)
        sizeY = 1;
    if (sizeZ < 1)
        sizeZ = 1;
}

// The order matters: the fill word reaches the directory before trimming, which looks for pages
// equal to it, and trimming comes before the bounds are compared and passed on. The status is
// cleared at the end, so an earlier NoSource from writeBack() lasts only until this runs.
void ilSmartImage::update() {
    checkConsistency(directory.fillPage != nullptr);
    ilImage::update();
    directory.setFillValue(fillWord());
    if (trimPending) {
        trimEmptyPages();
        trimPending = 0;
    }
    if (dataBounds != reportedBounds) {
        dataBounds.nz = 1;
        reportedBounds = dataBounds;
    }
    directory.setBounds(dataBounds.x, dataBounds.y, dataBounds.nx, dataBounds.ny, true);
    setSizesFromBounds();
    status = 0;
}
