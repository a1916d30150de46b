#pragma once

class ilImage;
class ilDKMemoryImg;

/// A new in-memory copy of image resampled by sx across and sy down, with
/// bilinear filtering in both directions: unsigned 8-bit samples,
/// interleaved, the image's channel count, the size the zoom maps the
/// image's extent onto (rounded outward, so at least 1 x 1). Image
/// paint sources build their reduced copies with it.
///
/// Returns the image with one reference held for the caller (release it
/// with ilImage::unref), or null for a null or empty image. Only 1- and
/// 4-channel images are resampled; any other channel count gives an image
/// of the right size left at zero.
/// Threads: the caller's; no shared state.
ilDKMemoryImg* makeScaledImage(ilImage* image, float sx, float sy);
