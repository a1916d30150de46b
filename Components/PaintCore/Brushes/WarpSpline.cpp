/*
 * Fits a smooth warp to point pairs and redraws an image through it. The warp is a lattice of
 * cubic B-spline nodes that hold absolute positions, so a lattice without displacement maps a
 * point to itself. fitSpline works from coarse to fine: each level fits what the earlier ones left
 * over, and the running result is refined to the new spacing before the level is added. For
 * drawing, resample has prepareSampling tabulate cells and weights per column and row, then looks
 * up a source position for each output pixel and blends four source pixels there.
 */
#include "Components/PaintCore/Brushes/WarpSpline.h"

#include <algorithm>
#include <cmath>

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"

namespace {

constexpr float kSixth = 0.16666667f;
/// The fit stops once no pair is further than this (squared) from where the
/// lattice maps it...
constexpr float kGoodEnough = 5.0f;
/// ...or once the spacing is no longer above this.
constexpr float kFinestSpacing = 2.0f;

/// One output sample from four taps with 8-bit weights: the pair in each
/// row first, then the two rows.
inline uint8_t blendTaps(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                         uint32_t fy) {
    // The two weights sum to 256, so equal taps come out unchanged and fx = 0 returns p00 exactly.
    // Taps 100 and 200 with fx = 128 give (12800 + 25600) >> 8 = 150. Each shift drops the
    // fraction.
    const uint32_t upper = (p00 * (256 - fx) + p10 * fx) >> 8;
    const uint32_t lower = (p01 * (256 - fx) + p11 * fx) >> 8;
    return uint8_t((upper * (256 - fy) + lower * fy) >> 8);
}

/// The pixel bytes of a memory image (rows of width x channels bytes), or
/// null.
uint8_t* warpPixelsOf(ilImage* image) {
    auto* memory = dynamic_cast<ilMemoryImg*>(image);
    if (!memory)
        return nullptr;
    memory->validate();
    return static_cast<uint8_t*>(memory->getBuffer());
}

/// One axis of B-spline subdivision: n old values at stride in, 2n - 3 new
/// ones at stride out. A new value on an old node takes (1, 6, 1) / 8 of
/// the old ones around it, one halfway between two takes their mean.
void subdivide(const float* in, size_t inStride, int32_t n, float* out, size_t outStride) {
    // With n = 4 the five results are the mean of 0 and 1, node 1, the mean of 1 and 2, node 2,
    // and the mean of 2 and 3. The end nodes get no value of their own, so the new lattice starts
    // half an old step further in; refine moves the origin to match.
    for (int32_t c = 0; c < 2 * n - 3; ++c) {
        const int32_t i = (c + 1) / 2;
        float v;
        if (c % 2 == 1)
            v = (in[(i - 1) * inStride] + 6.0f * in[i * inStride] + in[(i + 1) * inStride]) / 8.0f;
        else
            v = (in[i * inStride] + in[(i + 1) * inStride]) / 2.0f;
        out[c * outStride] = v;
    }
}

/// A tensor-product refinement of one node array of nx x ny values.
std::vector<float> subdivideLattice(const std::vector<float>& old, int32_t nx, int32_t ny) {
    // Rows are widened first, into wide x ny values, and the columns of that result are then
    // lengthened. The second pass therefore steps by wide, not nx.
    const int32_t wide = 2 * nx - 3, high = 2 * ny - 3;
    std::vector<float> rows(size_t(wide) * ny);
    for (int32_t j = 0; j < ny; ++j)
        subdivide(&old[size_t(j) * nx], 1, nx, &rows[size_t(j) * wide], 1);
    std::vector<float> out(size_t(wide) * high);
    for (int32_t i = 0; i < wide; ++i)
        subdivide(&rows[size_t(i)], size_t(wide), ny, &out[size_t(i)], size_t(wide));
    return out;
}

} // namespace

// The uniform cubic B-spline weights of four neighbouring nodes for a fraction t in [0, 1). They
// sum to 1 up to rounding; at t = 0 they are 1/6, 4/6, 1/6 and 0. Evenly spaced node positions are
// reproduced exactly in theory, which is why an undisplaced lattice acts as the identity.
void WarpSpline::weights(float t, float w[4]) {
    const float t2 = t * t, t3 = t2 * t, u = 1.0f - t;
    w[0] = u * u * u * kSixth;
    w[1] = (3.0f * t3 - 6.0f * t2 + 4.0f) * kSixth;
    w[2] = (-3.0f * t3 + 3.0f * t2 + 3.0f * t + 1.0f) * kSixth;
    w[3] = t3 * kSixth;
}

// Fits at once: p holds the n points as x, y pairs and q where each should go. The nodes must
// start at zero because fit accumulates displacements in them. Negative counts become an empty
// lattice; spacing must not be zero.
WarpSpline::WarpSpline(float spacing, int32_t nx, int32_t ny, float originX, float originY,
                       const float* q, const float* p, int32_t n)
    : spacing_(spacing), inverseSpacing_(1.0f / spacing), nx_(std::max(nx, 0)),
      ny_(std::max(ny, 0)), origin_{originX, originY}, nodeX_(size_t(nx_) * size_t(ny_), 0.0f),
      nodeY_(size_t(nx_) * size_t(ny_), 0.0f) {
    fit(q, p, n);
}

WarpSpline::~WarpSpline() = default;

// Accepts u only where all four nodes exist. With count = 6, u in [1, 4) passes and gives cells 1
// to 3, whose nodes span 0 to 5; a count below 4 has no valid cell.
bool WarpSpline::cellOf(float u, int32_t count, int32_t* cell) const {
    // The cell's nodes run from cell - 1 to cell + 2; NaN is refused too.
    if (!(u >= 1.0f && u < float(count - 2)))
        return false;
    *cell = int32_t(std::floor(u));
    return *cell >= 1 && *cell <= count - 3;
}

// Each pair proposes to its 16 nodes the displacements w * d / squares, which alone would
// reproduce the pair exactly, since the sum of w * w / squares is 1. Where pairs share a node,
// their proposals are averaged with weight w squared, so the pair nearest the node counts most.
// The displacements become positions only at the end.
void WarpSpline::fit(const float* q, const float* p, int32_t n) {
    std::vector<float> sums(nodeX_.size(), 0.0f);
    for (int32_t k = 0; k < n; ++k) {
        const float u = (p[2 * k] - origin_[0]) * inverseSpacing_;
        const float v = (p[2 * k + 1] - origin_[1]) * inverseSpacing_;
        int32_t i, j;
        // Pairs in the outer ring have no full 4 x 4 neighbourhood.
        if (!cellOf(u, nx_, &i) || !cellOf(v, ny_, &j))
            continue;
        const float dx = q[2 * k] - p[2 * k], dy = q[2 * k + 1] - p[2 * k + 1];
        float wa[4], wb[4];
        weights(u - float(i), wa);
        weights(v - float(j), wb);
        float squares = 0;
        for (int32_t b = 0; b < 4; ++b)
            for (int32_t a = 0; a < 4; ++a)
                squares += (wa[a] * wb[b]) * (wa[a] * wb[b]);
        for (int32_t b = 0; b < 4; ++b)
            for (int32_t a = 0; a < 4; ++a) {
                const float w = wa[a] * wb[b], w2 = w * w;
                const size_t node = size_t(j - 1 + b) * nx_ + size_t(i - 1 + a);
                sums[node] += w2;
                nodeX_[node] += w2 * (w * dx / squares);
                nodeY_[node] += w2 * (w * dy / squares);
            }
    }
    for (size_t node = 0; node < sums.size(); ++node) {
        // A node that no pair reached, or reached only with weight 0, keeps displacement 0, and
        // the test avoids dividing 0 by 0.
        if (sums[node] != 0) {
            nodeX_[node] /= sums[node];
            nodeY_[node] /= sums[node];
        }
        // Adds the node's rest position; map, refine and add all rely on nodes being absolute
        // positions.
        nodeX_[node] += float(int32_t(node % size_t(nx_))) * spacing_ + origin_[0];
        nodeY_[node] += float(int32_t(node / size_t(nx_))) * spacing_ + origin_[1];
    }
}

// Evaluates the spline at one point from its 4 x 4 nodes. Points in the outer ring or beyond come
// back unchanged, matching fit, which ignores pairs there.
void WarpSpline::map(float x, float y, float* mappedX, float* mappedY) const {
    const float u = (x - origin_[0]) * inverseSpacing_;
    const float v = (y - origin_[1]) * inverseSpacing_;
    int32_t i, j;
    if (!cellOf(u, nx_, &i) || !cellOf(v, ny_, &j)) {
        *mappedX = x;
        *mappedY = y;
        return;
    }
    float wa[4], wb[4];
    weights(u - float(i), wa);
    weights(v - float(j), wb);
    float sx = 0, sy = 0;
    for (int32_t b = 0; b < 4; ++b)
        for (int32_t a = 0; a < 4; ++a) {
            const size_t node = size_t(j - 1 + b) * nx_ + size_t(i - 1 + a);
            sx += wa[a] * wb[b] * nodeX_[node];
            sy += wa[a] * wb[b] * nodeY_[node];
        }
    *mappedX = sx;
    *mappedY = sy;
}

// Halves the spacing while keeping the same surface over the interior. Five nodes at spacing 8
// from origin 0 become seven at spacing 4 from origin 4. Fewer than three nodes on an axis would
// shrink under 2n - 3, so such a lattice is left alone.
void WarpSpline::refine() {
    if (nx_ < 3 || ny_ < 3)
        return;
    // Both arrays need the old counts, so nx_ and ny_ change only after the two calls. Likewise
    // spacing_ is halved before it is added to the origin.
    nodeX_ = subdivideLattice(nodeX_, nx_, ny_);
    nodeY_ = subdivideLattice(nodeY_, nx_, ny_);
    nx_ = 2 * nx_ - 3;
    ny_ = 2 * ny_ - 3;
    spacing_ *= 0.5f;
    inverseSpacing_ *= 2.0f;
    origin_[0] += spacing_;
    origin_[1] += spacing_;
}

// Both lattices hold absolute positions, so one rest position must come off the sum: 42 and 43 at
// a node resting at 40 give 45. That position is taken from this lattice, so the other must share
// its spacing and origin. Nodes beyond the smaller lattice stay as they are.
void WarpSpline::add(const WarpSpline& other) {
    const int32_t columns = std::min(nx_, other.nx_), rows = std::min(ny_, other.ny_);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < columns; ++i) {
            const size_t mine = size_t(j) * nx_ + size_t(i);
            const size_t theirs = size_t(j) * other.nx_ + size_t(i);
            nodeX_[mine] += other.nodeX_[theirs] - (float(i) * spacing_ + origin_[0]);
            nodeY_[mine] += other.nodeY_[theirs] - (float(j) * spacing_ + origin_[1]);
        }
}

// Tabulates cell and weights once per column and row of the box, since the 2D weight is the
// product of the two. With origin 2 and spacing 4, x = 10 gives u = 2, so cell 2 with fraction 0;
// x = 11 gives fraction 0.25.
void WarpSpline::prepareSampling(const ImageBox& box) {
    sampleBox_ = box;
    const int32_t w = std::max(box.nx, 0), h = std::max(box.ny, 0);
    columnWeights_.assign(size_t(w) * 4, 0.0f);
    rowWeights_.assign(size_t(h) * 4, 0.0f);
    columnCells_.assign(size_t(w), 1);
    rowCells_.assign(size_t(h), 1);
    columnCellChanged_.assign(size_t(w), 0);
    // The cell is at least 1 and, so that its nodes stay in the lattice, at
    // most count - 3 (the box lies inside that range up to rounding).
    auto cellAndWeights = [](float u, int32_t count, float* w4) {
        const float floorU = std::floor(u);
        weights(u - floorU, w4);
        if (!(floorU >= 1.0f))
            return 1;
        if (floorU > float(count - 3))
            return std::max(count - 3, 1);
        return int32_t(floorU);
    };
    for (int32_t i = 0; i < w; ++i) {
        const float u = (float(i + box.x) - origin_[0]) * inverseSpacing_;
        columnCells_[size_t(i)] = cellAndWeights(u, nx_, &columnWeights_[size_t(i) * 4]);
        columnCellChanged_[size_t(i)] =
            i == 0 || columnCells_[size_t(i)] != columnCells_[size_t(i) - 1];
    }
    for (int32_t j = 0; j < h; ++j) {
        const float v = (float(j + box.y) - origin_[1]) * inverseSpacing_;
        rowCells_[size_t(j)] = cellAndWeights(v, ny_, &rowWeights_[size_t(j) * 4]);
    }
}

// Fills the first box.nx x box.ny pixels of output; pixel (i, j) stands for the point (box.x + i,
// box.y + j), and the position it maps to is read as a pixel position in source. Both must be
// memory images with equal channel counts. If a check fails, output is left untouched. Four nodes
// per axis are the least that give one full cell.
void WarpSpline::resample(ilImage* source, ilImage* output, const ImageBox& box) {
    if (!source || !output || box.nx <= 0 || box.ny <= 0 || nx_ < 4 || ny_ < 4)
        return;
    const uint8_t* src = warpPixelsOf(source);
    uint8_t* out = warpPixelsOf(output);
    if (!src || !out)
        return;
    const int32_t channels = output->channels;
    if (source->channels != channels || output->sizeX < box.nx || output->sizeY < box.ny)
        return;
    prepareSampling(box);
    const int32_t sw = source->sizeX, sh = source->sizeY;
    const size_t srcRow = size_t(sw) * channels, outRow = size_t(output->sizeX) * channels;
    // Per output row, the node columns blended down the row's four lattice
    // rows; each pixel then blends four of them across.
    std::vector<float> acrossX(static_cast<size_t>(nx_)), acrossY(static_cast<size_t>(nx_));
    // Cells do not decrease from left to right while the spacing is positive, so the first and
    // last columns bound the node columns the box needs.
    const int32_t firstColumn = columnCells_.front() - 1;
    const int32_t lastColumn = columnCells_.back() + 2;
    for (int32_t j = 0; j < box.ny; ++j) {
        const float* wb = &rowWeights_[size_t(j) * 4];
        const int32_t r = rowCells_[size_t(j)];
        for (int32_t c = firstColumn; c <= lastColumn; ++c) {
            float sx = 0, sy = 0;
            for (int32_t b = 0; b < 4; ++b) {
                const size_t node = size_t(r - 1 + b) * nx_ + size_t(c);
                sx += wb[b] * nodeX_[node];
                sy += wb[b] * nodeY_[node];
            }
            acrossX[size_t(c)] = sx;
            acrossY[size_t(c)] = sy;
        }
        uint8_t* o = out + size_t(j) * outRow;
        for (int32_t i = 0; i < box.nx; ++i, o += channels) {
            const float* wa = &columnWeights_[size_t(i) * 4];
            const int32_t c = columnCells_[size_t(i)] - 1;
            float x = 0, y = 0;
            for (int32_t a = 0; a < 4; ++a) {
                x += wa[a] * acrossX[size_t(c + a)];
                y += wa[a] * acrossY[size_t(c + a)];
            }
            // Positions left of or above the source are outside like the
            // others (a position in (-1, 0) would truncate to column 0).
            if (!(x >= 0.0f && y >= 0.0f && x < float(sw - 1) && y < float(sh - 1))) {
                // The bound is sw - 1 because the blend also reads column m + 1 and row n + 1: in
                // a source 100 wide, 98.9 uses columns 98 and 99, while 99.0 is already outside.
                // NaN fails the test too and gives zeros.
                std::fill(o, o + channels, uint8_t(0));
                continue;
            }
            const int32_t m = int32_t(x), n = int32_t(y);
            // Rounds the fraction to 0..255, so 0.5 becomes 128, exactly half of 256.
            const uint32_t fx = uint32_t((x - float(m)) * 255.0f + 0.5f);
            const uint32_t fy = uint32_t((y - float(n)) * 255.0f + 0.5f);
            const uint8_t* p0 = src + size_t(n) * srcRow + size_t(m) * channels;
            const uint8_t* p1 = p0 + srcRow;
            for (int32_t k = 0; k < channels; ++k)
                o[k] = blendTaps(p0[k], p0[k + channels], p1[k], p1[k + channels], fx, fy);
        }
    }
}

// Without a target only output is filled. Otherwise the result is copied to the box's place on the
// target, whose blend function stays set to one and zero afterwards.
void WarpSpline::resampleInto(ilImage* source, ilImage* output, const ImageBox& box,
                              PaintOps* target) {
    resample(source, output, box);
    if (!target)
        return;
    (void)target->setBlendFunc(Pixel::kBlendOne, Pixel::kBlendZero);
    (void)target->rect_copy(box.x, box.y, box.nx, box.ny, output, 0, 0, nullptr, 1.0f, 1.0f);
}

// Returns a new spline that the caller must delete. q is working storage: on return it holds p
// plus the remaining error, not the original targets. With poor fits from s = 16, levels are
// fitted at 16, 8 and 4, and the halving to 2 ends the loop. With n = 0 the first level is
// returned as an identity lattice.
WarpSpline* WarpSpline::fitSpline(const float* p, float* q, int32_t n, float& s, int32_t& nx,
                                  int32_t& ny, float& originX, float& originY) {
    WarpSpline* result = nullptr;
    float worst = 0;
    do {
        auto* level = new WarpSpline(s, nx, ny, originX, originY, q, p, n);
        worst = 0;
        for (int32_t k = 0; k < n; ++k) {
            float ex, ey;
            level->map(p[2 * k], p[2 * k + 1], &ex, &ey);
            // If p is 100, q is 106 and this level maps to 104, the rest is 2 and q becomes 102,
            // so the next fit sees a displacement of 2. The error is squared: the limit of 5 is
            // about 2.24 pixels.
            const float rx = q[2 * k] - ex, ry = q[2 * k + 1] - ey;
            // The next level fits what this one left.
            q[2 * k] = p[2 * k] + rx;
            q[2 * k + 1] = p[2 * k + 1] + ry;
            worst = std::max(worst, rx * rx + ry * ry);
        }
        if (!result) {
            result = level;
        } else {
            // Refining first brings the sum to the spacing, origin and counts of the new level, so
            // that add can pair the nodes by index.
            result->refine();
            result->add(*level);
            delete level;
        }
        if (worst > kGoodEnough && s > kFinestSpacing) {
            // The same steps as in refine, in the same order, so the next level's nodes fall on
            // those of the refined sum.
            s *= 0.5f;
            nx = 2 * nx - 3;
            ny = 2 * ny - 3;
            originX += s;
            originY += s;
        }
    } while (worst > kGoodEnough && s > kFinestSpacing);
    return result;
}
