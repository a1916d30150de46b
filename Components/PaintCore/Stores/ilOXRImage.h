#pragma once

#include <atomic>
#include <cstdint>

#include "Components/PaintCore/Memory/ilImage.h"

/// Abstract base of the images whose pixels the image library stores itself
/// (memory images, smart images, the tiled-image adapter). Adds a liveness
/// signature, a process-wide image id and a counted "source" image that the
/// image was derived from or writes back to. Never instantiated on its own.
///
/// The class is defined in this header alone so that the in-memory images
/// of the image library can derive from it without linking the stores.
/// Threads: no lock; one thread at a time per image (ids are handed out
/// atomically).
class ilOXRImage : public ilImage {
public:
    static constexpr uint32_t AliveSignature = 0xa551354b;
    static constexpr uint32_t DeadSignature = 0xdead051d;

    ilOXRImage() : imageId(++nextImageId) {}
    ~ilOXRImage() override {
        // Only a source of this family carries the reference taken by
        // setSource.
        if (source && asOXR(source)) {
            ilImage* s = source;
            source = nullptr;
            s->unref();
        }
        signature = DeadSignature;
        imageId = 0;
    }

    /// Makes image the source and takes a reference on it; nothing when it
    /// already is the source or is not an image of this family (null too).
    virtual void setSource(ilImage* image) {
        if (image == source || !asOXR(image))
            return;
        ilImage* old = source;
        source = image;
        image->ref();
        if (old)
            old->unref();
    }
    /// Pushes this image's pixels into its source.
    virtual void writeBackToSource() = 0;
    /// Removes one level of sources: this image's source writes back into
    /// its own source, which becomes this image's source. False when either
    /// level is missing or not of this family.
    virtual bool collapseSource() {
        ilOXRImage* s = asOXR(getSource());
        if (!s)
            return false;
        ilImage* t = s->getSource();
        if (!asOXR(t))
            return false;
        // Hold both while the chain is rewired.
        s->ref();
        t->ref();
        s->writeBackToSource();
        setSource(t);
        t->unref();
        s->unref();
        return true;
    }
    virtual ilImage* getSource() { return source; }
    virtual ImageBox* getBounds(ImageBox* out) {
        validate();
        *out = ImageBox(0, 0, 0, sizeX, sizeY, sizeZ);
        return out;
    }

    /// The image as an ilOXRImage when it is a live image of this family.
    static ilOXRImage* asOXR(ilImage* image) {
        ilOXRImage* oxr = dynamic_cast<ilOXRImage*>(image);
        return (oxr && oxr->signature == AliveSignature) ? oxr : nullptr;
    }

    uint32_t signature = AliveSignature;
    int32_t imageId;
    ilImage* source = nullptr;

    /// Raised by every constructor; the first image gets 1. Never reset.
    /// Atomic because worker threads (the gallery's, the warp batches') make
    /// images too, and two images must never share an id.
    static inline std::atomic<int32_t> nextImageId{0};
};

/// The image as an ilOXRImage, or null (a type check, not a memory read).
inline ilOXRImage* asOXRImage(ilImage* image) {
    return ilOXRImage::asOXR(image);
}
