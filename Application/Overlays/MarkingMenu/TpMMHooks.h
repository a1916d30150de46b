#pragma once

#include <cstdint>

class TpSketchMenuCommands;

/// What the marking-menu tool and its command dispatcher ask of the
/// program and of the subsystems built above this one. The program fills
/// the entries once at start-up; an entry left null means the thing is not
/// there: no main-menu command object (its commands are then skipped), no
/// file (menus are not saved or loaded), no pane, editor or library (their
/// steps are skipped), every menu item enabled.
/// Threads: filled and read on the UI thread.
struct TpMMHooks {
    /// The main-menu command object, once the application runs; else null.
    TpSketchMenuCommands* (*menuCommands)() = nullptr;
    /// Whether the main menu's command of that id can run now (clear, copy,
    /// paste, cut, crop to selection, add image, delete, merge down, merge
    /// all, edit text layer).
    bool (*isMenuCommandEnabled)(int32_t commandId) = nullptr;
    /// The saved marking menus written to, or read from, the menu file.
    void (*saveMarkingMenus)() = nullptr;
    void (*loadMarkingMenus)() = nullptr;
    /// The brush pane is shown (the pane interface is on).
    void (*showBrushPane)() = nullptr;
    /// The marker-colour library forgets its chosen colour.
    void (*clearColorLibrarySelection)() = nullptr;
    /// The layer pane's command of the key (layer add, delete, merge,
    /// blend modes and the like); other keys are ignored there.
    void (*layerPaneCommand)(int32_t key) = nullptr;
    /// The notification pane is shown.
    void (*showNotificationPane)() = nullptr;
    /// The window controller's full-screen state.
    bool (*isFullScreen)() = nullptr;
};

TpMMHooks& markingMenuHooks();
