#pragma once

#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/PaintCore/Memory/Resource.h"

class LayerTextObj;

/// Gives the current text layer a new text: the text-layer editor takes the
/// text object as current and the layer is drawn again from it; undo does
/// the same with the old text.
/// Ownership: the group it is built in; it holds one reference to each text
/// object. Threads: UI thread.
class TpEditTextLayerCommand : public ktUndo::Command {
public:
    TpEditTextLayerCommand(ktUndo::Group* group, LayerTextObj* oldText, LayerTextObj* newText);
    ~TpEditTextLayerCommand() override;

    bool doIt() override;
    bool undoIt() override;

private:
    static bool show(LayerTextObj* text);

    ResourceRef<LayerTextObj> oldText_;
    ResourceRef<LayerTextObj> newText_;
};

/// Edits the current text layer as one undo step ("EditTextLayerCommand"),
/// under the wait cursor; false without an undo manager.
bool editTextLayer(LayerTextObj* oldText, LayerTextObj* newText);
