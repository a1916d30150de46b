/*
 * Holds the state, position, colour and pictures of one lagoon overlay, with the pixel helpers its
 * subclasses and the compositor share. Setters store a value and then mark the owner, so the next
 * request for the lagoon's image composes again. Some also set the overlay's own dirty flag, which
 * is separate from the owner's. Pictures come in either as private copies or as shared references.
 */
#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"

#include "Application/Overlays/Lagoon/TpLagoonCompositor.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <algorithm>

#include <cstring>
#include <vector>

TpLagoonOverlay::TpLagoonOverlay(int32_t x, int32_t y) : x_(x), y_(y) {}

TpLagoonOverlay::~TpLagoonOverlay() = default;

void TpLagoonOverlay::setState(int32_t state) {
    state_ = state;
    markChanged();
}

void TpLagoonOverlay::setPosition(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    markChanged();
}

void TpLagoonOverlay::setColor(uint32_t color) {
    color_ = color;
    dirty_ = true;
    markChanged();
}

void TpLagoonOverlay::markChanged() {
    // An overlay not yet added to a compositor has no owner, and its changes are simply stored.
    if (owner_)
        owner_->setDirty();
}

ilImageRef TpLagoonOverlay::newPicture(int32_t width, int32_t height) {
    auto* made = new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    // Zeroing makes each pixel fully transparent, so callers can draw on a known background.
    if (void* bytes = made->getBuffer())
        std::memset(bytes, 0, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    return held;
}

// Cuts the source to the target before copying. With x = -6 and a source 24 wide, copying starts
// at source column 6 and takes 18 columns to x = 0. At x = 90 in a target 100 wide, only 10
// columns remain. A source wholly outside ends with a size of 0 or less and is skipped.
void TpLagoonOverlay::blendClipped(ImageBlender& blender, ilImage* source, int32_t x, int32_t y,
                                   int32_t targetWidth, int32_t targetHeight) {
    if (!source)
        return;
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t nx = source->getWidth();
    int32_t ny = source->getHeight();
    if (x < 0) {
        sx = -x;
        nx += x;
        x = 0;
    }
    if (y < 0) {
        sy = -y;
        ny += y;
        y = 0;
    }
    nx = std::min(nx, targetWidth - x);
    ny = std::min(ny, targetHeight - y);
    if (nx > 0 && ny > 0)
        blender.copyRect(x, y, nx, ny, source, sx, sy, nullptr);
}

// Answers null for a null image and for one that is not held in memory as this type, so callers
// must check.
uint8_t* TpLagoonOverlay::pixelsOf(ilImage* image) {
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    return memory ? static_cast<uint8_t*>(memory->getBuffer()) : nullptr;
}

// The copy keeps the source's channel count but is always one plane of interleaved bytes, whatever
// the source's own layout.
ilImageRef TpLagoonOverlay::copyOf(ilImage* source) {
    if (!source)
        return ilImageRef();
    const int32_t width = source->getWidth();
    const int32_t height = source->getHeight();
    const int32_t channels = source->getChannels();
    auto* made = new ilDKMemoryImg(ilSize(width, height, 1, channels), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    auto* bytes = static_cast<uint8_t*>(made->getBuffer());
    if (bytes && width > 0 && height > 0) {
        const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, channels);
        // A result other than 0 means the read failed; the copy is then blanked instead of keeping
        // partly read pixels.
        if (source->readRegion(0, 0, 0, width, height, 1, bytes, 0, 0, 0, width, height, 1,
                               &layout) != 0)
            std::memset(bytes, 0, static_cast<size_t>(width) * height * channels);
    }
    return held;
}

// Reduces the picture to one byte of coverage per pixel. Null keeps the mask set before.
void TpLagoonOverlay::setMaskFrom(ilImage* image) {
    if (!image)
        return;
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    auto* made = new ilDKMemoryImg(ilSize(width, height, 1, 1), DataType::UChar,
                                   DimensionOrder::Interleaved);
    ilImageRef mask(made);
    made->validate();
    auto* out = static_cast<uint8_t*>(made->getBuffer());
    if (out && width > 0 && height > 0) {
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        // The zeros matter for the paths that write nothing: a picture with, say, 3 channels, or a
        // failed 4-channel read, gives an empty mask that covers nothing.
        std::memset(out, 0, pixels);
        const int32_t channels = image->getChannels();
        if (channels == 1) {
            const PixelLayout one(DataType::UChar, DimensionOrder::Interleaved, 1);
            (void)image->readRegion(0, 0, 0, width, height, 1, out, 0, 0, 0, width, height, 1,
                                    &one);
        } else if (channels == 4) {
            // A colour picture gives its coverage: the alpha byte of each pixel.
            std::vector<uint8_t> colour(pixels * 4);
            // Alpha is the fourth byte of each pixel, so pixel 2 takes its coverage from byte 2 *
            // 4 + 3 = 11.
            const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
            if (image->readRegion(0, 0, 0, width, height, 1, colour.data(), 0, 0, 0, width, height,
                                  1, &four) == 0)
                for (size_t i = 0; i < pixels; ++i)
                    out[i] = colour[i * 4 + 3];
        }
    }
    mask_ = mask;
    dirty_ = true;
    markChanged();
}

void TpLagoonOverlay::setImageCopy(ilImage* image) {
    if (!image)
        return;
    // The overlay keeps its own pixels, so later changes to the caller's image don't show here.
    image_ = copyOf(image);
    dirty_ = true;
    markChanged();
}

void TpLagoonOverlay::setOverImageCopy(ilImage* image) {
    if (!image)
        return;
    overImage_ = copyOf(image);
    dirty_ = true;
    markChanged();
}

// Unlike the copying setter, this refers to the caller's image itself, and null clears the
// picture.
void TpLagoonOverlay::setImage(ilImage* image) {
    image_ = image;
    markChanged();
}

void TpLagoonOverlay::setImageByName(const ktString::IString& name) {
    ilImageRef loaded = ktResourceManager::instance()->loadImage(name);
    // The local holder keeps the loaded image alive until the member has taken it. An empty load
    // result clears the current picture.
    setImage(loaded.get());
}
