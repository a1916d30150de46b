/*
 * Keeps three linked quantities of an image size dialog in step: the pixel size, the document size
 * and the resolution. Pixels are the master copy; the document size is derived from them and the
 * resolution, except in validateResolution, which goes the other way when resampling. Each field
 * has a changed path, which takes a value or rolls back, and a committed path, which corrects a
 * value and reports the allowed range. After either, the update methods redisplay the dependent
 * fields. The current size, the resolution and its unit have to be set before reset.
 */
#include "Application/Editors/TpImageSizeController.h"

#include "Application/Document/TpSketchUnits.h"
#include "Application/Editors/TpSizeDialogText.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Base/OS/ktMessageBox.h"

#include <algorithm>
#include <cmath>

using ktString::IString;

namespace {

// The physical length unit a resolution code measures per; percent for
// another code, so that the document size has something to show.
int32_t lengthUnitOfResolution(int32_t code) {
    switch (code) {
    case TpImageSizeController::kUnitPixelsPerInch:
        return TpImageSizeController::kUnitInches;
    case TpImageSizeController::kUnitPixelsPerCm:
        return TpImageSizeController::kUnitCm;
    case TpImageSizeController::kUnitPixelsPerMm:
        return TpImageSizeController::kUnitMm;
    default:
        return TpImageSizeController::kUnitPercent;
    }
}

// Relies on the unit codes from kUnitInches to kUnitMm staying one unbroken run.
bool isPhysicalUnit(int32_t unit) {
    return unit >= TpImageSizeController::kUnitInches && unit <= TpImageSizeController::kUnitMm;
}

// Truncation that cannot overflow on absurd inputs.
int64_t truncatedSide(double value) {
    return static_cast<int64_t>(std::clamp(value, -1e12, 1e12));
}

// The upper bound is applied last and would win if the two crossed. The bounds passed in come from
// maxWidth and maxHeight, which do not go below kMinSide.
float clampSide(float value, float high) {
    if (value < TpImageSizeController::kMinSide)
        value = TpImageSizeController::kMinSide;
    if (value > high)
        value = high;
    return value;
}

} // namespace

TpImageSizeController::~TpImageSizeController() = default;

// resolution is held in resolutionUnit, not in a fixed unit, so the two members must change
// together or each conversion here is off. Percent needs neither: 50 with a current side of 800 is
// 400 pixels.
float TpImageSizeController::toPixels(float value, int32_t unit, int32_t currentSide) const {
    if (unit == kUnitPercent)
        return value * static_cast<float>(currentSide) / 100.0f;
    if (unit < kUnitPixels || unit > kUnitMm)
        return 0.0f;
    return static_cast<float>(
        TpSketchUnits::convertLength(value, unit, TpSketchUnits::kPixels, resolution,
                                     imageSizeUnitToResolutionUnit(resolutionUnit)));
}

// Inverse of toPixels; for percent, currentSide is the divisor and must not be 0.
float TpImageSizeController::fromPixels(float pixels, int32_t currentSide, int32_t unit) const {
    if (unit == kUnitPercent)
        return pixels / static_cast<float>(currentSide) * 100.0f;
    if (unit < kUnitPixels || unit > kUnitMm)
        return 0.0f;
    return static_cast<float>(
        TpSketchUnits::convertLength(pixels, TpSketchUnits::kPixels, unit, resolution,
                                     imageSizeUnitToResolutionUnit(resolutionUnit)));
}

// Unlike the two conversions above, this also takes the resolution units, so range messages for
// lengths and for resolutions can share it.
IString TpImageSizeController::formatValueInUnit(float value, int32_t unit) const {
    if (unit >= kUnitPixels && unit <= kUnitMm)
        return TpSketchUnits::formatLength(value, unit);
    if (unit == kUnitPercent)
        return TpSizeDialogText::percent(value);
    if (unit >= kUnitPixelsPerInch && unit <= kUnitPixelsPerMm)
        return TpSketchUnits::formatResolution(value, imageSizeUnitToResolutionUnit(unit));
    return IString();
}

// Largest width the pixel total allows. With free proportions that is the total divided by the new
// height; with kept proportions the height shrinks or grows along, so the pair is scaled by one
// factor. The height is taken as at least 1 to keep it usable as a divisor.
int32_t TpImageSizeController::maxWidth() const {
    const double height = std::max<double>(newHeight, 1.0);
    int64_t w;
    if (keepProportions) {
        // Solves (height * s) * (height * aspect * s) = kMaxPixels for s. If the limit were
        // 10,000, a height of 100 with aspect 4 would give s = 0.5, so 200 by 50. The height
        // cancels out apart from rounding, so the result depends on the aspect alone.
        const float s = static_cast<float>(
            std::sqrt(static_cast<double>(kMaxPixels) / (height * height * aspect)));
        const int64_t hmax = std::max<int64_t>(truncatedSide(height * s + 0.5), 1);
        w = truncatedSide(height * aspect * s + 0.5);
        // Both sides were rounded to the nearest pixel, so their product can end up just over the
        // total; the width then gives way.
        if (w * hmax > kMaxPixels)
            w = kMaxPixels / hmax;
    } else {
        w = truncatedSide(static_cast<double>(kMaxPixels) / height);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(w, kMinSide, kMaxSide));
}

// Mirror of maxWidth: here the width is known, so the matching height is width / aspect and the
// scale is solved from that.
int32_t TpImageSizeController::maxHeight() const {
    const double width = std::max<double>(newWidth, 1.0);
    int64_t h;
    if (keepProportions) {
        const float s = static_cast<float>(
            std::sqrt(static_cast<double>(kMaxPixels) / (width * width / aspect)));
        h = truncatedSide(width / aspect * s + 0.5);
        const int64_t wmax = std::max<int64_t>(truncatedSide(width * s + 0.5), 1);
        if (h * wmax > kMaxPixels)
            h = kMaxPixels / wmax;
    } else {
        h = truncatedSide(static_cast<double>(kMaxPixels) / width);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(h, kMinSide, kMaxSide));
}

// Checks newWidth and brings newHeight along. It returns false when the width had to be corrected
// or the height had to give way to the total, and hands back the allowed range in pixels for the
// message. Either pointer may be null.
bool TpImageSizeController::validateWidth(float* minimum, float* maximum) {
    float low = kMinSide;
    const float high = static_cast<float>(maxWidth());
    const float c = clampSide(newWidth, high);
    if (keepProportions) {
        // The smallest width that keeps the height at its own minimum.
        if (aspect > 1.0)
            low = static_cast<float>(kMinSide * aspect);
        // The height follows the clamped width, not the typed one. It is then held to its own
        // limits, but an overrun of less than half a pixel is left alone so the ratio stays exact.
        newHeight = static_cast<float>(c / aspect);
        const float g = clampSide(newHeight, static_cast<float>(maxHeight()));
        if (std::fabs(g - newHeight) >= 0.5f)
            newHeight = g;
    } else if (static_cast<double>(newHeight) * c > static_cast<double>(kMaxPixels)) {
        // c is already limited to kMaxPixels / newHeight, so the total can be exceeded here only
        // when the height is so large that maxWidth was raised to kMinSide. The height is then
        // reduced to fit.
        newHeight = static_cast<float>(static_cast<double>(kMaxPixels) / c);
        newWidth = c;
        if (minimum)
            *minimum = low;
        if (maximum)
            *maximum = high;
        return false;
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    // Within half a pixel the typed width is kept as it is, fraction included, instead of being
    // replaced by c.
    if (std::fabs(c - newWidth) < 0.5f)
        return true;
    newWidth = c;
    return false;
}

// Same steps as validateWidth with the sides exchanged, so a change to one usually belongs in the
// other.
bool TpImageSizeController::validateHeight(float* minimum, float* maximum) {
    float low = kMinSide;
    const float high = static_cast<float>(maxHeight());
    const float c = clampSide(newHeight, high);
    if (keepProportions) {
        // For a portrait shape the width is the smaller side and sets the minimum: with aspect
        // 0.5, a height of 2 * kMinSide gives a width of exactly kMinSide.
        if (aspect < 1.0)
            low = static_cast<float>(kMinSide / aspect);
        newWidth = static_cast<float>(c * aspect);
        const float g = clampSide(newWidth, static_cast<float>(maxWidth()));
        if (std::fabs(g - newWidth) >= 0.5f)
            newWidth = g;
    } else if (static_cast<double>(newWidth) * c > static_cast<double>(kMaxPixels)) {
        newWidth = static_cast<float>(static_cast<double>(kMaxPixels) / c);
        newHeight = c;
        if (minimum)
            *minimum = low;
        if (maximum)
            *maximum = high;
        return false;
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    if (std::fabs(c - newHeight) < 0.5f)
        return true;
    newHeight = c;
    return false;
}

// Writes resolution, newWidth and newHeight, so a caller that wants to refuse a value must save
// them first. When resampling with both document sides in physical units, the document size is
// fixed and the pixels follow: 8 by 10 inches at 150 per inch become 1200 by 1500. Otherwise the
// pixels return to the current size and only the fixed resolution limits count.
bool TpImageSizeController::validateResolution(float* minimum, float* maximum) {
    const float entry = resolution;
    float low = kMinResolution;
    float high = kMaxResolution;
    if (resample && isPhysicalUnit(documentWidthUnit) && isPhysicalUnit(documentHeightUnit)) {
        // This return and the one for an empty document leave minimum and maximum unwritten, so
        // callers start them at 0.
        if (resolutionUnit < kUnitPixelsPerInch || resolutionUnit > kUnitPixelsPerMm)
            return false;
        const int32_t unit = lengthUnitOfResolution(resolutionUnit);
        // Both sides are brought to the length unit the resolution counts per, so side times
        // resolution is a pixel count directly.
        const double w =
            TpSketchUnits::convertPhysicalLength(documentWidth, documentWidthUnit, unit);
        const double h =
            TpSketchUnits::convertPhysicalLength(documentHeight, documentHeightUnit, unit);
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // sides.
        if (!(w > 0.0) || !(h > 0.0))
            return false;
        // The shorter side decides the lowest resolution and the longer side the highest: for 8 by
        // 10 inches these are kMinSide / 8 and kMaxSide / 10.
        low = static_cast<float>(std::max(kMinSide / w, kMinSide / h));
        high = static_cast<float>(std::min(kMaxSide / w, kMaxSide / h));
        // The pixel total is a limit too: the image must stay one the
        // paint engine takes, as rounded by the caller.
        float total = static_cast<float>(std::sqrt(static_cast<double>(kMaxPixels) / (w * h)));
        // Rounding each side can push the product over the limit: 10.6 by 20.7 is about 219
        // pixels, but rounded to 11 by 21 it is 231. The resolution is lowered by a thousandth of
        // a percent at a time, at most 64 times.
        for (int i = 0; i < 64 && std::floor(w * total + 0.5) * std::floor(h * total + 0.5) >
                                      static_cast<double>(kMaxPixels);
             ++i)
            total *= 0.99999f;
        high = std::min(high, total);
        // Min and max are nested rather than using std::clamp, which requires low not to exceed
        // high; if the two cross here, high wins.
        resolution = std::min(std::max(resolution, low), high);
        // toPixels reads the resolution member, so these two lines have to follow the clamping
        // above.
        newWidth = toPixels(static_cast<float>(w), unit, currentWidth);
        newHeight = toPixels(static_cast<float>(h), unit, currentHeight);
    } else {
        newWidth = static_cast<float>(currentWidth);
        newHeight = static_cast<float>(currentHeight);
        // std::clamp passes a NaN through, so it is replaced by the lowest resolution first.
        resolution = std::clamp(std::isnan(resolution) ? kMinResolution : resolution,
                                kMinResolution, kMaxResolution);
    }
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
    // Exact comparison is intended: a value within the limits comes through untouched, so a
    // difference means a correction.
    return resolution == entry;
}

// Takes pixel bounds, as the side checks return them, and shows them in the unit of the field.
IString TpImageSizeController::rangeMessage(float minimum, float maximum, int32_t currentSide,
                                            int32_t unit) const {
    return TpSizeDialogText::range(formatValueInUnit(fromPixels(minimum, currentSide, unit), unit),
                                   formatValueInUnit(fromPixels(maximum, currentSide, unit), unit));
}

// Starts from the current size and leaves resolution and resample as the caller set them. The
// document units follow the resolution unit, so pixels per cm starts with cm. The unit and size
// members are set before the first update call because the updates read them.
void TpImageSizeController::reset() {
    newWidth = static_cast<float>(currentWidth);
    newHeight = static_cast<float>(currentHeight);
    pixelWidthUnit = kUnitPixels;
    pixelHeightUnit = kUnitPixels;
    documentWidthUnit = lengthUnitOfResolution(resolutionUnit);
    documentHeightUnit = documentWidthUnit;
    aspect = newHeight > 0.0f ? static_cast<double>(newWidth) / newHeight : 1.0;
    keepProportions = true;
    cancelled = false;
    updatePixelSize();
    updatePixelDimensionsTitle();
    updateDocumentSizeAndResolution();
    showKeepProportions(keepProportions);
    showResample(resample);
}

// Commits the three groups in dependency order. The document fields are read only after the pixel
// commits, since those may have rewritten them, and the resolution is read last for the same
// reason.
bool TpImageSizeController::onOk() {
    float width = 0.0f;
    float height = 0.0f;
    readPixelSize(width, pixelWidthUnit, height, pixelHeightUnit);
    bool error = pixelWidthCommitted(width);
    // Skipped after a width error: the correction redisplayed both sides, so the height read
    // earlier may no longer match its field.
    if (!error)
        error = pixelHeightCommitted(height);
    readDocumentSize(width, documentWidthUnit, height, documentHeightUnit);
    bool documentError = documentWidthCommitted(width);
    if (!documentError)
        documentError = documentHeightCommitted(height);
    float value = 0.0f;
    readResolution(value, resolutionUnit);
    // The resolution is committed even after an earlier error, so its field is checked as well.
    const bool resolutionError = resolutionCommitted(value);
    return !error && !documentError && !resolutionError;
}

void TpImageSizeController::onCancel() {
    cancelled = true;
}

void TpImageSizeController::onHelp() {
    TpWinWeb::instance()->openLink(IString(u"application help document"));
}

// Fixes the ratio from the new size at this moment, not from the image's own: a size edited to 800
// by 400 is locked at 2.0. A height of 0 falls back to 1.0 instead of dividing by it.
void TpImageSizeController::setKeepProportions(bool on) {
    keepProportions = on;
    aspect = newHeight > 0.0f ? static_cast<double>(newWidth) / newHeight : 1.0;
}

// Switching on only stores the flag. Switching off also discards the size edits and goes back to
// the original resolution.
void TpImageSizeController::setResample(bool on) {
    if (!on) {
        // Without resampling the pixels are the image's own again; only the
        // check box shows proportions kept, the choice itself stays.
        showKeepProportions(true);
        newWidth = static_cast<float>(currentWidth);
        newHeight = static_cast<float>(currentHeight);
        // originalResolution is in pixels per inch, while the field may show another unit.
        resolution = static_cast<float>(
            TpSketchUnits::convertResolution(originalResolution, TpSketchUnits::kPixelsPerInch,
                                             imageSizeUnitToResolutionUnit(resolutionUnit)));
        updateResolution();
        updatePixelSize();
        updatePixelDimensionsTitle();
        updateDocumentSizeAndResolution();
    }
    resample = on;
}

void TpImageSizeController::showSideError(bool width, bool pixelField, const IString& text) {
    const IString title = TpSizeDialogText::localized(width ? u"Invalid Width" : u"Invalid Height");
    if (pixelField)
        width ? showPixelWidthError(title, text) : showPixelHeightError(title, text);
    else
        width ? showDocumentWidthError(title, text) : showDocumentHeightError(title, text);
}

// Shared by the two pixel fields. A difference under half a pixel counts as no edit, which also
// keeps a rounded display value from altering the stored size.
bool TpImageSizeController::pixelSideCommitted(bool width, float value) {
    float& side = width ? newWidth : newHeight;
    const int32_t unit = width ? pixelWidthUnit : pixelHeightUnit;
    const int32_t current = width ? currentWidth : currentHeight;
    const float px = toPixels(value, unit, current);
    if (std::fabs(px - side) < 0.5f)
        return false;
    side = px;
    float low = 0.0f;
    float high = 0.0f;
    bool errorShown = false;
    if (width ? validateWidth(&low, &high) : validateHeight(&low, &high)) {
        // Only the other field is rewritten, because the committed one already shows an accepted
        // value. After a correction both are redrawn.
        if (keepProportions)
            width ? updatePixelHeight() : updatePixelWidth();
    } else {
        updatePixelSize();
        showSideError(width, true, rangeMessage(low, high, current, unit));
        errorShown = true;
    }
    updatePixelDimensionsTitle();
    // At an unchanged resolution, different pixels mean a different document size.
    updateDocumentSizeAndResolution();
    return errorShown;
}

// Typing path: the value is tried on the members and, if refused, both sides are restored, because
// the check may have changed the other one too. A title without a byte count marks the refused
// entry.
void TpImageSizeController::pixelSideChanged(bool width, float value) {
    const float oldWidth = newWidth;
    const float oldHeight = newHeight;
    (width ? newWidth : newHeight) = toPixels(value, width ? pixelWidthUnit : pixelHeightUnit,
                                              width ? currentWidth : currentHeight);
    if (!(width ? validateWidth() : validateHeight())) {
        newWidth = oldWidth;
        newHeight = oldHeight;
        setPixelDimensionsTitle(0);
        return;
    }
    if (keepProportions)
        width ? updatePixelHeight() : updatePixelWidth();
    updatePixelDimensionsTitle();
    updateDocumentSizeAndResolution();
}

// The resolution at which the existing pixels fill the typed length: 800 pixels over 4 inches give
// 200 per inch, then converted to the unit of the resolution field. A typed 0 divides to infinity,
// which validateResolution refuses.
float TpImageSizeController::resolutionForDocumentSide(bool width, float value) const {
    const double inches = TpSketchUnits::convertPhysicalLength(
        value, width ? documentWidthUnit : documentHeightUnit, TpSketchUnits::kInches);
    return static_cast<float>(TpSketchUnits::convertResolution(
        (width ? newWidth : newHeight) / inches, TpSketchUnits::kPixelsPerInch,
        imageSizeUnitToResolutionUnit(resolutionUnit)));
}

// Called when a document side was typed while the pixels stay fixed. The typed side is only
// recomputed, so its text is not replaced under the user, while the other side is shown: 800 by
// 600 pixels with a typed width of 4 inches show a height of 3.
void TpImageSizeController::showResolutionFollowingSide(bool width) {
    updateResolution();
    updateDocumentWidth(!width);
    updateDocumentHeight(width);
    updatePixelSize();
    updatePixelDimensionsTitle();
}

// The resample flag decides what gives way. Without it the pixels are fixed and the typed length
// changes the resolution; with it the resolution is fixed and the length changes the pixels, under
// the same checks as a pixel field.
bool TpImageSizeController::documentSideCommitted(bool width, float value) {
    const int32_t unit = width ? documentWidthUnit : documentHeightUnit;
    const int32_t current = width ? currentWidth : currentHeight;
    if (!resample) {
        const float saved = resolution;
        resolution = resolutionForDocumentSide(width, value);
        if (std::fabs(saved - resolution) < 0.00001f)
            return false;
        if (validateResolution()) {
            showResolutionFollowingSide(width);
            return false;
        }
        // The old resolution has to be back before the update, which derives the document size
        // shown from it.
        resolution = saved;
        updateDocumentSizeAndResolution();
        // The side that the resolution limits allow for these pixels.
        const float low = static_cast<float>(TpSketchUnits::convertPhysicalLength(
            current / kMaxResolution, TpSketchUnits::kInches, unit));
        const float high = static_cast<float>(TpSketchUnits::convertPhysicalLength(
            current / kMinResolution, TpSketchUnits::kInches, unit));
        showSideError(
            width, false,
            TpSizeDialogText::range(formatValueInUnit(low, unit), formatValueInUnit(high, unit)));
        return true;
    }
    float& side = width ? newWidth : newHeight;
    const float px = toPixels(value, unit, current);
    if (std::fabs(px - side) < 0.5f)
        return false;
    side = px;
    float low = 0.0f;
    float high = 0.0f;
    bool errorShown = false;
    if (width ? validateWidth(&low, &high) : validateHeight(&low, &high)) {
        // Called with false to refresh the stored document size without touching the field;
        // validateResolution later computes pixels from that stored value.
        width ? updateDocumentWidth(false) : updateDocumentHeight(false);
        if (keepProportions)
            width ? updateDocumentHeight(true) : updateDocumentWidth(true);
    } else {
        updateDocumentSizeAndResolution();
        showSideError(width, false, rangeMessage(low, high, current, unit));
        errorShown = true;
    }
    updatePixelSize();
    updatePixelDimensionsTitle();
    return errorShown;
}

// Typing counterpart of documentSideCommitted: the same two cases, but a refused value is rolled
// back and shows no message.
void TpImageSizeController::documentSideChanged(bool width, float value) {
    if (!resample) {
        const float saved = resolution;
        resolution = resolutionForDocumentSide(width, value);
        if (std::fabs(saved - resolution) < 0.00001f)
            return;
        if (validateResolution()) {
            showResolutionFollowingSide(width);
            return;
        }
        resolution = saved;
        setPixelDimensionsTitle(0);
        return;
    }
    const float oldWidth = newWidth;
    const float oldHeight = newHeight;
    (width ? newWidth : newHeight) = toPixels(value, width ? documentWidthUnit : documentHeightUnit,
                                              width ? currentWidth : currentHeight);
    // The checks are called without range pointers here, as nothing is reported while typing.
    if (!(width ? validateWidth() : validateHeight())) {
        newWidth = oldWidth;
        newHeight = oldHeight;
        setPixelDimensionsTitle(0);
        return;
    }
    width ? updateDocumentWidth(false) : updateDocumentHeight(false);
    if (keepProportions)
        width ? updateDocumentHeight(true) : updateDocumentWidth(true);
    updatePixelSize();
    updatePixelDimensionsTitle();
}

bool TpImageSizeController::pixelWidthCommitted(float value) {
    return pixelSideCommitted(true, value);
}
void TpImageSizeController::pixelWidthChanged(float value) {
    pixelSideChanged(true, value);
}
bool TpImageSizeController::pixelHeightCommitted(float value) {
    return pixelSideCommitted(false, value);
}
void TpImageSizeController::pixelHeightChanged(float value) {
    pixelSideChanged(false, value);
}
bool TpImageSizeController::documentWidthCommitted(float value) {
    return documentSideCommitted(true, value);
}
void TpImageSizeController::documentWidthChanged(float value) {
    documentSideChanged(true, value);
}
bool TpImageSizeController::documentHeightCommitted(float value) {
    return documentSideCommitted(false, value);
}
void TpImageSizeController::documentHeightChanged(float value) {
    documentSideChanged(false, value);
}

// Either the pixels or the document size follows the new resolution, as validateResolution
// decides. An entry out of range is replaced by the nearest allowed one and reported in the
// resolution's own unit.
bool TpImageSizeController::resolutionCommitted(float value) {
    if (std::fabs(value - resolution) < 0.00001f)
        return false;
    const float savedWidth = newWidth;
    const float savedHeight = newHeight;
    resolution = value;
    float low = 0.0f;
    float high = 0.0f;
    bool errorShown = false;
    if (!validateResolution(&low, &high)) {
        // Shows the corrected value; validateResolution has already stored it.
        updateResolution();
        showResolutionError(TpSizeDialogText::localized(u"Invalid Resolution"),
                            TpSizeDialogText::range(formatValueInUnit(low, resolutionUnit),
                                                    formatValueInUnit(high, resolutionUnit)));
        errorShown = true;
    }
    updatePixelSize();
    updatePixelDimensionsTitle();
    // Pixels kept: the document size changed and is shown. Resampled: the
    // document size stays as the user sees it.
    const bool same = newWidth == savedWidth && newHeight == savedHeight;
    updateDocumentWidth(same);
    // With false the side is still recomputed, so the stored document size matches the new pixels
    // and resolution.
    updateDocumentHeight(same);
    return errorShown;
}

// validateResolution overwrites the pixel size as well as the resolution, so all three are saved
// and restored together on refusal.
void TpImageSizeController::resolutionChanged(float value) {
    const float savedWidth = newWidth;
    const float savedHeight = newHeight;
    const float savedResolution = resolution;
    resolution = value;
    if (!validateResolution()) {
        newWidth = savedWidth;
        newHeight = savedHeight;
        resolution = savedResolution;
        setPixelDimensionsTitle(0);
        return;
    }
    updatePixelSize();
    updatePixelDimensionsTitle();
    const bool same = newWidth == savedWidth && newHeight == savedHeight;
    updateDocumentWidth(same);
    updateDocumentHeight(same);
}

// The pixel size itself does not change, only its display. The width list sets both units, the
// height list below only its own.
void TpImageSizeController::pixelWidthUnitChanged(int32_t unit) {
    if (unit == pixelWidthUnit)
        return;
    pixelWidthUnit = unit;
    pixelHeightUnit = unit;
    updatePixelSize();
}

void TpImageSizeController::pixelHeightUnitChanged(int32_t unit) {
    if (unit == pixelHeightUnit)
        return;
    pixelHeightUnit = unit;
    updatePixelSize();
}

// The update recomputes the stored document size in the new unit. This must happen with the unit
// change, because validateResolution reads the two as a pair.
void TpImageSizeController::documentWidthUnitChanged(int32_t unit) {
    if (unit == documentWidthUnit)
        return;
    documentWidthUnit = unit;
    documentHeightUnit = unit;
    updateDocumentSizeAndResolution();
}

void TpImageSizeController::documentHeightUnitChanged(int32_t unit) {
    if (unit == documentHeightUnit)
        return;
    documentHeightUnit = unit;
    updateDocumentSizeAndResolution();
}

void TpImageSizeController::resolutionUnitChanged(int32_t unit) {
    if (unit == resolutionUnit)
        return;
    // Converted before the new unit is stored, since the conversion needs the old one. The number
    // changes but not the density, so the pixels stay.
    resolution = static_cast<float>(
        TpSketchUnits::convertResolution(resolution, imageSizeUnitToResolutionUnit(resolutionUnit),
                                         imageSizeUnitToResolutionUnit(unit)));
    resolutionUnit = unit;
    updateDocumentSizeAndResolution();
}

void TpImageSizeController::showPixelWidthError(const IString& title, const IString& text) {
    showMessageBox(title, text, ktMessageBox::IconWarning, ktMessageBox::ButtonsOK,
                   ktMessageBox::ResultOK, IString());
}
void TpImageSizeController::showPixelHeightError(const IString& title, const IString& text) {
    // The qualified call bypasses virtual dispatch, so a class that overrides only
    // showPixelWidthError does not receive the errors of the other fields.
    TpImageSizeController::showPixelWidthError(title, text);
}
void TpImageSizeController::showDocumentWidthError(const IString& title, const IString& text) {
    TpImageSizeController::showPixelWidthError(title, text);
}
void TpImageSizeController::showDocumentHeightError(const IString& title, const IString& text) {
    TpImageSizeController::showPixelWidthError(title, text);
}
void TpImageSizeController::showResolutionError(const IString& title, const IString& text) {
    TpImageSizeController::showPixelWidthError(title, text);
}

void TpImageSizeController::updatePixelWidth() {
    showPixelWidth(fromPixels(newWidth, currentWidth, pixelWidthUnit), pixelWidthUnit);
}

void TpImageSizeController::updatePixelHeight() {
    showPixelHeight(fromPixels(newHeight, currentHeight, pixelHeightUnit), pixelHeightUnit);
}

void TpImageSizeController::updatePixelSize() {
    updatePixelWidth();
    updatePixelHeight();
}

// Recomputes the stored width from the pixels in each case; show decides only whether the field is
// rewritten. The height version below works the same way.
void TpImageSizeController::updateDocumentWidth(bool show) {
    documentWidth = fromPixels(newWidth, currentWidth, documentWidthUnit);
    if (show)
        showDocumentWidth(documentWidth, documentWidthUnit);
}

void TpImageSizeController::updateDocumentHeight(bool show) {
    documentHeight = fromPixels(newHeight, currentHeight, documentHeightUnit);
    if (show)
        showDocumentHeight(documentHeight, documentHeightUnit);
}

void TpImageSizeController::updateResolution() {
    showResolution(resolution, resolutionUnit);
}

void TpImageSizeController::updateDocumentSizeAndResolution() {
    updateDocumentWidth(true);
    updateDocumentHeight(true);
    updateResolution();
}

// A count of 0 stands for a refused entry and shows dashes in place of a size.
void TpImageSizeController::setPixelDimensionsTitle(double bytes) {
    IString title = TpSizeDialogText::localized(u"Pixel Dimensions: ");
    title += bytes > 0.0 ? TpSizeDialogText::byteSize(bytes) : IString(u"--");
    showPixelDimensionsTitle(title);
}

void TpImageSizeController::updatePixelDimensionsTitle() {
    // Four bytes per pixel, multiplied as double: 1000 by 500 gives 2,000,000.
    setPixelDimensionsTitle(static_cast<double>(newWidth) * newHeight * 4.0);
}
