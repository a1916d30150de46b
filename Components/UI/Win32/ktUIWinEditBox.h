#pragma once

#include "Components/UI/Win32/ktUIWinEditBoxImpl.h"
#include "Components/UI/Win32/ktUIWinToolkitImpl.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

class WinToolkitImpl;

/// The Win32 implementation of a toolkit edit box: an edit field in the
/// controls popup of its owner panel. It belongs to the field's window and
/// goes after the window's last message, which the box learns through
/// `destroyed`.
/// Threads: the UI thread.
class WinEditBox : public ToolkitEditBoxImpl, public WinToolkitImpl, public WinEditBoxImpl {
public:
    explicit WinEditBox(EditBox* box);
    ~WinEditBox() override;

    void create() override;
    void show() override;
    void hide() override;
    void setGeometry(const Rectangle& rectangle) override;
    void update() override;
    void redraw() override;
    bool takeFocus() override;
    /// Focus goes back to the panel's owner, the main window: panels take
    /// no keys themselves.
    bool giveFocusBack() override;
    bool setSelection(int start, int end) override;
    /// The box went first: its field goes too, and with it this object.
    void controlGone() override;

    HWND nativeHandle() const override { return editWindow(); }

protected:
    HWND panelWindow() const override;
    void onFinalMessage() override;

private:
    WinToolkitImpl* ownerImpl() const;
};

} // namespace ktUI
