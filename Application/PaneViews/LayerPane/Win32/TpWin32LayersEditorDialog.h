#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <array>
#include <memory>

class TpWin32LayerDibWindow;
class TpWinLayersEditorController;

/// The floating "Layers" window: up to eight layer rows of the current
/// document, top layer first (text layers get no row), scrolled through
/// with the window's scroll bar when the stack is longer or the window
/// shorter; a row pressed in its move zone is dragged to another place in
/// the stack (the window scrolls while the pointer stays above or below
/// it, every 300 ms), a press in its opacity column drags the layer's
/// opacity. Keeps its place as "Layers Editor Position".
///
/// Sizes: a row window is 150 s + 2 by 66 s + 2 (s the controller's scale)
/// and row i sits at (1, i x (h + 4) + 2) of the client area, y down.
/// Ownership: the controller. Threads: UI thread only.
class TpWin32LayersEditorDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2003;
    static constexpr int32_t kRowCount = 8;
    static constexpr UINT_PTR kDragTimer = 1;
    static constexpr UINT kDragTimerMs = 300;

    explicit TpWin32LayersEditorDialog(TpWinLayersEditorController* controller);
    ~TpWin32LayersEditorDialog() override;

    bool createModeless(HWND parent);
    /// "DisplayEditors" of the layers hides it, as a recorded action.
    INT_PTR onClose() override;
    INT_PTR onInitDialog() override;
    void onMove(int32_t x, int32_t y) override;
    INT_PTR onTimer(UINT_PTR id) override;
    INT_PTR onVScroll(int32_t code, int32_t position, HWND scrollBar) override;
    void onGetMinMaxInfo(MINMAXINFO* info) override;
    void onSize(int32_t width, int32_t height) override;

    int32_t rowWindowWidth() const;
    int32_t rowWindowHeight() const;
    int32_t rowPitch() const { return rowWindowHeight() + 4; }
    int32_t windowWidth() const;
    /// The window's height for n rows.
    int32_t windowHeight(int32_t rows) const;
    int32_t preferredHeight() const;

    void relayout();
    void refreshRows();
    void updateScrollBar();
    void setRowsOffset(bool atRest, int32_t offset);
    /// The row index of a layer position (may lie outside 0..7).
    int32_t rowIndexOf(int32_t position) const;
    void startDrag(int32_t position, float pressY);
    void dragTo(POINT screen);
    void endDrag();
    void setDropLines(int32_t current, int32_t target, bool on);
    /// The opacity of a row's pointer height (y up from the row's foot).
    void dragOpacity(int32_t y, bool commit);
    void endPress();
    void setTitle(bool showOpacity);
    void placeWindow();
    /// The style of the desktop never adds to the sizes here.
    bool isAeroActive() const { return false; }

    bool isDragging() const { return dragging_; }
    int32_t dragTarget() const { return dragTarget_; }
    int32_t topRow() const { return topRow_; }
    int32_t scrollPixels() const { return scrollPixels_; }
    bool isPixelScrolling() const { return pixelScrolling_; }
    TpWin32LayerDibWindow* row(int32_t i) const { return rows_[size_t(i)].get(); }
    TpWinLayersEditorController* controller() const { return controller_; }

private:
    /// The window's height now.
    int32_t currentHeight() const;
    /// What the frame around the client area takes across and down.
    int32_t frameWidth() const;
    int32_t frameHeight() const;
    TpWin32LayerDibWindow* rowOfPosition(int32_t position) const;

    TpWinLayersEditorController* controller_;
    int32_t topRow_ = 0;
    std::array<std::unique_ptr<TpWin32LayerDibWindow>, kRowCount> rows_;
    int32_t dragTarget_ = 0;
    float dragPressY_ = 0;
    int32_t lastDragY_ = 0;
    int32_t dragStartTopRow_ = 0;
    int32_t dragStartRowY_ = 0;
    bool dragging_ = false;
    bool timerRunning_ = false;
    bool rowsAtRest_ = true;
    int32_t pixelOffset_ = 0;
    int32_t scrollPixels_ = 0;
    bool pixelScrolling_ = false;
};
