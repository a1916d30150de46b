/*
 * Combines pixel boxes axis by axis into unions, intersections, tile-aligned bounds and
 * differences. Boxes store an origin and a size; unions and intersections form their ends in 64
 * bits and turn them back into sizes through extentTo. The difference iterator works on inclusive
 * first and last pixels instead, and cuts one slab per state off its own copy of A until what
 * remains lies inside B or is empty.
 */
#include "Components/PaintCore/Memory/ImageBox.h"

#include <algorithm>
#include <limits>
#include <ostream>

int ImageBox::operator!=(const ImageBox& o) const {
    return (x != o.x || y != o.y || z != o.z || nx != o.nx || ny != o.ny || nz != o.nz) ? 1 : 0;
}

bool ImageBox::contains(const ImageBox& o) const {
    // The ends are summed in 64 bits so that a box reaching past the int range does not wrap and
    // seem to fit.
    return o.x >= x && int64_t(o.x) + o.nx <= int64_t(x) + nx && o.y >= y &&
           int64_t(o.y) + o.ny <= int64_t(y) + ny && o.z >= z &&
           int64_t(o.z) + o.nz <= int64_t(z) + nz;
}

namespace {

constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

// Ends are summed in 64 bits and the end kept at or below INT32_MAX, so that
// `origin + size` of any result is itself a valid int: a box from a file, a
// brush radius or a caller's offset near the ends of the range never wraps.
int32_t extentTo(int64_t origin, int64_t end) {
    // Origin 2147483000 with end 2147484000 is cut to size 647. An end before the origin gives a
    // negative size, which counts as empty.
    return int32_t(std::clamp(std::min(end, kIntMax) - origin, kIntMin, kIntMax));
}

// Looks at one axis alone, so a box that is empty only in z still widens the union in x and y.
void uniteAxis(int32_t a, int32_t na, int32_t b, int32_t nb, int32_t& origin, int32_t& size) {
    if (na <= 0) {
        origin = b;
        size = nb;
    } else if (nb <= 0) {
        origin = a;
        size = na;
    } else {
        origin = std::min(a, b);
        size = extentTo(origin, std::max(int64_t(a) + na, int64_t(b) + nb));
    }
}

} // namespace

ImageBox& ImageBox::unite(const ImageBox& a, const ImageBox& b) {
    // The result is built aside and assigned afterwards, so a or b may be this same box.
    int32_t out[6];
    unite(a, b, out);
    *this = ImageBox(out[0], out[1], out[2], out[3], out[4], out[5]);
    return *this;
}

void ImageBox::unite(const ImageBox& a, const ImageBox& b, int32_t out[6]) {
    uniteAxis(a.x, a.nx, b.x, b.nx, out[0], out[3]);
    uniteAxis(a.y, a.ny, b.y, b.ny, out[1], out[4]);
    uniteAxis(a.z, a.nz, b.z, b.nz, out[2], out[5]);
}

ImageBox ImageBox::intersect(const ImageBox& a, const ImageBox& b) {
    ImageBox r;
    r.x = std::max(a.x, b.x);
    // Boxes that do not meet give a negative size: 0 to 10 against a start of 20 yields 10 - 20 =
    // -10.
    r.nx = extentTo(r.x, std::min(int64_t(a.x) + a.nx, int64_t(b.x) + b.nx));
    r.y = std::max(a.y, b.y);
    r.ny = extentTo(r.y, std::min(int64_t(a.y) + a.ny, int64_t(b.y) + b.ny));
    r.z = std::max(a.z, b.z);
    r.nz = extentTo(r.z, std::min(int64_t(a.z) + a.nz, int64_t(b.z) + b.nz));
    return r;
}

// Each size is worked out before its origin is rounded, because it needs the low bits that
// rounding clears. For x = -5 and nx = 10 the low bits are 123, so nx becomes 256 and x becomes
// -128.
ImageBox* ImageBox::alignToTiles(ImageBox* box) {
    // Two's complement: clearing the low bits rounds toward minus infinity.
    box->nx = ((box->x & 127) + box->nx + 127) & ~127;
    box->x &= ~127;
    box->ny = ((box->y & 127) + box->ny + 127) & ~127;
    box->y &= ~127;
    return box;
}

// Last pixels are stored inclusively, hence the - 1. With an operation other than 6 next returns 0
// at once.
BoxDifferenceIterator::BoxDifferenceIterator(const ImageBox& a, const ImageBox& b,
                                             int32_t operation)
    : aEmpty_(a.isEmpty()), ax0_(a.x), ax1_(a.x + a.nx - 1), ay0_(a.y), ay1_(a.y + a.ny - 1),
      az0_(a.z), az1_(a.z + a.nz - 1), bEmpty_(b.isEmpty()), bx0_(b.x), bx1_(b.x + b.nx - 1),
      by0_(b.y), by1_(b.y + b.ny - 1), bz0_(b.z), bz1_(b.z + b.nz - 1),
      difference_(operation == 6) {}

// Each state tests one side of B and trims A by the slab it returns, so later slabs cannot overlap
// earlier ones. If A spans 0..9 and B 3..5 in x, and they match in y and z, states 1 to 4 find
// nothing, state 5 gives 0..2 and state 6 gives 6..9.
int BoxDifferenceIterator::next() {
    if (!difference_)
        return 0;
    for (;;) {
        if (state_ < 0 || state_ > 6)
            return 0;
        int32_t x0 = ax0_, x1 = ax1_, y0 = ay0_, y1 = ay1_, z0 = az0_, z1 = az1_;
        bool found = false;
        switch (state_) {
        case 0:
            if (aEmpty_) {
                state_ = -1;
                return 0;
            }
            if (bEmpty_) {
                state_ = -1;
                piece = ImageBox(x0, y0, z0, x1 - x0 + 1, y1 - y0 + 1, z1 - z0 + 1);
                return 1;
            }
            break;
        case 1: // below B in z
            if (az0_ < bz0_) {
                // The min keeps the slab inside A. When A lies wholly below B, the slab is all of
                // A and the remainder becomes empty.
                z1 = std::min(az1_, bz0_ - 1);
                az0_ = z1 + 1;
                found = true;
            }
            break;
        case 2: // above B in z
            if (bz1_ < az1_) {
                z0 = std::max(az0_, bz1_ + 1);
                az1_ = z0 - 1;
                found = true;
            }
            break;
        // What is left of A now lies within B's z range, so the y slabs span just those layers;
        // the x slabs are likewise limited in y and z.
        case 3:
            if (ay0_ < by0_) {
                y1 = std::min(ay1_, by0_ - 1);
                ay0_ = y1 + 1;
                found = true;
            }
            break;
        case 4:
            if (by1_ < ay1_) {
                y0 = std::max(ay0_, by1_ + 1);
                ay1_ = y0 - 1;
                found = true;
            }
            break;
        case 5:
            if (ax0_ < bx0_) {
                x1 = std::min(ax1_, bx0_ - 1);
                ax0_ = x1 + 1;
                found = true;
            }
            break;
        case 6:
            if (bx1_ < ax1_) {
                x0 = std::max(ax0_, bx1_ + 1);
                ax1_ = x0 - 1;
                found = true;
            }
            break;
        default:
            return 0;
        }
        // An empty remainder ends the walk, but a piece cut in this same step is still returned
        // below.
        if (ax1_ < ax0_ || ay1_ < ay0_ || az1_ < az0_)
            state_ = -1;
        else if (state_ >= 0)
            ++state_;
        if (found) {
            piece = ImageBox(x0, y0, z0, x1 - x0 + 1, y1 - y0 + 1, z1 - z0 + 1);
            return 1;
        }
    }
}

void printBox(const ImageBox& b, const char* title, std::ostream& out) {
    if (title)
        out << title << '\t';
    out << "Tile (x,y,z,nx,ny,nz):\t" << b.x << ", " << b.y << ", " << b.z << ", " << b.nx << ", "
        << b.ny << ", " << b.nz << '\n';
}

// A null title leaves out the tab as well.
void printPoint(const int32_t p[2], const char* title, std::ostream& out) {
    if (title)
        out << title << '\t';
    out << "(x,y):\t" << p[0] << ", " << p[1] << '\n';
}
