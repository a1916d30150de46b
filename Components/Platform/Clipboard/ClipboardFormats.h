#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// How the clipboard's picture formats travel between programs on the X
/// display: CF_TIFF as "image/tiff" (the TIFF file itself), CF_DIB as
/// "image/bmp" (the packed DIB behind a 14-byte BMP file header), and
/// "image/png" made from the TIFF (keeping its alpha) or else from the DIB.
/// A picture from another program becomes CF_TIFF as it is, or CF_DIB as a
/// 32-bit bottom-up packed DIB flattened over white (from "image/bmp", else
/// "image/png").
///
/// Everything from another program is outside input: BMP files and pictures
/// are checked and decoded by the codec service, which refuses what it
/// cannot read; nothing larger than `kPlatClipboardMaxBytes` is taken.
/// Threads: plain functions; any thread.

/// The most bytes one clipboard format may carry from another program.
inline constexpr size_t kPlatClipboardMaxBytes = size_t(256) << 20;

/// A BMP file around a packed DIB; false when the DIB is refused.
bool platBmpFileFromPackedDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* file);
/// Any picture the codec service reads (a BMP or PNG file) as a packed
/// 40-byte-header, 32-bit, bottom-up DIB over opaque white; false when it
/// cannot be read.
bool platPackedDibFromPicture(const uint8_t* bytes, size_t size, std::vector<uint8_t>* dib);
/// A PNG of a picture the codec service reads, with its alpha; false when
/// it cannot be read.
bool platPngFromPicture(const uint8_t* bytes, size_t size, std::vector<uint8_t>* png);
/// A PNG of a packed DIB; false when the DIB is refused.
bool platPngFromPackedDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* png);

/// The clipboard formats the MIME types of an owner's targets give, in the
/// order paste takes them: CF_TIFF (6) for "image/tiff", CF_DIB (8) for
/// "image/bmp" or "image/png".
std::vector<unsigned> platClipboardFormatsOfTargets(const std::vector<std::string>& targets);
