#pragma once

class TpSketchWindowController;

/// The object that runs the main menu's commands that concern the whole
/// program: a new blank document, the full interface reset, and the
/// clean-up of the exchange folder shared with the sibling product.
///
/// Ownership: the application object owns it.
/// Threads: UI thread.
class TpSketchMenuCommands {
public:
    TpSketchMenuCommands() = default;
    TpSketchMenuCommands(const TpSketchMenuCommands&) = delete;
    TpSketchMenuCommands& operator=(const TpSketchMenuCommands&) = delete;

    /// Commits the tools' pending edits and performs a "FileNew" action.
    void newDocument();
    /// Resets every preference group to its defaults (flag 16).
    void broadcastInterfaceReset();
    /// Empties the folder through which pictures go to the sibling product.
    void clearExchangeFolder();
};
