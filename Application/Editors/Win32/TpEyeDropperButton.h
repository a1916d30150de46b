#pragma once

#include "Components/Platform/Window/Windows.h"

/// The colour editor's eye-dropper button: a push-like check box that
/// shows one picture while the eye dropper is off and another while it is
/// on. It only follows the tool; pressing it asks the editor to switch the
/// tool. The pictures are loaded once per process; without them the button
/// is plain and `pictureSize` answers 24 x 24.
/// Ownership: the colour editor window. Threads: UI thread.
class TpEyeDropperButton {
public:
    /// Takes the dialog item and shows the normal picture.
    void attach(HWND item);
    HWND handle() const { return item_; }
    void setOn(bool on);
    bool isOn() const;
    /// The size of the normal picture, for the window's layout.
    static SIZE pictureSize();

private:
    HWND item_ = nullptr;
};
