#pragma once

#include "Application/Editors/TpBrushPersonalizationController.h"

class TpWin32BrushPersonalizationDialog;

/// The personalisation rules on the dialog of template 2050, which exists
/// only while `run` runs.
/// Threads: UI thread only.
class TpWinBrushPersonalizationController : public TpBrushPersonalizationController {
public:
    TpWinBrushPersonalizationController();
    ~TpWinBrushPersonalizationController() override;

    /// False without a dialog when the window controller is not this
    /// platform's.
    bool run(TpSketchWindowController* windowController) override;
    /// The web link "application help document".
    void help() override;

    void setNameText(const ktString::IString& text) override;
    void getNameText(ktString::IString& text) override;
    void addIconName(const ktString::IString& text) override;
    void getSelectedIconName(ktString::IString& chosen) override;
    void selectIconName(const ktString::IString& wanted) override;
    void clearIconSelection() override;
    bool setNormalImage(const ktString::IString& file, const ktString::IString& tip) override;
    bool setOverImage(const ktString::IString& file, const ktString::IString& tip) override;
    bool setPressedImage(const ktString::IString& file, const ktString::IString& tip) override;
    void enableOK(bool on) override;
    void enableIconList(bool on) override;
    void enableUseTexture(bool on) override;
    void setUseTextureChecked(bool on) override;

    /// The dialog while it runs, else null.
    TpWin32BrushPersonalizationDialog* dialog() const { return dialog_; }

protected:
    TpBrushPresetIconManager* iconManager() override;

private:
    bool setImage(int32_t item, const ktString::IString& file, const ktString::IString& tip);

    TpWin32BrushPersonalizationDialog* dialog_ = nullptr;
};
