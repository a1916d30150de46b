#pragma once

#include "Application/Editors/Win32/TpWin32TransparentBackgroundImage.h"
#include "Application/Shell/Win32/TpWin32Dialog.h"

class TpBrushPersonalizationController;

/// The modal "Identify Custom Brush" dialog (template 2050): the brush's
/// name, the list of icons, the chosen icon's three state pictures and
/// "Use texture as icon". Every command goes to the controller.
/// Ownership: the Windows controller, for one run. Threads: UI thread.
class TpWin32BrushPersonalizationDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2050;
    static constexpr int32_t kNameBox = 1000;
    static constexpr int32_t kIconList = 1001;
    static constexpr int32_t kNormalImage = 1002;
    static constexpr int32_t kOverImage = 1003;
    static constexpr int32_t kPressedImage = 1004;
    static constexpr int32_t kUseTextureBox = 1005;
    static constexpr int32_t kHelpButton = 9;

    explicit TpWin32BrushPersonalizationDialog(TpBrushPersonalizationController* controller);
    ~TpWin32BrushPersonalizationDialog() override;

    /// True when the dialog ended with OK.
    bool runModal(HWND parent);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;

    TpWin32MediaTypeImage normalImage;
    TpWin32MediaTypeImage overImage;
    TpWin32MediaTypeImage pressedImage;

private:
    TpBrushPersonalizationController* controller_;
};
