#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

class TpBrushPaletteController;

/// The small modal dialog that asks for a brush set's name ("Name Brush
/// Set"), placed where it is asked to stand but kept on the screen. The
/// name is the caller's: read when the dialog opens, written on OK only,
/// and never longer than 1024 characters.
/// Threads: UI thread only.
class TpWin32BrushSetNameEditor : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 3000;
    static constexpr int32_t kNameBox = 3001;
    static constexpr int32_t kMaxName = 1024;

    TpWin32BrushSetNameEditor(int32_t left, int32_t top, HWND owner, ktString::IString& name);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    /// True when the user confirmed with OK.
    bool run();

    /// The corner that keeps a window of w x h within a screen of
    /// screenW x screenH when it would reach past its right or bottom edge.
    static void keepOnScreen(int32_t& left, int32_t& top, int32_t w, int32_t h, int32_t screenW,
                             int32_t screenH);

private:
    int32_t left_;
    int32_t top_;
    HWND owner_;
    ktString::IString& name_;
};

/// Asks for a brush set's name for the palette controller: beside the brush
/// pane in the pane interface, else at (x, y) over the floating palette's
/// owner; any other controller gets false.
bool editBrushSetName(TpBrushPaletteController& palette, ktString::IString& name, int32_t x,
                      int32_t y);
