#pragma once

#include "Components/Platform/Dialogs/FileDialogs.h"

#include <string>

/// The file dialogs shown on a display: GTK 3's file chooser
/// (GtkFileChooserNative, so a desktop portal serves it where one runs).
/// The chooser shows the dialog's title, its filters (the one at
/// nFilterIndex first), its initial folder and the file name in
/// lpstrFile; an open dialog accepts only existing files, a save dialog
/// asks before replacing one. While it is open the owner's top-level window
/// is disabled and its queue keeps painting; the chooser stays above the
/// owner (transient for its X window) and opens centred on it.
/// Threads: the UI thread that owns the owner window.
namespace PlatFileChooser {

enum class Outcome {
    Chosen,     ///< `path` holds the chosen file (absolute, UTF-8)
    Cancelled,  ///< the user closed the chooser without a file
    Unavailable ///< GTK could not start (no display for it)
};

/// The file system's answers both dialogs' checks take: whether the path
/// is a folder, whether anything is there, and the folder a path names a
/// file of ("." for a bare name, "/" at the root).
bool isDirectory(const std::string& path);
bool exists(const std::string& path);
std::string parentOf(const std::string& path);

/// Runs the chooser; on Chosen `filterIndex` (1-based) holds the filter in
/// use when the file was chosen, 0 when the dialog has none.
Outcome run(const OPENFILENAMEW& ofn, bool open, const std::string& title, std::string* path,
            DWORD* filterIndex);

} // namespace PlatFileChooser
