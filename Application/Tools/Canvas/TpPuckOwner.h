#pragma once

/// A tool that shows a puck and can keep it from reacting (while the pen
/// is over an on-canvas overlay such as the lagoon or a pad). The pucks
/// find the tool by its id through the tool manager and ask it, so a puck
/// that several tools share follows whichever of them is current.
/// Threads: UI thread.
class TpPuckOwner {
public:
    /// False while a recording plays back (a replayed gesture always acts);
    /// else whether the pen was last over an overlay.
    virtual bool isPuckSuppressed() const = 0;

protected:
    ~TpPuckOwner() = default;
};

/// Whether the tool of that id in the application's tool manager is a puck
/// owner that keeps its puck from reacting now; false when there is no
/// such tool.
bool isToolPuckSuppressed(int toolId);
