// The placement of a smart image and the operations that draw the image
// through it with the polygon shader.

#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "Components/PaintCore/Memory/PolygonClip.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Memory/ktQuad.h"
#include "Components/PaintCore/Stores/PolygonShader.h"
#include "Components/PaintCore/Stores/ResampleFilter.h"
#include "Components/PaintCore/Stores/ResamplingPrivate.h"
#include "Components/PaintCore/Stores/SmartImagePlacement.h"
#include "Components/PaintCore/Stores/SmartPage.h"
#include "Components/PaintCore/Stores/SmartPageHandle.h"
#include "Components/PaintCore/Stores/SmartPageList.h"
#include "Components/PaintCore/Stores/ilKTTiledImage.h"

namespace {

constexpr int32_t kNoTarget = 17;
constexpr int32_t kNotProvided = 20;
constexpr int32_t kRefused = 29;

// Puts the same point in all four corners, so that the maps written for quads also serve single
// points; mapForward and mapInverse then read corner 0 back.
ktQuad quadOf(float x, float y) {
    return ktQuad(x, y, x, y, x, y, x, y);
}

// A float truncated toward zero, safely for any value.
int32_t truncatedPlacement(float f) {
    // 2.9 becomes 2 and -0.9 becomes 0, so negative positions move towards the origin, unlike with
    // a floor.
    return clampedInt(double(f));
}

// Any channel count other than 1 is handled as four bytes.
int32_t pixelSizeOf(const ilImage* image) {
    return image->channels == 1 ? 1 : 4;
}

/// Holds a filter made with one reference.
struct HeldFilter {
    explicit HeldFilter(ResampleFilter* f) : filter(f) {}
    ~HeldFilter() {
        if (filter)
            filter->unref();
    }
    // Copying is ruled out because two holders of one filter would each drop the single reference.
    HeldFilter(const HeldFilter&) = delete;
    HeldFilter& operator=(const HeldFilter&) = delete;
    ResampleFilter* filter;
};

} // namespace

SmartImagePlacement* ilSmartImage::ensurePlacement() {
    if (!placement)
        placement = new SmartImagePlacement;
    return placement;
}

// Each axis is compared on its own, so changing one zoom keeps the other axis' weights. The stored
// angle is not cleared, but with zoomOnly set the maps ignore it.
void ilSmartImage::setZoom(float zoomX, float zoomY) {
    SmartImagePlacement* p = ensurePlacement();
    if (zoomX != p->resampleX.scale) {
        p->resampleX.reset();
        p->resampleX.scale = zoomX;
    }
    if (zoomY != p->resampleY.scale) {
        p->resampleY.reset();
        p->resampleY.scale = zoomY;
    }
    p->zoomOnly = true;
}

void ilSmartImage::getZoom(float& zoomX, float& zoomY) {
    SmartImagePlacement* p = ensurePlacement();
    zoomX = p->resampleX.scale;
    zoomY = p->resampleY.scale;
}

void ilSmartImage::setMinFilter(int32_t code) {
    ensurePlacement()->minFilter = code;
}

void ilSmartImage::setMagFilter(int32_t code) {
    ensurePlacement()->magFilter = code;
}

void ilSmartImage::setRotZoom(float zoomX, float zoomY, float angle, float pivotX, float pivotY) {
    // Large magnitudes are reduced in one step (subtracting 360 would not
    // change them); a value that is not a number is no rotation.
    if (!std::isfinite(angle))
        angle = 0.0f;
    else if (std::fabs(angle) > 1.0e6f)
        angle = std::fmod(angle, 360.0f);
    // The loops bring the angle into range: 725 becomes 365, then 5, and -90 becomes 270. The fmod
    // above keeps the sign of its argument, so a large negative angle still needs the second loop.
    while (angle > 360.0f)
        angle -= 360.0f;
    while (angle < 0.0f)
        angle += 360.0f;
    // Has to come before the angle is stored, since setZoom sets zoomOnly and would otherwise
    // cancel the rotation.
    setZoom(zoomX, zoomY);
    SmartImagePlacement* p = ensurePlacement();
    if (angle < 0.001f) {
        p->angle = 0.0f;
        p->zoomOnly = true;
    } else {
        p->angle = angle;
        p->zoomOnly = false;
    }
    const double radians = double(angle) / 360.0 * 3.1415926535 * 2.0;
    p->cosAngle = float(std::cos(radians));
    p->sinAngle = float(std::sin(radians));
    p->centerX = pivotX;
    p->centerY = pivotY;
}

namespace {

// The forward map applied to every corner of a quad.
void forward(const SmartImagePlacement& p, ktQuad& q) {
    const float zx = p.resampleX.scale, zy = p.resampleY.scale;
    // The pivot is moved to the origin so that scaling and turning happen about it.
    q.translate(-p.centerX, -p.centerY);
    q.scale(zx, zy);
    if (!p.zoomOnly)
        q.rotate(p.angle);
    // The pivot ends up at its scaled position, not where it was. Without rotation the pivot
    // therefore cancels out: with zoom 2 and pivot (10, 10), the point (20, 10) goes to (10, 0),
    // (20, 0) and then (40, 20), which is simply twice the point.
    q.translate(zx * p.centerX, zy * p.centerY);
}

// Undoes the steps of forward in the opposite order, so (40, 20) in the example there comes back
// as (20, 10). Both zooms must be non-zero, as the scale divides by them.
void inverse(const SmartImagePlacement& p, ktQuad& q) {
    const float zx = p.resampleX.scale, zy = p.resampleY.scale;
    q.translate(-(zx * p.centerX), -(zy * p.centerY));
    if (!p.zoomOnly)
        q.rotate(-p.angle);
    q.scale(1.0f / zx, 1.0f / zy);
    q.translate(p.centerX, p.centerY);
}

} // namespace

// Changes the point in place, and makes the default placement if there is none yet.
void ilSmartImage::mapForward(float& x, float& y) {
    ktQuad q = quadOf(x, y);
    forward(*ensurePlacement(), q);
    x = q.p[0].x;
    y = q.p[0].y;
}

void ilSmartImage::mapInverse(float& x, float& y) {
    ktQuad q = quadOf(x, y);
    inverse(*ensurePlacement(), q);
    x = q.p[0].x;
    y = q.p[0].y;
}

// All four corners are mapped, because after a rotation any of them may be the outermost. At zoom
// 1, a 10 x 4 rectangle turned by 90 degrees gets an extent of about 4 x 10. Corner 0 of the
// bounding quad is taken as its near corner and corner 2 as its far one.
void ilSmartImage::getTransformedBounds(int32_t x, int32_t y, int32_t w, int32_t h, float& bx,
                                        float& by, float& bw, float& bh) {
    const float x0 = float(x), y0 = float(y), x1 = float(x) + float(w), y1 = float(y) + float(h);
    ktQuad q(x0, y0, x0, y1, x1, y1, x1, y0);
    forward(*ensurePlacement(), q);
    const ktQuad b = q.boundingQuad();
    bx = b.p[0].x;
    by = b.p[0].y;
    bw = b.p[2].x - b.p[0].x;
    bh = b.p[2].y - b.p[0].y;
}

void ilSmartImage::getTransformedBounds(int32_t x, int32_t y, int32_t w, int32_t h, int32_t& bx,
                                        int32_t& by, int32_t& bw, int32_t& bh) {
    float fx, fy, fw, fh;
    getTransformedBounds(x, y, w, h, fx, fy, fw, fh);
    bx = truncatedPlacement(fx);
    by = truncatedPlacement(fy);
    // The extent is the difference of two truncated edges, not a truncated width. An origin of 1.6
    // with a width of 2.6 ends at 4.2, giving bx = 1 and bw = 4 - 1 = 3, where truncating the
    // width alone would give 2.
    bw = truncatedPlacement(fx + fw) - bx;
    bh = truncatedPlacement(fy + fh) - by;
}

ResampleFilter* ilSmartImage::chooseFilter() {
    SmartImagePlacement* p = ensurePlacement();
    // One enlarged axis is enough: zooms of 2 and 0.5 use the mag filter for both directions.
    const bool magnifies = p->resampleX.scale > 1.0f || p->resampleY.scale > 1.0f;
    const int32_t code = magnifies ? p->magFilter : p->minFilter;
    const int32_t kind = code == 1   ? ResampleFilter::BilinearKind
                         : code == 2 ? ResampleFilter::BicubicKind
                                     : ResampleFilter::NearestKind;
    // The caller takes over the reference; the drawing methods here put it into a HeldFilter so
    // that every return path drops it.
    return makeResampleFilter(kind, ResampleFilter::EdgeOutside);
}

// The source positions stay absolute, while the target positions are relative to the whole-pixel
// origin of the unwidened rectangle. With x = 0, w = 10 and zoom 2 the target runs from -2 to 20,
// as the extra source pixel on the left lands at a negative position.
void ilSmartImage::makeRectTriangles(float x, float y, float w, float h, TexTriangleList& out) {
    out.clear();
    // The whole-pixel origin: the position at which callers place the
    // drawing (a layer's offset grows by it).
    int32_t bx, by, bw, bh;
    getTransformedBounds(truncatedPlacement(x), truncatedPlacement(y), truncatedPlacement(w),
                         truncatedPlacement(h), bx, by, bw, bh);
    const float left = x - 1.0f, top = y - 1.0f, right = x + w, bottom = y + h;
    auto corner = [&](float u, float v) {
        TexVertex t;
        t.u = u;
        t.v = v;
        float px = u, py = v;
        mapForward(px, py);
        t.x = double(px - float(bx));
        t.y = double(py - float(by));
        return t;
    };
    // Both triangles use the diagonal from left top to right bottom, so together they cover the
    // mapped rectangle without a gap.
    out.pushBack({{corner(left, top), corner(right, top), corner(right, bottom)}});
    out.pushBack({{corner(right, bottom), corner(left, bottom), corner(left, top)}});
}

namespace {

// The smart image's data box copied into a new tiled image of its pixel
// size, square by square; null (with the status) when that fails.
ilKTTiledImage* tiledCopyOf(ilSmartImage& image, const ImageBox& dataBox, int32_t& status) {
    const int32_t bpp = pixelSizeOf(&image);
    auto* copy =
        new ilKTTiledImage(dataBox.nx, dataBox.ny, 1, bpp, PixelValue(DataType::UChar, bpp));
    // This reference passes to the caller, who must call unref after drawing. When the copy fails
    // it is dropped here and the caller gets null.
    copy->ref();
    status = copy->copyFromSmartImage(&image, dataBox);
    if (status != 0) {
        copy->unref();
        return nullptr;
    }
    return copy;
}

// The pages under a box of a smart image, kept readable for one pass of
// the shader that samples them in place: each page's bytes by address (a
// page of one value: one page-sized block of that value, shared by every
// such page of it), each page in memory pinned until the holder goes.
class PlacementPinnedPages {
public:
    PlacementPinnedPages() = default;
    PlacementPinnedPages(const PlacementPinnedPages&) = delete;
    PlacementPinnedPages& operator=(const PlacementPinnedPages&) = delete;
    ~PlacementPinnedPages() {
        for (SmartPage* page : pinned_)
            page->unpin();
    }

    /// False when some page of the box could not be brought into memory
    /// (those held so far are let go with the holder).
    bool hold(ilSmartImage& image, const ImageBox& box, int32_t bpp) {
        bpp_ = bpp;
        // Rounds down to a page edge for negative values as well, where a plain remainder would
        // round up: 130 gives 128, and -5 gives -5 - 123 = -128.
        const auto down = [](int32_t v) {
            return v - (((v % kSmartPageSize) + kSmartPageSize) % kSmartPageSize);
        };
        originX_ = down(box.x);
        originY_ = down(box.y);
        // Counts pages from the first to the one holding the last pixel. A box from x = 100, 200
        // wide, ends at pixel 299, whose page starts at 256, so across_ is 256 / 128 + 1 = 3. The
        // box must not be empty; resampleRectToBuffer checks that beforehand.
        across_ = (down(box.x + box.nx - 1) - originX_) / kSmartPageSize + 1;
        const int32_t rows = (down(box.y + box.ny - 1) - originY_) / kSmartPageSize + 1;
        // Null marks a slot that has not been filled; the test at the end relies on it.
        pages_.assign(size_t(across_) * size_t(rows), nullptr);
        SmartPageList list;
        list.build(image.directory, box.x, box.y, box.nx, box.ny, 0, false);
        int32_t px, py;
        while (SmartPageHandle* h = list.next(px, py)) {
            const int32_t i = (px - originX_) / kSmartPageSize,
                          j = (py - originY_) / kSmartPageSize;
            if (i < 0 || i >= across_ || j < 0 || j >= rows)
                continue;
            if (!h->realize(SmartPageHandle::RealizeRead) || !h->page)
                return false;
            SmartPage* page = h->page;
            const uint8_t*& slot = pages_[size_t(j) * size_t(across_) + size_t(i)];
            if (page->state == SmartPage::StateInMemory) {
                // A page with this marker is neither pinned nor recorded, so the destructor unpins
                // exactly the pages that were pinned here. The pin comes before the address is
                // stored, because later realize calls in this loop may need memory.
                if (page->pinMarker != 255) {
                    page->pin();
                    pinned_.push_back(page);
                }
                slot = static_cast<const uint8_t*>(page->data);
            } else if (page->state == SmartPage::StateConstant) {
                slot = constantBlock(page->constantValue);
            } else {
                return false;
            }
        }
        // Also catches pages of the box that the list never returned; the shader would otherwise
        // be given a null address.
        return std::none_of(pages_.begin(), pages_.end(),
                            [](const uint8_t* p) { return p == nullptr; });
    }

    // Hands out addresses that belong to this object and its pinned pages, so the holder has to
    // outlive the drawing.
    ResampleSource source() const {
        return ResampleSource::pages(pages_.data(), across_, originX_, originY_, bpp_);
    }

private:
    // Returns the block already made for this value, or builds a new one of 128 * 128 pixels,
    // which is 65536 bytes at four bytes per pixel. Large flat areas thus cost one block per
    // distinct value, not one per page.
    const uint8_t* constantBlock(uint32_t value) {
        for (const auto& [v, block] : constants_)
            if (v == value)
                return block.data();
        const size_t pixels = size_t(kSmartPageSize) * kSmartPageSize;
        std::vector<uint8_t> block(pixels * size_t(bpp_));
        if (bpp_ == 1) {
            std::fill(block.begin(), block.end(), uint8_t(value));
        } else {
            for (size_t k = 0; k < pixels; ++k)
                std::memcpy(block.data() + k * 4, &value, 4);
        }
        constants_.emplace_back(value, std::move(block));
        return constants_.back().second.data();
    }

    int32_t bpp_ = 4, across_ = 0, originX_ = 0, originY_ = 0;
    // One address per page, row by row: the page in column i and row j is at j * across_ + i.
    std::vector<const uint8_t*> pages_;
    std::vector<SmartPage*> pinned_;
    // A deque does not move its elements when it grows at the end, so block addresses already
    // stored in pages_ stay valid.
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> constants_;
};

// Draws the triangles through the filter with a shader that `bind` gives
// its source and target (false: nothing is drawn).
template <class Bind>
void shade(Bind bind, ResampleFilter* filter, const TexTriangleList& triangles) {
    // The shader is reference counted: it is held from creation until the drawing is finished, and
    // given up on both paths. The order inside is fixed: source and target first, then the filter,
    // the triangles and the final finish.
    auto* shader = new PolygonShader;
    shader->ref();
    if (bind(*shader)) {
        shader->setTarget(0, 0, false, filter);
        shader->drawTriangles(triangles);
        shader->finish();
    }
    shader->unref();
}

} // namespace

int32_t ilSmartImage::resampleRectToBuffer(float x, float y, float w, float h, uint32_t* pixels,
                                           int32_t width, int32_t height) {
    if (!pixels)
        return kNoTarget;
    if (w < 1.0f || h < 1.0f || width <= 0 || height <= 0)
        return 0;
    validate();
    if (pixelSizeOf(this) != 4)
        return kNotProvided;
    ImageBox dataBox;
    getBounds(&dataBox);
    // The part of the rectangle that has data. With a data box from 0 to 100, a rectangle at x =
    // 90 with w = 20 leaves x = 90, nx = 10. If nothing is left the buffer is not touched and the
    // status is 0.
    const ImageBox readBox =
        ImageBox::intersect(ImageBox(truncatedPlacement(x), truncatedPlacement(y), 0,
                                     truncatedPlacement(w), truncatedPlacement(h), 1),
                            dataBox);
    if (readBox.nx <= 0 || readBox.ny <= 0)
        return 0;
    HeldFilter filter(chooseFilter());
    TexTriangleList triangles;
    makeRectTriangles(x, y, w, h, triangles);

    // Only the read box is sampled (taps beyond it follow the edge rule); the
    // shader reads the image's own pages there, held in memory for the
    // pass, and writes straight into the caller's rows.
    {
        // Lives only inside this block. When hold fails part of the way, the pages pinned so far
        // are released before the tiled copy below needs memory to bring in its own.
        PlacementPinnedPages held;
        if (held.hold(*this, readBox, pixelSizeOf(this))) {
            shade(
                [&](PolygonShader& shader) {
                    return shader.setSourceToBuffer(held.source(), readBox,
                                                    reinterpret_cast<uint8_t*>(pixels), width,
                                                    height);
                },
                filter.filter, triangles);
            return 0;
        }
    }
    // Pages that cannot all be in memory at once: a tiled copy of the box.
    int32_t copied = 0;
    // The copy covers just the read box, and its failure is the one status this method passes on
    // from elsewhere.
    ilKTTiledImage* tiledSource = tiledCopyOf(*this, readBox, copied);
    if (!tiledSource)
        return copied;
    shade(
        [&](PolygonShader& shader) {
            return shader.setImagesToBuffer(tiledSource, readBox,
                                            reinterpret_cast<uint8_t*>(pixels), width, height);
        },
        filter.filter, triangles);
    tiledSource->unref();
    return 0;
}

// Draws into a separate tiled image and copies that to the target at the end, so a failed source
// copy leaves the target unchanged. The triangles' bounds are taken before the half-pixel shift.
int32_t ilSmartImage::resampleTriangles(const TexTriangleList& triangles, ilImage* target) {
    if (!target)
        return kNoTarget;
    if (triangles.empty())
        return 0;
    validate();
    target->validate();
    const int32_t bpp = pixelSizeOf(this);
    if (pixelSizeOf(target) != bpp)
        return kRefused;
    HeldFilter filter(chooseFilter());
    filter.filter->setEdgeMode(ResampleFilter::EdgeOutside);
    // Starting from the first vertex needs at least one triangle, which the empty test above
    // ensures.
    double minU = triangles[0].v[0].u, maxU = minU, minV = triangles[0].v[0].v, maxV = minV;
    double minX = triangles[0].v[0].x, maxX = minX, minY = triangles[0].v[0].y, maxY = minY;
    for (const TexTriangle& t : triangles)
        for (const TexVertex& p : t.v) {
            minU = std::min(minU, p.u);
            maxU = std::max(maxU, p.u);
            minV = std::min(minV, p.v);
            maxV = std::max(maxV, p.v);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    ImageBox dataBox;
    getBounds(&dataBox);
    const int32_t u0 = truncatedPlacement(float(minU)), v0 = truncatedPlacement(float(minV));
    // The source positions' box, read only inside the data box.
    const ImageBox readBox =
        ImageBox::intersect(ImageBox(u0, v0, 0, truncatedPlacement(float(maxU + 0.5)) - u0 + 1,
                                     truncatedPlacement(float(maxV + 0.5)) - v0 + 1, 1),
                            dataBox);
    if (readBox.nx <= 0 || readBox.ny <= 0)
        return 0;
    const int32_t x0 = truncatedPlacement(float(minX)), y0 = truncatedPlacement(float(minY));
    // The half added before truncation rounds a positive far edge, and the 1 makes it inclusive.
    // Positions from -2 to 20 give x0 = -2 and a width of 20 + 2 + 1 = 23.
    const ImageBox targetBox(x0, y0, 0, truncatedPlacement(float(maxX + 0.5)) - x0 + 1,
                             truncatedPlacement(float(maxY + 0.5)) - y0 + 1, 1);

    // Integer positions fall on pixel centres.
    TexTriangleList shifted = triangles;
    for (TexTriangle& t : shifted)
        for (TexVertex& p : t.v) {
            p.x += 0.5;
            p.y += 0.5;
            p.u += 0.5;
            p.v += 0.5;
        }

    ilImageRef drawn(new ilKTTiledImage(targetBox, PixelValue(DataType::UChar, bpp)));
    auto* tiledTarget = static_cast<ilKTTiledImage*>(drawn.get());
    int32_t copied = 0;
    ilKTTiledImage* tiledSource = tiledCopyOf(*this, dataBox, copied);
    if (!tiledSource)
        return copied;
    shade(
        [&](PolygonShader& shader) {
            return shader.setImages(tiledSource, readBox, tiledTarget, targetBox);
        },
        filter.filter, shifted);
    tiledSource->unref();
    // A smart target is filled through the tiled image's own transfer; others go through
    // copyRegion, whose last argument false means out of the tiled image.
    if (ilSmartImage* smart = asSmartImage(target))
        return tiledTarget->copyToSmartImage(smart, targetBox);
    return tiledTarget->copyRegion(targetBox.x, targetBox.y, 0, targetBox.nx, targetBox.ny, 1,
                                   target, targetBox.x, targetBox.y, 0, nullptr, false);
}

// The triangles are relative to the transformed bounds, so the drawing lands around (0, 0) of the
// target wherever the rectangle lies in the source.
int32_t ilSmartImage::resampleRectToImage(float x, float y, float w, float h, ilImage* target) {
    if (!target)
        return kNoTarget;
    if (w < 1.0f || h < 1.0f)
        return 0;
    TexTriangleList triangles;
    makeRectTriangles(x, y, w, h, triangles);
    return resampleTriangles(triangles, target);
}

// Clips the placed outline first and then maps the surviving corners back to the source, so only
// the visible part is drawn. Take a data box from 0 to 100, source offset 10, zoom 2, clip offset
// 5 and a clip from 0 to 100: the edges map to 20 and 220, are seen at 25 and 225, and are clipped
// to 25 and 100.
int32_t ilSmartImage::resampleClipped(ilImage* target, const ImageBox& clip,
                                      const float sourceOffset[2], const float clipOffset[2],
                                      int32_t origin[2]) {
    if (!target)
        return kNoTarget;
    ImageBox d;
    getBounds(&d);
    const float x0 = float(d.x) + sourceOffset[0], y0 = float(d.y) + sourceOffset[1];
    const float x1 = x0 + float(d.nx), y1 = y0 + float(d.ny);
    ktQuad q(x0, y0, x0, y1, x1, y1, x1, y0);
    forward(*ensurePlacement(), q);
    // Corners (x, y), (x + w, y), (x + w, y + h), (x, y + h) of the data box.
    std::vector<PolygonPoint> polygon;
    for (int k : {0, 3, 2, 1})
        polygon.push_back({q.p[k].x + clipOffset[0], q.p[k].y + clipOffset[1]});
    std::vector<PolygonPoint> clipped;
    clipPolygonToRect(polygon, float(clip.x), float(clip.y), float(clip.nx), float(clip.ny),
                      clipped);
    // Fewer than three corners enclose no area; origin keeps its old value.
    if (clipped.size() < 3)
        return 0;

    TexTriangleList triangles;
    // Takes the clip offset off again before the inverse map, then the source offset after it. In
    // the example above, the clipped edge at 100 becomes 95, maps back to 47.5 and gives source
    // position 37.5.
    auto vertexAt = [&](const PolygonPoint& point) {
        TexVertex t;
        t.x = point.x - clipOffset[0];
        t.y = point.y - clipOffset[1];
        float u = float(t.x), v = float(t.y);
        mapInverse(u, v);
        t.u = double(u - sourceOffset[0]);
        t.v = double(v - sourceOffset[1]);
        return t;
    };
    // A fan around the first corner: n corners give n - 2 triangles, so a rectangle with one
    // corner cut off, having five, gives three.
    for (size_t k = 2; k < clipped.size(); ++k)
        triangles.pushBack(
            {{vertexAt(clipped[0]), vertexAt(clipped[k - 1]), vertexAt(clipped[k])}});
    double minX = triangles[0].v[0].x, minY = triangles[0].v[0].y;
    for (const TexTriangle& t : triangles)
        for (const TexVertex& p : t.v) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
        }
    // In the example origin is 20, so the vertex at 95 goes to target position 75, and 20 + 75 + 5
    // gives back the clip position 100.
    origin[0] = truncatedPlacement(float(minX));
    origin[1] = truncatedPlacement(float(minY));
    for (TexTriangle& t : triangles)
        for (TexVertex& p : t.v) {
            p.x -= origin[0];
            p.y -= origin[1];
        }
    return resampleTriangles(triangles, target);
}

// Returns without drawing unless the target is a memory image with four channels, a positive size
// and a buffer.
void ilSmartImage::fitInto(ilImage* target) {
    if (!target || !target->isKindOf(&ilDKMemoryImg::typeNode))
        return;
    target->validate();
    auto* memory = static_cast<ilDKMemoryImg*>(target);
    const int32_t targetW = target->sizeX, targetH = target->sizeY;
    if (targetW <= 0 || targetH <= 0 || target->channels != 4 || !memory->getBuffer())
        return;
    setMagFilter(1);
    setMinFilter(1);
    validate();
    const int32_t width = sizeX, height = sizeY;
    int32_t w = width, h = height;
    float s = 1.0f;
    // Halves only while both halved sides stay larger than the target. For 4000 x 3000 and a
    // target of 500 x 500 it goes to 2000 x 1500 and 1000 x 750, then stops because 500 is not
    // above 500, leaving s = 0.25.
    while (targetW < (w >> 1) && targetH < (h >> 1)) {
        w >>= 1;
        h >>= 1;
        s *= 0.5f;
    }
    ilImageRef reduced;
    ilSmartImage* drawn = this;
    if (s < 1.0f) {
        auto* half = new ilSmartImage(PixelValue(DataType::UChar, 4));
        // The reference keeps the reduced image alive to the end of the method; drawn is only a
        // plain pointer to it.
        reduced = ilImageRef(half);
        half->setDataBounds(ImageBox(0, 0, 0, w, h, 1), false);
        setZoom(s, s);
        resampleRectToImage(0.0f, 0.0f, float(width), float(height), half);
        half->setMagFilter(2);
        half->setMinFilter(2);
        drawn = half;
    }
    drawn->validate();
    // The size is read again after validation, not taken from w and h, because drawing into the
    // reduced image may have grown its bounds.
    const int32_t sourceW = drawn->sizeX, sourceH = drawn->sizeY;
    if (sourceW <= 0 || sourceH <= 0)
        return;
    // The smaller ratio makes both sides fit: a 1000 x 750 image in a 500 x 500 target has ratios
    // 0.5 and 0.667, so it is drawn at 0.5 as 500 x 375. The drawing starts at the buffer's origin
    // and is not centred.
    const float z = std::min(float(targetW) / float(sourceW), float(targetH) / float(sourceH));
    drawn->setZoom(z, z);
    drawn->setMagFilter(1);
    drawn->setMinFilter(1);
    drawn->resampleRectToBuffer(0.0f, 0.0f, float(sourceW), float(sourceH),
                                static_cast<uint32_t*>(memory->getBuffer()), targetW, targetH);
}
