#pragma once

#include "Application/Shell/Win32/TpWin32DibWindow.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class TpWin32LayersEditorDialog;

/// One row of the floating layers editor: it shows the controller's row
/// picture of its layer and turns the pen on it into presses, opacity
/// drags and row drags. Pen positions are counted up from the row's foot.
/// Ownership: the dialog. Threads: UI thread only.
class TpWin32LayerDibWindow : public TpWin32DibWindow {
public:
    explicit TpWin32LayerDibWindow(TpWin32LayersEditorDialog* dialog);
    ~TpWin32LayerDibWindow() override;

    /// Makes the row's window, hidden, at (x, y) of the dialog's client
    /// area.
    static TpWin32LayerDibWindow* create(TpWin32LayersEditorDialog* dialog, int32_t x, int32_t y,
                                         int32_t width, int32_t height);

    void onCreated() override;
    void onPaint() override;
    void onPenDown(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;
    void onMouseMove(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;
    bool onSetCursor() override;

    /// Each repaints at once.
    void setLayer(int32_t position);
    void setDragged(bool on);
    void setDragMoved(bool on);
    void setLineAtTop(bool on);
    void setLineAtBottom(bool on);
    void beginDragLook();

    int32_t layerPosition() const { return layerPosition_; }
    bool isDragged() const { return dragged_; }
    bool isDragMoved() const { return dragMoved_; }
    bool lineAtTop() const { return lineAtTop_; }
    bool lineAtBottom() const { return lineAtBottom_; }
    /// The picture over the window's pixels.
    ilImage* rowImage() const { return rowImage_.get(); }

private:
    void repaint();

    int32_t layerPosition_ = 0;
    TpWin32LayersEditorDialog* dialog_;
    bool dragged_ = false;
    bool dragMoved_ = false;
    bool lineAtTop_ = false;
    bool lineAtBottom_ = false;
    bool opacityDrag_ = false;
    ilImageRef rowImage_;
};
