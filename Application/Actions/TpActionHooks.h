#pragma once

#include "Components/Platform/Base/Base.h"

#include <cstdint>

struct MSG;
class LayerTextObj;
class TpFileCommandTarget;
class TpGestureTool;
class TpSelectionTool;
class TpTransformLayerCommand;
class TpWarpContext;
class ilImage;
class ilImageRef;
class ktColor;
namespace ktString {
class CString;
class IString;
} // namespace ktString
namespace ktUndo {
class Manager;
}

/// The editor windows that "DisplayEditors" shows and hides.
enum class TpEditorWindow {
    LayerPane,
    LayersEditor,
    BrushPane,
    BrushPalette,
    ToolPane,
    ToolPalette,
    ColorEditor,
    MarkerLibrary,
};

/// One editor window's answers to "DisplayEditors": whether it shows, and
/// showing or hiding it. A window without an entry does not exist.
struct TpEditorWindowEntry {
    bool (*isShown)() = nullptr;
    void (*show)(bool show) = nullptr;
};

/// The views that follow the current colour, each told with the object that
/// asked for the change (so that the asker does not take its own change
/// back).
enum class TpColorView {
    ColorPad,
    ColorEditor,
    BrushEditor,
    BrushPalette,
    BrushPane,
    MarkerLibrary,
};

/// The calls of the actions layer into the subsystems built above it: the
/// current document, the layer palette and layer pane, and the dialog
/// messages of the playback pump. Each of those subsystems fills its entries
/// once at start-up, before the first action runs; an entry left null means
/// that the subsystem is absent, and the caller takes the case that stands
/// for that (no document, no palette, no pane).
///
/// Threads: filled on the UI thread at start-up; read on the UI thread.
struct TpActionHooks {
    // The current document ---------------------------------------------------
    /// The current document's undo manager, or null without a document.
    ktUndo::Manager* (*documentUndoManager)() = nullptr;
    /// Marks the current document modified or not (nothing without one).
    void (*setDocumentModified)(bool modified) = nullptr;
    /// Sets or clears the document's mark that an undo is running.
    void (*setDocumentUndoing)(bool undoing) = nullptr;
    /// Runs after every undo or redo step, however it was asked for (menu,
    /// marking menu, key, recording): brings back the tool of an edit the
    /// step left pending.
    void (*afterUndoStep)() = nullptr;
    /// The main window controller, which runs the file and document
    /// commands; null while none exists.
    TpFileCommandTarget* (*windowController)() = nullptr;

    // The canvas view ---------------------------------------------------------------
    /// Gives the canvas view of the current stack a display of the size, tells
    /// the view controller that its layout changed (showing the canvas at
    /// 100 % when the stack has no canvas box yet) and the tools that the
    /// canvas changed.
    void (*resizeCanvasDisplay)(int32_t width, int32_t height) = nullptr;

    // Adding a picture file onto the canvas ------------------------------------
    /// Whether the current layer of the current stack is shown and not
    /// locked (false without a stack).
    bool (*isCurrentLayerEditable)() = nullptr;
    /// The flattened picture of a layered file (format "PSD" or "KLV"): the
    /// file's layers merged, cut to `width` x `height` from the origin, in
    /// `out`. False when it could not be made.
    bool (*flattenLayeredFile)(const ktString::IString& path, const ktString::CString& format,
                               int32_t width, int32_t height, ilImageRef& out) = nullptr;
    /// Pastes the picture as a floating selection over the current layer
    /// with the selection tool in use; false when nothing could take it.
    bool (*pasteFloatingImage)(ilImage* image) = nullptr;

    // Long canvas work ------------------------------------------------------------
    /// Runs the layer work of a canvas scale (`scaleLayers`), resp. of a
    /// quarter turn (`rotateLayers`), as a background job that shows the
    /// progress dialog for a large layered canvas; the turn answers whether
    /// the layers were turned. Null runs the work here.
    void (*scaleLayersJob)(float sx, float sy, int32_t stack) = nullptr;
    bool (*rotateLayersJob)(bool clockwise) = nullptr;

    // The layer user interface -------------------------------------------------
    /// Whether the palette interface, resp. the pane interface, is in use.
    bool (*isPaletteUIEnabled)() = nullptr;
    bool (*isPaneUIEnabled)() = nullptr;
    /// Whether the tool pane (pane interface) or the tool palette (palette
    /// interface) is shown over the upper half of the canvas view, whose
    /// height in view pixels is given.
    bool (*toolsInUpperHalf)(int32_t viewHeight) = nullptr;
    /// Holds (block true) or releases the updates of the layers editor
    /// palette; does nothing while no palette exists. Holds nest.
    void (*blockLayersEditorUpdate)(bool block, bool refresh) = nullptr;
    /// The same for the layer pane.
    void (*blockLayerPaneUpdate)(bool block, bool refresh) = nullptr;

    // Dialog messages that playback lets through ---------------------------------
    /// The layers editor palette's window while the palette exists and is
    /// shown, else null.
    HWND (*shownLayersEditorWindow)() = nullptr;
    /// Whether the layer pane is shown.
    bool (*isLayerPaneShown)() = nullptr;
    /// The hidden main window of the UI toolkit, which carries the panes'
    /// dialog messages.
    HWND (*fakeMainWindow)() = nullptr;
    /// Gives a message of the window to its dialog navigation.
    bool (*dialogMessage)(HWND window, MSG* message) = nullptr;

    // The catalogue's commands and their undo steps ---------------------------
    // The current canvas view controller; every entry does nothing (or
    // answers false or 0) without one.
    bool (*hasViewController)() = nullptr;
    /// Sets the view's display hold and answers the previous one; while
    /// held, refits and redraws do nothing.
    bool (*holdDisplay)(bool hold) = nullptr;
    bool (*isDisplayHeld)() = nullptr;
    /// Recomputes the view from the current stack's transform and canvas
    /// and repaints (unless held).
    void (*refitView)() = nullptr;
    /// Repaints the view (unless held).
    void (*redrawView)() = nullptr;
    /// Shows the canvas at 100 %, centred.
    void (*actualSize)(bool redrawNow) = nullptr;
    /// Fits the whole canvas into the view with a 1 % margin.
    void (*zoomToFit)() = nullptr;
    /// The view's client height in pixels.
    int32_t (*viewHeight)() = nullptr;
    /// Drops the view's queued pen moves.
    void (*discardQueuedPenMessages)() = nullptr;
    /// Tells the view controller that its layout changed with the canvas.
    void (*viewLayoutChanged)() = nullptr;
    /// Exchanges the width and height of the current stack's display image
    /// (a quarter turn of the canvas).
    void (*turnCanvasDisplay)() = nullptr;
    /// Full screen, left-handed mirror and nub form of the corner lagoon.
    void (*setLagoonLayout)(bool isNub, bool isFullScreen, bool isLeftHanded) = nullptr;
    /// The layout in force; false without a view.
    bool (*lagoonLayout)(bool& isNub, bool& isFullScreen, bool& isLeftHanded) = nullptr;
    /// Whether the view has its corner lagoon, and its colour indicator.
    bool (*hasLagoon)() = nullptr;
    void (*setLagoonColor)(const ktColor& color) = nullptr;

    // The canvas tools (by the tool manager's ids: 2 rectangle selection,
    // 4 layer transform, 5 pan-zoom, 8 lasso, 11 brush resize, 16 crop,
    // 23 warp); null when the tool is not there.
    TpGestureTool* (*gestureTool)(int32_t toolId) = nullptr;
    TpSelectionTool* (*selectionTool)(int32_t toolId) = nullptr;
    /// The scrolling tool of the current view scrolls as a scroll-bar event
    /// would; false without it.
    bool (*scrollView)(int32_t orientation, int32_t hitPart, float position) = nullptr;
    /// The tool manager's canvas-changed signal.
    void (*emitCanvasChanged)() = nullptr;
    /// Clears the skip-next-redraw flag the transform tools raise, answering
    /// whether it was raised.
    bool (*takeSkipNextRedraw)() = nullptr;
    /// The symmetry tool, when active, resets to the turned canvas.
    void (*resetSymmetryTool)() = nullptr;
    /// The layer-transform tool redoes, resp. undoes, the command's
    /// transform; false without the tool.
    bool (*redoLayerTransform)(TpTransformLayerCommand& command) = nullptr;
    bool (*undoLayerTransform)(TpTransformLayerCommand& command) = nullptr;
    /// The warp tool's context, or null without the tool or a warp.
    TpWarpContext* (*warpContext)() = nullptr;

    // The document's resolution; false without a document.
    bool (*documentResolution)(float& resolution, int32_t& unit) = nullptr;
    void (*setDocumentResolution)(float resolution, int32_t unit) = nullptr;

    // The layer user interface follows a change of a layer.
    /// The layers editor palette updates its list (when it exists).
    void (*refreshLayersEditor)() = nullptr;
    /// The layer pane updates its rows (when it exists).
    void (*refreshLayerPane)() = nullptr;
    /// The layer pane shows the position as current.
    void (*setLayerPaneCurrent)(int32_t position) = nullptr;

    // Text layers.
    /// The text-layer editing controller takes the text object as current.
    void (*setCurrentTextObject)(LayerTextObj* text) = nullptr;
    /// The text tool updates the frame of the current layer's text.
    void (*updateTextFrame)() = nullptr;
    /// The current layer is placed where its text's position, scale and
    /// turn put the text block.
    void (*placeCurrentTextLayer)() = nullptr;
    /// The current layer is drawn again from its text.
    void (*rasterizeCurrentTextLayer)() = nullptr;
    /// A text object as rich text, and back (a new object that nobody holds
    /// yet; null when the text cannot be read).
    bool (*textObjectToRtf)(LayerTextObj* text, ktString::IString& out) = nullptr;
    LayerTextObj* (*textObjectFromRtf)(const ktString::IString& rtf) = nullptr;

    // Editor windows: whether one exists, whether it shows, show or hide.
    // The program's windows answer through `registerEditorWindow`'s table;
    // a test may fill these three directly.
    bool (*hasEditor)(TpEditorWindow editor) = nullptr;
    bool (*isEditorShown)(TpEditorWindow editor) = nullptr;
    void (*showEditor)(TpEditorWindow editor, bool show) = nullptr;

    // The brush.
    /// True while the brush editor's capture mode holds the canvas.
    bool (*isBrushInputSuspended)() = nullptr;
    /// The brush editor's warning to leave its capture mode first.
    void (*showCaptureModeWarning)() = nullptr;
    /// Makes the brush of the id current, remembering the previous one.
    void (*selectBrush)(uint32_t brushId) = nullptr;
    /// Whether the brush tool (id 0) is a brush.
    bool (*isBrushToolABrush)() = nullptr;
    /// Makes the previously used brush current again.
    void (*selectLastBrush)() = nullptr;
    /// To the hard eraser (remembering the brush), or back to that brush.
    void (*flipBrush)(bool toEraser) = nullptr;
    /// The views of the current brush follow it.
    void (*refreshBrushEditor)() = nullptr;
    /// The floating brush editor: whether it shows, and showing or hiding
    /// it over the main window.
    bool (*isBrushEditorShown)() = nullptr;
    void (*setBrushEditorShown)(bool show) = nullptr;
    void (*refreshBrushPalette)() = nullptr;
    void (*showBrushPane)(bool attachToSketchWindow, bool keepEditor) = nullptr;
    void (*refreshPenPressureDialog)() = nullptr;
    /// The brush tool takes the colour as its own, and then reacts to the
    /// change (leaves the eraser when needed, refreshes the brush views).
    void (*setBrushColor)(const ktColor& color) = nullptr;
    void (*brushColorChanged)() = nullptr;
    /// A view that follows the current colour takes it (when it exists).
    void (*setViewColor)(TpColorView view, const ktColor& color, const void* source) = nullptr;
};

/// The process-wide table, all entries null until filled.
TpActionHooks& actionHooks();

/// Enters a window's answers in the editor window table (replacing the
/// window's earlier entry) and points the action hooks' editor entries at
/// that table.
void registerEditorWindow(TpEditorWindow window, TpEditorWindowEntry entry);
