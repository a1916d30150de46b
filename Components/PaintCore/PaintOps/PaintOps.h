#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class ilImage;
class Stamp;
class XYStream;
struct PixelLayout;

/// Callback of the feedback stamp renderer: a stamp placement reported as
/// x, y, radius, opacity, aspect and rotation.
using StampFeedbackCallback = int (*)(float x, float y, float radius, float opacity, float aspect,
                                      float rotation);

/// The one interface through which the paint core changes pixels.
///
/// A PaintOps plays one of two roles. A *front*, made by clients with
/// PaintOps(target, true), creates its software implementation (SoftPaintOps)
/// on the same target, owns it and forwards almost every operation to it,
/// returning its answer. The *implementation's own base part*: SoftPaintOps
/// derives from PaintOps and has no attachment, so the same operations act on
/// its own fields (colours, channel enables, scale, stamp clip, blend mode,
/// changed boxes). Without an implementation a forwarding operation answers
/// -1 (or false, null, nothing) and changes nothing.
///
/// Results: 0 success, -1 failure or no implementation; nothing throws.
/// Ownership: the target is not referenced (the client keeps it alive); a
/// front deletes its implementation outright; fronts are shared through
/// Resource reference counting.
/// Threads: one thread at a time (the UI thread, or the worker while the UI
/// thread waits); the process-wide batch and stroke depths are unguarded.
class PaintOps : public Resource {
public:
    PaintOps();
    /// A front with its implementation when withImplementation is non-zero,
    /// else an object with its own four channel enables of 1.
    PaintOps(ilImage* target, int withImplementation);
    ~PaintOps() override;

    // Chain.
    /// Hands the implementation out without deleting it.
    virtual PaintOps* detach();
    virtual int setChannelMask(int c0, int c1, int c2, int c3);
    virtual int setChannelMaskArray(const int* enables);
    virtual void setSeparateStamps(bool separate);
    virtual bool getSeparateStamps();
    virtual int setStamp(Stamp* stamp, StampFeedbackCallback callback);
    virtual int stampAt(XYStream* positions, int unused);
    virtual int stampPolyline(const float (*points)[2], int count, int unused);
    /// Resets the bound stamp's transform and empties the rendered-stamp
    /// cache; never forwards.
    virtual void resetStamp();
    /// Stores the mode, then sets the pair (1, 7) for 0 and (0, 7) otherwise
    /// through this object's own setBlendFunc.
    virtual void setEraseMode(int erase, int unused);
    virtual int setBlendFunc(int srcFactor, int dstFactor);
    virtual int readRect(int x, int y, int nx, int ny, void* pixels, PixelLayout* layout);
    virtual int writeRect(int x, int y, int nx, int ny, const void* pixels, PixelLayout* layout);
    virtual int rect_copy(int x, int y, int nx, int ny, ilImage* source, int srcX, int srcY,
                          PixelLayout* layout, float factorX, float factorY);
    virtual int pasteImageAt(ilImage* image, int x, int y, float unusedF, int unusedI);
    virtual int copyImageAt(ilImage* image, int x, int y, float unusedF, int unusedI);
    virtual ilImage* getTarget();
    virtual ImageBox* getTargetBounds(ImageBox* out);
    virtual bool lockUnscaled(int lock);
    virtual bool isUnscaled();
    virtual int getBlendFunc(int* srcFactor, int* dstFactor);
    virtual bool joinsStamps();
    virtual int setStrokeActive(int active, int flagA, int flagB);
    virtual void beginBatch();
    virtual void endBatch();
    virtual void beginStroke();
    virtual void endStroke();
    virtual ilImage* getRestoreImage();
    virtual void setRestoreImage(ilImage* image);
    virtual void setRestoreMode(bool on);
    virtual bool getRestoreMode();
    virtual ilImage* getReadImage(ImageBox* box);
    virtual int* getChannelMaskArray();
    virtual int* getChannelMask(int* channelCount);
    virtual void setScale(float sx, float sy);
    virtual void getScale(float* sx, float* sy);
    virtual Stamp* getStamp();
    /// Swaps the implementation for a new one on image, or only retargets it
    /// when keepStrokeImage and retargetOnly are both true. Needs an
    /// attached implementation; never forwards.
    virtual void setTarget(ilImage* image, bool keepStrokeImage, bool retargetOnly);
    virtual ilImage* getCoverageMask();
    virtual void setCoverageMask(ilImage* mask);
    virtual int writePixels(int x, int y, int nx, int ny, const void* pixel, PixelLayout* layout);
    virtual bool isPaintMode1();
    virtual void setPaintMode1(bool on);
    virtual float getModeParam1();
    virtual void setModeParam1(float value);
    virtual float getModeParam2();
    virtual void setModeParam2(float value);
    virtual float getModeParam3();
    virtual void setModeParam3(float value);
    virtual bool isPaintMode2();
    virtual bool isPaintMode3();
    virtual bool isPaintMode4();
    virtual int getPaintMode();
    virtual void setPaintMode(int mode);
    virtual void setStampImage(ilImageRef image);
    virtual ilImageRef getStampImage();
    virtual void notifyStampRenderer();
    /// Each value clamped to 0..1 (NaN becomes 0); the first four are the
    /// colour, the last four the second colour; both are packed to bytes
    /// (value x 255 truncated, channel i in byte i).
    virtual void setColors(float c0, float c1, float c2, float c3, float d0, float d1, float d2,
                           float d3);
    virtual ilImage* getStrokeImage();
    virtual void setStrokeImage(ilImage* image);
    virtual void setPreserveTransparency(int value);
    virtual int getPreserveTransparency();
    virtual int getBlendMode();
    virtual void setBlendMode(int mode);
    /// A uniform opacity (0..255, 255 by default) that scales every channel
    /// of the source, (s_j * opacity) >> 8, before a layer blend (the pair
    /// (1, 7) without coverage), as if the source had been multiplied by
    /// that grey first. Lets a translucent layer be blended straight from
    /// its own pixels instead of through a scaled copy.
    virtual int getSourceOpacity();
    virtual void setSourceOpacity(int opacity);
    /// Does nothing here and never forwards; the implementation copies its
    /// mode parameter 1 and paint mode into other.
    virtual void copyPaintModeTo(PaintOps* other);

    /// Replaces the implementation; an owned one is deleted first, unless
    /// the new one is the same object (then nothing changes).
    void attach(PaintOps* implementation, int owned);
    /// A new SoftPaintOps on image; null when memory is exhausted.
    PaintOps* createImplementation(ilImage* image);
    /// On the innermost object: clears the extents of the box changed since
    /// the last reset.
    void resetChangedBounds();
    /// Reads a changed box (since the last reset, or since the last read,
    /// which clears it) into out, uniting or copying, in caller units when
    /// asked, clipped to the target. True when the box had area.
    bool getChangedBounds(ImageBox* out, bool sinceReset, bool unite, bool callerUnits);
    /// Clips x, y, nx and ny of box to the target (nothing for a smart
    /// image); the extents may come out 0 or negative.
    void clipToTarget(ImageBox* box, bool callerUnits);
    /// Union on x and y; an empty side gives way.
    static void uniteBox(ImageBox* dst, const ImageBox* src);
    /// Smallest box over both on x and y, with no test for empty boxes.
    static void growBox(ImageBox* dst, const ImageBox* src);
    /// Unites both changed boxes with box.
    void addChangedBox(const ImageBox* box);

    // Own state, read by the implementation and by tests.
    float color[4] = {1, 1, 1, 1};
    float color2[4] = {0, 0, 0, 0};
    uint32_t packedColor = 0xFFFFFFFFu;
    uint32_t packedColor2 = 0;
    ilImage* target = nullptr;
    int* channelMask = nullptr; ///< four write enables (ktMalloc)
    float scaleX = 1, scaleY = 1;
    int eraseMode = 0;
    ImageBox stampClip{-2000, -2000, 0, 4000, 4000, 1};
    int blendMode = 0;
    int sourceOpacity = 255;
    PaintOps* implementation = nullptr;
    int ownsImplementation = 0;
    ImageBox changedSinceRead{0, 0, 0, 0, 0, 1};
    ImageBox changedSinceReset{0, 0, 0, 0, 0, 1};
};

/// Process-wide count of open strokes, never below 0. (The count of open
/// paint batches is Pixel::getPaintBatchDepth.)
int getStrokeDepth();
