#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <cstdint>

class TpLayersIntroController;

/// The layers introduction window (template 2301, "Use layer tools"): the
/// picture "Layers_Intro.jpg" over a "Close" button and a "Don't show this
/// again" box. It is sized to its picture and placed 260 pixels in from
/// the main window's client edge (the left one, the right one for a left
/// hand). Close hides it and, with the box checked, turns the introduction
/// off.
/// Ownership: its controller. Threads: UI thread.
class TpWin32LayersIntroDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2301;
    static constexpr int32_t kClose = 2302;
    static constexpr int32_t kDontShow = 2303;
    static constexpr int32_t kPicture = 2304;
    /// The words under the picture: what it shows.
    static constexpr int32_t kWords = 2305;

    explicit TpWin32LayersIntroDialog(TpLayersIntroController* controller);
    ~TpWin32LayersIntroDialog() override;

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onDrawItem(DRAWITEMSTRUCT* item) override;

    HBITMAP picture() const { return picture_; }

private:
    void layoutDialog();
    void placeDialog(int32_t width, int32_t height);

    TpLayersIntroController* controller_;
    HBITMAP picture_ = nullptr;
};
