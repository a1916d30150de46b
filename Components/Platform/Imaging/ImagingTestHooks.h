#pragma once

#include <cstdint>

#include "Components/Platform/Imaging/Gdiplus.h"

/// Test switches of the image codecs, so that the statuses on which callers
/// fall back to another process can be had on demand. Process-wide; set
/// them from the test's thread while no codec runs.

/// Every decode (file, stream, DIB) fails with `status` until it is set
/// back to Ok.
void platImagingForceDecodeStatus(Gdiplus::Status status);
/// Every encode fails with `status` until it is set back to Ok.
void platImagingForceEncodeStatus(Gdiplus::Status status);
/// Bytes of 32-bit pixels that one decoded image may take before decoding
/// fails with OutOfMemory; 0 restores the default of 1 GiB.
void platImagingSetPixelByteLimit(uint64_t bytes);
/// The limit in force, for decoders outside the codec service that hold
/// themselves to the same bound.
uint64_t platImagingPixelByteLimit();
/// With true the encoder list is empty and saving fails with
/// UnknownImageFormat, as on a system without encoders.
void platImagingHideEncoders(bool hidden);
