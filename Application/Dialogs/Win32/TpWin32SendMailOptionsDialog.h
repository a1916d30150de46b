#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

class TpSendMailOptionsController;

/// "Send Mail: Select Image Format" (template 3090): three format radio
/// buttons, and "Calculate File Sizes", which saves the sketch in each
/// format once and writes each size under its format's name.
/// Threads: UI thread.
class TpWin32SendMailOptionsDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 3090;
    static constexpr int32_t kJpeg = 1000;
    static constexpr int32_t kPng = 1001;
    static constexpr int32_t kTiff = 1002;
    static constexpr int32_t kCalculateSizes = 1003;

    explicit TpWin32SendMailOptionsDialog(TpSendMailOptionsController* controller);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;

private:
    void onCalculateFileSizes();
    void showFileSize(int32_t buttonId, const char16_t* format);

    TpSendMailOptionsController* controller_;
};
