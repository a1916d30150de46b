/*
 * Runs the Image Size dialog and moves numbers and units between its controls and the base class,
 * which does the calculating. The base class writes through the show functions and asks through
 * the read functions; the dialog reports typing, loss of focus and unit choices through the three
 * `on...` handlers. Typing is passed on at once and marks the field dirty, and leaving a dirty
 * field commits it once. `updating_` separates the program's writes from typing. `dialog_` is set
 * only while `runModal` runs, so each function that touches a control checks it first.
 */
#include "Application/Editors/Win32/TpWinImageSizeController.h"

#include "Application/Document/TpSketchUnits.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/TpSizeDialogText.h"
#include "Application/Editors/Win32/TpWin32ImageSizeDialog.h"
#include "Application/Editors/Win32/TpWinCanvasSizeController.h"
#include "Components/Base/OS/ktNumberFormat.h"

#include <algorithm>
#include <iterator>
#include <new>

using ktString::IString;

namespace {

// The list's id is one above its field's: 1012 for field 1011.
constexpr int32_t kResolutionUnits = TpWinImageSizeController::kResolutionField + 1;

void addListRow(HWND list, const IString& text) {
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.asWChar()));
}

} // namespace

// The caller owns the controller; null when there is no memory for it.
TpWinImageSizeController* createImageSizeController() {
    return new (std::nothrow) TpWinImageSizeController();
}

TpWinImageSizeController::TpWinImageSizeController() = default;

TpWinImageSizeController::~TpWinImageSizeController() = default;

bool TpWinImageSizeController::runDialog(TpSketchWindowController* window) {
    // The cast gives null both for a null pointer and for another kind of window controller, so
    // either returns false without showing anything.
    auto* win = dynamic_cast<TpWinSketchWindowController*>(window);
    return win && runModal(win->mainWindow());
}

// The dialog lives on this stack frame, and `dialog_` points to it only during the run. The flags
// are cleared at the start, so edits left over from an earlier run of the same controller are not
// committed in this one.
bool TpWinImageSizeController::runModal(HWND parent) {
    updating_ = false;
    std::fill(std::begin(dirty_), std::end(dirty_), false);
    TpWin32ImageSizeDialog dialog(this);
    dialog_ = &dialog;
    const bool ok = dialog.run(parent);
    // Cleared before the dialog object is destroyed at the end of this function, so a late
    // notification finds no dialog and does nothing.
    dialog_ = nullptr;
    return ok;
}

// The three resolution units are consecutive, so a row is the distance from pixels per inch: row 0
// is that unit itself and row 2 is pixels per mm. The result -1 makes CB_SETCURSEL clear the
// selection.
int32_t TpWinImageSizeController::unitToRow(int32_t listId, int32_t unit) {
    if (listId == kResolutionUnits)
        return unit >= kUnitPixelsPerInch && unit <= kUnitPixelsPerMm ? unit - kUnitPixelsPerInch
                                                                      : -1;
    return TpWinCanvasSizeController::unitToRow(unit);
}

// The inverse of `unitToRow`. CB_GETCURSEL answers -1 when nothing is selected, which falls
// outside the range and reads as pixels, in the resolution list too.
int32_t TpWinImageSizeController::rowToUnit(int32_t listId, int32_t row) {
    if (listId == kResolutionUnits)
        return row >= 0 && row <= 2 ? kUnitPixelsPerInch + row : kUnitPixels;
    return TpWinCanvasSizeController::rowToUnit(row);
}

// The field ids have gaps, so they are mapped one by one to the slots of `dirty_`. The handlers
// also use -1 to turn away notifications of other controls.
int32_t TpWinImageSizeController::fieldIndex(int32_t id) {
    switch (id) {
    case kPixelWidthField:
        return 0;
    case kPixelHeightField:
        return 1;
    case kDocumentWidthField:
        return 2;
    case kDocumentHeightField:
        return 3;
    case kResolutionField:
        return 4;
    default:
        return -1;
    }
}

// The order in which rows are added here is the order that `unitToRow` and `rowToUnit` assume; a
// change in one place needs the same change in the other.
void TpWinImageSizeController::fillUnitLists() {
    if (!dialog_)
        return;
    const IString percent = TpSizeDialogText::localized(u"percent");
    // The pixel dimensions know percent and pixels; the document size every
    // length unit.
    for (int32_t field :
         {kPixelWidthField, kPixelHeightField, kDocumentWidthField, kDocumentHeightField}) {
        HWND list = dialog_->getItem(field + 1);
        if (!list)
            continue;
        // Emptied first, because a further `reset` would otherwise add every row a second time.
        SendMessageW(list, CB_RESETCONTENT, 0, 0);
        addListRow(list, percent);
        // The upper limit decides the length of the list: the two pixel fields stop after pixels
        // and get two rows, the document fields go on through millimetres.
        const bool pixelsOnly = field == kPixelWidthField || field == kPixelHeightField;
        const int32_t last = pixelsOnly ? TpSketchUnits::kPixels : TpSketchUnits::kMillimetres;
        for (int32_t unit = TpSketchUnits::kPixels; unit <= last; ++unit)
            addListRow(list, TpSketchUnits::lengthUnitName(unit));
    }
    if (HWND list = dialog_->getItem(kResolutionUnits)) {
        SendMessageW(list, CB_RESETCONTENT, 0, 0);
        for (int32_t unit = TpSketchUnits::kPixelsPerInch; unit <= TpSketchUnits::kPixelsPerMm;
             ++unit)
            addListRow(list, TpSketchUnits::resolutionUnitName(unit));
    }
}

// CB_SETCURSEL sends no selection notice to the dialog, so this needs no guard like `updating_`
// and does not lead back into `onUnitChanged`.
void TpWinImageSizeController::selectUnit(int32_t listId, int32_t unit) {
    if (HWND list = dialog_ ? dialog_->getItem(listId) : nullptr)
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(unitToRow(listId, unit)), 0);
}

// A missing dialog, a missing list and an empty selection all read as pixels.
int32_t TpWinImageSizeController::readUnit(int32_t listId) const {
    HWND list = dialog_ ? dialog_->getItem(listId) : nullptr;
    return list ? rowToUnit(listId, static_cast<int32_t>(SendMessageW(list, CB_GETCURSEL, 0, 0)))
                : kUnitPixels;
}

void TpWinImageSizeController::setEditValue(int32_t id, float value, int32_t unit) {
    if (!dialog_)
        return;
    ktNumberFormat format;
    if (unit >= kUnitPixels && unit <= kUnitMm) {
        format = TpSketchUnits::lengthNumberFormat(unit);
    } else if (unit >= kUnitPixelsPerInch && unit <= kUnitPixelsPerMm) {
        format = TpSketchUnits::resolutionNumberFormat();
    } else {
        format.decimals = 2;
        format.trimZeros = true;
    }
    // The program's own writes are not the user's typing.
    updating_ = true;
    // The edit control reports its change while this call is still running, so the flag needs to
    // be up only around it.
    dialog_->setItemText(id, format.format(value));
    updating_ = false;
}

// The value goes first and the list after it; both belong to one field, the list under id + 1.
void TpWinImageSizeController::showField(int32_t id, float value, int32_t unit) {
    if (!dialog_)
        return;
    setEditValue(id, value, unit);
    selectUnit(id + 1, unit);
}

// The caller chooses the mark for an unreadable field. The read functions pass 0, which the base
// class can correct as too small; the edit handlers pass -1, which no typed size would be.
float TpWinImageSizeController::readField(int32_t id, float empty) const {
    float value = empty;
    if (!dialog_ || !dialog_->getItemFloat(id, value))
        return empty;
    return value;
}

void TpWinImageSizeController::reset() {
    // A row can be selected only once it exists, so the lists are filled before the base class
    // resets and shows its values and units.
    fillUnitLists();
    TpImageSizeController::reset();
}

void TpWinImageSizeController::showPixelWidth(float value, int32_t unit) {
    showField(kPixelWidthField, value, unit);
}

void TpWinImageSizeController::showPixelHeight(float value, int32_t unit) {
    showField(kPixelHeightField, value, unit);
}

void TpWinImageSizeController::showDocumentWidth(float value, int32_t unit) {
    showField(kDocumentWidthField, value, unit);
}

void TpWinImageSizeController::showDocumentHeight(float value, int32_t unit) {
    showField(kDocumentHeightField, value, unit);
}

void TpWinImageSizeController::showResolution(float value, int32_t unit) {
    showField(kResolutionField, value, unit);
}

// The outputs are set in every case. Without a dialog both sizes are -1, which sets that case
// apart from an empty field's 0.
void TpWinImageSizeController::readPixelSize(float& width, int32_t& widthUnit, float& height,
                                             int32_t& heightUnit) {
    width = -1.0f;
    height = -1.0f;
    widthUnit = kUnitPixels;
    heightUnit = kUnitPixels;
    if (!dialog_)
        return;
    // An empty or unreadable field reads as 0: too small, so corrected.
    width = readField(kPixelWidthField, 0.0f);
    height = readField(kPixelHeightField, 0.0f);
    widthUnit = readUnit(kPixelWidthField + 1);
    heightUnit = readUnit(kPixelHeightField + 1);
}

// Follows the same convention as `readPixelSize`: -1 without a dialog, 0 for a field that cannot
// be read.
void TpWinImageSizeController::readDocumentSize(float& width, int32_t& widthUnit, float& height,
                                                int32_t& heightUnit) {
    width = -1.0f;
    height = -1.0f;
    widthUnit = kUnitPixels;
    heightUnit = kUnitPixels;
    if (!dialog_)
        return;
    width = readField(kDocumentWidthField, 0.0f);
    height = readField(kDocumentHeightField, 0.0f);
    widthUnit = readUnit(kDocumentWidthField + 1);
    heightUnit = readUnit(kDocumentHeightField + 1);
}

void TpWinImageSizeController::readResolution(float& value, int32_t& unit) {
    value = -1.0f;
    // The fallback without a dialog is pixels per inch, a real resolution unit. With a dialog but
    // no selected row, `readUnit` gives plain pixels instead.
    unit = kUnitPixelsPerInch;
    if (!dialog_)
        return;
    value = readField(kResolutionField, 0.0f);
    unit = readUnit(kResolutionUnits);
}

void TpWinImageSizeController::showPixelDimensionsTitle(const IString& text) {
    if (dialog_)
        dialog_->setItemText(kPixelDimensionsGroup, text);
}

void TpWinImageSizeController::showKeepProportions(bool on) {
    if (dialog_)
        dialog_->setChecked(kKeepProportionsBox, on);
}

void TpWinImageSizeController::showResample(bool on) {
    if (dialog_)
        dialog_->setChecked(kResampleBox, on);
}

// False without a dialog or when the balloon did not appear; the error functions below then hand
// the text to the base class, so the message is shown either way.
bool TpWinImageSizeController::showFieldBalloon(int32_t id, const IString& title,
                                                const IString& text) {
    return dialog_ && TpWin32Dialog::showBalloonTip(dialog_->getHwnd(), id, title.asWChar(),
                                                    text.asWChar(), 2);
}

// WM_NEXTDLGCTL lets the dialog manager move the focus, which also selects an edit field's text
// and keeps the default button right; a bare SetFocus would do neither. TRUE says that the first
// argument is a window handle and not a direction.
void TpWinImageSizeController::focusField(int32_t id) {
    if (dialog_)
        SendMessageW(dialog_->getHwnd(), WM_NEXTDLGCTL,
                     reinterpret_cast<WPARAM>(dialog_->getItem(id)), TRUE);
}

// This and the four error functions after it work alike. The focus moves last, because a message
// box shown as the fallback takes the focus while it is open.
void TpWinImageSizeController::showPixelWidthError(const IString& title, const IString& text) {
    if (!showFieldBalloon(kPixelWidthField, title, text))
        TpImageSizeController::showPixelWidthError(title, text);
    focusField(kPixelWidthField);
}

void TpWinImageSizeController::showPixelHeightError(const IString& title, const IString& text) {
    if (!showFieldBalloon(kPixelHeightField, title, text))
        TpImageSizeController::showPixelHeightError(title, text);
    focusField(kPixelHeightField);
}

void TpWinImageSizeController::showDocumentWidthError(const IString& title, const IString& text) {
    if (!showFieldBalloon(kDocumentWidthField, title, text))
        TpImageSizeController::showDocumentWidthError(title, text);
    focusField(kDocumentWidthField);
}

void TpWinImageSizeController::showDocumentHeightError(const IString& title, const IString& text) {
    if (!showFieldBalloon(kDocumentHeightField, title, text))
        TpImageSizeController::showDocumentHeightError(title, text);
    focusField(kDocumentHeightField);
}

void TpWinImageSizeController::showResolutionError(const IString& title, const IString& text) {
    if (!showFieldBalloon(kResolutionField, title, text))
        TpImageSizeController::showResolutionError(title, text);
    focusField(kResolutionField);
}

// Passes on each change as it is typed: 12 typed into an empty field arrives as 1 and then as 12,
// and an emptied field as -1. Fields that the program rewrites in response are covered by
// `updating_` and do not become dirty. Nothing is passed on once `cancelled` is set.
void TpWinImageSizeController::onEditChanged(int32_t id) {
    const int32_t index = fieldIndex(id);
    if (updating_ || !dialog_ || cancelled || index < 0)
        return;
    const float value = readField(id, -1.0f);
    dirty_[index] = true;
    switch (id) {
    case kPixelWidthField:
        pixelWidthChanged(value);
        break;
    case kPixelHeightField:
        pixelHeightChanged(value);
        break;
    case kDocumentWidthField:
        documentWidthChanged(value);
        break;
    case kDocumentHeightField:
        documentHeightChanged(value);
        break;
    // `fieldIndex` has already refused foreign ids, so only the resolution field is left here.
    default:
        resolutionChanged(value);
        break;
    }
}

void TpWinImageSizeController::onEditKillFocus(int32_t id) {
    const int32_t index = fieldIndex(id);
    // A field that was not edited is not committed when the focus leaves.
    if (!dialog_ || cancelled || index < 0 || !dirty_[index])
        return;
    const float value = readField(id, -1.0f);
    // Cleared before the commit runs. A commit may show an error and move the focus, and a second
    // loss of focus during it must not commit the same edit again.
    dirty_[index] = false;
    switch (id) {
    case kPixelWidthField:
        pixelWidthCommitted(value);
        break;
    case kPixelHeightField:
        pixelHeightCommitted(value);
        break;
    case kDocumentWidthField:
        documentWidthCommitted(value);
        break;
    case kDocumentHeightField:
        documentHeightCommitted(value);
        break;
    default:
        resolutionCommitted(value);
        break;
    }
}

// The notification carries the list's id, and the field is one below it: list 1012 belongs to
// field 1011. Lists of other controls fail the `fieldIndex` check.
void TpWinImageSizeController::onUnitChanged(int32_t id) {
    const int32_t field = id - 1;
    if (!dialog_ || cancelled || fieldIndex(field) < 0)
        return;
    const int32_t unit = readUnit(id);
    switch (field) {
    case kPixelWidthField:
        pixelWidthUnitChanged(unit);
        break;
    case kPixelHeightField:
        pixelHeightUnitChanged(unit);
        break;
    case kDocumentWidthField:
        documentWidthUnitChanged(unit);
        break;
    case kDocumentHeightField:
        documentHeightUnitChanged(unit);
        break;
    default:
        resolutionUnitChanged(unit);
        break;
    }
    // Back to the number, so the user can type on right after choosing a unit.
    focusField(field);
}
