#pragma once

#include "Components/Base/Utility/ktString.h"

/// One request for a file name of the window controller's open, save and
/// save-a-copy commands, answered by the system's file dialogs over the
/// image file manager's plug-ins (no cloud service offers a gallery here).
/// Made on the stack for one request: set the initial folder (and for a
/// save the proposed name), browse, then read `selectedPath`.
///
/// Threads: UI thread.
class TpFileBrowserController {
public:
    TpFileBrowserController() = default;

    void setInitialFolder(const ktString::IString& folder) { initialFolder_ = folder; }
    void setFileName(const ktString::IString& name) { fileName_ = name; }

    /// The open dialog; true with a path chosen.
    bool browseForOpen();
    /// The save dialog ("Save a Copy As" for a copy); true with a path.
    /// The proposed name's extension is the default one; a name without
    /// one proposes "tif" while "Default save format is Tiff" is on, else
    /// "psd".
    bool browseForSave(bool copy);
    /// The chosen path; read it only after a browse answered true.
    const ktString::IString& selectedPath() const { return path_; }
    /// Whether the read-only box was ticked in the open dialog.
    bool readOnlyChosen() const { return readOnly_; }

    /// "Image Files" with every readable pattern, each reading plug-in's
    /// entries, then "All Files (*.*)".
    static ktString::IString openFilter();
    /// Each writing plug-in's entries.
    static ktString::IString saveFilter();
    /// "tif" or "psd" as "Default save format is Tiff" says.
    static ktString::IString defaultExtension();

private:
    ktString::IString initialFolder_;
    ktString::IString fileName_;
    ktString::IString path_;
    bool readOnly_ = false;
};
