#pragma once

#include "Application/Actions/ktAction.h"

#include <cstdint>

enum class TpEditorWindow;

/// Shows or hides an editor window: 1 the layers (layer pane and layers
/// editor palette), 2 the brushes (brush pane and brush palette), 3 the
/// tools (tool pane and tool palette), 4 the colour editor, 5 the
/// marker-colour library; the panes with the pane interface, the palettes
/// with the palette interface. Live, each window toggles and "show" keeps
/// the new state; in playback "show" is applied as recorded. Registered as
/// "DisplayEditors"; parameters "whichEditor" (int, -1) and "show" (bool,
/// true). False for a negative whichEditor; other values that name no
/// editor touch nothing.
/// Threads: UI thread.
class TpDisplayEditorsAction : public ktAction {
public:
    TpDisplayEditorsAction();
    explicit TpDisplayEditorsAction(int32_t whichEditor);
    ~TpDisplayEditorsAction() override;

    bool perform() override;
    const char* getName() const override { return "DisplayEditors"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t whichEditor = -1;
    bool show = true;

private:
    void toggle(TpEditorWindow window, bool playing);
};
