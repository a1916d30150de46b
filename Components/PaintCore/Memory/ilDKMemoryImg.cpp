#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <atomic>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/BSplineWeights.h"
#include "Components/PaintCore/Memory/ConvolutionFilters.h"
#include "Components/PaintCore/Memory/ConvolutionKernel.h"
#include "Components/PaintCore/Memory/PixelBufferUtilities.h"
#include "Components/PaintCore/Memory/RenderKernels.h"
#include "Components/PaintCore/Memory/WarpKernels.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/ktQuad.h"
#include "Components/PaintCore/Pixel/BilinearResample.h"
#include "Components/PaintCore/Pixel/PremultipliedAlpha.h"
#include "Components/PaintCore/Pixel/TileFill.h"

const ilTypeNode ilDKMemoryImg::typeNode = {"ilDKMemoryImg", &ilMemoryImg::typeNode};

// A 4-channel pixel is one 32-bit word with red in its lowest byte; the fast
// paths move words and bytes interchangeably.
static_assert(std::endian::native == std::endian::little, "pixel words are little-endian");

namespace {
// Read by a diagnostic window on the UI thread while paint-core threads
// make and drop images.
std::atomic<int32_t> liveInstances{0};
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
        std::printf("Creating ilDKMemoryImg, Count = %d\n", liveInstances.load());
}

ilDKMemoryImg::~ilDKMemoryImg() {
    --liveInstances;
    if (hostDebugLevel() == kCountDebugLevel)
        std::printf("Destroying ilDKMemoryImg, Count = %d\n", liveInstances.load());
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

RenderSource ilDKMemoryImg::renderSource() const {
    RenderSource src;
    src.pixels = static_cast<const uint8_t*>(getBuffer());
    src.width = sizeX;
    src.height = sizeY;
    if (fillValue.type == DataType::UChar) {
        uint32_t fill = 0;
        std::memcpy(&fill, fillValue.samples, channels == 4 ? 4 : 1);
        src.fill = fill;
    }
    src.zoomX = resampleX.scale;
    src.zoomY = resampleY.scale;
    src.angle = angle;
    src.centerX = centerX;
    src.centerY = centerY;
    src.tableX = &resampleX;
    src.tableY = &resampleY;
    return src;
}

namespace {

bool usableFactor(float z) {
    return z > 0.0f && std::isfinite(z);
}

// Halves away from zero.
int32_t roundHalfAway(float v) {
    return v > 0.0f ? int32_t(v + 0.5f) : -int32_t(0.5f - v);
}

// One side of a rectangle rendered at an offset. The kernels number their
// output pixels from the image origin (output pixel j shows source pixel
// j / zoom, rounded) and write a span [pos, pos + len) of a side of `size`
// pixels from output round(pos zoom) on, ceil(len zoom) pixels. The span
// becomes the one whose output is that of the given span as a whole
// drawing writes it: up to the outputs the whole side covers (and all of
// them when the span reaches the side's end), none before output `shift`
// (which lands at 0), with *at its landing place. False when nothing is
// left.
bool placedSpanOfDKMemory(float& pos, float& len, int32_t size, float zoom, int32_t shift,
                          int32_t& at) {
    const int32_t whole = int32_t(std::ceil(float(size) * zoom));
    int32_t from = roundHalfAway(zoom * pos);
    int32_t to = pos + len >= float(size) ? whole : from + int32_t(std::ceil(len * zoom));
    to = std::min(to, whole);
    from = std::max(from, shift);
    // A start a quarter of an output pixel before the output's own source
    // position rounds back to it without the doubt of a float product; past
    // the last source pixel the start is that pixel's (a few more outputs).
    // At zoom 1 the start and the length stay whole: the plain copy there
    // cuts them.
    const bool unitZoom = zoom == 1.0f;
    pos = from > 0 ? (unitZoom ? float(from) : (float(from) - 0.25f) / zoom) : 0.0f;
    if (pos > float(size - 1)) {
        pos = float(size - 1);
        from = roundHalfAway(zoom * pos);
    }
    if (to <= from || from < shift)
        return false;
    // A quarter short of the count keeps its ceiling at the count; a length
    // cut at the side's end keeps it too (the end lies within the last
    // output).
    len = unitZoom ? float(to - from) : (float(to - from) - 0.5f) / zoom;
    at = from - shift;
    return true;
}

// A table's copies of the filters follow the image's; a change drops it.
void followFilters(ResampleTable& table, int32_t minFilter, int32_t magFilter) {
    if (table.minFilter != minFilter || table.magFilter != magFilter) {
        table.reset();
        table.minFilter = minFilter;
        table.magFilter = magFilter;
    }
}

} // namespace

int32_t ilDKMemoryImg::readableStatus() {
    const int32_t result = validate();
    if (getBuffer() && dataType != DataType::Any && int64_t(sizeX) * sizeY * channels > 0)
        return 0;
    return result != 0 ? result : 10;
}

int32_t ilDKMemoryImg::renderPlaced(float x, float y, float w, float h, void* buffer, int32_t bx,
                                    int32_t by, int32_t bufW, int32_t bufH, bool cubicFor1Channel) {
    if (!buffer)
        return 18;
    int32_t result = readableStatus();
    if (result != 0)
        return result;
    const float zx = resampleX.scale, zy = resampleY.scale;
    const bool kernelFormat = fastFormat() && sizeZ == 1;
    if ((zx > 4096.0f || zy > 4096.0f) && angle == 0.0f) {
        // The whole output is one source pixel.
        if (!kernelFormat || bx < 0 || by < 0 || bx >= bufW || by >= bufH)
            return 0;
        uint32_t value = 0;
        readRegion(int32_t(x), int32_t(y), 0, 1, 1, 1, &value, int32_t(x), int32_t(y), 0, 1, 1, 1,
                   nullptr);
        for (int32_t r = by; r < bufH; ++r) {
            if (channels == 4)
                Pixel::fillWords32(static_cast<uint32_t*>(buffer) + int64_t(r) * bufW + bx, value,
                                   bufW - bx);
            else
                std::memset(static_cast<uint8_t*>(buffer) + int64_t(r) * bufW + bx,
                            int(value & 0xFF), size_t(bufW - bx));
        }
        return 0;
    }
    result = 0;
    if (w * h > 0.0f && int64_t(bufW) * bufH > 0) {
        const bool identity = zx == 1.0f && zy == 1.0f && angle == 0.0f &&
                              colorScale == 0xFFFFFFFFu && colorBias == 0;
        if (identity) {
            result = readRegion(int32_t(x), int32_t(y), 0, int32_t(w), int32_t(h), 1, buffer,
                                int32_t(x - float(bx)), int32_t(y - float(by)), 0, bufW, bufH, 1,
                                nullptr);
        } else if (kernelFormat && usableFactor(zx) && usableFactor(zy)) {
            result = renderKernel(x, y, w, h, buffer, bx, by, bufW, bufH, cubicFor1Channel);
        }
    }
    return result;
}

int32_t ilDKMemoryImg::renderKernel(float x, float y, float w, float h, void* buffer, int32_t bx,
                                    int32_t by, int32_t bufW, int32_t bufH, bool cubicFor1Channel) {
    const bool one = channels == 1;
    followFilters(resampleX, minFilter, magFilter);
    followFilters(resampleY, minFilter, magFilter);
    int32_t code = (resampleX.scale > 1.0f || resampleY.scale > 1.0f) ? magFilter : minFilter;
    if (one && code == 2 && !cubicFor1Channel)
        code = 1;
    const RenderSource src = renderSource();
    const RenderTarget dst{buffer, bx, by, bufW, bufH};
    if (angle != 0.0f) {
        switch (code) {
        case 1:
            one ? rotateBilinear1(src, x, y, w, h, dst) : rotateBilinear4(src, x, y, w, h, dst);
            break;
        case 2:
            one ? rotateBicubic1(src, x, y, w, h, dst) : rotateBicubic4(src, x, y, w, h, dst);
            break;
        default:
            one ? rotateNearest1(src, x, y, w, h, dst) : rotateNearest4(src, x, y, w, h, dst);
            break;
        }
        return 0;
    }
    if ((code == 1 && one) || code == 2) {
        // The tables cover the rectangle as the kernels clamp it.
        float cx = x, cy = y, cw = w, ch = h;
        Pixel::clampZoomRect(sizeX, sizeY, cx, cy, cw, ch);
        if (!resampleX.ensure(uint32_t(std::floor(cx)), uint32_t(std::ceil(cx + cw)), 0, sizeX) ||
            !resampleY.ensure(uint32_t(std::floor(cy)), uint32_t(std::ceil(cy + ch)), 0, sizeY))
            return 10;
    }
    switch (code) {
    case 1:
        one ? zoomBilinear1(src, x, y, w, h, dst) : zoomBilinear4(src, x, y, w, h, dst);
        break;
    case 2:
        one ? zoomBicubic1(src, x, y, w, h, dst) : zoomBicubic4(src, x, y, w, h, dst);
        break;
    default:
        one ? zoomNearest1(src, x, y, w, h, dst) : zoomNearest4(src, x, y, w, h, dst);
        break;
    }
    if (!one) {
        // Exactly the block the kernel wrote.
        const ZoomRange r = zoomRange(src, x, y, w, h, dst);
        applyColorTransform(bx, by, r.outW, r.outH, static_cast<uint32_t*>(buffer), bufW,
                            colorScale, colorBias);
    }
    return 0;
}

int32_t ilDKMemoryImg::resampleRect(float x, float y, float w, float h, void* buffer, int32_t bx,
                                    int32_t by, int32_t bufW, int32_t bufH) {
    ensureBSplineWeights();
    if (!(w > 0.0f))
        w = 0.0f;
    if (!(h > 0.0f))
        h = 0.0f;
    return renderPlaced(x, y, w, h, buffer, bx, by, bufW, bufH, true);
}

int32_t ilDKMemoryImg::resampleRectAtOffset(float x, float y, float w, float h, void* buffer,
                                            int32_t bufW, int32_t bufH) {
    ensureBSplineWeights();
    if (readableStatus() != 0 || !buffer)
        return renderPlaced(x, y, w, h, buffer, 0, 0, bufW, bufH, false);
    const float zx = resampleX.scale, zy = resampleY.scale;
    Pixel::clampZoomRect(sizeX, sizeY, x, y, w, h);
    if (!usableFactor(zx) || !usableFactor(zy) || !std::isfinite(offsetX) ||
        !std::isfinite(offsetY) || std::fabs(offsetX) > 2.0e9f || std::fabs(offsetY) > 2.0e9f ||
        zx * float(sizeX) > 2.0e9f || zy * float(sizeY) > 2.0e9f)
        return renderPlaced(x, y, 0.0f, 0.0f, buffer, 0, 0, bufW, bufH, false);
    // Every rectangle lands with the kernels' output numbering shifted by
    // one whole offset, so a part drawn later meets the pixels of a whole
    // drawing exactly; rounding each rectangle's own fractional corner would
    // shift some parts by a pixel against the rest.
    int32_t bx = 0, by = 0;
    if (!placedSpanOfDKMemory(x, w, sizeX, zx, roundHalfAway(offsetX), bx) ||
        !placedSpanOfDKMemory(y, h, sizeY, zy, roundHalfAway(offsetY), by))
        return renderPlaced(x, y, 0.0f, 0.0f, buffer, 0, 0, bufW, bufH, false);
    return renderPlaced(x, y, w, h, buffer, bx, by, bufW, bufH, false);
}

int32_t ilDKMemoryImg::warpQuad(const ktQuad* quad, void* buffer, int32_t outW, int32_t outH,
                                bool forcePerspective, double exponentX, double exponentY) {
    ensureBSplineWeights();
    if (!buffer)
        return 18;
    const int32_t result = readableStatus();
    if (result != 0)
        return result;
    if (!quad || outW <= 0 || outH <= 0 || !fastFormat() || sizeZ != 1)
        return 0;
    const std::unique_ptr<QuadSolver> solver =
        makeWarpSolver(*quad, float(sizeX), float(sizeY), forcePerspective, exponentX, exponentY);
    const RenderSource src = renderSource();
    const bool one = channels == 1;
    switch (minFilter) {
    case 0:
        one ? warpNearest1(src, *solver, buffer, outW, outH)
            : warpNearest4(src, *solver, buffer, outW, outH);
        break;
    case 1:
        one ? warpBilinear1(src, *solver, buffer, outW, outH)
            : warpBilinear4(src, *solver, buffer, outW, outH);
        break;
    case 2:
        one ? warpBicubic1(src, *solver, buffer, outW, outH)
            : warpBicubic4(src, *solver, buffer, outW, outH);
        break;
    default:
        break;
    }
    return 0;
}

int32_t ilDKMemoryImg::resampleRectOverBackground(float x, float y, float w, float h,
                                                  uint32_t* buffer, int32_t bx, int32_t by,
                                                  int32_t bufW, int32_t bufH, bool reachOutside) {
    if (!(w > 0.0f))
        w = 0.0f;
    if (!(h > 0.0f))
        h = 0.0f;
    if (!buffer)
        return 18;
    if (w * h > 0.0f && int64_t(bufW) * bufH > 0) {
        const int32_t result = readableStatus();
        if (result != 0)
            return result;
        if (fastFormat() && channels == 4 && sizeZ == 1)
            rotateOverBackground(renderSource(), x, y, w, h,
                                 RenderTarget{buffer, bx, by, bufW, bufH}, reachOutside,
                                 hostBackgroundPixel());
    }
    return 0;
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

// ------------------------------------------------------- pixel operations

bool ilDKMemoryImg::pixelOpsApply() const {
    return const_cast<ilDKMemoryImg*>(this)->validate() == 0 && getBuffer() && fastFormat() &&
           sizeZ == 1 && int64_t(sizeX) * sizeY > 0;
}

void ilDKMemoryImg::flipHorizontal() {
    if (!pixelOpsApply())
        return;
    for (int32_t r = 0; r < sizeY; ++r) {
        if (channels == 4)
            reverseWords(static_cast<uint32_t*>(getBuffer()) + int64_t(r) * sizeX, sizeX);
        else
            reverseBytes(static_cast<uint8_t*>(getBuffer()) + int64_t(r) * sizeX, sizeX);
    }
    markAltered(ilChange::Quiet);
}

void ilDKMemoryImg::flipVertical() {
    if (!pixelOpsApply())
        return;
    const size_t rowBytes = size_t(sizeX) * size_t(channels);
    void* scratch = ktMalloc(rowBytes);
    if (!scratch)
        return;
    auto* pixels = static_cast<uint8_t*>(getBuffer());
    for (int64_t k = 0, j = sizeY - 1; k < j; ++k, --j) {
        std::memcpy(scratch, pixels + k * rowBytes, rowBytes);
        std::memcpy(pixels + k * rowBytes, pixels + j * rowBytes, rowBytes);
        std::memcpy(pixels + j * rowBytes, scratch, rowBytes);
    }
    ktFree(scratch);
    markAltered(ilChange::Quiet);
}

namespace {

// Moves the pixels of a W x H buffer to their places in the turned H x W
// buffer through a scratch copy; false, with nothing moved, when the scratch
// cannot be had. The copy is read in square blocks small enough that the
// block's source rows stay in the first-level cache while each output row
// of the block is written in one run: a pixel-by-pixel walk would write a
// column of the output, one cache line per pixel.
template <typename T> bool turnPixels(T* pixels, int32_t W, int32_t H, bool clockwise) {
    const int64_t n = int64_t(W) * H;
    if (n * int64_t(sizeof(T)) >= (int64_t(1) << 32))
        return false;
    T* scratch = new (std::nothrow) T[size_t(n)];
    if (!scratch)
        return false;
    std::memcpy(scratch, pixels, size_t(n) * sizeof(T));
    constexpr int32_t kBlock = 16;
    for (int32_t by = 0; by < H; by += kBlock) {
        const int32_t ey = std::min(by + kBlock, H);
        for (int32_t bx = 0; bx < W; bx += kBlock) {
            const int32_t ex = std::min(bx + kBlock, W);
            for (int32_t x = bx; x < ex; ++x) {
                // Source column x is output row x (clockwise, read upwards)
                // or row W - 1 - x (counter-clockwise); the new image is H
                // wide.
                const T* column = scratch + x;
                if (clockwise) {
                    T* row = pixels + int64_t(x) * H + (H - 1);
                    for (int32_t y = by; y < ey; ++y)
                        row[-y] = column[int64_t(y) * W];
                } else {
                    T* row = pixels + int64_t(W - 1 - x) * H;
                    for (int32_t y = by; y < ey; ++y)
                        row[y] = column[int64_t(y) * W];
                }
            }
        }
    }
    delete[] scratch;
    return true;
}

} // namespace

void ilDKMemoryImg::turnQuarter(bool clockwise) {
    if (!pixelOpsApply())
        return;
    const bool moved =
        channels == 4 ? turnPixels(static_cast<uint32_t*>(getBuffer()), sizeX, sizeY, clockwise)
                      : turnPixels(static_cast<uint8_t*>(getBuffer()), sizeX, sizeY, clockwise);
    if (!moved)
        return;
    swapWidthHeight();
    markAltered(ilChange::SizeX | ilChange::SizeY);
}

void ilDKMemoryImg::rotate90() {
    turnQuarter(true);
}

void ilDKMemoryImg::rotate270() {
    turnQuarter(false);
}

namespace {

template <typename Op> void forEachWord(ilDKMemoryImg& image, Op op) {
    auto* p = static_cast<uint32_t*>(image.getBuffer());
    const int64_t n = int64_t(image.sizeX) * image.sizeY;
    for (int64_t i = 0; i < n; ++i)
        p[i] = op(p[i]);
}

} // namespace

void ilDKMemoryImg::swapRedBlue() {
    if (!pixelOpsApply() || channels != 4)
        return;
    forEachWord(*this, [](uint32_t p) {
        return (p & 0xFF00FF00u) | (p & 0xFF) << 16 | ((p >> 16) & 0xFF);
    });
    markAltered(ilChange::Quiet);
}

void ilDKMemoryImg::swapGreenAlpha() {
    if (!pixelOpsApply() || channels != 4)
        return;
    forEachWord(*this, [](uint32_t p) {
        return (p & 0x00FF00FFu) | ((p >> 8) & 0xFF) << 24 | (p >> 24) << 8;
    });
    markAltered(ilChange::Quiet);
}

void ilDKMemoryImg::reverseChannelOrder() {
    if (!pixelOpsApply() || channels != 4)
        return;
    forEachWord(*this, [](uint32_t p) { return __builtin_bswap32(p); });
    markAltered(ilChange::Quiet);
}

void ilDKMemoryImg::fixPremultipliedAlpha() {
    if (!pixelOpsApply() || channels != 4)
        return;
    // The fix is chosen from the whole buffer, so it must be one run. Images
    // are far below two thousand million pixels (the paint manager's limit
    // is about 41 million); a buffer beyond the run's count is left alone
    // rather than repaired with fixes that differ between its parts.
    const int64_t n = int64_t(sizeX) * sizeY;
    if (n > INT32_MAX)
        return;
    if (Pixel::repairPremultipliedAlpha(static_cast<uint32_t*>(getBuffer()), int(n)) !=
        Pixel::PremultipliedValid)
        markAltered(ilChange::Quiet);
}

namespace {

// The image cut to the clip box, when one is given.
ImageBox regionOf(ilDKMemoryImg& image, const ImageBox* clip) {
    ImageBox bounds;
    image.getBounds(&bounds);
    return clip ? ImageBox::intersect(bounds, *clip) : bounds;
}

} // namespace

void ilDKMemoryImg::drawMarchingAnts(const uint8_t* mask, int8_t phase, const ImageBox* clip) {
    if (!mask || !pixelOpsApply() || channels != 4)
        return;
    const ImageBox region = regionOf(*this, clip);
    if (region.nx <= 0 || region.ny <= 0)
        return;
    auto* pixels = static_cast<uint32_t*>(getBuffer());
    int8_t f = phase;
    for (int32_t y = region.y; y < region.y + region.ny; ++y) {
        const int64_t row = int64_t(y) * sizeX;
        for (int32_t x = region.x; x < region.x + region.nx; ++x) {
            uint32_t value = 0;
            if (mask[row + x] != 0)
                value = ((x + f + 1) & 7) < 4 ? 0xFF000000u : 0xFFFFFFFFu;
            pixels[row + x] = value;
        }
        f = int8_t(uint8_t(f) + 1);
    }
    markAltered(ilChange::Quiet);
}

void ilDKMemoryImg::outlineMask(uint8_t threshold, const ImageBox* clip, ImageBox* box) {
    if (box)
        *box = ImageBox(0, 0, 0, 0, 0, 0);
    if (!pixelOpsApply() || channels != 1)
        return;
    const ImageBox region = regionOf(*this, clip);
    if (region.nx <= 0 || region.ny <= 0)
        return;
    auto* pixels = static_cast<uint8_t*>(getBuffer());
    const int64_t stride = sizeX;
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return pixels[int64_t(y) * stride + x]; };
    const int32_t x0 = region.x, y0 = region.y, x1 = region.x + region.nx,
                  y1 = region.y + region.ny;
    // 255 is the mark, so the mask's own full coverage steps down to 254.
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (at(x, y) == 255)
                at(x, y) = 254;
    // Each pass compares the states before its own marks.
    for (int32_t y = y0; y < y1; ++y) {
        bool before = at(x0, y) < threshold;
        for (int32_t x = x0; x < x1; ++x) {
            const bool below = at(x, y) < threshold;
            if (below != before)
                at(x, y) = 255;
            before = below;
        }
    }
    for (int32_t x = x0; x < x1; ++x) {
        bool before = at(x, y0) < threshold;
        for (int32_t y = y0; y < y1; ++y) {
            const bool below = at(x, y) < threshold;
            if (below != before)
                at(x, y) = 255;
            before = below;
        }
    }
    int32_t minX = x1, minY = y1, maxX = -1, maxY = -1;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            if (at(x, y) != 255) {
                at(x, y) = 0;
                continue;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    if (box && maxX >= 0)
        *box = ImageBox(minX, minY, 0, maxX - minX + 1, maxY - minY + 1, 1);
    markAltered(ilChange::Quiet);
}

void ilDKMemoryImg::convolve(const ConvolutionKernel* kernel) {
    // The new pixels replace the buffer, so only a buffer the image owns
    // can be filtered.
    if (!kernel || !pixelOpsApply() || getOwnedBytes() <= 0)
        return;
    const int32_t size = kernel->getSize();
    const bool blur = kernel->getSharpness() == -1.0f;
    if (!blur && (!kernel->getWeights() || size < 1))
        return;
    const int64_t count = int64_t(sizeX) * sizeY;
    const int64_t bytes = count * channels;
    if (count >= (int64_t(1) << 30))
        return;
    auto* fresh = static_cast<uint8_t*>(ktMalloc(size_t(bytes)));
    if (!fresh)
        return;
    const void* old = getBuffer();
    // The weighted paths write the interior only: the band along the edges
    // keeps the old pixels.
    if (!blur)
        std::memcpy(fresh, old, size_t(bytes));
    const bool fixed = kernel->getFixedWeights() && (size & 1) == 1 && size > 2;
    if (channels == 4) {
        const auto* in = static_cast<const uint32_t*>(old);
        auto* out = reinterpret_cast<uint32_t*>(fresh);
        if (blur)
            stackedBoxBlur4(in, sizeX, sizeY, size, out);
        else if (fixed)
            convolveFixed4(in, sizeX, sizeY, kernel->getFixedWeights(), size, out);
        else
            convolveFloat4(in, sizeX, sizeY, kernel->getWeights(), size, out);
    } else {
        const auto* in = static_cast<const uint8_t*>(old);
        if (blur)
            stackedBoxBlur1(in, sizeX, sizeY, size, fresh);
        else if (fixed)
            convolveFixed1(in, sizeX, sizeY, kernel->getFixedWeights(), size, fresh);
        else
            convolveFloat1(in, sizeX, sizeY, kernel->getWeights(), size, fresh);
    }
    adoptBuffer(fresh, bytes, true);
    markAltered(ilChange::Quiet);
}
