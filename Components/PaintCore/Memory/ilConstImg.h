#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ilImage.h"

/// An image with one pixel value everywhere: any box, inside or outside its
/// nominal 1 x 1 extent, reads as that value (the image's fill value). It
/// cannot be written. Threads: one thread at a time.
class ilConstImg : public ilImage {
public:
    /// A 1-channel unsigned 8-bit 0.
    ilConstImg();
    explicit ilConstImg(const PixelValue& value);
    ~ilConstImg() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                       int32_t bnz, const PixelLayout* layout) override;
    /// 29: a constant image cannot be written.
    int32_t writeRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                        void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                        int32_t bnz, const PixelLayout* layout) override;
    /// Fills the other image's box with the constant; 29 into this image.
    int32_t copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       ilImage* other, int32_t ox, int32_t oy, int32_t oz,
                       const PixelLayout* layout, bool intoThis) override;

protected:
    void update() override;
};
