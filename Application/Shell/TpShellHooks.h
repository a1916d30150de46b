#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Platform/Base/Base.h"

/// The calls of the shell services (mail, printing, the update dialogs, the
/// about box) into the subsystems built above them: the open document, the
/// main window and the dialogs of other subsystems. The program fills the
/// entries once at start-up; an entry left null means the subsystem is
/// absent, and the caller takes the case that stands for that (no document,
/// no main window, no dialog).
///
/// Threads: filled on the UI thread at start-up; read on the UI thread.
struct TpShellHooks {
    // The open document ------------------------------------------------------
    /// Whether a document is open.
    bool (*hasDocument)() = nullptr;
    /// The document's file, "" for one never saved or opened.
    ktString::IString (*documentPath)() = nullptr;
    /// Whether the document was made from a picture of the snapshot program.
    bool (*documentIsSnapshot)() = nullptr;
    /// Saves a copy of the document to the path in the format of its
    /// extension; the document's own file and changes stay as they were.
    bool (*saveDocumentCopy)(const ktString::IString& path) = nullptr;

    // The main window -----------------------------------------------------------
    /// Whether the application has its main window controller.
    bool (*hasWindowController)() = nullptr;
    /// The main window, or null while there is none.
    HWND (*mainWindow)() = nullptr;

    // Dialogs of other subsystems -------------------------------------------
    /// The mail options dialog: 1 when the user chose a format (its
    /// extension in `extension`, and in `savedPath` the file it already
    /// saved for that format, or ""), 0 when cancelled.
    int (*runMailOptions)(ktString::IString& extension, ktString::IString& savedPath) = nullptr;
};

/// The process-wide hooks.
TpShellHooks& shellHooks();
