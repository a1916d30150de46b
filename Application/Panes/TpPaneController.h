#pragma once

#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/UI/ktUIRectangle.h"

class TpPane;

namespace ktUI {
class Window;
}

/// The application side of one pane: what it shows, where it was placed
/// and what closing it does. The pane only draws and takes input; its
/// controller opens it on the first show, and is the only one that moves
/// it. Concrete controllers get their pane from the pane manager and keep
/// its place in the user preferences (onMoved, skipped while the pane is
/// being put back to its default place).
/// Threads: UI thread only.
class TpPaneController : public ktPreferenceResetEventHandler {
public:
    TpPaneController();
    virtual ~TpPaneController();
    TpPaneController(const TpPaneController&) = delete;
    TpPaneController& operator=(const TpPaneController&) = delete;

    /// A created pane is repainted whole; an unopened one is opened (which
    /// places it). Then shown; answers whether it is shown.
    virtual bool show();
    virtual void hide();
    /// Opens the pane as a layered panel when needed, disables the modeless
    /// windows for the run and answers the result endModal gave.
    virtual int runModal();
    virtual void endModal(int result);
    virtual bool isVisible();
    /// Nothing here: a controller closes or hides its pane.
    virtual void onCloseRequested();
    /// Moves the pane's frame; false, calling no hook, while its window is
    /// not created.
    virtual bool moveBy(double dx, double dy);
    /// Nothing here: called after every move moveBy made.
    virtual void onMoved();
    /// The pane of this controller.
    virtual ktUI::Window* window() = 0;

    /// A copy of the pane's frame.
    ktUI::Rectangle paneGeometry();
    float scaleFactor();
};

/// Puts the pane back at its default place: hidden, placed, and shown and
/// placed again when asked. The controllers' preference reset uses it; a
/// null pane only hides (and shows) the controller's window.
void resetPanePosition(TpPaneController* controller, TpPane* pane, bool showAfterwards);
