/*
 * Answers size, range and name queries about pixel types, and maps points, boxes, rectangles and
 * vectors between coordinate spaces. Each space reduces to three flags: origin at the bottom,
 * origin at the left, Y fastest. spaceRelation compares the flags of two spaces and yields one
 * swap and two mirror bits; the mappings apply these, the swap first. spaceTransform gives the
 * point mapping as coefficients, from a table filled through mapPoint.
 */
#include "Components/PaintCore/Memory/ilPixelTypes.h"

#include <cfloat>
#include <cstdint>
#include <cmath>

int64_t dataTypeBytes(int32_t type, int64_t count) {
    switch (type) {
    case DataType::Bit:
        // Bits round up to whole bytes over the entire count: 9 bits take (9 + 7) / 8 = 2 bytes.
        // imageBytes passes the product of all extents, so rows of bits are not padded one by one.
        return (count + 7) / 8;
    case DataType::UChar:
    case DataType::Char:
        return count;
    case DataType::UShort:
    case DataType::Short:
        return 2 * count;
    case DataType::ULong:
    case DataType::Long:
    case DataType::Float:
        return 4 * count;
    case DataType::Double:
        return 8 * count;
    default:
        return 0;
    }
}

int64_t imageBytes(int32_t type, int64_t x, int64_t y, int64_t z, int64_t c) {
    // Tested before multiplying, since two negative extents would give a positive product: -2 by
    // -3 would count as 6 samples.
    if (x <= 0 || y <= 0 || z <= 0 || c <= 0)
        return 0;
    int64_t count = x;
    // Eight bytes a sample at most: a count below INT64_MAX / 8 cannot
    // overflow in dataTypeBytes.
    if (__builtin_mul_overflow(count, y, &count) || __builtin_mul_overflow(count, z, &count) ||
        __builtin_mul_overflow(count, c, &count) || count > INT64_MAX / 8)
        return INT64_MAX;
    return dataTypeBytes(type, count);
}

int32_t imageBytesAsInt(int32_t type, int64_t x, int64_t y, int64_t z, int64_t c) {
    const int64_t bytes = imageBytes(type, x, y, z, c);
    // An overflow arrives as INT64_MAX and also ends as 0, so the result alone does not tell an
    // image that is too large from an empty one.
    return bytes <= INT32_MAX ? int32_t(bytes) : 0;
}

double dataTypeMin(int32_t type) {
    switch (type) {
    case DataType::Char:
        return -128.0;
    case DataType::Short:
        return -32768.0;
    case DataType::Long:
        return -2147483648.0;
    case DataType::Float:
        return -double(FLT_MAX);
    case DataType::Double:
        return -DBL_MAX;
    default: // unsigned types, Any and unknown codes
        return 0.0;
    }
}

double dataTypeMax(int32_t type) {
    switch (type) {
    case DataType::Bit:
        return 1.0;
    case DataType::UChar:
        return 255.0;
    case DataType::Char:
        return 127.0;
    case DataType::UShort:
        return 65535.0;
    case DataType::Short:
        return 32767.0;
    case DataType::ULong:
        return 4294967295.0;
    case DataType::Long:
        return 2147483647.0;
    case DataType::Float:
        return double(FLT_MAX);
    case DataType::Double:
        return DBL_MAX;
    default:
        return 0.0;
    }
}

const char* dataTypeName(int32_t type) {
    switch (type) {
    case DataType::Bit:
        return "bit";
    case DataType::UChar:
        return "unsigned char";
    case DataType::Char:
        return "char";
    case DataType::UShort:
        return "unsigned short";
    case DataType::Short:
        return "short";
    case DataType::ULong:
        return "unsigned long";
    case DataType::Long:
        return "long";
    case DataType::Float:
        return "float";
    case DataType::Double:
        return "double";
    default:
        return "";
    }
}

const char* dimensionOrderName(int32_t order) {
    switch (order) {
    case DimensionOrder::Interleaved:
        return "interleaved";
    case DimensionOrder::Sequential:
        return "sequential";
    case DimensionOrder::Separate:
        return "separate";
    default:
        return "";
    }
}

const char* colorModelName(int32_t model) {
    static const char* const names[] = {"unspecified",
                                        "grey: minimum value white",
                                        "grey: minimum value black",
                                        "RGB",
                                        "color index",
                                        "RGBA",
                                        "HSV",
                                        "CMY",
                                        "CMYK",
                                        "BGR",
                                        "ABGR",
                                        "multi-spectral"};
    return (model >= 1 && model <= 11) ? names[model] : names[0];
}

const char* coordinateSpaceName(int32_t space) {
    static const char* const names[] = {"unspecified",
                                        "upper-left (X varies fastest)",
                                        "upper-right (X varies fastest)",
                                        "lower-right (X varies fastest)",
                                        "lower-left (X varies fastest)",
                                        "left-upper (Y varies fastest)",
                                        "right-upper (Y varies fastest)",
                                        "right-lower (Y varies fastest)",
                                        "left-lower (Y varies fastest)"};
    return (space >= 1 && space <= 8) ? names[space] : names[0];
}

namespace {

// Flag tables indexed by the space code 0..8; code 0 takes the flags of 4.
constexpr bool kBottomOrigin[9] = {true, false, false, true, true, false, false, true, true};
constexpr bool kLeftOrigin[9] = {true, true, false, false, true, true, false, false, true};
constexpr bool kYFastest[9] = {false, false, false, false, false, true, true, true, true};

// Each table gives the space reached by one change, and for codes 1 to 8 a second use leads back:
// fast mirror 1 to 2 to 1, slow mirror 1 to 4 to 1, transpose 1 to 5 to 1. Entry 0 equals entry 4,
// in step with the flag tables.
constexpr int32_t kFlipFast[9] = {3, 2, 1, 4, 3, 8, 7, 6, 5};
constexpr int32_t kFlipSlow[9] = {1, 4, 3, 2, 1, 6, 5, 8, 7};
constexpr int32_t kTranspose[9] = {8, 5, 6, 7, 8, 1, 2, 3, 4};

// Codes outside 0..8 are read as 0, the unspecified space.
int32_t spaceIndex(int32_t space) {
    return (space >= 0 && space <= 8) ? space : 0;
}

} // namespace

bool bottomOrigin(int32_t space) {
    return kBottomOrigin[spaceIndex(space)];
}
bool leftOrigin(int32_t space) {
    return kLeftOrigin[spaceIndex(space)];
}
bool yFastest(int32_t space) {
    return kYFastest[spaceIndex(space)];
}

// The mirrors act on the axes as they stand before the exchange, so the order matters. Upper-left
// (1) with flipFast and transpose goes 1 to 2 to 6; transposing first would give 1 to 5 to 8. With
// no flag set, code 0 stays 0.
int32_t composeSpace(int32_t space, bool flipFast, bool flipSlow, bool transpose) {
    int32_t s = spaceIndex(space);
    if (flipFast)
        s = kFlipFast[s];
    if (flipSlow)
        s = kFlipSlow[s];
    if (transpose)
        s = kTranspose[s];
    return s;
}

void spaceRelation(int32_t from, int32_t to, int32_t& mirrorBits, bool& swap) {
    swap = yFastest(from) != yFastest(to);
    bool bottomDiffers = bottomOrigin(from) != bottomOrigin(to);
    bool leftDiffers = leftOrigin(from) != leftOrigin(to);
    // The first coordinate runs along the target's fastest axis, so a Y-fastest target takes its
    // first mirror from the bottom flag. From 1 to 8, swap is set, only the bottom flags differ,
    // and mirrorBits is 1.
    bool first = yFastest(to) ? bottomDiffers : leftDiffers;
    bool second = yFastest(to) ? leftDiffers : bottomDiffers;
    mirrorBits = (first ? 1 : 0) | (second ? 2 : 0);
}

bool changesHandedness(int32_t from, int32_t to) {
    int differing = (bottomOrigin(from) != bottomOrigin(to)) +
                    (leftOrigin(from) != leftOrigin(to)) + (yFastest(from) != yFastest(to));
    // Each differing flag is one reflection, and two reflections make a rotation: 1 to 4 differs
    // in one flag and gives true, 1 to 8 in two and gives false.
    return (differing & 1) != 0;
}

void swapIfTransposed(int32_t from, int32_t to, int32_t& a, int32_t& b) {
    if (yFastest(from) != yFastest(to)) {
        int32_t t = a;
        a = b;
        b = t;
    }
}

ImageBox mapBox(int32_t from, const ImageBox& box, int32_t to, int32_t width, int32_t height) {
    int32_t bits;
    bool swap;
    return mapBox(from, box, to, width, height, bits, swap);
}

ImageBox mapBox(int32_t from, const ImageBox& box, int32_t to, int32_t width, int32_t height,
                int32_t& mirrorBits, bool& swap) {
    spaceRelation(from, to, mirrorBits, swap);
    ImageBox b = box;
    // The swap precedes the mirrors because width and height belong to the target's axes.
    if (swap) {
        b.x = box.y;
        b.y = box.x;
        b.nx = box.ny;
        b.ny = box.nx;
    }
    if (mirrorBits & 1)
        b.x = width - b.x - b.nx;
    // The far edge becomes the near one, so the extent is subtracted too: with height 100, a box
    // at y 10 with ny 20 moves to 100 - 10 - 20 = 70.
    if (mirrorBits & 2)
        b.y = height - b.y - b.ny;
    return b;
}

ilRect mapRect(int32_t from, const ilRect& rect, int32_t to, float width, float height) {
    int32_t bits;
    bool swap;
    spaceRelation(from, to, bits, swap);
    ilRect r = rect;
    if (swap) {
        r.x = rect.y;
        r.y = rect.x;
        r.nx = rect.ny;
        r.ny = rect.nx;
    }
    if (bits & 1)
        r.x = width - r.x - r.nx;
    if (bits & 2)
        r.y = height - r.y - r.ny;
    return r;
}

void mapPoint(int32_t from, float& p, float& q, int32_t to, float width, float height) {
    int32_t bits;
    bool swap;
    spaceRelation(from, to, bits, swap);
    if (swap) {
        float t = p;
        p = q;
        q = t;
    }
    // A point names a sample, not an edge, hence the extra 1: in a width of 10, sample 0 maps to 9
    // and sample 9 to 0.
    if (bits & 1)
        p = width - p - 1.0f;
    if (bits & 2)
        q = height - q - 1.0f;
}

void mapPoint(int32_t from, int32_t& p, int32_t& q, int32_t to, int32_t width, int32_t height) {
    // Exact while coordinates and frame stay within 2^24, up to which a float holds each whole
    // number.
    float fp = float(p), fq = float(q);
    mapPoint(from, fp, fq, to, float(width), float(height));
    p = int32_t(fp);
    q = int32_t(fq);
}

// A vector is a displacement, so mirrors only change its sign and no frame size is needed.
void mapVector(int32_t from, float& p, float& q, int32_t to) {
    int32_t bits;
    bool swap;
    spaceRelation(from, to, bits, swap);
    if (swap) {
        float t = p;
        p = q;
        q = t;
    }
    if (bits & 1)
        p = -p;
    if (bits & 2)
        q = -q;
}

namespace {

struct SpaceTable {
    SpaceTransform entries[81];
    SpaceTable() {
        for (int32_t from = 0; from < 9; ++from) {
            for (int32_t to = 0; to < 9; ++to) {
                // Three probes recover the affine map: the image of (0, 0) is the offset, and the
                // steps from it to the images of (1, 0) and (0, 1) are the coefficients. A frame
                // of 2 makes a mirrored offset 2 - 0 - 1 = 1; a frame of 1 would make it 0, the
                // same as no mirror.
                float pts[3][2] = {{0, 0}, {1, 0}, {0, 1}};
                for (auto& pt : pts)
                    mapPoint(from, pt[0], pt[1], to, 2.0f, 2.0f);
                SpaceTransform& t = entries[from * 9 + to];
                for (int r = 0; r < 2; ++r) {
                    t.rows[r][0] = pts[0][r];
                    t.rows[r][1] = pts[1][r] - pts[0][r];
                    t.rows[r][2] = pts[2][r] - pts[0][r];
                }
            }
        }
    }
};

} // namespace

SpaceTransform spaceTransform(int32_t from, int32_t to, float width, float height) {
    // Built once for the run of the program; the offsets recorded in the
    // 2 x 2 frame stand for "the far edge" and are scaled to the real frame.
    static const SpaceTable table;
    SpaceTransform t = table.entries[spaceIndex(from) * 9 + spaceIndex(to)];
    // A nonzero offset marks a mirrored row. From 1 to 4, row 1 is {1, 0, -1}; with height 100 the
    // copy becomes {99, 0, -1}, while the table keeps its 1.
    if (t.rows[0][0] != 0.0f)
        t.rows[0][0] = width - 1.0f;
    if (t.rows[1][0] != 0.0f)
        t.rows[1][0] = height - 1.0f;
    return t;
}
