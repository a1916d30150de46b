#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class TpSketchWindowController;

/// The rules of the Image Size dialog: new pixel dimensions (pixels or
/// percent), the document size (percent, pixels, inches, cm or mm) and the
/// resolution, linked by "Keep proportions" and "Resample image" (off: the
/// pixels stay and a document size sets the resolution). It only collects
/// and checks numbers; the caller resamples.
///
/// Unit codes: 0 pixels, 1 inches, 2 cm, 3 mm, 4 percent, 5 pixels/inch,
/// 6 pixels/cm, 7 pixels/mm. The window side derives from it and fills in
/// the display operations.
/// Threads: UI thread.
class TpImageSizeController {
public:
    static constexpr int32_t kUnitPixels = 0;
    static constexpr int32_t kUnitInches = 1;
    static constexpr int32_t kUnitCm = 2;
    static constexpr int32_t kUnitMm = 3;
    static constexpr int32_t kUnitPercent = 4;
    static constexpr int32_t kUnitPixelsPerInch = 5;
    static constexpr int32_t kUnitPixelsPerCm = 6;
    static constexpr int32_t kUnitPixelsPerMm = 7;

    static constexpr int32_t kMinSide = 16;
    static constexpr int32_t kMaxSide = 30000;
    static constexpr int64_t kMaxPixels = 40960000;
    static constexpr float kMinResolution = 0.001f;
    static constexpr float kMaxResolution = 100000.0f;

    /// Between the document's resolution units (0..2) and the codes above.
    static int32_t imageSizeUnitToResolutionUnit(int32_t code) { return code - 5; }
    static int32_t resolutionUnitToImageSizeUnit(int32_t unit) { return unit + 5; }

    TpImageSizeController() = default;
    virtual ~TpImageSizeController();
    TpImageSizeController(const TpImageSizeController&) = delete;
    TpImageSizeController& operator=(const TpImageSizeController&) = delete;

    virtual bool runDialog(TpSketchWindowController* window) = 0;
    virtual void reset();
    /// Reads and commits every field; true when none needed correcting.
    virtual bool onOk();
    virtual void onCancel();
    virtual void onHelp();

    /// Committed: the field's value given up; corrected when out of the
    /// limits, true when an error was shown. Changed: while typing, taken
    /// only when allowed.
    virtual bool pixelWidthCommitted(float value);
    virtual void pixelWidthChanged(float value);
    virtual void pixelWidthUnitChanged(int32_t unit);
    virtual bool pixelHeightCommitted(float value);
    virtual void pixelHeightChanged(float value);
    virtual void pixelHeightUnitChanged(int32_t unit);
    virtual bool documentWidthCommitted(float value);
    virtual void documentWidthChanged(float value);
    virtual void documentWidthUnitChanged(int32_t unit);
    virtual bool documentHeightCommitted(float value);
    virtual void documentHeightChanged(float value);
    virtual void documentHeightUnitChanged(int32_t unit);
    virtual bool resolutionCommitted(float value);
    virtual void resolutionChanged(float value);
    virtual void resolutionUnitChanged(int32_t unit);
    virtual void setKeepProportions(bool on);
    virtual void setResample(bool on);

    virtual void showPixelWidth(float value, int32_t unit) = 0;
    virtual void showPixelHeight(float value, int32_t unit) = 0;
    virtual void readPixelSize(float& width, int32_t& widthUnit, float& height,
                               int32_t& heightUnit) = 0;
    virtual void showPixelDimensionsTitle(const ktString::IString& text) = 0;
    virtual void showDocumentWidth(float value, int32_t unit) = 0;
    virtual void showDocumentHeight(float value, int32_t unit) = 0;
    virtual void readDocumentSize(float& width, int32_t& widthUnit, float& height,
                                  int32_t& heightUnit) = 0;
    virtual void showResolution(float value, int32_t unit) = 0;
    virtual void readResolution(float& value, int32_t& unit) = 0;
    virtual void showKeepProportions(bool on) = 0;
    virtual void showResample(bool on) = 0;
    /// Warning boxes; the window side shows balloons on the fields instead.
    virtual void showPixelWidthError(const ktString::IString& title, const ktString::IString& text);
    virtual void showPixelHeightError(const ktString::IString& title,
                                      const ktString::IString& text);
    virtual void showDocumentWidthError(const ktString::IString& title,
                                        const ktString::IString& text);
    virtual void showDocumentHeightError(const ktString::IString& title,
                                         const ktString::IString& text);
    virtual void showResolutionError(const ktString::IString& title, const ktString::IString& text);

    float toPixels(float value, int32_t unit, int32_t currentSide) const;
    float fromPixels(float pixels, int32_t currentSide, int32_t unit) const;
    ktString::IString formatValueInUnit(float value, int32_t unit) const;
    int32_t maxWidth() const;
    int32_t maxHeight() const;
    /// Bring the new size, or the resolution, within the limits; true when
    /// the value checked did not have to change. The range allowed goes to
    /// the outs when given.
    bool validateWidth(float* minimum = nullptr, float* maximum = nullptr);
    bool validateHeight(float* minimum = nullptr, float* maximum = nullptr);
    bool validateResolution(float* minimum = nullptr, float* maximum = nullptr);

    int32_t currentWidth = 0;
    int32_t currentHeight = 0;
    /// Pixels per inch the document had; back when resampling goes off.
    float originalResolution = 100.0f;
    float resolution = 100.0f;
    int32_t resolutionUnit = kUnitPixelsPerInch;
    float newWidth = 0.0f;
    float newHeight = 0.0f;
    int32_t pixelWidthUnit = kUnitPixels;
    int32_t pixelHeightUnit = kUnitPixels;
    float documentWidth = 0.0f;
    float documentHeight = 0.0f;
    int32_t documentWidthUnit = kUnitPercent;
    int32_t documentHeightUnit = kUnitPercent;
    double aspect = 1.0;
    bool keepProportions = true;
    bool cancelled = false;
    bool resample = true;

protected:
    void updatePixelWidth();
    void updatePixelHeight();
    void updatePixelSize();
    void updateDocumentWidth(bool show);
    void updateDocumentHeight(bool show);
    void updateResolution();
    void updateDocumentSizeAndResolution();
    /// "Pixel Dimensions: " and the byte size, or "--" for none.
    void setPixelDimensionsTitle(double bytes);
    void updatePixelDimensionsTitle();

private:
    bool pixelSideCommitted(bool width, float value);
    void pixelSideChanged(bool width, float value);
    bool documentSideCommitted(bool width, float value);
    void documentSideChanged(bool width, float value);
    /// Resample off: the resolution a document side asks for.
    float resolutionForDocumentSide(bool width, float value) const;
    void showResolutionFollowingSide(bool width);
    void showSideError(bool width, bool pixelField, const ktString::IString& text);
    ktString::IString rangeMessage(float minimum, float maximum, int32_t currentSide,
                                   int32_t unit) const;
};
