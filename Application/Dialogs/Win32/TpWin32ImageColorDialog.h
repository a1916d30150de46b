#pragma once

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <cstdint>
#include <memory>

class TpWinImageColorController;
class TpWin32ImageColorPreview;

/// The modal, resizable "Image Color" window: the live preview on one side
/// (right with "Left Handed", else left), the mode's page of sliders, OK,
/// Cancel, Apply, Reset and the "Preview", "Show All" and (colour balance)
/// "Apply Hue to Gray Scale Areas" boxes. Size and place are kept between
/// runs in "Image Color Editor Size" (the client size) and "Image Color
/// Editor Position".
/// Ownership: the window controller, for one run.
/// Threads: UI thread.
class TpWin32ImageColorDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplateLeftHanded = 7001;
    static constexpr int32_t kTemplate = 7700;
    static constexpr int32_t kPageBrightnessContrast = 7725;
    static constexpr int32_t kPageHueSaturation = 7726;
    static constexpr int32_t kPageColorBalance = 7727;

    static constexpr int32_t kApply = 7741;
    static constexpr int32_t kReset = 7742;
    static constexpr int32_t kPreviewBox = 7744;
    static constexpr int32_t kShowAllBox = 7745;
    static constexpr int32_t kHueToGrayBox = 7740;
    static constexpr int32_t kPreviewItem = 7743;
    static constexpr int32_t kPagePlaceholder = 7724;

    /// Slider and field of each parameter, by the controller's index.
    static constexpr int32_t kSliders[8] = {7704, 7707, 7710, 7713, 7716, 7734, 7735, 7736};
    static constexpr int32_t kFields[8] = {7705, 7708, 7711, 7714, 7717, 7739, 7738, 7737};

    /// The smallest size the frame may be dragged to.
    static constexpr int32_t kMinTrackWidth = 560;
    static constexpr int32_t kMinTrackHeight = 330;

    explicit TpWin32ImageColorDialog(TpWinImageColorController* controller);
    ~TpWin32ImageColorDialog() override;

    /// Modal over the parent; true when it ended with OK.
    bool run(HWND parent);

    // What the controller forwards.
    void setRange(int32_t index, int32_t min, int32_t max);
    void showValue(int32_t index, int32_t value);
    /// The whole number in the parameter's field (0 when it holds none).
    int32_t fieldValue(int32_t index) const;
    bool isBoxChecked(int32_t id) const;

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onHScroll(int32_t code, int32_t position, HWND scrollBar) override;
    void onGetMinMaxInfo(MINMAXINFO* info) override;
    void onSize(int32_t width, int32_t height) override;
    void onMove(int32_t x, int32_t y) override;

    TpWin32ImageColorPreview* preview() const { return preview_.get(); }
    TpWin32Dialog& page() { return page_; }

    /// The slider position that shows a value: contrast runs the slider at
    /// twice the negative values.
    static int32_t sliderPositionFor(int32_t index, int32_t value);
    /// The value a slider position stands for (halved toward zero for a
    /// negative contrast).
    static int32_t valueForSliderPosition(int32_t index, int32_t position);
    /// The parameter of a slider or field id; -1 for none.
    static int32_t parameterOfSlider(int32_t id);
    static int32_t parameterOfField(int32_t id);

private:
    void restoreSize();
    void restorePosition();
    bool leftHanded() const;

    int32_t lastClientWidth_ = 0;
    int32_t lastClientHeight_ = 0;
    TpWin32Dialog page_;
    std::unique_ptr<TpWin32ImageColorPreview> preview_;
    TpWinImageColorController* controller_;
    HWND parent_ = nullptr;
    /// While the values are shown from the controller, the field changes
    /// they make are not taken as typed.
    bool showing_ = false;
};
