#pragma once

#include "Application/Shell/Win32/TpWin32Window.h"

#include <memory>

class ilImage;
class ktDrawDib;
struct HGLRC__;

/// A child panel that shows a layer stack of its own in the paint manager:
/// made with one empty layer, a display buffer of the client size and, when
/// the canvas may rotate, an OpenGL context. The base of the brush stroke
/// and image colour previews; it shows an image scaled to fit or copies its
/// layer out.
///
/// The stack's view (made by the host when the stack is created) draws it:
/// each paint hands the view the box to redraw. The window switches the
/// current stack without recording undo: its stack is current only while
/// it sets up (or, for the sketch pad, while the mouse is over it); the one
/// current before is made current again. When all of the manager's stack
/// slots are taken the window shows nothing and its operations do nothing.
///
/// Ownership: the dialog that made the window owns the object; the object
/// owns its display buffer, its stack slot and its GL context.
/// Threads: UI thread.
class TpWin32PaintCoreWindow : public TpWin32Window {
public:
    TpWin32PaintCoreWindow(int32_t viewWidth, int32_t viewHeight);
    ~TpWin32PaintCoreWindow() override;

    void onCreated() override;
    /// Takes the view size from the client size, then sets up as
    /// `onCreated` does.
    void onAttached() override;
    void onPaint() override;
    bool onClose() override;

    /// Shows the image scaled to the view, each axis on its own, as the
    /// stack's current layer.
    void showImage(ilImage* image);
    /// Writes the current layer's pixels at scale 1 into the image, from
    /// (0, 0) over the image's size.
    void copyLayerTo(ilImage* image);
    /// Clears the stack's current layer, recording the step for undo when
    /// undo is on.
    void clearLayer();
    /// Adapts the display buffer to the client size (each side at least 1);
    /// nothing when it already has that size.
    void resizeView();

    int32_t stack() const { return ownStack_; }
    int32_t previousStack() const { return previousStack_; }
    int32_t viewWidth() const { return viewWidth_; }
    int32_t viewHeight() const { return viewHeight_; }
    ktDrawDib* displayDib() const { return displayDib_.get(); }
    HGLRC__* glContext() const { return glContext_; }

    /// Whether canvas rotation (and so OpenGL) is on; the program installs
    /// the application's answer, unset it is off.
    static void setCanRotateCanvas(bool (*canRotate)());
    static const char16_t* className();

protected:
    /// The set-up of a new window of w by h (client size).
    void setUp();
    /// A new 4-channel memory image of the size, held by the caller.
    static ilImage* newDisplayImage(int32_t width, int32_t height);

    int32_t viewWidth_ = 0;
    int32_t viewHeight_ = 0;
    std::unique_ptr<ktDrawDib> displayDib_;
    int32_t ownStack_ = -1;
    int32_t previousStack_ = -1;
    HDC glDC_ = nullptr;
    HGLRC__* glContext_ = nullptr;
};

/// A new panel at (x, y) of the given size in `parent`, visible and
/// bordered, laid out for that size. The class is registered on first use.
/// The object is returned, owned by the caller, even when the window could
/// not be made.
TpWin32PaintCoreWindow* createPaintCoreWindow(int32_t x, int32_t y, int32_t width,
                                              int32_t height, HWND parent);
