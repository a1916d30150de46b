#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Pixel/TileFill.h"
#include "Components/PaintCore/Memory/ktQuad.h"

const ilTypeNode ilDKMemoryImg::typeNode = {"ilDKMemoryImg", &ilMemoryImg::typeNode};

// A 4-channel pixel is one 32-bit word with red in its lowest byte; the fast
// paths move words and bytes interchangeably.
static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");

namespace {
int32_t liveInstances = 0;
constexpr int kCountDebugLevel = 8111;
} // namespace

ilDKMemoryImg::ilDKMemoryImg() : ilMemoryImg() {
    setOrder(DimensionOrder::Interleaved);
    constructed();
}

ilDKMemoryImg::ilDKMemoryImg(const ilSize& size, int32_t type, int32_t ord)
    : ilMemoryImg(size, type, ord) {
    setCoordinateSpace(CoordinateSpace::LowerLeft);
    // ABGR describes the 4-channel word; a 1-channel image keeps the grey
    // model of its channel count, which ABGR would widen to 4 channels.
    if (size.c == 4)
        setColorModel(ColorModel::ABGR);
    setFillValue(PixelValue(type, size.c));
    constructed();
}

ilDKMemoryImg::ilDKMemoryImg(void* pixels, const ilSize& size, int32_t type, int32_t ord)
    : ilMemoryImg(pixels, size, type, ord) {
    setCoordinateSpace(CoordinateSpace::LowerLeft);
    if (size.c == 4)
        setColorModel(ColorModel::ABGR);
    setFillValue(PixelValue(type, size.c));
    constructed();
}

ilDKMemoryImg::ilDKMemoryImg(ilImage* src) : ilMemoryImg(src, false) {
    constructed();
}

void ilDKMemoryImg::constructed() {
    ++liveInstances;
    if (hostDebugLevel() == kCountDebugLevel)
        std::printf("Creating ilDKMemoryImg, Count = %d\n", liveInstances);
}

ilDKMemoryImg::~ilDKMemoryImg() {
    --liveInstances;
    if (hostDebugLevel() == kCountDebugLevel)
        std::printf("Destroying ilDKMemoryImg, Count = %d\n", liveInstances);
    resampleY.reset();
    resampleX.reset();
}

int32_t ilDKMemoryImg::instanceCount() {
    return liveInstances;
}

const char* ilDKMemoryImg::getTypeName() const {
    return "DK Memory";
}

const ilTypeNode* ilDKMemoryImg::getTypeChain() const {
    return &typeNode;
}

bool ilDKMemoryImg::isOwnFormat(const PixelLayout* layout) const {
    return !layout ||
           (!layout->channelList && layout->firstChannel == 0 && layout->dataType == dataType &&
            layout->order == order && layout->coordinateSpace == coordinateSpace &&
            layout->channels == channels && layout->colorModel == colorModel);
}

// The fast paths move whole rows of byte samples; other formats take the
// general paths, which give the same pixels.
bool ilDKMemoryImg::fastFormat() const {
    return dataType == DataType::UChar &&
           (channels == 1 || (channels == 4 && order == DimensionOrder::Interleaved));
}

int32_t ilDKMemoryImg::readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                  int32_t nz, void* buffer, int32_t bx, int32_t by, int32_t bz,
                                  int32_t bnx, int32_t bny, int32_t bnz,
                                  const PixelLayout* layout) {
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    int32_t result = validate();
    if (result != 0)
        return result;
    if (!isOwnFormat(layout))
        return ilMemoryImg::readRegion(x, y, z, nx, ny, nz, buffer, bx, by, bz, bnx, bny, bnz,
                                       layout);
    if (z == 0 && nz == 1 && bz == 0 && bnz == 1 && fastFormat()) {
        int32_t tx = x - bx, ty = y - by, cx = x, cy = y, cnx = nx, cny = ny;
        if (tx < 0) {
            cnx += tx;
            cx -= tx;
            tx = 0;
        }
        if (ty < 0) {
            cny += ty;
            cy -= ty;
            ty = 0;
        }
        ImageBox target =
            ImageBox::intersect(ImageBox(tx, ty, 0, cnx, cny, 1), ImageBox(0, 0, 0, bnx, bny, 1));
        if (target.isEmpty())
            return 0;
        ImageBox bounds;
        getBounds(&bounds);
        if (bounds.contains(ImageBox(cx, cy, 0, target.nx, target.ny, 1))) {
            const int64_t pixelBytes = channels;
            const uint8_t* src = static_cast<const uint8_t*>(getBuffer());
            uint8_t* dst = static_cast<uint8_t*>(buffer);
            for (int32_t r = 0; r < target.ny; ++r)
                std::memcpy(dst + ((int64_t(ty) + r) * bnx + tx) * pixelBytes,
                            src + ((int64_t(cy) + r) * sizeX + cx) * pixelBytes,
                            size_t(target.nx * pixelBytes));
            return 0;
        }
    }
    return ilMemoryImg::readRegion(x, y, z, nx, ny, nz, buffer, bx, by, bz, bnx, bny, bnz,
                                   isOwnFormat(layout) ? nullptr : layout);
}

int32_t ilDKMemoryImg::copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                  int32_t nz, ilImage* other, int32_t sx, int32_t sy, int32_t sz,
                                  const PixelLayout* layout, bool intoThis) {
    if (int64_t(nx) * ny * nz < 1 || nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    if (isOwnFormat(layout) && intoThis && other && z == 0 && nz == 1 && sz == 0) {
        int32_t result = validate();
        if (result != 0)
            return result;
        other->validate();
        // The other image writes straight into this image's pixels in its
        // own format, so the formats must agree sample for sample.
        const bool sameFormat = other->channels == channels && other->dataType == dataType &&
                                (channels == 1 || other->order == order);
        if (sameFormat) {
            result = other->readRegion(sx, sy, 0, nx, ny, 1, getBuffer(), sx - x, sy - y, 0, sizeX,
                                       sizeY, 1, nullptr);
            if (result == 0)
                markAltered(ilChange::Quiet);
            return result;
        }
    }
    return ilMemoryImg::copyRegion(x, y, z, nx, ny, nz, other, sx, sy, sz,
                                   isOwnFormat(layout) ? nullptr : layout, intoThis);
}

int32_t ilDKMemoryImg::fillRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny,
                                  int32_t nz, const void* value, const PixelLayout* layout,
                                  const ImageBox* exclude) {
    if (nx <= 0 || ny <= 0 || nz <= 0)
        return 0;
    if (!isOwnFormat(layout) || z != 0 || nz != 1)
        return ilMemoryImg::fillRegion(x, y, z, nx, ny, nz, value, layout, exclude);
    int32_t result = validate();
    if (result != 0)
        return result;
    ImageBox bounds;
    getBounds(&bounds);
    ImageBox box = ImageBox::intersect(ImageBox(x, y, z, nx, ny, nz), bounds);
    if (box.isEmpty())
        return 0;
    if (!fastFormat())
        return ilMemoryImg::fillRegion(box.x, box.y, box.z, box.nx, box.ny, box.nz, value, nullptr,
                                       exclude);
    uint32_t word = 0;
    uint8_t byte = 0;
    if (value) {
        if (channels == 4)
            std::memcpy(&word, value, 4);
        else
            byte = *static_cast<const uint8_t*>(value);
    }
    uint8_t* pixels = static_cast<uint8_t*>(getBuffer());
    auto fillPiece = [&](const ImageBox& piece) {
        for (int32_t r = 0; r < piece.ny; ++r) {
            uint8_t* row = pixels + ((int64_t(piece.y) + r) * sizeX + piece.x) * channels;
            if (channels == 4) {
                if ((reinterpret_cast<uintptr_t>(row) & 3) == 0) {
                    Pixel::fillWords32(reinterpret_cast<uint32_t*>(row), word, piece.nx);
                } else {
                    for (int32_t i = 0; i < piece.nx; ++i)
                        std::memcpy(row + int64_t(i) * 4, &word, 4);
                }
            } else {
                std::memset(row, byte, size_t(piece.nx));
            }
        }
    };
    if (exclude && exclude->nx > 0 && exclude->ny > 0 && exclude->nz > 0) {
        BoxDifferenceIterator pieces(box, *exclude, 6);
        while (pieces.next())
            fillPiece(pieces.piece);
    } else {
        fillPiece(box);
    }
    // Dependents read these pixels: they must learn of the change.
    markAltered(ilChange::Quiet);
    return 0;
}

int32_t ilDKMemoryImg::requestPages(ilPageRequest* requests, int32_t flags, int32_t count) {
    int32_t result = ilMemoryImg::requestPages(requests, flags, count);
    if (result == 0) {
        for (int32_t i = 0; i < count; ++i) {
            ilPage* page = requests[i].page;
            if (requests[i].status == 0 && page)
                page->x = page->y = page->z = page->c = 0;
        }
    }
    return result;
}

int32_t ilDKMemoryImg::resampleRect(float, float, float, float, void*, int32_t, int32_t, int32_t,
                                    int32_t) {
    return 20;
}

int32_t ilDKMemoryImg::resampleRectAtOffset(float, float, float, float, void*, int32_t, int32_t) {
    return 20;
}

int32_t ilDKMemoryImg::warpQuad(const ktQuad*, void*, int32_t, int32_t, bool, double, double) {
    return 20;
}

int32_t ilDKMemoryImg::resampleRectOverBackground(float, float, float, float, uint32_t*, int32_t,
                                                  int32_t, int32_t, int32_t, bool) {
    return 20;
}

void ilDKMemoryImg::setZoom(float zx, float zy) {
    resampleX.setScale(zx);
    resampleY.setScale(zy);
    zoomOnly = true;
}

void ilDKMemoryImg::setRotZoom(float zx, float zy, float a, float cx, float cy) {
    while (a > 360.0f)
        a -= 360.0f;
    while (a < 0.0f)
        a += 360.0f;
    setZoom(zx, zy);
    const double radians = double(a) / 360.0 * 3.1415926535 * 2.0;
    sinAngle = float(std::sin(radians));
    cosAngle = float(std::cos(radians));
    centerX = cx;
    centerY = cy;
    if (a < 0.001f) {
        angle = 0.0f;
        zoomOnly = true;
    } else {
        angle = a;
        zoomOnly = false;
    }
}

void ilDKMemoryImg::setOffset(float x, float y) {
    offsetX = x;
    offsetY = y;
}

void ilDKMemoryImg::setColorTransform(float scaleR, float scaleG, float scaleB, float scaleA,
                                      float biasR, float biasG, float biasB, float biasA) {
    auto byteOf = [](float v) -> uint32_t {
        if (v < 0.0f)
            v = 0.0f;
        if (v > 1.0f)
            v = 1.0f;
        return uint32_t(v * 255.0f);
    };
    colorScale = byteOf(scaleR) | byteOf(scaleG) << 8 | byteOf(scaleB) << 16 | byteOf(scaleA) << 24;
    colorBias = byteOf(biasR) | byteOf(biasG) << 8 | byteOf(biasB) << 16 | byteOf(biasA) << 24;
}

void ilDKMemoryImg::getTransformedBounds(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* width,
                                         int32_t* height, int32_t* left, int32_t* top) {
    const float fx = float(x), fy = float(y), fw = float(x + w), fh = float(y + h);
    ktQuad quad(fx, fy, fx, fh, fw, fh, fw, fy);
    quad.translate(-centerX, -centerY);
    quad.scale(resampleX.scale, resampleY.scale);
    quad.rotate(angle);
    quad.translate(centerX * resampleX.scale, centerY * resampleY.scale);
    const ktQuad b = quad.boundingQuad();
    const int32_t l = int32_t(std::floor(b.p[0].x));
    const int32_t t = int32_t(std::floor(b.p[0].y));
    *width = int32_t(std::ceil(b.p[2].x)) - l;
    *height = int32_t(std::ceil(b.p[2].y)) - t;
    *left = l;
    *top = t;
}

ilDKMemoryImg* ilDKMemoryImg::makeMemoryCopy(ilImage* image) {
    if (!image)
        return nullptr;
    image->validate();
    const ilSize size = image->getSize();
    const PixelValue fill = image->fillValue;
    ilDKMemoryImg* copy =
        new (std::nothrow) ilDKMemoryImg(size, fill.type, DimensionOrder::Interleaved);
    if (!copy)
        return nullptr;
    copy->setFillValue(fill);
    ImageBox bounds(0, 0, 0, image->sizeX, image->sizeY, image->sizeZ);
    if (ilOXRImage* oxr = asOXRImage(image))
        oxr->getBounds(&bounds);
    copy->copyRegionFrom(0, 0, 0, bounds.nx, bounds.ny, 1, image, bounds.x, bounds.y, 0, nullptr,
                         true);
    return copy;
}
