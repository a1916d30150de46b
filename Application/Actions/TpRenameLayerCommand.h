#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

/// What a rename gives a layer: its name, whether the name (flag bit 0x80)
/// and the thumbnail (bit 0x20) show, and the picture kept with the layer.
struct TpLayerLabel {
    static constexpr uint32_t kTextVisibleBit = 0x80;
    static constexpr uint32_t kThumbnailVisibleBit = 0x20;

    bool textVisible = false;
    bool thumbnailVisible = false;
    ktString::IString name;
    ilImageRef image;
};

/// Gives the layer at a position of the current stack a new label; undo
/// gives it the old one back. The layer user interface follows.
/// Ownership: the group it is built in; it keeps a reference to both
/// pictures. Threads: UI thread.
class TpRenameLayerCommand : public ktUndo::Command {
public:
    TpRenameLayerCommand(ktUndo::Group* group, const TpLayerLabel& newLabel,
                         const TpLayerLabel& oldLabel, int32_t position);
    ~TpRenameLayerCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    bool apply(const TpLayerLabel& label);

    TpLayerLabel newLabel_;
    TpLayerLabel oldLabel_;
    int32_t position_;
};

/// Renames the layer as one undo step ("RenameLayer"); false without an
/// undo manager.
bool renameLayer(const TpLayerLabel& newLabel, const TpLayerLabel& oldLabel, int32_t position);
