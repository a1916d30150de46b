#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <memory>

class TpWin32BrushesDibWindow;
class TpWinBrushPaletteController;

/// The floating brush palette: a modeless dialog ("Brushes") whose client
/// area is the palette window. It sizes itself to the palette picture, no
/// taller than the work area of its monitor: a taller picture scrolls inside
/// it (its scroll bar and the wheel, a row of 40 pixels a step). It keeps its
/// place as "Brush Palette Position" and, when that place would hide its
/// title bar, stands near the main window's edge instead.
/// Threads: UI thread only.
class TpWin32BrushPaletteDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateId = 2006;

    explicit TpWin32BrushPaletteDialog(TpWinBrushPaletteController* controller);
    ~TpWin32BrushPaletteDialog() override;

    INT_PTR onInitDialog() override;
    /// Hides the brush views, as the menu command does.
    INT_PTR onClose() override;
    void onMove(int32_t x, int32_t y) override;
    INT_PTR onVScroll(int32_t code, int32_t position, HWND scrollBar) override;
    bool onMouseWheel(int32_t delta) override;

    void place();
    /// The dialog's client area takes the child window's size.
    void fitToChild();
    void refreshView(bool rebuild);
    void sizeViewToContent();
    void syncViewToCurrentBrush();
    void placeAndRefresh();
    void chooseBrush(int32_t id);
    /// A tip for the rectangle of the palette (points, y upward).
    void addPaletteToolTip(int32_t x, int32_t y, int32_t w, int32_t h,
                           const ktString::IString& text);
    void clearPaletteToolTips();

    TpWin32BrushesDibWindow* child() const { return child_.get(); }
    TpWinBrushPaletteController* controller() const { return controller_; }
    /// How far the picture is scrolled up, in pixels.
    int32_t scrollOffset() const { return scrollOffset_; }

private:
    /// The picture's window at the scroll offset, kept within the range.
    void scrollTo(int32_t offset);

    TpWinBrushPaletteController* controller_;
    std::unique_ptr<TpWin32BrushesDibWindow> child_;
    UINT_PTR nextToolTip_ = 1;
    int32_t scrollOffset_ = 0;
    /// The client height the picture is seen through.
    int32_t viewHeight_ = 0;
};
