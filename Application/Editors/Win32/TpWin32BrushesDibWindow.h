#pragma once

#include "Application/Shell/Win32/TpWin32DibWindow.h"

#include <memory>

class TpBrushPaletteImage;
class TpWin32BrushPaletteDialog;
class TpWinBrushPaletteController;

/// The window inside the floating brush palette: it owns the palette
/// picture and its pixels and turns the pointer into palette and
/// controller calls. Hovering lights icons; a press chooses a brush, opens
/// the marking menu or works a bar button; dragging the current brush onto
/// another place or set moves it there; releasing a set's arrow folds or
/// unfolds the set; a double click on a brush shows the brush properties.
/// Threads: UI thread only.
class TpWin32BrushesDibWindow : public TpWin32DibWindow {
public:
    /// Pointer travel (x plus y, points) that makes a press a drag.
    static constexpr int32_t kDragDistance = 21;

    TpWin32BrushesDibWindow(TpWin32BrushPaletteDialog* dialog,
                            TpWinBrushPaletteController* controller);
    ~TpWin32BrushesDibWindow() override;

    void onCreated() override;
    void onPenDown(const TpPenEvent& event) override;
    void onDoubleClick(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;
    void onMouseLeave() override;
    void onMouseMove(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;
    bool onSetCursor() override;
    /// The palette scrolls the picture: a wheel turn over it goes there.
    void onMouseWheel(LPARAM lParam, WPARAM wParam) override;

    /// New pixels of the picture's size, given to the picture.
    void layout();
    /// Composes the picture and shows it.
    void redraw();
    void rebuildView(bool rebuild);
    void syncToCurrentBrush();
    /// The window takes the picture's size at the dialog's corner.
    void sizeToImage();

    TpBrushPaletteImage* image() const { return image_.get(); }
    bool isDragging() const { return dragging_; }
    /// The cursor of a drag under way: the copy cursor while Shift made it
    /// a copy, else the move cursor; null without a drag or a cursor.
    HCURSOR dragCursor() const;

    /// Makes the window in the dialog at (x, y).
    static TpWin32BrushesDibWindow* create(TpWin32BrushPaletteDialog* dialog,
                                           TpWinBrushPaletteController* controller, int32_t x,
                                           int32_t y);

private:
    void pressCurrentBrush();
    /// The move cursor from the current brush's icon and the copy cursor
    /// from the copy plate with the icon on it (none without an icon).
    void makeDragCursors();
    void destroyDragCursors();

    [[maybe_unused]] TpWin32BrushPaletteDialog* dialog_; // the owning dialog; unread
    std::unique_ptr<TpBrushPaletteImage> image_;
    TpWinBrushPaletteController* controller_;
    bool dragging_ = false;
    bool copying_ = false;
    HCURSOR moveCursor_ = nullptr;
    HCURSOR copyCursor_ = nullptr;
    bool pressed_ = false;
    int32_t pressX_ = 0;
    int32_t pressY_ = 0;
};
