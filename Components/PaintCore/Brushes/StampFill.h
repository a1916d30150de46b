#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/StampMatrix.h"

class ilImage;
class ImagePaintObj;

/// What a stamp image's fill routines read and where they write: the
/// stamp image prepares it after each update, and the routines compute the
/// whole pixel buffer from it. Coverage d (0..255) comes from the distance
/// table and the radius-scaled profile (untransformed routines) or from the
/// inverse stamp matrix and the profile row (transformed ones); the colour
/// from a 256-entry ramp (a one-pixel colour) or a colour image, optionally
/// modulated by a one-channel texture. Byte products are (a x b) >> 8.
///
/// Routine index = 4 x transformed + 1 x textured + 2 x colour image:
///   0 fillRamp                    4 fillRampTransformed
///   1 fillRampTextured            5 fillRampTexturedTransformed
///   2 fillImage                   6 fillImageTransformed
///   3 fillImageTextured           7 fillImageTexturedTransformed
/// Threads: the painting thread (the tables are process-wide).
struct StampFillInputs {
    StampMatrix matrix;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    int32_t pixelStride = 0;
    int32_t rowStride = 0;
    int32_t channelStride = 1;
    /// The stamp image's colour model: 4-channel colour pixels of the
    /// ABGR word keep an exact alpha (routine 2 and 3).
    int32_t colorModel = 0;
    /// Where the image's pixel (0, 0) lies in the distance table.
    int32_t tableOffset = 0;
    /// Distance units to coverage (untransformed routines).
    const uint16_t* scaledProfile = nullptr;
    /// The profile row of the stamp's opacity, 4097 entries.
    const uint16_t* profileRow = nullptr;
    /// 256 x channels bytes, or null when the colour is an image.
    const uint8_t* ramp = nullptr;
    /// A ramp of 4 channels in 4-byte pixels: whole words are copied.
    bool fastPath = false;
    /// Full-size texture and colour images.
    ilImage* texture = nullptr;
    ilImage* colour = nullptr;
    /// The sources the transformed routines take their reduced copies from.
    ImagePaintObj* textureSource = nullptr;
    ImagePaintObj* paintSource = nullptr;
    /// The stamp's radius and aspect (the size of the copy asked for).
    float radius = 0;
    float aspect = 1;
    /// The pixel buffer: height rows of rowStride bytes.
    uint8_t* pixels = nullptr;
};

constexpr int32_t kStampFillRoutines = 8;

/// Fills the whole buffer with the routine; 0, or the status of a failed
/// read of the texture or colour image.
int32_t runStampFill(int32_t routine, const StampFillInputs& in);

/// The routine's name ("fillRamp" ... "fillImageTexturedTransformed").
const char* stampFillName(int32_t routine);
