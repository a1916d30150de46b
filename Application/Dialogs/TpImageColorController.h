#pragma once

#include <cstdint>

class TpSketchWindowController;

/// The values of one "Image Color" run: the adjustment mode (fixed when
/// made), the ranges of its parameters, the clamping setters, the results
/// read at OK and the "Apply" step. The numbers themselves live in the
/// dialog's fields; the window side reads and shows them through the
/// abstract operations.
///
/// Modes: 0 brightness/contrast, 1 hue/saturation/lightness, 2 colour
/// balance. Parameters by index, with their range and the value passed on:
///   0 brightness    -150..150  field / 150
///   1 contrast       -50..100  field / 100
///   2 hue           -180..180  minus the field (degrees)
///   3 saturation    -100..100  field / 100
///   4 lightness     -100..100  field / 100
///   5 cyan-red      -100..100  field / 100 (above 0 toward red)
///   6 magenta-green -100..100  field / 100 (above 0 toward green)
///   7 yellow-blue   -100..100  field / 100 (above 0 toward blue)
///
/// Ownership: the command that runs it makes and deletes it.
/// Threads: UI thread.
class TpImageColorController {
public:
    enum Mode : int32_t { kBrightnessContrast = 0, kHueSaturation = 1, kColorBalance = 2 };
    enum Parameter : int32_t {
        kBrightness = 0,
        kContrast,
        kHue,
        kSaturation,
        kLightness,
        kCyanRed,
        kMagentaGreen,
        kYellowBlue,
        kParameterCount
    };

    explicit TpImageColorController(int32_t mode);
    virtual ~TpImageColorController();
    TpImageColorController(const TpImageColorController&) = delete;
    TpImageColorController& operator=(const TpImageColorController&) = delete;

    /// Runs the dialog over the window controller's main window; true when
    /// it ended with OK.
    virtual bool runDialog(TpSketchWindowController* windowController) = 0;
    /// The mode's ranges, then its values at zero.
    virtual void initialize();
    /// Reads every value into the results; always true.
    virtual bool onOk();
    virtual void onCancel() {}
    /// The mode's values back to zero.
    virtual void resetValues();
    /// Performs one "ImageColor" step with the values shown now, even when
    /// they are all zero.
    virtual void applyNow();

    /// The window side, one operation for every parameter by index (0..7):
    /// its field's range, the whole number it shows, and that number read
    /// back converted as the table above says.
    virtual void showRange(int32_t index, int32_t min, int32_t max) = 0;
    virtual void showValue(int32_t index, int32_t value) = 0;
    virtual float readValue(int32_t index) = 0;

    virtual bool isPreviewOn() = 0;
    virtual bool isApplyHueToGrayOn() = 0;
    virtual bool isShowAllOn() = 0;

    /// Clamps the value to the parameter's range and shows it; nothing
    /// outside 0..7.
    void setParameter(int32_t index, int32_t value);
    /// Shows the parameter's range; nothing outside 0..7.
    void setParameterRange(int32_t index);
    void resetParameter(int32_t index);

    void getBrightnessContrast(float& brightness, float& contrast) const;
    void getHueSaturationLightness(float& hue, float& saturation, float& lightness) const;
    void getColorBalance(float& cyanRed, float& magentaGreen, float& yellowBlue,
                         bool& applyHueToGray) const;
    /// Whether one of the mode's results is not zero (the grey flag does
    /// not count): only then does OK change the layer.
    bool hasAdjustment() const;
    /// Performs the "ImageColor" step of the results read at OK, when
    /// `hasAdjustment`; true when it did.
    bool performResult();

    int32_t mode() const { return mode_; }

    /// The range of a parameter; (0, 0) outside 0..7.
    static void rangeOf(int32_t index, int32_t& min, int32_t& max);
    /// A field's whole number as the parameter passes it on.
    static float convertedValue(int32_t index, int32_t fieldValue);
    /// value := high when above high, then low when below low.
    static void clampInt(int32_t& value, int32_t low, int32_t high);

protected:
    int32_t mode_;
    float brightness_ = 0.0f;
    float contrast_ = 0.0f;
    float hue_ = 0.0f;
    float saturation_ = 0.0f;
    float lightness_ = 0.0f;
    float cyanRed_ = 0.0f;
    float magentaGreen_ = 0.0f;
    float yellowBlue_ = 0.0f;
    bool applyHueToGray_ = false;

    /// Performs one "ImageColor" action with these values through the
    /// action manager, so that it is recorded and undoable.
    virtual void performImageColor(int32_t mode, float p1, float p2, float p3, bool flag);

private:
    /// The indices of the mode's parameters.
    void modeParameters(int32_t& first, int32_t& last) const;
};
