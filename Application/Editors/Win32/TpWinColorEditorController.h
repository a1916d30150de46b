#pragma once

#include "Application/Editors/TpColorEditorController.h"

#include <memory>

class TpWin32ColorEditorDialog;

/// The window side of the colour editor controller: it makes the "Colors"
/// dialog (modeless, owned by the main window) and passes colours and the
/// eye dropper's state to it.
/// Ownership: the process-wide controller owns the dialog object; the
/// window lives until the process ends. Threads: UI thread.
class TpWinColorEditorController : public TpColorEditorController {
public:
    TpWinColorEditorController();
    ~TpWinColorEditorController() override;

    bool isShown() const override;
    void previewColor(const ktColor& color) override;
    void eyeDropperOn() override;
    void eyeDropperOff() override;
    /// A colour reset (2) or a new layout of the panels (16): the window
    /// shows or hides as "Color Editor Visible" says and lays itself out
    /// again.
    void onPreferencesResetDone(int32_t kinds) override;

    TpWin32ColorEditorDialog* dialog() const { return dialog_.get(); }

protected:
    bool hasDialog() const override;
    bool dialogLost() const override;
    void displayColor(const ktColor& color) override;
    bool createDialog(TpSketchWindowController* windowController) override;
    void showDialog() override;
    void hideDialog() override;
    void destroyDialog() override;

private:
    std::unique_ptr<TpWin32ColorEditorDialog> dialog_;
};
