#pragma once

#include <cstdint>
#include <vector>

#include "Components/PaintCore/Memory/ImageBox.h"

class ilImage;
class PaintOps;

/// A smooth displacement field: a uniform cubic B-spline lattice whose
/// nodes hold where their rest positions are mapped to. Node (i, j) rests
/// at origin + (i, j) x spacing; a point maps to the B-spline blend of the
/// 4 x 4 nodes around its cell, so a lattice whose nodes sit at their rest
/// positions maps every point to itself.
///
/// A lattice is fitted to scattered point pairs (P, Q: P should map to Q)
/// by B-spline approximation; fitSpline runs it on ever finer lattices,
/// each fitting what the coarser ones left, until the worst squared
/// residual is at most 5 or the spacing is no longer above 2 pixels.
/// resample draws an image through the field: each output pixel takes the
/// source pixel (bilinear, 8-bit weights) at the position its own position
/// maps to; source positions outside the source give 0 (transparent).
///
/// Point arrays are (x, y) float pairs.
/// Threads: one thread at a time.
class WarpSpline {
public:
    /// A lattice of nx x ny nodes fitted to the n pairs: p[k] maps to q[k].
    WarpSpline(float spacing, int32_t nx, int32_t ny, float originX, float originY, const float* q,
               const float* p, int32_t n);
    virtual ~WarpSpline();
    WarpSpline(const WarpSpline&) = delete;
    WarpSpline& operator=(const WarpSpline&) = delete;

    /// One level of approximation onto the node arrays, which must hold 0:
    /// pairs whose cell lies in the outer ring of the lattice are ignored;
    /// each node takes the weighted mean of what the pairs around it ask
    /// for (nothing when none reaches it), plus its rest position.
    void fit(const float* q, const float* p, int32_t n);
    /// Doubles the resolution by B-spline subdivision (2nx - 3 by 2ny - 3
    /// nodes at half the spacing); the mapping stays the same.
    void refine();
    /// Adds the other lattice's displacement, node by node where both have
    /// the node, measured against this lattice's rest positions.
    void add(const WarpSpline& other);
    /// Where (x, y) is mapped to; a point whose cell is in the outer ring of
    /// the lattice (or beyond) maps to itself.
    void map(float x, float y, float* mappedX, float* mappedY) const;
    /// The weights and cells of every column and row of the output box.
    void prepareSampling(const ImageBox& box);
    /// Fills the output (a memory image of box width x height with the
    /// source's channel count, one or four bytes) from the source (a memory
    /// image addressed from (0, 0)) through the field over the box.
    void resample(ilImage* source, ilImage* output, const ImageBox& box);
    /// resample, then the output replaces the target's pixels at the box.
    void resampleInto(ilImage* source, ilImage* output, const ImageBox& box, PaintOps* target);

    /// The multilevel fit: lattices from the spacing s (nx x ny nodes at the
    /// origin) down to spacings above 2, halving while the worst squared
    /// residual exceeds 5. s, nx, ny and the origin end as the last level's
    /// would continue; q is changed (it ends as p plus the residual). The
    /// caller owns the result.
    static WarpSpline* fitSpline(const float* p, float* q, int32_t n, float& s, int32_t& nx,
                                 int32_t& ny, float& originX, float& originY);

    /// The cubic B-spline weights of a fraction t in [0, 1).
    static void weights(float t, float w[4]);

    float spacing() const { return spacing_; }
    int32_t columns() const { return nx_; }
    int32_t rows() const { return ny_; }
    float originX() const { return origin_[0]; }
    float originY() const { return origin_[1]; }
    float nodeX(int32_t i, int32_t j) const { return nodeX_[size_t(j) * nx_ + i]; }
    float nodeY(int32_t i, int32_t j) const { return nodeY_[size_t(j) * nx_ + i]; }
    const ImageBox& sampleBox() const { return sampleBox_; }

private:
    /// The cell of a lattice coordinate, when its 4 x 4 nodes all lie
    /// inside the lattice.
    bool cellOf(float u, int32_t count, int32_t* cell) const;

    float spacing_;
    float inverseSpacing_;
    int32_t nx_;
    int32_t ny_;
    ImageBox sampleBox_{0, 0, 0, 0, 0, 0};
    std::vector<float> columnWeights_;
    std::vector<float> rowWeights_;
    std::vector<int32_t> columnCells_;
    std::vector<int32_t> rowCells_;
    std::vector<uint8_t> columnCellChanged_;
    float origin_[2];
    std::vector<float> nodeX_;
    std::vector<float> nodeY_;
};
