#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/PaintCore/Memory/Resource.h"

#include <cstdint>

class LayerTextObj;

/// A move, turn or scale of a text layer's text block: redo hands the new
/// text object to the layer, lets the text tool update the frame, places
/// the layer where the text's position, scale and turn put it and draws it
/// again from its text; undo does the same with the old one. The layer
/// stays a text layer throughout, so its text can still be edited.
///
/// The command belongs to the layer at the position it was made for: when
/// another layer has become current since, that layer is made current
/// again first, so the text never lands on a layer it did not come from.
/// Ownership: the group it is built in; one reference to each text object.
/// Threads: UI thread.
class TpTransformTextCommand : public ktUndo::Command {
public:
    /// `layerPosition` is the 1-based position of the text layer in the
    /// current stack; 0 or less means whatever layer is current.
    TpTransformTextCommand(ktUndo::Group* group, LayerTextObj* oldFrame, LayerTextObj* newFrame,
                           int32_t layerPosition = 0);
    ~TpTransformTextCommand() override;

    bool doIt() override;
    bool undoIt() override;

    LayerTextObj* oldFrame() const { return oldFrame_.get(); }
    LayerTextObj* newFrame() const { return newFrame_.get(); }
    int32_t layerPosition() const { return layerPosition_; }

private:
    bool show(LayerTextObj* frame) const;

    ResourceRef<LayerTextObj> oldFrame_;
    ResourceRef<LayerTextObj> newFrame_;
    int32_t layerPosition_ = 0;
};

/// Transforms the current text layer's text as one undo step
/// ("TransformTextCommand"), under the wait cursor, marking the document
/// modified; false without an undo manager.
bool makeTransformTextCommand(LayerTextObj* oldFrame, LayerTextObj* newFrame);
