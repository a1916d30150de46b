#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ResampleTable.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"

struct ktQuad;

/// The in-memory image of 8-bit samples (1 or 4 channels) through which the
/// paint core shows, scales, rotates and warps pixels. A 4-channel pixel is
/// one little-endian word, red in bits 0-7 up to alpha in bits 24-31, colours
/// premultiplied. Rows follow each other with no gap (row stride = x size),
/// one plane, lower-left origin.
///
/// Adds a placement (zoom per axis, rotation about a centre, output offset),
/// two filter choices and a colour transform that take effect only when the
/// image is rendered into a caller buffer, and fast paths of the region
/// operations for 1- and 4-channel images.
/// Threads: the UI thread, or the worker while the UI thread waits.
class ilDKMemoryImg : public ilMemoryImg {
public:
    ilDKMemoryImg();
    ilDKMemoryImg(const ilSize& size, int32_t dataType, int32_t order);
    /// Over caller-owned pixels, used in place and never freed.
    ilDKMemoryImg(void* pixels, const ilSize& size, int32_t dataType, int32_t order);
    /// Takes the source's size, type and order and pulls its pixels at once.
    explicit ilDKMemoryImg(ilImage* src);
    ~ilDKMemoryImg() override;

    const char* getTypeName() const override;
    const ilTypeNode* getTypeChain() const override;
    static const ilTypeNode typeNode;

    int32_t readRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       void* buffer, int32_t bx, int32_t by, int32_t bz, int32_t bnx, int32_t bny,
                       int32_t bnz, const PixelLayout* layout) override;
    int32_t copyRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       ilImage* other, int32_t sx, int32_t sy, int32_t sz,
                       const PixelLayout* layout, bool intoThis) override;
    int32_t fillRegion(int32_t x, int32_t y, int32_t z, int32_t nx, int32_t ny, int32_t nz,
                       const void* value, const PixelLayout* layout,
                       const ImageBox* exclude) override;
    /// Hands out the single page record with its extents set to 0.
    int32_t requestPages(ilPageRequest* requests, int32_t flags, int32_t count) override;

    // Render slots: they answer 20 (not provided) until the rendering kernels
    // are built.
    virtual int32_t resampleRect(float x, float y, float w, float h, void* buffer, int32_t bx,
                                 int32_t by, int32_t bufW, int32_t bufH);
    virtual int32_t resampleRectAtOffset(float x, float y, float w, float h, void* buffer,
                                         int32_t bufW, int32_t bufH);
    virtual int32_t warpQuad(const ktQuad* quad, void* buffer, int32_t outW, int32_t outH,
                             bool forcePerspective, double exponentX, double exponentY);
    virtual int32_t resampleRectOverBackground(float x, float y, float w, float h, uint32_t* buffer,
                                               int32_t bx, int32_t by, int32_t bufW, int32_t bufH,
                                               bool reachOutside);

    // Placement.
    void setZoom(float zx, float zy);
    void setRotZoom(float zx, float zy, float angle, float cx, float cy);
    void setOffset(float x, float y);
    void setMinFilter(int32_t filter) { minFilter = filter; }
    void setMagFilter(int32_t filter) { magFilter = filter; }
    /// Each value is clamped to [0, 1] and stored as the byte trunc(v x 255).
    void setColorTransform(float scaleR, float scaleG, float scaleB, float scaleA, float biasR,
                           float biasG, float biasB, float biasA);
    /// Where the rectangle lands under the placement.
    void getTransformedBounds(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* width,
                              int32_t* height, int32_t* left, int32_t* top);

    /// A new image of the image's size, with its fill value's data type,
    /// interleaved, holding a copy of the image's pixels. Count 0; null when
    /// it cannot be allocated.
    static ilDKMemoryImg* makeMemoryCopy(ilImage* image);

    /// Live instances of the class.
    static int32_t instanceCount();

    ResampleTable resampleX;
    ResampleTable resampleY;
    float offsetX = 0, offsetY = 0;
    float centerX = 0, centerY = 0;
    float angle = 0;
    float cosAngle = 1, sinAngle = 0;
    int32_t minFilter = 1; ///< 0 nearest, 1 bilinear, 2 cubic B-spline
    int32_t magFilter = 1;
    uint32_t colorScale = 0xFFFFFFFF;
    uint32_t colorBias = 0;
    bool zoomOnly = true;

private:
    void constructed();
    bool isOwnFormat(const PixelLayout* layout) const;
    bool fastFormat() const;
};
