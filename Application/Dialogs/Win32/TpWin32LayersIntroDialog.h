#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"
#include "Components/Platform/Window/Messages.h"

#include <cstdint>

class TpLayersIntroController;

/// The layers introduction window (template 2301, "Use layer tools"): the
/// picture "Layers_Intro.jpg" over words saying what it shows, a "Close"
/// button and a "Don't show this again" box. It is sized to its picture and
/// placed 260 pixels in from the main window's client edge (the left one,
/// the right one for a left hand), below the panes it would otherwise cover.
/// Close hides it and, with the box checked, turns the introduction off.
/// Ownership: its controller. Threads: UI thread.
class TpWin32LayersIntroDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2301;
    static constexpr int32_t kClose = 2302;
    static constexpr int32_t kDontShow = 2303;
    static constexpr int32_t kPicture = 2304;
    /// The words under the picture: what it shows.
    static constexpr int32_t kWords = 2305;
    /// Posted when the window is shown: placed again once the panes shown
    /// in the same pass (the tool pane comes after the layer pane at
    /// start-up) are up, it keeps clear of them too.
    static constexpr UINT kPlaceAgain = WM_APP + 1;

    explicit TpWin32LayersIntroDialog(TpLayersIntroController* controller);
    ~TpWin32LayersIntroDialog() override;

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onDrawItem(DRAWITEMSTRUCT* item) override;
    bool onAppMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    HBITMAP picture() const { return picture_; }

private:
    void layoutDialog();
    void placeDialog(int32_t width, int32_t height);

    TpLayersIntroController* controller_;
    HBITMAP picture_ = nullptr;
};
