#pragma once

#include <cstdint>

/// What the main-menu commands need of the tools and dialogs that are built
/// above the document window; the program fills the entries at start-up.
/// An empty entry does nothing (the command then does only its own part).
struct TpMenuCommandHooks {
    /// Ends an active line, oval, rectangle or polyline shape.
    void (*endActiveShape)() = nullptr;
    /// Makes the select tool current unless the lasso is, and selects the
    /// whole canvas with that tool.
    void (*selectAll)() = nullptr;
    /// Makes the select tool current unless the lasso is, and asks it to
    /// paste.
    void (*requestPaste)() = nullptr;
    /// Whether the current layer is visible and not locked.
    bool (*isCurrentLayerEditable)() = nullptr;
    /// Crops to the selection of the lasso or the select tool.
    void (*cropToSelection)() = nullptr;
    /// Whether there is a selection for `cropToSelection` to crop to.
    bool (*hasSelectionToCrop)() = nullptr;
    /// Suspends the current tool and closes the guides.
    void (*suspendToolAndGuides)() = nullptr;
    /// Makes the tool of that id current.
    void (*setCurrentTool)(int32_t toolId) = nullptr;
    /// The window controller's dialogs: add image, and the adjustments
    /// (0 brightness/contrast, 1 hue/saturation, 2 colour balance).
    void (*showAddImage)() = nullptr;
    void (*showAdjustment)(int32_t kind) = nullptr;
    /// The Canvas Size dialog, and the resize it asks for.
    void (*showCanvasSize)() = nullptr;
    /// The Image Size dialog, and the resample it asks for.
    void (*showImageSize)() = nullptr;
    /// The symmetry tool: whether it is active, its refresh, its
    /// activation.
    bool (*isSymmetryToolActive)() = nullptr;
    void (*refreshSymmetryTool)() = nullptr;
    void (*activateSymmetryTool)() = nullptr;
};

/// The handlers of the main menu's edit and image commands and of the
/// commands that concern the whole program (a new blank document, the
/// interface reset, the clean-up of the exchange folder shared with the
/// sibling product). The main window's menu and the marking menus call the
/// same handlers. Each performs its action through the action manager by
/// its registered name, so that a recording keeps it; an action that is not
/// registered does nothing.
///
/// Ownership: the application object owns it; it has no state.
/// Threads: UI thread.
class TpSketchMenuCommands {
public:
    /// The crop tool's id.
    static constexpr int32_t kCropTool = 16;
    /// The warp tool's id.
    static constexpr int32_t kWarpTool = 23;

    TpSketchMenuCommands() = default;
    TpSketchMenuCommands(const TpSketchMenuCommands&) = delete;
    TpSketchMenuCommands& operator=(const TpSketchMenuCommands&) = delete;

    static TpMenuCommandHooks& hooks();

    /// Commits the tools' pending edits and performs a "FileNew" action.
    void newDocument();
    /// Resets every preference group to its defaults (flag 16).
    void broadcastInterfaceReset();
    /// Empties the folder through which pictures go to the sibling product.
    void clearExchangeFolder();

    void selectAll();
    /// Commits the tools' pending edits.
    void deselect();
    void clear();
    void copy();
    void copyMerged();
    void paste();
    void cut();
    void cropToSelection();
    void crop();
    void addImage();
    void brightnessContrast();
    void hueSaturation();
    void colorBalance();
    void grayscale();
    void invert();
    void rotateCCW();
    void rotateCW();
    void mirrorCanvas();
    void flipCanvasVertically();
    void mirrorLayer();
    void flipLayerVertically();
    /// Commits the tools' pending edits and makes the warp tool current,
    /// which puts its grips on the current layer.
    void warpLayer();
    /// Toggle the mirror across the vertical (X) or horizontal (Y) centre
    /// line, then refresh the symmetry tool when it is active, else
    /// activate it.
    void symmetryX();
    void symmetryY();

    static bool isSymmetryXOn();
    static bool isSymmetryYOn();

private:
    void flip(bool vertical, bool layerOnly);
    void toggleSymmetry(bool& flag);
};
