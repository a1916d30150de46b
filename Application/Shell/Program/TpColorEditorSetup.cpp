/*
 * Joins the colour editor to the action, tool, editor and dialog hooks. The view-colour and
 * preview hooks hold a single function each, so the set-up saves the one it finds and puts its own
 * in front. Colours meant for this editor end here and those for other views go on to the saved
 * function, while previews go to both. Colour, preview and picking calls ask for an existing
 * controller and pass over the editor when there is none.
 */
#include "Application/Shell/Program/TpColorEditorSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Editors/TpColorEditorController.h"
#include "Application/Editors/TpColorEditorHooks.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

namespace {

constexpr int kEyeDropperToolId = 9;

using ViewColorCall = void (*)(TpColorView, const ktColor&, const void*);
using PreviewCall = void (*)(const ktColor&, const void*);

// The functions found in the two hooks at set-up; either may be null, so both are tested before
// the call.
ViewColorCall gPreviousViewColor = nullptr;
PreviewCall gPreviousPreview = nullptr;

void showColorEditor() {
    TpColorEditorController::show(TpSketchWindowController::current());
}

bool colorEditorShown() {
    TpColorEditorController* controller = existingColorEditorController();
    return controller && controller->isShown();
}

void colorEditorShow(bool show) {
    if (show)
        showColorEditor();
    else
        TpColorEditorController::hide();
}

void colorEditorViewColor(TpColorView view, const ktColor& color, const void* source) {
    if (view == TpColorView::ColorEditor) {
        if (TpColorEditorController* controller = existingColorEditorController())
            controller->onColorChanged(color, source);
        // Returns even when no editor exists: a colour addressed to this view is not passed down
        // the chain.
        return;
    }
    if (gPreviousViewColor)
        gPreviousViewColor(view, color, source);
}

void colorEditorPreview(const ktColor& color, const void* source) {
    if (TpColorEditorController* controller = existingColorEditorController())
        controller->previewColor(color);
    // Passed on whether or not the editor took the preview, since other displays may show the same
    // picked colour.
    if (gPreviousPreview)
        gPreviousPreview(color, source);
}

// The editor's eye-dropper button: a lent eye dropper (a held key) is left
// alone; otherwise the button switches the tool on, or back to the one
// before it.
void toggleEyeDropperTool() {
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    if (tools.isTemporaryTool(kEyeDropperToolId))
        return;
    // Any other lent tool is ended before the current tool is read, because the choice below
    // depends on it.
    tools.endTemporaryTool();
    // The first test matters when there is no current tool and the eye dropper is not found
    // either: two null pointers would compare equal and count as the eye dropper being on.
    const bool current =
        tools.currentTool() && tools.currentTool() == tools.findTool(kEyeDropperToolId);
    if (current)
        tools.switchToPreviousTool();
    else
        tools.setCurrentTool(kEyeDropperToolId);
}

} // namespace

void installColorEditor() {
    TpActionHooks& hooks = actionHooks();
    registerEditorWindow(TpEditorWindow::ColorEditor, {&colorEditorShown, &colorEditorShow});
    // Without this test a second call would save `colorEditorViewColor` as its own predecessor,
    // and a colour for another view would then recurse without end.
    if (hooks.setViewColor != &colorEditorViewColor) {
        gPreviousViewColor = hooks.setViewColor;
        hooks.setViewColor = &colorEditorViewColor;
    }

    TpToolServices& services = toolServices();
    services.colorEditorPicking = [](bool on) {
        if (TpColorEditorController* controller = existingColorEditorController())
            on ? controller->eyeDropperOn() : controller->eyeDropperOff();
    };
    // The same guard for the preview chain, which would otherwise call itself on each preview.
    if (services.previewPickedColor != &colorEditorPreview) {
        gPreviousPreview = services.previewPickedColor;
        services.previewPickedColor = &colorEditorPreview;
    }

    TpColorEditorHooks& editor = colorEditorHooks();
    editor.selectPaintingTool = [] { TpSketchToolManager::instance().selectBrushTool(); };
    editor.toggleEyeDropper = &toggleEyeDropperTool;
    editor.lagoonColor = [](ktColor& color) {
        TpSketchViewController* view = TpSketchViewController::current();
        // On false the caller's colour is left untouched.
        if (!view)
            return false;
        color = view->lagoonColor();
        return true;
    };

    TpModelessDialogManager::DialogShows shows = TpModelessDialogManager::dialogShows();
    shows.colorEditor = &showColorEditor;
    TpModelessDialogManager::setDialogShows(shows);
}
