#pragma once

#include "Components/UI/Win32/ktUIWinToolkitImpl.h"
#include "Components/UI/Win32/ktUIWinWindow.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

/// The native side of a toolkit panel: a WS_POPUP window owned by the host
/// window, layered (WS_EX_LAYERED) or a tool window, registered with the
/// main-window binding. It belongs to its window and goes after the
/// window's last message (the binding never destroys a panel itself; the
/// host takes its owned windows along).
/// Threads: the UI thread.
class WinPanelWindow : public ToolkitPanelWindowImpl, public WinToolkitImpl, public WinWindow {
public:
    explicit WinPanelWindow(PanelWindow* panel);
    ~WinPanelWindow() override;

    void create() override;
    void show() override;
    void hide() override;
    int runModal() override;
    void endModal(int result) override;
    void close() override {}
    void setMinimized(bool) override {}
    void setGeometry(const Rectangle& rectangle) override;
    void redraw() override;
    void updateToolTips() override;
    void invalidate(bool erase, const Rectangle& rectangle) override;
    void toScreen(ktLinear::Point2d& point) override;
    void workArea(Rectangle& area) override;
    void workAreaSize(int& width, int& height) override;
    void update() override;

    HWND nativeHandle() const override { return hwnd(); }
    /// The controls popup over the panel, made on first use.
    HWND nativeControlsParent() override { return controlsWindow(); }
    /// The panel went first (tests, shutdown): its window goes too, and
    /// with it this object.
    void windowGone() override;
};

} // namespace ktUI
