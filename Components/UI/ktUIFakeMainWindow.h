#pragma once

#include "Components/UI/ktUIFakeWindow.h"

namespace ktUI {

/// The toolkit's stand-in for the application's main frame, which panes
/// belong to and dock against. Its frame is the host frame's rectangle;
/// the insets say how much of it the host's caption, menu and borders take
/// (the binding sets them from the system metrics), so that docking uses
/// only the usable part.
class FakeMainWindow : public FakeWindow {
public:
    FakeMainWindow();
    ~FakeMainWindow() override;

    /// The host drives its own geometry; false.
    bool geometryChanging(const Rectangle& current, const Rectangle& proposed) override;
    /// Installs docking, so that moving the main window carries the panes
    /// docked to it.
    void initialize() override;

    /// Height of the host frame's caption and menu (50 until the binding
    /// sets it).
    int topInset() const { return topInset_; }
    void setTopInset(int inset) { topInset_ = inset; }
    /// Width of the host frame's side and bottom borders.
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    void setFrameSize(int width, int height) {
        frameWidth_ = width;
        frameHeight_ = height;
    }

private:
    int topInset_ = 50;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
};

} // namespace ktUI
