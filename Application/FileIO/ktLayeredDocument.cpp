/*
 * Holds the working parts of the in-memory layered document: the shared size limits, image
 * allocation, grey to four-channel conversion, flattening and a byte count. Flattening prefers a
 * ready composite, then composite rows, and only then blends the layers itself, bottom first, into
 * a transparent canvas. For that each layer's pixels are brought to four channels, clipped to the
 * canvas, scaled by opacity one row at a time in a scratch span and blended by mode.
 */
#include "Application/FileIO/ktLayeredDocument.h"

#include "Application/FileIO/ktDocumentPages.h"
#include "Components/PaintCore/Pixel/BlendSpans.h"
#include "Components/PaintCore/Pixel/PixelPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

// One object for the whole process, handed out by mutable reference, so a change affects every
// later check.
ktDocumentLimits& ktDocumentLimits::current() {
    static ktDocumentLimits limits;
    return limits;
}

bool ktDocumentImage::allocate(int32_t w, int32_t h, int32_t c, ktString::CString& error) {
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    // The old pixels go before any check, so a refused size leaves an empty image and not the
    // former picture. `x` and `y` are left alone.
    pixels.clear();
    width = height = 0;
    channels = c;
    if (c != 1 && c != 4) {
        error.format("images of %d channels are not supported", c);
        return false;
    }
    if (w < 0 || h < 0) {
        error.format("negative image size %d x %d", w, h);
        return false;
    }
    if (w == 0 || h == 0)
        return true;
    // With the default limits 6400 x 6400 just fits at 40960000 pixels, while 30000 x 30000 passes
    // the side limit but fails the pixel limit.
    if (!limits.fits(w, h)) {
        error.format("an image of %d x %d pixels is larger than the largest allowed (%d pixels a "
                     "side, %lld pixels)",
                     w, h, limits.maxSide, static_cast<long long>(limits.maxPixels));
        return false;
    }
    try {
        pixels.assign(size_t(w) * size_t(h) * size_t(c), 0);
    } catch (const std::bad_alloc&) {
        error.format("not enough memory for an image of %d x %d pixels", w, h);
        return false;
    }
    // Set only once the memory is there, so `isEmpty` stays true after a failed allocation.
    width = w;
    height = h;
    return true;
}

ktDocumentImage ktDocumentImage::toFourChannels() const {
    if (channels == 4)
        return *this;
    ktDocumentImage out;
    out.x = x;
    out.y = y;
    out.width = width;
    out.height = height;
    out.channels = 4;
    out.pixels.resize(size_t(width) * size_t(height) * 4);
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t g = pixels[i];
        uint8_t* p = &out.pixels[i * 4];
        p[0] = p[1] = p[2] = g;
        // Every pixel becomes opaque, black ones included: grey 0 gives 0, 0, 0, 255.
        p[3] = 255;
    }
    return out;
}

namespace {

/// Each sample scaled by an 8-bit opacity, rounded to nearest.
void scaleSpan(uint32_t* pixels, int32_t count, uint32_t opacity) {
    if (opacity >= 255)
        return;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i], out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Divides by 255 with shifts. Sample 200 at opacity 128 gives 25728, then (25728 +
            // 100) >> 8 = 100, the rounded value of 100.39. Alpha is scaled like the colours,
            // which keeps the pixel premultiplied.
            const uint32_t v = ((p >> shift) & 0xff) * opacity + 128;
            out |= (((v + (v >> 8)) >> 8) & 0xff) << shift;
        }
        pixels[i] = out;
    }
}

void blendSpan(int32_t mode, uint32_t* target, const uint32_t* source, int32_t count) {
    switch (mode) {
    case kBlendMultiply:
        Pixel::multiplyPixels(target, source, count);
        break;
    case kBlendAdd:
        Pixel::addBlendSpan(target, source, count);
        break;
    case kBlendScreen:
        Pixel::screenPixels(target, source, count);
        break;
    case kBlendOverlay:
        Pixel::overlayBlendSpan(target, source, count);
        break;
    // Normal mode, and any code not listed above.
    default:
        Pixel::overPixels(target, source, count);
        break;
    }
}

} // namespace

ktDocumentImage ktLayeredDocument::flatten() const {
    if (!composite.isEmpty())
        return composite;
    ktDocumentImage out;
    ktString::CString ignored;
    if (!out.allocate(width, height, 4, ignored))
        return out;
    if (compositeRows && !out.isEmpty()) {
        if (!compositeRows->readRows(0, height, out.pixels.data()))
            return ktDocumentImage();
        return out;
    }
    std::vector<uint32_t> span;
    for (const ktDocumentLayer& layer : layers) {
        if (!layer.visible || (layer.image.isEmpty() && !layer.pages) ||
            layer.kind == ktLayerKind::Mask || layer.kind == ktLayerKind::Stencil)
            continue;
        ktDocumentImage fromPages;
        // A layer whose pages cannot be read makes the whole result empty, rather than a picture
        // that lacks a layer.
        if (layer.pages && !layer.pages->toImage(fromPages, ignored))
            return ktDocumentImage();
        const ktDocumentImage source = (layer.pages ? fromPages : layer.image).toFourChannels();
        const float opacity = std::clamp(layer.opacity, 0.0f, 1.0f);
        // Opacity 0.5 becomes 128; 0.001 rounds to 0 and the layer is skipped.
        const uint32_t opacity8 = uint32_t(std::lround(opacity * 255.0f));
        if (opacity8 == 0)
            continue;
        // An offset beyond reach (from a document made in memory) puts the
        // layer wholly off the canvas; it could not be converted to a
        // position either.
        if (!layer.offsetsWithinReach())
            continue;
        const auto [left, bottom] = layer.placedEdges(source);
        // Clips the columns to the canvas. On a canvas 100 wide, a 50-pixel layer with origin 0
        // and offset -20.7 has left -20, so x0 is 0, x1 is 30, and each row is copied from source
        // column 20.
        const int64_t x0 = std::max<int64_t>(left, 0);
        const int64_t x1 = std::min<int64_t>(left + source.width, width);
        if (x0 >= x1)
            continue;
        const int32_t count = int32_t(x1 - x0);
        span.resize(size_t(count));
        for (int32_t r = 0; r < source.height; ++r) {
            const int64_t y = bottom + r;
            if (y < 0 || y >= height)
                continue;
            // Scaling works in place, so it is done on a copy and the source row stays as it was.
            std::memcpy(span.data(), source.row(r) + (x0 - left) * 4, size_t(count) * 4);
            scaleSpan(span.data(), count, opacity8);
            auto* target = reinterpret_cast<uint32_t*>(out.row(int32_t(y))) + x0;
            blendSpan(layer.blendMode, target, span.data(), count);
        }
    }
    return out;
}

// Pixels behind `compositeRows` are not counted.
uint64_t documentPixelBytes(const ktLayeredDocument& document) {
    uint64_t total = document.composite.pixels.size();
    for (const ktDocumentLayer& layer : document.layers)
        total += layer.image.pixels.size() + (layer.pages ? layer.pages->pixelBytes() : 0);
    return total;
}
