#include "Components/PaintCore/Brushes/ShapeWarpRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/WarpSpline.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Pixel/FloatRounding.h"

namespace {

constexpr float kMinimumSpacing = 5.0f;
/// Lattices beyond this many nodes a side come only from stray points far
/// off the canvas; they are not drawn.
constexpr int32_t kLargestLatticeSide = 1 << 15;

/// The lattice over the matched points of a warp shape and the canvas it
/// draws on. Owns the two point arrays the host made.
struct WarpSetup {
    WarpSetup() = default;
    WarpSetup(const WarpSetup&) = delete;
    WarpSetup& operator=(const WarpSetup&) = delete;
    ~WarpSetup() {
        delete[] p;
        delete[] q;
    }

    float* p = nullptr; ///< on the edited curve
    float* q = nullptr; ///< on the rest curve
    int32_t count = 0;
    float spacing = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    float originX = 0;
    float originY = 0;
    int32_t canvasX = 0, canvasY = 0, canvasWidth = 0, canvasHeight = 0;
};

/// The canvas of the current stack.
void readCanvas(WarpSetup& setup) {
    paintCoreContext().stackCanvasBounds(&setup.canvasX, &setup.canvasY, &setup.canvasWidth,
                                         &setup.canvasHeight, -2);
}

/// Matches the curves and lays the first lattice over the points; false
/// when there is nothing to warp.
bool prepare(Shape* shape, WarpSetup& setup) {
    const auto match = paintCoreContext().host().matchCurvePoints;
    if (!shape || !shape->getParms() || !match)
        return false;
    match(shape->strokeCurve, shape->restCurve, &setup.p, &setup.q, &setup.count);
    if (!setup.p || !setup.q || setup.count <= 0)
        return false;
    float minX = setup.p[0], minY = setup.p[1], maxX = minX, maxY = minY;
    for (int32_t k = 1; k < setup.count; ++k) {
        minX = std::min(minX, setup.p[2 * k]);
        maxX = std::max(maxX, setup.p[2 * k]);
        minY = std::min(minY, setup.p[2 * k + 1]);
        maxY = std::max(maxY, setup.p[2 * k + 1]);
    }
    readCanvas(setup);
    const float s = ShapeWarpRenderer::latticeSpacing(shape->getParms()->warpDensity(),
                                                      setup.canvasWidth, setup.canvasHeight);
    const float inverse = 1.0f / s;
    setup.spacing = s;
    setup.originX = (std::floor(minX / s) - 4.0f) * s;
    setup.originY = (std::floor(minY / s) - 4.0f) * s;
    setup.columns = Pixel::truncateToInt((maxX - setup.originX) * inverse) + 6;
    setup.rows = Pixel::truncateToInt((maxY - setup.originY) * inverse) + 6;
    return std::isfinite(setup.originX) && std::isfinite(setup.originY) &&
           setup.columns < kLargestLatticeSide && setup.rows < kLargestLatticeSide &&
           setup.columns >= 4 && setup.rows >= 4;
}

/// The region the lattice covers, cut to start inside the canvas and to be
/// no larger than it.
ImageBox outputBox(const WarpSetup& setup) {
    const float s = setup.spacing;
    int32_t x0 = Pixel::truncateToInt(std::ceil(setup.originX + s));
    int32_t y0 = Pixel::truncateToInt(std::ceil(setup.originY + s));
    const int32_t x1 =
        Pixel::truncateToInt(std::floor(float(setup.columns - 2) * s + setup.originX));
    const int32_t y1 = Pixel::truncateToInt(std::floor(float(setup.rows - 2) * s + setup.originY));
    int32_t width = x1 - x0, height = y1 - y0;
    if (x0 < setup.canvasX) {
        width = x1 - setup.canvasX;
        x0 = setup.canvasX;
    }
    if (y0 < setup.canvasY) {
        height = y1 - setup.canvasY;
        y0 = setup.canvasY;
    }
    width = std::min(width, setup.canvasWidth);
    height = std::min(height, setup.canvasHeight);
    return ImageBox(x0, y0, 0, width, height, 1);
}

/// A colour component as a byte: value x 255 rounded, within 0..255.
uint32_t colourByte(float value) {
    return uint32_t(std::clamp(Pixel::truncateToInt(double(value) * 255.0 + 0.5), 0, 255));
}

/// One-pixel lines every `step` pixels across the canvas, vertical then
/// horizontal, in the colour.
void drawLines(PaintOps* target, const WarpSetup& setup, int32_t step, uint32_t colour) {
    const int32_t right = setup.canvasX + setup.canvasWidth;
    const int32_t bottom = setup.canvasY + setup.canvasHeight;
    for (int32_t x = (setup.canvasX / step + 1) * step; x < right; x += step)
        (void)target->writePixels(x, setup.canvasY, 1, setup.canvasHeight, &colour, nullptr);
    for (int32_t y = (setup.canvasY / step + 1) * step; y < bottom; y += step)
        (void)target->writePixels(setup.canvasX, y, setup.canvasWidth, 1, &colour, nullptr);
}

/// The grid over the whole canvas: minor lines every g = shorter side / 50
/// pixels in half the colour, major lines every 5g in the full colour.
void drawGrid(PaintOps* target, const WarpSetup& setup) {
    const int32_t shorter = std::min(setup.canvasWidth, setup.canvasHeight);
    const int32_t minor = shorter / 50;
    if (minor < 1)
        return;
    float colour[4];
    paintCoreContext().getWarpGridColor(colour);
    const float opacity = paintCoreContext().warpGridOpacity();
    uint32_t full = 0, half = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const uint32_t byte = uint32_t(
            std::clamp(Pixel::truncateToInt(double(colourByte(colour[i])) * opacity), 0, 255));
        full |= byte << (8 * i);
        half |= (byte / 2) << (8 * i);
    }
    (void)target->setBlendFunc(Pixel::kBlendOne, Pixel::kBlendOneMinusSrcAlpha);
    drawLines(target, setup, minor, half);
    drawLines(target, setup, 5 * minor, full);
}

} // namespace

float ShapeWarpRenderer::latticeSpacing(float warpDensity, int32_t width, int32_t height) {
    const float s = warpDensity * 0.0025f * float(std::max(width, height));
    return s < kMinimumSpacing ? kMinimumSpacing : s;
}

ImageBox* ShapeWarpRenderer::getBounds(ImageBox* out, Shape* shape) {
    *out = ImageBox(0, 0, 0, 0, 0, 0);
    if (!shape || !shape->getParms())
        return out;
    WarpSetup setup;
    if (shape->getParms()->showWarpGrid()) {
        // The grid is drawn over the whole canvas.
        readCanvas(setup);
        *out = ImageBox(setup.canvasX, setup.canvasY, 0, setup.canvasWidth, setup.canvasHeight, 1);
        return out;
    }
    if (prepare(shape, setup))
        *out = outputBox(setup);
    return out;
}

void ShapeWarpRenderer::render(PaintOps* target, Shape* shape) {
    if (!target || !shape || !target->getTarget())
        return;
    WarpSetup setup;
    if (!prepare(shape, setup))
        return;
    std::unique_ptr<WarpSpline> spline(
        WarpSpline::fitSpline(setup.p, setup.q, setup.count, setup.spacing, setup.columns,
                              setup.rows, setup.originX, setup.originY));
    const ImageBox box = outputBox(setup);
    // Drawn before the warp, so that it bends with the image.
    if (shape->getParms()->showWarpGrid())
        drawGrid(target, setup);
    if (box.nx <= 0 || box.ny <= 0)
        return;
    ilImageRef source(new ilDKMemoryImg(target->getTarget()));
    ilImageRef output(new ilDKMemoryImg(ilSize(box.nx, box.ny, 1, source->channels),
                                        DataType::UChar, DimensionOrder::Interleaved));
    source->validate();
    output->validate();
    if (!static_cast<ilDKMemoryImg*>(source.get())->getBuffer() ||
        !static_cast<ilDKMemoryImg*>(output.get())->getBuffer())
        return;
    spline->resampleInto(source.get(), output.get(), box, target);
}
