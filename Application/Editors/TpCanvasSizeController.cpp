/*
 * Keeps the numbers behind a canvas size dialog. The new width and height are held in pixels, and
 * units matter only on the way in (toPixels) and on the way out (fromPixels). A value still being
 * typed goes through sideChanged, which takes it or puts the old size back; a finished value goes
 * through sideCommitted, which corrects it and reports the correction. Both leave the limits to
 * validateSize, and the update methods then push the result to display operations that a derived
 * class supplies. currentWidth and currentHeight have to be set before reset, which starts the new
 * size from them.
 */
#include "Application/Editors/TpCanvasSizeController.h"

#include "Application/Document/TpSketchUnits.h"
#include "Application/Editors/TpSizeDialogText.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Base/OS/ktMessageBox.h"

#include <algorithm>
#include <cmath>

using ktString::IString;

namespace {

// Keypad code of the step from one grid cell to a neighbouring one.
int32_t keypadCode(int32_t rowStep, int32_t columnStep) {
    // Numbers the nine directions row by row from 1: up-left (-1, -1) gives 1, right (0, 1) gives
    // 6, down-right (1, 1) gives 9. A step of (0, 0) would give 5, the code used for a blank cell,
    // so the caller handles the anchor cell before coming here.
    return 3 * (rowStep + 1) + (columnStep + 1) + 1;
}

} // namespace

TpCanvasSizeController::~TpCanvasSizeController() = default;

// The value is stored as pixels per inch whatever unit it came in, because both convertLength
// calls of this class pass kPixelsPerInch along with it.
void TpCanvasSizeController::setResolution(float value, int32_t resolutionUnit) {
    resolution = static_cast<float>(
        TpSketchUnits::convertResolution(value, resolutionUnit, TpSketchUnits::kPixelsPerInch));
}

float TpCanvasSizeController::toPixels(float value, int32_t unit, int32_t currentSide) const {
    // Percent is relative to the current side, not the new one: 150 with a current side of 800
    // gives 1200 pixels.
    if (unit == kUnitPercent)
        return value * static_cast<float>(currentSide) / 100.0f;
    // An unknown unit gives 0 pixels, which validateSize then treats as too small and raises to
    // kMinSide.
    if (unit < kUnitPixels || unit > kUnitMm)
        return 0.0f;
    return static_cast<float>(TpSketchUnits::convertLength(
        value, unit, TpSketchUnits::kPixels, resolution, TpSketchUnits::kPixelsPerInch));
}

// Inverse of toPixels. For percent, currentSide is the divisor and must not be 0: 1200 pixels of a
// current 800 give 150.
float TpCanvasSizeController::fromPixels(float pixels, int32_t currentSide, int32_t unit) const {
    if (unit == kUnitPercent)
        return pixels / static_cast<float>(currentSide) * 100.0f;
    if (unit < kUnitPixels || unit > kUnitMm)
        return 0.0f;
    return static_cast<float>(TpSketchUnits::convertLength(
        pixels, TpSketchUnits::kPixels, unit, resolution, TpSketchUnits::kPixelsPerInch));
}

IString TpCanvasSizeController::formatValueInUnit(float value, int32_t unit) const {
    if (unit >= kUnitPixels && unit <= kUnitMm)
        return TpSketchUnits::formatLength(value, unit);
    return unit == kUnitPercent ? TpSizeDialogText::percent(value) : IString();
}

// Works on whole-pixel copies of both sides and writes them back only when one differs by half a
// pixel or more. A size that passes therefore keeps its fraction: 100.4 stays 100.4. With both
// flags false each side is still clamped, but the pixel total is not reduced.
bool TpCanvasSizeController::validateSize(bool widthEdited, bool heightEdited) {
    // Truncate first so that a whole number never moves by rounding.
    int32_t w = std::clamp(static_cast<int32_t>(std::trunc(std::clamp(newWidth, -1e9f, 1e9f))),
                           kMinSide, kMaxSide);
    // The inner clamp to 1e9 keeps the conversion to int32_t in range for huge entries; the outer
    // one applies the side limits.
    int32_t h = std::clamp(static_cast<int32_t>(std::trunc(std::clamp(newHeight, -1e9f, 1e9f))),
                           kMinSide, kMaxSide);
    // An edited width of 8000 beside a height of 8000 makes 64,000,000 pixels, so the width
    // becomes 40,960,000 / 8000 = 5120. The quotient needs no further clamp: with both sides at
    // most 30000, getting here takes a divisor from 1366 to 30000, which gives 1365 to 29985.
    if (static_cast<int64_t>(w) * h > kMaxPixels) {
        if (widthEdited)
            w = static_cast<int32_t>(kMaxPixels / h);
        else if (heightEdited)
            h = static_cast<int32_t>(kMaxPixels / w);
    }
    if (std::fabs(static_cast<float>(w) - newWidth) < 0.5f &&
        std::fabs(static_cast<float>(h) - newHeight) < 0.5f)
        return true;
    newWidth = static_cast<float>(w);
    newHeight = static_cast<float>(h);
    return false;
}

// Largest side allowed beside otherSide: 8000 allows 5120, while 1000 would allow 40960 and is cut
// to kMaxSide. Raising the other side to kMinSide first also rules out a division by zero.
static int32_t canvasMaxSideFor(float otherSide) {
    const float clamped = std::clamp(otherSide, -1e9f, 1e9f);
    const int32_t other =
        std::max(static_cast<int32_t>(std::trunc(clamped)), TpCanvasSizeController::kMinSide);
    // A side beyond kMaxSide would itself be cut to 30000, so the answer is the one for 30000:
    // 1365.
    if (other > TpCanvasSizeController::kMaxSide)
        return static_cast<int32_t>(TpCanvasSizeController::kMaxPixels /
                                    TpCanvasSizeController::kMaxSide);
    return static_cast<int32_t>(std::min<int64_t>(TpCanvasSizeController::kMaxPixels / other,
                                                  TpCanvasSizeController::kMaxSide));
}

int32_t TpCanvasSizeController::maxWidth() const {
    return canvasMaxSideFor(newHeight);
}

int32_t TpCanvasSizeController::maxHeight() const {
    return canvasMaxSideFor(newWidth);
}

// The limits arrive in pixels and are shown in the field's unit. In percent of a current side of
// 800, a limit of 5120 reads as 2 to 640.
IString TpCanvasSizeController::rangeMessage(int32_t currentSide, int32_t unit,
                                             int32_t limit) const {
    const IString low = formatValueInUnit(fromPixels(kMinSide, currentSide, unit), unit);
    const IString high =
        formatValueInUnit(fromPixels(static_cast<float>(limit), currentSide, unit), unit);
    return TpSizeDialogText::range(low, high);
}

// The units are set before the update calls because those format with them. validateSize runs
// before them too, so a current side of 10 is already shown as a new side of 16.
void TpCanvasSizeController::reset() {
    newWidth = static_cast<float>(currentWidth);
    newHeight = static_cast<float>(currentHeight);
    widthUnit = kUnitPixels;
    heightUnit = kUnitPixels;
    anchorX = 0;
    anchorY = 0;
    cancelled = false;
    validateSize(false, false);
    updateCurrentSize();
    updateNewSize();
    updateMemorySize();
    updateAnchorArrows();
}

// The units are read by reference along with the values, so the commits below convert with what
// the dialog holds now. A value within half a pixel of the stored side counts as unchanged and
// raises no error.
bool TpCanvasSizeController::onOk() {
    float width = 0.0f;
    float height = 0.0f;
    readNewSize(width, widthUnit, height, heightUnit);
    // Both sides are committed even when the first needed correcting, so
    // that both fields show allowed values when the dialog stays open.
    const bool widthError = widthCommitted(width);
    const bool heightError = heightCommitted(height);
    return !widthError && !heightError;
}

// Only the flag changes; the edited size and anchor stay as they are until reset.
void TpCanvasSizeController::onCancel() {
    cancelled = true;
}

void TpCanvasSizeController::onHelp() {
    TpWinWeb::instance()->openLink(IString(u"application help document"));
}

// Shared by both fields; width selects the side, its unit and its current length. The field is
// rewritten only after a correction, otherwise the user's own text stays.
bool TpCanvasSizeController::sideCommitted(bool width, float value) {
    float& side = width ? newWidth : newHeight;
    const float px =
        toPixels(value, width ? widthUnit : heightUnit, width ? currentWidth : currentHeight);
    if (std::fabs(px - side) < 0.5f)
        return false;
    // The limit named in the message is the one the user typed against.
    const int32_t limit = width ? maxWidth() : maxHeight();
    // validateSize gets the edited side flagged, so an excess pixel total is taken off this side
    // and the other is not shortened for it.
    side = px;
    bool errorShown = false;
    if (!validateSize(width, !width)) {
        updateNewSize();
        const IString title =
            TpSizeDialogText::localized(width ? u"Invalid Width" : u"Invalid Height");
        const IString text = width ? rangeMessage(currentWidth, widthUnit, limit)
                                   : rangeMessage(currentHeight, heightUnit, limit);
        if (width)
            showWidthError(title, text);
        else
            showHeightError(title, text);
        errorShown = true;
    }
    updateMemorySize();
    updateAnchorArrows();
    return errorShown;
}

// Tries the value on the real members, since validateSize works on them, and rolls back on
// refusal.
void TpCanvasSizeController::sideChanged(bool width, float value) {
    const float oldWidth = newWidth;
    const float oldHeight = newHeight;
    (width ? newWidth : newHeight) =
        toPixels(value, width ? widthUnit : heightUnit, width ? currentWidth : currentHeight);
    if (validateSize(width, !width)) {
        updateMemorySize();
        updateAnchorArrows();
        return;
    }
    // While typing nothing is corrected: the last good size stays.
    newWidth = oldWidth;
    // Both sides are put back because a refused validateSize has written both, not only the edited
    // one.
    newHeight = oldHeight;
    showNewMemorySize(IString(u"--"));
}

bool TpCanvasSizeController::widthCommitted(float value) {
    return sideCommitted(true, value);
}

bool TpCanvasSizeController::heightCommitted(float value) {
    return sideCommitted(false, value);
}

void TpCanvasSizeController::widthChanged(float value) {
    sideChanged(true, value);
}

void TpCanvasSizeController::heightChanged(float value) {
    sideChanged(false, value);
}

// The size is held in pixels, so a unit change alters only how it is displayed.
void TpCanvasSizeController::widthUnitChanged(int32_t unit) {
    if (unit == widthUnit)
        return;
    // The width list leads: both sides are usually wanted in one unit.
    widthUnit = unit;
    heightUnit = unit;
    updateCurrentSize();
    updateNewSize();
    updateMemorySize();
}

// Unlike the width list, this changes one side only, so the two fields can show different units.
void TpCanvasSizeController::heightUnitChanged(int32_t unit) {
    if (unit == heightUnit)
        return;
    heightUnit = unit;
    updateCurrentSize();
    updateNewSize();
    updateMemorySize();
}

void TpCanvasSizeController::anchorChanged(int32_t x, int32_t y) {
    if (x == anchorX && y == anchorY)
        return;
    anchorX = x;
    anchorY = y;
    updateAnchorArrows();
}

void TpCanvasSizeController::showWidthError(const IString& title, const IString& text) {
    showMessageBox(title, text, ktMessageBox::IconWarning, ktMessageBox::ButtonsOK,
                   ktMessageBox::ResultOK, IString());
}

// Goes through the virtual showWidthError, so a class that overrides only that one receives height
// errors as well.
void TpCanvasSizeController::showHeightError(const IString& title, const IString& text) {
    showWidthError(title, text);
}

void TpCanvasSizeController::updateCurrentSize() {
    // The current size has no percent of itself worth showing: pixels.
    const int32_t wUnit = widthUnit == kUnitPercent ? kUnitPixels : widthUnit;
    const int32_t hUnit = heightUnit == kUnitPercent ? kUnitPixels : heightUnit;
    const IString width =
        formatValueInUnit(fromPixels(static_cast<float>(currentWidth), currentWidth, wUnit), wUnit);
    const IString height = formatValueInUnit(
        fromPixels(static_cast<float>(currentHeight), currentHeight, hUnit), hUnit);
    // Four bytes per pixel: 1000 by 800 gives 3,200,000. The cast to double comes first because a
    // 30000 by 30000 product times 4 would not fit an int32_t.
    showCurrentSize(
        width, height,
        TpSizeDialogText::byteSize(static_cast<double>(currentWidth) * currentHeight * 4.0));
}

void TpCanvasSizeController::updateNewSize() {
    showNewSize(fromPixels(newWidth, currentWidth, widthUnit), widthUnit,
                fromPixels(newHeight, currentHeight, heightUnit), heightUnit);
}

void TpCanvasSizeController::updateMemorySize() {
    showNewMemorySize(TpSizeDialogText::byteSize(static_cast<double>(newWidth) * newHeight * 4.0));
}

// Turns the size change and the anchor into nine cell codes. When only the width grows and the
// anchor is centred, the codes are 1 2 3, 4 0 6, 7 8 9; when only the width shrinks, both flips
// apply and they become 9 8 7, 6 0 4, 3 2 1.
void TpCanvasSizeController::updateAnchorArrows() {
    const int32_t dw = static_cast<int32_t>(newWidth + 0.5f) - currentWidth;
    const int32_t dh = static_cast<int32_t>(newHeight + 0.5f) - currentHeight;
    // anchorX and anchorY run from -1 to 1 with y pointing up, so y = 1 is the top row 0 and x =
    // -1 the left column 0.
    const int32_t anchorRow = 1 - anchorY;
    const int32_t anchorColumn = anchorX + 1;
    // Arrows point away from the anchor while a side grows and toward it
    // while it shrinks; a side that stays follows the other.
    const bool flipHorizontal = dw < 0 || (dw == 0 && dh < 0);
    const bool flipVertical = dh < 0 || (dh == 0 && dw < 0);
    int32_t codes[9];
    for (int32_t cell = 0; cell < 9; ++cell) {
        int32_t rowStep = cell / 3 - anchorRow;
        int32_t columnStep = cell % 3 - anchorColumn;
        if (rowStep == 0 && columnStep == 0) {
            codes[cell] = 0;
            continue;
        }
        // Only direct neighbours of the anchor carry an arrow. With the anchor at the top left and
        // both sides growing, the rows are 0 6 5, 8 9 5 and 5 5 5.
        if (std::abs(rowStep) > 1 || std::abs(columnStep) > 1) {
            codes[cell] = 5;
            continue;
        }
        // The flips come after the distance test and change only the direction drawn, not the cell
        // that holds the arrow.
        if (flipHorizontal)
            columnStep = -columnStep;
        if (flipVertical)
            rowStep = -rowStep;
        codes[cell] = keypadCode(rowStep, columnStep);
    }
    showAnchorArrows(codes);
}
