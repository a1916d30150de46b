#pragma once

#include "Application/Actions/ktAction.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// One layer command of the layer pane, recorded so that a recording
/// replays it: the command id (590..646), the layer position it acts on
/// (-1 for the current layer) and, for a text layer, its RTF text.
/// Registered as "LayersEditorOperation" with the parameters "operation",
/// "layerIndex" (ints, -1) and "textRtf" (text, empty). False without a
/// command, with the pane interface off (nothing can perform it), or when
/// the pane refuses it.
/// Threads: UI thread.
class TpLayersEditorOperationAction : public ktAction {
public:
    TpLayersEditorOperationAction();
    TpLayersEditorOperationAction(int32_t operation, int32_t layerIndex,
                                  const ktString::IString& textRtf);
    ~TpLayersEditorOperationAction() override;

    /// False without an operation; with the pane interface on, the layer
    /// pane performs it (false when it refuses); true otherwise.
    bool perform() override;
    const char* getName() const override { return "LayersEditorOperation"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t operation = -1;
    int32_t layerIndex = -1;
    ktString::IString textRtf;
};

/// Chooses the current layer, recorded: "ChangeLayer" with "makeCurrent"
/// (true), "layerIndex" (-1) and "oldLayerIndex" (the current position when
/// it is performed, which undo returns to; 0 until then).
class TpChangeLayerAction : public ktAction {
public:
    TpChangeLayerAction();
    TpChangeLayerAction(bool makeCurrent, int32_t layerIndex, int32_t oldLayerIndex);
    ~TpChangeLayerAction() override;

    /// False without a position, or with makeCurrent and a position the
    /// current stack does not have; true otherwise, making it current (one
    /// undo step) only with makeCurrent.
    bool perform() override;
    const char* getName() const override { return "ChangeLayer"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    bool makeCurrent = true;
    int32_t layerIndex = -1;
    int32_t oldLayerIndex = 0;
};

/// Moves a layer to another position, recorded: "ReorderLayers" with
/// "sourceLayerIndex" and "destinationLayerIndex" (ints, -1).
class TpReorderLayersAction : public ktAction {
public:
    TpReorderLayersAction();
    TpReorderLayersAction(int32_t source, int32_t destination);
    ~TpReorderLayersAction() override;

    /// False without a source; with the pane interface on, the layer pane
    /// moves the layer; true otherwise.
    bool perform() override;
    const char* getName() const override { return "ReorderLayers"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t sourceLayerIndex = -1;
    int32_t destinationLayerIndex = -1;
};

/// Enters the layer pane's recorded actions into the action registry.
void registerLayerPaneActions();
