#pragma once

// What the pane tests share: a headless 1600 x 1000 screen with a host
// frame, the toolkit's binding over it with the program's main window, the
// program's own resource pack, and a small pane with a grip and the close
// button driven by a controller that records what it is asked.

#include "Application/Panes/TpPane.h"
#include "Application/Panes/TpPaneController.h"

#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIWindowLayout.h"

#include <cstdint>
#include <vector>

namespace PaneTest {

/// A pane of 120 x 90 in its own blue, docking to the main window's edges:
/// a 120 x 20 grip across its top holding the close button at its right.
class GripPane : public TpPane {
public:
    GripPane();
    void initialize() override;
    bool isDragHandle(ktUI::WindowLayoutItem* item) override;
    bool defaultPosition(ktLinear::Point2d& position) override;
    int dockSide() override { return side; }

    ktUI::WindowLayout* grip = nullptr;
    ktLinear::Point2d position{300.0, 400.0};
    int side = 0;
};

/// Drives one pane and records closes and moves.
class RecordingController : public TpPaneController {
public:
    explicit RecordingController(TpPane* pane) : pane_(pane) { pane->setController(this); }
    ktUI::Window* window() override { return pane_; }
    void onCloseRequested() override { ++closes; }
    void onMoved() override { ++moves; }
    int closes = 0;
    int moves = 0;

private:
    TpPane* pane_;
};

/// The scene: main window at (100, 100), 1000 x 700 on the 1600 x 1000
/// screen (toolkit coordinates, y up), the program's pack as resources.
class PaneScene {
public:
    PaneScene();
    ~PaneScene();

    static void pump();
    /// The panel's buffer pixel (0xAARRGGBB) at (x, y) from its top left.
    static uint32_t pixel(ktUI::Window* window, int x, int y);
    static HWND hwndOf(ktUI::Window* window);
    /// A pointer message to the pane at (x, y) from its top left.
    static void send(ktUI::Window* window, UINT message, WPARAM keys, int x, int y);

    ktUI::Window* main() const { return main_.get(); }
    HWND host() const { return host_; }

private:
    kt::RefPtr<ktUI::WinFactory> factory_;
    kt::RefPtr<ktUI::FakeMainWindow> main_;
    HWND host_ = nullptr;
};

} // namespace PaneTest
