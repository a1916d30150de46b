/*
 * Renames a layer from recorded parameters in a way that can be undone. perform reads the layer's
 * present label from the paint manager, builds the new one from the action's fields and passes
 * both to renameLayer. The label must be read before that call, because the command gets its undo
 * state only from here. getParameters and setParameters carry the same five fields through a
 * dictionary.
 */
#include "Application/Actions/TpRenameLayerAction.h"

#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/TpRenameLayerCommand.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <new>

using namespace TpActionParameters;

namespace {

/// A memory copy of the image that shares nothing with it; null when it
/// cannot be made.
ilImageRef memoryCopyOf(ilImage* image) {
    // A null image gives a null reference without allocating, and the nothrow form turns a failed
    // allocation into null as well, which perform checks for.
    return ilImageRef(image ? new (std::nothrow) ilDKMemoryImg(image) : nullptr);
}

} // namespace

TpRenameLayerAction::TpRenameLayerAction() = default;
TpRenameLayerAction::TpRenameLayerAction(bool text, bool thumbnail, const ktString::IString& name,
                                         ilImage* image, int32_t index)
    : textVisible(text), thumbnailVisible(thumbnail), layerText(name), layerImage(image),
      layerIndex(index) {}
TpRenameLayerAction::~TpRenameLayerAction() = default;

bool TpRenameLayerAction::perform() {
    if (!layerImage)
        return false;
    PaintManager& paint = thePaintManager();
    constexpr int32_t kCurrent = PaintManager::kCurrent;
    // The paint manager takes the handle for flags and picture but the position for the name, so
    // both are needed below.
    const int32_t layer = paint.getLayerHandle(layerIndex, kCurrent);
    if (layer == -1)
        return false;

    TpLayerLabel before;
    const uint32_t flags = paint.getLayerFlags(layer, kCurrent);
    // The switches are single bits of the layer flags: flags of 0xA0 give both true, 0x80 only the
    // text.
    before.textVisible = (flags & TpLayerLabel::kTextVisibleBit) != 0;
    before.thumbnailVisible = (flags & TpLayerLabel::kThumbnailVisibleBit) != 0;
    // With a null name the old label keeps its empty string.
    if (const char* name = paint.getLayerName(layerIndex, kCurrent))
        before.name = ktString::IString(name, ktString::UTF8);
    // A layer without a picture gets none back on undo; a picture that
    // cannot be copied stops the rename.
    if (ilImage* picture = paint.getLayerAttachedImage(layer, kCurrent)) {
        // The old picture is copied so that later changes to the layer's own picture cannot alter
        // what undo restores.
        before.image = memoryCopyOf(picture);
        if (!before.image)
            return false;
    }

    TpLayerLabel after;
    after.textVisible = textVisible;
    after.thumbnailVisible = thumbnailVisible;
    after.name = layerText;
    after.image = layerImage;
    (void)renameLayer(after, before, layerIndex);
    return true;
}

ktDictionary* TpRenameLayerAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeBool(*parameters, u"textVisible", textVisible);
    writeBool(*parameters, u"thumbnailVisible", thumbnailVisible);
    writeString(*parameters, u"layerText", layerText);
    // The temporary reference keeps the copy alive until writeImage returns; with no picture set,
    // writeImage receives null.
    writeImage(*parameters, u"layerImage", memoryCopyOf(layerImage.get()).get());
    writeInt(*parameters, u"layerIndex", layerIndex);
    return parameters;
}

void TpRenameLayerAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readBool(*parameters, u"textVisible", textVisible);
    (void)readBool(*parameters, u"thumbnailVisible", thumbnailVisible);
    readString(*parameters, u"layerText", layerText);
    (void)readImage(*parameters, u"layerImage", layerImage);
    (void)readInt(*parameters, u"layerIndex", layerIndex);
}
