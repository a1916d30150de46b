#pragma once

#include "Application/Document/Win32/TpFileBrowserControllerImpl.h"

/// The system's open and save dialogs over the image file manager's
/// plug-ins. A save proposes the given name's extension, or "tif" while
/// "Default save format is Tiff" is on and "psd" otherwise; a save-a-copy
/// dialog is titled "Save a Copy As". The format's options are asked by the
/// window controller after the name is chosen.
///
/// Threads: UI thread.
class TpWinSystemFileBrowserControllerImpl : public TpSystemFileBrowserControllerImpl {
public:
    int browseForOpen() override;
    int browseForSave(bool copy, TpSaveOptionController* options) override;
    bool readOnlyChosen() const override { return readOnly_; }

    /// "Image Files" with every readable pattern once, in ordinal order,
    /// then each reading plug-in's entries, then "All Files (*.*)".
    static ktString::IString openFilter();
    /// Each writing plug-in's entries, closed by "|".
    static ktString::IString saveFilter();
    /// "tif" or "psd" as "Default save format is Tiff" says.
    static ktString::IString defaultExtension();

private:
    bool readOnly_ = false;
};
