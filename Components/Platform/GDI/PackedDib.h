#pragma once

#include <cstddef>
#include <cstdint>

/// Checking and reading packed device-independent bitmaps: a header, its
/// colour table or colour masks, then the pixel rows, all in one block of
/// known size, as they come from the clipboard, from a peer process or from
/// a .bmp file.
///
/// Every field that decides where a read goes (header size, width, height,
/// planes, bit count, compression, colour-table size, row stride with its
/// 4-byte padding, total size) is checked against the block before any
/// pixel is read, with 64-bit arithmetic and overflow checks; a block that
/// fails is refused with a named reason and nothing past its end is read.
///
/// Compressed (run-length) rows must name their size in a packed block and
/// describe an image of at most `kDibMaxSide` per side and `kDibMaxPixels`.
///
/// Header forms: 12 bytes (3-byte colour entries), 40, 52, 56, 108 and 124
/// bytes. Bit counts 1, 4, 8, 16, 24, 32; compression BI_RGB, BI_RLE8 (8
/// bits), BI_RLE4 (4 bits) and BI_BITFIELDS (16 and 32 bits).
///
/// Layout of a packed block: the bits follow the header and then either the
/// three 32-bit masks (BI_BITFIELDS) or the colour table (biClrUsed entries,
/// or 2^bitCount when that is 0 and the bit count is at most 8). A .bmp file
/// names the offset of its bits instead.
///
/// Threads: plain functions; any thread.

enum class DibCheck {
    Ok = 0,
    NoBlock,             ///< null block
    TooSmallForHeader,   ///< fewer bytes than the header size field, or than 4
    BadHeaderSize,       ///< header size not one of 12, 40, 52, 56, 108, 124
    BadWidth,            ///< width 0 or less
    BadHeight,           ///< height 0, or the most negative value
    BadPlanes,           ///< planes other than 1
    BadBitCount,         ///< bit count not 1, 4, 8, 16, 24, 32 or not fit for the compression
    BadCompression,      ///< unknown compression, JPEG or PNG, or compressed top-down rows
    BadColorTableSize,   ///< more colour entries than the bit count can index
    ColorTablePastBlock, ///< colour table or masks run past the end
    BadBitsOffset,       ///< a file's bits offset lies inside the header or table
    SizeOverflow,        ///< stride times height does not fit in memory sizes
    PixelsPastBlock,     ///< the rows (or compressed bytes) run past the end
    NoCompressedSize,    ///< a packed block of compressed rows that does not name their size
    TooLarge,            ///< compressed rows of more than kDibMaxSide or kDibMaxPixels
};

/// Compressed rows say nothing about the decoded size, which the header alone
/// claims: such an image may have at most this many pixels per side and in
/// all (uncompressed rows are held to the block that carries them).
inline constexpr int32_t kDibMaxSide = 30000;
inline constexpr int64_t kDibMaxPixels = 40960000;

/// A readable reason ("pixel rows run past the end of the block", ...).
const char* platDibCheckText(DibCheck check);

/// Where the parts of a checked packed DIB lie and how to read them.
struct PackedDibLayout {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0; ///< rows, always positive
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t colorCount = 0;     ///< colour-table entries in the block
    uint32_t colorEntrySize = 4; ///< 3 for the 12-byte header
    size_t colorTableOffset = 0; ///< from the start of the block
    size_t bitsOffset = 0;       ///< from the start of the block
    size_t rowStride = 0;        ///< bytes per row, a multiple of 4
    size_t pixelBytes = 0;       ///< bytes of bits read: stride x rows, or the compressed size
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
};

/// Checks the block and fills `layout`. `fileBitsOffset` is 0 for a packed
/// block; for the DIB of a .bmp file it is the offset of the bits from the
/// start of the DIB, which must not lie inside the header or colour table.
DibCheck platCheckPackedDib(const void* block, size_t blockSize, PackedDibLayout* layout,
                            size_t fileBitsOffset = 0);

/// Reads the pixels of a checked block into `bgra`: width x height pixels of
/// 4 bytes (blue, green, red, alpha, straight), top row first, rows packed.
/// Alpha is 255 unless the form carries it: a 32-bit BI_RGB block whose
/// fourth bytes are not all 0 keeps them as alpha, and a 32-bit or 16-bit
/// BI_BITFIELDS block with an alpha mask in its header reads it.
/// `alphaUsed` tells whether the result carries alpha. False only when the
/// layout does not belong to the block (the same check fails).
bool platReadDibPixels(const void* block, size_t blockSize, const PackedDibLayout& layout,
                       uint8_t* bgra, bool* alphaUsed);

/// For a header whose memory the caller vouches for (a BITMAPINFO followed
/// by its table) and whose rows lie elsewhere: the same field checks with
/// no block to hold them against. Compressed rows must name their size.
DibCheck platCheckDibHeader(const void* info, PackedDibLayout* layout);

/// Reads the rows at `bits` of a header checked by platCheckDibHeader, as
/// platReadDibPixels does.
bool platReadDibBits(const void* info, const void* bits, const PackedDibLayout& layout,
                     uint8_t* bgra, bool* alphaUsed);
