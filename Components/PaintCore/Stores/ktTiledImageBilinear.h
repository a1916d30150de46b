#pragma once

#include <cstdint>

/// Bilinear samples of 2 x 2 pixels with 8-bit weights, for the resampling
/// filters that read tiled images through a PixelReader.
///
/// row0 points at two horizontally adjacent pixels (p00, then p10 to its
/// right), row1 at the two below them (p01, p11); fx weighs the right column
/// and fy the lower row, 0 .. 255 (only the low byte of each is used), so
/// fx = fy = 0 gives p00 exactly and 255 gives the far side 255/256 of the
/// weight, never all of it.
///
/// Threads: no state; any thread.
namespace ktTiledImage {

/// One 1-byte pixel, rounded once:
///   ((p00 (256 - fx) + p10 fx) (256 - fy) + (p01 (256 - fx) + p11 fx) fy) >> 16
void bilinearSample1(const uint8_t* row0, const uint8_t* row1, uint32_t fx, uint32_t fy,
                     uint8_t* out);

/// One 4-byte pixel, each byte on its own and truncated after each stage:
///   top = (p00 (256 - fx) + p10 fx) >> 8, bottom likewise from p01, p11,
///   out = (top (256 - fy) + bottom fy) >> 8.
/// The two truncations make it differ by one from the 1-byte formula for
/// about half of all inputs. Runs in 16-bit vector lanes.
void bilinearSample4(const uint32_t* row0, const uint32_t* row1, uint32_t fx, uint32_t fy,
                     uint32_t* out);
/// The portable form of bilinearSample4, the reference it is tested against.
void bilinearSample4Scalar(const uint32_t* row0, const uint32_t* row1, uint32_t fx, uint32_t fy,
                           uint32_t* out);

/// Bracket runs of bilinearSample4. The vector form needs no set-up and
/// leaves no state behind, so both do nothing; callers keep them so that a
/// form which does can be dropped in.
inline void beginBilinear() {}
inline void endBilinear() {}

} // namespace ktTiledImage
