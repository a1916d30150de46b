/*
 * Presents a store of pixel tiles as an ilImage, turning region reads, writes, fills and copies
 * into tile operations on tiledImage_. The constructors make the store, give it bounds and a fill,
 * and set the inherited attributes last; a memory shortage there is kept in constructionStatus_,
 * which update turns into the image's status. Region and page requests return any nonzero result
 * of validate before they touch the store. Writing goes in two steps, first preparing the tiles
 * and then storing pixels, and copies from other images end by collapsing tiles.
 */
#include "Components/PaintCore/Stores/ilKTTiledImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/PaintCore/Stores/ktTiledImageRegionOps.h"
#include "Components/PaintCore/Stores/ktTiledImageTileIterator.h"

using ktTiledImage::Rect;

const ilTypeNode ilKTTiledImage::typeNode = {"ilKTTiledImage", &ilImage::typeNode};

namespace {

/// Status of an operation that could not have all the tile memory it needed.
constexpr int32_t NoMemory = 10;
/// Status of an image whose channel count has no store.
constexpr int32_t NoStore = 19;
/// Side of the square chunks in which other images are copied in.
constexpr int32_t ChunkSide = 512;

/// A sample as a pixel byte: truncated toward zero, low byte kept (a value
/// that no integer holds gives 0).
uint8_t sampleByte(double value) {
    // Tested before the cast, because converting a NaN or a double beyond the int64_t range is
    // undefined in C++. The limit lies just below 2^63, about 9.22e18.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18)
        return 0;
    // Values wrap and are not clamped: 300.7 becomes 300 and then 44, and -1.5 becomes -1 and then
    // 255.
    return uint8_t(int64_t(value) & 0xff);
}

Rect rectOf(int32_t x, int32_t y, int32_t nx, int32_t ny) {
    return Rect{x, y, nx, ny};
}

} // namespace

ilKTTiledImage::ilKTTiledImage(int32_t width, int32_t height, int32_t zSize, int32_t c,
                               const PixelValue& fill)
    : fill_(fill), sizeXRecord_(width), sizeYRecord_(height), sizeZRecord_(zSize), c_(c) {
    // Without the fallback, a channel count other than 1 or 4 makes no store, hence the null test
    // that follows.
    makeStore(c, false);
    if (tiledImage_) {
        if (!tiledImage_->setSize(width, height))
            constructionStatus_ = NoMemory;
        setStoreFill(fill_);
    }
    initAttributes();
}

ilKTTiledImage::ilKTTiledImage(int32_t width, int32_t height, int32_t zSize, int32_t c,
                               const void* pixels)
    : sizeXRecord_(width), sizeYRecord_(height), sizeZRecord_(zSize), c_(c) {
    // The fallback guarantees a store for any channel count, so the pointer is used below without
    // a null test.
    makeStore(c, true);
    setStoreFill(fill_);
    const Rect whole = rectOf(0, 0, width, height);
    // The chain stops at the first failure, so tiles are prepared only once the size is set, and
    // pixels are written only into prepared tiles. Null pixels skip just the write.
    if (!tiledImage_->setSize(width, height) ||
        !ktTiledImage::prepareTiles(*tiledImage_, whole, ktTiledImage::Tile::Filled, false) ||
        (pixels && !ktTiledImage::writeTiles(*tiledImage_, pixels, whole)))
        constructionStatus_ = NoMemory;
    initAttributes();
}

// The recorded size is the box's far edge measured from 0, not its width: x = -20 with nx = 100
// records 80, and x = 30 records 130. A box wholly below 0 records 0, while the store still gets
// the true bounds.
ilKTTiledImage::ilKTTiledImage(const ImageBox& box, const PixelValue& fill)
    : fill_(fill), sizeXRecord_(std::max(0, box.x + box.nx)),
      sizeYRecord_(std::max(0, box.y + box.ny)), sizeZRecord_(1), c_(fill.channels) {
    makeStore(c_, false);
    if (tiledImage_) {
        if (!tiledImage_->setBounds(rectOf(box.x, box.y, box.nx, box.ny)))
            constructionStatus_ = NoMemory;
        setStoreFill(fill_);
    }
    initAttributes();
}

ilKTTiledImage::ilKTTiledImage(ilImage* from, const ImageBox& box) {
    // A null source still yields a four-byte store and a full set of attributes, but no bounds are
    // set and nothing is copied.
    if (!from) {
        makeStore(4, true);
        initAttributes();
        return;
    }
    // The source's size, channels and fill are read straight from its fields below, so it is
    // validated first.
    from->validate();
    fill_ = from->fillValue;
    sizeXRecord_ = from->sizeX;
    sizeYRecord_ = from->sizeY;
    sizeZRecord_ = from->sizeZ;
    c_ = from->channels;
    makeStore(c_, true);
    setStoreFill(fill_);
    // The attributes are set last, so the copy goes in without validating
    // this image.
    if (!tiledImage_->setBounds(rectOf(box.x, box.y, box.nx, box.ny)) ||
        copyInto(box.x, box.y, box.nx, box.ny, 1, from, box.x, box.y, 0) != 0)
        constructionStatus_ = NoMemory;
    initAttributes();
}

ilKTTiledImage::~ilKTTiledImage() = default;

const char* ilKTTiledImage::getTypeName() const {
    return "ilKTTiledImage";
}

const ilTypeNode* ilKTTiledImage::getTypeChain() const {
    return &typeNode;
}

// Has to run before setStoreFill, which does nothing while there is no store.
void ilKTTiledImage::makeStore(int32_t c, bool fallBackToFourBytes) {
    if (c == 1)
        tiledImage_ = new ktTiledImage::TypedImage<unsigned char>;
    else if (c == 4 || fallBackToFourBytes)
        tiledImage_ = new ktTiledImage::TypedImage<ktImage::Byte4>;
}

void ilKTTiledImage::setStoreFill(const PixelValue& value) {
    if (!tiledImage_)
        return;
    // Four bytes cover either pixel format. A one-channel value of 200 gives 200, 0, 0, 0; a value
    // with any other channel count has four channels read.
    uint8_t bytes[4] = {0, 0, 0, 0};
    const int32_t n = value.channels == 1 ? 1 : 4;
    for (int32_t i = 0; i < n; ++i)
        bytes[i] = sampleByte(value.getChannel(i));
    tiledImage_->setFillValue(bytes);
}

void ilKTTiledImage::initAttributes() {
    // Passes fill_ to the base class as well as the store, so a constructor need not do the former
    // itself.
    ilKTTiledImage::setFillValue(fill_);
    sizeX = sizeXRecord_;
    sizeY = sizeYRecord_;
    sizeZ = sizeZRecord_;
    channels = c_;
    dataType = fill_.type;
    order = DimensionOrder::Interleaved;
    colorModel = ColorModel::RGBA;
    coordinateSpace = CoordinateSpace::LowerLeft;
    defaultColorModel(false);
    defaultMinMax(false);
    allowedChanges |= ilChange::Sizes | ilChange::Space | ilChange::Model;
    pageX = 128;
    pageY = 128;
    pageZ = 1;
    pageC = c_;
    // The product is formed in 64 bits and narrowed afterwards. With one-byte samples, a page
    // takes 128 * 128 * 4 = 65536 bytes for four channels and 16384 for one.
    pageBytes = int32_t(dataTypeBytes(dataType, int64_t(128) * 128 * c_));
}

void ilKTTiledImage::update() {
    // The base class goes first so that the statuses set below are the ones that remain. A missing
    // store takes precedence over a construction failure.
    ilImage::update();
    if (!tiledImage_)
        status = NoStore;
    else if (constructionStatus_ != 0)
        status = constructionStatus_;
}

int32_t ilKTTiledImage::setFillValue(const PixelValue& value) {
    (void)ilImage::setFillValue(value);
    // The store keeps the value reduced to bytes, while fill_ keeps it unconverted, for its
    // samples are handed to the other image in copyRegion.
    setStoreFill(value);
    fill_ = value;
    return 0;
}

int32_t ilKTTiledImage::readRegion(int32_t x, int32_t y, int32_t, int32_t nx, int32_t ny,
                                   int32_t nz, void* buffer, int32_t bx, int32_t by, int32_t,
                                   int32_t bnx, int32_t bny, int32_t, const PixelLayout*) {
    if (const int32_t result = validate(); result != 0)
        return result;
    if (!buffer)
        return 0;
    // Equal sizes mean the box fills the whole buffer, so pixels go in from its first byte without
    // clipping; bx and by are not consulted here. copyInto and copyRegion pass the same origin for
    // both.
    if (nx == bnx && ny == bny) {
        ktTiledImage::readTiles(*tiledImage_, buffer, rectOf(x, y, nx, ny));
        return 0;
    }
    // Only the part of the box that lies in the buffer is written.
    const ImageBox part =
        ImageBox::intersect(ImageBox(x, y, 0, nx, ny, 1), ImageBox(bx, by, 0, bnx, bny, 1));
    if (part.nx < 1 || part.ny < 1 || nz < 1)
        return 0;
    const int32_t bpp = tiledImage_->bytesPerPixel();
    const ptrdiff_t stride = ptrdiff_t(bnx) * bpp;
    // Address of the part's first pixel. For a part at (10, 5), a buffer at (8, 4) that is 100
    // pixels wide and 4 bytes per pixel, the stride is 400 and the offset 1 * 400 + 2 * 4 = 408.
    uint8_t* first = static_cast<uint8_t*>(buffer) + ptrdiff_t(part.y - by) * stride +
                     ptrdiff_t(part.x - bx) * bpp;
    ktTiledImage::readTilesStrided(*tiledImage_, first, stride,
                                   rectOf(part.x, part.y, part.nx, part.ny));
    return 0;
}

int32_t ilKTTiledImage::writeRegion(int32_t x, int32_t y, int32_t, int32_t nx, int32_t ny, int32_t,
                                    void* buffer, int32_t, int32_t, int32_t, int32_t, int32_t,
                                    int32_t, const PixelLayout*) {
    if (const int32_t result = validate(); result != 0)
        return result;
    if (!buffer)
        return 0;
    const Rect rect = rectOf(x, y, nx, ny);
    const bool prepared =
        ktTiledImage::prepareTiles(*tiledImage_, rect, ktTiledImage::Tile::Filled, true);
    // Runs even when preparing failed, so a NoMemory result does not mean that the old pixels are
    // all still there.
    const bool written = ktTiledImage::writeTiles(*tiledImage_, buffer, rect);
    return prepared && written ? 0 : NoMemory;
}

int32_t ilKTTiledImage::fillRegion(int32_t x, int32_t y, int32_t, int32_t nx, int32_t ny, int32_t,
                                   const void* samples, const PixelLayout*, const ImageBox*) {
    if (const int32_t result = validate(); result != 0)
        return result;
    if (nx <= 0 || ny <= 0)
        return 0;
    // Null samples fill with zero bytes, not with the image's fill value.
    static const uint8_t zero[4] = {0, 0, 0, 0};
    const Rect rect = rectOf(x, y, nx, ny);
    // Asks for Solid tiles, where writeRegion asks for Filled ones, since the whole box gets a
    // single pixel value.
    const bool prepared =
        ktTiledImage::prepareTiles(*tiledImage_, rect, ktTiledImage::Tile::Solid, true);
    const bool filled = ktTiledImage::fillTiles(*tiledImage_, samples ? samples : zero, rect);
    return prepared && filled ? 0 : NoMemory;
}

int32_t ilKTTiledImage::copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                   int32_t nz, ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                                   const PixelLayout*, bool intoThis) {
    if (const int32_t result = validate(); result != 0)
        return result;
    // Tested ahead of the null image, so an empty copy succeeds even without one.
    if (nx < 1 || ny < 1 || nz < 1)
        return 0;
    if (!other)
        return 14;
    if (intoThis) {
        ilSmartImage* smart = asSmartImage(other);
        // The direct route needs the same position in both images and an exchange status of 0;
        // otherwise the copy goes through copyInto.
        if (smart && x == ox && y == oy && exchangeStatus(smart) == 0) {
            // Square by square. The copy reads what the generic path would
            // read (pages outside the smart image's data bounds hold its fill
            // value) but keeps this image's bounds.
            const Rect inRange = ktTiledImage::intersect(
                rectOf(x, y, nx, ny),
                ktTiledImage::tileRectToPixels(tiledImage_->container().range()));
            // The result is held rather than returned at once, so the tiles are collapsed even
            // when some squares could not be copied.
            const int32_t result = copySquaresFrom(
                *smart, ImageBox(inRange.x, inRange.y, 0, inRange.width, inRange.height, 1));
            ktTiledImage::collapseTiles(*tiledImage_, rectOf(x, y, nx, ny),
                                        tiledImage_->fillValue());
            return result;
        }
        return copyInto(x, y, nx, ny, nz, other, ox, oy, oz);
    }

    // Four bytes per pixel suffice for either store. Widening first matters: 30000 x 30000 pixels
    // need 3,600,000,000 bytes, more than an int32_t holds.
    const int64_t bytes = int64_t(nx) * ny * 4;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(bytes)]);
    if (!pixels)
        return NoMemory;
    // The fill must come before the write below, or it would wipe out the copied pixels.
    other->fillRegion(ox, oy, oz, nx, ny, nz, fill_.samples, nullptr, nullptr);
    readRegion(x, y, z, nx, ny, nz, pixels.get(), x, y, z, nx, ny, nz, nullptr);
    other->writeRegion(ox, oy, oz, nx, ny, nz, pixels.get(), ox, oy, oz, nx, ny, nz, nullptr);
    return 0;
}

int32_t ilKTTiledImage::copyInto(int32_t x, int32_t y, int32_t nx, int32_t ny, int32_t nz,
                                 ilImage* other, int32_t ox, int32_t oy, int32_t oz) {
    // Does not validate this image, so the caller must have made sure of a store: copyRegion
    // validates first, and the copying constructor makes one with the fallback.
    if (nx < 1 || ny < 1 || nz < 1 || !other)
        return 0;
    ktTiledImage::Image& store = *tiledImage_;
    const Rect box = rectOf(x, y, nx, ny);
    bool complete = ktTiledImage::prepareTiles(store, box, ktTiledImage::Tile::Filled, true);

    // Only the part that lands in the tile range is read from the other
    // image; the rest would not be written anyway.
    const Rect inRange =
        ktTiledImage::intersect(box, ktTiledImage::tileRectToPixels(store.container().range()));
    if (!inRange.isEmpty()) {
        const int32_t bpp = store.bytesPerPixel();
        // A small copy allocates only what it needs: 100 x 50 pixels get a buffer of that size,
        // not 512 x 512.
        const int32_t chunkW = std::min(ChunkSide, inRange.width);
        const int32_t chunkH = std::min(ChunkSide, inRange.height);
        std::unique_ptr<uint8_t[]> chunk(
            new (std::nothrow) uint8_t[size_t(chunkW) * size_t(chunkH) * size_t(bpp)]);
        if (!chunk)
            return NoMemory;
        // Shift from this image's coordinates to the other's: with x = 10 and ox = 110, the chunk
        // at 522 is read from 622.
        const int32_t dx = ox - x, dy = oy - y;
        for (int32_t j = 0; j < inRange.height; j += ChunkSide) {
            const int32_t h = std::min(ChunkSide, inRange.height - j);
            for (int32_t i = 0; i < inRange.width; i += ChunkSide) {
                // The last chunk takes the remainder: a width of 1200 splits into 512, 512 and
                // 176.
                const int32_t w = std::min(ChunkSide, inRange.width - i);
                const int32_t cx = inRange.x + i, cy = inRange.y + j;
                // One plane per chunk: regions are two-dimensional.
                other->readRegion(cx + dx, cy + dy, oz, w, h, 1, chunk.get(), cx + dx, cy + dy, oz,
                                  w, h, 1, nullptr);
                // The compound assignment does not short-circuit, so later chunks are still
                // written after one fails, and the failure is reported at the end.
                complete &= ktTiledImage::writeTiles(store, chunk.get(), rectOf(cx, cy, w, h));
            }
        }
    }
    ktTiledImage::collapseTiles(store, box, store.fillValue());
    return complete ? 0 : NoMemory;
}

int32_t ilKTTiledImage::requestPages(ilPageRequest* requests, int32_t, int32_t count) {
    if (const int32_t result = validate(); result != 0)
        return result;
    ktTiledImage::TileContainer& tiles = tiledImage_->container();
    int32_t result = 0;
    // Requests are served independently: one without memory gets a null page and the rest go on.
    // After NoMemory, the caller may therefore still hold pages to release.
    for (int32_t i = 0; i < count; ++i) {
        ilPageRequest& r = requests[i];
        const ktTiledImage::Point tile = ktTiledImage::tileOf({r.x, r.y});
        // A position outside the tile range gets a null page but is no error. The test also keeps
        // nodeAt to tiles within the range.
        if (!tiles.range().contains(tile)) {
            r.page = nullptr;
            continue;
        }
        ktTiledImage::TileNodeWriter writer(&tiles.nodeAt(tile));
        uint8_t* pixels = nullptr;
        // The order matters: the node is asked to become Filled only if it is writable, and pixels
        // stays null unless both succeed.
        if (writer.isWritable() &&
            writer.node()->setTileKind(ktTiledImage::Tile::Filled, *tiledImage_, true))
            pixels = writer.pixels();
        if (!pixels) {
            r.page = nullptr;
            result = NoMemory;
            continue;
        }
        // The page is built on the pointer the writer returned, and the caller holds it until
        // releasePages deletes it.
        r.page = new ilPage(r.x, r.y, 1, tiledImage_->bytesPerPixel(), pixels);
    }
    return result;
}

void ilKTTiledImage::releasePages(ilPageRequest* requests, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Deleting null does nothing, so requests that got no page can be passed too, and clearing
        // the pointer makes a second release harmless.
        delete requests[i].page;
        requests[i].page = nullptr;
    }
}

// Nothing to do, as writes, fills and copies put their pixels into the store directly.
void ilKTTiledImage::writeBackToSource() {}
