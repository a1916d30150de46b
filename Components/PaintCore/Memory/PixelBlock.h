#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"

struct PixelValue;

/// One side of a pixel transfer: a box of samples in memory (or one constant
/// pixel value) placed in the common coordinate frame of the transfer, with
/// its element steps. An element is one sample; for 1-bit data one bit.
/// A plain value record; it owns nothing.
struct PixelBlock {
    void* data = nullptr; ///< sample element 0, or the PixelValue of a constant block
    int32_t x = 0, y = 0, z = 0;
    int32_t nx = 0, ny = 0, nz = 0;
    int64_t stepX = 0, stepY = 0, stepZ = 0; ///< negative when mirrored
    int32_t firstChannel = 0;
    int64_t channelStep = 1;
    int32_t channelCount = 0;
    ImageBox clip;
    int32_t dataType = 0;
    int32_t order = 4; ///< a block with at most one channel is always Separate
    const int32_t* channelList = nullptr;
    bool clipOn = false;
    bool mirrorX = false, mirrorY = false;
    bool transposed = false; ///< Y varies fastest in this block's memory
    ImageBox exclude;        ///< source pixels inside it are not copied
    bool constant = false;

    /// A block over caller or image memory; steps computed, no mirroring, no
    /// clip, nothing excluded.
    static PixelBlock makeBuffer(void* data, int32_t dataType, int32_t order, int32_t channels,
                                 const int32_t* channelList, int32_t nx, int32_t ny, int32_t nz,
                                 int32_t x, int32_t y, int32_t z, int32_t firstChannel);
    /// A block that reads `value` for every pixel. The value must outlive the
    /// block.
    static PixelBlock makeConstant(const PixelValue& value, const ImageBox* exclude,
                                   const int32_t* channelList, int32_t firstChannel);

    void setMirror(int32_t bits);
    void setTransposed(bool flag);
    void setClip(const ImageBox& box);

    /// Against the exclusion box: 0 when it is empty or misses the box, 2
    /// when it contains the box, 1 when they overlap partly.
    int classify(const ImageBox& box) const;

    /// Element index of pixel (px, py, pz), channel k.
    int64_t elementIndex(int32_t px, int32_t py, int32_t pz, int32_t k) const;

    void computeSteps();
};

/// Copies the common part of the two blocks from `src` into `dest`,
/// converting every sample numerically (integers keep their low bits, reals
/// truncate toward zero). Channels are matched by channel number; channels
/// without a partner are left alone. Cannot fail.
void copyPixels(const PixelBlock& dest, const PixelBlock& src);

/// log2 of the sample size in bytes: 0, 1, 2 or 3; 0 for 1-bit data; -1 for
/// an unknown type.
int sampleShift(int32_t dataType);
