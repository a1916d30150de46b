#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

class TpProgressController;

/// The window of the progress dialog (template 5900): a bar and Cancel. A
/// 100 ms timer moves the bar, lets the application's idle work run (which
/// is how a background job's end reaches this thread) and closes the
/// dialog once the job has ended.
/// Threads: UI thread.
class TpWin32ProgressDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 5900;
    static constexpr int32_t kBar = 5910;
    /// The label above the bar: what is being done, in the dialog itself
    /// (a title bar is not always drawn).
    static constexpr int32_t kLabel = 5911;
    static constexpr UINT_PTR kTimer = 9988;

    explicit TpWin32ProgressDialog(TpProgressController* controller);
    ~TpWin32ProgressDialog() override;

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onTimer(UINT_PTR id) override;

    /// Cancel enabled and focused, then the dialog ends with 0.
    void close();
    void enableCancel(bool enable);
    void setProgress(float value);
    bool cancelDisabled() const { return cancelDisabled_; }

private:
    TpProgressController* controller_;
    bool cancelDisabled_ = false;
};
