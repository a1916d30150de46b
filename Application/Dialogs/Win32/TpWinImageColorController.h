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

    void setBrightnessRange(int32_t min, int32_t max) override;
    void setContrastRange(int32_t min, int32_t max) override;
    void setHueRange(int32_t min, int32_t max) override;
    void setSaturationRange(int32_t min, int32_t max) override;
    void setLightnessRange(int32_t min, int32_t max) override;
    void setColorBalanceRange(int32_t min, int32_t max) override;

    void showBrightness(int32_t value) override;
    void showContrast(int32_t value) override;
    void showHue(int32_t value) override;
    void showSaturation(int32_t value) override;
    void showLightness(int32_t value) override;
    void showCyanRed(int32_t value) override;
    void showMagentaGreen(int32_t value) override;
    void showYellowBlue(int32_t value) override;

    float readBrightness() override;
    float readContrast() override;
    float readHue() override;
    float readSaturation() override;
    float readLightness() override;
    float readCyanRed() override;
    float readMagentaGreen() override;
    float readYellowBlue() override;

    bool isPreviewOn() override;
    bool isApplyHueToGrayOn() override;
    bool isShowAllOn() override;

    TpWin32ImageColorDialog* dialog() const { return dialog_; }

private:
    float read(int32_t index) const;
    void show(int32_t index, int32_t value);

    TpWin32ImageColorDialog* dialog_ = nullptr;
};

/// A new controller of that mode; the caller owns it.
TpWinImageColorController* createImageColorController(int32_t mode);

/// The main window's adjustment command of that mode: the dialog, then on
/// OK one "ImageColor" step when a value is not zero.
void runImageColorCommand(int32_t mode);
