#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include <memory>

class ktDrawDib;

/// The main window of the program on a display: a frame of the class by
/// which a second start finds the first, whose client area shows the open
/// document's canvas from a display buffer of its size (the canvas at 100 %,
/// centred on grey). Closing it ends the program's loop. The menu bar, the
/// panes and the OpenGL canvas view come with the document window.
///
/// Messages of the hand-over: WM_APP + 9 opens the file whose path it
/// carries, WM_APP + 8 drops the snapshot picture (its block is freed).
///
/// Ownership: the window controller. Threads: UI thread.
class TpWin32SketchWindow : public TpWin32Window {
public:
    /// The class of the main window.
    static const char16_t* className();

    TpWin32SketchWindow();
    ~TpWin32SketchWindow() override;

    /// Makes the visible frame at the screen placement; false when the
    /// window cannot be made.
    bool build(int32_t x, int32_t y, int32_t width, int32_t height);

    void onCreated() override;
    void onPaint() override;
    void onSize(int32_t width, int32_t height) override;
    void onDestroy() override;
    LRESULT onAppMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    /// Opens a file handed over by another start.
    void setOpenFile(bool (*open)(const char16_t* path)) { open_ = open; }

private:
    void makeDisplay(int32_t width, int32_t height);

    std::unique_ptr<ktDrawDib> display_;
    void* displayBits_ = nullptr;
    bool (*open_)(const char16_t* path) = nullptr;
};
