#pragma once

struct TpAffineMatrix;
class TpSelectionState;
class ilImage;

/// What the actions and undo commands ask of a selection tool (rectangle
/// selection, lasso, crop). The selection tools implement it; the actions
/// find them through `actionHooks().selectionTool` by tool id and never
/// keep them, the undo commands keep the one they were made for.
///
/// Points are view pixels (y up from the bottom edge of the view).
/// Threads: UI thread.
class TpSelectionTool {
public:
    // The pen work, as the selection actions replay it.
    virtual void beginSelecting() = 0;
    virtual void endSelecting() = 0;
    virtual void penDown(float x, float y) = 0;
    /// Moves of less than a pixel are ignored; nothing happens on a locked
    /// or hidden layer.
    virtual void penDrag(float x, float y) = 0;
    virtual void penUp(float x, float y) = 0;

    // Commands.
    /// Opens a named undo group and makes it the tool's current group.
    virtual void beginUndoGroup(const char* name) = 0;
    /// Finishes and closes the tool's current group.
    virtual void endUndoGroup() = 0;
    /// The mode flag that the tool's change-mode command toggles.
    virtual bool isModeFlagSet() const = 0;
    /// Commits the pending selection work.
    virtual void commit() = 0;
    /// Hides the puck while shown, commits, then places the puck anew.
    virtual void commitAndResetPuck() = 0;
    /// Pastes the image, or the clipboard's image when null, as a floating
    /// selection (undo group "Paste").
    virtual void paste(ilImage* image) = 0;
    /// Selects the whole canvas (undo group "SelectAll").
    virtual void selectAll() = 0;
    /// Crops the canvas to the selection (undo group "Crop").
    virtual void cropToSelection() = 0;
    virtual bool hasSelection() const = 0;
    /// Copies the selected pixels of the current layer to the clipboard
    /// (the tool reports an empty selection or a failed copy itself).
    virtual void copyLayer() = 0;
    /// Copies the selected region of the merged visible canvas.
    virtual void copyMerged() = 0;
    /// `copyLayer`, then `clearSelection`.
    virtual void cut() = 0;
    /// Clears the selected pixels of the current layer (undo group "Clear").
    virtual void clearSelection() = 0;

    // The state behind the selection's undo steps.
    /// The selection's mask image (null: none).
    virtual void setMaskImage(ilImage* image) = 0;
    /// The saved image of the layer under the selection (null: none).
    virtual void setOrigLayerImage(ilImage* image) = 0;
    /// A new record of the selection's present state.
    virtual TpSelectionState* captureState() = 0;
    virtual void restoreState(const TpSelectionState& state) = 0;
    /// The selection's two transforms.
    virtual void setTransforms(const TpAffineMatrix& a, const TpAffineMatrix& b) = 0;
    /// Applies a transform to the selection.
    virtual void applyTransform(const TpAffineMatrix& transform) = 0;

protected:
    ~TpSelectionTool() = default;
};
