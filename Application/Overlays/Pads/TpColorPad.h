#pragma once

#include "Application/Overlays/Pads/TpPadView.h"
#include "Application/Overlays/Pads/TpViewListeners.h"

class TpColorIndicator;
class TpColorPalette;

/// The colour puck on the canvas: the current colour as a swatch in a frame.
/// A drag on the swatch changes its saturation or luminance, a tap opens
/// the palette over it; a colour committed on either goes to the pad's
/// listener (the controller), which makes it the application's colour.
/// Its place and whether it shows are kept as the preferences "Color Pad
/// Position" and "Color Pad Visibility".
///
/// Ownership: one per process (`instance`), deleted by `destroyInstance`.
/// Threads: UI thread.
class TpColorPad : public TpPadView,
                   public OnClickListener,
                   public IColorPaletteListener,
                   public IColorChangedListener {
public:
    static TpColorPad& instance();
    /// The pad if it was made, else null.
    static TpColorPad* existing();
    /// Deletes the pad (its overlay leaves the canvas).
    static void destroyInstance();
    ~TpColorPad() override;

    void onPreferencesReset(int32_t mask) override;
    bool onPenDown(const TpPenEvent& event) override;
    void releaseImages() override;
    void setPosition(const TpViewPosition& position) override;
    void onShownChanged(bool shown) override;
    void onOverlayImageChanged(ilImage* image) override;
    std::vector<ktString::IString> padImageNames() override;
    void composeImages(int32_t state) override;

    /// The colour shown on the swatch and the palette.
    void setColor(const ktColor& color);
    /// Joins the pad to the controller and shows it as the preference says.
    void restoreState();

    using TpPadView::onClick;
    void onClick(TpView* view) override;
    void onPaletteColorPicked(const ktColor& color) override;
    void onPaletteClosed() override;
    void onColorPreview(const ktColor& color) override;
    void onColorCommitted(const ktColor& color) override;

    TpColorIndicator* indicator() const { return indicator_; }
    TpColorPalette* palette() const { return palette_; }
    IColorPadListener* padListener() const { return padListener_; }

private:
    TpColorPad();
    /// The colour shown and handed on; the palette is shown again unless
    /// it shows the colour itself.
    void takeColor(const ktColor& color, bool showPalette);

    TpColorIndicator* indicator_ = nullptr;
    TpColorPalette* palette_ = nullptr;
    IColorPadListener* padListener_ = nullptr;
    ilImageRef frameImage_;
    ilImageRef frameOverImage_;
};
