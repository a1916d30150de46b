#pragma once

#include "Components/UI/Win32/ktUIWinToolkitImpl.h"
#include "Components/UI/ktUIToolkitImpl.h"

#include <cstdint>

namespace ktUI {

/// The Win32 implementation of a toolkit web page: a host child window of
/// the class "AtlAxWin90" in the controls popup of its owner panel, into
/// which the system's browser control would be placed. This system has no
/// browser control to embed: the control's creation reports the class as
/// not registered, the host stays empty and navigate does nothing. The
/// object belongs to the host window and goes after its last message.
/// Threads: the UI thread.
class WinWebBrowser : public ToolkitWebBrowserImpl, public WinToolkitImpl {
public:
    explicit WinWebBrowser(WebBrowser* browser);
    ~WinWebBrowser() override;

    void create() override;
    void show() override {}
    void hide() override {}
    void setGeometry(const Rectangle&) override {}
    void update() override {}
    void redraw() override {}
    void navigate(const ktString::IString& address) override;
    void controlGone() override;

    HWND nativeHandle() const override { return host_; }
    /// Whether a browser control lives in the host.
    bool hasBrowserControl() const { return browserControl_; }

    /// The result of placing the browser control into a host window:
    /// 0x80040154, the class is not registered.
    static int32_t createBrowserControl(HWND host);

private:
    static LRESULT hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WebBrowser* browser_;
    HWND host_ = nullptr;
    bool browserControl_ = false;
};

} // namespace ktUI
