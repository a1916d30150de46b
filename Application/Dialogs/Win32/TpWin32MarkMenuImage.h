#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include <cstdint>

class TpLagoonEditorController;
class TpWin32PreferencesSheet;

/// The marking-menu preview of the Lagoon page, in the place of the
/// page's owner-drawn button: the selected spot's marking menu centred over a
/// gradient of the page colour; a click picks the item under it and
/// selects its command in the command list.
///
/// Ownership: the preferences sheet. Threads: UI thread.
class TpWin32MarkMenuImage : public TpWin32Window {
public:
    TpWin32MarkMenuImage(TpLagoonEditorController& controller, TpWin32PreferencesSheet* sheet);

    /// Takes the place of the page's item: a window of its own over the
    /// item's rectangle, the item hidden. False when there is no such item
    /// or the window cannot be made.
    bool createOver(HWND page, int32_t itemId);
    void onPaint() override;
    void onPenDown(const TpPenEvent& event) override;
    /// Selects the selected item's command in the list and repaints now.
    void refresh();
    /// `refresh` once the page that shows the window has been drawn.
    void refreshSoon();
    void onTimer(UINT_PTR id) override;

private:
    TpLagoonEditorController& controller_;
    TpWin32PreferencesSheet* sheet_;
    uint32_t topColour_;
    uint32_t bottomColour_;
    uint32_t lastMenuColour_;
    bool sampleBackground_ = true;
};
