#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

/// The "JPEG Options" dialog (template 2700): a quality 0..100 chosen by
/// level, number or slider, handed to the image file manager for the next
/// JPEG it writes. The object outlives its window, so the quality stays
/// from one save to the next, also after Cancel.
/// Threads: UI thread.
class TpWin32SaveOptionsDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2700;
    static constexpr int32_t kQualityEdit = 1000;
    static constexpr int32_t kLevelList = 1001;
    static constexpr int32_t kQualitySlider = 1002;

    /// The JPEG request is cleared; a JPEG format shows the dialog (true
    /// for OK), any other goes on at once.
    bool run(HWND parent);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onHScroll(int32_t code, int32_t position, HWND scrollBar) override;

    ktString::IString formatName;
    int32_t quality = 75;

private:
    void syncControls();
    void readQualityEdit();
};
