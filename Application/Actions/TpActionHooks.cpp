/*
 * Keeps two process-wide tables: the hooks through which actions reach other subsystems, and one
 * entry for each editor window. Registering a window stores its entry and points the three editor
 * hooks at functions that search the table on each call.
 */
#include "Application/Actions/TpActionHooks.h"

#include <array>
#include <cstddef>

TpActionHooks& actionHooks() {
    static TpActionHooks hooks;
    return hooks;
}

namespace {

// MarkerLibrary has to stay the last enumerator: its value 7 plus 1 gives the 8 slots.
constexpr std::size_t kEditorWindowCount =
    static_cast<std::size_t>(TpEditorWindow::MarkerLibrary) + 1;

std::array<TpEditorWindowEntry, kEditorWindowCount>& editorWindows() {
    static std::array<TpEditorWindowEntry, kEditorWindowCount> windows;
    return windows;
}

const TpEditorWindowEntry* editorWindowEntry(TpEditorWindow window) {
    const auto index = static_cast<std::size_t>(window);
    // A window exists only once show is set, so showEditor may call show untested, whereas isShown
    // may be null and then means hidden.
    if (index >= kEditorWindowCount || !editorWindows()[index].show)
        return nullptr;
    return &editorWindows()[index];
}

} // namespace

void registerEditorWindow(TpEditorWindow window, TpEditorWindowEntry entry) {
    const auto index = static_cast<std::size_t>(window);
    if (index >= kEditorWindowCount)
        return;
    editorWindows()[index] = entry;
    TpActionHooks& hooks = actionHooks();
    hooks.hasEditor = [](TpEditorWindow editor) { return editorWindowEntry(editor) != nullptr; };
    hooks.isEditorShown = [](TpEditorWindow editor) {
        const TpEditorWindowEntry* found = editorWindowEntry(editor);
        return found && found->isShown && found->isShown();
    };
    hooks.showEditor = [](TpEditorWindow editor, bool show) {
        if (const TpEditorWindowEntry* found = editorWindowEntry(editor))
            found->show(show);
    };
}
