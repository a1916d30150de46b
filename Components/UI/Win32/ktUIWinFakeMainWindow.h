#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/UI/Win32/ktUIWinFakeWindow.h"

#include <map>
#include <vector>

namespace ktUI {

class FakeMainWindow;
class WinWindow;

/// Binds the toolkit's main window to the application's frame window (the
/// host): the host's procedure is subclassed so that the main window
/// follows the host's moves and sizes, panels follow its moves and its
/// enabling, and panels can run modally over it. Panels register here when
/// their native windows are made.
///
/// One exists from the factory's first `fakeMainWindow` call until the
/// host is destroyed (or the application releases the binding at
/// shutdown); `current` names it meanwhile.
/// Threads: the UI thread that owns the host.
class WinFakeMainWindow : public WinFakeWindow {
public:
    WinFakeMainWindow();
    /// Releases the main window, restores the host's procedure and empties
    /// the modal stack and the panel list.
    ~WinFakeMainWindow() override;

    static WinFakeMainWindow* current();

    /// The host window (null before attachment).
    HWND nativeHandle() const override { return hostWindow_; }
    virtual void setMainWindow(FakeMainWindow* window);
    /// Subclasses the host, sets the main window's insets from the system
    /// metrics, opens and shows it and takes the host's geometry.
    virtual void attachHostWindow(HWND host);
    FakeMainWindow* mainWindow() const { return mainWindow_.get(); }

    void registerPanel(HWND panel, WinWindow* window);
    /// Forgets the panel (its native window went).
    void unregisterPanel(HWND panel);
    const std::map<HWND, WinWindow*>& panels() const { return panels_; }

    /// Disables every panel and the host, enables the modal window; pushes it.
    void beginModal(HWND window);
    using WinFakeWindow::endModal;
    /// Pops one entry: the last one enables everything again, others the new
    /// top entry only.
    void endModal();
    size_t modalDepth() const { return modalStack_.size(); }

    /// Moves the host to the toolkit rectangle when it differs.
    void setGeometry(const Rectangle& rectangle) override;
    void toScreen(ktLinear::Point2d& point) override;
    void workArea(Rectangle& area) override;
    void workAreaSize(int& width, int& height) override;

    /// Whether the host lies off the screen (minimised windows do).
    bool hostOffScreen() const;
    /// Takes the host's rectangle as the main window's geometry.
    void synchronizeGeometry(bool sized);

    /// The host's message, as the subclassed procedure hands it over; true
    /// when handled (the answer is then 0).
    bool handleHostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void detachHost();

    kt::RefPtr<FakeMainWindow> mainWindow_;
    HWND hostWindow_ = nullptr;
    WNDPROC previousProc_ = nullptr;
    std::map<HWND, WinWindow*> panels_;
    std::vector<HWND> modalStack_;
    bool syncing_ = false;
};

} // namespace ktUI
