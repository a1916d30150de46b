#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

/// The modal "New Brush" dialog (template 2020): one radio button per brush
/// kind, one for a copy of the current brush, and a button that loads a
/// brush file and ends the dialog at once.
/// Threads: UI thread only.
class TpWin32NewCustomBrushDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2020;
    /// The end code of a dialog closed by choosing a file (counted as
    /// accepted).
    static constexpr int32_t kFileChosen = 1011;

    TpWin32NewCustomBrushDialog(bool basedOnCurrent, int32_t kind);
    ~TpWin32NewCustomBrushDialog() override;

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;

    bool basedOnCurrent = true;
    int32_t kind = 0;
    ktString::IString path;

private:
    /// The open chooser for a brush file, starting in the last brush folder;
    /// true with `path` set when a file was chosen.
    bool chooseBrushFile();
};
