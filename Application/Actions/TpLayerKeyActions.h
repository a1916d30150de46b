#pragma once

#include "Application/Actions/ktAction.h"

/// A new empty layer above the current one, made current (Image > New
/// Layer, Ctrl+L); registered as "NewLayer", no parameters. The paint core
/// records the layer for undo. False without a current stack or when the
/// layer could not be made.
/// Threads: UI thread.
class TpNewLayerAction : public ktAction {
public:
    TpNewLayerAction();
    ~TpNewLayerAction() override;

    bool perform() override;
    const char* getName() const override { return "NewLayer"; }
};

/// The current layer merged into the one below it (Image > Merge Layer
/// Down, Ctrl+E); registered as "MergeLayerDown", no parameters. The paint
/// core records the merge for undo. False without a current stack or on the
/// bottom layer.
/// Threads: UI thread.
class TpMergeLayerDownAction : public ktAction {
public:
    TpMergeLayerDownAction();
    ~TpMergeLayerDownAction() override;

    bool perform() override;
    const char* getName() const override { return "MergeLayerDown"; }
};
