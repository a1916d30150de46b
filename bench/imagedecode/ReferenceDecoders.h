#pragma once

// libpng and giflib on their own, kept out of the benchmark's file so that
// their headers never meet the platform layer's: the encoders that make the
// benchmark's files and the decoders that read them into plain buffers.

#include <cstdint>
#include <vector>

namespace ReferenceDecoders {

/// A PNG file of the 8-bit RGBA pixels (bytes B, G, R, A per pixel, rows
/// top first).
std::vector<uint8_t> encodePng(const std::vector<uint8_t>& bgra, int width, int height);
/// A GIF file of the palette indices (one byte a pixel, rows top first)
/// with a palette of 256 colours (R, G, B each).
std::vector<uint8_t> encodeGif(const std::vector<uint8_t>& indices, int width, int height,
                               const std::vector<uint8_t>& rgbPalette);

/// The file's pixels as B, G, R, A bytes into out (width x height x 4);
/// false when the file does not decode to that size.
bool decodePng(const std::vector<uint8_t>& file, int width, int height, uint8_t* out);
/// The first image of the file through its palette as B, G, R, 255.
bool decodeGif(const std::vector<uint8_t>& file, int width, int height, uint8_t* out);

} // namespace ReferenceDecoders
