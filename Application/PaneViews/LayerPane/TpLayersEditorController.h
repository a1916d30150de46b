#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class ktColor;
class ilImage;
class TpLayerStackView;
class TpWin32DrawImage;
struct TpOverlayPosition;

#include <cstdint>

/// The portable logic of the layers editor: it turns requests on layers
/// into recorded actions, keeps the update block count and the opacity
/// edit, answers which rows the list shows, and composes the row pictures.
/// Everything that needs a window (where a row is on the screen, whether
/// the editor is shown, redrawing the rows) is left to a subclass, which
/// binds the logic to a pane or a dialog.
///
/// Positions are the paint manager's, 1-based from the bottom of the stack.
/// The stack handle defaults to -2, the current stack.
/// Threads: UI thread only.
class TpLayersEditorController : public ktPreferenceResetEventHandler {
public:
    TpLayersEditorController();
    virtual ~TpLayersEditorController();
    TpLayersEditorController(const TpLayersEditorController&) = delete;
    TpLayersEditorController& operator=(const TpLayersEditorController&) = delete;

    /// The window hooks the subclass fills.
    /// The lower-left corner of a layer's row on the screen; false when it
    /// is not shown.
    virtual bool rowScreenPosition(int32_t position, int& x, int& y) = 0;
    virtual bool isVisible() = 0;
    /// Redraws the rows.
    virtual void refresh(bool relayout, bool force) = 0;
    /// Applies the cursor the editor wants; nothing here.
    virtual void updateCursor();

    int32_t stackHandle() const { return stackHandle_; }
    void setStackHandle(int32_t handle) { stackHandle_ = handle; }

    /// The block count + 1 (block) or - 1, never below 0; when it is 0
    /// afterwards and refresh is set, refresh (true, false).
    void blockUpdate(bool block, bool refresh);
    bool isUpdateBlocked() const { return blockCount_ > 0; }
    int32_t blockCount() const { return blockCount_; }
    void setBlockCount(int32_t count) { blockCount_ = count; }
    /// Not shown, blocked, or the paint manager's current stack is not the
    /// one the editor works on.
    bool isRefreshSuppressed();
    /// The next layer number becomes the stack's layer count, answered.
    int32_t refreshLayerCount();

    /// Makes the position current as a recorded layer change (the block
    /// count goes to 0 first); nothing when it is current already.
    void selectLayer(int32_t position);
    void selectLayerAbove();
    void selectLayerBelow();
    /// Records the layer command 590 (a new layer above the current one).
    void addLayer();
    /// Records one layer command with the position and text.
    void recordOperation(int32_t command, int32_t position, const char* text);
    /// Performs a layer command on the paint manager: 590 add, 592 delete,
    /// 593 merge down, 594 merge all, 595/596 lock, 597/598 hide, 599
    /// duplicate, 600/601 transparency lock, 613-616 blend modes, 621
    /// rasterize, 602 a text layer from the rich text, 639-646 colour
    /// labels. False for a command it does not know (591 and 603 open
    /// dialogs when executed, not here).
    bool performOperation(int32_t command, int32_t position, const char* text);
    /// Merges the current layer into the one below as one undo step
    /// "Merge Layers"; hidden layers are cleared first, so they give
    /// nothing. A text result becomes a paint layer.
    void mergeDownLayers();
    /// Deletes the hidden layers, then merges the rest into one visible,
    /// unlocked layer; one undo step "Merge Layers" restores all.
    void mergeAllLayers();
    /// The current layer becomes a plain paint layer (flag word 0xA1).
    void rasterizeTextLayer();
    /// Runs the text dialog on a new text; a text given back is recorded
    /// as command 602 with its rich text, and the layer transform tool
    /// becomes current. Cancel (or OK without a text) records nothing.
    void addTextLayer();
    /// The Name Layer dialog for the current layer at its row; OK records
    /// the name, the two display switches and the label picture
    /// ("RenameLayer").
    void renameCurrentLayer();
    /// Gives the layer at the position a new name, its display switches
    /// and label picture kept, recorded as the dialog's rename is
    /// ("RenameLayer", one undo step). False, with nothing recorded, without
    /// a layer there or for the name it already has.
    bool renameLayer(int32_t position, const ktString::IString& name);
    /// Edits a copy of the current text layer's text in the dialog and
    /// records the change ("EditTextLayer"); nothing for another layer or
    /// on Cancel.
    void editTextLayer();
    /// The blend-mode command of the current layer, recorded (613 normal,
    /// 614 add, 615 multiply, 616 screen); the document becomes modified.
    void requestBlendMode(int32_t command);
    /// The recorded layer requests: delete (592) and duplicate (599) act on
    /// the current layer; lock, hide and transparency lock (595-601) name
    /// its position and let the tool refresh its cursor, since painting is
    /// refused on locked and hidden layers.
    void requestDeleteLayer();
    void requestLayerState(int32_t command);
    void requestDuplicateLayer();
    /// Records 621 when the current layer is a text layer.
    void requestRasterizeTextLayer();
    /// Records the move of a layer ("ReorderLayers").
    void requestReorder(int32_t source, int32_t destination);
    /// Merge down (593) and merge all (594) after their warnings: nothing
    /// when the user cancels or there is nothing below to merge into.
    void mergeDown();
    void mergeAll();
    /// Asks before a merge that loses hidden layers (merge down of a
    /// hidden layer or onto one) or flattens locked ones (merge all);
    /// false when the user cancels or there is nothing below to merge into.
    bool confirmMerge(bool all);
    /// The layer at source ends at destination: the performing side of a
    /// reorder. Equal positions do nothing.
    void moveLayer(int32_t source, int32_t destination);
    /// A command of the two marking menus or of a key: 590-603, 613-616
    /// and 621 go to their requests; other ids are ignored. The one
    /// dispatcher of layer commands, the layer pane's and the floating
    /// editor's alike.
    void executeOperation(int32_t command);
    /// Around each layer change a command records (not around renames,
    /// text dialogs or a cancelled merge): the layer pane ends a floating
    /// selection first and fits the selection tool to the new current
    /// layer afterwards. Nothing here.
    virtual void willChangeLayers() {}
    virtual void didChangeLayers() {}

    /// The editor's two marking menus, each eight items on the even ring
    /// places 0..14 of a sixteen-place ring (command 0: no item).
    enum Menu { kLayerCommandsMenu = 0, kLayerPropertiesMenu = 1 };
    /// Makes the items and their enabled states follow the current layer.
    void updateMenu(Menu menu);
    int32_t menuCommand(Menu menu, int item) const { return menus_[menu][item]; }
    bool menuEnabled(Menu menu, int item) const { return menuEnabled_[menu][item]; }
    /// Updates the menu, pops it up at the screen point through the layer
    /// pane's marking-menu hook and executes the chosen command; answers
    /// it, or -1 (no hook, or nothing chosen). A blend mode in its
    /// not-selected look answers its own command (617-620 give 613-616).
    int32_t runMenu(Menu menu, float x, float y);

    /// Opacity edits: begin answers kOpacityStarted, or kOpacityRefused
    /// (locked or hidden layer), or kOpacityRefused | kTransparencyLocked.
    enum : uint32_t { kOpacityRefused = 0, kOpacityStarted = 1, kTransparencyLocked = 0x10000 };
    uint32_t beginOpacityChange();
    /// Clamped to 0..1. final: a recorded opacity change when it differs
    /// from the start value, which it then becomes; otherwise the layer
    /// takes it at once without undo and the document becomes modified.
    void setOpacity(float opacity, bool final);
    /// Ends the opacity edit and takes its label off the canvas.
    void reset();
    /// Runs the opacity slider dialog at the current row as an opacity edit
    /// from the current opacity; no menu, key or button calls it.
    void openOpacityDialog();
    bool isOpacityEditing() const { return opacityEditing_; }
    float opacityStart() const { return opacityStart_; }
    /// The current layer's opacity; -1 without a stack.
    float currentOpacity();

    /// The stack's layer count less the temporary selection layer and the
    /// auxiliary layers (flag 0x40).
    int32_t visibleLayerCount();
    /// The position of the layer named "tempSelectionLayerName", or -1.
    int32_t temporarySelectionLayerPosition();
    /// Whether the row shows the current layer (one row lower while a
    /// temporary selection layer sits under the current one).
    bool isCurrentRow(int32_t row);
    bool isTextLayerAt(int32_t position);

    /// What a press on a row means, with x and y fractions of the row (x
    /// from the left, y from the top): in the right column, the upper half
    /// (the move zone) answers kPressDrag when the row was current and the
    /// stack has more than one layer (else kPressNothing), the lower half
    /// runs the layer properties menu (kPressPropertiesMenu); the opacity
    /// column of a current row starts an opacity drag (kPressOpacity);
    /// every other press runs the layer commands menu (kPressNothing).
    /// menuResult is the chosen command, or -1.
    enum PressResult {
        kPressNothing = 0,
        kPressOpacity = 1,
        kPressDrag = 2,
        kPressPropertiesMenu = 3
    };
    int32_t handlePenDown(int32_t position, float x, float y, bool rowWasCurrent,
                          int32_t& menuResult);
    /// The pointing cursor over the move zone of the current row (x beyond
    /// 119 / (150 s), upper half, more than one layer), else the arrow.
    void updateMoveHover(float x, float y, bool rowIsCurrent);
    /// 0 arrow, 1 pointing, 2 dragging a row.
    int cursorMode() const { return cursorMode_; }
    void setCursorMode(int mode);
    /// Starts an opacity drag; false on a locked, hidden or
    /// transparency-locked layer.
    bool beginOpacityDrag() { return beginOpacityChange() == kOpacityStarted; }
    void setOpacityFromDrag(float opacity, bool commit) { setOpacity(opacity, commit); }
    /// The screen point of fractions of a layer's row (x from the left, y
    /// from the top); the row's corner without a window.
    virtual void rowToScreen(int32_t position, float x, float y, float& screenX, float& screenY);

    int scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(int scale) { scaleFactor_ = scale < 1 ? 1 : scale; }
    int rowWidth() const { return 150 * scaleFactor_; }
    int rowHeight() const { return 66 * scaleFactor_; }

    /// The label over the canvas while an opacity is dragged: the opacity
    /// in whole percent and " (Opacity)" in a framed box, centred 20
    /// pixels inside the view's top edge, or its bottom edge while the tool
    /// pane or palette lies in the lower half of the main window. Shown by
    /// a drag's start, redrawn by each opacity it sets, removed by `reset`.
    void showOpacityLabel();
    /// Redraws the shown label with the current opacity; nothing when none
    /// shows.
    void updateOpacityLabel();
    void hideOpacityLabel();
    ilImage* opacityLabel() const { return opacityLabel_.get(); }
    static ktString::IString opacityLabelText(float opacity);
    /// The label's lower-left corner in a view box (y upward).
    static TpOverlayPosition placeOpacityLabel(const ImageBox& view, int32_t width,
                                               int32_t height, bool nearBottom);
    /// Whether the label goes near the view's bottom edge (the tool pane or
    /// palette shows in the lower half of the main window); empty: never.
    static bool (*opacityLabelNearBottom)();
    /// The view the label shows in; empty: the current view controller's.
    static TpLayerStackView* (*opacityLabelView)();

    /// The pane's row picture of a position: background, the layer's
    /// thumbnail, the hidden fade, the current row's border and the drop
    /// marker; none when the position has no layer.
    ilImageRef renderPaneRow(int32_t row, bool highlighted, bool dropAbove, bool dropBelow);
    /// The floating editor's row picture of a position: the layer's
    /// thumbnail or label picture (faded to a fifth on a hidden row) over
    /// the row background (flat grey when hidden), the lock, 3D and text
    /// marks, on the current row its marking-menu marks, move handle,
    /// opacity slider and border, the name and blend captions with a halo
    /// of the row colour, and the drop lines asked for; none when the
    /// position has no layer.
    ilImageRef renderRow(int32_t row, bool dragged, bool dragMoved, bool lineAtTop,
                         bool lineAtBottom);
    /// The row colours by the first rule that holds: dragged and moved,
    /// dragged, hidden, 3D, above a 3D layer, below one, plain; the current
    /// row's border is always blue.
    enum RowColor {
        RowGrey,
        RowClear,
        RowBlue,
        CurrentBorderBlue,
        RowWhite,
        RowLineGrey,
        PressedBlue,
        PressedBorder,
        DraggedGrey,
        DraggedBorder,
        Row3D,
        RowAbove3D,
        RowBelow3D,
        OpaqueBlack,
        OpaqueWhite
    };
    static const ktColor& rowColor(RowColor which);
    void rowColors(int32_t row, bool dragged, bool hidden, bool dragMoved, ktColor& fill,
                   ktColor& border, ktColor& line);
    /// Builds the layer's label picture (its kind, "Background", "3D Layer"
    /// or a number drawn in digits) and keeps it with the layer; a layer
    /// with the paint core's own name ("PaintLayer-...") takes the label's
    /// text as its name. The number is the row's less one with
    /// numberFromRow, else the next layer number, which then grows.
    void makeLayerLabel(int32_t row, bool numberFromRow);
    int32_t nextLayerNumber() const { return nextLayerNumber_; }
    /// An editor picture by name; at a scale other than 1 its "@2x" form
    /// (inserted before the last dot) first. None when missing.
    virtual ilImageRef loadEditorImage(const ktString::IString& name);
    ilImageRef digitImage(int n);
    /// Kind 0 blue (at rest), 1 grey (hidden row), other yellow (dragged).
    ilImageRef sliderImage(int kind);
    ilImageRef sliderMarkImage(int kind);
    ilImageRef moveHandleImage(bool dragged, bool moved);
    /// None for a layer neither locked nor transparency-locked.
    ilImageRef lockOverlayImage(bool locked, bool transparencyLocked);
    /// Every channel of every pixel scaled by alpha (0..1).
    static void fadeImage(ilImage* image, float alpha);
    /// A copy resampled by the factor (nearest pixel).
    static ilImageRef scaledCopy(ilImage* image, float factor);
    /// The 17 x 17 masks of the drop lines' rounded ends: opaque black
    /// triangles (diagonal included, rows counted upward) where x <= y
    /// (upper left), x + y <= 16 (lower left), x + y >= 16 (upper right),
    /// x >= y (lower right).
    enum Corner { UpperLeft = 0, LowerLeft = 1, UpperRight = 2, LowerRight = 3 };
    static ilImageRef makeCornerMask(Corner corner);
    ilImage* cornerMask(Corner corner);

    /// A caption picture of the row: the text in black, 9 s points, on a
    /// clear box 24 s high and as wide as the row leaves for it (97 s on
    /// the current row, whose tools take room; 121 s otherwise). A text too
    /// wide is cut and ends in "..." so that it fits.
    ilImageRef renderCaption(int32_t row, const char* utf8);
    /// The text renderCaption draws for a box of the width, in pixels.
    static ktString::IString fitCaption(const ktString::IString& text, float boxWidth, float size);
    /// The same measured on the picture the caption goes into.
    static ktString::IString fitCaption(const ktString::IString& text, float boxWidth, float size,
                                        TpWin32DrawImage* measure);

private:
    /// A text layer from rich text, centred on the canvas; false when the
    /// text gives no text object.
    bool createTextLayerFromRtf(const char* rtf);
    void beginMerge();
    void endMerge();

    int32_t menus_[2][16] = {};
    bool menuEnabled_[2][16] = {};
    int32_t stackHandle_ = -2;
    int32_t blockCount_ = 0;
    int32_t nextLayerNumber_ = 0;
    bool opacityEditing_ = false;
    float opacityStart_ = 0.0f;
    int scaleFactor_ = 1;
    int cursorMode_ = 0;
    ilImageRef cornerMasks_[4];
    ilImageRef opacityLabel_;
    /// The pane row's background art, decoded once: every row of the pane
    /// is drawn on it, and a drag draws rows again at every step.
    ilImageRef paneRowBackground_;
};
