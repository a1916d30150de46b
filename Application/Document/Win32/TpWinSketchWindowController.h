#pragma once

#include "Application/Document/TpSketchWindowController.h"

#include "Components/Platform/Base/Base.h"

#include <memory>

class TpWin32SketchWindow;

/// The main window controller of this platform. On a display the main
/// window is a frame of the placement given (`TpWin32SketchWindow`) with the
/// main menu; headless it is only that rectangle, whose client area is the
/// canvas view, so that nothing waits for a window nobody can close (tests
/// may ask for the frame headless too).
///
/// Its file choosers go through `TpFileBrowserController`.
/// Threads: UI thread.
class TpWinSketchWindowController : public TpSketchWindowController {
public:
    TpWinSketchWindowController();
    ~TpWinSketchWindowController() override;

    /// Places the main window and makes the canvas view of its size. False
    /// for an empty size or when the window cannot be made.
    bool buildWindows(const Placement& placement) override;
    bool hasWindows() const { return built_; }
    const Placement& placement() const { return placement_; }
    /// The main window, or null (headless).
    HWND mainWindow() const;
    TpWin32SketchWindow* mainWindowObject() const { return frame_.get(); }
    /// Makes the frame even headless (tests of the main window).
    static void setFrameWhenHeadless(bool frame);
    /// With the frame headless, the canvas is a window in it too rather than
    /// a view in memory (tests of the pen on the canvas).
    static void setCanvasWindowWhenHeadless(bool window);

    bool setFullScreen(bool on) override;
    void refreshMainWindow() override;

protected:
    bool chooseSaveFile(ktString::IString& path) override;
    bool askSaveOptions(const ktString::IString& path) override;
    bool chooseOpenFile(ktString::IString& path, bool& readOnly) override;
    bool chooseRecordingFile(bool save, ktString::IString& path) override;
    void documentChanged() override;
    void viewChanged() override;

private:
    Placement placement_;
    bool built_ = false;
    std::unique_ptr<TpWin32SketchWindow> frame_;
    ktString::IString lastFolder_;
};
