/*
 * Toggles or sets the visibility of the windows behind an editor number. perform asks windowsOf
 * for the windows of the interfaces in use and passes each to toggle, which works through the
 * hooks. The member show is output when live and input in playback, so getParameters has to follow
 * perform to save the new state.
 */
#include "Application/Actions/TpDisplayEditorsAction.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpActionParameters.h"
#include "Application/Actions/ktActionManager.h"

using namespace TpActionParameters;

namespace {

bool paneUI() {
    const TpActionHooks& hooks = actionHooks();
    return hooks.isPaneUIEnabled && hooks.isPaneUIEnabled();
}

bool paletteUI() {
    const TpActionHooks& hooks = actionHooks();
    return hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled();
}

/// The windows of the editor number, in the order they are handled; those
/// of an interface not in use are left out.
int windowsOf(int32_t whichEditor, TpEditorWindow out[2]) {
    // At most two entries are written, which is the size of the caller's array. With number 2 and
    // just the pane interface in use, out holds BrushPane and the count is 1.
    int count = 0;
    auto pair = [&](TpEditorWindow pane, TpEditorWindow palette) {
        if (paneUI())
            out[count++] = pane;
        if (paletteUI())
            out[count++] = palette;
    };
    switch (whichEditor) {
    case 1:
        pair(TpEditorWindow::LayerPane, TpEditorWindow::LayersEditor);
        break;
    case 2:
        pair(TpEditorWindow::BrushPane, TpEditorWindow::BrushPalette);
        break;
    case 3:
        pair(TpEditorWindow::ToolPane, TpEditorWindow::ToolPalette);
        break;
    case 4:
        out[count++] = TpEditorWindow::ColorEditor;
        break;
    case 5:
        out[count++] = TpEditorWindow::MarkerLibrary;
        break;
    default:
        break;
    }
    return count;
}

} // namespace

TpDisplayEditorsAction::TpDisplayEditorsAction() = default;
TpDisplayEditorsAction::TpDisplayEditorsAction(int32_t which) : whichEditor(which) {}
TpDisplayEditorsAction::~TpDisplayEditorsAction() = default;

void TpDisplayEditorsAction::toggle(TpEditorWindow window, bool playing) {
    const TpActionHooks& hooks = actionHooks();
    // A window that hasEditor denies leaves show as it was.
    if (!hooks.hasEditor || !hooks.hasEditor(window))
        return;
    // Without the query hook a window counts as hidden, so a live toggle asks for it to be shown.
    const bool shown = hooks.isEditorShown && hooks.isEditorShown(window);
    // Live the window toggles and the action keeps the new state, so that a
    // playback repeats the result rather than the toggle.
    if (!playing)
        show = !shown;
    // In playback a window already in the recorded state is left alone, so repeating the action
    // does not flip it.
    if (show != shown && hooks.showEditor)
        hooks.showEditor(window, show);
}

bool TpDisplayEditorsAction::perform() {
    if (whichEditor < 0)
        return false;
    // Read once so that both windows are treated the same way.
    const bool playing = ktActionManager::instance().isPlaying();
    TpEditorWindow windows[2];
    const int count = windowsOf(whichEditor, windows);
    for (int i = 0; i < count; ++i)
        toggle(windows[i], playing);
    return true;
}

ktDictionary* TpDisplayEditorsAction::getParameters() {
    ktDictionary* parameters = startDictionary(ktAction::getParameters());
    writeInt(*parameters, u"whichEditor", whichEditor);
    writeBool(*parameters, u"show", show);
    return parameters;
}

void TpDisplayEditorsAction::setParameters(ktDictionary* parameters) {
    ktAction::setParameters(parameters);
    (void)readInt(*parameters, u"whichEditor", whichEditor);
    (void)readBool(*parameters, u"show", show);
}
