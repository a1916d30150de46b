#pragma once

#include "Application/Document/Win32/TpFileBrowserControllerImpl.h"

/// The gallery as a file browser: open and save run the gallery window
/// controller; its "Go to Local Browser" answers `UseSystemBrowser` with
/// the name typed so far as the selected path. The copy flag is not used
/// by the gallery. A save run without options of the caller's gets the
/// program's options for the sketch window.
///
/// Threads: UI thread.
class TpGalleryFileBrowserControllerImpl : public TpFileBrowserControllerImpl {
public:
    int browseForOpen() override;
    int browseForSave(bool copy, TpSaveOptionController* options) override;

    /// Installs the maker of this browser into the file-browser controller.
    static void install();

private:
    int runGallery(bool open, const ktString::IString& name, TpSaveOptionController* options);
};
