#pragma once

#include <cstdint>
#include <iosfwd>

/// A box of pixels: first pixel (x, y, z) and extent (nx, ny, nz). Empty when
/// any extent is 0 or less. Serves for image bounds, page boxes, regions of
/// the region operations and the exclusion box of the copy engine.
struct ImageBox {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t nx = 0;
    int32_t ny = 0;
    int32_t nz = 0;

    ImageBox() = default;
    ImageBox(int32_t ax, int32_t ay, int32_t az, int32_t anx, int32_t any, int32_t anz)
        : x(ax), y(ay), z(az), nx(anx), ny(any), nz(anz) {}

    /// 1 when any of the six fields differs, 0 when all are equal.
    int operator!=(const ImageBox& other) const;
    bool operator==(const ImageBox& other) const { return !(*this != other); }

    bool isEmpty() const { return nx <= 0 || ny <= 0 || nz <= 0; }

    /// True when `other` lies wholly inside this box on all three axes.
    bool contains(const ImageBox& other) const;

    /// Axis by axis: a side of size 0 or less gives way to the other side.
    ImageBox& unite(const ImageBox& a, const ImageBox& b);
    /// The same union written as x, y, z, nx, ny, nz.
    static void unite(const ImageBox& a, const ImageBox& b, int32_t out[6]);

    /// The common part; extents may come out 0 or negative (empty).
    static ImageBox intersect(const ImageBox& a, const ImageBox& b);

    /// Widens x and y to whole 128-pixel tiles (the start rounded down, also
    /// below 0; the end rounded up); z and nz stay. Answers the same box.
    static ImageBox* alignToTiles(ImageBox* box);
};

/// Walks the pieces of box A that lie outside box B: below B in z, above in
/// z, before in y, after in y, left in x, right in x (at most six, never
/// overlapping, covering exactly A minus B).
class BoxDifferenceIterator {
public:
    /// Operation code 6 selects the difference (the only operation).
    BoxDifferenceIterator(const ImageBox& a, const ImageBox& b, int32_t operation = 6);

    /// 1 with the next piece in `piece`, 0 when there are no more.
    int next();

    ImageBox piece;

private:
    int32_t state_ = 0;
    bool aEmpty_ = false;
    int32_t ax0_, ax1_, ay0_, ay1_, az0_, az1_;
    bool bEmpty_ = false;
    int32_t bx0_, bx1_, by0_, by1_, bz0_, bz1_;
    bool difference_ = false;
};

/// "Tile (x,y,z,nx,ny,nz):\t" and the six fields, after an optional title.
void printBox(const ImageBox& box, const char* title, std::ostream& out);
/// "(x,y):\t" x, ", ", y after an optional title.
void printPoint(const int32_t point[2], const char* title, std::ostream& out);
