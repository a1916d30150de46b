#pragma once

#include "Application/Dialogs/TpImageColorController.h"

class TpWin32ImageColorDialog;

/// The image colour controller over its dialog window: the abstract
/// display and read operations go to the dialog, which exists only while
/// `runDialog` runs (every operation does nothing, or reads 0, outside it).
/// Threads: UI thread.
class TpWinImageColorController : public TpImageColorController {
public:
    explicit TpWinImageColorController(int32_t mode);
    ~TpWinImageColorController() override;

    /// False unless the window controller is the main window's; runs the
    /// dialog modally over the main window.
    bool runDialog(TpSketchWindowController* windowController) override;

    void showRange(int32_t index, int32_t min, int32_t max) override;
    void showValue(int32_t index, int32_t value) override;
    float readValue(int32_t index) override;

    bool isPreviewOn() override;
    bool isApplyHueToGrayOn() override;
    bool isShowAllOn() override;

    TpWin32ImageColorDialog* dialog() const { return dialog_; }

private:
    TpWin32ImageColorDialog* dialog_ = nullptr;
};

/// A new controller of that mode; the caller owns it.
TpWinImageColorController* createImageColorController(int32_t mode);

/// The main window's adjustment command of that mode: the dialog, then on
/// OK one "ImageColor" step when a value is not zero.
void runImageColorCommand(int32_t mode);
