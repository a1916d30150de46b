#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Stores/SmartPage.h"

class ilImage;
class ilSmartImage;
struct PixelLayout;

/// One counted reference to a page record. Handles are plain values stored
/// in the page directories of images; several handles may share a record,
/// and a handle that is about to write gets a private copy first (copy on
/// write). The handle has no destructor: its owner releases it explicitly.
///
/// realize prepares the page for a use:
///   mode 0 (RealizeRead)      in memory or constant, contents kept;
///   mode 1 (RealizeWrite)     private and in memory, contents kept;
///   mode 2 (RealizeOverwrite) private and in memory, contents undefined;
///   mode 3 (RealizeReset)     private; in memory when it already was, else
///                             constant 0 (the caller then fills it).
/// It returns false when the page could not be brought into the state the
/// mode asks for (no memory for a buffer, or its swapped copy could not be
/// read back): the page then keeps the state it had.
/// Threads: one thread at a time, as SmartPage.
struct SmartPageHandle {
    enum RealizeMode : int32_t {
        RealizeRead = 0,
        RealizeWrite = 1,
        RealizeOverwrite = 2,
        RealizeReset = 3,
    };

    SmartPage* page = nullptr;

    /// On an empty handle: a new constant page of value (its low byte for
    /// 1 byte per pixel). bytesPerPixel must be 1 or 4.
    void initConstant(uint32_t value, int32_t bytesPerPixel);
    /// Releases the page held, then initConstant.
    void replaceWithConstant(uint32_t value, int32_t bytesPerPixel);
    /// Releases the page held and holds p (may be null), counting it.
    void share(SmartPage* p);
    /// share of *p when p and *p are set.
    void shareChecked(SmartPage** p);
    /// Drops this handle's reference; the last reference destroys the page
    /// (storing code in its stamp) unless it is pinned, when the later unpin
    /// does. The handle is empty afterwards, except for that pinned page.
    void release(int32_t code);

    bool realize(int32_t mode);
    /// Records a use: the page becomes the newest of its in-memory list.
    void touch();
    /// The contents changed: the alpha class is forgotten and the page is
    /// queued for the uniformity scan.
    void markChanged();
    /// A constant page gets a buffer filled with its value; false when no
    /// buffer could be had. Other states are left alone (true).
    bool expandConstant();
    /// Drops the storage of an unpinned page (state 8 afterwards).
    void unrealize();
    /// An unpinned page becomes the constant value; a pinned page in memory
    /// has every pixel set to it.
    void fill(uint32_t value);
    /// Reads a deferred page from its source; false when no buffer could be
    /// had (the page stays deferred).
    bool resolveDeferred();
    /// Holds a page that reads the 128 x 128 pixels at (x, y) of image when
    /// first realized; a smart image's own page is shared instead.
    void bindToImage(ilImage* image, int32_t x, int32_t y);
    /// Holds the record of a smart image's page at the page origin (x, y).
    void shareFromSmartImage(ilSmartImage* image, int32_t x, int32_t y);

    void pin();
    void unpin();

    /// The pixel at column x, row y (0..127): the byte or 32-bit value.
    uint32_t getPixel(int32_t x, int32_t y);
    /// Writes the page's 128 x 128 pixels into image at (x, y), described by
    /// layout (null: as the image lays out its pixels).
    void copyToImage(ilImage* image, int32_t x, int32_t y, const PixelLayout* layout);

    /// true for an empty or pinned handle, else SmartPage::tryCollapse.
    bool tryCollapse(const ImageBox* box);
    /// false for an empty or pinned handle, else collapseIfUniform.
    bool isUniform(const ImageBox* box);
    /// isUniform for a page that is not constant; else true.
    bool isUniformOrConstant(const ImageBox* box);
    /// classifyAlphaIfNeeded; 1 for an empty handle.
    int32_t alphaClassOf(const ImageBox* box, bool force);
    /// scanPremultipliedAlpha over the page (its constant for a constant
    /// page); 0 for an empty handle or a 1-byte page.
    int32_t premultiplyProblemOf();
    /// kind 1 makeOpaque, 2 raiseAlphaToMax, 3 premultiplyByAlpha, in place
    /// over the page or its constant. The caller makes the page private and
    /// marks it changed.
    void repairAlpha(int32_t kind);
};
