#pragma once

#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include <memory>

class ktDrawDib;

/// The main window of the program: a frame of the class by which a second
/// start finds the first, with the main menu ("IDR_SKETCH_MENU") and its
/// accelerators ("IDR_SKETCH_MENU_ACCEL"). Its client area shows the open
/// document's canvas from a display buffer of its size (the canvas at
/// 100 %, centred on grey).
///
/// The menu: the Recording popup only while "KLV_ACTION" is set, the
/// Application popup with "Open copy in Quillmere Designer" only when the
/// sibling product is installed. Commands: file, undo and redo perform
/// their actions; edit and image commands run `TpSketchMenuCommands`; the
/// accelerators that stand for hotkeys go to `TpWinHotkeyHandler`; the
/// recording commands to the window controller; everything else through
/// `TpSketchWindowHooks`, an empty hook beeping.
///
/// Messages: WM_APP + 9 opens the file whose path its block carries,
/// WM_APP + 8 makes a snapshot document from the DIB its block carries
/// (each block is freed on every path), WM_APP + 11 .. 14 go to the canvas
/// view controller's gesture answers, WM_APP + 16 asks for the news of a newer
/// release. While the window is disabled (a modal dialog) touch gestures
/// are suspended. Closing asks to save the changes first; a cancel keeps
/// the window. Its end ends the program's loop.
///
/// Ownership: the window controller. Threads: UI thread.
class TpWin32SketchWindow : public TpWin32Window {
public:
    /// The class of the main window.
    static const char16_t* className();

    TpWin32SketchWindow();
    ~TpWin32SketchWindow() override;

    /// Makes the visible frame at the screen placement with its menu and
    /// accelerators; false when the window cannot be made.
    bool build(int32_t x, int32_t y, int32_t width, int32_t height);

    void onCreated() override;
    void onPaint() override;
    void onSize(int32_t width, int32_t height) override;
    bool onClose() override;
    void onDestroy() override;
    void onCommand(int32_t id, int32_t code) override;
    void onInitMenu(HMENU menu) override;
    void onMouseWheel(LPARAM lParam, WPARAM wParam) override;
    void onEnable(bool enabled) override;
    void onAppMessage16() override;
    /// A held hotkey whose key-up may never arrive here is given up.
    void onMinimize() override;
    void onDeactivateApp() override;
    LRESULT onAppMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Sets the window title from the document's name and the zoom.
    void updateTitle(float zoom);
    /// Lists the recent files under File > Recent Files.
    void updateRecentFilesMenu();
    /// Redraws the frame and the canvas.
    void refresh();

private:
    void makeDisplay(int32_t width, int32_t height);
    HMENU buildMenu();
    void runHookedCommand(int32_t id);

    std::unique_ptr<ktDrawDib> display_;
    void* displayBits_ = nullptr;
    /// The display's pixels have been drawn since it was made.
    bool displayDrawn_ = false;
    TpSketchMenuCommands commands_;
};
