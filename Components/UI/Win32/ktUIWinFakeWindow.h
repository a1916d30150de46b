#pragma once

#include "Components/UI/Win32/ktUIWinToolkitImpl.h"
#include "Components/UI/ktUIToolkitImpl.h"

namespace ktUI {

/// A native side that does nothing: every window operation is empty,
/// `runModal` answers 0 and there is no native window.
/// Threads: the UI thread.
class WinFakeWindow : public WinToolkitImpl, public ToolkitWindowImpl {
public:
    explicit WinFakeWindow(Window* window = nullptr);
    ~WinFakeWindow() override;

    HWND nativeHandle() const override;

    void create() override {}
    void show() override {}
    int runModal() override { return 0; }
    void endModal(int) override {}
    void hide() override {}
    void close() override {}
    void setMinimized(bool) override {}
    void setGeometry(const Rectangle&) override {}
    void redraw() override {}
    void updateToolTips() override {}
    void invalidate(bool, const Rectangle&) override {}
    void toScreen(ktLinear::Point2d&) override {}
    void workArea(Rectangle&) override {}
    void workAreaSize(int&, int&) override {}
    void update() override {}
};

} // namespace ktUI
