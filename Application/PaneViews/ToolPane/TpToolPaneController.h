#pragma once

#include "Application/Panes/TpPaneController.h"
#include "Components/Base/Utility/ktRTBSignal.h"

#include <cstdint>

class TpToolPane;

/// The application side of the tool pane: it turns button presses into
/// commands of the marking-menu dispatcher, keeps the buttons in step with
/// the active tool and the document's undo state, and keeps the pane's
/// place, dock side and visibility in the preferences.
/// Lifetime: a process-wide singleton (getToolPaneController).
/// Threads: UI thread only.
class TpToolPaneController : public TpPaneController {
public:
    TpToolPaneController();
    ~TpToolPaneController() override;

    void onPreferencesReset(int32_t kinds) override;
    bool show() override;
    void hide() override;
    void onCloseRequested() override;
    void onMoved() override;
    ktUI::Window* window() override;
    TpToolPane* pane();

    void onToolPressed(int buttonId, bool selected);
    /// True (the press is taken) only for Steady Stroke, whose dialog opens.
    bool onToolDoublePressed(int buttonId);
    /// A tool (by tool id) was switched on or off: its button follows, and
    /// Free with it.
    void syncToolButton(int32_t toolId, bool active);
    void setUndoRedoEnabled(bool undo, bool redo);
    /// Follows the current document's undo state from now on (nothing when
    /// it does already).
    void connectUndoState();
    void onUndoStateChanged(bool alive);
    bool isBusy() const { return busy_; }

    /// The button of a tool id; -1 for none.
    static int buttonForTool(int32_t toolId);

private:
    ktRTB::Signal connections_;
    void* undoManager_ = nullptr;
    bool busy_ = false;
};

TpToolPaneController* getToolPaneController();
TpToolPaneController* existingToolPaneController();

/// What the tool pane asks of the program above it; null entries do
/// nothing (or answer false).
struct TpToolPaneHooks {
    void (*executeCommand)(int32_t command) = nullptr;
    bool (*symmetryX)() = nullptr;
    bool (*symmetryY)() = nullptr;
    void (*showSteadyStrokeDialog)() = nullptr;
};
TpToolPaneHooks& toolPaneHooks();
