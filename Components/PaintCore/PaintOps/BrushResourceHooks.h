#pragma once

#include "Components/PaintCore/PaintOps/PaintOps.h"

class Stamp;
class ImagePaintObj;
class SoftPaintOps;
class StampImpl;

/// The few brush-library services that the paint operations and the paint
/// parameter record need. Stamps, image paint sources and the stamp
/// renderers belong to the brush library, which links above this one: here
/// stamps and sources are declared-only pointers, and their reference counts,
/// the little read of them and the making of renderers go through this
/// table, which the brush library fills at start-up (tests fill it with
/// stand-ins). An entry left null acts as "nothing to do": no reference is
/// counted, a stamp has no pending opacity, radius 0, source mode 0 and no
/// source images, nothing is reset or cleared, no renderer is made and a
/// separate renderer has no stamp image.
/// Threads: installed once at start-up, read by the one painting thread.
struct BrushResourceHooks {
    void (*refStamp)(Stamp* stamp) = nullptr;
    void (*unrefStamp)(Stamp* stamp) = nullptr;
    /// True when the stamp paints with a stroke opacity of its own (stroke
    /// opacity kept in the 16-bit stroke image).
    bool (*pendingOpacityValid)(const Stamp* stamp) = nullptr;
    /// That stroke opacity, 0..1.
    float (*pendingOpacity)(const Stamp* stamp) = nullptr;
    /// Sets the stamp's 2 x 2 transform back to identity.
    void (*resetTransform)(Stamp* stamp) = nullptr;
    /// Empties the process-wide cache of rendered stamp images.
    void (*clearStampImageCache)() = nullptr;
    void (*refPaintSource)(ImagePaintObj* source) = nullptr;
    void (*unrefPaintSource)(ImagePaintObj* source) = nullptr;

    // What stamping reads of a stamp.
    float (*stampRadius)(const Stamp* stamp) = nullptr;
    /// 2 when the colour source is an image of the canvas placed at an
    /// offset, 0 otherwise.
    int (*stampSourceMode)(const Stamp* stamp) = nullptr;
    /// The full-size image of the stamp's colour source (its level for
    /// width and height 0), null without one; not counted.
    ilImage* (*paintSourceImage)(const Stamp* stamp) = nullptr;
    /// The same for the stamp's texture source.
    ilImage* (*textureSourceImage)(const Stamp* stamp) = nullptr;

    // The three stamp renderers, made bound to the stamp and to their owner;
    // the owner deletes them. Null when one cannot be made.
    StampImpl* (*createImageRenderer)(Stamp* stamp, SoftPaintOps* owner) = nullptr;
    StampImpl* (*createSeparateRenderer)(Stamp* stamp, SoftPaintOps* owner) = nullptr;
    StampImpl* (*createFeedbackRenderer)(Stamp* stamp, SoftPaintOps* owner,
                                         StampFeedbackCallback callback) = nullptr;

    // The own stamp image of a separate renderer (one made by
    // createSeparateRenderer).
    /// Copies the image's whole extent into the stamp image (a null image
    /// does nothing); the handed-over holder is released by the caller.
    void (*copyStampImage)(StampImpl* renderer, ilImage* image) = nullptr;
    /// The stamp image when it is a memory image, else null; not counted.
    ilImage* (*getStampImage)(StampImpl* renderer) = nullptr;
    /// Fills the stamp image with its clear value.
    void (*clearStampImage)(StampImpl* renderer) = nullptr;
    /// A stroke in a smear paint mode starts: the renderer readies its stamp
    /// image (the colour it carries) for the stroke's first stamp.
    void (*beginSmearStroke)(StampImpl* renderer) = nullptr;
    /// Width and height of the stamp image, 0 without one.
    int (*stampImageWidth)(StampImpl* renderer) = nullptr;
    int (*stampImageHeight)(StampImpl* renderer) = nullptr;
};

/// Replaces the whole table (a default-constructed one empties it).
void installBrushResourceHooks(const BrushResourceHooks& hooks);
const BrushResourceHooks& brushResourceHooks();

// Null-safe calls through the table.
void refStampResource(Stamp* stamp);
void unrefStampResource(Stamp* stamp);
bool stampHasPendingOpacity(const Stamp* stamp);
float stampPendingOpacity(const Stamp* stamp);
void resetStampTransform(Stamp* stamp);
void clearStampImageCache();
void refPaintSourceResource(ImagePaintObj* source);
void unrefPaintSourceResource(ImagePaintObj* source);
float stampRadius(const Stamp* stamp);
int stampSourceMode(const Stamp* stamp);
ilImage* stampPaintSourceImage(const Stamp* stamp);
ilImage* stampTextureSourceImage(const Stamp* stamp);

/// 1 while the stamp renderer that prepared the current stamp found its
/// colour source to be a single pixel, so that the masked blends may treat
/// the source as one colour; 1 at program start. Written by the separate
/// stamp renderer, read only by the blend dispatcher. Process-wide and
/// unguarded (one painting thread at a time).
extern int stampSourceIsConstant;
