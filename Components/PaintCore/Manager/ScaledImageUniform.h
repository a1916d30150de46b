#pragma once

class ilImage;
class ilDKMemoryImg;

/// A new in-memory copy of the image scaled by s in both directions, with
/// unsigned 8-bit samples and the image's channel count, at the size the
/// zoom maps the image's extent onto. Enlargements are filtered with the
/// cubic B-spline; reductions are blurred first (a plain blur of radius
/// 0.5 / s) so that the nearest sampling that follows does not alias.
///
/// Returns the image with one reference held for the caller (release it
/// with ilImage::unref), or null for a null or empty image or a scale that
/// is not a positive number.
/// Threads: the caller's; no shared state.
ilDKMemoryImg* makeScaledImageUniform(ilImage* image, float s);
