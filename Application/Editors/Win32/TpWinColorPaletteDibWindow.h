#pragma once

#include "Application/Shell/Win32/TpWin32DibWindow.h"

#include "Components/Base/Utility/ktColor.h"

#include <cstdint>
#include <memory>

class ktColorPalette;

/// The child window of the colour editor that shows the custom colour
/// palette from its DIB and turns the pen into picks (WM_APP+10 code
/// `kPicked` to the owner, which then reads `pickColor`) and drops (a drag
/// of the editor's colour that `startDrag` begins, ending at the next pen
/// up). The DIB is as tall as the whole palette; the editor may show only
/// its top `visibleHeight` rows.
/// Ownership: the colour editor window. Threads: UI thread.
class TpWinColorPaletteDibWindow : public TpWin32DibWindow {
public:
    static constexpr int kPicked = 8;

    /// A visible child of the owner at (x, y), as wide as the palette and
    /// as tall as the whole palette; the object is returned even when the
    /// window could not be made.
    static TpWinColorPaletteDibWindow* createPaletteWindow(int x, int y, HWND ownerDialog);
    ~TpWinColorPaletteDibWindow() override;

    ktColorPalette& palette() const { return *palette_; }
    int visibleHeight() const { return visibleHeight_; }
    void setVisibleHeight(int height) { visibleHeight_ = height; }
    bool isDragging() const { return dragging_; }

    /// The palette renders into the DIB again (after a preference reset).
    void rebuildImage();
    /// Renders and shows the palette at once.
    void refresh();
    /// The colour of the swatch picked last.
    ktColor pickColor() const;
    /// The colour that the next drop stores.
    void beginDrop(const ktColor& color);
    /// From now until the pen goes up the pointer carries the colour.
    void startDrag();
    /// The cursor of a drag: the pending colour, with an arrow for an
    /// insertion (kind 2); hot spot (14, 14).
    HCURSOR makeDragCursor(int kind);

    void onCreated() override;
    void onPenDown(const TpPenEvent& event) override;
    void onPenDrag(const TpPenEvent& event) override;
    void onPenUp(const TpPenEvent& event) override;
    void onMouseLeave() override;
    bool onSetCursor() override;

private:
    TpWinColorPaletteDibWindow();
    int paletteY(const TpPenEvent& event) const;

    std::unique_ptr<ktColorPalette> palette_;
    HWND ownerDialog_ = nullptr;
    int visibleHeight_ = 0;
    bool dragging_ = false;
    HCURSOR dragCursor_ = nullptr;
    HCURSOR insertCursor_ = nullptr;
};
