#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ResampleTable.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"

struct ktQuad;
struct RenderSource;
struct ImageBox;
class ConvolutionKernel;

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

    // Render slots. Each renders into a caller buffer of bufW x bufH pixels
    // of the image's own format (words for 4 channels, bytes for 1), rows
    // with no gap, and writes nothing outside it. Status 0 on success and for
    // requests that draw nothing, 18 for a null buffer, the validation status
    // (10: no pixel buffer or no table memory) when the image cannot be read.
    // The status is returned only: kept in the image it would be taken for
    // the image's own state by every later validation.

    /// Renders the source rectangle (x, y, w, h) under the placement with
    /// its corner at (bx, by): a copy at the identity placement, else the
    /// zoom kernel of the filter (minFilter, or magFilter when a zoom
    /// exceeds 1) followed by the colour transform (4 channels), or the
    /// rotating kernel when the angle is not 0. A zoom above 4096 fills the
    /// buffer from (bx, by) on with the pixel at (x, y).
    virtual int32_t resampleRect(float x, float y, float w, float h, void* buffer, int32_t bx,
                                 int32_t by, int32_t bufW, int32_t bufH);
    /// resampleRect with the landing position taken from the offset: the
    /// image origin lands at -offset; the part that would land left of or
    /// above the buffer is skipped. 1-channel images use bilinear in place
    /// of the cubic filter here.
    virtual int32_t resampleRectAtOffset(float x, float y, float w, float h, void* buffer,
                                         int32_t bufW, int32_t bufH);
    /// Maps the whole image onto the quad of an outW x outH buffer (rows of
    /// outW) with the minFilter's warp kernel, through a corner-pin solver,
    /// or a perspective one for a parallelogram or when forced. Pixels the
    /// quad does not cover keep their values.
    virtual int32_t warpQuad(const ktQuad* quad, void* buffer, int32_t outW, int32_t outH,
                             bool forcePerspective, double exponentX, double exponentY);
    /// Rotating bilinear render of a 4-channel image at the rectangle's own
    /// position, the current layer stack's background colour where the
    /// image does not reach.
    virtual int32_t resampleRectOverBackground(float x, float y, float w, float h, uint32_t* buffer,
                                               int32_t bx, int32_t by, int32_t bufW, int32_t bufH,
                                               bool reachOutside);

    // Pixel-buffer operations, in place. Images of other than 1 or 4
    // channels of bytes, or without pixels, are left untouched. Each marks
    // the image's dependents.

    /// Reverses every row.
    void flipHorizontal();
    /// Exchanges row k with row H - 1 - k.
    void flipVertical();
    /// New pixel (H - 1 - y, x) = old pixel (x, y); the image becomes H wide
    /// and W high. With row 0 on top this turns clockwise.
    void rotate90();
    /// New pixel (y, W - 1 - x) = old pixel (x, y); sizes exchanged.
    void rotate270();
    /// Exchanges bytes 0 and 2 of every 4-channel pixel.
    void swapRedBlue();
    /// Exchanges bytes 1 and 3 of every 4-channel pixel.
    void swapGreenAlpha();
    /// Reverses the four bytes of every 4-channel pixel.
    void reverseChannelOrder();
    /// Repairs 4-channel pixels whose colour exceeds their alpha. The whole
    /// buffer is one run with one fix for every pixel, chosen from the
    /// largest excess: excesses of at most 2 raise those alphas to the
    /// largest byte; larger ones premultiply every pixel by its alpha, or
    /// make every pixel opaque when all alphas are 0.
    void fixPremultipliedAlpha();
    /// Draws a selection mask (the image's size, W bytes per row) into this
    /// 4-channel image as diagonal stripes four pixels wide: mask pixels
    /// become opaque black or white by ((x + f + 1) & 7) < 4 with f = phase
    /// plus the row's index in the region, others transparent. The region is
    /// the image, cut to clip when given.
    void drawMarchingAnts(const uint8_t* mask, int8_t phase, const ImageBox* clip);
    /// Marks the outline of a 1-channel mask in place: 255 where the
    /// below-threshold state changes along a row or (after that) a column,
    /// 0 elsewhere. The region is the image cut to clip; box, when given,
    /// receives the bounding box of the marked pixels (all zeros for none).
    void outlineMask(uint8_t threshold, const ImageBox* clip, ImageBox* box);
    /// Filters the pixels with the kernel: the stacked box blur for a
    /// sharpness of -1, else the weighted window (16-bit fixed point when
    /// the kernel has a fixed-point copy and an odd size above 2, else
    /// floats); the weighted paths keep the old pixels within half the
    /// kernel size of the edges. Only images that own their pixels.
    void convolve(const ConvolutionKernel* kernel);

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

protected:
    /// The image and its placement as the kernels see them (validate
    /// first).
    RenderSource renderSource() const;
    /// The image validates and holds 1 or 4 interleaved byte channels, one
    /// plane and at least one pixel in a buffer: the in-place pixel
    /// operations apply.
    bool pixelOpsApply() const;

private:
    void constructed();
    void turnQuarter(bool clockwise);
    /// 0 when the kernels can read the pixels, else the validation status
    /// (10 when it is 0 but there are no pixels).
    int32_t readableStatus();
    int32_t renderPlaced(float x, float y, float w, float h, void* buffer, int32_t bx, int32_t by,
                         int32_t bufW, int32_t bufH, bool cubicFor1Channel);
    int32_t renderKernel(float x, float y, float w, float h, void* buffer, int32_t bx, int32_t by,
                         int32_t bufW, int32_t bufH, bool cubicFor1Channel);
    bool isOwnFormat(const PixelLayout* layout) const;
    bool fastFormat() const;
};
