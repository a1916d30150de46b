#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <vector>

class TpLagoonOverlay;

/// Composes the lagoon's picture: the background of the current form (the
/// full lagoon or the collapsed nub, for a right- or left-handed user)
/// with its overlays over it in list order, each centred on its position.
/// Composition is lazy: changes only mark the target, and `image` composes
/// when marked.
///
/// Ownership: shares the four backgrounds and owns the target; the overlays
/// belong to the caller. Threads: UI thread.
class TpLagoonCompositor {
public:
    /// `pixelBuffer` (may be null) is memory of the target's size to compose
    /// into; the target is cleared to `clearValue` before every composition.
    TpLagoonCompositor(ilImage* background, ilImage* leftBackground, ilImage* nub, ilImage* leftNub,
                       int32_t clearValue, void* pixelBuffer);
    ~TpLagoonCompositor();
    TpLagoonCompositor(const TpLagoonCompositor&) = delete;
    TpLagoonCompositor& operator=(const TpLagoonCompositor&) = delete;

    /// Appends the overlay and becomes its owner; answers the overlay count.
    int32_t addOverlay(TpLagoonOverlay* overlay);
    /// Removes its first occurrence; false when absent (nothing changes).
    bool removeOverlay(TpLagoonOverlay* overlay);
    bool replaceOverlay(TpLagoonOverlay* old, TpLagoonOverlay* replacement);
    TpLagoonOverlay* overlayAt(int32_t index) const;
    int32_t overlayCount() const { return static_cast<int32_t>(overlays_.size()); }

    void setLeftHanded(bool left);
    bool isLeftHanded() const { return leftHanded_; }
    void enterNubMode();
    void leaveNubMode();
    bool isNubMode() const { return nubMode_; }

    /// The composed picture (composed first when marked); null without a
    /// background of the current form.
    ilImage* image();
    void compose();
    void rebuildTarget();

    void setDirty() { dirty_ = true; }
    bool isDirty() const { return dirty_; }

private:
    ilImage* sizeSource() const;
    ilImage* currentBackground() const;

    ilImageRef leftBackground_;
    ilImageRef background_;
    ilImageRef leftNub_;
    ilImageRef nub_;
    ilImageRef target_;
    void* pixelBuffer_;
    std::vector<TpLagoonOverlay*> overlays_;
    bool dirty_ = true;
    bool leftHanded_ = false;
    bool nubMode_ = false;
    int32_t clearValue_;
};
