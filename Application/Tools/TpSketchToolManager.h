#pragma once

#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpScrollBarMessage.h"
#include "Application/Tools/ktToolManager.h"

#include "Components/Base/Utility/ktRTBSignal.h"

#include <cstdint>

class TpTool;

/// The application's tool manager: it builds the canvas tools, carries the
/// signals through which the canvas view controller hands pen, pointer,
/// view and scroll events to the tools, and runs the cross-tool operations
/// with which menus, panes, hotkeys and the tools themselves switch tools,
/// commit what a tool holds uncommitted, and put the drawing tools aside
/// and back.
///
/// Building the tools. The tools live in libraries above this one. Each
/// library registers the makers of its tools by tool id
/// (`setToolFactory`), and the program calls those registrations at
/// start-up, before the manager is first used. The constructor then makes
/// the tools in its fixed building order (brush, selection, eye dropper,
/// pan/zoom, scroll, transform layer, warp, marking menus, lasso, brush
/// resize, the two flood fills, the four guides, crop, the shape tools and
/// the smooth tool), skipping ids that have no maker, activates the scroll
/// tool (which is never made current and stays connected for the program's
/// life) and makes the brush current.
///
/// Signals. Emitters call `emit` with the argument; tools connect in
/// `activate` and disconnect in `deactivate` (see `TpTool`). The tool that
/// connected last is called first. Emissions are re-entrant: a callback may
/// switch tools (connecting and disconnecting) while a signal is being
/// emitted; a connection removed meanwhile is skipped, one added meanwhile
/// is not called in that emission.
///
/// What lies outside the tools (selection states, guides, the lagoon, the
/// panes, the presets, the view) is asked through `toolServices()`; an
/// absent service is the absent object. Operations on tools that are not
/// registered do nothing.
///
/// Lifetime: the process-wide manager is made on the first `instance` (by
/// the canvas view controller, or by the paint core's first layer change)
/// and destroyed at exit; the application deletes the tools at shutdown.
/// Tests may build managers of their own through a subclass.
/// Threads: UI thread.
class TpSketchToolManager : public ktToolManager {
public:
    /// Id of the brush, the tool current after construction.
    static constexpr int kBrushTool = 0;

    /// Makes one tool for the manager (the manager owns it).
    using ToolFactory = TpTool* (*)(TpSketchToolManager* manager);
    /// Registers the maker of the tool with the id, replacing one set
    /// before (null removes it). Only managers built afterwards use it.
    static void setToolFactory(int id, ToolFactory make);
    /// The maker registered for the id, or null.
    static ToolFactory toolFactory(int id);
    /// Forgets every maker.
    static void clearToolFactories();

    static TpSketchToolManager& instance();
    /// True once `instance` was called.
    static bool exists();

    ~TpSketchToolManager() override;

    // Tool switches ------------------------------------------------------------
    /// Makes the tool of the current brush preset current
    /// (`brushToolIdForCurrentPreset`); when a brush preset is chosen.
    void selectBrushTool();
    /// 6 when the current brush preset is the "floodFill" pseudo-brush, 7
    /// for "floodFillAll", else 0 (the brush).
    int brushToolIdForCurrentPreset() const;
    /// Before a new layer is added: a new layer is empty and made to be
    /// painted on, so when the layer transform tool is the current tool
    /// (not lent by its held key) the brush of the current preset takes
    /// the canvas back, the transform tool applying what it held to the
    /// layer it was moving. Nothing during a playback.
    void selectBrushForNewLayer();
    /// After an undo or a redo: brings back the tool whose edit is still
    /// pending, in this order: the selection or else the lasso tool in its
    /// transform state (the current layer goes into proxy mode again and
    /// the tool applies its transform to it), the crop tool with a finished
    /// rectangle, the layer-transform tool with a transform not applied.
    /// True when one was brought back.
    bool resumeAfterUndo();
    /// Re-sends a hover at the pointer's position (after a hotkey changed
    /// the tool or its mode), as `penMoveOverOverlay` over the lagoon, else
    /// as `penMove`; nothing without a view.
    void refreshHover();

    // Pending edits -------------------------------------------------------------
    /// Commits, each independently and in this order, what the selection
    /// (a selection), lasso (its transform), crop (a finished rectangle),
    /// layer-transform (a transform not applied: the tool is restarted),
    /// polyline (points: the tool is restarted) and warp (a warp) tools
    /// hold. Called before nearly every command. `refresh` lets the
    /// selection tools redraw the stack after their commit.
    void commitPendingEdits(bool refresh = true);
    /// Applies a pending crop rectangle and finishes a pending polyline in
    /// place (the Enter key).
    void commitCropAndPolyline();

    // Drawing tools -------------------------------------------------------------
    /// Deactivates every active drawing tool and remembers the last one's
    /// id in `suspendedToolId` (-1 when none was active).
    void suspendCurrentTool();
    /// While the brush is the current tool, activates the drawing tool that
    /// `suspendCurrentTool` put aside, unless it is active already.
    void restoreSuspendedTool();
    /// The drawing tool put aside, -1 for none.
    int suspendedToolId() const { return suspendedToolId_; }
    /// The first drawing tool in id order that is active, or null.
    TpTool* activeDrawingTool() const;
    /// The first drawing tool in id order that is busy, or null.
    TpTool* busyDrawingTool() const;
    /// The current tool is a flood fill tool (6 or 7).
    bool isFloodFillCurrent() const;

    // Guides --------------------------------------------------------------------
    /// Turns off the symmetry tool when it is active (both mirror flags
    /// cleared), then `closeSnapGuide`.
    void closeGuides();
    /// Deactivates the snap guide that is shown, if any.
    void closeSnapGuide();

    // The current selection tool --------------------------------------------------
    /// Each passes to the current tool when it is a selection tool and does
    /// nothing (false) otherwise. `finishSelection`: finishes a held
    /// selection, true when there was one. `restoreSelection`: gives the
    /// tool a change of the current layer. `dropSelectionState`: clears its
    /// pending state and its reference to the layer.
    bool finishSelection();
    void restoreSelection();
    void dropSelectionState();
    /// False while the current tool is a selection tool in its transform
    /// state; true otherwise.
    bool isSelectionIdle() const;

    // At exit ---------------------------------------------------------------------
    /// Deactivates the current tool (ending its pen work).
    void resetCurrentTool();
    /// The effective tool (the lent one, else the current one) as an
    /// application tool, or null.
    TpTool* currentAppTool() const;

    // Signals ---------------------------------------------------------------------
    /// The pen or the pressed mouse moves on the canvas.
    ktRTB::SignalOf<const TpPenEvent&> penDrag;
    /// The pointer moves over the canvas without contact, not over the
    /// lagoon; also `refreshHover`.
    ktRTB::SignalOf<const TpPenEvent&> penMove;
    /// The view's zoom, turn or pan changes, or a document was opened or
    /// made.
    ktRTB::SignalOf<> viewChanged;
    /// Contact begins.
    ktRTB::SignalOf<const TpPenEvent&> penDown;
    /// Contact ends.
    ktRTB::SignalOf<const TpPenEvent&> penUp;
    /// The pointer left the canvas window.
    ktRTB::SignalOf<> pointerLeft;
    /// The pointer rested on the canvas for its hover time (500 ms).
    ktRTB::SignalOf<> pointerRested;
    /// The pen was turned to its eraser end, and back to its tip: the input
    /// layer tells the canvas window, whose view controller emits these.
    /// The brush connects both once and keeps them.
    ktRTB::SignalOf<> penFlipped;
    ktRTB::SignalOf<> penUnflipped;
    /// A scroll bar of the canvas window moved.
    ktRTB::SignalOf<const TpScrollBarMessage&> scrollBarChanged;
    /// The canvas window was resized, or the canvas cropped or grown (or
    /// such a change undone or redone).
    ktRTB::SignalOf<> canvasChanged;
    /// A move the lagoon took because the pointer is over it; also
    /// `refreshHover`.
    ktRTB::SignalOf<const TpPenEvent&> penMoveOverOverlay;
    /// The canvas window changed size.
    ktRTB::SignalOf<> viewResized;

protected:
    /// Builds the tools of the registered makers (see the class comment).
    TpSketchToolManager();

private:
    /// Makes the tool current with the view's redraws held back meanwhile.
    void bringBack(int id);

    int suspendedToolId_ = -1;
};
