/*
 * Applies one of two complete layer labels, the new one on doIt and the old one on undoIt. Both go
 * through apply, which writes flags, name and picture and then refreshes the layer interface, so
 * the two directions cannot drift apart.
 */
#include "Application/Actions/TpRenameLayerCommand.h"

#include "Application/Actions/TpLayerInterface.h"
#include "Application/Actions/TpUndoBridge.h"

#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

uint32_t withBit(uint32_t flags, uint32_t bit, bool on) {
    return on ? flags | bit : flags & ~bit;
}

} // namespace

TpRenameLayerCommand::TpRenameLayerCommand(ktUndo::Group* group, const TpLayerLabel& newLabel,
                                           const TpLayerLabel& oldLabel, int32_t position)
    : ktUndo::Command(group, nullptr), newLabel_(newLabel), oldLabel_(oldLabel),
      position_(position) {}

TpRenameLayerCommand::~TpRenameLayerCommand() = default;

bool TpRenameLayerCommand::apply(const TpLayerLabel& label) {
    PaintManager& paint = thePaintManager();
    constexpr int32_t kCurrent = PaintManager::kCurrent;
    // The handle is looked up from the position on every run, so undo and redo rely on the layer
    // being back at that position when their turn comes.
    const int32_t layer = paint.getLayerHandle(position_, kCurrent);
    uint32_t flags = paint.getLayerFlags(layer, kCurrent);
    // Only two bits may change, so the present flags are read first and the whole word is written
    // back. With flags 0x21, text on and thumbnail off, the steps give 0xA1 and then 0x81; bit
    // 0x01 survives.
    flags = withBit(flags, TpLayerLabel::kTextVisibleBit, label.textVisible);
    flags = withBit(flags, TpLayerLabel::kThumbnailVisibleBit, label.thumbnailVisible);
    paint.setLayerFlags(flags, layer);
    paint.setLayerName(label.name.asUTF8(), position_, kCurrent);
    paint.setLayerAttachedImage(label.image.get(), layer, kCurrent);
    refreshLayerInterface();
    return true;
}

bool TpRenameLayerCommand::doIt() {
    return apply(newLabel_);
}

bool TpRenameLayerCommand::undoIt() {
    return apply(oldLabel_);
}

bool renameLayer(const TpLayerLabel& newLabel, const TpLayerLabel& oldLabel, int32_t position) {
    return runNewCommand<TpRenameLayerCommand>(newUndoGroup("RenameLayer"), newLabel, oldLabel,
                                               position);
}
