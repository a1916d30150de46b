#pragma once

#include "Application/Actions/ktAction.h"

#include "Components/PaintCore/Memory/Resource.h"

class LayerTextObj;

/// Gives the current text layer a new text, with its old text for undo;
/// one undo step ("EditTextLayerCommand"). Registered as "EditTextLayer";
/// parameters "oldText" and "newText", each the text object as rich text
/// (the empty text for none). True.
/// Threads: UI thread.
class TpEditTextLayerAction : public ktAction {
public:
    TpEditTextLayerAction();
    TpEditTextLayerAction(LayerTextObj* oldText, LayerTextObj* newText);
    ~TpEditTextLayerAction() override;

    bool perform() override;
    const char* getName() const override { return "EditTextLayer"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    ResourceRef<LayerTextObj> oldText;
    ResourceRef<LayerTextObj> newText;
};
