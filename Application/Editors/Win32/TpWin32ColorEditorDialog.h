#pragma once

#include "Application/Editors/Win32/TpEyeDropperButton.h"
#include "Application/Editors/Win32/TpWinCollapseButton.h"
#include "Application/Shell/Win32/TpWin32Dialog.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <memory>

class TpWinColorEditorController;
class TpWinColorPaletteDibWindow;
class ktColorSwatch;
class ktColorWheel;

/// The modeless "Colors" window of the colour editor: from top to bottom a
/// bar that folds the colour wheel, the wheel, the eye-dropper button
/// beside the two-colour swatch, the custom colour palette and a bar that
/// opens, closes and resizes the palette. It sizes itself from these parts
/// and from the preferences that remember its size, palette height and
/// place, and routes the controls' WM_APP+10 reports: picked colours to the
/// controller, a drag out of the swatch into the palette, bar clicks into
/// layout changes.
///
/// Ownership: the window-side colour editor controller; closing the window
/// hides it. Threads: UI thread.
class TpWin32ColorEditorDialog : public TpWin32Dialog,
                                 public ktPreferenceResetEventHandler,
                                 private TpWinCollapseButton::ResizeTarget {
public:
    static constexpr int kTemplateId = 3141;
    static constexpr int kWheelItem = 1001;
    static constexpr int kSwatchItem = 1002;
    static constexpr int kEyeDropperItem = 1003;
    static constexpr int kPaletteBarItem = 1004;
    static constexpr int kWheelBarItem = 1005;
    static constexpr int kDialogWidth = 144;

    explicit TpWin32ColorEditorDialog(TpWinColorEditorController* controller);
    ~TpWin32ColorEditorDialog() override;

    /// The wheel and both halves of the swatch show the colour.
    void setColor(const ktColor& color);
    /// The swatch's right half shows the colour.
    void setPreviewColor(const ktColor& color);
    void setEyeDropperOn(bool on);
    /// Lays the window out again from the preferences and places it.
    void relayout();
    /// Sizes the window and places its parts: 0 opening or relayout, 1
    /// the wheel folded or unfolded, 2 the palette closed, 3 opened.
    void layout(int mode);
    /// The saved place when its title bar is on a screen, else a tenth of
    /// the owner's size in from its top-right corner (top-left for the
    /// left-handed).
    void placeAtSavedPosition();
    /// The palette bar was pressed outside its arrow: its drag resizes the
    /// palette until the button goes up.
    void dragResize();
    /// Switches the eye dropper on or back off.
    void toggleEyeDropper();

    const ktLinear::Point3f& hsv() const { return hsv_; }
    ktColorWheel* wheel() const { return wheel_.get(); }
    ktColorSwatch* swatch() const { return swatch_.get(); }
    TpWinColorPaletteDibWindow* paletteWindow() const { return paletteWindow_; }
    TpWinCollapseButton* wheelBar() const { return wheelBar_.get(); }
    TpWinCollapseButton* paletteBar() const { return paletteBar_.get(); }
    const TpEyeDropperButton& eyeDropperButton() const { return eyeDropper_; }
    /// The palette's full height (its rows x 36) in this process.
    static int fullPaletteHeight();
    /// Height of the window without the palette.
    int fixedHeight() const;
    /// The height the palette shows now.
    int paletteHeightNow() const;

    INT_PTR onInitDialog() override;
    INT_PTR onClose() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    void onMove(int32_t x, int32_t y) override;
    void onDestroy() override;
    bool onAppMessage10(WPARAM wParam, LPARAM lParam) override;
    /// A colour reset puts the two bars back to their defaults.
    void onPreferencesReset(int32_t kinds) override;

private:
    void resizeMoved(int screenY) override;
    void resizeEnded() override;
    int frameHeight() const;
    int captionHeight() const;
    int wheelHeight() const;
    void resizeWindow(int width, int height);
    void placeItem(HWND item, int x, int y, int width, int height);

    TpWinColorEditorController* controller_ = nullptr;
    std::unique_ptr<ktColorWheel> wheel_;
    std::unique_ptr<ktColorSwatch> swatch_;
    std::unique_ptr<TpWinCollapseButton> wheelBar_;
    std::unique_ptr<TpWinCollapseButton> paletteBar_;
    TpWinColorPaletteDibWindow* paletteWindow_ = nullptr;
    TpEyeDropperButton eyeDropper_;
    ktLinear::Point3f hsv_{0.0f, 0.0f, 0.0f};
    int resizeOriginY_ = 0;
    int resizeMin_ = 0;
    int resizeMax_ = 0;
    bool resizeMoved_ = false;
};
