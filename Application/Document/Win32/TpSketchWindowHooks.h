#pragma once

#include <cstdint>

/// The main window's calls into the services and panes built beside or
/// above the document window: printing, mail, the about and loop dialogs,
/// updates, the sibling product, preferences, the pucks, the lagoon and
/// tablet input. The program
/// fills the entries at start-up. A menu command whose entry is empty
/// beeps; a message whose entry is empty does nothing.
///
/// Threads: filled at start-up, read on the UI thread.
struct TpSketchWindowHooks {
    // Shell services.
    void (*pageSetup)() = nullptr;
    /// Whether the page set-up can ask the user anything here; without it
    /// (or while it answers false) Page Setup is greyed.
    bool (*canSetUpPage)() = nullptr;
    void (*print)() = nullptr;
    void (*sendMail)() = nullptr;
    void (*showAbout)() = nullptr;
    /// The paint core's diagnostic window, shown and refreshed.
    void (*showPaintCoreInfo)() = nullptr;
    /// The loop parameters dialog over the playback settings.
    void (*showLoopParameters)(int32_t& loopCount, float& speed) = nullptr;
    void (*checkForUpdates)() = nullptr;
    void (*updateMonitorCheck)() = nullptr;
    /// WM_APP + 16: tell the user when a newer release is known.
    void (*notifyIfNewer)() = nullptr;
    /// Opens the "news" web link.
    void (*openNews)() = nullptr;
    /// Whether the sibling product is installed; its command.
    bool (*isDesignerAvailable)() = nullptr;
    void (*openInDesigner)() = nullptr;

    // Dialogs and panes.
    /// The options of a format ("JPEG", "PNG", ...) asked before a file of
    /// it is saved; false abandons the save. Empty: saved as it is.
    bool (*saveOptions)(const char16_t* formatName) = nullptr;
    /// The preferences dialog at its start page.
    void (*showPreferences)(int32_t startPage) = nullptr;
    /// The pen's "Stylus Responsiveness" and "Steady Stroke" dialogs.
    void (*showPenPressure)() = nullptr;
    void (*showSteadyStroke)() = nullptr;
    void (*toggleColorPuck)() = nullptr;
    bool (*isColorPuckShown)() = nullptr;
    void (*toggleBrushPuck)() = nullptr;
    bool (*isBrushPuckShown)() = nullptr;
    /// The floating "Brush Properties" editor: showing or hiding it, and
    /// whether it shows.
    void (*toggleBrushEditor)() = nullptr;
    bool (*isBrushEditorShown)() = nullptr;
    /// The lagoon's hot spots: whether they show, and showing them or not.
    bool (*lagoonHotSpotsShown)() = nullptr;
    /// Puts the panes and palettes back where they start (the layout's
    /// preference reset); filled once the window has panes to lay out.
    void (*resetLayout)() = nullptr;
    void (*setLagoonHotSpotsShown)(bool shown) = nullptr;

    // Input.
    /// Stops and restarts the tablet input of the canvas window.
    void (*restartTabletInput)() = nullptr;

    /// Releases what the views and controllers keep until the program
    /// ends (cached images, process-wide texts); run when the main window
    /// goes.
    void (*releaseAtExit)() = nullptr;
};

/// The process-wide table.
TpSketchWindowHooks& sketchWindowHooks();
