#pragma once

#include <cstdint>

class ktTool;
struct ImageBox;
class ilImage;
class TpBrushParameters;
class TpEyeDropper;
struct TpMMPresetCommand;
struct TpPenEvent;
struct TpScrollBarMessage;
class ktColor;
namespace ktString {
class IString;
}

/// What the tool manager and the tools ask of the subsystems built above
/// them: the canvas view, the lagoon, the tool palette and tool pane, the
/// brush pane, the brush with its pads, the guides, the selection tools,
/// the layer-transform, polyline and warp tools, the brush presets, and the
/// command dispatcher.
/// Each of those subsystems fills its entries once at start-up (the program
/// installs them); an entry left null means the object is not there, and
/// the caller takes the case the entry's comment names (no view, no lagoon,
/// no pending edit, no such guide). A later subsystem adds its entries here
/// rather than a table of its own.
///
/// Entries that concern one tool take the tool as the manager found it by
/// id (or the current tool), never null; the filler tests its class and
/// answers the "not that kind of tool" case itself, so a tool of another
/// kind, or a stand-in, passes through harmlessly.
///
/// The view's redraw holds, the palette and pane interface switches and
/// the view redraw of the catalogue commands stay in `actionHooks()`.
///
/// Threads: filled on the UI thread at start-up; read on the UI thread.
struct TpToolServices {
    // Commands -----------------------------------------------------------------
    /// Runs a command of the command catalogue by its id: tool switches,
    /// brushes, shape modes, and what the dispatcher adds. The menus, the
    /// hotkeys and the marking menus call it. Ids below 1 do nothing. Null:
    /// commands do nothing.
    void (*executeCommand)(int32_t commandId) = nullptr;
    /// The catalogue's entries for the brush presets' commands: adds or
    /// replaces the command of a preset; removes a command (false when none
    /// of that id is there); the catalogue's own normal and rolled-over
    /// images of a command (false when it has none); the catalogue's
    /// command id of a factory brush by its brush index, the preset id
    /// (false when it has none). Null: no catalogue; the presets keep their
    /// commands in a list of their own.
    void (*registerPresetCommand)(const TpMMPresetCommand& command) = nullptr;
    bool (*removeCommand)(int32_t commandId) = nullptr;
    bool (*defaultBrushImages)(int32_t commandId, ktString::IString& normalImage,
                               ktString::IString& rolledOverImage) = nullptr;
    bool (*commandForBrushIndex)(int32_t brushIndex, int32_t& commandId) = nullptr;

    // The canvas view (view pixels, y up from the bottom edge) -----------------
    /// The pointer's position over the current canvas view and the view's
    /// backing scale; false without a view or when it cannot be told.
    bool (*pointerPosition)(float& x, float& y, float& scale) = nullptr;
    /// The current view's client size; false without a view.
    bool (*viewSize)(int32_t& width, int32_t& height) = nullptr;
    /// The whole canvas window is redrawn; nothing without a view.
    void (*redrawWholeView)() = nullptr;
    /// The box of the canvas window is invalidated and the window updated
    /// at once; nothing without a view.
    void (*invalidateViewBox)(const ImageBox& box) = nullptr;

    // The lagoon of the current view --------------------------------------------
    /// Whether the lagoon covers the view pixel; null or false: no lagoon
    /// there.
    bool (*lagoonContains)(int32_t x, int32_t y) = nullptr;
    /// The lagoon's tool indicator shows the image (a file name); null: no
    /// lagoon.
    void (*showLagoonModeImage)(const ktString::IString& imageName) = nullptr;
    /// The tool indicator shows composed pictures, one per display scale
    /// (normal, double; either may be null); null: no lagoon.
    void (*showLagoonModeImages)(ilImage* normal, ilImage* doubled) = nullptr;
    /// Whether the tool of that id is the current tool of the current
    /// view's tool manager; null: no view, never.
    bool (*isCurrentTool)(int32_t toolId) = nullptr;

    // The tool palette, the tool pane and the brush pane ------------------------
    /// The palette's button of the tool id is shown on or off; null: no
    /// tool palette.
    void (*selectPaletteTool)(int32_t toolId, bool on) = nullptr;
    /// The same for the tool pane's button; null: no tool pane.
    void (*syncToolPaneButton)(int32_t toolId, bool on) = nullptr;
    /// The tool pane highlights the button of the tool id (ids 0, 6 and 7
    /// share the brush button); null: no tool pane.
    void (*highlightToolPaneButton)(int32_t toolId, bool on) = nullptr;
    /// The brush pane leaves a flood-fill pseudo-brush for the brush used
    /// before it; null: no brush pane.
    void (*leaveFloodFill)() = nullptr;

    // The brush presets ---------------------------------------------------------
    /// Whether the current brush preset is the pseudo-brush of that name
    /// ("floodFill", "floodFillAll"); null: no preset library, so never.
    bool (*isCurrentPresetPseudoBrush)(const char* name) = nullptr;

    // The brush and its pads ----------------------------------------------------
    /// The brush parameters strokes are painted with now; null: no brush,
    /// so the shape tools paint nothing.
    const TpBrushParameters* (*currentBrushParameters)() = nullptr;
    /// Sets or clears the application's steady-stroke flag, which every
    /// brush stroke reads as it begins; null: no brush.
    void (*setSteadyStroke)(bool on) = nullptr;
    /// The brush resize pad and the colour pad are offered a press on the
    /// canvas; true when the pad took it. Null: no such pad.
    bool (*brushPadTakesDown)(const TpPenEvent& event) = nullptr;
    bool (*colorPadTakesDown)(const TpPenEvent& event) = nullptr;

    // The guides ----------------------------------------------------------------
    /// The snap guide shown now (ruler, ellipse or French curve), or null;
    /// null entry: no guide is ever shown.
    ktTool* (*activeSnapTool)() = nullptr;
    /// The shown snap guide moves a stroke sample (view pixels, y up) onto
    /// itself, however far away it lies; null, or no guide shown: the point
    /// stays.
    void (*snapStrokePoint)(float& x, float& y) = nullptr;
    /// The stroke interpolation kind and guide curve the shown guide asks
    /// strokes for; false (kind and curve untouched) when none is shown.
    bool (*guideStrokeSettings)(int32_t& kind, void*& curve) = nullptr;

    // The selection tools (rectangle selection, lasso, crop) --------------------
    /// What a selection tool holds; each answers false for another tool.
    /// A selection made and not yet committed (rectangle selection).
    bool (*holdsSelection)(ktTool* tool) = nullptr;
    /// Its selection is in the transform state (rectangle selection, lasso).
    bool (*isTransformingSelection)(ktTool* tool) = nullptr;
    /// The crop tool holds a finished rectangle.
    bool (*holdsFinishedCrop)(ktTool* tool) = nullptr;
    /// The crop tool holds a rectangle, selected or being adjusted, with a
    /// positive width and height.
    bool (*holdsCropRectangle)(ktTool* tool) = nullptr;
    /// Commits the tool's pending selection work (finishing its recorded
    /// action); `refresh` redraws the current layer stack afterwards under a
    /// wait cursor.
    void (*commitSelection)(ktTool* tool, bool refresh) = nullptr;
    /// The crop tool applies its rectangle.
    void (*applyCrop)(ktTool* tool) = nullptr;
    /// The crop tool, when it holds a selection, places its button again
    /// for the view as it is now (a view moved while it was suspended).
    void (*placeCropDecorations)(ktTool* tool) = nullptr;
    /// The selection tool applies its current transform to the current
    /// layer's proxy again (after an undo put the proxy back).
    void (*reapplySelectionTransform)(ktTool* tool) = nullptr;
    /// The pass-throughs to the current tool; each does nothing (false)
    /// when it is no selection tool. `finishSelection` finishes a held
    /// selection (true when there was one); `restoreSelection` gives the
    /// tool a change of the current layer, restoring its pending selection
    /// in an undo step "Restore"; `dropSelectionState` clears its pending
    /// state and its reference to the layer it works on.
    bool (*finishSelection)(ktTool* tool) = nullptr;
    void (*restoreSelection)(ktTool* tool) = nullptr;
    void (*dropSelectionState)(ktTool* tool) = nullptr;

    // The layer-transform, polyline and warp tools -------------------------------
    /// The layer-transform tool holds a transform not yet applied.
    bool (*hasPendingTransform)(ktTool* tool) = nullptr;
    /// The polyline tool holds points.
    bool (*polylineHoldsPoints)(ktTool* tool) = nullptr;
    /// The polyline tool paints its points with the brush, drops them and
    /// redraws the view, staying active.
    void (*finishPolyline)(ktTool* tool) = nullptr;
    /// The warp tool holds a warp not yet applied, and applies it.
    bool (*hasPendingWarp)(ktTool* tool) = nullptr;
    void (*applyPendingWarp)(ktTool* tool) = nullptr;

    // The hotkeys -----------------------------------------------------------------
    /// The view turns by the degrees about its centre (the view refuses
    /// while turning is unavailable, a stroke runs or the brush resize tool
    /// is current); null: no view.
    void (*rotateView)(float degrees) = nullptr;
    /// The next pen down on the canvas opens marking menu `number` (0..6)
    /// instead of reaching the tools; the request is withdrawn again (the
    /// chosen number stays for the right button). Null: no view.
    void (*requestMarkingMenu)(int32_t number) = nullptr;
    void (*withdrawMarkingMenuRequest)() = nullptr;
    /// The brush resize pad's hotkey slot is armed by the held type (4, 13
    /// or 14), and disarmed; null: no pad.
    void (*armBrushPad)(int32_t heldType) = nullptr;
    void (*disarmBrushPad)() = nullptr;
    /// While the brush resize tool changes the brush, its pad steps out of
    /// the way (half its opacity per step, down to clear), and comes back
    /// enabled and opaque when the change ends. Null: no pad.
    void (*dimBrushPad)() = nullptr;
    void (*restoreBrushPad)() = nullptr;
    /// The brush's size one step larger or smaller ([ and ]); null: no brush
    /// resize tool.
    void (*stepBrushSize)(bool larger) = nullptr;
    /// The layer pane makes the layer above (or below) the current one
    /// current; brings its first row into view. Null: no layer pane.
    void (*selectNeighbourLayer)(bool above) = nullptr;
    void (*showFirstLayerRow)() = nullptr;
    /// False without an open document; with one, its preference "Page Up
    /// Is Previous".
    bool (*documentPageUpIsPrevious)(bool& previous) = nullptr;
    /// Hides the visible floating panels and remembers them, or shows the
    /// remembered ones again; null: no panels.
    void (*toggleFloatingPanels)() = nullptr;
    /// A selection tool (rectangle selection, lasso, crop) is being
    /// dragged; false for another tool.
    bool (*isSelectionDragging)(ktTool* tool) = nullptr;

    // The scroll bars, the canvas cursor ----------------------------------------------
    /// The view moves so that the bar shows the message's state; both bars
    /// follow the current view. Null: no view.
    void (*applyScrollBar)(const TpScrollBarMessage& message) = nullptr;
    void (*updateScrollBars)() = nullptr;
    /// The canvas shows the cursor of a kind (11 eye dropper, 13 refusal,
    /// 14 flood fill); null: no view.
    void (*setViewCursor)(int32_t kind) = nullptr;

    // The colour picking and filling tools ------------------------------------------
    /// A new screen picker (the platform's), owned by the caller; null: no
    /// picker can be made.
    TpEyeDropper* (*createPicker)() = nullptr;
    /// The colour editor shows (or leaves) its picking state.
    void (*colorEditorPicking)(bool on) = nullptr;
    /// A colour the picker is over shows in the colour editor, the colour
    /// pad (told the picker is its source) and the lagoon's indicator.
    void (*previewPickedColor)(const ktColor& color, const void* source) = nullptr;
    /// The colour pad takes pen input (or not); offers it a hover, a drag;
    /// whether a pen event lies on it. Null: no colour pad.
    void (*enableColorPad)(bool on) = nullptr;
    bool (*colorPadHover)(const TpPenEvent& event) = nullptr;
    void (*colorPadDrag)(const TpPenEvent& event) = nullptr;
    bool (*colorPadContains)(const TpPenEvent& event) = nullptr;
    /// Whether a pen event lies on the shown brush resize pad. Null: none.
    bool (*brushPadContains)(const TpPenEvent& event) = nullptr;
    /// The brush tool's current colour; false without a brush.
    bool (*brushColor)(ktColor& color) = nullptr;
    /// The brush editor's first slider (0..255 for the fill pseudo-brushes);
    /// false without an editor.
    bool (*firstBrushSliderValue)(float& value) = nullptr;

    // The brush editor's parameter slots and the canvas status text ------------------
    /// The value of a slot of the current brush (0 size; opacity and slant
    /// by brush type); false without a brush.
    bool (*brushParameterValue)(int32_t slot, float& value) = nullptr;
    /// The range of a slot (its largest value less its smallest); 0 without
    /// a brush.
    float (*brushParameterSpan)(int32_t slot) = nullptr;
    /// Sets a slot of the current brush and has its views follow.
    void (*setBrushParameterValue)(int32_t slot, float value) = nullptr;
    /// The media type of the current brush; -1 without one.
    int32_t (*currentBrushType)() = nullptr;
    /// Shows a text on the canvas's message overlay, or hides it; null: no
    /// overlay.
    void (*showCanvasStatus)(const ktString::IString& text) = nullptr;
    void (*hideCanvasStatus)() = nullptr;

    // The brush while the brush resize tool changes it ---------------------------------
    /// Whether the pen's eraser end is down (the view's flipped state);
    /// null: never.
    bool (*isPenFlipped)() = nullptr;
    /// The brush tool shows its outline whatever the preferences say (on),
    /// or as they say (off); null: no brush tool.
    void (*forceBrushOutline)(bool on) = nullptr;
    /// The brush tool shows the current brush's dab and outline at a view
    /// point, off the document; null: no brush tool.
    void (*showBrushPreview)(float x, float y) = nullptr;
    /// The brush editor's size edit: while it lasts, a custom brush's
    /// smallest size and opacity follow their largest in proportion;
    /// null: no brush editor.
    void (*beginBrushSizeEdit)() = nullptr;
    void (*endBrushSizeEdit)() = nullptr;
};

/// The process-wide table, all entries null until filled.
TpToolServices& toolServices();
