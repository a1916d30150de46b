#pragma once

class Stamp;
class ImagePaintObj;

/// The few brush-library services that the paint operations and the paint
/// parameter record need. Stamps and image paint sources belong to the brush
/// library, which links above this one: here they are declared-only pointers,
/// and their reference counts and the little read of them go through this
/// table, which the brush library fills at start-up (tests fill it with
/// stand-ins). An entry left null acts as "nothing to do": no reference is
/// counted, a stamp has no pending opacity, nothing is reset or cleared.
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

/// 1 while the stamp renderer that prepared the current stamp found its
/// colour source to be a single pixel, so that the masked blends may treat
/// the source as one colour; 1 at program start. Written by the separate
/// stamp renderer, read only by the blend dispatcher. Process-wide and
/// unguarded (one painting thread at a time).
extern int stampSourceIsConstant;
