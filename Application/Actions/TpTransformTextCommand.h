#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/PaintCore/Memory/Resource.h"

class LayerTextObj;

/// A move or transform of the current text layer's frame: redo makes the
/// new text object current in the text-layer editor, lets the text tool
/// update the frame and draws the layer again from its text; undo does the
/// same with the old one.
/// Ownership: the group it is built in; one reference to each text object.
/// Threads: UI thread.
class TpTransformTextCommand : public ktUndo::Command {
public:
    TpTransformTextCommand(ktUndo::Group* group, LayerTextObj* oldFrame, LayerTextObj* newFrame);
    ~TpTransformTextCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    static bool show(LayerTextObj* frame);

    ResourceRef<LayerTextObj> oldFrame_;
    ResourceRef<LayerTextObj> newFrame_;
};

/// Transforms the text frame as one undo step ("TransformTextCommand"),
/// under the wait cursor, marking the document modified; false without an
/// undo manager.
bool makeTransformTextCommand(LayerTextObj* oldFrame, LayerTextObj* newFrame);
