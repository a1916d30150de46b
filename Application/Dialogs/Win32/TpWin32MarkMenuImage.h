#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include <cstdint>

class TpLagoonEditorController;
class TpWin32PreferencesSheet;

/// The marking-menu preview of the Lagoon page, drawn in the owner-drawn
/// button it takes over: the selected spot's marking menu centred over a
/// gradient of the page colour; a click picks the item under it and
/// selects its command in the command list.
///
/// Ownership: the preferences sheet. Threads: UI thread.
class TpWin32MarkMenuImage : public TpWin32Window {
public:
    TpWin32MarkMenuImage(TpLagoonEditorController& controller, TpWin32PreferencesSheet* sheet);

    /// The button's size becomes the window's, so pointer positions are
    /// measured from its bottom.
    void onAttached() override;
    void onPaint() override;
    void onPenDown(const TpPenEvent& event) override;
    /// Selects the selected item's command in the list and repaints now.
    void refresh();

private:
    TpLagoonEditorController& controller_;
    TpWin32PreferencesSheet* sheet_;
    uint32_t topColour_;
    uint32_t bottomColour_;
    uint32_t lastMenuColour_;
    bool sampleBackground_ = true;
};
