#pragma once

#include "Application/Document/TpSketchViewController.h"

#include <memory>
#include <string>

class TpWin32SketchView;

/// The view controller of this platform: it makes the canvas window
/// (`TpWin32SketchView`) as a child filling the main window, shows the
/// current stack's view in it, and answers for that window: coordinates,
/// the cursor, the scroll bars, the pointer and whether the canvas can turn
/// (only while the window paints through OpenGL).
///
/// Ownership: the window controller owns it; it owns the canvas window and
/// the canvas's tooltip window.
/// Threads: UI thread.
class TpWinSketchViewController : public TpSketchViewController {
public:
    TpWinSketchViewController();
    ~TpWinSketchViewController() override;

    /// Makes the canvas window in the main window; with canvas rotation it
    /// paints through OpenGL. False when the window cannot be made.
    bool buildWindow(HWND mainWindow);
    /// The canvas window, or null.
    TpWin32SketchView* window() const { return window_.get(); }

    /// The view set, else the current stack's, shown in the canvas window.
    TpLayerStackView* layerStackView() const override;
    void viewRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const override;

protected:
    void clientToScreen(int32_t& x, int32_t& y) const override;
    void screenToClient(int32_t& x, int32_t& y) const override;
    bool pointerClientPosition(int32_t& x, int32_t& y) const override;
    void showCursor(const char16_t* file) override;
    void showScrollBars(bool visible) override;
    void setScrollBar(bool vertical, float position, float visibleFraction) override;
    bool canRotate() const override;
    /// The tip of what lies under the pointer (a lagoon button), in a
    /// tooltip window of its own below the pointer; null hides it.
    void presentTooltip(const ktString::IString* text) override;
    /// The canvas window's tablet inputs build their pressure curves again.
    void refreshPenDevices() override;

private:
    void destroyTooltip();

    std::unique_ptr<TpWin32SketchView> window_;
    /// The tooltip control, made on the first tip shown; its one tool is
    /// the canvas window, shown on request where the pointer is.
    HWND tooltipWindow_ = nullptr;
    std::u16string tooltipText_;
};
