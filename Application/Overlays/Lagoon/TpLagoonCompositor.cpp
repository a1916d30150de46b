/*
 * Builds the lagoon's picture from a background and a list of overlays, on demand. Changes to the
 * list, hand or form set a dirty flag, as do the overlays through their owner pointer; asking for
 * the image composes only when that flag is set. A change that can alter the picture's size also
 * rebuilds the target. The overlays are held as plain pointers, so each must stay alive until it
 * is removed or replaced.
 */
#include "Application/Overlays/Lagoon/TpLagoonCompositor.h"

#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <algorithm>

TpLagoonCompositor::TpLagoonCompositor(ilImage* background, ilImage* leftBackground, ilImage* nub,
                                       ilImage* leftNub, int32_t clearValue, void* pixelBuffer)
    : leftBackground_(leftBackground), background_(background), leftNub_(leftNub), nub_(nub),
      pixelBuffer_(pixelBuffer), clearValue_(clearValue) {
    // Hand and form still have their defaults here, so the first target has the full lagoon's
    // size.
    rebuildTarget();
}

TpLagoonCompositor::~TpLagoonCompositor() = default;

int32_t TpLagoonCompositor::addOverlay(TpLagoonOverlay* overlay) {
    overlays_.push_back(overlay);
    // Null is accepted as an entry: it counts and has an index, and composing skips it.
    if (overlay)
        overlay->setOwner(this);
    dirty_ = true;
    return static_cast<int32_t>(overlays_.size());
}

bool TpLagoonCompositor::removeOverlay(TpLagoonOverlay* overlay) {
    auto at = std::find(overlays_.begin(), overlays_.end(), overlay);
    if (at == overlays_.end())
        return false;
    overlays_.erase(at);
    dirty_ = true;
    return true;
}

bool TpLagoonCompositor::replaceOverlay(TpLagoonOverlay* old, TpLagoonOverlay* replacement) {
    auto at = std::find(overlays_.begin(), overlays_.end(), old);
    if (at == overlays_.end())
        return false;
    *at = replacement;
    dirty_ = true;
    return true;
}

TpLagoonOverlay* TpLagoonCompositor::overlayAt(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= overlays_.size())
        return nullptr;
    return overlays_[static_cast<size_t>(index)];
}

void TpLagoonCompositor::setLeftHanded(bool left) {
    if (left == leftHanded_)
        return;
    leftHanded_ = left;
    // The two nubs may differ in size, so a change of hand needs a new target in nub mode. In the
    // full form only the background changes.
    if (nubMode_)
        rebuildTarget();
    dirty_ = true;
}

void TpLagoonCompositor::enterNubMode() {
    if (nubMode_)
        return;
    nubMode_ = true;
    rebuildTarget();
    dirty_ = true;
}

void TpLagoonCompositor::leaveNubMode() {
    if (!nubMode_)
        return;
    nubMode_ = false;
    rebuildTarget();
    dirty_ = true;
}

ilImage* TpLagoonCompositor::sizeSource() const {
    if (nubMode_)
        return leftHanded_ ? leftNub_.get() : nub_.get();
    // Both full pictures have one size.
    return leftBackground_ ? leftBackground_.get() : background_.get();
}

ilImage* TpLagoonCompositor::currentBackground() const {
    if (nubMode_)
        return leftHanded_ ? leftNub_.get() : nub_.get();
    return leftHanded_ ? leftBackground_.get() : background_.get();
}

void TpLagoonCompositor::rebuildTarget() {
    // The old target goes first, so without a source picture the image is null rather than the
    // previous form's.
    target_.reset();
    ilImage* source = sizeSource();
    if (!source)
        return;
    const ilSize size(source->getWidth(), source->getHeight(), 1, 4);
    // The same caller's buffer serves both forms, so it must hold width times height times 4 bytes
    // of the larger one and outlive the target.
    ilDKMemoryImg* made =
        pixelBuffer_
            ? new ilDKMemoryImg(pixelBuffer_, size, DataType::UChar, DimensionOrder::Interleaved)
            : new ilDKMemoryImg(size, DataType::UChar, DimensionOrder::Interleaved);
    target_ = made;
    made->validate();
    dirty_ = true;
}

void TpLagoonCompositor::compose() {
    if (!target_)
        return;
    const int32_t width = target_->getWidth();
    const int32_t height = target_->getHeight();
    ImageBlender blender(target_.get());
    blender.setBlendMode(0);
    const uint32_t clear = static_cast<uint32_t>(clearValue_);
    // Clearing first keeps the last composition from showing through where the background or
    // overlays are transparent.
    blender.writePixels(0, 0, width, height, &clear);
    blender.setBlendMode(1);
    if (ilImage* background = currentBackground())
        blender.copyRect(0, 0, std::min(width, background->getWidth()),
                         std::min(height, background->getHeight()), background, 0, 0, nullptr);
    for (TpLagoonOverlay* overlay : overlays_) {
        if (!overlay)
            continue;
        ilImageRef picture = overlay->image();
        // A hidden overlay may answer an empty picture and is left out.
        if (!picture)
            continue;
        // Signed halves: an overlay near the left or bottom edge (the nub's
        // centre lies 6 pixels from the edge) starts outside the picture and
        // is clipped, instead of wrapping to a huge offset.
        const int32_t x = overlay->x() - (picture->getWidth() >> 1);
        // A picture 24 high centred at y = 6 starts at 6 - 12 = -6, so its first 6 rows are
        // clipped.
        const int32_t y = overlay->y() - (picture->getHeight() >> 1);
        TpLagoonOverlay::blendClipped(blender, picture.get(), x, y, width, height);
    }
    dirty_ = false;
}

ilImage* TpLagoonCompositor::image() {
    if (dirty_)
        compose();
    // The pointer is borrowed: rebuilding the target, as on a change of form, drops the image
    // behind it.
    return target_.get();
}
