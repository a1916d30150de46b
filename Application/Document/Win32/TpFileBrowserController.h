#pragma once

#include "Components/Base/Utility/ktString.h"

#include <memory>

class TpFileBrowserControllerImpl;

/// One request for a file name of the window controller's open, save and
/// save-a-copy commands. It is answered by the gallery when a cloud service
/// is available and the default file location, else by the system's file
/// dialogs; the gallery's "Go to Local Browser" hands the rest of the
/// request to the system dialogs (a typed save name goes along). Made on
/// the stack for one request: set the initial folder (and for a save the
/// proposed name), browse, then read `selectedPath`.
///
/// Threads: UI thread.
class TpFileBrowserController {
public:
    TpFileBrowserController();
    ~TpFileBrowserController();
    TpFileBrowserController(const TpFileBrowserController&) = delete;
    TpFileBrowserController& operator=(const TpFileBrowserController&) = delete;

    void setInitialFolder(const ktString::IString& folder) { initialFolder_ = folder; }
    void setFileName(const ktString::IString& name) { fileName_ = name; }

    /// True with a path chosen.
    bool browseForOpen();
    /// True with a path chosen; copy for a save-a-copy request.
    bool browseForSave(bool copy);
    /// The chosen path; read it only after a browse answered true.
    ktString::IString selectedPath() const;
    /// Whether the read-only box was ticked in the open dialog.
    bool readOnlyChosen() const;

    /// Index 0 the system browser, 1 the gallery (null when the program
    /// installed no gallery); made once; any other index null.
    TpFileBrowserControllerImpl* implementation(int index);
    /// The browser that serves the request: chosen at the first call.
    TpFileBrowserControllerImpl* current();
    /// Which browser serves the request: -1 not chosen yet, 0 system, 1
    /// gallery.
    int choice() const { return choice_; }
    /// Whether the first available service is the default location.
    static bool galleryIsDefault();

    /// The gallery browser's maker, installed by the program (the gallery
    /// lives above this library). Null: no gallery.
    using GalleryFactory = TpFileBrowserControllerImpl* (*)();
    static void setGalleryFactory(GalleryFactory factory);

    /// "Image Files" with every readable pattern, each reading plug-in's
    /// entries, then "All Files (*.*)".
    static ktString::IString openFilter();
    /// Each writing plug-in's entries.
    static ktString::IString saveFilter();
    /// "tif" or "psd" as "Default save format is Tiff" says.
    static ktString::IString defaultExtension();

private:
    bool run(bool open, bool copy);

    std::unique_ptr<TpFileBrowserControllerImpl> implementations_[2];
    int choice_ = -1;
    ktString::IString initialFolder_;
    ktString::IString fileName_;
};
