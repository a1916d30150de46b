#pragma once

#include "Components/Platform/Base/Base.h"

#include <cstdint>

struct MSG;
class TpFileCommandTarget;
class ilImage;
class ilImageRef;
namespace ktString {
class CString;
class IString;
}
namespace ktUndo {
class Manager;
}

/// The calls of the actions layer into the subsystems built above it: the
/// current document, the layer palette and layer pane, and the dialog
/// messages of the playback pump. Each of those subsystems fills its entries
/// once at start-up, before the first action runs; an entry left null means
/// that the subsystem is absent, and the caller takes the case that stands
/// for that (no document, no palette, no pane).
///
/// Threads: filled on the UI thread at start-up; read on the UI thread.
struct TpActionHooks {
    // The current document ---------------------------------------------------
    /// The current document's undo manager, or null without a document.
    ktUndo::Manager* (*documentUndoManager)() = nullptr;
    /// Marks the current document modified or not (nothing without one).
    void (*setDocumentModified)(bool modified) = nullptr;
    /// Sets or clears the document's mark that an undo is running.
    void (*setDocumentUndoing)(bool undoing) = nullptr;
    /// The main window controller, which runs the file and document
    /// commands; null while none exists.
    TpFileCommandTarget* (*windowController)() = nullptr;

    // The canvas view ---------------------------------------------------------------
    /// Gives the canvas view of the current stack a display of the size, tells
    /// the view controller that its layout changed (showing the canvas at
    /// 100 % when the stack has no canvas box yet) and the tools that the
    /// canvas changed.
    void (*resizeCanvasDisplay)(int32_t width, int32_t height) = nullptr;

    // Adding a picture file onto the canvas ------------------------------------
    /// Whether the current layer of the current stack is shown and not
    /// locked (false without a stack).
    bool (*isCurrentLayerEditable)() = nullptr;
    /// The flattened picture of a layered file (format "PSD" or "KLV"): the
    /// file's layers merged, cut to `width` x `height` from the origin, in
    /// `out`. False when it could not be made.
    bool (*flattenLayeredFile)(const ktString::IString& path, const ktString::CString& format,
                               int32_t width, int32_t height, ilImageRef& out) = nullptr;
    /// Pastes the picture as a floating selection over the current layer
    /// with the selection tool in use; false when nothing could take it.
    bool (*pasteFloatingImage)(ilImage* image) = nullptr;

    // The layer user interface -------------------------------------------------
    /// Whether the palette interface, resp. the pane interface, is in use.
    bool (*isPaletteUIEnabled)() = nullptr;
    bool (*isPaneUIEnabled)() = nullptr;
    /// Holds (block true) or releases the updates of the layers editor
    /// palette; does nothing while no palette exists. Holds nest.
    void (*blockLayersEditorUpdate)(bool block, bool refresh) = nullptr;
    /// The same for the layer pane.
    void (*blockLayerPaneUpdate)(bool block, bool refresh) = nullptr;

    // Dialog messages that playback lets through ---------------------------------
    /// The layers editor palette's window while the palette exists and is
    /// shown, else null.
    HWND (*shownLayersEditorWindow)() = nullptr;
    /// Whether the layer pane is shown.
    bool (*isLayerPaneShown)() = nullptr;
    /// The hidden main window of the UI toolkit, which carries the panes'
    /// dialog messages.
    HWND (*fakeMainWindow)() = nullptr;
    /// Gives a message of the window to its dialog navigation.
    bool (*dialogMessage)(HWND window, MSG* message) = nullptr;
};

/// The process-wide table, all entries null until filled.
TpActionHooks& actionHooks();
