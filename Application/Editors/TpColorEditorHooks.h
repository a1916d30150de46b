#pragma once

class ktColor;

/// The colour editor's calls into the tools and the canvas, which live in
/// libraries the editor does not reach on its own terms; the program fills
/// them at start-up. An entry left null is a service that is absent: the
/// caller then does nothing.
/// Threads: filled and read on the UI thread.
struct TpColorEditorHooks {
    /// After a colour was picked: the painting tool of the current brush
    /// becomes current (the flood fill for the flood-fill pseudo-brush, the
    /// fill-all tool for the fill-all one, else the brush), so that a pick
    /// always returns the pen to painting.
    void (*selectPaintingTool)() = nullptr;
    /// The window's eye-dropper button was pressed: the eye dropper is
    /// switched on, or back to the tool before it.
    void (*toggleEyeDropper)() = nullptr;
    /// The current colour of the canvas view's corner lagoon; false
    /// without one.
    bool (*lagoonColor)(ktColor& color) = nullptr;
};

/// The process-wide table, all entries null until filled.
TpColorEditorHooks& colorEditorHooks();
