#pragma once

#include <cstdint>
#include <iosfwd>

#include "Components/PaintCore/Memory/ImageBox.h"

/// Codes that describe the pixels of every image and pixel layout of the
/// image library: sample data types, colour models, channel orders in memory
/// and coordinate spaces (origin corner and fastest axis), with the queries
/// and mappings built on them. Plain data and free functions; any thread.

/// Sample type. One bit per type, so a set of types is an OR of codes.
/// "unsigned long" and "long" are 32 bits wide.
namespace DataType {
enum : int32_t {
    Bit = 1,
    UChar = 2,
    Char = 4,
    UShort = 8,
    Short = 16,
    ULong = 32,
    Long = 64,
    Float = 128,
    Double = 256,
    Any = 511, ///< not known yet
};
constexpr int32_t SignedMask = 0x1D4;
} // namespace DataType

/// How the channels of an image are interpreted.
namespace ColorModel {
enum : int32_t {
    Unspecified = 0,
    GreyMinWhite = 1,
    GreyMinBlack = 2,
    RGB = 3,
    ColorIndex = 4,
    RGBA = 5,
    HSV = 6,
    CMY = 7,
    CMYK = 8,
    BGR = 9,
    ABGR = 10,
    MultiSpectral = 11,
};
} // namespace ColorModel

/// How the channels of a pixel are laid out in a buffer.
namespace DimensionOrder {
enum : int32_t {
    Interleaved = 1, ///< all channels of a pixel side by side
    Sequential = 2,  ///< within a row, all samples of channel 0, then channel 1, ...
    Separate = 4,    ///< one whole plane per channel
    Any = 7,         ///< not known yet
};
} // namespace DimensionOrder

/// Origin corner and fastest-varying axis of an image or buffer.
namespace CoordinateSpace {
enum : int32_t {
    Unspecified = 0, ///< in a pixel layout: the image's own space
    UpperLeft = 1,
    UpperRight = 2,
    LowerRight = 3,
    LowerLeft = 4,
    LeftUpper = 5,
    RightUpper = 6,
    RightLower = 7,
    LeftLower = 8,
};
} // namespace CoordinateSpace

/// Status codes of the image-library operations.
namespace ilStatus {
enum : int32_t {
    Ok = 0,
    Incomplete = 7,     ///< attributes incomplete
    NoMemory = 10,      ///< pixel memory could not be allocated
    NoSource = 14,      ///< no source
    SourceMissing = 18, ///< source image missing or in error
    BadColorModel = 19, ///< colour model does not fit the channel count
    NotProvided = 20,   ///< operation not provided by the class
    Clipped = 24,       ///< box was clipped
    NoInput = 25,       ///< no input with that key
    Refused = 29,       ///< attribute change or operation not allowed
};
} // namespace ilStatus

// Data-type queries. An unrecognised code has size 0 and range 0..0.
int64_t dataTypeBytes(int32_t type, int64_t count);
/// Bytes of x * y * z * c samples of the type, in checked 64-bit arithmetic:
/// 0 when any count is 0 or less, INT64_MAX when the product overflows (no
/// allocation can hold it, and no bound compared with it wraps).
int64_t imageBytes(int32_t type, int64_t x, int64_t y, int64_t z, int64_t c);
/// The same count for an int field (a page's bytes): 0 when it does not fit.
int32_t imageBytesAsInt(int32_t type, int64_t x, int64_t y, int64_t z, int64_t c);
double dataTypeMin(int32_t type);
double dataTypeMax(int32_t type);
inline bool dataTypeIsSigned(int32_t type) {
    return (type & DataType::SignedMask) != 0;
}

/// Printed names; an unknown data type or order gives "", an unknown colour
/// model or coordinate space "unspecified".
const char* dataTypeName(int32_t type);
const char* dimensionOrderName(int32_t order);
const char* colorModelName(int32_t model);
const char* coordinateSpaceName(int32_t space);

// Coordinate-space flags, codes 0..8 (0 has the flags of 4, lower-left).
bool bottomOrigin(int32_t space);
bool leftOrigin(int32_t space);
bool yFastest(int32_t space);

/// Applies, in this order, a mirror of the fastest axis, a mirror of the
/// other axis and an exchange of the fastest axis keeping the origin corner.
int32_t composeSpace(int32_t space, bool flipFast, bool flipSlow, bool transpose);

/// How coordinates of space `from` become coordinates of space `to`: swap
/// the two coordinates first when `swap`, then mirror the first coordinate
/// when bit 0 of `mirrorBits` is set and the second when bit 1 is set.
void spaceRelation(int32_t from, int32_t to, int32_t& mirrorBits, bool& swap);

/// True when the mapping between the spaces is a reflection.
bool changesHandedness(int32_t from, int32_t to);

/// Maps a box given in space `from` into space `to`; (width, height) is the
/// frame of the image in the target space. z and nz never change. The second
/// form also reports the mirror bits and the swap flag it applied.
ImageBox mapBox(int32_t from, const ImageBox& box, int32_t to, int32_t width, int32_t height);
ImageBox mapBox(int32_t from, const ImageBox& box, int32_t to, int32_t width, int32_t height,
                int32_t& mirrorBits, bool& swap);

/// A box of float coordinates, mapped like an integer box.
struct ilRect {
    float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0;
};
ilRect mapRect(int32_t from, const ilRect& rect, int32_t to, float width, float height);

/// Exchanges a and b when the spaces differ in which axis varies fastest.
void swapIfTransposed(int32_t from, int32_t to, int32_t& a, int32_t& b);

/// Point mappings; (width, height) is the frame in the target space.
void mapPoint(int32_t from, float& p, float& q, int32_t to, float width, float height);
void mapPoint(int32_t from, int32_t& p, int32_t& q, int32_t to, int32_t width, int32_t height);
void mapVector(int32_t from, float& p, float& q, int32_t to);

/// Affine form of a space mapping: row r (target coordinate r) is
/// {offset, coefficient of source first coordinate, of source second}.
struct SpaceTransform {
    float rows[2][3];
};
SpaceTransform spaceTransform(int32_t from, int32_t to, float width, float height);

/// Small numeric helpers of the library.
inline int32_t ilMaxInt(int32_t a, int32_t b) {
    return a > b ? a : b;
}
inline double ilMinDouble(double a, double b) {
    return a < b ? a : b;
}
inline double ilMaxDouble(double a, double b) {
    return a > b ? a : b;
}

/// The size record: x, y and z extent and channel count (or a page size).
template <class T> struct ilXYZCstruct {
    T x = 0;
    T y = 0;
    T z = 0;
    T c = 0;
    ilXYZCstruct() = default;
    ilXYZCstruct(T ax, T ay, T az, T ac) : x(ax), y(ay), z(az), c(ac) {}
};
using ilSize = ilXYZCstruct<int32_t>;
