#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class TpBrushPaletteController;
class TpBrushStrokePainter;

/// What the brush library layouts ask of the brush pane and its controller,
/// which are built above them: the pane controller fills the table when it
/// is made and empties it when it goes. An empty entry means the pane is not
/// there: a press selects nothing, a rename is refused, no menu opens.
///
/// The stroke painter of the previews is the brush editor's; while it has
/// not filled its entry, previews paint one dab of the current brush.
/// Threads: UI thread only.
struct TpBrushLibraryHooks {
    /// Makes the preset the current brush (through a recorded brush change).
    void (*selectBrushPreset)(int32_t presetId) = nullptr;
    /// Renames the library's group; false when the index names no group or
    /// the group's name is fixed.
    bool (*renameGroup)(int32_t groupIndex, const ktString::IString& name) = nullptr;
    /// Pops up the group marking menu at the screen point, performs the
    /// chosen command and answers its id, -1 when nothing was chosen.
    int32_t (*popupGroupMenu)(int32_t x, int32_t y) = nullptr;
    /// Rebuilds the library view on the next turn of the loop.
    void (*scheduleLibraryRefresh)() = nullptr;
    /// The pane controller's brush palette controller, or null.
    TpBrushPaletteController* (*paletteController)() = nullptr;

    // What the palette controller's proxy asks of the pane.
    /// Refills the quick-access lines, rebuilds the library and marks the
    /// current preset.
    void (*refreshAll)() = nullptr;
    /// Shows or hides the pane after the "Brush Palette Visible" preference.
    void (*applyVisibility)() = nullptr;
    /// Repaints the pane.
    void (*redrawPane)() = nullptr;
    /// Puts the pane back at the place its preferences give (its default
    /// place after they were reset), shown or hidden as they say.
    void (*resetPlacement)() = nullptr;
    /// The pane's window as the owner of file dialogs (a platform handle),
    /// null when it has none.
    void* (*dialogOwner)() = nullptr;

    // What the palette controller asks of the marking menus (above it).
    /// Whether a marking menu holds the preset's command.
    bool (*markingMenusUse)(int32_t presetId) = nullptr;
    /// The marking menus read their brush commands again (after a reset).
    void (*reloadMarkingMenuBrushes)() = nullptr;

    // What the brush palette asks of the windows above it.
    /// Runs the new brush dialog: true when confirmed, with whether the
    /// brush is based on the current one, the kind of a new brush, or a
    /// brush file to import. Empty: the dialog is not there and a new brush
    /// is never made.
    bool (*runNewBrushDialog)(bool& basedOnCurrent, int32_t& brushKind,
                              ktString::IString& brushFile) = nullptr;
    /// Asks for a brush set's name near the screen point: true when
    /// confirmed, with the name typed. Empty: renaming is refused.
    bool (*editBrushSetName)(TpBrushPaletteController& palette, ktString::IString& name, int32_t x,
                             int32_t y) = nullptr;
    /// The brush resize pad and the brush properties window.
    bool (*isBrushResizePadShown)() = nullptr;
    void (*toggleBrushResizePad)() = nullptr;
    bool (*isBrushEditorShown)() = nullptr;
    void (*showBrushEditor)(bool show) = nullptr;
    /// Shows or hides the brush views (the action "DisplayEditors" for the
    /// brushes).
    void (*toggleBrushViews)() = nullptr;

    /// A stroke painter for pixelWidth x pixelHeight into the layer stack,
    /// owned by the caller.
    TpBrushStrokePainter* (*makeStrokePainter)(int32_t pixelWidth, int32_t pixelHeight,
                                               int32_t stack) = nullptr;
};

/// The process's table (all entries empty at first).
TpBrushLibraryHooks& brushLibraryHooks();
