#pragma once

#include "Components/UI/ktUIFactory.h"

namespace ktUI {

class WinFakeMainWindow;

/// The factory of the Win32 binding: panels become owned popup windows
/// painted from DIBs, timers thread timers, cursors Win32 cursors; the main
/// window is bound to the application's frame window through the
/// `WinFakeMainWindow`, made on first use.
/// The application installs it at start (`install`) and releases the host
/// binding at shutdown, before the window manager and the panes go.
/// Threads: the UI thread.
class WinFactory : public Factory {
public:
    explicit WinFactory(bool makeGlobal = true);
    ~WinFactory() override;

    /// The global factory as a WinFactory, or null.
    static WinFactory* instance();
    /// Makes a WinFactory the global factory unless one exists; answers it.
    static WinFactory* install();

    ToolkitPanelWindowImpl* createPanelWindowImpl(PanelWindow* panel) override;
    ToolkitTimerImpl* createTimerImpl(Timer* timer) override;
    ToolkitCursorImpl* createCursorImpl(Cursor* cursor) override;
    /// An edit field in the owner panel's controls popup.
    ToolkitEditBoxImpl* createEditBoxImpl(EditBox* box) override;
    /// An empty browser host: no browser control exists here.
    ToolkitWebBrowserImpl* createWebBrowserImpl(WebBrowser* browser) override;
    void setMainWindow(FakeMainWindow* window) override;
    Window* mainWindow() override;

    WinFakeMainWindow* fakeMainWindow();
    /// Whether the binding object exists now (without making it).
    bool hasFakeMainWindow() const { return fakeMainWindow_ != nullptr; }
    /// Empties the cursor cache and deletes the binding to the host.
    void releaseHostBinding();

private:
    WinFakeMainWindow* fakeMainWindow_ = nullptr;
};

} // namespace ktUI
