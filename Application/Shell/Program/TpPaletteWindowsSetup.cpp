/*
 * Connects the floating tool palette and layers editor to the program's show, hide, refresh and
 * tool-selection hooks, and does so only when the palette interface is enabled. The layers editor
 * is owned here and made on first use, while the tool palette is made by a registered factory and
 * kept elsewhere. Where another part already holds a hook that is needed, the earlier function is
 * remembered and called first. Queries, refreshes and hiding leave windows that were never made
 * alone; closing withdraws the shared pointer to the editor before destroying it.
 */
#include "Application/Shell/Program/TpPaletteWindowsSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Dialogs/Win32/TpWin32ToolPaletteDialog.h"
#include "Application/Dialogs/Win32/TpWinToolPaletteController.h"
#include "Application/PaneViews/LayerPane/Win32/TpWin32LayersEditorDialog.h"
#include "Application/PaneViews/LayerPane/Win32/TpWinLayersEditorController.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpBrushPaletteSetup.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Platform/Window/Windows.h"

#include <memory>

namespace {

// Null until the editor is first shown, so users other than layersEditor() must check it.
std::unique_ptr<TpWinLayersEditorController> gLayersEditor;

/// The editor window, made over the main window on first use.
TpWinLayersEditorController& layersEditor() {
    // The new controller is published through setLayersEditorController as a bare pointer, while
    // ownership stays here; closePaletteWindows has to withdraw it again.
    if (!gLayersEditor) {
        gLayersEditor = std::make_unique<TpWinLayersEditorController>(mainWindowHandle());
        setLayersEditorController(gLayersEditor.get());
    }
    return *gLayersEditor;
}

bool layersEditorShown() {
    return gLayersEditor && gLayersEditor->isVisible();
}

void refreshLayersEditor() {
    if (gLayersEditor)
        gLayersEditor->refresh(true, false);
}

TpWinToolPaletteController* toolPalette() {
    // The cast is unchecked and relies on the factory registered in installPaletteWindows, which
    // makes this very type.
    return static_cast<TpWinToolPaletteController*>(getToolPaletteController());
}

TpWinToolPaletteController* toolShownPalette() {
    TpToolPaletteController* palette = existingToolPaletteController();
    return palette && palette->isVisible() ? static_cast<TpWinToolPaletteController*>(palette)
                                           : nullptr;
}

bool toolPaletteShown() {
    TpToolPaletteController* palette = existingToolPaletteController();
    return palette && palette->isVisible();
}

// The layer opacity label leaves the canvas's upper edge for its lower one
// while the tool palette is shown with its stored top in the lower half of
// the main window.
bool paletteInLowerHalf() {
    if (!toolPaletteShown())
        return false;
    RECT host{};
    if (!mainWindowHandle() || !GetWindowRect(mainWindowHandle(), &host))
        return false;
    int32_t x = 0, y = 0;
    TpModelessDialogManager::instance().getToolPalettePosition(x, y);
    // The height is halved in floating point and the comparison is strict. With a main window from
    // 100 to 900 the middle is 500, so a stored top of 501 counts as the lower half and 500 does
    // not.
    return double(y) > double(host.top) + double(host.bottom - host.top) / 2;
}

} // namespace

void installPaletteWindows() {
    if (!TpModelessDialogManager::isPaletteUIEnabled())
        return;
    setToolPaletteFactory([]() -> TpToolPaletteController* {
        return new TpWinToolPaletteController(mainWindowHandle());
    });
    // A function-local static can be used in a lambda without being captured, and only a
    // captureless lambda converts to a plain function pointer. It is also set just once, so it
    // keeps the function found at the first installation.
    static bool (*const previousNearBottom)() = TpLayersEditorController::opacityLabelNearBottom;
    TpLayersEditorController::opacityLabelNearBottom = [] {
        return (previousNearBottom && previousNearBottom()) || paletteInLowerHalf();
    };
    // A tool change reaches the palette's buttons only if the palette exists; it is not made for
    // this.
    toolServices().selectPaletteTool = [](int32_t toolId, bool on) {
        if (TpToolPaletteController* palette = existingToolPaletteController())
            palette->selectTool(toolId, on);
    };

    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.toolPalette = [] { toolPalette()->show(); };
    shows.layersEditor = [] { layersEditor().show(); };
    TpModelessDialogManager::setDialogShows(shows);

    TpActionHooks& hooks = actionHooks();
    hooks.shownLayersEditorWindow = []() -> HWND {
        return layersEditorShown() ? gLayersEditor->dialog()->getHwnd() : nullptr;
    };
    hooks.blockLayersEditorUpdate = [](bool block, bool refresh) {
        if (gLayersEditor)
            gLayersEditor->blockUpdate(block, refresh);
    };
    hooks.refreshLayersEditor = &refreshLayersEditor;
    paintHostHooks().refreshLayersEditor = &refreshLayersEditor;
    // A new or opened document makes a stack, whose layers-changed report
    // is the moment to follow that document's undo state.
    static void (*const previousRefresh)() = paintHostHooks().refreshLayerPane;
    // The earlier refresh, such as the layer pane's, still runs first. installLayerPane assigns
    // this hook outright, so it has to run before this function or the chain is lost. The undo
    // state is connected only for a shown palette, but the layers editor is refreshed whenever it
    // exists.
    paintHostHooks().refreshLayerPane = [] {
        if (previousRefresh)
            previousRefresh();
        if (toolPaletteShown())
            existingToolPaletteController()->connectUndoState();
        refreshLayersEditor();
    };

    // Showing may make the palette, whereas hiding only looks for an existing one, so no window is
    // made just to be hidden.
    const auto showOrHideToolPalette = [](bool show) {
        if (show)
            toolPalette()->show();
        else if (TpToolPaletteController* palette = existingToolPaletteController())
            palette->hide();
    };
    registerEditorWindow(TpEditorWindow::ToolPalette, {&toolPaletteShown, showOrHideToolPalette});
    const auto showOrHideLayersEditor = [](bool show) {
        if (show)
            layersEditor().show();
        else if (gLayersEditor)
            gLayersEditor->hide();
    };
    registerEditorWindow(TpEditorWindow::LayersEditor,
                         {&layersEditorShown, showOrHideLayersEditor});
}

void raisePaletteWindows() {
    if (!TpModelessDialogManager::isPaletteUIEnabled())
        return;
    // The window keeps its place and size and is not activated, so raising it doesn't take the
    // keyboard focus. Null and hidden windows are passed over.
    const auto raise = [](HWND window) {
        if (window && IsWindowVisible(window))
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    };
    // Each raise puts its window above the ones before it, so where they overlap the brushes end
    // up over the tools, and the tools over the layers editor.
    if (layersEditorShown())
        raise(gLayersEditor->dialog()->getHwnd());
    if (TpWinToolPaletteController* palette = toolShownPalette())
        raise(palette->dialog()->getHwnd());
    raise(brushPaletteWindow());
}

void closePaletteWindows() {
    // The shared pointer is cleared before the controller is destroyed, so it can't be fetched
    // while dangling. When neither window was made, resetting the empty owner does nothing.
    setLayersEditorController(nullptr);
    gLayersEditor.reset();
    deleteToolPaletteController();
}
