#pragma once

#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

class TpSketchWindowController;
class ktColor;

/// The one object through which the program talks to the colour editor
/// window: it shows and hides the window (remembering that in "Color
/// Editor Visible"), turns a colour picked in the window into the
/// "ChangeColor" action and mirrors colour changes made anywhere back into
/// the window. The window side (`TpWinColorEditorController`) owns the
/// dialog; this base holds the rules that do not depend on it.
///
/// Ownership: one per process, made by `getColorEditorController` and kept
/// until `close` (which the program never calls). Threads: UI thread.
class TpColorEditorController : public ktPreferenceResetEventHandler {
public:
    /// Joins the process-wide list of preference-reset handlers.
    TpColorEditorController();
    /// Leaves that list.
    virtual ~TpColorEditorController();
    TpColorEditorController(const TpColorEditorController&) = delete;
    TpColorEditorController& operator=(const TpColorEditorController&) = delete;

    /// Makes the controller if needed, creates the window on the first
    /// call (once, whatever the outcome), shows it and stores "Color Editor
    /// Visible" true.
    static void show(TpSketchWindowController* windowController);
    /// Hides a created window and stores "Color Editor Visible" false.
    static void hide();
    /// Destroys the window and the controller.
    static void close();

    /// Whether the window exists and is visible.
    virtual bool isShown() const;
    /// A colour picked in the window becomes the current colour (through
    /// "ChangeColor", so that a recording keeps it, with this controller as
    /// its source) and the painting tool becomes current. Ignored while an
    /// outside colour is being pushed into the window, so the exchange
    /// cannot loop.
    virtual void setColor(const ktColor& color);
    /// A colour change made anywhere (this controller's own included): the
    /// window shows it in the wheel and both halves of the swatch.
    void onColorChanged(const ktColor& color, const void* source);
    /// The eye dropper's colour under the pen: the right half of the
    /// swatch only.
    virtual void previewColor(const ktColor& color);
    /// The eye-dropper tool came on or went off: the window's button
    /// follows.
    virtual void eyeDropperOn();
    virtual void eyeDropperOff();

    bool isUpdating() const { return updating_; }

protected:
    /// Whether a dialog object exists to show colours in.
    virtual bool hasDialog() const;
    /// Whether the window was made once and has gone since (with the main
    /// window that owned it); the next `show` makes a new one.
    virtual bool dialogLost() const;
    /// The dialog shows the colour everywhere (wheel and swatch).
    virtual void displayColor(const ktColor& color);
    virtual bool createDialog(TpSketchWindowController* windowController);
    virtual void showDialog();
    virtual void hideDialog();
    virtual void destroyDialog();

private:
    bool updating_ = false;
};

/// The controller, made (as the window side) on the first call.
TpColorEditorController* getColorEditorController();
/// The controller when it was made, else null.
TpColorEditorController* existingColorEditorController();
/// Replaces the controller that the first `getColorEditorController` makes
/// (tests use a controller of their own); null restores the window side.
/// Only effective before the controller exists.
void setColorEditorControllerMaker(TpColorEditorController* (*make)());
