#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>

/// The portable logic of the floating tool palette of the palette
/// interface: its visibility as the preference "Tool Palette Visible", the
/// button that shows the active tool, the rules that keep the "Free" button
/// (free-hand drawing) consistent with the tools and shapes, and Undo and
/// Redo enabled as the open document's history allows. The window side
/// (`TpWinToolPaletteController`) fills the window operations.
///
/// Lifetime: one instance, made by `getToolPaletteController` on first use
/// and destroyed at exit. Threads: UI thread only.
class TpToolPaletteController : public ktPreferenceResetEventHandler {
public:
    TpToolPaletteController();
    virtual ~TpToolPaletteController();
    TpToolPaletteController(const TpToolPaletteController&) = delete;
    TpToolPaletteController& operator=(const TpToolPaletteController&) = delete;

    /// The window side shows the window first, then this sets "Tool
    /// Palette Visible" and follows the document's undo state.
    virtual void show();
    /// The window side hides the window first, then this clears "Tool
    /// Palette Visible".
    virtual void hide();
    virtual bool isVisible() = 0;
    virtual void destroyWindow() = 0;
    virtual void setButtonChecked(int32_t buttonId, bool checked) = 0;
    virtual void setButtonEnabled(int32_t buttonId, bool enabled) = 0;
    /// A tip for a button's rectangle in strip coordinates (y = 0 the
    /// bottom row).
    virtual void addToolTip(int32_t x, int32_t y, int32_t width, int32_t height,
                            const ktString::IString& text) = 0;
    virtual void destroyToolTips() = 0;

    /// A tool (by the tool manager's id) was switched on or off: its button
    /// shows it, and "Free" follows the tool's kind.
    void selectTool(int32_t toolId, bool on);
    /// Follows the open document's undo state (nothing when it does
    /// already, or without a document or history).
    void connectUndoState();
    /// With true, Undo and Redo are enabled as the history allows; with
    /// false the connection is forgotten.
    void onUndoStateChanged(bool alive);
    void setUndoRedoEnabled(bool undo, bool redo);

    /// The button of a tool id, -1 for none (the symmetry tool has two and
    /// is handled apart).
    static int32_t buttonForTool(int32_t toolId);
    bool isBusy() const { return busy_; }

protected:
    /// Runs a palette command through the marking-menu tool.
    static void runCommand(int32_t command);

    ktRTB::Signal connections_;
    void* undoManager_ = nullptr;
    bool busy_ = false;
};

/// The palette's controller, made on first use with the application's
/// window controller; only the palette interface asks for it.
TpToolPaletteController* getToolPaletteController();
/// The controller when made, else null.
TpToolPaletteController* existingToolPaletteController();
/// Installs the maker `getToolPaletteController` uses and the deleter run
/// at exit (the program fills both; without them no palette is made).
void setToolPaletteFactory(TpToolPaletteController* (*make)());
void deleteToolPaletteController();
