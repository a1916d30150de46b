#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

class ilDKMemoryImg;
class PageList;
class StampImpl;
struct PageLock;

/// The software implementation at the end of every paint operation chain:
/// the object that really changes pixels. It keeps the blend function and
/// the channel-write mask, the paint modes with their parameters, the
/// preserve-transparency snapshots, the stamp and the per-stroke images, the
/// coverage mask and restore image of the rectangle copy, and the page cache
/// of its page walk.
///
/// Every pixel it blends takes one road: rect_copy -> the page walk ->
/// blendRect or blendMapped (the dispatcher) -> a fast span routine, a pixel
/// primitive or the blend kernel of the pixel sizes. Only unsigned-char
/// images of 1 or 4 channels are blended.
///
/// Ownership: made by a PaintOps front (or directly by the paint manager for
/// its colour-adjustment preview) and deleted by its owner; the target, the
/// coverage mask and the restore image are not referenced; the stamp and the
/// stroke image hold one reference each; the stamp renderers (made through
/// the brush table) are owned and deleted with the object.
/// Threads: one thread at a time; the dither state, the batch and stroke
/// depths and the process-wide flags below are unguarded.
class SoftPaintOps : public PaintOps {
public:
    explicit SoftPaintOps(ilImage* target);
    ~SoftPaintOps() override;

    // Blend state.
    int setChannelMask(int c0, int c1, int c2, int c3) override;
    int setChannelMaskArray(const int* enables) override;
    int setBlendFunc(int srcFactor, int dstFactor) override;
    int getBlendFunc(int* srcFactor, int* dstFactor) override;
    bool isPaintMode1() override;
    void setPaintMode1(bool on) override;
    float getModeParam1() override;
    void setModeParam1(float value) override;
    float getModeParam2() override;
    void setModeParam2(float value) override;
    float getModeParam3() override;
    void setModeParam3(float value) override;
    bool isPaintMode2() override;
    bool isPaintMode3() override;
    bool isPaintMode4() override;
    int getPaintMode() override;
    void setPaintMode(int mode) override;
    void setPreserveTransparency(int value) override;
    int getPreserveTransparency() override;
    void copyPaintModeTo(PaintOps* other) override;

    // Scale lock.
    bool lockUnscaled(int lock) override;
    bool isUnscaled() override;

    // Stamping. The renderers come from the brush table; each kind is made
    // on first need, kept until destruction and only rebound meanwhile.
    void setSeparateStamps(bool separate) override;
    bool getSeparateStamps() override;
    /// Binds the stamp (one reference) and makes the fitting renderer the
    /// active one: the feedback renderer for a callback (the first callback
    /// given stays), else the separate renderer for a one-pixel colour source
    /// (unless a texture source in plain painting asks otherwise, when the
    /// separate-stamps preference decides) or a colour source placed on the
    /// canvas (source mode 2), else the image renderer. Answers the active
    /// renderer's isReady, 0 without one.
    int setStamp(Stamp* stamp, StampFeedbackCallback callback) override;
    /// Renders a stamp at every position of the stream that lies inside the
    /// stamp clip box and passes the paint limits, and its mirrors while the
    /// symmetry flags are set; grows the changed boxes by what was rendered.
    /// -1 without an active renderer, 0 for an empty stream, else the status
    /// of the first failing begin or render (0 when none fails).
    int stampAt(XYStream* positions, int unused) override;
    /// Prepares the stroke buffers, then renders a stamp at every point.
    /// -1 without an active renderer, 0 for no points.
    int stampPolyline(const float (*points)[2], int count, int unused) override;
    Stamp* getStamp() override;
    void setStampImage(ilImageRef image) override;
    ilImageRef getStampImage() override;
    void notifyStampRenderer() override;
    /// The stamp buffer (the low bytes of the colour the smear modes carry)
    /// made at least width x height and emptied: the separate renderer
    /// calls it when its carried colour grows during a stroke.
    void resetStampBuffer(int width, int height);
    ilImage* getStrokeImage() override;
    /// Keeps image (one reference) when its channel count is the target's;
    /// otherwise the stroke image is dropped and none is kept.
    void setStrokeImage(ilImage* image) override;
    void beginBatch() override;

    // Rectangle copy.
    int rect_copy(int x, int y, int nx, int ny, ilImage* source, int srcX, int srcY,
                  PixelLayout* layout, float factorX, float factorY) override;
    ilImage* getRestoreImage() override;
    /// Keeps the image only when it is a smart image, else none.
    void setRestoreImage(ilImage* image) override;
    void setRestoreMode(bool on) override;
    bool getRestoreMode() override;
    ilImage* getCoverageMask() override;
    void setCoverageMask(ilImage* mask) override;

    // Pixel reads and writes.
    int readRect(int x, int y, int nx, int ny, void* pixels, PixelLayout* layout) override;
    int writeRect(int x, int y, int nx, int ny, const void* pixels, PixelLayout* layout) override;
    int writePixels(int x, int y, int nx, int ny, const void* pixel, PixelLayout* layout) override;
    int pasteImageAt(ilImage* image, int x, int y, float unusedF, int unusedI) override;
    int copyImageAt(ilImage* image, int x, int y, float unusedF, int unusedI) override;

    // Operations added by the software implementation.
    /// Creates or drops the stroke image as the bound stamp and the paint
    /// mode need it, and sizes and clears the stamp buffer of paint modes
    /// 2 to 4.
    virtual void prepareStrokeBuffers();
    /// Preserve transparency: before a blend of the piece (x, y, width, rows)
    /// of a page of stride pixels per row, saves the page rows up to the
    /// piece's last one (and the stroke page's) when the rule is on (value
    /// 1) and the target has 4 bytes per pixel.
    virtual void beginSnapshot(int x, int y, int width, int rows, uint32_t* targetPixels,
                               uint32_t* strokePixels, int stride, int bytesPerPixel);
    /// After the blend: every pixel of the piece gets back the 16-bit alpha
    /// it had, its colour scaled in proportion; the saved copies are freed.
    virtual void endSnapshot(int x, int y, int width, int rows, uint32_t* targetPixels,
                             uint32_t* strokePixels, int stride, int bytesPerPixel);

    /// The blend dispatcher for a rectangle: target pixel (x + i, y + r) of a
    /// page of targetStride pixels with source pixel (sourceX + i,
    /// sourceY + r) of a page of sourceStride pixels (0: the one value
    /// source[0] for the whole rectangle), mask byte (maskX + i, maskY + r)
    /// and the stroke and restore pixels at the target's index. Pixel sizes
    /// 4 or 1 bytes. Frequent requests go to the fast span routines, the
    /// rest to the blend kernel of the pixel sizes.
    void blendRect(int x, int y, int width, int rows, void* targetPixels, int targetStride,
                   int targetBytes, uint32_t writeMask, void* source, int sourceStride,
                   int sourceBytes, int sourceX, int sourceY, const uint8_t* mask, int maskStride,
                   int maskX, int maskY, void* strokePixels, void* restorePixels);
    /// The blend dispatcher for a scaled piece: target columns from *colPos
    /// and rows from *rowPos (up to lastCol and lastRow) pick their source
    /// pixels through colMap and rowMap from a source page of sourceStride
    /// columns and sourceRows rows; the mask is laid out like the source. On
    /// return *colPos and *rowPos are the first column and row not done.
    void blendMapped(int* colPos, int* rowPos, int lastCol, int lastRow, void* targetPixels,
                     int targetStride, int targetBytes, uint32_t writeMask, const void* source,
                     int sourceStride, int sourceRows, int sourceBytes, const int* colMap,
                     const int* rowMap, const uint8_t* mask, int maskStride, int maskX, int maskY);

    /// The channel-write mask built from the channel enables: enable i
    /// governs byte 3 - i.
    uint32_t getChannelWriteMask() const { return channelWriteMask; }

    /// The full-size image of a stamp's colour source (source 1) or texture
    /// source (source 2), null without a stamp or such a source.
    static ilImage* stampSource1Image(Stamp* stamp);
    static ilImage* stampSource2Image(Stamp* stamp);

    /// The renderer that stamping calls, or null.
    StampImpl* getActiveRenderer() const { return stampRenderer; }

    /// 1 when the processor has SSE (always on x86-64), 0 without; -1 until
    /// the first blend asks. Paint mode 1 runs its single-precision span
    /// routine when 1 and the integer split 16-bit routine when 0, so tests
    /// may set it to 0 to run the other path.
    static inline int sseAvailable = -1;

    /// The layer blend of a mode (0 normal, 1 multiply, 2 add, 3 screen,
    /// 4 overlay) at a source opacity (0..255) over a rectangle of 32-bit
    /// pixels, a uniform source for a stride of 0: what rect_copy does for
    /// (ONE, ONE_MINUS_SRC_ALPHA) without a mask, before the colour
    /// modulation. False when nothing was blended (a transparent uniform
    /// source in normal mode, or an unknown mode). Touches no state of any
    /// PaintOps: threads may blend disjoint rectangles at once.
    static bool blendLayerPixels(int mode, int opacity, int x, int y, int width, int rows,
                                 uint32_t* targetPixels, int targetStride, const uint32_t* source,
                                 int sourceStride, int sourceX, int sourceY);

protected:
    void updateChannelWriteMask();
    /// Binds stamp to renderer (when given) and makes it the active one,
    /// unbinding the one it replaces.
    void setActiveRenderer(StampImpl* renderer, Stamp* stamp);
    /// The pixels of the stamp buffer when it covers the source rectangle
    /// (x, y, width, rows) that a blend of paint mode 2, 3 or 4 addresses in
    /// it, else null.
    uint32_t* stampBufferCovering(int x, int y, int width, int rows);

    StampImpl* stampRenderer = nullptr;
    StampImpl* feedbackRenderer = nullptr;
    StampImpl* separateRenderer = nullptr;
    StampImpl* imageRenderer = nullptr;
    int srcFactor = 1;
    int dstFactor = 0;
    uint32_t channelWriteMask = 0xFFFFFFFFu;
    int unscaledLockCount = 0;
    ilImage* coverageMask = nullptr;
    ilConstImg constImage;
    float modeParam1 = 0.5f;
    float modeParam2 = 0.8f;
    float modeParam3 = 0.95f;
    int paintMode = 0;
    Stamp* stamp = nullptr;
    ilImage* strokeImage = nullptr;
    ilImageRef stampBuffer;
    ilImage* restoreImage = nullptr;
    bool restoreMode = false;
    int preserveTransparency = 0;
    ilDKMemoryImg* preserveSnapshot = nullptr;
    ilDKMemoryImg* preserveSnapshot2 = nullptr;
    bool preferSeparateStamps = false;
    PageList* pageCache = nullptr;

private:
    friend class RectCopyWalk;

    /// Renders one stamp position into *box, or into a scratch box grown
    /// into *box once *box holds a rendered region (haveBox).
    int renderInto(float x, float y, ImageBox* box, bool& haveBox);

    bool channelMapToWriteMask(const int32_t* map, int count, uint32_t& mask) const;
    int blendImageRect(int x, int y, int width, int height, ilImage* source, int srcX, int srcY,
                       uint32_t mask, float fx, float fy);
    void blendPaintMode(int mode, int x, int y, int width, int rows, uint32_t* targetPixels,
                        int targetStride, uint32_t* source, int sourceStride, int sourceX,
                        int sourceY, const uint8_t* mask, int maskStride, int maskX, int maskY,
                        uint32_t* strokePixels);
    void blendMaskedColour(int x, int y, int width, int rows, uint32_t* targetPixels,
                           int targetStride, const uint32_t* source, int sourceStride, int sourceX,
                           int sourceY, const uint8_t* mask, int maskStride, int maskX, int maskY,
                           uint32_t* strokePixels);
    void blendLayerMode(int x, int y, int width, int rows, uint32_t* targetPixels, int targetStride,
                        const uint32_t* source, int sourceStride, int sourceX, int sourceY);
    bool blendWordFromWord(int x, int y, int width, int rows, uint32_t* targetPixels,
                           int targetStride, uint32_t* source, int sourceStride, int sourceX,
                           int sourceY, const uint8_t* mask, int maskStride, int maskX, int maskY,
                           uint32_t* strokePixels);
    bool blendWordFromByte(int x, int y, int width, int rows, uint32_t* targetPixels,
                           int targetStride, const uint8_t* source, int sourceStride, int sourceX,
                           int sourceY);
    bool blendByteFromWord(int x, int y, int width, int rows, uint8_t* targetPixels,
                           int targetStride, const uint32_t* source, int sourceStride,
                           const uint8_t* mask, int maskStride, int maskX, int maskY,
                           uint8_t* strokePixels);
    bool blendByteFromByte(int x, int y, int width, int rows, uint8_t* targetPixels,
                           int targetStride, const uint8_t* source, int sourceStride, int sourceX,
                           int sourceY);
    void modulateRows(int x, int y, int width, int rows, uint32_t* targetPixels, int targetStride);
};
