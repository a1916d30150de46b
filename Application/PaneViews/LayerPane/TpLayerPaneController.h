#pragma once

#include "Application/Panes/TpPaneController.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class TpLayerPane;
class TpLayersEditorControllerProxy;

/// The one way between the rest of the program and the layer pane: it
/// shows and hides the pane (keeping "Layers Editor Visible" and "Layers
/// Editor Position"), refreshes it after layer changes, answers the rows'
/// questions about the stack and carries their requests to the layers
/// editor logic, which records them as actions.
/// Lifetime: a process-wide singleton (getLayerPaneController).
/// Threads: UI thread only.
class TpLayerPaneController : public TpPaneController {
public:
    TpLayerPaneController();
    ~TpLayerPaneController() override;

    bool show() override;
    void hide() override;
    void onCloseRequested() override;
    void onMoved() override { savePosition(); }
    ktUI::Window* window() override;
    /// The layer pane, made on first use.
    TpLayerPane* pane();

    void savePosition();
    void applyVisibilityPreference();
    /// After a preference reset (Window > Default Layout among them) the
    /// pane follows its reset place and visibility.
    void onPreferencesResetDone(int32_t kinds) override;

    // Refreshing.
    void showLayer(bool force);
    /// Another stack became current (another document, or back after an
    /// open that failed): the rows are made again from it, also while the
    /// pane is hidden, whose next drawing then rebuilds them.
    void followNewStack();
    void blockUpdate(bool block, bool refresh);
    bool isUpdateBlocked() const;
    bool shouldSkipRefresh();
    void refreshLayerCount();
    bool isViewUpdateHeld();
    void syncScale();

    // Geometry of the rows.
    int rowWidth() const;
    int rowHeight() const;
    int32_t listedLayerCount();
    int32_t layerCount();
    int32_t tempSelectionIndex();
    bool hasManyMarkedLayers();

    // Layer state by position.
    int32_t currentLayerIndex();
    bool isCurrentLayer(int32_t position);
    bool isTextLayer(int32_t position);
    /// A layer of the editor's own that the list neither counts nor shows.
    bool isAuxiliaryLayer(int32_t position);
    int32_t colorLabel(int32_t position);
    bool isLayerLocked(int32_t position);
    bool isLayerHidden(int32_t position);
    bool isTransparencyLocked(int32_t position);
    int32_t currentBlendMode();
    float currentOpacity();

    // Requests.
    void selectLayer(int32_t position);
    /// Records and performs the move of a layer ("ReorderLayers").
    void reorderLayer(int32_t from, int32_t to);
    /// The move itself: the layer at from ends at to; nothing when equal.
    void moveLayerNow(int32_t from, int32_t to);
    void selectLayerAbove();
    void selectLayerBelow();
    void addLayer();
    uint32_t beginOpacityChange();
    void setOpacity(float opacity, bool final);
    void resetLayersEditor();
    ilImageRef renderThumbnail(int32_t position, bool highlighted, bool dropAbove, bool dropBelow);
    void setColorLabel(int32_t position, int32_t label);
    void setBlendOperation(int32_t command);
    void selectRow(int32_t position);
    void recordVisibility(bool hide, int32_t position);
    void recordTransparencyLock(int32_t position);
    void recordTransparencyUnlock(int32_t position);
    void importImageCommand();
    void addTextLayerCommand();
    void clearCommand();
    bool performOperation(int32_t command, int32_t position, const char* text);
    /// A layer command from a menu or a key, recorded on the current layer:
    /// 590 add, 592 delete, 593 and 594 merges, 595-601 lock, hide,
    /// duplicate and transparency lock, 613-616 blend modes, 621 rasterize;
    /// others are left to their owners.
    /// Asks before a merge that loses hidden layers (merge down of a
    /// hidden layer or onto one) or flattens locked ones (merge all);
    /// false when the user cancels or there is nothing below to merge into.
    bool confirmMerge(bool all);
    void executeOperation(int32_t command);

    // The row's two marking menus: sixteen ring items (even numbers used),
    // each a command id (0 none) and an enabled flag.
    /// The layer operations menu made ready for the layer at the position.
    void prepareLayerMenu(int32_t position);
    /// The colour label menu made ready for the layer's label.
    void prepareColorLabelMenu(int32_t position);
    int32_t layerMenuCommand(int item) const { return layerMenu_[item]; }
    bool layerMenuEnabled(int item) const { return layerMenuEnabled_[item]; }
    int32_t colorMenuCommand(int item) const { return colorMenu_[item]; }
    /// The layer operations menu (a text layer's too) at a screen point:
    /// the chosen command is executed and answered; below 1 for none.
    int32_t showRowMenu(int32_t position, float x, float y, bool menuFlag);
    /// The colour label menu: a chosen label is recorded (639-646) and
    /// answered; -1 for none.
    int32_t showColorLabelMenu(int32_t position, float x, float y);
    void recordColorLabel(int32_t command, int32_t position);

    // Enable tests of the layer commands.
    bool canDeleteLayer();
    bool canMergeDown();
    bool canMergeAll();

    // The selection tool around pane gestures.
    void commitSelection();
    void updateSelectionTool(int32_t position, bool force);

    TpLayersEditorControllerProxy* editor() const { return editor_; }

private:
    void recordRowOperation(int32_t command, int32_t position);

    TpLayersEditorControllerProxy* editor_ = nullptr;
    int32_t layerMenu_[16] = {};
    bool layerMenuEnabled_[16] = {};
    int32_t colorMenu_[16] = {};
};

/// The controller, made on first use and destroyed at exit.
TpLayerPaneController* getLayerPaneController();
/// The controller when it exists, else null.
TpLayerPaneController* existingLayerPaneController();

/// What the layer pane asks of the program above it: the marking-menu
/// tool's command runner (import image, text layer) and the selection
/// tool's four operations. Null entries do nothing.
struct TpLayerPaneHooks {
    void (*executeCommand)(int32_t command) = nullptr;
    bool (*hasSelection)() = nullptr;
    void (*commitSelection)() = nullptr;
    void (*dropFloatingSelection)() = nullptr;
    void (*retargetSelection)() = nullptr;
    void (*updateToolCursor)() = nullptr;
    void (*clearLayer)() = nullptr;
    bool (*isViewUpdateHeld)() = nullptr;
    /// Answer of runMarkingMenu when the menu, nothing chosen, was pressed
    /// again at its centre: the click that opened it began a double click.
    static constexpr int32_t kMenuPressedAgain = -2;
    /// Shows a marking menu of sixteen ring items (command ids, 0 none;
    /// enabled flags) at a screen point; the chosen command, -1, or
    /// kMenuPressedAgain.
    int32_t (*runMarkingMenu)(const int32_t commands[16], const bool enabled[16], float x, float y,
                              bool showOnClick) = nullptr;
    /// A row drag begins: without layered panel windows (which show the
    /// row's picture as the cursor) the program shows its "drag.cur"
    /// cursor and answers true.
    bool (*showDragCursor)() = nullptr;
};
TpLayerPaneHooks& layerPaneHooks();
