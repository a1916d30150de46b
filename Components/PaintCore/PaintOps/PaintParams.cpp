/*
 * Copies and compares paint settings while keeping the reference counts of the two paint sources
 * balanced. Construction by copy, assignment and the setters take a reference on what they store,
 * and the destructor drops it. The plain values travel through copyValues, which both copy paths
 * share.
 */
#include "Components/PaintCore/PaintOps/PaintParams.h"

#include "Components/PaintCore/PaintOps/BrushResourceHooks.h"

PaintParams::PaintParams(const PaintParams& other)
    : color(other.color), profile(other.profile), source1(other.source1), source2(other.source2) {
    // The initialiser list copied bare pointers, so each source gains here the reference that the
    // destructor will drop.
    refPaintSourceResource(source1);
    refPaintSourceResource(source2);
    copyValues(other);
}

PaintParams& PaintParams::operator=(const PaintParams& other) {
    color = other.color;
    profile = other.profile;
    // Sources go through the setters because this object may already hold others, whose references
    // must be dropped.
    setSource1(other.source1);
    setSource2(other.source2);
    copyValues(other);
    return *this;
}

PaintParams::~PaintParams() {
    unrefPaintSourceResource(source1);
    unrefPaintSourceResource(source2);
    source1 = source2 = nullptr;
}

// A new plain field must be added here, or both kinds of copy leave it behind.
void PaintParams::copyValues(const PaintParams& other) {
    sourceOffsetX = other.sourceOffsetX;
    sourceOffsetY = other.sourceOffsetY;
    sourceLayer = other.sourceLayer;
    useLayerSource = other.useLayerSource;
    useTargetSource = other.useTargetSource;
    radiusMin = other.radiusMin;
    radiusMax = other.radiusMax;
    opacityMin = other.opacityMin;
    opacityMax = other.opacityMax;
    modeParam1 = other.modeParam1;
    modeParam2 = other.modeParam2;
    modeParam3 = other.modeParam3;
}

namespace {

void replaceSource(ImagePaintObj*& slot, ImagePaintObj* source) {
    // Without this test, dropping the last reference could destroy the very source about to be
    // stored.
    if (slot == source)
        return;
    unrefPaintSourceResource(slot);
    slot = source;
    refPaintSourceResource(source);
}

} // namespace

void PaintParams::setSource1(ImagePaintObj* source) {
    replaceSource(source1, source);
}

void PaintParams::setSource2(ImagePaintObj* source) {
    replaceSource(source2, source);
}

bool PaintParams::shapeDiffers(const PaintParams& other) const {
    if (sourceOffsetX != other.sourceOffsetX || sourceOffsetY != other.sourceOffsetY ||
        useTargetSource != other.useTargetSource || sourceLayer != other.sourceLayer ||
        useLayerSource != other.useLayerSource || radiusMin != other.radiusMin ||
        radiusMax != other.radiusMax)
        return true;
    return profile != other.profile;
}

bool PaintParams::colorDiffers(const PaintParams& other) const {
    return !(color == other.color);
}
