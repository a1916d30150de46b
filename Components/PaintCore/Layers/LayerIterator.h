#pragma once

#include <cstdint>

class Layer;
class LayerStack;

/// Walks the layers of one stack by handle, from the bottom up or from the
/// top down, optionally passing over mask layers, stencil layers or both.
/// The caller fills the input fields, calls start, then next until it
/// answers -1 (or `total` times, or while `remaining` is above 0).
/// The record holds no references: a walk is valid only while the stack's
/// list does not change. Used by the file writers, views, dialogs and the
/// paint manager.
/// Threads: the thread that drives the stack.
struct LayerIterator {
    int32_t position = 0;     ///< position of the layer next returns
    Layer* layer = nullptr;   ///< that layer; null when the walk is over
    int32_t stackHandle = -2; ///< input; -2 is replaced by the current stack
    LayerStack* stack = nullptr;
    int32_t total = 0;         ///< layers the walk returns
    int32_t remaining = 0;     ///< layers not returned yet
    bool skipMasks = false;    ///< input
    bool skipStencils = false; ///< input
    bool topDown = false;      ///< input

    void start();
    /// The handle of the layer, its stack handle and position through the
    /// pointers (either may be null), then advances; -1 when the walk is
    /// over (nothing written).
    int32_t next(int32_t* stackHandleOut, int32_t* positionOut);

private:
    bool skips(const Layer* l) const;
    void stepPastSkipped();
};

/// Walks the mask layers of the run of mask and stencil layers directly
/// above a paint layer, upward or downward, passing over stencil layers.
/// Threads: the thread that drives the stack.
struct AttachedMaskIterator {
    int32_t position = 0;     ///< position of the layer next examines
    int32_t basePosition = 0; ///< input: the paint layer
    Layer* layer = nullptr;
    int32_t stackHandle = -2; ///< input
    LayerStack* stack = nullptr;
    int32_t maskCount = 0; ///< mask layers in the run
    int32_t remaining = 0;
    bool topDown = false; ///< input

    void start();
    /// Writes the stack handle always and the position (-1 unless a mask is
    /// returned); answers the mask's handle, or -1 when the layer examined
    /// is not a mask layer.
    int32_t next(int32_t* stackHandleOut, int32_t* positionOut);
};

/// The handle of the paint layer a layer belongs to (its own for a paint
/// layer); -1 when the handle names no layer or no paint layer lies below.
int32_t findBaseLayerHandle(int32_t layerHandle);
