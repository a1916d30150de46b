/*
 * Translates five mode numbers into blend factor pairs and hands drawing to one reference-counted
 * PaintOps. If that object could not be allocated, drawing calls answer -1 and the others do
 * nothing or answer 0 or null.
 */
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <new>

#include "Components/PaintCore/PaintOps/PaintOps.h"

namespace {

struct FactorPair {
    int src;
    int dst;
};

// The index is the mode number. The pairs must stay distinct, or getBlendMode() would answer the
// first match for a later mode.
constexpr FactorPair kModes[5] = {{1, 0}, {1, 7}, {9, 1}, {0, 6}, {0, 7}};

} // namespace

ImageBlender::ImageBlender(ilImage* target) : paintOps(new (std::nothrow) PaintOps(target, 1)) {
    refResource(paintOps);
}

ImageBlender::~ImageBlender() {
    // The field is cleared before the release, so nothing the release triggers can reach the
    // object through it.
    PaintOps* ops = paintOps;
    paintOps = nullptr;
    unrefResource(ops);
}

void ImageBlender::setBlendMode(int mode) {
    if (!paintOps)
        return;
    const FactorPair pair = (mode >= 0 && mode < 5) ? kModes[mode] : kModes[0];
    (void)paintOps->setBlendFunc(pair.src, pair.dst);
}

int ImageBlender::getBlendMode() {
    if (!paintOps)
        return 0;
    int src = 1, dst = 0;
    (void)paintOps->getBlendFunc(&src, &dst);
    for (int mode = 0; mode < 5; ++mode)
        if (kModes[mode].src == src && kModes[mode].dst == dst)
            return mode;
    setBlendMode(0);
    return 0;
}

int ImageBlender::copyRect(int x, int y, int nx, int ny, ilImage* source, int srcX, int srcY,
                           PixelLayout* layout) {
    return paintOps ? paintOps->rect_copy(x, y, nx, ny, source, srcX, srcY, layout, 1.0f, 1.0f)
                    : -1;
}

int ImageBlender::writePixels(int x, int y, int nx, int ny, const void* pixel) {
    return paintOps ? paintOps->writePixels(x, y, nx, ny, pixel, nullptr) : -1;
}

ilImage* ImageBlender::getTarget() {
    return paintOps ? paintOps->getTarget() : nullptr;
}
