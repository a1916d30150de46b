#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <memory>

class TpWin32BrushesDibWindow;
class TpWinBrushPaletteController;

/// The floating brush palette: a modeless dialog ("Brushes") whose client
/// area is the palette window. It sizes itself to the palette picture,
/// keeps its place as "Brush Palette Position" and, when that place would
/// hide its title bar, stands near the main window's edge instead.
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

private:
    TpWinBrushPaletteController* controller_;
    std::unique_ptr<TpWin32BrushesDibWindow> child_;
    UINT_PTR nextToolTip_ = 1;
};
