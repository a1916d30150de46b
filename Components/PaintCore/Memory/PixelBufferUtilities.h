#pragma once

#include <cstdint>

class ilImage;
namespace ktString {
class IString;
}

/// Helpers around the pixel buffers of the in-memory image: array
/// reversal, zero-run packing of 32-bit pixels, a debug dump to a BMP file,
/// and renders of a caller's raw 4-channel pixel array through a temporary
/// memory image.
/// Threads: the UI thread, or the worker while the UI thread waits; the
/// display filter settings are plain globals.

/// Reverses count words or bytes in place.
void reverseWords(uint32_t* words, int64_t count);
void reverseBytes(uint8_t* bytes, int64_t count);

/// Packs rows x rowLength words in place as records: a header word
/// (zeroRun << 16 | dataRun) followed by the dataRun non-zero words; zeroRun
/// counts the zero words before them, each run at most 65535 (a longer run
/// goes on in the next record). Answers the number of words written with
/// packed true, or the word count with packed false and the words as they
/// were when the first word is not 0 or the records would not fit in the
/// words' own space.
uint32_t packZeroRuns(uint32_t* words, uint32_t rows, uint32_t rowLength, bool* packed);

/// Writes a 4-channel image as an uncompressed 32-bit BMP (rows bottom-up:
/// the last buffer row first) to path, through a temporary file moved into
/// place. False when the image is null, has no pixel buffer or not 4
/// channels, or the file cannot be written.
bool writeBmp32(ilImage* image, const ktString::IString& path);

/// The display filter settings shared with the layer stack (0 nearest, 1
/// bilinear, 2 cubic; both 0 at start) and the global no-filtering switch.
void setDisplayFilters(int32_t magFilter, int32_t minFilter);
void setNoFiltering(bool on);

/// Renders the rectangle (x, y, w, h) of the srcW x srcH pixel array src
/// into dst (dstW x dstH) at zoom (zx, zy) with the colour transform of the
/// eight floats, without rotation, through renderBufferWithPreferences.
void renderBuffer(uint32_t* dst, uint32_t* src, int32_t srcW, int32_t srcH, float x, float y,
                  float w, float h, int32_t dstW, int32_t dstH, float zx, float zy,
                  const float colorTransform[8], bool noFiltering);
/// Chooses the filters (the display settings, 2 lowered to 1, unless
/// noFiltering, the global switch or a zero zoom asks for nearest) and
/// calls renderBufferWithPlacement.
void renderBufferWithPreferences(uint32_t* dst, uint32_t* src, int32_t srcW, int32_t srcH, float x,
                                 float y, float w, float h, int32_t dstW, int32_t dstH, float zx,
                                 float zy, float angle, float centreX, float centreY, bool rotated,
                                 const float colorTransform[8], bool noFiltering);
/// Wraps src in a temporary memory image and renders: rotated, the whole
/// array at its transformed bounds' size into dst; otherwise the rectangle
/// at the zoom. The host's debug level 8220, 8221 or 8222 forces bilinear,
/// cubic or nearest filtering.
void renderBufferWithPlacement(uint32_t* dst, uint32_t* src, int32_t srcW, int32_t srcH, float x,
                               float y, float w, float h, int32_t dstW, int32_t dstH, float zx,
                               float zy, float angle, float centreX, float centreY, bool rotated,
                               const float colorTransform[8], int32_t magFilter, int32_t minFilter);
/// Where the rectangle (rounded to whole pixels) lands under the placement.
void transformedBoundsOf(float x, float y, float w, float h, float zx, float zy, float angle,
                         float centreX, float centreY, int32_t* width, int32_t* height,
                         int32_t* left, int32_t* top);
